// Pictures with opaque and empty parts are drawn part by part on the
// software renderer; the pixels must be those of the draw in one piece,
// wherever the picture lands and whatever the draw area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Platform.h"

namespace {

constexpr int kW = 160, kH = 120;   // the canvas off-screens

class SplitDraws : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        picture_ = MakePicture();
        ASSERT_NE(picture_, 0);
    }
    void TearDown() override { plat::SetSplitDraws(true); }

    // A 130 x 100 picture: an opaque block, an empty band, a half transparent
    // patch and single odd pixels, saved as PNG and loaded back like a file.
    static int MakePicture() {
        const int s = plat::MakeScreen(130, 100, true);
        plat::SetDrawScreen(s);
        plat::DrawBox(0, 0, 70, 100, plat::GetColor(200, 40, 90), true);
        plat::SetDrawBlendMode(plat::kBlendAlpha, 100);
        plat::DrawBox(90, 10, 130, 60, plat::GetColor(20, 220, 130), true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        plat::DrawBox(100, 80, 117, 97, plat::GetColor(250, 250, 10), true);
        plat::DrawPixel(75, 33, plat::GetColor(1, 2, 3));
        const std::string path = (std::filesystem::temp_directory_path() / "vm_split_picture.png").string();
        plat::SaveDrawScreenToPNG(0, 0, 130, 100, path, true);
        plat::DeleteGraph(s);
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return plat::LoadGraphFromMemory(bytes.data(), bytes.size());
    }

    // Draws the picture on a patterned off-screen and returns its pixels.
    std::vector<plat::Color> Render(bool split, float x, float y, bool clip, bool alphaTarget) {
        plat::SetSplitDraws(split);
        const int target = plat::MakeScreen(kW, kH, alphaTarget);
        plat::SetDrawScreen(target);
        for (int i = 0; i < kW; i += 10)
            plat::DrawBox(i, 0, i + 10, kH, plat::GetColor(i, 255 - i, (i * 3) & 255), true);
        if (clip) plat::SetDrawArea(20, 15, 120, 90);
        plat::DrawRotaGraphF(x + 65, y + 50, 1.0, 0.0, picture_, true);
        plat::DrawGraph(static_cast<int>(x), static_cast<int>(y) + 7, picture_, true);
        std::vector<plat::Color> pixels;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                int alpha = 0;
                pixels.push_back(plat::GetPixelAlpha(px, py, &alpha) ^ (static_cast<plat::Color>(alpha) << 24));
            }
        plat::DeleteGraph(target);
        return pixels;
    }

    CanvasLibrary canvas_;
    int picture_ = 0;
};

TEST_F(SplitDraws, GiveThePixelsOfTheDrawInOnePiece) {
    struct Case {
        float x, y;
        bool clip, alphaTarget;
    };
    const Case cases[] = {{0, 0, false, false},     {13.7f, 5.2f, false, false}, {-20.5f, -9.3f, false, true},
                          {100.4f, 70.9f, false, false}, {5, 3, true, false},         {-3.5f, 8.25f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << (c.clip ? " clipped" : "")
                                        << (c.alphaTarget ? " on an alpha off-screen" : ""));
        const auto whole = Render(false, c.x, c.y, c.clip, c.alphaTarget);
        const auto parts = Render(true, c.x, c.y, c.clip, c.alphaTarget);
        int diff = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) diff += whole[i] != parts[i];
        EXPECT_EQ(diff, 0);
    }
}

}  // namespace

// The table background keeps its picture once it is composed into an
// off-screen of its own: drawn on the software canvas, every frame must equal
// the background and ornaments drawn one by one.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "app/Image2.h"
#include "platform/Platform.h"
#include "screen/scGame.h"
#include "screen/scGameCard.h"

namespace {

// An off-screen whose 8x8 blocks all differ; with alpha, the blocks are
// half transparent, so the ornaments blend with what lies below.
int PatternScreen(int w, int h, bool alpha, int seed) {
    const int s = plat::MakeScreen(w, h, alpha);
    plat::SetDrawScreen(s);
    if (alpha) plat::SetDrawBlendMode(plat::kBlendAlpha, 128);
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8)
            plat::DrawBox(x, y, x + 8, y + 8, plat::GetColor(x * 7 + seed, y * 5 + seed, (x + y) / 3), true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return s;
}

class BackgroundCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        CImage& im = Images();
        im.Background[0] = PatternScreen(1024, 600, false, 0);
        im.Background[1] = PatternScreen(1024, 600, false, 90);
        for (int i = 0; i < 3; ++i) im.Battle[i] = PatternScreen(200 + 40 * i, 120, true, 30 * i);
        screen_ = plat::MakeScreen(1024, 600, false);
        expected_ = plat::MakeScreen(1024, 600, false);
    }
    void TearDown() override {
        CImage& im = Images();
        im.Background[0] = im.Background[1] = 0;
        for (int i = 0; i < 3; ++i) im.Battle[i] = 0;
    }

    // The picture drawn layer by layer, the way the background looks at
    // ornament opacity `alpha`.
    void DrawExpected(int backIndex, int alpha) {
        const CImage& im = Images();
        plat::SetDrawScreen(expected_);
        plat::ClearDrawScreen();
        plat::DrawGraph(0, 0, im.Background[backIndex], false);
        table::DrawAt(im.Battle[0], 256, 415, 1.0, 0.0, alpha);
        table::DrawAt(im.Battle[1], 767, 529, 1.0, 0.0, alpha);
        table::DrawAt(im.Battle[2], 927, 224, 1.0, 0.0, alpha);
    }

    // Counts the sampled pixels where the screen and the expected picture differ.
    int Differences() {
        int diff = 0;
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 1024; x += 3) {
                plat::SetDrawScreen(screen_);
                const plat::Color got = plat::GetPixel(x, y);
                plat::SetDrawScreen(expected_);
                if (got != plat::GetPixel(x, y)) ++diff;
            }
        return diff;
    }

    CanvasLibrary canvas_;
    int screen_ = 0;
    int expected_ = 0;
};

TEST_F(BackgroundCache, EveryFrameMatchesTheLayersDrawnOneByOne) {
    OBackGround bg(0);
    struct Step {
        int frame;
        int backIndex;
        int alpha;   // ornament opacity the picture must show
    };
    // Fading in (drawn directly), composed, reused, recomposed for another
    // background, and reused again.
    const Step steps[] = {{40, 0, 0}, {75, 0, 130}, {100, 0, 255}, {101, 0, 255},
                          {500, 1, 255}, {1000, 1, 255}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << s.frame << " background " << s.backIndex);
        bg.Frame = s.frame;
        bg.BackIndex = s.backIndex;
        plat::SetDrawScreen(screen_);
        plat::ClearDrawScreen();
        bg.Draw();
        EXPECT_EQ(plat::GetDrawScreen(), screen_);
        DrawExpected(s.backIndex, s.alpha);
        EXPECT_EQ(Differences(), 0);
    }
}

}  // namespace

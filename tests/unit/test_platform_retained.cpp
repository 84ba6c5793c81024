// The retained screen draws a frame again only where its draws changed; its
// pixels must be those of drawing every draw at once, frame after frame, as
// pictures move, appear, vanish, turn, scale, blend and clip.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSupport.h"
#include "platform/Platform.h"

namespace {

constexpr int kW = 320, kH = 200;

// One thing the scene draws.
struct Item {
    // Selects the draw in Draw: 0 box, 1 turned and scaled picture, 2 picture, 3 particle, 4 thick
    // line, 5 circle outline, 6 picture on a four-corner shape, any other value a stretched
    // picture.
    int kind = 0;
    float x = 0, y = 0;
    double scale = 1.0, angle = 0.0;
    int alpha = 255, blend = plat::kBlendAlpha;
    plat::Color color = 0;
    // When set, Draw limits this item alone to the rectangle 10,8 to 100,70.
    bool clip = false;
    bool tint = false;
};

// Each test draws the same frames into kept_, the retained screen set in SetUp, and into plain_,
// an ordinary off-screen, then compares their pixels.
class RetainedScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas_.ok());
        // A picture with opaque, half transparent and empty parts, and a
        // small round particle.
        picture_ = plat::MakeScreen(40, 30, true);
        plat::SetDrawScreen(picture_);
        // The opaque box covers columns 0 to 19 and the half transparent one starts at column 22,
        // so columns 20 and 21 stay as made and give the picture its empty band.
        plat::DrawBox(0, 0, 20, 30, plat::GetColor(200, 40, 90), true);
        plat::SetDrawBlendMode(plat::kBlendAlpha, 120);
        plat::DrawBox(22, 4, 40, 20, plat::GetColor(20, 220, 130), true);
        // Resets the blend so later drawing starts opaque.
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        particle_ = plat::MakeScreen(12, 12, true);
        plat::SetDrawScreen(particle_);
        plat::DrawCircle(6, 6, 5, plat::GetColor(250, 200, 60), true);
        kept_ = plat::MakeScreen(kW, kH, false);
        plain_ = plat::MakeScreen(kW, kH, false);
        // A nonzero result means kept_ is not the retained screen, which would make every
        // comparison meaningless, so the test stops here.
        ASSERT_EQ(plat::SetRetainedScreen(kept_), 0);
    }
    // Detaches the retained screen so the next test's SetUp starts from none.
    void TearDown() override { plat::SetRetainedScreen(0); }

    void Draw(const Item& it) {
        if (it.clip) plat::SetDrawArea(10, 8, 100, 70);
        plat::SetDrawBlendMode(it.blend, it.alpha);
        if (it.tint) plat::SetDrawBright(200, 160, 255);
        switch (it.kind) {
        case 0: plat::DrawBox(int(it.x), int(it.y), int(it.x) + 30, int(it.y) + 18, it.color, true); break;
        case 1: plat::DrawRotaGraphF(it.x, it.y, it.scale, it.angle, picture_, true); break;
        case 2: plat::DrawGraphF(it.x, it.y, picture_, true); break;
        case 3: plat::DrawRotaGraphF(it.x, it.y, it.scale, 0.0, particle_, true); break;
        case 4: plat::DrawLine(int(it.x), int(it.y), int(it.x) + 40, int(it.y) + 25, it.color, 3); break;
        case 5: plat::DrawCircle(int(it.x), int(it.y), 9, it.color, false); break;
        case 6:
            plat::DrawModiGraphF(it.x, it.y, it.x + 35, it.y + 4, it.x + 30, it.y + 28, it.x - 3, it.y + 22, picture_,
                                 true);
            break;
        default: plat::DrawExtendGraph(int(it.x), int(it.y), int(it.x) + 17, int(it.y) + 41, picture_, true); break;
        }
        // Brightness, blend and draw area are restored after every item, so no setting leaks into
        // the next item or frame and both targets see the same state.
        plat::SetDrawBright(255, 255, 255);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        if (it.clip) plat::ResetDrawArea();
    }

    // Both targets get exactly the same calls in the same order, so any pixel difference comes
    // from the retained screen alone.
    void DrawFrame(int target, const std::vector<Item>& items) {
        plat::SetDrawScreen(target);
        plat::ClearDrawScreen();
        // An opaque background over the whole screen, so pictures with empty parts blend over
        // known colours.
        plat::DrawBox(0, 0, kW, kH, plat::GetColor(30, 60, 40), true);
        for (const Item& it : items) Draw(it);
    }

    // Pixels of an off-screen; reading the kept one finishes its frame.
    static std::vector<plat::Color> Read(int target) {
        plat::SetDrawScreen(target);
        std::vector<plat::Color> px;
        px.reserve(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) px.push_back(plat::GetPixel(x, y));
        return px;
    }

    static int Differences(const std::vector<plat::Color>& a, const std::vector<plat::Color>& b) {
        int n = 0;
        // Adds one for each unequal pixel; both vectors come from Read and hold kW*kH pixels.
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }

    static Item RandomItem(std::mt19937& rng) {
        auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Item it;
        it.kind = u(0, 7);
        // Whole part from -20 up to kW plus tenths, so items may start off-screen and land between
        // pixels; -20 and 9 give -19.1.
        it.x = static_cast<float>(u(-20, kW)) + u(0, 9) / 10.0f;
        it.y = static_cast<float>(u(-15, kH)) + u(0, 9) / 10.0f;
        // Scale from 0.4 to 2.0 in steps of 0.1.
        it.scale = 0.4 + u(0, 16) / 10.0;
        // One time in four no turn, else -3.0 to 3.0 in tenths; only the chosen branch draws from
        // rng.
        it.angle = u(0, 3) == 0 ? 0.0 : u(-30, 30) / 10.0;
        it.alpha = u(0, 3) == 0 ? 255 : u(40, 255);
        // One item in five adds light, the rest blend by alpha; clip and tint come one in six and
        // one in seven.
        it.blend = u(0, 4) == 0 ? plat::kBlendAdd : plat::kBlendAlpha;
        it.color = plat::GetColor(u(0, 255), u(0, 255), u(0, 255));
        it.clip = u(0, 5) == 0;
        it.tint = u(0, 6) == 0;
        return it;
    }

    CanvasLibrary canvas_;
    int picture_ = 0, particle_ = 0, kept_ = 0, plain_ = 0;
};

TEST_F(RetainedScreen, GivesThePixelsOfDrawingEveryFrameWhole) {
    const plat::RedrawStats before = plat::GetRedrawStats();
    for (unsigned seed : {12345u, 7u, 2024u}) {
        std::mt19937 rng(seed);
        std::vector<Item> items;
        for (int i = 0; i < 24; ++i) items.push_back(RandomItem(rng));
        for (int frame = 0; frame < 36; ++frame) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " frame " << frame);
            // A few things move, one changes its look, sometimes one comes or goes.
            for (int k = 0; k < 2; ++k) {
                Item& it = items[rng() % items.size()];
                // x moves by -3.9 to 3.9 in steps of 1.3 and y by -1.4 to 1.4 in steps of 0.7, so
                // items often end between pixels.
                it.x += static_cast<float>(static_cast<int>(rng() % 7) - 3) * 1.3f;
                it.y += static_cast<float>(static_cast<int>(rng() % 5) - 2) * 0.7f;
            }
            items[rng() % items.size()].alpha = 60 + static_cast<int>(rng() % 196);
            // Inserts on frames 2, 7, ..., 32 and erases on frames 4, 11, 18, 25, 32 while more
            // than four items remain; frame 32 does both.
            if (frame % 5 == 2) items.insert(items.begin() + static_cast<long>(rng() % items.size()), RandomItem(rng));
            if (frame % 7 == 4 && items.size() > 4) items.erase(items.begin() + static_cast<long>(rng() % items.size()));
            // Frames 8, 17, 26 and 35 turn the last item, which shows only when it is of kind 1.
            if (frame % 9 == 8) items.back().angle += 0.35;
            DrawFrame(kept_, items);
            DrawFrame(plain_, items);
            const auto kept = Read(kept_);
            ASSERT_EQ(Differences(kept, Read(plain_)), 0);
        }
    }
    // Three seeds of 36 frames make 108 frames; more than 60 of them must have been redrawn in
    // part.
    EXPECT_GT(plat::GetRedrawStats().partial - before.partial, 60) << "most frames change in part";
}

TEST_F(RetainedScreen, UnchangedFramesDrawNothingAndKeepTheirPixels) {
    std::mt19937 rng(7);
    std::vector<Item> items;
    for (int i = 0; i < 10; ++i) items.push_back(RandomItem(rng));
    DrawFrame(kept_, items);
    const auto first = Read(kept_);
    // Taken after the first frame was read, so only the repeat is counted.
    const plat::RedrawStats before = plat::GetRedrawStats();
    // The same items in the same order, so exactly one more unchanged frame is expected.
    DrawFrame(kept_, items);
    EXPECT_EQ(Differences(Read(kept_), first), 0);
    EXPECT_EQ(plat::GetRedrawStats().unchanged - before.unchanged, 1);
}

// A picture drawn into the frame and then changed before the frame ends: the
// frame shows it as it was at each draw, like drawing at once.
TEST_F(RetainedScreen, APictureChangedWithinTheFrameShowsAsItWasAtEachDraw) {
    const int sheet = plat::MakeScreen(30, 20, false);
    auto frame = [&](int target, plat::Color later) {
        plat::SetDrawScreen(sheet);
        plat::DrawBox(0, 0, 30, 20, plat::GetColor(10, 90, 200), true);
        plat::SetDrawScreen(target);
        plat::ClearDrawScreen();
        // This copy must show the sheet all blue and the one at 60,40 must show the later box, not
        // both the sheet's final state.
        plat::DrawGraph(5, 5, sheet, false);
        plat::SetDrawScreen(sheet);
        plat::DrawBox(5, 5, 25, 15, later, true);
        plat::SetDrawScreen(target);
        plat::DrawGraph(60, 40, sheet, false);
    };
    // The repeated green makes the third frame equal to the second although the sheet was redrawn
    // between them.
    for (plat::Color later : {plat::GetColor(250, 250, 0), plat::GetColor(0, 250, 0), plat::GetColor(0, 250, 0)}) {
        frame(kept_, later);
        // kept_ is read, ending its frame, before the plain frame redraws the sheet.
        const auto kept = Read(kept_);
        frame(plain_, later);
        EXPECT_EQ(Differences(kept, Read(plain_)), 0);
    }
}

// A frame that does not start by clearing draws over what was there.
TEST_F(RetainedScreen, AFrameWithoutAClearDrawsOverTheLastOne) {
    for (int target : {kept_, plain_}) {
        plat::SetDrawScreen(target);
        plat::ClearDrawScreen();
        plat::DrawBox(0, 0, 60, 60, plat::GetColor(200, 0, 0), true);
        // Read ends the first frame on each target; the next box then starts a frame with no
        // ClearDrawScreen.
        Read(target);
        plat::SetDrawScreen(target);
        plat::DrawBox(40, 40, 100, 90, plat::GetColor(0, 0, 200), true);
    }
    EXPECT_EQ(Differences(Read(kept_), Read(plain_)), 0);
    plat::SetDrawScreen(kept_);
    // 10,10 lies only in the red box; 50,50 lies where both boxes meet and shows the blue drawn
    // later.
    EXPECT_EQ(plat::GetPixel(10, 10), plat::GetColor(200, 0, 0));
    EXPECT_EQ(plat::GetPixel(50, 50), plat::GetColor(0, 0, 200));
}

}  // namespace

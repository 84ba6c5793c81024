// The connection indicator and the hint strip.
#include "display/Indicators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "platform/Font.h"
#include "platform/Graphics.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Holds the hint set in the current frame. UHint::Draw swaps it out, so it is empty again before
// the next frame's Set.
std::string g_hint;
// Draw asks this only when nothing was Set in the frame. It stays empty until SetSource gives it a
// function.
UHint::Source g_hintSource;

}  // namespace

UConnecting::UConnecting(std::string caption)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0), caption_(std::move(caption)) {}

int UConnecting::ShowWithCaption(const std::string& caption) {
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return -1;
    // If an indicator is already shown and not marked removed, it takes the new caption in place
    // and is not replaced.
    auto* shown = dynamic_cast<UConnecting*>(overlay->FindChild(kConnectingDepth));
    if (shown && !shown->Removed) {
        shown->SetCaption(caption);
        return 0;
    }
    // One hidden in this frame is still in the tree until the next move.
    overlay->ReplaceChild(std::make_shared<UConnecting>(caption), kConnectingDepth);
    return 0;
}

int UConnecting::Draw() {
    const CImage& img = Images();
    const int frame = g_FrameCounter;
    // The mark turns 16 degrees per frame. The 64-bit product keeps a long-running counter from
    // overflowing before the modulo.
    const double degrees = static_cast<double>((16LL * frame) % 360);
    if (img.UI[3]) plat::DrawRotaGraph(889, 11, 1.0, degrees * kPi / 180.0, img.UI[3], true);
    // (3 x frame) mod 100 is a sawtooth from 0 to 99. Doubled and shifted by 100, its absolute
    // value falls from 100 to 0 and climbs back, so the pulse stays within 128..228. For example,
    // frame 10 gives |60 - 100| + 128 = 168.
    const int pulse = std::abs(static_cast<int>((3LL * frame) % 100) * 2 - 100) + 128;
    if (img.UI[4]) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, std::min(pulse, 255));
        plat::DrawRotaGraph(959, 9, 1.0, 0.0, img.UI[4], true);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    // This is cleared first so that ShownCaption reads empty in any frame without a caption.
    ShownCaption.clear();
    if (caption_.empty()) return 0;
    // The caption on a dark strip under the mark, its right end at the
    // screen's edge.
    const int font = img.FontDialog;
    const int w = std::max(0, plat::GetDrawStringWidth(caption_, font));
    // The strip reaches from w + 10 left of 1016 to 6 past it. For example, a 200-pixel caption
    // gives the box 806..1022 across and 23..46 down.
    const int right = 1016, top = 26;
    plat::SetDrawBlendMode(plat::kBlendAlpha, 150);
    plat::DrawBox(right - w - 10, top - 3, right + 6, top + 20, plat::GetColor(0, 0, 0), true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    DrawTextAligned(right, top, plat::GetColor(255, 255, 255), plat::GetColor(32, 48, 96), font, 1, "%s",
                    caption_.c_str());
    ShownCaption = caption_;
    return 0;
}

UHint::UHint() : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0) {}

void UHint::Set(const std::string& utf8) { g_hint = utf8; }

void UHint::SetSource(Source source) { g_hintSource = std::move(source); }

void UHint::PlaceBox(int mx, int my, int w, int* left, int* top) {
    // Example with w 60: a mouse at (1000, 5) gives x = 1001, capped to 961, and y = -8, raised to
    // 3.
    int x = mx + 4 - 3;
    int y = my - 10 - 3;
    x = std::min(x, 1021 - w);
    y = std::min(y, 581);
    *left = std::max(x, 3);
    *top = std::max(y, 3);
}

int UHint::Draw() {
    ShownText.clear();
    std::string text;
    // Swapping takes the frame's hint and leaves g_hint empty in one step.
    text.swap(g_hint);
    if (text.empty() && g_hintSource) {
        std::string fromSource;
        // The source is asked only when nothing was Set. It is expected to clear its own hint.
        if (g_hintSource(&fromSource)) text = std::move(fromSource);
    }
    if (text.empty()) return 0;

    const int font = Images().FontMessage;
    // The box is 6 pixels wider than the text, so the text drawn at BoxLeft + 3 has 3 pixels of
    // padding on each side.
    const int w = std::max(0, plat::GetDrawStringWidth(text, font)) + 6;
    const CInputState& in = Input();
    PlaceBox(in.MouseX, in.MouseY, w, &BoxLeft, &BoxTop);
    plat::SetDrawBlendMode(plat::kBlendAlpha, 128);
    plat::DrawBox(BoxLeft, BoxTop, BoxLeft + w, BoxTop + 16, plat::GetColor(0, 0, 0), true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    plat::DrawString(BoxLeft + 3, BoxTop + 3, text, plat::GetColor(220, 220, 220), font, plat::GetColor(30, 30, 30));
    ShownText = std::move(text);
    return 0;
}

// Screen fades and the white flash on the overlay root.
#include "display/Fade.h"

#include <algorithm>
#include <memory>

#include "app/GameApp.h"
#include "platform/Graphics.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 600;
constexpr int kBlack = 0x000000;
constexpr int kWhite = 0xFFFFFF;

// Fills the whole screen with colour at opacity alpha (clamped to 0..255).
void FillScreen(int colour, int blendMode, int alpha) {
    const bool blend = blendMode != 0;
    if (blend) plat::SetDrawBlendMode(blendMode, std::clamp(alpha, 0, 255));
    plat::DrawBox(0, 0, kScreenW, kScreenH, static_cast<plat::Color>(colour) & 0xFFFFFFu, true);
    if (blend) plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

CDisplayObject* OverlayRoot() { return Scenes().Overlay.get(); }

}  // namespace

OBlack::OBlack(int colour, int alpha, int step, int blendMode)
    : CDisplayObject(0.0, 0.0, 1.0, 0.0, colour), Step(step) {
    Alpha = alpha;
    BlendMode = blendMode;
}

int OBlack::Move() { return 0; }

int OBlack::Draw() {
    if (State == 1) {
        if (Alpha < 255) Alpha += Step;
    } else if (State == 2) {
        Alpha -= Step;
        if (Alpha < 0) Removed = true;
    }
    FillScreen(Graph, BlendMode, Alpha);
    return 0;
}

int OBlack::Message(int command, int value1, int) {
    switch (command) {
    case 1: State = 2; break;
    case 2: Removed = true; break;
    case 3: Graph = value1; break;
    case 4: BlendMode = value1; break;
    default: break;
    }
    return 0;
}

OStrobe::OStrobe(int colour, int alpha, int blendMode) : CDisplayObject(0.0, 0.0, 1.0, 0.0, colour) {
    Alpha = alpha;
    BlendMode = blendMode;
}

int OStrobe::Draw() {
    Alpha -= 25;
    if (Alpha < 0) Removed = true;
    FillScreen(Graph, BlendMode, Alpha);
    return 0;
}

int FadeIn() {
    CDisplayObject* root = OverlayRoot();
    if (!root) return -1;
    if (CDisplayObject* fade = root->FindChild(kFadeDepth)) fade->Message(1, 0, 0);
    return 0;
}

int CoverBlack() {
    CDisplayObject* root = OverlayRoot();
    if (!root) return -1;
    root->ReplaceChild(std::make_shared<OBlack>(kBlack, 255, 25, plat::kBlendAlpha), kFadeDepth);
    return 0;
}

int FadeOut(int colour, int blend) {
    CDisplayObject* root = OverlayRoot();
    if (!root) return -1;
    // A cover that is already darkening or dark carries on. A fade that is
    // still clearing gives way to a new one that darkens from where the old
    // one stood, so the screen does not jump.
    auto* current = dynamic_cast<OBlack*>(root->FindChild(kFadeDepth));
    if (!current || current->Removed || current->State != 1) {
        const int start = current && !current->Removed ? std::clamp(current->Alpha, 0, 255) : 0;
        root->ReplaceChild(std::make_shared<OBlack>(kBlack, start, 20, plat::kBlendAlpha), kFadeDepth);
    }
    CDisplayObject& fade = root->Child(kFadeDepth);
    fade.Message(3, colour, 0);
    if (blend != 0) fade.Message(4, blend, 0);

    // The game is not updated while the screen darkens: only the frame
    // service runs and everything is drawn.
    GameApp& app = App();
    for (int counter = 0; counter <= 275; counter += 20) {
        if (!app.BeginModalFrame()) break;
        app.Nested = 0;
        if (app.RunFrameStep() < 0) break;
        app.Render();
    }
    return 0;
}

int DarkenSoft() {
    CDisplayObject* root = OverlayRoot();
    if (!root) return -1;
    root->ReplaceChild(std::make_shared<OBlack>(kBlack, 10, 25, plat::kBlendAlpha), kFadeDepth);
    return 0;
}

int Flash() {
    CDisplayObject* root = OverlayRoot();
    if (!root) return -1;
    root->AddChild(std::make_shared<OStrobe>(kWhite, 255, plat::kBlendAdd), kFlashDepth);
    return 0;
}

/*
 * Builds the card detail view and its pulsing highlight, and installs the factories through which
 * the common dialogs create them and the reveal dialog. Each object counts its own Frame in Move,
 * and Draw derives its whole look from that count.
 */
#include "screen/dialogs/CardDetail.h"

#include <algorithm>
#include <memory>

#include "app/Image2.h"
#include "display/Dialog.h"
#include "display/StdBox.h"
#include "platform/Graphics.h"
#include "screen/dialogs/CardDialogs.h"
#include "screen/dialogs/DialogKit.h"

// Loads the card's pictures before the first Draw, because dlg::DrawCard draws nothing while a
// handle is missing.
DCardDetail::DCardDetail(int image) : CDisplayObject(0, 0), Image(image) { dlg::PrepareCard(image); }

int DCardDetail::Move() {
    // Frame stops at 12, so the ease-in lasts twelve frames and then holds.
    if (Frame < 12) ++Frame;
    return 0;
}

int DCardDetail::Draw() {
    // t runs from 0 to 1 over the ease. At t = 0 the card sits 30 pixels right of kX, at scale 0.9
    // and fully transparent; at t = 1 it sits at kX, at scale 1.0 and opaque.
    const double t = EaseOut3(Frame / 12.0);
    dlg::DrawCard(dlg::kLarge, Image, kX + 30 * (1 - t), kY, 0.9 + 0.1 * t, 255, static_cast<int>(255 * t));
    return 0;
}

DCardHilight::DCardHilight(int image) : CDisplayObject(0, 0), Image(image) {}

int DCardHilight::Move() {
    ++Frame;
    return 0;
}

int DCardHilight::Draw() {
    const int glow = Images().Dialog[17];
    if (!glow) return 0;
    // A triangle wave between 96 and 160 with a period of 32 frames: Frame 0 gives 96 + |0 - 64| =
    // 160, and Frame 16 gives 96 + |64 - 64| = 96.
    const int pulse = 96 + std::abs((Frame * 4) % 128 - 64);
    plat::SetDrawBlendMode(plat::kBlendAdd, pulse);
    plat::DrawRotaGraph3(DCardDetail::kX, DCardDetail::kY, 1.4, 4.0, 0.0, glow, true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

void InstallCardDialogFactories() {
    US::SetCardDetailFactory([](int card, std::shared_ptr<CDisplayObject>* detail,
                                std::shared_ptr<CDisplayObject>* highlight) {
        // An out-of-range card returns -1 and leaves both outputs as they were.
        if (card < 0 || card >= IMGMAX::CARD) return -1;
        *detail = std::make_shared<DCardDetail>(card);
        *highlight = std::make_shared<DCardHilight>(card);
        return 0;
    });
    US::SetRevealDialogFactory([](const std::string& title, const std::string& text) {
        return std::static_pointer_cast<CDialogWindow>(std::make_shared<DRevealCard>(title, text));
    });
}

/*
 * Shows the princesses still in the supply as a row of cards on the overlay root and runs the
 * choice loop that backs one of them. RunPrincessSelect gathers the non-empty princess slots, puts
 * a new DPrincessSelect at kPrincessSelectDepth in place of whatever was there, and moves its
 * highlight with command 2. The view reads the battle's supply again each frame to draw. On
 * leaving, the loop sends command 1 only if its view still sits at that depth, and the view then
 * fades out and removes itself.
 */
#include "screen/dialogs/PrincessSelect.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/Sound2.h"
#include "display/Indicators.h"
#include "platform/Graphics.h"
#include "rules/Battle.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "screen/dialogs/DialogKit.h"

namespace {
const plat::Color kWhite = plat::GetColor(255, 255, 255);
const plat::Color kEdge = plat::GetColor(28, 28, 40);
}  // namespace

DPrincessSelect::DPrincessSelect(std::vector<int> slots) : CDisplayObject(0, 0), Slots(std::move(slots)) {
    // Each slot's top card picture is loaded ahead of time. With no battle nothing is loaded.
    if (const CBattle* b = World().Battle.get())
        for (int s : Slots)
            if (const CCard* c = b->Supply[s].Top()) dlg::PrepareCard(c->Image());
}

int DPrincessSelect::IndexAt(int mx, int my) const {
    // The hit box reaches 58 pixels up or down from the row and 42 to either side of a card
    // centre. Centres are 96 apart, so no two boxes overlap.
    if (std::abs(my - kRowY) > 58) return -1;
    const int n = static_cast<int>(Slots.size());
    for (int i = 0; i < n; ++i)
        if (std::abs(mx - CardX(i, n)) <= 42) return i;
    return -1;
}

int DPrincessSelect::Move() {
    if (Closing) {
        // The view fades out twice as fast as it fades in: from 20 down to 0 in 10 frames, and
        // then it sets Removed.
        Frame -= 2;
        if (Frame <= 0) Removed = true;
    } else if (Frame < 20) {
        ++Frame;
    }
    return 0;
}

int DPrincessSelect::Message(int command, int value1, int) {
    if (command == 1) {
        Closing = true;
        // A close during the fade-in starts from the current frame, so the fade-out begins from
        // the alpha already shown.
        Frame = std::min(Frame, 20);
    } else if (command == 2) {
        Highlight = value1;
    }
    return 0;
}

int DPrincessSelect::Draw() {
    // Frame 0..20 maps to alpha 0..255. For example, frame 10 gives 127.
    const int alpha = std::clamp(Frame * 255 / 20, 0, 255);
    if (alpha <= 0) return 0;
    const CBattle* b = World().Battle.get();
    CImage& im = Images();
    // The backdrop band is drawn at two thirds of the alpha.
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 2 / 3);
    plat::DrawBox(0, 170, 1024, 510, kEdge, true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    DrawTextAligned(512, 184, kWhite, kEdge, im.FontDialog, 2, "%s",
                    "擁立する姫を選んでください...（Z/Click: 擁立，X/右Click: 戻る）");
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    const int n = static_cast<int>(Slots.size());
    for (int i = 0; i < n; ++i) {
        const CCard* c = b ? b->Supply[Slots[i]].Top() : nullptr;
        // A slot emptied since the view opened is skipped, which leaves a gap in the row.
        if (!c) continue;
        dlg::DrawCard(dlg::kMedium, c->Image(), CardX(i, n), kRowY, i == Highlight ? 1.0 : 0.9,
                      i == Highlight ? 255 : 150, alpha);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        DrawTextAligned(CardX(i, n), kRowY + 64, kWhite, kEdge, im.FontMessage, 2, "%s", c->Name());
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    // The highlighted princess in full: her price and her whole ability.
    const CCard* chosen = (b && Highlight >= 0 && Highlight < n) ? b->Supply[Slots[Highlight]].Top() : nullptr;
    if (chosen && chosen->Data) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        DrawTextAligned(512, kRowY + 86, plat::GetColor(255, 222, 140), kEdge, im.FontDialog, 2, "%s（価格 %d）",
                        chosen->Name(), b->PriceOf(Slots[Highlight]));
        DrawTextAligned(512, kRowY + 110, kWhite, kEdge, im.FontDialog, 2, "%s", chosen->Data->Text.c_str());
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
    }
    const CInputState& in = Input();
    const bool hover = OnBackButton(in.MouseX, in.MouseY);
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    plat::DrawBox(657, 360, 786, 494, hover ? plat::GetColor(90, 80, 160) : plat::GetColor(50, 46, 100), true);
    DrawTextAligned(721, 418, kWhite, kEdge, im.BattleFont18, 2, "%s", "擁立");
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

int RunPrincessSelect() {
    CBattle* b = World().Battle.get();
    CDisplayObject* overlay = Scenes().Overlay.get();
    // Without a battle or an overlay root, nothing is shown and the result is -1.
    if (!b || !overlay) return -1;
    std::vector<int> slots;
    // Every slot from PRINCESS_FIRST up to COUNT that holds a card goes on offer, in slot order.
    for (int s = SLOT::PRINCESS_FIRST; s < SLOT::COUNT; ++s)
        if (!b->Supply[s].Cards.empty()) slots.push_back(s);
    auto view = std::make_shared<DPrincessSelect>(slots);
    DPrincessSelect* market = view.get();
    overlay->ReplaceChild(std::move(view), kPrincessSelectDepth);
    Sounds().Play(SE::WINDOW);
    const int n = static_cast<int>(slots.size());
    int index = 0;
    int result = -1;
    // Princesses differ in price: the one chosen must be paid for.
    auto mayBack = [b, &slots](int i) {
        const CGamePlayer* p = b->LocalPlayer;
        const int price = b->PriceOf(slots[static_cast<std::size_t>(i)]);
        return b->BuyState != 2 && price >= 0 && b->Coins >= price && p && !p->Princess;
    };
    dlg::RunChoiceLoop([&](const CInputState& in) {
        int next = index;
        if (!in.Consumed && n > 0) {
            // Left and Right wrap around the row.
            if (dlg::Repeating(in.VButtonHold[1])) next = (next + n - 1) % n;
            if (dlg::Repeating(in.VButtonHold[2])) next = (next + 1) % n;
        }
        const int pointed = market->IndexAt(in.MouseX, in.MouseY);
        // A princess under a mouse that moved last overrides the keys.
        if (in.MouseUsedLast && pointed >= 0) next = pointed;
        if (next != index) {
            index = next;
            market->Message(2, index, 0);
            dlg::CursorSound();
        }
        const bool onButton = DPrincessSelect::OnBackButton(in.MouseX, in.MouseY);
        // Hints show only while the mouse is on the button, and the bought-this-turn reason wins
        // over the coins reason.
        if (onButton && b->BuyState == 2) dlg::ShowHint("カードを購入したターンは擁立できません");
        else if (onButton && n > 0 && !mayBack(index)) dlg::ShowHint("コインが足りません");
        // A primary click decides only on the button or on a princess. Otherwise only the decide
        // key decides.
        const bool decide = in.PrimaryClick ? (onButton || pointed >= 0) : in.DecidePressed();
        if (decide && n > 0) {
            if (mayBack(index)) {
                result = slots[index];
                return true;
            }
            dlg::RefuseSound();
            return false;
        }
        // Cancel ends the loop with the result still -1.
        return in.CancelPressed();
    });
    // A view that has since been replaced at this depth is left alone.
    if (overlay->FindChild(kPrincessSelectDepth) == market) market->Message(1, 0, 0);
    return result;
}

/*
 * Runs the choices a card effect asks of the local player on the table itself: hand cards, defence
 * cards from the hand and from the kept cards of the Dependency row, and one or two supply piles.
 * Each loop lends the table's selection cursor through CursorGuard, shows a prompt, and raises
 * chosen cards by moving their places' TargetY. All of this is put back after RunChoiceLoop
 * returns. Supply picks mark eligible slots in g_selectable, and in the pile record too when it
 * has a Selectable member; SupplyMode clears both marks when it is destroyed. Results come back as
 * hand positions, card serials or slot numbers.
 */
#include "screen/dialogs/TableChoices.h"
#include "screen/CardPlaces.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Config.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/StdBox.h"
#include "platform/InputDevice.h"
#include "rules/Battle.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "screen/TableInput.h"
#include "screen/dialogs/DialogKit.h"
#include "rules/EventKinds.h"

namespace tablepick {

namespace {

// One mark per pick slot, read through Selectable. It is written by SetSelectable, ClearSelectable
// and the SupplyMode constructor.
std::uint8_t g_selectable[kPickSlots] = {};

// The supply record's display byte, when the record has one.
template <class P>
void WriteSelectableByte(P& pile, bool on) {
    // The requires-expression is decided at compile time. For a record without Selectable the call
    // does nothing, and g_selectable alone holds the mark.
    if constexpr (requires { pile.Selectable; }) pile.Selectable = on ? 1 : 0;
}

bool IsEligible(const std::vector<std::uint8_t>& eligible, const Pile& hand, int i) {
    // An index outside either vector, including -1, is never eligible.
    return i >= 0 && i < static_cast<int>(eligible.size()) && i < static_cast<int>(hand.size()) && eligible[i];
}

// Lays the selected hand cards 15 pixels higher and the others on the row.
void RaiseCards(const Pile& hand, const std::vector<int>& selected) {
    for (int i = 0; i < static_cast<int>(hand.size()); ++i) {
        const bool up = std::find(selected.begin(), selected.end(), i) != selected.end();
        // Every card's TargetY is set, so cards no longer selected drop back to the row.
        PlaceOf(*hand[i]).TargetY = kHandY - (up ? kRaise : 0);
    }
}

// The chosen count and the decide button of a multiple hand selection.
class UHandPickBar : public CDisplayObject {
public:
    // The bar starts invisible and gains 40 alpha per Move, reaching 255 in 7 frames. After
    // command 1 it loses 40 per frame and then sets Removed.
    UHandPickBar() { Alpha = 0; }
    int Chosen = 0, Most = 0;
    bool Ready = true;     // the selection may end now (else the button is dimmed)
    bool Hovered = false;
    int Closing = 0;
    int Move() override {
        if (Closing) {
            Alpha -= 40;
            if (Alpha <= 0) Removed = true;
        } else {
            Alpha = std::min(Alpha + 40, 255);
        }
        const CInputState& in = Input();
        Hovered = OnDecideButton(in.MouseX, in.MouseY);
        return 0;
    }
    int Message(int command, int, int) override {
        if (command == 1) Closing = 1;
        return 0;
    }
    int Draw() override {
        const int a = std::clamp(Alpha, 0, 255);
        if (a <= 0) return 0;
        const CImage& im = Images();
        // The panel is drawn at 210/255 of the bar's alpha, so the table shows through it a
        // little.
        plat::SetDrawBlendMode(plat::kBlendAlpha, a * 210 / 255);
        dlg::DrawFramedPanel(372, kDecideTop - 2, kDecideRight + 2, kDecideBottom + 2);
        plat::SetDrawBlendMode(plat::kBlendAlpha, a);
        DrawTextAligned(462, kDecideTop + 7, plat::GetColor(255, 255, 255), plat::GetColor(20, 20, 40), im.FontDialog, 2,
                        "選択 %d / %d 枚", Chosen, Most);
        // With Ready false the button is drawn dimmed.
        dlg::DrawGoldButton(kDecideLeft, kDecideTop, kDecideRight, kDecideBottom, "決定", Hovered, Ready);
        plat::SetDrawBlendMode(plat::kBlendNone, 0);
        return 0;
    }
};

// The battle log view's close command, posted before a victim's choice, is
// taken here while no view takes it, so that it does not hold the events
// behind it.
void TakeLogViewClose() {
    // The close command is taken only when it is at the front of the main queue.
    const EvPack* f = Queues().Front(kMainQueue);
    if (f && f->Kind == EVKIND::LOG_VIEW_CLOSE) Queues().Take(kMainQueue, EVKIND::LOG_VIEW_CLOSE, nullptr);
}

// The cursor the views draw, the table's, lent to the loop and given back
// as it was.
struct CursorGuard {
    CTableInput& T = TableInput();
    int SavedArea = 0, SavedCursor = 0;
    // The table's area and cursor are saved before being overwritten. The destructor puts them
    // back, so the table's own cursor survives the choice, stopped or not.
    CursorGuard(int area, int start) : SavedArea(T.SelectArea), SavedCursor(T.Cursor) {
        Area() = area;
        Index() = start;
    }
    ~CursorGuard() {
        T.SelectArea = SavedArea;
        T.Cursor = SavedCursor;
    }
    int& Index() { return T.Cursor; }
    int& Area() { return T.SelectArea; }
};

// Only a key decide on a frame without a primary click counts, so a click is never taken both as a
// click and as a key.
bool ConfirmKey(const CInputState& in) { return !in.PrimaryClick && in.DecidePressed(); }

}  // namespace

double HandX(int i, int n) {
    // Worked: 5 cards stand 100 apart from x 263 to 663. 10 cards stand 60 apart, up to 803. 7
    // cards stand about 85.7 apart.
    const double s = n < 7 ? 100.0 : 600.0 / std::max(n, 1);
    return 263.0 + s * i;
}

int HandCardAt(const Pile& hand, int mx, int my) {
    const int n = static_cast<int>(hand.size());
    // The scan runs from the last card down, so where cards overlap the one drawn later wins.
    for (int i = n - 1; i >= 0; --i) {
        const CCard& c = *hand[i];
        // A card that has never been placed on the table stands at its row place.
        const CardPlace& at = PlaceOf(c);
        // A coordinate at or below -500 is taken as never placed.
        const double x = at.X > -500.0 ? at.X : HandX(i, n);
        const double y = at.Y > -500.0 ? at.Y : kHandY;
        if (std::abs(mx - x) <= 42 && std::abs(my - y) <= 58) return i;
    }
    return -1;
}

// Places of the 14 pick slots. SupplySlotAt tests only the first 13.
const int kPilePos[14][2] = {{143, 40},  {193, 74},  {243, 108}, {193, 142}, {143, 176}, {93, 142}, {43, 108},
                             {93, 74},   {314, 143}, {366, 143}, {314, 73},  {366, 73},  {418, 73}, {418, 143}};

int SupplySlotAt(int mx, int my) {
    for (int s = 0; s < 13; ++s)
        if (std::abs(mx - kPilePos[s][0]) <= 22 && std::abs(my - kPilePos[s][1]) <= 29) return s;
    return -1;
}

bool InSupplyClickArea(int mx, int my) {
    if (mx < 19 || mx > 439 || my < 11 || my > 204) return false;
    // The rectangle has a hole at 394..446 x 111..179, and clicks there do not count. For example,
    // (418, 143) is refused.
    return !(mx >= 394 && mx <= 446 && my >= 111 && my <= 179);
}

void SetSelectable(CBattle& b, int slot, bool on) {
    // Slots outside 0..kPickSlots-1 are ignored.
    if (slot < 0 || slot >= kPickSlots) return;
    g_selectable[slot] = on ? 1 : 0;
    WriteSelectableByte(b.Supply[slot], on);
}

bool Selectable(int slot) { return slot >= 0 && slot < kPickSlots && g_selectable[slot]; }

void ClearSelectable(CBattle* b) {
    for (int s = 0; s < kPickSlots; ++s) {
        g_selectable[s] = 0;
        if (b) WriteSelectableByte(b->Supply[s], false);
    }
}

// ---------------------------------------------------------------------------
// Hand selection

int MostSelectable(int mode, const std::vector<std::uint8_t>& eligible) {
    const int n = static_cast<int>(std::count_if(eligible.begin(), eligible.end(), [](std::uint8_t e) { return e != 0; }));
    // The count of non-zero flags gives the bar's Most. TWO_NAMES caps it at 2.
    return mode == HandSelectRequest::TWO_NAMES ? std::min(n, 2) : n;
}

int SelectHand(const HandSelectRequest& req, std::vector<int>& positions) {
    positions.clear();
    // Without a hand nothing is shown and the result is -1.
    if (!req.Hand) return -1;
    TakeLogViewClose();
    const Pile& hand = *req.Hand;
    int start = 0;
    // The cursor starts on the first eligible card, or on 0 when none is eligible.
    for (int i = 0; i < static_cast<int>(hand.size()); ++i)
        if (IsEligible(req.Eligible, hand, i)) {
            start = i;
            break;
        }
    CursorGuard cursor(0, start);
    US::ShowSimpleDialog("%s", req.Prompt.c_str());
    std::vector<int> selected;
    int result = 0;
    int frames = 0;
    UHandPickBar* bar = nullptr;
    CDisplayObject* overlay = Scenes().Overlay.get();
    // The bar is shown only for the multiple modes and only when an overlay root exists. Its Most
    // is set once.
    if (req.Mode != HandSelectRequest::ONE && overlay) {
        auto made = std::make_shared<UHandPickBar>();
        bar = made.get();
        overlay->ReplaceChild(std::move(made), kPickBarDepth);
        bar->Most = MostSelectable(req.Mode, req.Eligible);
    }
    // Ending is blocked only in TWO_NAMES without cancel while fewer than two cards are chosen.
    auto mayEnd = [&] { return !(req.Mode == HandSelectRequest::TWO_NAMES && !req.Cancel && selected.size() < 2); };
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        if (bar) {
            bar->Chosen = static_cast<int>(selected.size());
            bar->Ready = mayEnd();
        }
        const int n = static_cast<int>(hand.size());
        int& at = cursor.Index();
        // The cursor is clamped every frame because the hand may change size. An empty hand gives
        // 0.
        int next = std::clamp(at, 0, std::max(n - 1, 0));
        if (!in.Consumed) {
            if (dlg::Repeating(in.VButtonHold[1])) next = std::max(0, next - 1);
            if (dlg::Repeating(in.VButtonHold[2])) next = std::min(std::max(n - 1, 0), next + 1);
        }
        const int pointed = HandCardAt(hand, in.MouseX, in.MouseY);
        if (in.MouseUsedLast && pointed >= 0) next = pointed;
        if (next != at) {
            at = next;
            dlg::CursorSound();
        }
        // When time runs out the loop ends with result 1, and the cards chosen so far are kept.
        if (req.VictimTime && dlg::VictimTimeOver(frames)) {
            result = 1;
            return true;
        }
        // The decide button is tested before the hand, and only when a bar exists.
        if (bar && in.PrimaryClick && OnDecideButton(in.MouseX, in.MouseY)) {
            if (mayEnd()) return true;
            dlg::RefuseSound();
            return false;
        }
        int target = -1;
        // A click in the hand area targets the card under the mouse, which may be -1. A key
        // targets the cursor.
        if (in.PrimaryClick && InHandArea(in.MouseX, in.MouseY)) target = pointed;
        else if (ConfirmKey(in)) target = at;
        // A click in the hand area on no card still enters here with target -1 and gets the
        // refusal sound.
        if (target >= 0 || (in.PrimaryClick && InHandArea(in.MouseX, in.MouseY))) {
            if (!IsEligible(req.Eligible, hand, target)) {
                dlg::RefuseSound();
                return false;
            }
            // The single mode ends at the first eligible card.
            if (req.Mode == HandSelectRequest::ONE) {
                selected = {target};
                return true;
            }
            auto it = std::find(selected.begin(), selected.end(), target);
            // Choosing a card again takes it back out.
            if (it != selected.end()) {
                selected.erase(it);
            } else if (req.Mode == HandSelectRequest::TWO_NAMES &&
                       (selected.size() >= 2 || (!selected.empty() && hand[selected[0]]->Id == hand[target]->Id))) {
                dlg::RefuseSound();
                return false;
            } else {
                selected.push_back(target);
            }
            RaiseCards(hand, selected);
            dlg::CursorSound();
            return false;
        }
        // In the single mode, cancel does nothing unless the request allows it; then it ends with
        // -1 and no positions. The multiple modes end with the current selection once mayEnd
        // allows it.
        if (in.CancelPressed()) {
            if (req.Mode == HandSelectRequest::ONE) {
                if (!req.Cancel) return false;
                result = -1;
                selected.clear();
                return true;
            }
            if (!mayEnd()) {
                dlg::RefuseSound();
                return false;
            }
            return true;
        }
        return false;
    });
    if (bar) bar->Message(1, 0, 0);
    RaiseCards(hand, {});
    US::HideSimpleDialog(true);
    // A stopped loop returns -1 with positions left empty.
    if (!finished) return -1;
    positions = selected;
    // 0 when decided, 1 when out of time, -1 when the single mode was cancelled.
    return result;
}

// ---------------------------------------------------------------------------
// Defence selection

int SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) {
    serials.clear();
    // Without a hand nothing is shown and the result is -1.
    if (!req.Hand) return -1;
    TakeLogViewClose();
    const Pile& hand = *req.Hand;
    CBattle* b = World().Battle.get();
    const CGamePlayer* me = b ? b->LocalPlayer : nullptr;
    // The Dependency positions whose kept card may be selected.
    std::vector<const CCard*> rowKeeps;
    // rowKeeps has one entry per Dependency position of the local player, and null kept pointers
    // keep their place.
    if (me)
        for (const auto& d : me->Dependency) rowKeeps.push_back(d->Keep);
    // A row position counts only while its kept card is also listed in req.Kept.
    auto keptAt = [&](int j) -> const CCard* {
        if (j < 0 || j >= static_cast<int>(rowKeeps.size()) || !rowKeeps[j]) return nullptr;
        return std::find(req.Kept.begin(), req.Kept.end(), rowKeeps[j]) != req.Kept.end() ? rowKeeps[j] : nullptr;
    };
    int startHand = 0;
    for (int i = 0; i < static_cast<int>(hand.size()); ++i)
        if (IsEligible(req.Eligible, hand, i)) {
            startHand = i;
            break;
        }
    CursorGuard cursor(0, startHand);
    // The attacking card is shown only for a positive id. It is cleared again with
    // ShowCardInUse(0) after the loop.
    if (req.AttackCardId > 0)
        if (const CCardData* d = World().CardDataOf(req.AttackCardId)) RulesUi().ShowCardInUse(d->Image);
    US::ShowSimpleDialog("%s", req.Prompt.c_str());
    std::vector<int> handSel;
    std::vector<const CCard*> order;   // every selected card in the order chosen
    std::vector<CCard*> raisedKept;
    int frames = 0;
    // The raise is relative, so every kept card raised last time is first lowered and then each
    // chosen kept card is raised again. A deselected kept card thus drops back, and none rises
    // twice.
    auto relayKept = [&] {
        for (CCard* c : raisedKept) PlaceOf(*c).TargetY += kRaise;
        raisedKept.clear();
        for (const CCard* c : order)
            for (const CCard* k : req.Kept)
                if (c == k) {
                    CCard* m = const_cast<CCard*>(k);
                    PlaceOf(*m).TargetY -= kRaise;
                    raisedKept.push_back(m);
                }
    };
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        const int n = static_cast<int>(hand.size());
        const int rows = static_cast<int>(rowKeeps.size());
        int& area = cursor.Area();
        int& at = cursor.Index();
        // Area 0 is the hand and area 2 the Dependency row. Up from the hand enters the row at its
        // start. In the row, Up or Left steps back and leaves for the hand's last card. Right or
        // virtual button 0 steps forward and, past the end, returns to the hand's first card.
        if (!in.Consumed) {
            if (area == 0) {
                if (dlg::Repeating(in.VButtonHold[1])) at = std::max(0, at - 1);
                if (dlg::Repeating(in.VButtonHold[2])) at = std::min(std::max(n - 1, 0), at + 1);
                if (in.VButtonHold[3] == 1 && rows > 0) area = 2, at = 0;
            } else if (area == 2) {
                if (in.VButtonHold[3] == 1 || dlg::Repeating(in.VButtonHold[1])) {
                    if (--at < 0) area = 0, at = std::max(0, n - 1);
                } else if (in.VButtonHold[0] == 1 || dlg::Repeating(in.VButtonHold[2])) {
                    if (++at >= rows) area = 0, at = 0;
                }
            }
        }
        const int pointedHand = HandCardAt(hand, in.MouseX, in.MouseY);
        int pointedRow = -1;
        // The scan runs from the last row position down, and the first hit wins.
        for (int j = rows - 1; j >= 0 && pointedRow < 0; --j)
            if (rowKeeps[j] && std::abs(in.MouseX - PlaceOf(*rowKeeps[j]).X) <= 22 &&
                std::abs(in.MouseY - PlaceOf(*rowKeeps[j]).Y) <= 29)
                pointedRow = j;
        if (in.MouseUsedLast) {
            // A hand card under the mouse wins over a row card.
            if (pointedHand >= 0) area = 0, at = pointedHand;
            else if (pointedRow >= 0) area = 2, at = pointedRow;
        }
        // The victim timer always runs here. Running out ends the loop as finished, with the order
        // so far.
        if (dlg::VictimTimeOver(frames)) return true;
        if (in.DecidePressed()) {
            const CCard* card = nullptr;
            int handIndex = -1;
            // A click uses what is under the mouse; keys use the cursor's area.
            if (in.PrimaryClick) {
                if (pointedHand >= 0) handIndex = pointedHand;
                else card = keptAt(pointedRow);
            } else if (area == 0) {
                handIndex = at;
            } else {
                card = keptAt(at);
            }
            // An ineligible hand card becomes null and is refused.
            if (handIndex >= 0) card = IsEligible(req.Eligible, hand, handIndex) ? hand[handIndex].get() : nullptr;
            if (!card) {
                dlg::RefuseSound();
                return false;
            }
            auto it = std::find(order.begin(), order.end(), card);
            // Choosing a card again removes it, so the order keeps only the cards still chosen.
            if (it != order.end()) order.erase(it);
            else order.push_back(card);
            if (handIndex >= 0) {
                auto h = std::find(handSel.begin(), handSel.end(), handIndex);
                if (h != handSel.end()) handSel.erase(h);
                else handSel.push_back(handIndex);
                RaiseCards(hand, handSel);
            } else {
                relayKept();
            }
            dlg::CursorSound();
            return false;
        }
        // Cancel also ends the loop as finished, so the function returns 0 with the selection so
        // far.
        return in.CancelPressed();
    });
    RaiseCards(hand, {});
    // Undoes the last kept-card raise.
    for (CCard* c : raisedKept) PlaceOf(*c).TargetY += kRaise;
    US::HideSimpleDialog(true);
    RulesUi().ShowCardInUse(0);
    // Serials are filled in choice order even when the loop was stopped; the return value tells
    // that case apart.
    for (const CCard* c : order) serials.push_back(c->Serial);
    return finished ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Market picks

namespace {

// The supply selection mode of one pick: the marks, the supply cursor, the
// prompt; everything is taken back on leaving.
struct SupplyMode {
    // Members start in order: the battle, then the cursor lent with area 1, then the constructor
    // body.
    CBattle* B = World().Battle.get();
    CursorGuard Cursor;
    int RevealDepth = 0;

    SupplyMode(const MarketPickRequest& req, int start) : Cursor(1, start) {
        for (int s = 0; s < kPickSlots; ++s) {
            // Slot PRINCESS_FIRST is never marked, even when eligible.
            g_selectable[s] = req.Eligible[s] && s != SLOT::PRINCESS_FIRST ? 1 : 0;
            if (B) WriteSelectableByte(B->Supply[s], g_selectable[s] != 0);
        }
        if (req.Pictures.empty()) {
            US::ShowSimpleDialog("%s", req.Prompt.c_str());
        } else {
            // At most 32 pictures are passed to the reveal.
            std::vector<int> pictures(req.Pictures.begin(), req.Pictures.begin() + std::min<size_t>(req.Pictures.size(), 32));
            RevealDepth = US::ShowRevealedCards(req.Prompt, static_cast<int>(pictures.size()), pictures.data());
        }
    }
    // The marks are cleared and whichever prompt was shown is hidden. The Cursor member is
    // destroyed after this body and restores the table's cursor.
    ~SupplyMode() {
        ClearSelectable(B);
        if (RevealDepth > 0) US::HideCardDialog(RevealDepth);
        else US::HideSimpleDialog(true);
    }

    // Moves the supply cursor by keys and the mouse; returns the slot tried
    // this frame, or -1.
    int Step(const CInputState& in) {
        int& at = Cursor.Index();
        if (!in.Consumed) {
            int step = 0;
            // Left or Up steps back; Right or virtual button 0 steps forward. Both wrap over the
            // 13 slots, so stepping back from 0 gives 12.
            if (dlg::Repeating(in.VButtonHold[1]) || dlg::Repeating(in.VButtonHold[3])) step = -1;
            if (dlg::Repeating(in.VButtonHold[2]) || dlg::Repeating(in.VButtonHold[0])) step = 1;
            if (step) {
                at = ((at + step) % 13 + 13) % 13;
                dlg::CursorSound();
            }
        }
        const int pointed = SupplySlotAt(in.MouseX, in.MouseY);
        // A slot under a mouse that moved last takes the cursor.
        if (in.MouseUsedLast && pointed >= 0 && pointed != at) at = pointed;
        if (in.PrimaryClick && InSupplyClickArea(in.MouseX, in.MouseY)) {
            // With the double-click option on, a single click in the area tries nothing this
            // frame.
            if (Cfg().UseDoubleToSelect && !in.DoubleClick) return -1;
            // A click in the area that hits no slot gives 99, which SlotOffered refuses.
            return pointed >= 0 ? pointed : 99;
        }
        if (ConfirmKey(in)) return at;
        return -1;
    }
};

int FirstEligible(const MarketPickRequest& req) {
    // Only slots 0..12 are searched. With none eligible the cursor starts at 0.
    for (int s = 0; s < 13; ++s)
        if (req.Eligible[s]) return s;
    return 0;
}

bool SlotOffered(const MarketPickRequest& req, int s) {
    if (s < 0 || s >= kPickSlots || s == SLOT::PRINCESS_FIRST || !req.Eligible[s]) return false;
    const CBattle* b = World().Battle.get();
    // Without a battle, eligibility alone decides. With one, the pile must also hold cards.
    return !b || !b->Supply[s].Cards.empty();
}

}  // namespace

int PickMarket(const MarketPickRequest& req) {
    // The mode lives for the whole call, so its marks and prompt are removed only after the loop
    // ends.
    SupplyMode mode(req, FirstEligible(req));
    int result = -1;
    dlg::RunChoiceLoop([&](const CInputState& in) {
        const int tried = mode.Step(in);
        if (tried >= 0) {
            if (SlotOffered(req, tried)) {
                result = tried;
                return true;
            }
            dlg::RefuseSound();
            return false;
        }
        // Cancel counts only when the request allows it. A cancel or a stop both leave -1.
        return req.Cancel && in.CancelPressed();
    });
    return result;
}

int PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) {
    SupplyMode mode(req, FirstEligible(req));
    int n = 0;
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        // Escape starts the picks over. The slots are not cleared, but later picks overwrite them
        // from index 0.
        if (!in.Consumed && in.KeyHold[plat::key::Escape] == 1) {
            n = 0;
            return false;
        }
        const int tried = mode.Step(in);
        if (tried >= 0) {
            // The same slot twice is taken only when `twice` is given and marks it. Worked: with
            // slot 4 picked and twice[4] = 1, picking 4 again gives {4, 4}.
            const bool again = n == 1 && slots[0] == tried;
            // A try after two picks is refused.
            if (n >= 2 || !SlotOffered(req, tried) || (again && !(twice && twice[tried]))) {
                dlg::RefuseSound();
                return false;
            }
            slots[n++] = tried;
            dlg::CursorSound();
            return false;
        }
        // Virtual button 5, a right click or X ends the loop with the 0 to 2 picks made so far.
        return (!in.Consumed && in.VButtonHold[5] == 1) || in.SecondaryClick ||
               (!in.Consumed && in.KeyHold[plat::key::X] == 1);
    });
    // A stopped loop returns -1, whatever `slots` holds.
    return finished ? n : -1;
}

}  // namespace tablepick

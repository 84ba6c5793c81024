/*
 * Turns each frame's keys and mouse into turn actions for the local human in the main and buy
 * phases. Capture copies the frame's input, and Follow resets the cursor when the battle reaches a
 * new turn or phase. Step sends the frame to the phase's key handler, which gives way to MouseStep
 * when the mouse was the device used last. Mouse presses start a drag of a hand card or a kept
 * Dependency card, or an area selection. Their releases become uses, keeps, recalls or a batch of
 * hand uses.
 */
#include "screen/TableInput.h"
#include "screen/CardPlaces.h"

#include <algorithm>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/InputState.h"
#include "display/StdBox.h"
#include "platform/Random.h"
#include "rules/Battle.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"

namespace {

// The table the game scene installed. While it is null, TableInput returns the static spare, so
// writes from views built on their own reach no scene.
CTableInput* g_shown = nullptr;

// Half-open rectangle test: the x1 and y1 edges are inside, the x2 and y2 edges are outside.
bool Inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x < x2 && y >= y1 && y < y2; }

// Rows of the supply for the keyboard cursor: market 0..7, basic 8..12, princesses 13..19.
int SupplyRowStart(int slot) { return slot < SLOT::CITY ? 0 : (slot < SLOT::PRINCESS_FIRST ? SLOT::CITY : SLOT::PRINCESS_FIRST); }

int Size(const Pile& pile) { return static_cast<int>(pile.size()); }

}  // namespace

CTableInput& TableInput() {
    static CTableInput spare;
    return g_shown ? *g_shown : spare;
}

void SetShownTable(CTableInput* table) { g_shown = table; }

// Copies only the fields the table reads, including all ten virtual button hold counts.
void CTableInput::Capture(const CInputState& s) {
    for (int i = 0; i < 10; ++i) Frame.VButtonHold[i] = s.VButtonHold[i];
    Frame.MouseX = s.MouseX;
    Frame.MouseY = s.MouseY;
    Frame.PrimaryHold = s.PrimaryHold;
    Frame.PrimaryClick = s.PrimaryClick;
    Frame.DoubleClick = s.DoubleClick;
    Frame.Consumed = s.Consumed;
    Frame.Activity = s.Activity;
    Frame.MouseUsedLast = s.MouseUsedLast;
}

// A new turn is any change of state, turn counter or current player, or re-entering the main phase
// from another phase. The seen values start at -1, so the first call always counts as a new turn.
// Every new turn is also a new phase.
void CTableInput::Follow(const CBattle& b) {
    const bool newTurn = b.State != seenState_ || b.TurnCounter != seenTurn_ || b.CurrentPlayerNumber != seenPlayer_ ||
                         (b.Phase == PHASE::MAIN && seenPhase_ != PHASE::MAIN);
    const bool newPhase = newTurn || b.Phase != seenPhase_;
    if (newPhase) SelectArea = AREA_HAND;
    if (newTurn) Cursor = 0;
    // Entering clean-up drops any drag and the entry under the mouse.
    if (newPhase && b.Phase == PHASE::CLEANUP) {
        Drag = DragState{};
        DetailCard = DetailCardInfo{};
    }
    seenState_ = b.State;
    seenTurn_ = b.TurnCounter;
    seenPlayer_ = b.CurrentPlayerNumber;
    seenPhase_ = b.Phase;
}

// Runs while the hand still has its old size. Example: a hand of 5 with the cursor at 4 gives
// remaining 4, so the cursor becomes 3, the last card of the 4-card hand. A hand of 1 leaves the
// cursor at 0.
void CTableInput::KeepCursorInHand(const CGamePlayer& p) {
    const int remaining = Size(p.Hand) - 1;
    if (Cursor >= remaining) Cursor = std::max(0, remaining - 1);
}

void CTableInput::Step(CBattle& b) {
    // Without a current player nothing runs. Phases other than main and buy leave the frame's
    // input unread.
    if (!b.CurrentPlayer) return;
    if (b.Phase == PHASE::MAIN) MainPhaseKeys(b);
    else if (b.Phase == PHASE::BUY) BuyPhaseKeys(b);
}

// ---------------------------------------------------------------------------
// Keyboard and pad

bool CTableInput::MouseOrDragStep(CBattle& b) {
    // When the mouse was used last, the frame's keys are ignored. A drag still running also blocks
    // keys, but without the mouse step the dragged card does not move.
    if (Frame.MouseUsedLast) {
        MouseStep(b);
        return true;
    }
    return Drag.Active;
}

// Right stops at the last card. On an empty hand, max(-1, 0) keeps the cursor at 0.
void CTableInput::MoveHandCursor(int handSize) {
    if (Frame.Pressed(VBUTTON::LEFT)) Cursor = std::max(0, Cursor - 1);
    if (Frame.Pressed(VBUTTON::RIGHT)) Cursor = std::min(std::max(handSize - 1, 0), Cursor + 1);
}

void CTableInput::MainPhaseKeys(CBattle& b) {
    if (MouseOrDragStep(b)) return;
    const TableFrameInput& in = Frame;
    CTurnActions act(b);
    CGamePlayer* p = b.CurrentPlayer;
    const int handSize = Size(p->Hand);
    const int depSize = Size(p->Dependency);
    if (SelectArea == AREA_HAND) {
        MoveHandCursor(handSize);
        if (in.Pressed(VBUTTON::Z)) {
            // A return of 0 means the use was raised. Only then is the cursor pulled into the
            // shorter hand.
            if (act.UseHandCard(Cursor, b.Coins) == 0) KeepCursorInHand(*p);
        } else if (in.Pressed(VBUTTON::X)) {
            // Cursor < handSize guards an empty hand, where the cursor sits at 0.
            if (p->Princess && Cursor < handSize && p->Hand[Cursor]->Is(CARDTYPE::ACTION) && act.KeepHandCard(Cursor) == 0)
                Cursor = 0;
        } else if (in.Pressed(VBUTTON::UP) && p->Princess && depSize > 0) {
            SelectArea = AREA_DEPENDENCY;
            Cursor = 0;
        }
    } else if (SelectArea == AREA_DEPENDENCY) {
        if (in.Pressed(VBUTTON::UP) || in.Pressed(VBUTTON::LEFT)) {
            // Stepping past the first kept card returns to the last hand card. Stepping past the
            // last kept card returns to the first hand card.
            if (--Cursor < 0) {
                BackToHand(std::max(0, handSize - 1));
            }
        } else if (in.Pressed(VBUTTON::DOWN) || in.Pressed(VBUTTON::RIGHT)) {
            if (++Cursor >= depSize) {
                BackToHand();
            }
        } else if (in.Pressed(VBUTTON::Z)) {
            act.RecallKeptCard(Cursor);
        } else if (in.Pressed(VBUTTON::X)) {
            BackToHand();
        }
    } else {
        BackToHand();
    }
    // C and V act in any area and are checked after the area's keys, so a Z and a C in the same
    // frame both act.
    if (in.Pressed(VBUTTON::C)) act.EndPhase();
    else if (in.Pressed(VBUTTON::V)) act.UsePrincessAbility();
}

void CTableInput::BuyPhaseKeys(CBattle& b) {
    if (MouseOrDragStep(b)) return;
    const TableFrameInput& in = Frame;
    CTurnActions act(b);
    CGamePlayer* p = b.CurrentPlayer;
    const int handSize = Size(p->Hand);
    if (SelectArea == AREA_HAND) {
        MoveHandCursor(handSize);
        if (in.Pressed(VBUTTON::Z)) {
            if (act.UseInBuyPhase(Cursor) == 0) KeepCursorInHand(*p);
        } else if ((in.Pressed(VBUTTON::X) || in.Pressed(VBUTTON::UP)) && b.BuyState == 0) {
            SelectArea = AREA_SUPPLY;
            Cursor = 0;
        }
    } else if (SelectArea == AREA_SUPPLY) {
        // Cursor is shared with the hand area, so it is clamped into the slot range first.
        Cursor = std::clamp(Cursor, 0, SLOT::COUNT - 1);
        const int rowStart = SupplyRowStart(Cursor);
        if (in.Pressed(VBUTTON::LEFT)) {
            // Left and right wrap over all slots: from slot 0, left goes to the last slot.
            Cursor = Cursor > 0 ? Cursor - 1 : SLOT::COUNT - 1;
        } else if (in.Pressed(VBUTTON::RIGHT)) {
            Cursor = Cursor + 1 < SLOT::COUNT ? Cursor + 1 : 0;
        } else if (in.Pressed(VBUTTON::DOWN)) {
            // Down keeps the column, capped at 4. Market slot 6 goes to basic slot CITY+4; basic
            // slot 10 goes to princess slot 15. From the princess row, down does nothing.
            if (rowStart == 0) Cursor = SLOT::CITY + std::min(Cursor, 4);
            else if (rowStart == SLOT::CITY) Cursor = SLOT::PRINCESS_FIRST + (Cursor - SLOT::CITY);
        } else if (in.Pressed(VBUTTON::UP)) {
            // Up from princess slot 17 goes to CITY + min(4, 4) = 12, and up from basic slot 9
            // goes to market slot 1.
            if (rowStart == SLOT::PRINCESS_FIRST) Cursor = SLOT::CITY + std::min(Cursor - SLOT::PRINCESS_FIRST, 4);
            else if (rowStart == SLOT::CITY) Cursor = Cursor - SLOT::CITY;
        } else if (in.Pressed(VBUTTON::Z)) {
            act.BuyFromSlot(Cursor);
        } else if (in.Pressed(VBUTTON::X) && b.BuyState == 0) {
            BackToHand();
        }
    } else {
        BackToHand();
    }
    if (in.Pressed(VBUTTON::C)) act.EndPhase();
}

// ---------------------------------------------------------------------------
// Mouse: drags, clicks, the area selection. What the mouse is over comes from
// DetailCard, which the scene filled this frame by the table's geometry.

void CTableInput::MouseStep(CBattle& b) {
    // Under NO_MOUSE even releases are skipped, so a drag stays active until the lock lifts.
    if (b.UiLock & UILOCK::NO_MOUSE) return;
    CGamePlayer* p = b.CurrentPlayer;
    if (!p) return;
    const TableFrameInput& in = Frame;
    const DetailCardInfo& d = DetailCard;
    const bool dragToAction = Cfg().UseDragToAction != 0;
    const int mx = in.MouseX, my = in.MouseY;

    // Presses: start a drag or an area selection.
    if (in.PrimaryPressed() && !Drag.Active && !AreaSelect.Active) {
        // A hand drag starts only inside the hand's screen band. It records the card's start place
        // and the grab offset, so the card follows the pointer without jumping.
        if (d.Kind == DETAIL::HAND && Inside(mx, my, 187, 457, 835, 600) && d.Select >= 0 && d.Select < Size(p->Hand)) {
            const CardPtr& c = p->Hand[d.Select];
            const CardPlace& at = PlaceOf(*c);
            Drag = DragState{true, c, d.Select, DETAIL::HAND, at.X, at.Y, mx - at.X, my - at.Y};
        } else if (b.Phase == PHASE::MAIN && d.Kind == DETAIL::DEPENDENCY && !(b.UiLock & UILOCK::NO_DEPENDENCY_DRAG) &&
                   d.Select >= 0 && d.Select < Size(p->Dependency) && p->Dependency[d.Select]->Keep) {
            const CardPtr& c = p->Dependency[d.Select];
            const CardPlace& at = PlaceOf(*c);
            Drag = DragState{true, c, d.Select, DETAIL::DEPENDENCY, at.X, at.Y, mx - at.X, my - at.Y};
        } else if (!dragToAction && !Inside(mx, my, 827, 481, 1024, 600)) {
            AreaSelect = AreaSelectState{true, static_cast<double>(mx), static_cast<double>(my)};
        }
    }
    // Both the position and the target follow the pointer, so the card does not lag behind while
    // dragged.
    if (Drag.Active && Drag.Card) {
        CardPlace& at = PlaceOf(*Drag.Card);
        at.X = at.TargetX = mx - Drag.GrabX;
        at.Y = at.TargetY = my - Drag.GrabY;
    }

    // Clicks on the supply and the princess.
    CTurnActions act(b);
    // The PRINCESS_FIRST slot is left out of clicks. Whether a double click or a single click
    // counts depends on the config.
    if (!Drag.Active && d.Kind == DETAIL::SUPPLY && d.Select != SLOT::PRINCESS_FIRST && !(b.UiLock & UILOCK::NO_SUPPLY)) {
        const bool click = Cfg().UseDoubleToSelect ? in.DoubleClick : in.PrimaryClick;
        if (click && d.Select >= 0 && d.Select < SLOT::COUNT) {
            if (b.Phase == PHASE::BUY) {
                SelectArea = AREA_SUPPLY;
                Cursor = d.Select;
            }
            // BuyState 1 and the NO_BUY lock block buying by click. In the buy phase, the click
            // still moves the keyboard cursor.
            if (b.BuyState != 1 && !(b.UiLock & UILOCK::NO_BUY)) {
                const int phase = b.Phase;
                // In the main phase a market or basic card bought ends the main phase.
                if (act.BuyFromSlot(d.Select) == 0 && phase == PHASE::MAIN && d.Select < SLOT::PRINCESS_FIRST) act.EndPhase();
            }
        }
    }
    if (!Drag.Active && d.Kind == DETAIL::PRINCESS && in.PrimaryClick && !(b.UiLock & UILOCK::NO_PRINCESS))
        act.UsePrincessAbility();

    // Releases.
    if (Drag.Active && in.PrimaryHold == 0) ReleaseDrag(b, *p);
    if (AreaSelect.Active && in.PrimaryHold == 0) ReleaseAreaSelect(b, *p);

    if (Drag.Active && in.PrimaryHold == 0) {
        ReportFatal("CTableInput::MouseStep", __LINE__, "モプシーが出所不明のカードを握っています。");
        Drag = DragState{};
    }
}

void CTableInput::ReleaseDrag(CBattle& b, CGamePlayer& p) {
    const bool dragToAction = Cfg().UseDragToAction != 0;
    const int mx = Frame.MouseX, my = Frame.MouseY;
    CTurnActions act(b);
    bool used = false;
    const CardPtr card = Drag.Card;
    if (Drag.Kind == DETAIL::HAND && card) {
        // The card is found by identity, because its hand index may have shifted during the drag.
        // The cursor then moves onto it.
        const auto it = std::find(p.Hand.begin(), p.Hand.end(), card);
        if (it != p.Hand.end()) {
            const int index = static_cast<int>(it - p.Hand.begin());
            BackToHand(index);
            // With drag-to-action on, the play area is a central rectangle in the main phase only.
            // Otherwise it is anywhere above y 600 and right of x 200.
            const bool overPlayArea =
                dragToAction ? (b.Phase == PHASE::MAIN && Inside(mx, my, 230, 212, 806, 443)) : (my < 600 && mx > 200);
            // The princess zone starts at x -1024, so any drop left of 167 inside its y band
            // counts. Laying a succession card is tried whenever keeping an action card did not
            // happen.
            if (Inside(mx, my, -1024, 231, 167, 437) && p.Princess) {
                // Onto the princess: an action card is kept, a succession card laid.
                if (b.Phase == PHASE::MAIN && card->Is(CARDTYPE::ACTION) && act.KeepHandCard(index) == 0) {
                    Cursor = 0;
                    used = true;
                }
                if (!used && card->Is(CARDTYPE::SUCCESSION) && act.UseInBuyPhase(index) == 0) {
                    KeepCursorInHand(p);
                    used = true;
                }
            } else if (card->Id == CARDID::B04_MOPSY && Inside(mx, my, 968, 479, 1011, 539)) {
                // Shows one of two messages for this card, the first with a 1-in-3 chance.
                const bool rare = plat::EffectRandom().Uniform(3) == 0;
                US::ShowMessage("見習い侍女", rare ? "やめてください！" : "国外にだけは送らんとってくださいよ！");
            } else if (overPlayArea) {
                // A succession card goes to the play area only as a territory in the main phase.
                if ((!card->Is(CARDTYPE::SUCCESSION) || (b.Phase == PHASE::MAIN && card->Is(CARDTYPE::TERRITORY))) &&
                    act.UseHandCard(index, b.Coins) == 0) {
                    KeepCursorInHand(p);
                    used = true;
                }
            }
        }
    } else if (Drag.Kind == DETAIL::DEPENDENCY && card) {
        // With drag-to-action off, a kept card is recalled wherever it is dropped. With it on, it
        // must land on the hand band.
        if (!dragToAction || Inside(mx, my, 189, 460, 838, 601)) {
            const auto it = std::find(p.Dependency.begin(), p.Dependency.end(), card);
            if (it != p.Dependency.end()) used = act.RecallKeptCard(static_cast<int>(it - p.Dependency.begin())) == 0;
        }
    }
    // Only the target is reset and the position stays where the card was dropped, so the views
    // animate it back.
    if (!used && card) {
        // Flies back to where it was.
        PlaceOf(*card).TargetX = Drag.StartX;
        PlaceOf(*card).TargetY = Drag.StartY;
    }
    Drag = DragState{};
}

void CTableInput::ReleaseAreaSelect(CBattle& b, CGamePlayer& p) {
    const int mx = Frame.MouseX, my = Frame.MouseY;
    // The corners may come in either order. A card is counted when its centre lies within 42
    // pixels of the rectangle on both axes.
    const double x1 = std::min<double>(AreaSelect.StartX, mx), x2 = std::max<double>(AreaSelect.StartX, mx);
    const double y1 = std::min<double>(AreaSelect.StartY, my), y2 = std::max<double>(AreaSelect.StartY, my);
    AreaSelect = AreaSelectState{};
    CTurnActions act(b);
    // Mode 1 takes only cards with links and mode 2 only territories. Succession cards are skipped
    // while BuyState is 2.
    const int mode = Cfg().AreaSelectMode;
    // Coins and links are tracked locally, because the raised uses are not applied yet. Each use
    // is given the running coins.
    int running = b.Coins;
    int links = b.Links;
    const Pile hand = p.Hand;   // the hand does not change before the raised uses are applied
    for (int i = 0; i < Size(hand); ++i) {
        const CCard& c = *hand[i];
        const CardPlace& at = PlaceOf(c);
        if (at.X + 42 < x1 || at.X - 42 > x2 || at.Y + 42 < y1 || at.Y - 42 > y2) continue;
        const CCardData* data = c.Data;
        if (!data) continue;
        if (mode == 1 && data->Link <= 0) continue;
        if (mode == 2 && !c.Is(CARDTYPE::TERRITORY)) continue;
        if (c.Is(CARDTYPE::SUCCESSION) && b.BuyState == 2) continue;
        BackToHand(i);
        // A refused use ends the batch. So does an interactive card, or an action card without
        // links once links reach 0. Example: links 1 and a card with Link 0 and LinkCost 1 leave
        // links at 0, which stops the batch if that card is an action.
        if (act.UseHandCard(i, running) < 0) break;
        KeepCursorInHand(p);
        running += data->Coin;
        links += data->Link - data->LinkCost;
        if (data->Interactive) break;
        if (c.Is(CARDTYPE::ACTION) && data->Link == 0 && links <= 0) break;
    }
}

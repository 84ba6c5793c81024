// The local human's keyboard, pad and mouse in the main and buy phases,
// turned into the turn engine's actions.
#include <algorithm>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "platform/Random.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

namespace {

// Half-open test: x1 and y1 count as inside, x2 and y2 do not, so with the hand box 187..835 a
// mouse at x 835 is outside.
bool Inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x < x2 && y >= y1 && y < y2; }

// Rows of the supply for the keyboard cursor: market 0..7, basic 8..12, princesses 13..19.
int SupplyRowStart(int slot) { return slot < SLOT::CITY ? 0 : (slot < SLOT::PRINCESS_FIRST ? SLOT::CITY : SLOT::PRINCESS_FIRST); }

}  // namespace

// Does nothing unless State is 1 (playing) and the game scene is up; a DetailMask of -1 leaves the
// detail card unfilled.
void CBattle::ReadInput() {
    IRulesUi& ui = RulesUi();
    if (State != 1 || !ui.InGameScene()) return;
    if (DetailMask != -1) ui.FillDetailCard();
}

// Once the mouse was the last input, the whole frame goes to the mouse handling and the keys are
// ignored. SelectArea 0 is the hand row, 2 the kept cards (Dependency); any other value is reset
// to the hand. C and V are read after the area's keys in every area.
void CBattle::MainPhaseKeys() {
    IRulesUi& ui = RulesUi();
    RulesInput& in = ui.Input();
    CGamePlayer* p = CurrentPlayer;
    if (in.MouseUsedLast) {
        sub_SelectCardByMouse();
        return;
    }
    if (Drag.Active) return;
    const int handSize = static_cast<int>(p->Hand.size());
    const int depSize = static_cast<int>(p->Dependency.size());
    if (SelectArea == 0) {
        if (in.Pressed(VBUTTON::LEFT)) Cursor = std::max(0, Cursor - 1);
        // Clamps to the last hand index; with an empty hand max(-1, 0) keeps Cursor at 0.
        if (in.Pressed(VBUTTON::RIGHT)) Cursor = std::min(std::max(handSize - 1, 0), Cursor + 1);
        if (in.Pressed(VBUTTON::Z)) {
            UseHandCard(Coins);
        } else if (in.Pressed(VBUTTON::X)) {
            // Cursor is checked against the hand size because it can point past the end after the
            // hand shrank.
            if (p->Princess && Cursor < handSize && p->Hand[Cursor]->Is(CARDTYPE::ACTION)) KeepHandCard();
        } else if (in.Pressed(VBUTTON::UP) && p->Princess && depSize > 0) {
            SelectArea = 2;
            Cursor = 0;
        }
    } else if (SelectArea == 2) {
        if (in.Pressed(VBUTTON::UP) || in.Pressed(VBUTTON::LEFT)) {
            // Leaving the kept row to the left lands on the last hand card; leaving it to the
            // right lands on the first.
            if (--Cursor < 0) {
                SelectArea = 0;
                Cursor = std::max(0, handSize - 1);
            }
        } else if (in.Pressed(VBUTTON::DOWN) || in.Pressed(VBUTTON::RIGHT)) {
            if (++Cursor >= depSize) {
                SelectArea = 0;
                Cursor = 0;
            }
        } else if (in.Pressed(VBUTTON::Z)) {
            RecallKeptCard();
        } else if (in.Pressed(VBUTTON::X)) {
            SelectArea = 0;
            Cursor = 0;
        }
    } else {
        SelectArea = 0;
        Cursor = 0;
    }
    // The else means that when C and V are pressed in the same frame, only the end of the phase
    // happens.
    if (in.Pressed(VBUTTON::C)) EndPhase();
    else if (in.Pressed(VBUTTON::V)) UsePrincessAbility();
}

// SelectArea 1 is the supply cursor here. A successful card use sets BuyState 1, which bars moving
// to the supply (X or UP need BuyState 0); BuyState 2 (bought) bars further card uses.
void CBattle::BuyPhaseKeys() {
    IRulesUi& ui = RulesUi();
    RulesInput& in = ui.Input();
    CGamePlayer* p = CurrentPlayer;
    if (in.MouseUsedLast) {
        sub_SelectCardByMouse();
        return;
    }
    if (Drag.Active) return;
    const int handSize = static_cast<int>(p->Hand.size());
    if (SelectArea == 0) {
        if (in.Pressed(VBUTTON::LEFT)) Cursor = std::max(0, Cursor - 1);
        if (in.Pressed(VBUTTON::RIGHT)) Cursor = std::min(std::max(handSize - 1, 0), Cursor + 1);
        if (in.Pressed(VBUTTON::Z)) {
            if (BuyState != 2 && UseHandCard(Coins) == 0) BuyState = 1;
        } else if ((in.Pressed(VBUTTON::X) || in.Pressed(VBUTTON::UP)) && BuyState == 0) {
            SelectArea = 1;
            Cursor = 0;
        }
    } else if (SelectArea == 1) {
        // Cursor can still hold a hand index from area 0, so it is forced into the slot range
        // 0..19 first.
        Cursor = std::clamp(Cursor, 0, SLOT::COUNT - 1);
        const int rowStart = SupplyRowStart(Cursor);
        if (in.Pressed(VBUTTON::LEFT)) {
            // Left and right wrap over all 20 slots in a single line, ignoring the rows.
            Cursor = Cursor > 0 ? Cursor - 1 : SLOT::COUNT - 1;
        } else if (in.Pressed(VBUTTON::RIGHT)) {
            Cursor = Cursor + 1 < SLOT::COUNT ? Cursor + 1 : 0;
        } else if (in.Pressed(VBUTTON::DOWN)) {
            // Down from the market keeps the column but caps it at 4, so market 6 goes to 8+4 = 12
            // (DUKE); down from basic maps 8..12 to 13..17; down from the princess row does
            // nothing.
            if (rowStart == 0) Cursor = SLOT::CITY + std::min(Cursor, 4);
            else if (rowStart == SLOT::CITY) Cursor = SLOT::PRINCESS_FIRST + (Cursor - SLOT::CITY);
        } else if (in.Pressed(VBUTTON::UP)) {
            // Up from princesses caps the column at 4 too: slot 19 goes to 12; up from basic maps
            // 8..12 back to 0..4.
            if (rowStart == SLOT::PRINCESS_FIRST) Cursor = SLOT::CITY + std::min(Cursor - SLOT::PRINCESS_FIRST, 4);
            else if (rowStart == SLOT::CITY) Cursor = Cursor - SLOT::CITY;
        } else if (in.Pressed(VBUTTON::Z)) {
            BuyFromSlot(Cursor);
        } else if (in.Pressed(VBUTTON::X) && BuyState == 0) {
            SelectArea = 0;
            Cursor = 0;
        }
    } else {
        SelectArea = 0;
        Cursor = 0;
    }
    if (in.Pressed(VBUTTON::C)) EndPhase();
}

// Runs each frame in the order press, drag follow, supply click, princess click, drag release,
// area-selection release. The grab offset stored with a drag keeps the card at the same spot under
// the pointer while it follows the mouse.
void CBattle::sub_SelectCardByMouse() {
    if (UiLock & UILOCK::NO_MOUSE) return;
    IRulesUi& ui = RulesUi();
    RulesInput& in = ui.Input();
    CGamePlayer* p = CurrentPlayer;
    if (!p) return;
    const DetailCardInfo& d = World().DetailCard;
    const bool dragToAction = Cfg().UseDragToAction != 0;
    const int mx = in.MouseX, my = in.MouseY;

    // Presses: start a drag or an area selection.
    if (in.PrimaryPressed() && !Drag.Active && !AreaSelect.Active) {
        if (d.Kind == DETAIL::HAND && Inside(mx, my, 187, 457, 835, 600) && d.Select >= 0 &&
            d.Select < static_cast<int>(p->Hand.size())) {
            const CardPtr& c = p->Hand[d.Select];
            Drag = DragState{true, c, d.Select, DETAIL::HAND, c->X, c->Y, mx - c->X, my - c->Y};
        } else if (Phase == PHASE::MAIN && d.Kind == DETAIL::DEPENDENCY && !(UiLock & UILOCK::NO_DEPENDENCY_DRAG) &&
                   d.Select >= 0 && d.Select < static_cast<int>(p->Dependency.size()) && p->Dependency[d.Select]->Keep) {
            const CardPtr& c = p->Dependency[d.Select];
            Drag = DragState{true, c, d.Select, DETAIL::DEPENDENCY, c->X, c->Y, mx - c->X, my - c->Y};
        } else if (!dragToAction && !Inside(mx, my, 827, 481, 1024, 600)) {
            AreaSelect = AreaSelectState{true, static_cast<double>(mx), static_cast<double>(my)};
        }
    }
    if (Drag.Active && Drag.Card) {
        Drag.Card->X = Drag.Card->TargetX = mx - Drag.GrabX;
        Drag.Card->Y = Drag.Card->TargetY = my - Drag.GrabY;
    }

    // Clicks on the supply and the princess.
    if (!Drag.Active && d.Kind == DETAIL::SUPPLY && d.Select != SLOT::PRINCESS_FIRST && !(UiLock & UILOCK::NO_SUPPLY)) {
        const bool click = Cfg().UseDoubleToSelect ? in.DoubleClick : in.PrimaryClick;
        if (click && d.Select >= 0 && d.Select < SLOT::COUNT) {
            if (Phase == PHASE::BUY) {
                SelectArea = 1;
                Cursor = d.Select;
            }
            if (BuyState != 1 && !(UiLock & UILOCK::NO_BUY)) {
                const int phase = Phase;
                // Phase is read before the buy so the test uses the phase of the click: a
                // successful main-phase buy from a non-princess slot ends that phase.
                if (BuyFromSlot(d.Select) == 0 && phase == PHASE::MAIN && d.Select < SLOT::PRINCESS_FIRST) EndPhase();
            }
        }
    }
    if (!Drag.Active && d.Kind == DETAIL::PRINCESS && in.PrimaryClick && !(UiLock & UILOCK::NO_PRINCESS)) UsePrincessAbility();

    // Releases.
    if (Drag.Active && in.PrimaryHold == 0) {
        bool used = false;
        const CardPtr card = Drag.Card;
        if (Drag.Kind == DETAIL::HAND && card) {
            const auto it = std::find(p->Hand.begin(), p->Hand.end(), card);
            if (it != p->Hand.end()) {
                SelectArea = 0;
                Cursor = static_cast<int>(it - p->Hand.begin());
                // With drag-to-action on, only the central box in the main phase counts; otherwise
                // any release above y 600 and right of x 200 does.
                const bool overPlayArea = dragToAction ? (Phase == PHASE::MAIN && Inside(mx, my, 230, 212, 806, 443))
                                                       : (my < 600 && mx > 200);
                // Dropped on the left box with a princess: an action card is kept in the main
                // phase; if nothing was kept, a succession card not barred by a buy is used, after
                // first ending the main phase when in it.
                if (Inside(mx, my, -1024, 231, 167, 437) && p->Princess) {
                    if (Phase == PHASE::MAIN && card->Is(CARDTYPE::ACTION)) used = KeepHandCard() == 0;
                    if (!used && card->Is(CARDTYPE::SUCCESSION) && BuyState != 2) {
                        if (Phase == PHASE::MAIN) {
                            // The end of the main phase goes to the peers and takes effect here at once.
                            EvPack end;
                            end.Kind = EVKIND::END_PHASE;
                            end.Value[0] = Phase;
                            end.Value[1] = CurrentPlayerNumber;
                            Raise(EVKIND::END_PHASE, Phase, CurrentPlayerNumber, -1, RelayCodeOf(EVKIND::END_PHASE));
                            ApplyEndPhase(end);
                        }
                        if (UseHandCard(Coins) == 0) {
                            BuyState = 1;
                            used = true;
                        }
                    }
                } else if (card->Id == CARDID::B04_MOPSY && Inside(mx, my, 968, 479, 1011, 539)) {
                    // Picks the first message only when Uniform(3) returns 0.
                    const bool rare = plat::EffectRandom().Uniform(3) == 0;
                    ui.ShowMessage(rare ? "やめてください！" : "国外にだけは送らんとってくださいよ！", "見習い侍女");
                } else if (overPlayArea) {
                    // A succession card dropped on the play area is used only when it is also a
                    // territory and the phase is main.
                    if (!card->Is(CARDTYPE::SUCCESSION) || (Phase == PHASE::MAIN && card->Is(CARDTYPE::TERRITORY)))
                        used = UseHandCard(Coins) == 0;
                }
            }
        } else if (Drag.Kind == DETAIL::DEPENDENCY && card) {
            // With drag-to-action on, a kept card is recalled only when dropped over the hand box.
            if (!dragToAction || Inside(mx, my, 189, 460, 838, 601)) {
                const auto it = std::find(p->Dependency.begin(), p->Dependency.end(), card);
                if (it != p->Dependency.end()) {
                    // RecallKeptCard works from SelectArea and Cursor, so they point at the
                    // dragged card for the call and are restored so the keyboard position stays as
                    // it was.
                    const int saveArea = SelectArea, saveCursor = Cursor;
                    SelectArea = 2;
                    Cursor = static_cast<int>(it - p->Dependency.begin());
                    used = RecallKeptCard() == 0;
                    SelectArea = saveArea;
                    Cursor = saveCursor;
                }
            }
        }
        if (!used && card) {
            // Flies back to where it was.
            card->TargetX = Drag.StartX;
            card->TargetY = Drag.StartY;
        }
        Drag = DragState{};
    }

    if (AreaSelect.Active && in.PrimaryHold == 0) {
        // Corners are sorted so a rectangle drawn in any direction works.
        const double x1 = std::min<double>(AreaSelect.StartX, mx), x2 = std::max<double>(AreaSelect.StartX, mx);
        const double y1 = std::min<double>(AreaSelect.StartY, my), y2 = std::max<double>(AreaSelect.StartY, my);
        AreaSelect = AreaSelectState{};
        const int mode = Cfg().AreaSelectMode;
        int running = Coins;
        int links = Links;
        const Pile hand = p->Hand;   // the hand does not change before the raised uses are applied
        for (int i = 0; i < static_cast<int>(hand.size()); ++i) {
            const CCard& c = *hand[i];
            // A card is taken when the square reaching 42 pixels either side of its X and Y
            // overlaps the rectangle.
            if (c.X + 42 < x1 || c.X - 42 > x2 || c.Y + 42 < y1 || c.Y - 42 > y2) continue;
            const CCardData* data = c.Data;
            if (!data) continue;
            // AreaSelectMode 1 takes only cards with Link above 0, mode 2 only territories.
            if (mode == 1 && data->Link <= 0) continue;
            if (mode == 2 && !c.Is(CARDTYPE::TERRITORY)) continue;
            if (c.Is(CARDTYPE::SUCCESSION) && BuyState == 2) continue;
            SelectArea = 0;
            Cursor = i;
            // Raised uses are not applied yet, so the coins each use sees are predicted locally; a
            // refused use ends the sweep.
            if (UseHandCard(running) < 0) break;
            running += data->Coin;
            links += data->Link - data->LinkCost;
            // The sweep also stops at an interactive card and at an action without links once
            // predicted links reach 0: with Links 1 and a card of LinkCost 1, links becomes 0 and
            // such an action stops it.
            if (data->Interactive) break;
            if (c.Is(CARDTYPE::ACTION) && data->Link == 0 && links <= 0) break;
        }
    }

    if (Drag.Active && in.PrimaryHold == 0) {
        ReportFatal("CBattle::sub_SelectCardByMouse", __LINE__, "モプシーが出所不明のカードを握っています。");
        Drag = DragState{};
    }
}

/*
 * Implements the rules' interface to the player on this screen. Messages, sounds and pictures are
 * forwarded to the US helpers, Sounds() and Images(). Most choices of card effects put a dialog
 * up, run a per-frame choice loop and take the dialog down again: two-way choices through TwoWay,
 * rows of options through RowChoice and RunRow, and a few dialogs run loops of their own.
 * ChoiceFrame is one frame of such a modal loop and ends it when an abort event arrives.
 * InstallScreenRulesUi registers one static instance and puts the table's input capture in front
 * of the frame input hook.
 */
#include "screen/ScreenRulesUi.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/Effects.h"
#include "display/StdBox.h"
#include "rules/Card.h"
#include "rules/CardData.h"
#include "rules/World.h"
#include "rules/Battle.h"
#include "rules/Network.h"
#include "rules/GamePlayer.h"
#include "screen/TableInput.h"
#include "screen/dialogs/CardDetail.h"
#include "screen/dialogs/CardDialogs.h"
#include "screen/dialogs/DialogKit.h"
#include "screen/dialogs/GameEndPanels.h"
#include "screen/dialogs/PileDialogs.h"
#include "screen/dialogs/PrincessSelect.h"
#include "screen/dialogs/TableChoices.h"
#include "title/scTitle.h"
#include "util/Sjis.h"
#include "rules/EventKinds.h"

// A null text shows as empty; only the answer 1 counts as yes, so any other result, including a
// stopped dialog, is no.
bool CScreenRulesUi::AskYesNo(const char* text) { return US::AskYesNo(text ? text : "", 1.0, false) == 1; }

void CScreenRulesUi::ShowMessage(const char* text, const char* title) {
    if (title) {
        US::ShowMessage(title, text ? text : "");
    } else {
        // Passing the text as a "%s" argument keeps any percent sign in it from being read as a
        // format directive; the notice and wait dialog below do the same.
        US::ShowMessageF("%s", text ? text : "");
    }
}

void CScreenRulesUi::ShowNotice(const char* text, int frames) { US::ShowTimedMessage(frames, "%s", text ? text : ""); }

void CScreenRulesUi::ShowWaitDialog(const char* text) { US::ShowSimpleDialog("%s", text ? text : ""); }

// The rules close the wait dialog on every way out of a wait (and once more
// when the results are left), whether one is shown or not.
void CScreenRulesUi::CloseWaitDialog() { US::HideSimpleDialog(true); }

void CScreenRulesUi::PlaySe(int index) { Sounds().Play(index); }
void CScreenRulesUi::PlayMusic(int track) { Sounds().PlayBGM(track); }
void CScreenRulesUi::StopMusic(int track) { Sounds().StopBGM(track); }
void CScreenRulesUi::FadeOutMusic() { Sounds().FadeOutBGM(); }

void CScreenRulesUi::LoadPrincessPicture(int princessNumber) {
    // Loads only numbers 1 up to IMGMAX::PRINCESS - 1 whose large picture handle is still 0, so an
    // already loaded picture is not loaded twice.
    if (princessNumber > 0 && princessNumber < IMGMAX::PRINCESS && Images().PrincessLarge[princessNumber] == 0)
        Images().LoadPrincessPicture(princessNumber);
}

void CScreenRulesUi::LoadGameCardPictures() { Images().sub_LoadCardGraph(); }

// ---------------------------------------------------------------------------
// The dialogs of the game

namespace {

int ImageOfId(int id) {
    const CCardData* d = World().CardDataOf(id);
    return d ? d->Image : -1;
}

// Shows a two-way dialog, runs the two-way runner and closes it; -1 also when
// the loop was stopped.
int TwoWay(std::shared_ptr<CDialogWindow> dialog, int disabled, const char* reason, bool cancel, int start = 0) {
    // The scale is read before the dialog is moved into ShowCardDialog, since the moved-from
    // pointer is empty afterwards.
    const double size = dialog->ScaleX;
    std::function<int(int, int)> optionAt;
    // Only panel dialogs give a mouse lookup; the lambda holds its own shared pointer, so the
    // panel stays alive for the runner. Other dialogs leave optionAt empty.
    if (auto panels = std::dynamic_pointer_cast<DPanelChoice>(dialog))
        optionAt = [panels](int x, int y) { return panels->OptionAt(x, y); };
    const int depth = US::ShowCardDialog(std::move(dialog), false);
    // A negative depth means no dialog was shown; the runner is not started.
    if (depth < 0) return -1;
    bool stopped = false;
    const int r = dlg::RunTwoWay(depth, disabled, reason ? reason : "", cancel, size, start, &stopped, optionAt);
    US::HideCardDialog(depth);
    return stopped ? -1 : r;
}

// A row of options chosen with Left / Right (wrapping) and the mouse.
struct RowChoice {
    // With 0 the keys move nothing; the mouse lookup still can.
    int Count = 0;
    int Start = 0;
    std::function<int(int mx, int my)> At;        // the option under the mouse, or -1
    // Left, top, right, bottom, inclusive.
    int Box[4] = {184, 193, 824, 460};            // a primary click inside confirms
    std::function<bool(int)> Allowed;             // may the option be confirmed
    bool Cancel = false;                          // X / the secondary click end with CancelValue
    int CancelValue = -1;
    int Limit = 0;                                // frames, 0 none: then the current option
};

// Runs the row choice on the dialog at depth; -1 when the loop was stopped.
int RunRow(int depth, const RowChoice& c) {
    int index = c.Start;
    // Command 2 tells the dialog which option to highlight; it is sent once at the start and again
    // on every change.
    US::SendCardDialog(depth, 2, index, 0);
    int result = index;
    int frames = 0;
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        int next = index;
        if (!in.Consumed && c.Count > 0) {
            // Moves wrap around: with Count 3, Left from option 0 gives (0 + 3 - 1) % 3 = 2.
            if (dlg::Repeating(in.VButtonHold[1])) next = (next + c.Count - 1) % c.Count;
            if (dlg::Repeating(in.VButtonHold[2])) next = (next + 1) % c.Count;
        }
        // The pointed option wins over the keys, but only while the mouse was the last device
        // used; -1 from the lookup leaves the index alone.
        if (in.MouseUsedLast && c.At) {
            const int pointed = c.At(in.MouseX, in.MouseY);
            if (pointed >= 0) next = pointed;
        }
        if (next != index) {
            index = next;
            US::SendCardDialog(depth, 2, index, 0);
            dlg::CursorSound();
        }
        const bool click = in.PrimaryClick && in.MouseX >= c.Box[0] && in.MouseX <= c.Box[2] &&
                           in.MouseY >= c.Box[1] && in.MouseY <= c.Box[3];
        // A primary click outside the box is not taken as decide, so only clicks inside the box or
        // a decide without a click confirm.
        if (click || (!in.PrimaryClick && in.DecidePressed())) {
            if (!c.Allowed || c.Allowed(index)) {
                result = index;
                return true;
            }
            // A refused option keeps the loop running on the same index.
            dlg::RefuseSound();
            return false;
        }
        if (c.Cancel && in.CancelPressed()) {
            result = c.CancelValue;
            return true;
        }
        // Frames are counted only in this loop: with Limit 300 the highlighted option is returned
        // on the 300th frame.
        if (c.Limit > 0 && ++frames >= c.Limit) {
            result = index;
            return true;
        }
        return false;
    });
    US::HideCardDialog(depth);
    // The dialog is hidden in every case; a stopped loop returns -1 whatever was chosen.
    return finished ? result : -1;
}

}  // namespace

int CScreenRulesUi::PrincessSelect() { return RunPrincessSelect(); }

bool CScreenRulesUi::AskPurge(const CCard& card) {
    return TwoWay(std::make_shared<DSelectPurge>(card.Name(), card.Image()), -1, "", false) == 1;
}

int CScreenRulesUi::DuchessChoice(const char* playerName, const int counts[3]) {
    RowChoice c;
    c.Count = 3;
    // Starts on the highest kind that has cards: counts {4, 2, 0} start on kind 1.
    c.Start = counts[2] > 0 ? 2 : counts[1] > 0 ? 1 : 0;
    c.At = [](int mx, int) { return DDuchess::KindAt(mx); };
    // counts is a pointer here, so the lambda reads the caller's array, which lives for the whole
    // call.
    c.Allowed = [counts](int k) { return counts[k] > 0; };
    return RunRow(US::ShowCardDialog(std::make_shared<DDuchess>(playerName ? playerName : "", counts), false), c);
}

int CScreenRulesUi::VariantOrderChoice() {
    auto dialog = std::make_shared<DElimination>();
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return 0;
    const int depth = 4982;
    // Put straight on the overlay at a fixed depth, replacing any child already there, instead of
    // through ShowCardDialog; without an overlay the answer is 0.
    overlay->ReplaceChild(dialog, depth);
    Sounds().Play(SE::WINDOW);
    RowChoice c;
    c.Count = 4;
    // Options are hit within 40 pixels of their x, only between y 280 and 400.
    c.At = [](int mx, int my) {
        if (my < 280 || my > 400) return -1;
        for (int i = 0; i < 4; ++i)
            if (std::abs(mx - DElimination::OptionX(i)) <= 40) return i;
        return -1;
    };
    // No cancel here: the loop ends on a confirm, or on the time limit with the highlighted
    // option.
    c.Limit = dlg::kVictimFrames;
    return RunRow(depth, c);
}

void CScreenRulesUi::ShowResults(const std::vector<ResultLine>& lines, int oldExp, int newExp) {
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return;
    int points = 0;
    // The points of the rank-1 line; if several lines have rank 1 the last one counts, and with
    // none the points stay 0.
    for (const ResultLine& l : lines)
        if (l.Rank == 1) points = l.Points;
    const CBattle* b = World().Battle.get();
    // Without a battle the local player number is 0.
    overlay->ReplaceChild(std::make_shared<DWinner>(lines, 0, points, b ? b->LocalPlayerNumber : 0), kWinnerDepth);
    overlay->ReplaceChild(std::make_shared<DEXP>(oldExp, newExp), kExpDepth);
}

void CScreenRulesUi::ShowRankChange(int oldRank, int newRank, double oldRate, double newRate) {
    US::ShowMessage("ランク", FormatText256("ランク %d → %d\nレート %.3f → %.3f", oldRank, newRank, oldRate, newRate));
}

void CScreenRulesUi::RemoveWinnerDialog() {
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return;
    // Each panel is removed only when present, so this can run when no results were shown.
    if (overlay->ExistChild(kWinnerDepth)) overlay->RemoveChild(kWinnerDepth);
    if (overlay->ExistChild(kExpDepth)) overlay->RemoveChild(kExpDepth);
}

void CScreenRulesUi::ShowRefusal(const char* title, const char* text) {
    US::ShowMessage(title ? title : "", text ? text : "");
}

void CScreenRulesUi::ShowArcherReveal(const EvPack& ev) {
    const std::string joined = sjis::FromField(ev.Text, sizeof ev.Text);
    std::string names[3];
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // Only the first two commas split: "A,B,C,D" gives A, B and "C,D"; with "A,B" the loop
        // stops early and the third name stays empty.
        const std::size_t comma = i < 2 ? joined.find(',', from) : std::string::npos;
        names[i] = joined.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    const int entries[3] = {ev.Value[0], ev.Value[1], ev.Value[2]};
    const int depth = US::ShowCardDialog(std::make_shared<DArcher>(names, entries), true);
    US::WaitForInput();
    // The dialog is hidden only for a positive depth, after US::WaitForInput returns.
    if (depth > 0) US::HideCardDialog(depth);
}

// ---------------------------------------------------------------------------
// Choices of card effects

int CScreenRulesUi::SelectHand(const HandSelectRequest& req, std::vector<int>& positions) {
    return tablepick::SelectHand(req, positions);
}

int CScreenRulesUi::SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) {
    return tablepick::SelectDefence(req, serials);
}

int CScreenRulesUi::PickFromPile(const PilePickRequest& req) {
    std::vector<int> images;
    // A null card gives image 0, so images keep the same positions as req.Cards.
    for (const CCard* c : req.Cards) images.push_back(c ? c->Image() : 0);
    const int i = RunPilePick(req.Prompt, images, req.VictimTime);
    // Anything outside the cards' range, negative included, becomes -1.
    return i >= 0 && i < static_cast<int>(req.Cards.size()) ? i : -1;
}

int CScreenRulesUi::PickMultiple(const MultiPickRequest& req, std::vector<int>& indices) {
    indices.clear();
    // indices is left empty in this case.
    if (req.Cards.empty()) return 0;   // nothing to choose: no dialog
    std::vector<int> images;
    for (const CCard* c : req.Cards) images.push_back(c ? c->Image() : 0);
    return RunMultiPick(req.Prompt, images, req.Most, indices);
}

int CScreenRulesUi::PickMarket(const MarketPickRequest& req) { return tablepick::PickMarket(req); }

int CScreenRulesUi::PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) {
    return tablepick::PickMarketPair(req, twice, slots);
}

int CScreenRulesUi::TradingShipChoice() { return TwoWay(std::make_shared<DTradingShip>(), -1, "", false); }

int CScreenRulesUi::TreasureChoice(const CCard& top) {
    return TwoWay(std::make_shared<DTreasure>(top.Image()), -1, "", false);
}

int CScreenRulesUi::CityDevelopChoice(bool villageOffered, bool cityOffered) {
    if (!villageOffered && !cityOffered) return -1;
    // The index of the option that is not offered is disabled: village missing disables 0, city
    // missing disables 1, both offered disables none. The cursor starts on the village when it is
    // offered, else on the city.
    const int disabled = !villageOffered ? 0 : !cityOffered ? 1 : -1;
    return TwoWay(std::make_shared<DCityDevelop>(villageOffered, cityOffered), disabled, "", true,
                  villageOffered ? 0 : 1);
}

int CScreenRulesUi::RamChoice(const RamColumn cols[3], int chosen[3]) {
    std::vector<DRam::Column> columns(3);
    for (int i = 0; i < 3; ++i) {
        // Every entry is zeroed first, so columns without a player report 0; their image lists
        // stay empty and they cannot be focused.
        chosen[i] = 0;
        if (cols[i].PlayerNumber == 0) continue;
        columns[i].Name = cols[i].Name;
        for (const CCard* k : cols[i].Kept) columns[i].Images.push_back(k ? k->Image() : 0);
    }
    auto dialog = std::make_shared<DRam>(columns);
    // The dialog is passed by copy, so the local shared pointer keeps the DRam alive while ram is
    // used, also after HideCardDialog.
    DRam* ram = dialog.get();
    const int depth = US::ShowCardDialog(dialog, false);
    auto filled = [ram](int i) { return i >= 0 && i < 3 && !ram->Columns[i].Images.empty(); };
    // Focus goes to the first column with cards; with none, Focus keeps the value DRam gives it.
    for (int i = 0; i < 3; ++i)
        if (filled(i)) {
            ram->Focus = i;
            break;
        }
    auto turn = [ram](int i, int step) {
        DRam::Column& c = ram->Columns[i];
        const int n = static_cast<int>(c.Images.size());
        // A column of fewer than two cards does not turn and plays no sound.
        if (n < 2) return;
        // The double modulo keeps negative steps in range: Current 0, step -1, n 3 gives ((-1 % 3)
        // + 3) % 3 = 2.
        c.Current = ((c.Current + step) % n + n) % n;
        dlg::CursorSound();
    };
    const bool finished = dlg::RunChoiceLoop([&](const CInputState& in) {
        if (!in.Consumed) {
            for (int dir : {-1, 1}) {
                if (!dlg::Repeating(in.VButtonHold[dir < 0 ? 1 : 2])) continue;
                // Steps up to three columns in that direction, wrapping, to the next column with
                // cards; with only one filled column, k = 3 lands back on it without a sound.
                for (int k = 1; k <= 3; ++k) {
                    const int i = ((ram->Focus + dir * k) % 3 + 3) % 3;
                    if (filled(i)) {
                        if (i != ram->Focus) dlg::CursorSound();
                        ram->Focus = i;
                        break;
                    }
                }
            }
            // Buttons 3 and 0 turn the focused column back and forward.
            if (dlg::Repeating(in.VButtonHold[3])) turn(ram->Focus, -1);
            if (dlg::Repeating(in.VButtonHold[0])) turn(ram->Focus, 1);
        }
        int column = -1;
        // The column under the mouse is any whose x is within 30 pixels; the last match wins.
        for (int i = 0; i < 3; ++i)
            if (std::abs(in.MouseX - DRam::ColumnX(i)) <= 30) column = i;
        if (column >= 0 && filled(column)) {
            // Wheel up turns back, wheel down forward.
            if (in.Wheel != 0) turn(column, in.Wheel > 0 ? -1 : 1);
            // Clicks near y 290 and 386 turn the column and keep the loop running; a click within
            // 29 pixels of y 332 confirms. The turn checks come first, so they win where the bands
            // meet.
            if (in.PrimaryClick && std::abs(in.MouseY - 290) <= 14) {
                turn(column, -1);
                return false;
            }
            if (in.PrimaryClick && std::abs(in.MouseY - 386) <= 14) {
                turn(column, 1);
                return false;
            }
            if (in.PrimaryClick && std::abs(in.MouseY - 332) <= 29) return true;
        }
        // Outside the columns a click does nothing; only a decide without a click ends the loop
        // there.
        return !in.PrimaryClick && in.DecidePressed();
    });
    // The cards are read even when the loop was stopped, but the result is then -1.
    for (int i = 0; i < 3; ++i) chosen[i] = ram->Columns[i].Current;
    if (depth > 0) US::HideCardDialog(depth);
    return finished ? 0 : -1;
}

int CScreenRulesUi::FairyChoice(bool increaseOffered) {
    // Without the increase, option 1 is disabled and shows this reason.
    return TwoWay(std::make_shared<DFairy>(increaseOffered), increaseOffered ? -1 : 1, "カウンターの数が足りません",
                  false);
}

int CScreenRulesUi::FairyCounterPick(const char* text, const int counts[6]) {
    const int depth = US::ShowCardDialog(std::make_shared<DFairy2>(text ? text : "", counts), false);
    if (depth < 0) return -1;
    const int kind = dlg::RunCounterPicker(depth, counts);
    US::HideCardDialog(depth);
    return kind;
}

int CScreenRulesUi::PigeonChoice(bool pickOffered) {
    return TwoWay(std::make_shared<DPigeon>(pickOffered), pickOffered ? -1 : 1, "条件を満たしていません", false);
}

int CScreenRulesUi::LeagueChoice() {
    RowChoice c;
    c.Count = 5;
    // The mouse chooses only between y 193 and 460, and clicks confirm only between x 285 and 745.
    c.At = [](int mx, int my) { return my >= 193 && my <= 460 ? LeagueOptionAt(mx) : -1; };
    c.Box[0] = 285;
    c.Box[2] = 745;
    return RunRow(US::ShowCardDialog(std::make_shared<DLeague>(), false), c);
}

int CScreenRulesUi::TallyChoice() { return TwoWay(std::make_shared<DTally>(), -1, "", false); }

int CScreenRulesUi::ScoutChoice(const char* playerName, bool own, const CCard& card) {
    return TwoWay(std::make_shared<DScout>(playerName ? playerName : "", own, card.Image()), -1, "", false);
}

int CScreenRulesUi::GuardsmanChoice(const char* playerName, const std::vector<const CCard*>& cards) {
    std::vector<int> images;
    for (const CCard* c : cards) images.push_back(c ? c->Image() : 0);
    const int n = static_cast<int>(images.size());
    // With zero or one card there is nothing to choose: 0 without a dialog.
    if (n <= 1) return 0;
    RowChoice c;
    c.Count = n;
    c.At = [n](int mx, int my) {
        if (my < 270 || my > 390) return -1;
        for (int i = 0; i < n; ++i)
            if (std::abs(mx - DGuardsman::CardX(i, n)) <= 40) return i;
        return -1;
    };
    c.Box[0] = 224;
    c.Box[2] = 800;
    return RunRow(US::ShowCardDialog(std::make_shared<DGuardsman>(playerName ? playerName : "", images), false), c);
}

int CScreenRulesUi::MagikaChoice(const CCard& top, const CCard& second) {
    return TwoWay(std::make_shared<DMagika>(top.Image(), second.Image()), -1, "", false);
}

int CScreenRulesUi::BrokerChoice() { return TwoWay(std::make_shared<DBroker>(), -1, "", false); }

int CScreenRulesUi::LeadMaidChoice() {
    RowChoice c;
    c.Count = 5;
    c.At = [](int mx, int my) {
        if (my < 250 || my > 420) return -1;
        for (int i = 1; i <= 5; ++i)
            if (std::abs(mx - DLeadMaid::OptionX(i)) <= 40) return i - 1;
        return -1;
    };
    c.Box[0] = 200;
    c.Box[2] = 824;
    c.Cancel = true;
    c.CancelValue = -1;
    // The row counts 0..4 and the dialog highlights 1..5: see DLeadMaid.
    const int depth = US::ShowCardDialog(std::make_shared<DLeadMaid>(), false);
    const int r = RunRow(depth, c);
    // A cancel or a stopped loop (-1) gives 0; otherwise row index 0..4 becomes 1..5.
    return r < 0 ? 0 : r + 1;
}

void CScreenRulesUi::ShowBlockedNotice(const char* defenderName, int value) {
    const std::string name = defenderName ? defenderName : "";
    // 0x100 is shown as plain text; otherwise each bit group picks a picture: any of the low five
    // bits the castle wall, 0x20 the hideout, 0x40 the talisman, 0x80 the D04 card. With 0x21 both
    // the castle wall and the hideout are shown; cards without an image are skipped.
    if (value == 0x100) {
        US::ShowMessageF("%sは攻撃を防ぎました", name.c_str());
        return;
    }
    int pictures[4];
    int n = 0;
    const int kinds[4][2] = {{0x1F, CARDID::D01_CASTLEWALL}, {0x20, CARDID::D02_HIDEOUT},
                             {0x40, CARDID::D03_TALISMAN}, {0x80, CARDID::D04_QUNOICHI}};
    for (const auto& k : kinds)
        if (value & k[0]) {
            const int image = ImageOfId(k[1]);
            if (image > 0) pictures[n++] = image;
        }
    const int depth = US::ShowRevealedCards(name + "は攻撃を防ぎました\n\n", n, pictures);
    US::WaitForInput();
    if (depth > 0) US::HideCardDialog(depth);
}

bool CScreenRulesUi::ChoiceFrame() {
    GameApp& app = App();
    // When the app refuses a modal frame the caller's loop stops.
    if (!app.BeginModalFrame()) return false;
    const EvPack* front = Queues().Front(kMainQueue);
    // An abort with a nonzero first value at the front of the main queue is taken, ending this
    // loop; one with value 0 stays. LeaveGame posts three aborts with -1, and each ChoiceFrame
    // that ends takes one of them.
    if (front && front->Kind == EVKIND::ABORT && front->Value[0] != 0) {
        Queues().Take(kMainQueue, EVKIND::ABORT, nullptr);
        return false;
    }
    app.RunFrameStep();
    ::Input().Consumed = true;
    app.Update();
    app.Render();
    return true;
}

bool CScreenRulesUi::InGameScene() { return App().Mode == 100; }
bool CScreenRulesUi::InModalLoop() { return App().Nested != 0; }
void CScreenRulesUi::SetQuitLock(int frames) { App().QuitLock = frames; }

void CScreenRulesUi::LeaveGame() {
    // Posting BACK_TO_TITLE after the aborts queues it behind them.
    for (int i = 0; i < 3; ++i) Queues().Post(EVKIND::ABORT, -1, 0, 0);
    Queues().Post(EVKIND::BACK_TO_TITLE, 1, 0, 0);
}

void CScreenRulesUi::Shutdown() { App().Shutdown(0); }

// The cut-ins asked for through the view queue play here; the table views
// that animate the other view messages belong to the game screen, so until
// it shows them they are dropped instead of piling up.
void CScreenRulesUi::RefreshViews() {
    {
        // A cut-in runs frames of its own; should this be a frame inside a
        // record's application, the records behind it wait unjudged.
        JudgingHold hold(Queues());
        // The hold covers only the cut-in's own frames; it ends before the queues are cleared.
        PlayQueuedEffect();
    }
    // Both view queues are emptied each time, so unshown view messages do not pile up.
    Queues().Clear(kViewQueue);
    Queues().Clear(kViewDelayed);
}

void CScreenRulesUi::SuppressPrimaryInput() { ::Input().SuppressPrimary = true; }

// Decide anywhere but on the results' own buttons (the battle log and the
// screenshot corner).
bool CScreenRulesUi::ResultsLeaveAsked() {
    const CInputState& s = ::Input();
    if (!s.DecidePressed()) return false;
    const int mx = s.MouseX, my = s.MouseY;
    // The results' two buttons, where decide does not leave.
    const bool onButton =
        (mx >= 701 && mx < 775 && my >= 73 && my < 140) || (mx >= 963 && mx < 1059 && my >= 0 && my < 58);
    if (onButton) return false;
    // "もう一度": the title built after the game opens the same kind of lobby.
    if (s.PrimaryClick && OnPlayAgainButton(mx, my)) {
        const CWorld& w = World();
        const INetwork* net = w.Network();
        // The stored settings repeat the kind of game just played: local or networked, the
        // matching room, whether this machine hosted, and the player count.
        PendingPlayAgain() = PlayAgainFor(w.LocalOnly, w.MatchingRoom, net && net->IsHost(),
                                          static_cast<int>(w.Players.size()));
    }
    return true;
}

void InstallScreenRulesUi(AppHooks& hooks) {
    // A static instance, so the pointer given to SetRulesUi stays valid for the whole program.
    static CScreenRulesUi ui;
    SetRulesUi(&ui);
    InstallCardDialogFactories();
    auto inputRead = hooks.frameInputRead;
    // Each frame captures the table input before the previously installed reader runs, if there
    // was one.
    hooks.frameInputRead = [inputRead] {
        TableInput().Capture(::Input());
        if (inputRead) inputRead();
    };
}

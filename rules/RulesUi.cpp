/*
 * Binds the rules' screen per thread: RulesUi() returns the implementation SetRulesUi bound on
 * this thread, or this thread's headless instance when none is bound. The choice clock keeps one
 * shared state per thread, so nested ChoiceClock objects count the frames of a single wait, and
 * the asking code reads the timeout through TakeChoiceTimeout. The headless implementation answers
 * each effect choice from the front entry of Script, refusing what is not eligible, and otherwise
 * falls back on the first-choice rules defined here. It also counts questions and messages so
 * tests can inspect them.
 */
#include "rules/RulesUi.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/MessageQueue.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {
// Per thread: each game bound to a thread has its own screen (or none).
thread_local IRulesUi* g_ui = nullptr;
// Empty until SetTableStep is called on this thread; RunTableStep then does nothing.
thread_local std::function<void()> g_tableStep;
}

// One instance per thread, built on the first call from that thread, so headless games on
// different threads never share counters or scripts.
CHeadlessRulesUi& HeadlessRulesUi() {
    thread_local CHeadlessRulesUi ui;
    return ui;
}

IRulesUi& RulesUi() { return g_ui ? *g_ui : HeadlessRulesUi(); }

void SetRulesUi(IRulesUi* ui) { g_ui = ui; }
IRulesUi* BoundRulesUi() { return g_ui; }

// ---------------------------------------------------------------------------
// The per-decision limit of choices

namespace {
// Shared by every ChoiceClock of the thread; only the outermost clock, where depth goes from 0 to
// 1, resets it.
struct ChoiceClockState {
    int depth = 0;        // choice loops running
    int frames = 0;       // frames of the outermost one
    bool expired = false; // it ran out
    bool timedOut = false;// not yet taken by the asking code
};
thread_local ChoiceClockState g_clock;
}  // namespace

// Zero, meaning no limit, when there is no turn limit, in a matching room, with no battle or a
// battle whose State is not 1, for a spectator (seat 9), or when the own seat is missing or played
// by the AI. Otherwise it is TurnLimit times 60; for example, a TurnLimit of 30 gives 1800 frames.
int ChoiceLimitFrames() {
    const CWorld& w = World();
    const CBattle* b = w.Battle.get();
    if (w.TurnLimit <= 0 || w.MatchingRoom || !b || b->State != 1 || b->LocalPlayerNumber == 9) return 0;
    const CGamePlayer* own = b->LocalPlayer;
    if (!own || own->PlayedByAi()) return 0;
    return w.TurnLimit * 60;
}

// A stale timedOut from an earlier choice is dropped here, so TakeChoiceTimeout reports only the
// loop that starts now.
ChoiceClock::ChoiceClock() {
    if (g_clock.depth++ == 0) {
        g_clock.frames = 0;
        g_clock.expired = false;
        g_clock.timedOut = false;   // an earlier choice's, that nobody asked about
    }
}

// expired is cleared only when the last clock ends, so the next outermost loop starts fresh;
// timedOut survives for the asking code to take.
ChoiceClock::~ChoiceClock() {
    if (--g_clock.depth == 0) g_clock.expired = false;
}

// Each call counts one frame. With a limit of 1800, calls 1 to 1799 return false and call 1800
// sets both flags. After that, every call in any nested loop returns true without counting. The
// limit is read again on each call, so while it is 0 nothing is counted.
bool ChoiceClock::TimeUp() {
    if (g_clock.expired) return true;
    const int limit = ChoiceLimitFrames();
    // Only the outermost loop's frames count: those of a loop inside it are
    // frames of the same wait.
    if (limit <= 0 || ++g_clock.frames < limit) return false;
    g_clock.expired = true;
    g_clock.timedOut = true;
    return true;
}

// Read and clear: a timeout is reported once.
bool TakeChoiceTimeout() {
    const bool t = g_clock.timedOut;
    g_clock.timedOut = false;
    return t;
}

void SetTableStep(std::function<void()> step) { g_tableStep = std::move(step); }

void RunTableStep() {
    if (g_tableStep) g_tableStep();
}

// A null text is recorded as an empty string.
bool CHeadlessRulesUi::AskYesNo(const char* text) {
    ++Questions;
    LastText = text ? text : "";
    return AnswerYes;
}

// Blocking messages go into Shown; notices and wait dialogs only update LastText.
void CHeadlessRulesUi::ShowMessage(const char* text, const char*) {
    ++Messages;
    LastText = text ? text : "";
    Shown.push_back(LastText);
}

void CHeadlessRulesUi::ShowNotice(const char* text, int) {
    ++Notices;
    LastText = text ? text : "";
}

void CHeadlessRulesUi::ShowWaitDialog(const char* text) { LastText = text ? text : ""; }

void CHeadlessRulesUi::PlaySe(int index) {
    ++Sounds;
    LastSe = index;
}

// Any cut-in without a view kind maps to 0, and PostCutIn then posts nothing.
int CutInViewKind(int cutin) {
    switch (cutin) {
    case CUTIN::BACKING: return EVKIND::VIEW_CUTIN_BACKING;
    case CUTIN::CORONATION: return EVKIND::VIEW_CUTIN_CORONATION;
    case CUTIN::ACCESSION: return EVKIND::VIEW_CUTIN_ACCESSION;
    case CUTIN::TWINS: return EVKIND::VIEW_CUTIN_TWINS;
    case CUTIN::KIND4: return EVKIND::VIEW_CUTIN_4;
    case CUTIN::KIND5: return EVKIND::VIEW_CUTIN_5;
    case CUTIN::TURN_BANNER: return EVKIND::VIEW_TURN_BANNER;
    default: return 0;
    }
}

void PostCutIn(int cutin, int value) {
    if (const int kind = CutInViewKind(cutin); kind != 0) Queues().PostView(kind, value, 0, 0);
}

// A set DuchessPick is returned without checking counts. Otherwise the kinds are tried from index
// 2 down. For example, counts {1,0,3} gives 2; all zeros give -1, the stopped answer.
int CHeadlessRulesUi::DuchessChoice(const char*, const int counts[3]) {
    ++Questions;
    if (DuchessPick >= 0) return DuchessPick;
    // No cancel: the loop starts on the dukes, else the councillors, else the maids.
    for (int k = 2; k >= 0; --k)
        if (counts[k] > 0) return k;
    return -1;
}

void CHeadlessRulesUi::ShowRefusal(const char*, const char* text) {
    ++Messages;
    LastText = text ? text : "";
}

// frameDepth_ is raised around OnFrame, so InModalLoop reports true while the callback runs.
bool CHeadlessRulesUi::ChoiceFrame() {
    ++Frames;
    if (!OnFrame) return false;   // nobody answers a headless loop: it stops at once
    ++frameDepth_;
    const bool going = OnFrame();
    --frameDepth_;
    return going;
}

// ---------------------------------------------------------------------------
// The first-choice answers

namespace firstchoice {

// TOGGLE, and TWO_NAMES without a Hand, leave positions empty and return 0. TWO_NAMES compares
// each candidate only with the first chosen card. Eligible Ids A, A, B give positions 0 and 2.
// Without Cancel, fewer than two picks are cleared, yet the result is still 0.
int SelectHand(const HandSelectRequest& req, std::vector<int>& positions) {
    positions.clear();
    const int n = static_cast<int>(req.Eligible.size());
    if (req.Mode == HandSelectRequest::ONE) {
        for (int i = 0; i < n; ++i)
            if (req.Eligible[i]) {
                positions.push_back(i);
                return 0;
            }
        return -1;
    }
    if (req.Mode == HandSelectRequest::TWO_NAMES && req.Hand) {
        for (int i = 0; i < n && i < static_cast<int>(req.Hand->size()) && positions.size() < 2; ++i) {
            if (!req.Eligible[i]) continue;
            if (!positions.empty() && (*req.Hand)[positions[0]]->Id == (*req.Hand)[i]->Id) continue;
            positions.push_back(i);
        }
        if (positions.size() < 2 && !req.Cancel) positions.clear();
    }
    return 0;
}

// The lowest eligible slot, or -1 when none is eligible.
int PickMarket(const MarketPickRequest& req) {
    for (int s = 0; s < kPickSlots; ++s)
        if (req.Eligible[s]) return s;
    return -1;
}

// The village is preferred when both are offered.
int CityDevelop(bool villageOffered, bool cityOffered) {
    if (villageOffered) return 0;
    if (cityOffered) return 1;
    return -1;
}

// The lowest counter kind that has a count.
int FairyCounter(const int counts[6]) {
    for (int k = 0; k < 6; ++k)
        if (counts[k] > 0) return k;
    return -1;
}

}  // namespace firstchoice

// ---------------------------------------------------------------------------
// Headless choices

namespace {

// Null entries are skipped; -1 when no card has the serial.
int IndexOfSerial(const std::vector<const CCard*>& cards, int serial) {
    for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        if (cards[i] && cards[i]->Serial == serial) return i;
    return -1;
}

}  // namespace

// Stops at an empty queue or at the first front record of any other kind, so game records are
// never taken here.
void CHeadlessRulesUi::TakeScreenCommands() {
    for (;;) {
        const EvPack* f = Queues().Front(kMainQueue);
        if (!f || (f->Kind != 113 && f->Kind != 114)) return;
        Queues().Take(kMainQueue, f->Kind, nullptr);
    }
}

// An entry is consumed by every choice that asks, even when its contents are then refused.
bool CHeadlessRulesUi::NextScript(std::vector<int>* entry) {
    if (Script.empty()) return false;
    *entry = std::move(Script.front());
    Script.pop_front();
    return true;
}

// An empty entry or the disabled value gives the fallback. Any other value is returned unchecked.
// FairyChoice passes 1 as disabled when the increase is not offered, so a scripted 1 becomes 0.
int CHeadlessRulesUi::Dialog(const char* name, int fallback, int disabled) {
    ++Questions;
    Asked.push_back(name);
    std::vector<int> e;
    if (!NextScript(&e) || e.empty()) return fallback;
    if (e[0] == disabled) return fallback;   // refused: the loop goes on
    return e[0];
}

// Each scripted serial is searched across the whole Hand. ONE stops at the first serial that
// matches an eligible card, and TWO_NAMES stops at two picks. A leading kTimeOut returns 1 with
// whatever was matched. Otherwise ONE with no match is a cancel.
int CHeadlessRulesUi::SelectHand(const HandSelectRequest& req, std::vector<int>& positions) {
    TakeScreenCommands();
    ++Questions;
    Asked.push_back("Hand: " + req.Prompt);
    std::vector<int> e;
    if (!NextScript(&e)) return firstchoice::SelectHand(req, positions);
    positions.clear();
    if (!e.empty() && e[0] == -1) return -1;
    const bool timeOut = !e.empty() && e[0] == kTimeOut;
    for (std::size_t k = timeOut ? 1 : 0; k < e.size() && req.Hand; ++k) {
        for (int i = 0; i < static_cast<int>(req.Hand->size()) && i < static_cast<int>(req.Eligible.size()); ++i) {
            if ((*req.Hand)[i]->Serial != e[k] || !req.Eligible[i]) continue;
            if (req.Mode == HandSelectRequest::TWO_NAMES && !positions.empty() &&
                (*req.Hand)[positions[0]]->Id == (*req.Hand)[i]->Id)
                continue;   // a card named like the one already selected is refused
            positions.push_back(i);
        }
        if (req.Mode == HandSelectRequest::ONE && !positions.empty()) break;
        if (req.Mode == HandSelectRequest::TWO_NAMES && positions.size() >= 2) break;
    }
    if (timeOut) return 1;
    if (req.Mode == HandSelectRequest::ONE && positions.empty()) return -1;
    if (req.Mode == HandSelectRequest::TWO_NAMES && positions.size() < 2 && !req.Cancel) positions.clear();
    return 0;
}

// Scripted serials are kept in script order when they are eligible in the Hand or found in Kept;
// the rest are silently dropped. No entry selects nothing.
int CHeadlessRulesUi::SelectDefence(const DefenceSelectRequest& req, std::vector<int>& serials) {
    TakeScreenCommands();
    ++Questions;
    Asked.push_back("Defence: " + req.Prompt);
    serials.clear();
    std::vector<int> e;
    if (!NextScript(&e)) return 0;
    for (int serial : e) {
        bool ok = false;
        for (int i = 0; req.Hand && i < static_cast<int>(req.Hand->size()) && i < static_cast<int>(req.Eligible.size()); ++i)
            if ((*req.Hand)[i]->Serial == serial && req.Eligible[i]) ok = true;
        if (IndexOfSerial(req.Kept, serial) >= 0) ok = true;
        if (ok) serials.push_back(serial);
    }
    return 0;
}

// With no entry, the first card is picked, or -1 for an empty list. A serial missing from Cards
// also answers -1.
int CHeadlessRulesUi::PickFromPile(const PilePickRequest& req) {
    TakeScreenCommands();
    ++Questions;
    Asked.push_back("Pile: " + req.Prompt);
    std::vector<int> e;
    if (!NextScript(&e)) return req.Cards.empty() ? -1 : 0;
    if (e.empty() || e[0] < 0) return -1;
    return IndexOfSerial(req.Cards, e[0]);
}

// A serial not among the candidates or already picked is skipped; picking stops at Most.
int CHeadlessRulesUi::PickMultiple(const MultiPickRequest& req, std::vector<int>& indices) {
    ++Questions;
    Asked.push_back("Multiple: " + req.Prompt);
    indices.clear();
    std::vector<int> e;
    if (!NextScript(&e)) return 0;
    for (int serial : e) {
        if (static_cast<int>(indices.size()) >= req.Most) break;
        const int i = IndexOfSerial(req.Cards, serial);
        if (i >= 0 && std::find(indices.begin(), indices.end(), i) == indices.end()) indices.push_back(i);
    }
    return 0;
}

// A scripted -1 without Cancel, or any slot that is out of range or not eligible, falls back on
// the first eligible slot unless a cancel is allowed.
int CHeadlessRulesUi::PickMarket(const MarketPickRequest& req) {
    ++Questions;
    Asked.push_back("Market: " + req.Prompt);
    std::vector<int> e;
    if (!NextScript(&e) || e.empty()) return firstchoice::PickMarket(req);
    if (e[0] == -1 && req.Cancel) return -1;
    if (e[0] >= 0 && e[0] < kPickSlots && req.Eligible[e[0]]) return e[0];
    return req.Cancel ? -1 : firstchoice::PickMarket(req);
}

// A slot may repeat only when twice[slot] is set. For example, the script {3,3,5} with twice[3] at
// 0 gives slots {3,5} and returns 2.
int CHeadlessRulesUi::PickMarketPair(const MarketPickRequest& req, const std::uint8_t twice[kPickSlots], int slots[2]) {
    ++Questions;
    Asked.push_back("MarketPair: " + req.Prompt);
    std::vector<int> e;
    int n = 0;
    if (!NextScript(&e)) {
        const int s = firstchoice::PickMarket(req);
        if (s >= 0) slots[n++] = s;
        return n;
    }
    for (int s : e) {
        if (n >= 2 || s < 0 || s >= kPickSlots || !req.Eligible[s]) continue;
        if (n == 1 && slots[0] == s && !twice[s]) continue;
        slots[n++] = s;
    }
    return n;
}

// A scripted option that is not offered answers -1, as X would.
int CHeadlessRulesUi::CityDevelopChoice(bool villageOffered, bool cityOffered) {
    ++Questions;
    Asked.push_back("DCityDevelop");
    std::vector<int> e;
    if (!NextScript(&e) || e.empty()) return firstchoice::CityDevelop(villageOffered, cityOffered);
    if (e[0] == 0 && villageOffered) return 0;
    if (e[0] == 1 && cityOffered) return 1;
    return -1;
}

// Works even without an entry: missing values count as 0. Values wrap into the column, so v = -1
// with n = 3 gives ((-1 % 3) + 3) % 3 = 2. An empty column gets 0.
int CHeadlessRulesUi::RamChoice(const RamColumn cols[3], int chosen[3]) {
    ++Questions;
    Asked.push_back("DRam");
    std::vector<int> e;
    NextScript(&e);
    for (int i = 0; i < 3; ++i) {
        const int n = static_cast<int>(cols[i].Positions.size());
        const int v = i < static_cast<int>(e.size()) ? e[i] : 0;
        chosen[i] = n > 0 ? ((v % n) + n) % n : 0;
    }
    return 0;
}

// A scripted kind without counters falls back on the lowest kind that has some.
int CHeadlessRulesUi::FairyCounterPick(const char* text, const int counts[6]) {
    ++Questions;
    Asked.push_back(std::string("DFairy2: ") + (text ? text : ""));
    std::vector<int> e;
    if (NextScript(&e) && !e.empty() && e[0] >= 0 && e[0] < 6 && counts[e[0]] > 0) return e[0];
    return firstchoice::FairyCounter(counts);
}

// Anything other than 0 or 1 answers 0. The own player's line gets a suffix in Asked.
int CHeadlessRulesUi::ScoutChoice(const char* playerName, bool own, const CCard&) {
    ++Questions;
    Asked.push_back(std::string("DScout: ") + (playerName ? playerName : "") + (own ? "(あなた)" : ""));
    std::vector<int> e;
    if (!NextScript(&e) || e.empty() || (e[0] != 0 && e[0] != 1)) return 0;
    return e[0];
}

// An index outside the cards answers 0, the first card.
int CHeadlessRulesUi::GuardsmanChoice(const char* playerName, const std::vector<const CCard*>& cards) {
    ++Questions;
    Asked.push_back(std::string("DGuardsman: ") + (playerName ? playerName : ""));
    std::vector<int> e;
    if (!NextScript(&e) || e.empty() || e[0] < 0 || e[0] >= static_cast<int>(cards.size())) return 0;
    return e[0];
}

// Only the value 0x100 drops the two trailing newlines. snprintf cuts the text to fit 128 bytes.
// The notice is counted as a message and kept in Shown.
void CHeadlessRulesUi::ShowBlockedNotice(const char* defenderName, int value) {
    ++Messages;
    char text[128];
    std::snprintf(text, sizeof text, value == 0x100 ? "%sは攻撃を防ぎました" : "%sは攻撃を防ぎました\n\n",
                  defenderName ? defenderName : "");
    LastText = text;
    Shown.push_back(LastText);
}

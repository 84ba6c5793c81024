/*
 * Plays the local person's turns from an action script. ParseActionScript turns each line into a
 * command (use-all, buy-best, buy, end-phase, end-turn) or a setting (repeat, manual,
 * leave-after-round); LoadActionScript reads the file first. CScriptedSeat::Step is meant to be
 * called repeatedly. It acts only while the battle is in state 1, it is the local non-computer
 * player's turn, and no battle, effect, princess or attack events wait in the main queues. Each
 * call performs at most one action and returns 1 when that action succeeded. On each new turn, the
 * script position and the per-turn action count restart. Without repeat, only the first turn is
 * scripted.
 */
#include "app/ScriptedSeat.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/MessageQueue.h"
#include "platform/Clock.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Network.h"
#include "rules/TurnActions.h"
#include "rules/World.h"

namespace script {

namespace {

// A whole-word non-negative number of at most six digits.
bool ParseNumber(const std::string& word, int* out) {
    // Six digits at most, so atoi cannot overflow. Signs are rejected, so the number is never
    // negative.
    if (word.empty() || word.size() > 6) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(word.c_str());
    return true;
}

enum class Word { UseAll, BuyBest, Buy, EndPhase, EndTurn, Repeat, Manual, LeaveAfterRound };

struct WordInfo {
    const char* name;
    Word word;
    bool takesNumber;
};

// takesNumber sets the exact word count of a line: 2 with a number, 1 without. Names match exactly
// and are case-sensitive.
constexpr WordInfo kWords[] = {
    {"use-all", Word::UseAll, false},     {"buy-best", Word::BuyBest, false},
    {"buy", Word::Buy, true},             {"end-phase", Word::EndPhase, false},
    {"end-turn", Word::EndTurn, false},   {"repeat", Word::Repeat, false},
    {"manual", Word::Manual, false},
    {"leave-after-round", Word::LeaveAfterRound, true},
};

}  // namespace

// error may be null. Returns 0 and fills *out only when every line parses; otherwise returns -1
// with "file:line: what".
int ParseActionScript(const std::string& text, const std::string& fileName, ActionScript* out, std::string* error) {
    ActionScript result;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool leaveSeen = false;
    auto fail = [&](const std::string& what) {
        if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        return -1;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        const auto hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        const WordInfo* info = nullptr;
        for (const WordInfo& k : kWords)
            if (w[0] == k.name) info = &k;
        if (!info) return fail("unknown command \"" + w[0] + "\"");
        const std::size_t wanted = info->takesNumber ? 2 : 1;
        if (w.size() < wanted) return fail(w[0] + " needs a number");
        if (w.size() > wanted) return fail("unexpected \"" + w[wanted] + "\" after " + w[0]);

        Command c;
        c.line = lineNo;
        switch (info->word) {
            case Word::UseAll: c.op = Op::UseAll; break;
            case Word::BuyBest: c.op = Op::BuyBest; break;
            case Word::EndPhase: c.op = Op::EndPhase; break;
            case Word::EndTurn: c.op = Op::EndTurn; break;
            case Word::Buy:
                // ParseNumber already rules out negatives, so only the upper bound SLOT::COUNT - 1
                // needs checking.
                if (!ParseNumber(w[1], &c.slot) || c.slot >= SLOT::COUNT)
                    return fail("buy needs a supply slot from 0 to " + std::to_string(SLOT::COUNT - 1) + ", not \"" +
                                w[1] + "\"");
                c.op = Op::Buy;
                break;
            // Settings skip the push_back below, so they can appear anywhere in the file. repeat
            // and manual may be repeated freely; leave-after-round may appear only once.
            case Word::Repeat:
                result.repeat = true;
                continue;
            case Word::Manual:
                result.manual = true;
                continue;
            case Word::LeaveAfterRound:
                if (leaveSeen) return fail("leave-after-round is given twice");
                // The value must be at least 1. LeaveDue treats a negative value as no leaving.
                if (!ParseNumber(w[1], &result.leaveAfterRound) || result.leaveAfterRound < 1)
                    return fail("leave-after-round needs a round number of 1 or more, not \"" + w[1] + "\"");
                leaveSeen = true;
                continue;
        }
        result.commands.push_back(c);
    }
    if (in.bad()) return fail("cannot be read");
    *out = std::move(result);
    return 0;
}

int LoadActionScript(const std::string& path, ActionScript* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ": cannot be opened";
        return -1;
    }
    std::ostringstream text;
    text << f.rdbuf();
    // bad() after the read catches a failure while copying, which the open check cannot see.
    if (f.bad()) {
        if (error) *error = path + ": cannot be read";
        return -1;
    }
    return ParseActionScript(text.str(), path, out, error);
}

}  // namespace script

// ---------------------------------------------------------------------------
// The seat

bool CScriptedSeat::EventsPending() {
    // Looks at the main and delayed main queues. Kinds without an entry are ignored. Any pending
    // battle, effect, princess or attack event makes Step wait, so it never acts before those
    // events have been applied.
    const CMessageQueues& q = Queues();
    for (int queue : {kMainQueue, kMainDelayed}) {
        for (const EvPack& ev : q.Queue(queue)) {
            const EventKindInfo* info = FindEventKind(ev.Kind);
            if (!info) continue;
            switch (info->applier) {
                case EvApplier::Battle:
                case EvApplier::Effect:
                case EvApplier::Princess:
                case EvApplier::Attack:
                    return true;
                default:
                    break;
            }
        }
    }
    return false;
}

bool CScriptedSeat::LeaveDue(const CBattle& battle) const {
    // True once the round counter passes the given round while the battle is in state 1. With
    // leave-after-round 3, it becomes true from round 4.
    return script_.leaveAfterRound >= 0 && battle.State == 1 && battle.RoundCounter > script_.leaveAfterRound;
}

// Turns a turn action's result into Step's result: 0 from the action means success, which gives 1
// and counts one action in total and one for this turn.
int CScriptedSeat::Act(int result) {
    if (result != 0) return 0;
    ++actions_;
    ++turnActions_;
    return 1;
}

int CScriptedSeat::Step(CBattle& battle) {
    const CGamePlayer* p = battle.CurrentPlayer;
    if (script_.manual) return 0;   // the turns are the person's (or --input's)
    // The tracking is reset, so the next time the local turn comes around it counts as a new turn.
    if (battle.State != 1 || !battle.LocalTurn || !p || p->IsCPU) {
        lastTurn_ = -1;
        lastPhase_ = PHASE::MAIN;
        return 0;
    }
    if (EventsPending()) return 0;

    // A new turn: another turn number, or the phase went back (an extra turn).
    if (battle.TurnCounter != lastTurn_ || battle.Phase < lastPhase_) {
        lastTurn_ = battle.TurnCounter;
        next_ = 0;
        turnActions_ = 0;
        ++turns_;
    }
    lastPhase_ = battle.Phase;
    if (battle.Phase > PHASE::BUY) return 0;   // clean-up and the end of the turn run by themselves

    // Once a turn reaches kTurnActionLimit actions, its commands are skipped and each call only
    // ends the current phase.
    const bool scripted = (turns_ == 1 || script_.repeat) && turnActions_ < kTurnActionLimit;
    const std::size_t count = scripted ? script_.commands.size() : 0;
    while (next_ < count) {
        const script::Command& c = script_.commands[next_];
        switch (c.op) {
            case script::Op::UseAll:
                // use-all stays on the same command while UseNext finds a card to use. It moves on
                // once nothing can be used, or when the phase is not MAIN.
                if (battle.Phase == PHASE::MAIN) {
                    if (UseNext(battle)) return 1;
                }
                ++next_;
                break;
            case script::Op::BuyBest:
            case script::Op::Buy:
                // A buy during the main phase first ends that phase without moving next_. The buy
                // itself runs on a later call, in the buy phase.
                if (battle.Phase == PHASE::MAIN) return Act(CTurnActions(battle).EndPhase());
                // next_ moves before buying, so an impossible buy is not retried. If nothing was
                // bought, the loop goes on to the next command in the same call.
                ++next_;
                if (c.op == script::Op::BuyBest ? BuyBest(battle) : Buy(battle, c.slot)) return 1;
                break;
            case script::Op::EndPhase:
                ++next_;
                return Act(CTurnActions(battle).EndPhase());
            case script::Op::EndTurn:
                // next_ does not move here: each call ends one more phase until the turn changes,
                // and the new turn then resets next_.
                return Act(CTurnActions(battle).EndPhase());
        }
    }
    // The lines of this turn ran out: the rest of the turn is ended.
    return Act(CTurnActions(battle).EndPhase());
}

// Returns after the first card used, since that changes the hand. A card whose UseHandCard fails
// is passed over and the next one is tried. A card counts only if its Destination is not negative.
int CScriptedSeat::UseNext(CBattle& battle) {
    const CGamePlayer& p = *battle.CurrentPlayer;
    const int n = static_cast<int>(p.Hand.size());
    // Actions that give at least the link they cost go first so the chain goes
    // on; then everything else in hand order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            const CCard& card = *p.Hand[i];
            if (CCardEffect::Destination(card, battle, p) < 0) continue;
            const bool chaining = card.Is(CARDTYPE::ACTION) && card.Data && card.Data->Link >= card.Data->LinkCost &&
                                  card.Data->Link > 0;
            if (chaining != (pass == 0)) continue;
            if (CTurnActions(battle).UseHandCard(i) == 0) return Act(0);
        }
    }
    return 0;
}

int CScriptedSeat::BuyBest(CBattle& battle) {
    int best = -1, bestPrice = -1;
    // Picks the most expensive slot from MARKET_FIRST to DUKE that costs no more than the coins on
    // hand. On equal prices the lower slot wins, and a negative price means the slot cannot be
    // bought.
    for (int slot = SLOT::MARKET_FIRST; slot <= SLOT::DUKE; ++slot) {
        const int price = battle.PriceOf(slot);
        if (price < 0 || price > battle.Coins) continue;
        if (price > bestPrice) {
            best = slot;
            bestPrice = price;
        }
    }
    return best >= 0 ? Buy(battle, best) : 0;
}

int CScriptedSeat::Buy(CBattle& battle, int slot) {
    // Outside the buy phase nothing is tried and 0 is returned.
    if (battle.Phase != PHASE::BUY) return 0;
    return Act(CTurnActions(battle).BuyFromSlot(slot));
}

#pragma once
// A scripted driver for the local seat (--actions FILE): reads a small action
// script and, on the local human's turns, plays it through the same turn
// actions the keys and the mouse take (rules/TurnActions.h: UseHandCard,
// BuyFromSlot, EndPhase). It decides at most one action per frame and only
// while the battle is idle, so every action is applied (on every machine
// alike) before the next one is decided.
//
// The script: one command per line, '#' starts a comment, blank lines are
// skipped.
//   use-all               main phase: use every usable hand card
//   buy-best              buy phase: buy the most expensive affordable card of
//                         the basic and market slots 0..12 (ties: lowest slot)
//   buy SLOT              buy phase: buy the top card of supply slot SLOT (0..19)
//   end-phase             end the current phase
//   end-turn              end every remaining phase of the turn
//   repeat                every turn starts from the first line again
//   manual                play no turn at all (the keyboard, the mouse or
//                         --input play them); only the leave applies
//   leave-after-round N   leave the game once the round counter exceeds N
// The commands run in order on each of the local seat's turns; a buy in the
// main phase ends the main phase first. When the lines of a turn run out, the
// rest of the turn is ended. Without `repeat`, the turns after the first one
// are just ended.
#include <string>
#include <utility>
#include <vector>

class CBattle;

namespace script {

enum class Op { UseAll, BuyBest, Buy, EndPhase, EndTurn };

struct Command {
    Op op = Op::EndTurn;
    int slot = -1;      // Buy
    int line = 0;       // line in the file
};

struct ActionScript {
    std::vector<Command> commands;   // the per-turn commands, in order
    bool repeat = false;
    bool manual = false;             // play no turn: only the leave applies
    int leaveAfterRound = -1;        // -1: never leave
};

// Parses a script. fileName only names the file in the error, which reads
// "<file>:<line>: <what is wrong>". 0, or -1 with *error set.
int ParseActionScript(const std::string& text, const std::string& fileName, ActionScript* out, std::string* error);
// Reads and parses a file. 0, or -1 with *error set.
int LoadActionScript(const std::string& path, ActionScript* out, std::string* error);

}  // namespace script

class CScriptedSeat {
public:
    explicit CScriptedSeat(script::ActionScript s) : script_(std::move(s)) {}

    // One frame of the local seat: at most one action. 1 when an action was
    // raised, 0 when nothing was done (not our turn, the battle busy, an
    // action of ours not applied yet, or nothing left to do).
    int Step(CBattle& battle);

    // The round counter has passed the script's leave-after-round.
    bool LeaveDue(const CBattle& battle) const;

    const script::ActionScript& Script() const { return script_; }
    long long Actions() const { return actions_; }   // actions raised so far
    int Turns() const { return turns_; }             // local turns begun so far

    // True while the main queues hold a record the battle or the card effects
    // still have to apply.
    static bool EventsPending();

private:
    int UseNext(CBattle& battle);
    int BuyBest(CBattle& battle);
    int Buy(CBattle& battle, int slot);
    int Act(int result);

    // A turn that takes this many actions is ended (a card whose use is
    // dropped would otherwise be tried again and again).
    static constexpr int kTurnActionLimit = 200;

    script::ActionScript script_;
    std::size_t next_ = 0;        // the command to run next in this turn
    int lastTurn_ = -1;           // TurnCounter of the turn being played, -1 none
    int lastPhase_ = 0;
    int turns_ = 0;
    int turnActions_ = 0;
    long long actions_ = 0;
};

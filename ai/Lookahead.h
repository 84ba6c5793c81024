#pragma once
// The look-ahead of a computer player's buy: each purchase it could make now
// is tried on copies of the game (rules/GameCopy.h) that the copies' computer
// players then play on for some player turns, and the purchase whose copies
// end best for the seat is chosen.
//
// Each rollout copies the game, forgets what the seat cannot know (the order
// of every Deck, the other players' hands, the market deck; the copy's game
// generator reseeded from a draw of the deciding computer player's own
// generator), makes the purchase by raising the record a computer player
// raises, plays on and scores the seat's position. Rollout r of every option
// uses the same draws (common random numbers), so that the options are
// compared on the same futures as far as their purchases let them be.
//
// The budget is counted in simulated player turns, never in time: the same
// game and the same generator state give the same choice on every machine.
#include <cstdint>
#include <vector>

#include "platform/Random.h"
#include "rules/GameCopy.h"

// One purchase the seat could make now: the top card of a supply slot at its
// price, or none (the buy phase ends).
struct LookaheadOption {
    int slot = -1;    // supply slot 0..19; -1: buy nothing and end the buy phase
    int price = 0;
};

// The defaults were chosen by playing whole games in which one seat chose its
// purchases this way against three computer players that did not
// (bench/bench_lookahead.cpp, BM_LookaheadSeat), and two-player games
// against the same profile not looking ahead (BM_LookaheadDuel): with the
// options cut to the profile's best (LookaheadCandidates), a dozen rollouts
// of twelve player turns chose better than fewer or longer ones; a value that prizes
// unlaid points or weak decks more chose worse.
struct LookaheadBudget {
    int rollouts = 12;         // copies played per option
    int horizonTurns = 12;     // player turns a copy plays (the end of the running turn is the first)
    // Player turns all the copies of one choice may play together. When the
    // rollouts do not fit, fewer are played (at least one per option), then
    // shorter ones.
    int maxTurns = 1000;
    int framesPerTurn = 2000;  // a copy that needs more frames than this per player turn is stopped
    // What an average of one coin more per card of the seat's cards is worth,
    // in hundredths of a succession point (see LookaheadValue): with five
    // cards a hand, a coin more per card is five coins more every turn.
    int coinWeight = 1200;
    // What a succession point of a card the seat owns but has not laid is
    // worth, in percent of a laid one: it still has to be drawn and laid, and
    // until then it takes a card's place in the hand.
    int unlaidPercent = 70;
};

// What a choice found, for benchmarks and tests.
struct LookaheadReport {
    std::vector<long long> totals;   // per option, the sum of its rollouts' scores
    int rollouts = 0;                // per option, as played
    int horizonTurns = 0;            // as played
    long long turns = 0;             // player turns all copies played
    long long frames = 0;
    int stalled = 0;                 // copies stopped by their frame limit
};

// A game that ended: a win and a loss lie this far apart from any position.
constexpr long long kLookaheadWin = 100000000;

// The value of a seat's position, in hundredths of a succession point: 100 x
// its succession points + unlaidPercent x the points of the succession cards
// it owns but has not laid yet + coinWeight x the average coins of a card of
// its Hand, Used, Deck and Discard (a stronger deck buys the points of later
// turns).
long long LookaheadValue(const CWorld& world, int seat, const LookaheadBudget& budget);

// The score of a copy's end for `seat`: its value less the best value of the
// other players; a game that ended adds kLookaheadWin for a win and takes it
// away for a loss.
long long LookaheadScore(const CWorld& world, int seat, const LookaheadBudget& budget);

// The purchases `seat` could make now (its buy phase): every supply slot
// whose top card its coins pay for (a princess only while none is backed
// and nothing was bought), then buying nothing.
std::vector<LookaheadOption> LookaheadBuyOptions(const GameSource& source, int seat);

// The purchases of LookaheadBuyOptions worth trying for the computer player
// `ai` of the current player `seat`: the `keep` market and basic piles its
// profile rates best (ScorePiles, without jitter; those it rates below 0 are
// left out), every affordable succession pile (points are what decides a
// game), the princess it rates best when it may back one, and nothing.
std::vector<LookaheadOption> LookaheadCandidates(const CIntelligence& ai, const GameSource& source, int seat, int keep);

// Makes the purchase in the game bound to this thread as the current
// player's computer player makes one: the record it raises; after a market or
// basic card it goes on deciding on what is left, after a princess (or
// nothing) its buy phase ends. The copies of a choice make theirs this way.
void LookaheadMakePurchase(CBattle& battle, const LookaheadOption& option);

// The index of the best option for `seat`, whose buy phase the game is in at
// a quiet point; ties go to the lower index. `cpuRandom` is the deciding
// computer player's own generator (one draw per rollout). -1 when there is
// no option, the game is not at a quiet point or it is not the seat's buy
// phase (the caller then decides as it would without looking ahead).
// The copies are played on a thread of their own; the call returns when
// they are done.
int LookaheadChoose(const GameSource& source, int seat, const std::vector<LookaheadOption>& options,
                    const LookaheadBudget& budget, plat::Random& cpuRandom, LookaheadReport* report = nullptr);
inline int LookaheadChoose(const CGame& game, int seat, const std::vector<LookaheadOption>& options,
                           const LookaheadBudget& budget, plat::Random& cpuRandom, LookaheadReport* report = nullptr) {
    return LookaheadChoose(GameSource::Of(game), seat, options, budget, cpuRandom, report);
}

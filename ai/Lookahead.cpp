/*
 * Picks a computer player's purchase by playing each option forward on copies of the game.
 * LookaheadBuyOptions lists what the seat can afford, and LookaheadCandidates trims that list
 * using the AI profile. LookaheadChoose clones the game once, then for every rollout seed and
 * every option it clones that base, determinizes it, applies the option through
 * LookaheadMakePurchase and plays on. It adds each LookaheadScore to that option's total, and Fit
 * first scales the rollouts and horizon down to the turn budget.
 */
#include "ai/Lookahead.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>

#include "ai/Intelligence.h"
#include "rules/Battle.h"
#include "rules/Card.h"
#include "rules/GamePlayer.h"
#include "rules/TurnActions.h"
#include "rules/World.h"

namespace {

// Linear search over the players; null when no player carries that number.
const CGamePlayer* SeatOf(const CWorld& world, int number) {
    for (const PlayerPtr& p : world.Players)
        if (p && p->PlayerNumber == number) return p.get();
    return nullptr;
}

// The rollouts and their length that fit the budget for `options` options.
struct Plan {
    int rollouts;
    int horizon;
};
// Cuts rollouts first, then horizon. Example: 10 options at 12x12 need 1440 turns, more than 1000,
// so rollouts become 1000/(10*12)=8 and 960 turns fit. With 100 options, rollouts drop to 1 and
// horizon to 1000/100=10. With more options than maxTurns, both end at 1 and the total still
// exceeds maxTurns.
Plan Fit(const LookaheadBudget& budget, int options) {
    Plan plan{std::max(1, budget.rollouts), std::max(1, budget.horizonTurns)};
    const long long most = std::max(1, budget.maxTurns);
    auto turns = [&] { return static_cast<long long>(options) * plan.rollouts * plan.horizon; };
    if (turns() > most) plan.rollouts = static_cast<int>(std::max(1LL, most / (static_cast<long long>(options) * plan.horizon)));
    if (turns() > most) plan.horizon = static_cast<int>(std::max(1LL, most / options));
    return plan;
}

}  // namespace

void LookaheadMakePurchase(CBattle& battle, const LookaheadOption& option) {
    CIntelligence* ai = battle.CurrentPlayer ? battle.CurrentPlayer->Intelligence.get() : nullptr;
    if (ai == nullptr) return;
    CTurnActions actions(battle);
    // A market or basic slot returns here and leaves the buy phase open so the AI keeps deciding.
    // A princess, or no purchase, falls through and ends the phase.
    if (option.slot >= 0) {
        actions.RaiseBuy(option.slot, option.price);
        ai->BuyFlag = 2;
        if (option.slot < SLOT::PRINCESS_FIRST) return;
    }
    actions.EndPhase();
    // Puts the AI into cleanup's first step with its end wait, as if it had ended the phase
    // itself.
    ai->State = CIntelligence::StartingStep(PHASE::CLEANUP);
    ai->Countdown = ai->EndWait;
}

// Example: 3 points, 4 unlaid succession points, and 10 cards holding 15 coins give 300 + 4*70 +
// 1200*15/10 = 2380. The average uses integer division, and cards without Data are left out of
// both the count and the coins.
long long LookaheadValue(const CWorld& world, int seat, const LookaheadBudget& budget) {
    const CGamePlayer* p = SeatOf(world, seat);
    if (p == nullptr) return 0;
    long long unlaid = 0;
    long long coins = 0;
    long long cards = 0;
    for (const Pile* pile : {&p->Hand, &p->Used, &p->Deck, &p->Discard}) {
        for (const CardPtr& c : *pile) {
            if (!c || !c->Data) continue;
            ++cards;
            coins += c->Data->Coin;
            if (c->Is(CARDTYPE::SUCCESSION)) unlaid += std::max(0, c->Point());
        }
    }
    return 100LL * p->Points + unlaid * budget.unlaidPercent + (cards > 0 ? budget.coinWeight * coins / cards : 0);
}

long long LookaheadScore(const CWorld& world, int seat, const LookaheadBudget& budget) {
    // LLONG_MIN marks "no other player", and then nothing is subtracted.
    long long others = LLONG_MIN;
    for (const PlayerPtr& p : world.Players)
        if (p && p->PlayerNumber != seat) others = std::max(others, LookaheadValue(world, p->PlayerNumber, budget));
    long long score = LookaheadValue(world, seat, budget) - (others == LLONG_MIN ? 0 : others);
    // Battle state 2 is scored as a finished game, and FirstCrowned decides win or loss.
    if (const CBattle* b = world.Battle.get(); b && b->State == 2) score += b->FirstCrowned == seat ? kLookaheadWin : -kLookaheadWin;
    return score;
}

std::vector<LookaheadOption> LookaheadBuyOptions(const GameSource& source, int seat) {
    std::vector<LookaheadOption> options;
    const CBattle* b = source.world.Battle.get();
    const CGamePlayer* p = b ? b->CurrentPlayer : nullptr;
    // Empty unless the battle is in the seat's own buy phase.
    if (p == nullptr || p->PlayerNumber != seat || b->Phase != PHASE::BUY) return options;
    // A buy phase that used a card buys nothing.
    if (b->BuyState != 1) {
        for (int slot = 0; slot < SLOT::COUNT; ++slot) {
            // Every slot from PRINCESS_FIRST on is a princess, so the loop stops at the first one
            // once princesses are barred.
            if (slot >= SLOT::PRINCESS_FIRST && (p->Princess || b->BuyState == 2)) break;
            const int price = b->PriceOf(slot);
            // Negative prices are skipped, as are prices above the coins in hand.
            if (price >= 0 && price <= b->Coins) options.push_back(LookaheadOption{slot, price});
        }
    }
    // The "buy nothing" option is always last, so the list is never empty.
    options.push_back(LookaheadOption{});
    return options;
}

std::vector<LookaheadOption> LookaheadCandidates(const CIntelligence& ai, const GameSource& source, int seat,
                                                 int keep) {
    const std::vector<LookaheadOption> all = LookaheadBuyOptions(source, seat);
    const CBattle* b = source.world.Battle.get();
    // With only the "nothing" option there is nothing to rank.
    if (b == nullptr || all.size() < 2) return all;
    int score[15];
    ai.ScorePiles(b->Coins, score);
    std::vector<std::pair<int, LookaheadOption>> rated;   // (profile score, option)
    std::vector<LookaheadOption> kept;
    const LookaheadOption* princess = nullptr;
    int princessScore = INT_MIN;
    for (const LookaheadOption& o : all) {
        if (o.slot < 0) continue;
        if (o.slot >= SLOT::PRINCESS_FIRST) {
            const CCard* top = b->Supply[o.slot].Top();
            // A princess pile with no top card gets INT_MIN. The null check still lets the first
            // such pile be taken.
            const int s = top ? ai.PrincessScore(top->Id) : INT_MIN;
            if (princess == nullptr || s > princessScore) {
                // Points into `all`, which outlives every use of this pointer.
                princess = &o;
                princessScore = s;
            }
            continue;
        }
        const CCard* top = b->Supply[o.slot].Top();
        // Succession piles are kept whatever `keep` is and whatever the profile score.
        if (top && top->Is(CARDTYPE::SUCCESSION))
            kept.push_back(o);
        else if (score[o.slot] >= 0)
            rated.emplace_back(score[o.slot], o);
    }
    // The stable sort leaves equally rated piles in slot order.
    std::stable_sort(rated.begin(), rated.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (std::size_t i = 0; i < rated.size() && static_cast<int>(i) < keep; ++i) kept.push_back(rated[i].second);
    if (princess) kept.push_back(*princess);
    // Re-sorting by slot keeps the order of LookaheadBuyOptions, so LookaheadChoose's tie-break
    // favours lower slots.
    std::stable_sort(kept.begin(), kept.end(), [](const LookaheadOption& x, const LookaheadOption& y) { return x.slot < y.slot; });
    kept.push_back(LookaheadOption{});
    return kept;
}

int LookaheadChoose(const GameSource& source, int seat, const std::vector<LookaheadOption>& options,
                    const LookaheadBudget& budget, plat::Random& cpuRandom, LookaheadReport* report) {
    const CBattle* b = source.world.Battle.get();
    if (options.empty() || b == nullptr || b->CurrentPlayerNumber != seat || b->Phase != PHASE::BUY) return -1;
    // The seats a person plays are played like the deciding computer player in the copies.
    const CGamePlayer* self = SeatOf(source.world, seat);
    CloneOptions cloning;
    // Seats played by people are driven in the copies by this seat's own profile.
    cloning.profileForPeople = self ? self->Intelligence.get() : nullptr;
    const std::unique_ptr<CGameCopy> base = CloneGame(source, nullptr, cloning);
    if (!base) return -1;

    const int n = static_cast<int>(options.size());
    const Plan plan = Fit(budget, n);
    // One seed per rollout, shared by every option, so rollout k of each option starts from the
    // same determinization.
    std::vector<std::uint32_t> seeds(static_cast<std::size_t>(plan.rollouts));
    for (std::uint32_t& s : seeds) s = cpuRandom.Next();

    LookaheadReport found;
    found.totals.assign(options.size(), 0);
    found.rollouts = plan.rollouts;
    found.horizonTurns = plan.horizon;
    // Each rollout copies the base copy, never the game itself: the game is
    // read once, here, on its own thread.
    auto rollouts = [&] {
        for (int k = 0; k < plan.rollouts; ++k) {
            for (int i = 0; i < n; ++i) {
                // Clones the base copy rather than the source, so the source is read only once.
                const std::unique_ptr<CGameCopy> copy = CloneGame(base->Game());
                if (!copy) continue;
                copy->Determinize(seat, seeds[static_cast<std::size_t>(k)]);
                const LookaheadOption& option = options[static_cast<std::size_t>(i)];
                copy->Run([&option](CGame& game) { LookaheadMakePurchase(*game.world.Battle, option); });
                // Caps the frames at horizon times framesPerTurn; a copy that hits the cap counts
                // as stalled.
                copy->PlayTurns(plan.horizon, static_cast<long long>(plan.horizon) * std::max(1, budget.framesPerTurn));
                found.totals[static_cast<std::size_t>(i)] += LookaheadScore(copy->Game().world, seat, budget);
                found.turns += copy->TurnsEnded();
                found.frames += copy->Frames();
                found.stalled += copy->Stalled() ? 1 : 0;
            }
        }
    };
    // The lambda captures by reference. Because the worker is joined at once and is the only
    // writer, `found` is never written concurrently.
    try {
        std::thread worker(rollouts);
        worker.join();
    } catch (const std::system_error&) {
        return -1;   // no thread to play the copies on
    }

    int best = 0;
    // Only a strictly greater total replaces the best, so ties keep the lower index.
    for (int i = 1; i < n; ++i)
        if (found.totals[static_cast<std::size_t>(i)] > found.totals[static_cast<std::size_t>(best)]) best = i;
    // The report is written only when a choice is returned.
    if (report) *report = std::move(found);
    return best;
}

// The computer player's own turn: once per frame the turn engine gives it a
// step; when it is its turn and its countdown has run out it takes one
// action of the current phase through the turn actions a person's input
// takes (rules/TurnActions.h), raising the same records without the
// person's questions. The decisions are scores built from the profile's
// weights.
#include <algorithm>
#include <array>
#include <cstdint>

#include "ai/Intelligence.h"
#include "ai/Lookahead.h"
#include "app/MessageQueue.h"
#include "rules/Game.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Network.h"
#include "rules/TurnActions.h"
#include "rules/World.h"

namespace {

constexpr int kStepBudget = 36;
// Frames a CPU waits for its end of a phase to come back before it asks again.
constexpr int kStallFrames = 240;
// Frames the end of the turn waits for the queue to drain (as the engine does
// for a human), so that the checksum it carries describes the finished turn.
constexpr int kEndTurnDrainFrames = 120;

int HandCount(const int* inHand, int id) { return inHand[id]; }

}  // namespace

int CIntelligence::Discount() const { return (Owner && Owner->PrincessId() == CARDID::P03_PIPOLIN) ? -1 : 0; }

// ---------------------------------------------------------------------------
// The per-frame step

int CIntelligence::Step() {
    CBattle* b = World().Battle.get();
    if (!b || !Owner) return 0;
    Battle = b;
    if (b->State != 1 || b->CurrentPlayer != Owner) return 0;
    if (Countdown > -1000) --Countdown;
    if (Countdown > 0) return 0;
    const int phase = b->Phase;
    if (phase == PHASE::MAIN && State == 7) State = 1;   // the next turn has begun
    // The phase moved on without us (an effect ended it, or we took the seat over).
    if (phase > PHASE::MAIN && State != 7 && State < StartingStep(phase)) State = StartingStep(phase);
    bool waiting = false;
    switch (phase) {
        case PHASE::MAIN:
            if (State <= 2) MainStep();
            else waiting = true;
            break;
        case PHASE::BUY:
            if (State == 3) BuyStep();
            else waiting = true;
            break;
        case PHASE::CLEANUP:
            if (State == 4) Phase2Step();
            else waiting = true;
            break;
        case PHASE::HANDOVER:
            if (State == 5) Phase3Step();
            else waiting = true;
            break;
        case PHASE::END:
            if (State == 6) EndTurnStep();
            else waiting = true;
            break;
        default: break;
    }
    if (!waiting) {
        stalled_ = 0;
        return 0;
    }
    // Our end of the phase is on its way; should it have been lost, ask again.
    if (++stalled_ >= kStallFrames && phase <= PHASE::HANDOVER && State != 7) {
        stalled_ = 0;
        CTurnActions(*b).EndPhase();
    }
    return 0;
}

// Something the engine still has to apply stands in the queues: a decision
// now would look at piles and coins that are about to change.
bool CIntelligence::EventsPending() const {
    static const std::array<bool, 139> applied = [] {
        std::array<bool, 139> t{};
        for (int k : EffectApplyOrder()) t[static_cast<std::size_t>(k)] = true;
        for (int k = EVKIND::USE_HAND_CARD; k <= EVKIND::GAME_END; ++k) t[static_cast<std::size_t>(k)] = true;
        return t;
    }();
    const CMessageQueues& q = Queues();
    for (int id : {kMainQueue, kMainDelayed})
        for (const EvPack& r : q.Queue(id))
            if (r.Kind >= 0 && r.Kind < 139 && applied[static_cast<std::size_t>(r.Kind)]) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Turn analysis

void CIntelligence::AnalyzeTurn() {
    std::fill(std::begin(Owned), std::end(Owned), 0);
    std::fill(std::begin(Summary), std::end(Summary), 0);
    if (!Owner) return;
    int total = 0, surplus = 0, value11 = 0, value12 = 0;
    for (const Pile* pile : {&Owner->Hand, &Owner->Used, &Owner->Deck, &Owner->Discard}) {
        for (const CardPtr& c : *pile) {
            if (c->Id >= 0 && c->Id < CARDID::MAX) ++Owned[c->Id];
            ++total;
            const CCardData* d = c->Data;
            if (!d) continue;
            if (!(c->Type & (CARDTYPE::SUCCESSION | CARDTYPE::CURSE))) surplus += d->Link - 1;
            value11 += d->Value11;
            value12 += d->Value12;
        }
    }
    Summary[OWNED_TOTAL] = total;
    // The points of the succession cards still to lay, as the card master gives them.
    int estimate = Owner->Points;
    for (const int id : {CARDID::B05_ROYALMAID, CARDID::B06_COUNCILOR, CARDID::B07_DUKE, CARDID::R01_TOBBELIN,
                         CARDID::R02_CROWN})
        if (Owned[id] > 0)
            if (const CCardData* d = World().CardDataOf(id)) estimate += Owned[id] * d->Point;
    Summary[ESTIMATE] = estimate;
    Summary[SURPLUS_LINKS] = surplus;
    Summary[DENSITY] = total > 0 ? value11 * 100 / total : 0;
    Summary[VALUE12] = value12;
}

// ---------------------------------------------------------------------------
// Main phase

void CIntelligence::MainStep() {
    if (State == 1) {
        AnalyzeTurn();
        endSteps_ = 0;
        abilityRaised_ = false;
        State = 2;
        StepBudget = kStepBudget;
        Countdown = ThinkDelay;
        return;
    }
    Countdown = ThinkDelay;
    if (Waiting && !EventsPending()) {
        Waiting = 0;
    }
    if (Waiting || EventsPending()) return;
    if (--StepBudget < 0) {
        EndMainPhase();
        return;
    }
    if (UsePrincessAbility()) return;
    const int k = MainDecision();
    if (k < 0) {
        if (MainEndStep()) return;
        EndMainPhase();
        return;
    }
    const CardPtr card = Owner->Hand[static_cast<std::size_t>(k)];
    const int mode = CCardEffect::Destination(*card, *Battle, *Owner);
    if (mode == -1) return;   // not usable now: the next step decides again
    CardInFlight = card->Serial;
    Waiting = 1;
    CTurnActions(*Battle).RaiseUse(k, mode);
}

bool CIntelligence::MainEndStep() {
    // A few steps at most: each spends counters or uses a colony and the next
    // plans again on the coins they left.
    if (++endSteps_ > 8) return false;
    const MainEndPlan plan = PlanMainEnd();
    if (plan.counters > 0) {
        // As a person pays with the payment strip: a counter off, a coin on.
        for (int i = 0; i < plan.counters; ++i) {
            CBattle::Raise(EVKIND::COUNTER, Owner->PlayerNumber, TOKEN::COIN, -1, RelayCodeOf(EVKIND::COUNTER), 30);
            CBattle::Raise(EVKIND::COIN, Owner->PlayerNumber, 1, -1, RelayCodeOf(EVKIND::COIN), 30);
        }
        return true;
    }
    if (plan.colonies > 0) {
        for (int j = 0; j < static_cast<int>(Owner->Dependency.size()); ++j) {
            const CCard& d = *Owner->Dependency[static_cast<std::size_t>(j)];
            if (d.Id == CARDID::S01_ROYALCOLONY && !(d.Status & CARDSTATUS::USED_THIS_TURN))
                return CTurnActions(*Battle).UseDependencyCard(j) == 0;
        }
    }
    return false;
}

void CIntelligence::EndMainPhase() {
    BuyFlag = 0;
    CTurnActions(*Battle).EndPhase();
    Countdown = EndWait;
    State = 3;
}

int CIntelligence::MainScore(const CCard& card, bool* needsCoins) {
    const CCardData* d = card.Data;
    if (!d) return W(AIKEY::MAIN_DISABLECARD);
    const int linksLeft = Battle ? Battle->Links : 0;
    const int coins = Battle ? Battle->Coins : 0;
    int score = W(AIKEY::MAIN_LINK_PR) * d->Link;
    if (d->Link == 0 && linksLeft > 1) score += W(AIKEY::MAIN_NOLINK_PR);
    if (card.Is(CARDTYPE::ACTION)) {
        const int back = W(AIKEY::MAIN_ACTIONCARD_PR);
        const int disable = W(AIKEY::MAIN_DISABLECARD);
        const int density = Density();
        const int* h = InHand;
        int special = 0;
        switch (card.Id) {
            case CARDID::C01_DONATION:
                special = (HandCount(h, CARDID::B04_MOPSY) > 0 || HandCount(h, CARDID::B08_CURSE) > 0 ||
                           (HandCount(h, CARDID::B01_VILLAGE) > 0 && density > 100))
                              ? 100
                              : -back;
                break;
            case CARDID::C03_FOUNTAIN: {
                const int succession = HandCount(h, CARDID::B04_MOPSY) + HandCount(h, CARDID::B05_ROYALMAID) +
                                       HandCount(h, CARDID::B06_COUNCILOR) + HandCount(h, CARDID::B07_DUKE);
                if (Owner->Princess || succession == 0) {
                    const int t = W(AIKEY::USE_DROPVILLAGETOFOUNTAIN);
                    const int junk =
                        (t < density ? HandCount(h, CARDID::B01_VILLAGE) : 0) + HandCount(h, CARDID::B08_CURSE) + succession;
                    special = junk < 1 ? disable : -back;
                }
                break;
            }
            case CARDID::C05_SWIDDEN:
                special = HandCount(h, CARDID::B01_VILLAGE) <= 1 ? disable : 0;
                break;
            case CARDID::C06_TRADINGSHIP:
                special = linksLeft >= 2 ? 100 : 0;
                break;
            case CARDID::C13_CITYDEVELOP:
                special = ((density < W(AIKEY::USE_CITYDEVELOP_CITY) && coins >= 1 && HandCount(h, CARDID::B01_VILLAGE) > 0) ||
                           (density < W(AIKEY::USE_CITYDEVELOP_METRO) && coins >= 2 && HandCount(h, CARDID::B02_CITY) > 0))
                              ? 100
                              : disable;
                break;
            case CARDID::C17_VENTURER:
                // Only when a trade gains something (no curse, within the
                // buying floor).
                special = VenturerPurge() >= 0 ? 100 : disable;
                break;
            default: break;
        }
        score += back + special;
        if (special > 0 && coins < d->ActivationCoin && needsCoins) *needsCoins = true;
    } else if (!card.Is(CARDTYPE::TERRITORY)) {
        score = W(AIKEY::MAIN_DISABLECARD);
    } else if (card.Is(CARDTYPE::SUCCESSION) && Owner->Princess) {
        // A succession territory (the royal colony) scores only when laid in
        // the buy phase: with a princess backed it is kept in the hand.
        score = std::min(W(AIKEY::MAIN_DISABLECARD), -1);
    }
    return score;
}

int CIntelligence::MainDecision() {
    if (!Owner || !Battle) return -1;
    if (Battle->Links <= 0) return FreeTerritory();
    std::fill(std::begin(InHand), std::end(InHand), 0);
    int coinsInHand = 0;
    for (const CardPtr& c : Owner->Hand) {
        if (c->Id >= 0 && c->Id < CARDID::MAX) ++InHand[c->Id];
        if (c->Data) coinsInHand += c->Data->Coin;
    }
    Summary[COINS_IN_HAND] = coinsInHand;
    const int n = static_cast<int>(Owner->Hand.size());
    if (n == 0) return -1;
    scratch_.resize(static_cast<std::size_t>(n));
    int* scores = scratch_.data();
    bool needsCoins = false;
    for (int i = 0; i < n; ++i) scores[i] = MainScore(*Owner->Hand[static_cast<std::size_t>(i)], &needsCoins);
    if (needsCoins)
        for (int i = 0; i < n; ++i) {
            const CCardData* d = Owner->Hand[static_cast<std::size_t>(i)]->Data;
            if (d && d->Coin > 0 && d->Link > 0) scores[i] += 1000;
        }
    return PickBest(scores, n, nullptr);
}

// With no link left a territory that costs none still gives its coins: the
// main phase ends only once none is left in the hand (a succession territory
// waits for the buy phase once a princess is backed).
int CIntelligence::FreeTerritory() const {
    for (int i = 0; i < static_cast<int>(Owner->Hand.size()); ++i) {
        const CCard& c = *Owner->Hand[static_cast<std::size_t>(i)];
        if (!c.Is(CARDTYPE::TERRITORY) || !c.Data || c.Data->LinkCost > 0) continue;
        if (c.Is(CARDTYPE::SUCCESSION) && Owner->Princess) continue;
        if (CCardEffect::Destination(c, *Battle, *Owner) != -1) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Buy phase

void CIntelligence::ScorePiles(int coins, int score[15]) const {
    const CBattle& b = *Battle;
    const int d = Discount();
    const bool princess = Owner->Princess != nullptr;
    const int est = Estimate();
    const int density = Density();
    const int round = b.RoundCounter;
    // The estimate has reached the rule's limit (in drop-out mode only a sure
    // accession stops the buying).
    auto reached = [&](int limit) { return (!b.DropOutMode || est >= 30) && est >= limit; };
    // A taxed pile costs one more: a pile is scored only when its price is
    // within the coins (the current player is this CPU: it decides in its own turn).
    auto affordable = [&](int slot) {
        const int price = b.PriceOf(slot);
        return price >= 0 && coins >= price;
    };

    for (int p = 0; p < 15; ++p) score[p] = (p < 14 && b.Supply[p].Cards.empty()) ? -1000000 : -1;

    if (coins >= 8 + d && affordable(SLOT::DUKE) && !reached(L(AIKEY::SEC_DUKE_PR)))
        score[SLOT::DUKE] += W(AIKEY::SEC_DUKE_PR);
    // Princesses differ in price: backing one is weighed once the cheapest
    // one left is affordable (with every princess at 6 this is the plain
    // "6 coins" rule).
    int princessPrice = -1;
    for (int slot = SLOT::PRINCESS_FIRST; slot < SLOT::COUNT; ++slot) {
        const int price = b.PriceOf(slot);
        if (price >= 0 && (princessPrice < 0 || price < princessPrice)) princessPrice = price;
    }
    if (!princess && BuyFlag == 0 && princessPrice >= 0 && coins >= princessPrice) {
        int n = 0;
        for (const CardPtr& c : Owner->Used)
            if (c->Is(CARDTYPE::TERRITORY) && c->Id != CARDID::B01_VILLAGE) ++n;
        for (int k = 0; k < 3; ++k) {
            if (n >= W(AIKEY::SEC_ALLOWNONVILLAGE01 + k) && L(AIKEY::SEC_ALLOWNONVILLAGE01 + k) >= round) {
                score[14] += W(AIKEY::SEC_PRINCESS_PR);
                break;
            }
        }
    }
    if (coins >= 6 + d) {
        if (princess && affordable(SLOT::ROYALMAID) && !reached(L(AIKEY::SEC_ROYALMAID_PR))) {
            score[SLOT::ROYALMAID] += W(AIKEY::SEC_ROYALMAID_PR);
        }
        if (density < L(AIKEY::SEC_METROPOLIS_PR) && affordable(SLOT::METROPOLIS))
            score[SLOT::METROPOLIS] += W(AIKEY::SEC_METROPOLIS_PR);
    } else if (coins >= 5 + d && princess && affordable(SLOT::COUNCILOR) && !reached(L(AIKEY::SEC_COUNCILER_PR))) {
        score[SLOT::COUNCILOR] += W(AIKEY::SEC_COUNCILER_PR);
    }
    if (coins >= 3 + d) {
        const int k = princess ? AIKEY::SEC_CITYAFTERPRINCESS_PR : AIKEY::SEC_CITY_PR;
        if (density < L(k) && affordable(SLOT::CITY)) score[SLOT::CITY] += W(k);
        if (!reached(L(AIKEY::SEC_ROYALMAID_PR)) && (princess || W(AIKEY::SEC_STARTBUYINGMAID) <= round) &&
            affordable(SLOT::ROYALMAID))
            score[SLOT::ROYALMAID] += W(AIKEY::SEC_ROYALMAID_PR);
    }
    for (int p = SLOT::MARKET_FIRST; p <= SLOT::MARKET_LAST; ++p) {
        const CCard* top = b.Supply[p].Top();
        if (!top || !top->Data || !affordable(p)) continue;
        if (top->Data->Link == 0 && Summary[SURPLUS_LINKS] < W(AIKEY::SEC_PATIENT_NOLINK)) continue;
        const int id = top->Id;
        const int w = BuyWeight(id), lim = BuyLimit(id);
        if (id == CARDID::C18_ALCHEMIST)
            score[p] += (lim - std::min(Owned[id], lim)) * w + 130;
        else if (id == CARDID::R01_TOBBELIN || id == CARDID::R02_CROWN)
            score[p] += w;
        else if (HasBuyKey(id) && Owned[id] < lim)
            score[p] += w;
        if (princess) score[p] = static_cast<int>(W(AIKEY::SEC_ACTIONAFTERPRINCESS_PR) / 100.0 * score[p]);
    }
}

int CIntelligence::LayIndex(int bestPile, int bestScore) const {
    long long points = 0;
    int k = -1, top = 0, blank = -1;
    for (int i = 0; i < static_cast<int>(Owner->Hand.size()); ++i) {
        const CCard& c = *Owner->Hand[static_cast<std::size_t>(i)];
        const int pt = c.Point();
        if (pt >= 0) points += pt;
        if (pt > top) {
            top = pt;
            k = i;
        }
        if (blank < 0 && pt == 0 && c.Is(CARDTYPE::SUCCESSION)) blank = i;
    }
    // Once the purchase is given up, a succession card without points is laid
    // too: it costs nothing more and leaves the Deck thinner.
    if (k < 0) return BuyFlag == 1 ? blank : -1;
    if (static_cast<long long>(Estimate()) * points * W(AIKEY::USE_CROWNCARD) >= bestScore || BuyFlag == 1) return k;
    // Laid points count now, bought ones only once drawn and laid in a later
    // buy phase: the hand's points are laid unless the succession card the
    // purchase would bring is worth more than twice as much.
    if (Owner->Points + points >= 20) return k;   // they bring the coronation now
    if (bestPile >= 0 && bestPile < SLOT::PRINCESS_FIRST) {
        const CCard* card = Battle->Supply[bestPile].Top();
        if (card && card->Point() > 0 && 2 * points >= card->Point()) return k;
    }
    return -1;
}

AIBuyChoice CIntelligence::BuyDecision() {
    AIBuyChoice choice;
    if (!Owner || !Battle) return choice;
    int score[15];
    ScorePiles(Battle->Coins, score);
    const int range = W(AIKEY::SEC_RANDAMIZER_RANGE);
    for (int p = 0; p < 15; ++p)
        if (score[p] >= 0) score[p] += CpuRand(2 * range) - range;
    int best = 0;
    int pick = PickBest(score, 15, &best);
    if (pick >= 0 && CpuRand(W(AIKEY::SEC_CONFUSE)) == 0) {
        score[pick] = 0;
        pick = PickBest(score, 15, &best);
    }
    choice.score = best;
    if (Owner->Princess && BuyFlag != 2) {
        const int k = LayIndex(pick, best);
        if (k >= 0) {
            choice.kind = AIBuyChoice::UseSuccession;
            choice.index = k;
            return choice;
        }
        if (BuyFlag == 1) return choice;   // End
    }
    if (pick >= 0) {
        choice.kind = AIBuyChoice::BuyPile;
        choice.index = pick;
    }
    return choice;
}

void CIntelligence::Evaluate(int coins, int* value, bool* lay) const {
    int score[15];
    ScorePiles(coins, score);
    int best = 0;
    const int pick = PickBest(score, 15, &best);
    *value = pick >= 0 ? std::max(best, 0) : 0;
    *lay = Owner->Princess && LayIndex(pick, best) >= 0;
}

// Coin counters are worth spending when they buy a better pile; a royal
// colony turns 3 coins into a point, worth half a royal maid's priority (a
// maid brings two points). When the buy phase will lay succession cards
// instead of buying, its coins are free for the colonies. A plan that would
// turn a purchase into laying is not taken.
CIntelligence::MainEndPlan CIntelligence::PlanMainEnd() const {
    MainEndPlan plan;
    const int counters = std::clamp(Owner->Counter[TOKEN::COIN], 0, 10);
    int colonies = 0;
    for (const CardPtr& d : Owner->Dependency)
        if (d->Id == CARDID::S01_ROYALCOLONY && !(d->Status & CARDSTATUS::USED_THIS_TURN)) ++colonies;
    if (counters == 0 && colonies == 0) return plan;
    const int coins = Battle->Coins;
    int base = 0;
    bool lay = false;
    Evaluate(coins, &base, &lay);
    if (lay) {
        for (int j = colonies; j >= 1; --j) {
            const int need = std::max(0, 3 * j - coins);
            if (need <= counters) return MainEndPlan{need, j};
        }
        return plan;
    }
    const int colonyValue = std::max(1, W(AIKEY::SEC_ROYALMAID_PR) / 2);
    int best = base;
    for (int k = 0; k <= counters; ++k)
        for (int j = 0; j <= colonies; ++j) {
            const int c = coins + k - 3 * j;
            if ((k == 0 && j == 0) || c < 0) continue;
            int value = 0;
            Evaluate(c, &value, &lay);
            if (lay) continue;
            value += j * colonyValue;
            if (value > best) {
                best = value;
                plan = MainEndPlan{k, j};
            }
        }
    return plan;
}

void CIntelligence::BuyStep() {
    Countdown = ThinkDelay;
    // Decide on the coins of the applied purchase, never on stale ones.
    if (EventsPending()) return;
    const AIBuyChoice choice = BuyDecision();
    // Laying succession cards stays the profile's choice; what to buy is
    // tried on copies of the game when this player looks ahead.
    if (Lookahead && BuyFlag != 1 && choice.kind != AIBuyChoice::UseSuccession && LookaheadBuy()) return;
    switch (choice.kind) {
        case AIBuyChoice::UseSuccession: {
            if (BuyFlag == 2) break;
            BuyFlag = 1;
            const CardPtr card = Owner->Hand[static_cast<std::size_t>(choice.index)];
            const int mode = CCardEffect::Destination(*card, *Battle, *Owner);
            if (mode == -1) {
                EndBuyPhase();   // it can never be used now: nothing else is left to do
                break;
            }
            CTurnActions(*Battle).RaiseUse(choice.index, mode);
            // Once one is laid every other succession card of the hand follows
            // (the purchase is given up): they go together, in hand order.
            for (int i = 0; i < static_cast<int>(Owner->Hand.size()); ++i) {
                const CCard& other = *Owner->Hand[static_cast<std::size_t>(i)];
                if (i == choice.index || !other.Is(CARDTYPE::SUCCESSION)) continue;
                const int to = CCardEffect::Destination(other, *Battle, *Owner);
                if (to != -1) CTurnActions(*Battle).RaiseUse(i, to);
            }
            break;
        }
        case AIBuyChoice::BuyPile: {
            if (BuyFlag == 1) break;
            int p = choice.index;
            const SupplyPile& pile = Battle->Supply[p];
            if (pile.Cards.empty() && p != SLOT::PRINCESS_FIRST + 1) {
                EndBuyPhase();
                break;
            }
            // Backing a princess goes to the princess pile worth most now
            // (of those it can pay for).
            if (p >= SLOT::PRINCESS_FIRST) p = ChoosePrincessPile();
            if (p < 0) {
                EndBuyPhase();
                break;
            }
            // The pile's price as the rules take it (a taxed pile costs one more).
            const int price = Battle->PriceOf(p);
            if (price < 0 || price > Battle->Coins) {
                EndBuyPhase();
                break;
            }
            CTurnActions(*Battle).RaiseBuy(p, price);
            BuyFlag = 2;
            if (p >= SLOT::PRINCESS_FIRST) EndBuyPhase();
            break;
        }
        default:
            EndBuyPhase();
            break;
    }
}

bool CIntelligence::LookaheadBuy() {
    const GameSource source = GameSource::Bound();
    const std::vector<LookaheadOption> options = LookaheadCandidates(*this, source, Owner->PlayerNumber, 3);
    if (options.size() < 2) return false;   // nothing to compare: buy as usual
    const int pick = LookaheadChoose(source, Owner->PlayerNumber, options, LookaheadBudget{}, CpuRandom());
    if (pick < 0) return false;
    ++LookaheadChoices;
    LookaheadMakePurchase(*Battle, options[static_cast<std::size_t>(pick)]);
    return true;
}

void CIntelligence::EndBuyPhase() {
    if (State != 3) return;
    CTurnActions(*Battle).EndPhase();
    Countdown = EndWait;
    State = 4;
}

// ---------------------------------------------------------------------------
// The rest of the turn

void CIntelligence::Phase2Step() {
    BuyFlag = 0;
    if (Owner->Ability != 0 && Owner->Bonus[2] > 0)
        CBattle::Raise(EVKIND::COUNTER, Owner->PlayerNumber, TOKEN::DEBT, 4 * Owner->Bonus[2], RelayCodeOf(EVKIND::COUNTER));
    CBattle::Raise(EVKIND::CLEANUP, -1, -1, -1, RelayCodeOf(EVKIND::CLEANUP));
    CTurnActions(*Battle).EndPhase();
    State = 5;
}

void CIntelligence::Phase3Step() {
    CTurnActions(*Battle).EndPhase();
    State = 6;
}

void CIntelligence::EndTurnStep() {
    const CMessageQueues& q = Queues();
    if ((!q.Empty(kMainQueue) || !q.Empty(kMainDelayed)) && ++endTurnWait_ < kEndTurnDrainFrames) return;
    endTurnWait_ = 0;
    const int points = Owner->Points;
    int declaration = 1;
    if (points >= 30) declaration = 2;
    else if (points < 20) declaration = 0;
    else if (Battle->DropOutMode) declaration = 0;
    // The checksum is carried for the other machines to compare with theirs;
    // a local-only game has none.
    const INetwork* net = World().Network();
    const bool others = net && net->Active() && !net->LocalOnly();
    Battle->RaiseEndTurn(Owner->PlayerNumber, declaration, others);
    State = 7;
    BuyFlag = 0;
    DuchessTargets.clear();
}

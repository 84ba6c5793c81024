// What the computer player makes of its cards: what a card is worth to it,
// when it may still purge one (the buying floor), which princess it backs and
// when it uses her ability. Every judgement is deterministic for a game;
// only ties between princesses draw from the computer's own generator.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "ai/Intelligence.h"
#include "app/MessageQueue.h"
#include "rules/Battle.h"
#include "rules/CardEf_Util.h"
#include "rules/EventKinds.h"
#include "rules/Game.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {

// The buying floor. A purge or exile must leave the cards the CPU will go on
// drawing able to make a hand that buys a duke: at least six of them, holding
// at least 8 coins of coin value (value 11) in all. Those cards are the Hand,
// Used, Deck, Discard and kept cards, without the succession cards (they are
// laid into the Domain sooner or later) and the curses (they never help a
// hand); and while no princess is backed, without the three territories of
// most cost, which the backing may move into the Dependency. A purge that
// takes neither a counted card nor a coin (a curse, an apprentice maid) is
// always allowed.
constexpr int kFloorCards = 6;
constexpr int kFloorCoins = 8;

int CoinValue(const CCard& c) { return c.Data ? std::max(0, c.Data->Value11) : 0; }

// Succession points gained now count fully; the ones a card brings into the
// Deck are discounted (they still have to be drawn and laid): 7 tenths.
constexpr int kLaterPoint = 7;

}  // namespace

// ---------------------------------------------------------------------------
// Worth

int CIntelligence::Worth(const CCard& card) const {
    const int like = Like(card.Id);
    if (like != 0) return like;
    const CCardData* d = card.Data;
    if (!d) return 0;
    if (card.Is(CARDTYPE::CURSE)) return -300;
    if (card.Id == CARDID::B04_MOPSY) return -50;
    if (card.Is(CARDTYPE::SUCCESSION)) return 50 * d->Point + (card.Is(CARDTYPE::TERRITORY) ? 40 * d->Value11 : 0);
    if (card.Is(CARDTYPE::ACTION)) return 10 + 20 * d->Cost;
    if (card.Is(CARDTYPE::TERRITORY)) return 40 * d->Value11;
    return 0;
}

int CIntelligence::PurgeValue(const CCard& card) const {
    const int worth = Worth(card);
    if (worth < 0) return -worth;
    // A village thins a rich deck (the main decision plays the donation for it).
    if (card.Id == CARDID::B01_VILLAGE && Density() > 100) return 10;
    return 0;
}

bool CIntelligence::MayPurge(const std::vector<const CCard*>& cards) const {
    if (!Owner) return false;
    auto counted = [](const CCard& c) { return !c.Is(CARDTYPE::SUCCESSION | CARDTYPE::CURSE); };
    // The counted cards left after the purge, as (cost, coin value).
    std::vector<std::pair<int, int>> left;
    int lostCards = 0, lostCoins = 0;
    auto add = [&](const CCard& c) {
        if (!counted(c)) return;
        if (std::find(cards.begin(), cards.end(), &c) != cards.end()) {
            ++lostCards;
            lostCoins += CoinValue(c);
            return;
        }
        left.emplace_back(c.Is(CARDTYPE::TERRITORY) ? c.Cost() : -1, CoinValue(c));
    };
    for (const Pile* pile : {&Owner->Hand, &Owner->Used, &Owner->Deck, &Owner->Discard})
        for (const CardPtr& c : *pile) add(*c);
    for (const CardPtr& c : Owner->Exiled)
        if (c->Status & CARDSTATUS::KEPT) add(*c);
    if (lostCards == 0 && lostCoins == 0) return true;
    if (!Owner->Princess) {
        // The backing takes the territories of most cost (-1: not a territory).
        std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int i = 0; i < 3 && !left.empty() && left.front().first >= 0; ++i) left.erase(left.begin());
    }
    int coins = 0;
    for (const auto& c : left) coins += c.second;
    if (lostCards > 0 && static_cast<int>(left.size()) < kFloorCards) return false;
    return lostCoins == 0 || coins >= kFloorCoins;
}

int CIntelligence::VenturerPurge() const {
    if (!Owner || !Battle) return -1;
    int pick = -1, bestGain = 0;
    for (int i = 0; i < static_cast<int>(Owner->Hand.size()); ++i) {
        const CCard& h = *Owner->Hand[static_cast<std::size_t>(i)];
        // The rules never let the venturer take a curse; the buying floor keeps the rest.
        if (h.Is(CARDTYPE::CURSE) || !MayPurge({&h})) continue;
        int gain = PurgeValue(h);
        const int slot = VenturerGain(h);
        if (slot >= 0) gain = std::max(gain, Worth(*Battle->Supply[slot].Top()) - Worth(h));
        if (gain > 0 && gain >= bestGain) pick = i, bestGain = gain;
    }
    return pick;
}

int CIntelligence::VenturerGain(const CCard& given) const {
    if (!Battle) return -1;
    const int limit = given.Cost() + 2;
    const bool keepCoins = given.Is(CARDTYPE::TERRITORY) && Density() <= 100;
    int pick = -1, best = 0;
    for (int slot = 0; slot <= SLOT::COUNCILOR; ++slot) {
        const CCard* top = Battle->Supply[slot].Top();
        if (!top || top->Cost() > limit || (keepCoins && !top->Is(CARDTYPE::TERRITORY))) continue;
        const int w = Worth(*top);
        if (w > best) pick = slot, best = w;
    }
    return pick;
}

// ---------------------------------------------------------------------------
// The princess to back

namespace {

// Turns the CPU may still expect: the points the leader still lacks to 26 (a
// coronation that stands) at two a turn, between 2 and 12.
int TurnsAhead(const CIntelligence& ai) {
    int lead = ai.Estimate();
    for (const auto& p : World().Players)
        if (p.get() != ai.Owner) lead = std::max(lead, p->Points);
    return std::clamp((26 - lead) / 2, 2, 12);
}

}  // namespace

int CIntelligence::PrincessScore(int princessId) const {
    if (!Owner || !Battle) return 0;
    const int turns = TurnsAhead(*this);
    switch (princessId) {
        case CARDID::P01_SELVETTA: return 60;   // six points, laid already
        case CARDID::P02_TAMSIEL: {             // up to five royal maids of two points
            const int maids = std::min<int>(5, static_cast<int>(Battle->Supply[SLOT::ROYALMAID].Cards.size()));
            return 2 * kLaterPoint * maids;
        }
        case CARDID::P03_PIPOLIN: return 6 * turns;   // a coin off every purchase ahead, and cheaper points
        case CARDID::P04_YARROWEN: {                  // an action card back into the hand each turn
            int actions = 0;
            for (const Pile* pile : {&Owner->Hand, &Owner->Used, &Owner->Deck, &Owner->Discard})
                for (const CardPtr& c : *pile)
                    if (c->Is(CARDTYPE::ACTION) && Worth(*c) > 0) ++actions;
            return turns * std::min(actions, 5) * 6 / 5;
        }
        case CARDID::P05_ODESTINE: {   // the two cards of cost 5 or less the backing gains
            int picks[2];
            OdestinePicks(picks);
            int value = 0;
            for (int slot : picks) {
                const CCard* top = slot >= 0 ? Battle->Supply[slot].Top() : nullptr;
                if (!top) continue;
                value += top->Point() > 0 ? kLaterPoint * top->Point() : std::max(0, Worth(*top)) / 10;
            }
            return value;
        }
        case CARDID::P06_NELLANDVANE: {   // an extra turn per princess backed, hers included
            int backed = 1;
            for (const auto& p : World().Players)
                if (p.get() != Owner && p->Princess) ++backed;
            return 25 * backed;
        }
        case CARDID::P07_SORREL: {   // two cards made into a better one, each turn
            int offered = 0;
            for (const Pile* pile : {&Owner->Hand, &Owner->Used, &Owner->Deck, &Owner->Discard})
                for (const CardPtr& c : *pile)
                    if (!c->Is(CARDTYPE::TERRITORY | CARDTYPE::CURSE)) ++offered;
            return offered >= 4 ? 3 * turns : turns;
        }
        default: return 0;
    }
}

int CIntelligence::ChoosePrincessPile() {
    if (!Battle) return -1;
    int best = INT_MIN;
    std::vector<int> tied;
    for (int slot = SLOT::PRINCESS_FIRST; slot < SLOT::COUNT; ++slot) {
        const CCard* top = Battle->Supply[slot].Top();
        const int price = Battle->PriceOf(slot);
        if (!top || price < 0 || price > Battle->Coins) continue;   // only one it can pay for
        const int score = PrincessScore(top->Id);
        if (score > best) {
            best = score;
            tied.clear();
        }
        if (score == best) tied.push_back(slot);
    }
    if (tied.empty()) return -1;
    if (tied.size() == 1) return tied[0];
    return tied[static_cast<std::size_t>(CpuRand(static_cast<int>(tied.size()) - 1))];
}

void CIntelligence::OdestinePicks(int picks[2]) const {
    picks[0] = picks[1] = -1;
    std::vector<int> s;
    for (int slot = 0; slot <= SLOT::DUKE; ++slot) {
        const CCard* top = Battle->Supply[slot].Top();
        s.push_back((top && top->Cost() <= 5) ? Worth(*top) : -1);
    }
    picks[0] = PickBest(s.data(), static_cast<int>(s.size()));
    if (picks[0] < 0) return;
    s[static_cast<std::size_t>(picks[0])] = 0;
    // The same pile twice only while it holds two cards, as for a person.
    if (Battle->Supply[picks[0]].Cards.size() < 2) s[static_cast<std::size_t>(picks[0])] = -1;
    picks[1] = PickBest(s.data(), static_cast<int>(s.size()));
}

// ---------------------------------------------------------------------------
// The princess's ability

CIntelligence::YarrowenChoice CIntelligence::ChooseYarrowen() const {
    YarrowenChoice choice;
    const CBattle& b = *Battle;
    const int take = YarrowenTake();
    if (take < 0) return choice;
    const int takeWorth = Worth(*Owner->Discard[static_cast<std::size_t>(take)]);
    // The hand card worth least that the rules let go (never a curse).
    int drop = -1, dropWorth = INT_MAX, actions = 0;
    for (int i = 0; i < static_cast<int>(Owner->Hand.size()); ++i) {
        const CCard& c = *Owner->Hand[static_cast<std::size_t>(i)];
        if (c.Is(CARDTYPE::ACTION)) ++actions;
        if (c.Is(CARDTYPE::CURSE)) continue;
        const int w = Worth(c);
        if (w < dropWorth) drop = i, dropWorth = w;
    }
    if (drop < 0 || dropWorth >= takeWorth) return choice;
    if (Owner->Hand[static_cast<std::size_t>(drop)]->Is(CARDTYPE::ACTION)) --actions;
    // The card taken must find a link: a free one, or links of its own.
    const CCard& taken = *Owner->Discard[static_cast<std::size_t>(take)];
    if (b.Links <= actions && taken.Data->Link < 1) return choice;
    choice.hand = drop;
    choice.discard = take;
    return choice;
}

int CIntelligence::YarrowenTake() const {
    // The action card worth most in the Discard, if a link can still use it.
    int take = -1, takeWorth = 0;
    for (int i = 0; i < static_cast<int>(Owner->Discard.size()); ++i) {
        const CCard& c = *Owner->Discard[static_cast<std::size_t>(i)];
        if (!c.Is(CARDTYPE::ACTION) || !c.Data || Battle->Links < c.Data->LinkCost) continue;
        const int w = Worth(c);
        if (w > 0 && w >= takeWorth) take = i, takeWorth = w;
    }
    return take;
}

int CIntelligence::SorrelSlot(int cost) const {
    int slot = -1, slotWorth = 0;
    for (int s = 0; s <= SLOT::DUKE; ++s) {
        const CCard* top = Battle->Supply[s].Top();
        if (!top || top->Cost() != cost) continue;
        if (slot < 0 || Worth(*top) >= slotWorth) slot = s, slotWorth = Worth(*top);
    }
    return slot;
}

CIntelligence::SorrelChoice CIntelligence::ChooseSorrel() const {
    SorrelChoice choice;
    const Pile& hand = Owner->Hand;
    const int n = static_cast<int>(hand.size());
    int bestGain = 0;
    for (int i = 0; i < n; ++i) {
        const CCard& a = *hand[static_cast<std::size_t>(i)];
        if (a.Is(CARDTYPE::TERRITORY | CARDTYPE::CURSE)) continue;
        for (int j = i + 1; j < n; ++j) {
            const CCard& c = *hand[static_cast<std::size_t>(j)];
            if (c.Is(CARDTYPE::TERRITORY | CARDTYPE::CURSE) || c.Id == a.Id) continue;
            const int slot = SorrelSlot(a.Cost() + c.Cost() - 1);
            if (slot < 0) continue;
            const int slotWorth = Worth(*Battle->Supply[slot].Top());
            const int gain = slotWorth - Worth(a) - Worth(c);
            if (gain <= bestGain || !MayPurge({&a, &c})) continue;
            bestGain = gain;
            choice = SorrelChoice{i, j, slot};
        }
    }
    return choice;
}

bool CIntelligence::UsePrincessAbility() {
    if (abilityRaised_ || !Owner || !Owner->Princess || !Battle || Battle->Phase != PHASE::MAIN) return false;
    const int me = Owner->PlayerNumber;
    const int id = Owner->PrincessId();
    // The records of a person's use of a once-a-turn ability begin alike: the flag, the line.
    auto spend = [&](const char* name) {
        cardfx::Raise(EVKIND::ABILITY_FLAGS, me, ABILITY::PRINCESS_USED);
        cardfx::LogAll(me, id, Owner->Name + "が" + name + "の能力を使いました。");
    };
    const bool onceUsed = (Owner->Ability & ABILITY::PRINCESS_USED) != 0;
    if (id == CARDID::P04_YARROWEN && !onceUsed) {
        const YarrowenChoice c = ChooseYarrowen();
        if (c.hand < 0) return false;
        // Then the hand card discarded and the action card taken back.
        spend("ヤロウェン");
        cardfx::Raise(EVKIND::HAND_TO_DISCARD, me, Owner->Hand[static_cast<std::size_t>(c.hand)]->Serial, -1);
        cardfx::Raise(EVKIND::DISCARD_TO_HAND, me, Owner->Discard[static_cast<std::size_t>(c.discard)]->Serial);
    } else if (id == CARDID::P07_SORREL && !onceUsed) {
        const SorrelChoice c = ChooseSorrel();
        if (c.first < 0) return false;
        // Then the two cards purged and the card of their cost less one taken into the hand.
        spend("ソレル");
        cardfx::Raise(EVKIND::PURGE, me, Owner->Hand[static_cast<std::size_t>(c.first)]->Serial, 0);
        cardfx::Raise(EVKIND::PURGE, me, Owner->Hand[static_cast<std::size_t>(c.second)]->Serial, 0);
        cardfx::Raise(EVKIND::GAIN_TO_HAND, me, c.slot, 0);
    } else if (id == CARDID::P06_NELLANDVANE) {
        // An extra turn is worth taking whenever the twins still can give one.
        if (Owner->Ability & (ABILITY::EXTRA_TURN | ABILITY::IN_EXTRA_TURN)) return false;
        if (Owner->Princess->Counter < 1 || Queues().Contains(EVKIND::NELLANDVANE)) return false;
        cardfx::Raise(EVKIND::NELLANDVANE, me);
    } else {
        return false;
    }
    abilityRaised_ = true;
    return true;
}

/*
 * Manages one player's card piles and turn bookkeeping: drawing, discarding and revealing from the
 * Deck, reshuffling Discard under it, end-of-turn cleanup, moving, playing and gaining cards,
 * backing a princess, keeping and recalling cards, lookups by serial, point totals and pile
 * statistics. Cards are shared pointers held in the piles that PileOf maps from numeric codes, and
 * a card moves by being erased from one pile and pushed onto another. Shuffles are seeded only
 * from the battle's turn counter and seed plus the player number, so equal inputs give the same
 * order. Most steps that change piles also post view events, write action-log or game-record
 * lines, and bump counters in the result record when Result finds one.
 */
#include "rules/GamePlayer.h"

#include <algorithm>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/Random.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

// The destructor is defined here, where ai/Intelligence.h is included, because the header only
// forward-declares CIntelligence and the unique_ptr needs the complete type to delete it.
CGamePlayer::CGamePlayer() = default;
CGamePlayer::~CGamePlayer() = default;

namespace {

// Shuffles a pile the same way on every machine: seed, stable sort by serial,
// then for i = 1 .. n-1 swap element i with a uniform draw from 0..i.
void SeededShuffle(Pile& pile, std::uint32_t seed) {
    plat::ShuffleRandom rnd(seed);
    // Sorting by serial first makes the result independent of the pile's previous order; the
    // stable sort keeps cards with equal serials in their current relative order.
    std::stable_sort(pile.begin(), pile.end(), [](const CardPtr& a, const CardPtr& b) { return a->Serial < b->Serial; });
    for (int i = 1; i < static_cast<int>(pile.size()); ++i) {
        const int j = rnd.Uniform(i);
        std::swap(pile[i], pile[j]);
    }
    // Every status bit is cleared, so KNOWN marks do not survive a shuffle.
    for (auto& c : pile) c->Status = 0;
}

// The seed is turn*397 + player*281 + battle seed, computed in int and then cast. For example,
// turn 3, player 2 and seed 10 give 1191 + 562 + 10 = 1763. With no battle, only player*281
// remains.
std::uint32_t ShuffleSeed(int playerNumber) {
    const CBattle* b = World().Battle.get();
    const int turn = b ? b->TurnCounter : 0;
    const int seed = b ? b->Seed : 0;
    return static_cast<std::uint32_t>(turn * 397 + playerNumber * 281 + seed);
}

}  // namespace

void ShufflePileSeeded(Pile& pile, std::uint32_t seed) { SeededShuffle(pile, seed); }

// Codes 4 and KEPT, plus any other in-range code not listed in the switch, map to Exiled. A
// negative code or one above KEPT warns and falls back to Hand.
Pile& CGamePlayer::PileOf(int code) {
    switch (code) {
        case PILE::HAND: return Hand;
        case PILE::USED: return Used;
        case PILE::DECK: return Deck;
        case PILE::DISCARD: return Discard;
        case PILE::DEPENDENCY: return Dependency;
        case PILE::DOMAIN: return Domain;
        default: break;
    }
    if (code > PILE::KEPT || code < 0) {
        WarnBox("不正なパイルの指定です");
        return Hand;
    }
    return Exiled;
}

// Only player numbers 1..4 index the save's results, offset by one: player 3 uses Results[2]. Any
// other number gives null, and every caller checks for that before counting.
PlayerResultRecord* CGamePlayer::Result() {
    if (PlayerNumber < 1 || PlayerNumber > 4) return nullptr;
    return &Save().Results[PlayerNumber - 1];
}

void CGamePlayer::Draw(bool newHand) {
    // An empty Deck first pulls in the shuffled Discard. If both piles were empty, nothing is
    // drawn and no view event or count follows.
    if (Deck.empty()) Reshuffle();
    if (Deck.empty()) return;
    CardPtr card = std::move(Deck.back());
    Deck.pop_back();
    // The screen shows the card come from the Deck; a whole new hand comes slower.
    const int serial = card->Serial;
    Hand.push_back(std::move(card));
    Queues().PostView(EVKIND::VIEW_DRAWN, PlayerNumber, serial, newHand ? 1 : 0);
    if (PlayerResultRecord* r = Result()) ++r->draw_count;
}

// Each of the five draws is flagged as part of a new hand. If Deck and Discard run out partway
// through, the remaining calls draw nothing.
void CGamePlayer::DrawFive() {
    for (int i = 0; i < 5; ++i) Draw(true);
}

// Position counts from the top, which is the back of the vector: with five cards, position 2 takes
// index 3. A reshuffle puts the Discard underneath, so the current top cards keep their places. A
// result of 0 means the Deck stayed too short and nothing moved.
int CGamePlayer::DiscardDeckTop(int position) {
    const int Index = position;
    VM_ASSERT(Index>0);
    if (static_cast<int>(Deck.size()) < position) Reshuffle();
    if (static_cast<int>(Deck.size()) < position) return 0;
    const auto it = Deck.end() - position;
    CardPtr card = std::move(*it);
    Deck.erase(it);
    const int id = card->Id;
    Discard.push_back(std::move(card));
    return id;
}

void CGamePlayer::DiscardDeckTops(int count) {
    const int Amount = count;
    VM_ASSERT(Amount>0);
    // The loop stops at the first empty result, so fewer than count lines may be recorded.
    for (int i = 0; i < count; ++i) {
        const int id = DiscardDeckTop(1);
        if (id == 0) break;
        RecordLine(gamerecord::kCodeDeckDiscarded, id, PlayerNumber, "%sの山札のカードが捨て札になりました。",
                               Name.c_str());
    }
}

void CGamePlayer::RevealDeckTop(int count) {
    const int Amount = count;
    VM_ASSERT(Amount>0);
    // After any reshuffle, n is clipped to the Deck size. With two cards left, count 3 and an
    // empty Discard, both cards are marked known.
    if (static_cast<int>(Deck.size()) < count) Reshuffle();
    const int n = std::min<int>(count, static_cast<int>(Deck.size()));
    for (int i = 0; i < n; ++i) Deck[Deck.size() - 1 - i]->Status |= CARDSTATUS::KNOWN;
}

void CGamePlayer::HideDeckTop(int count) {
    const int Amount = count;
    VM_ASSERT(Amount>0);
    // This mirrors RevealDeckTop, clearing the KNOWN bit on the same top n cards.
    if (static_cast<int>(Deck.size()) < count) Reshuffle();
    const int n = std::min<int>(count, static_cast<int>(Deck.size()));
    for (int i = 0; i < n; ++i) Deck[Deck.size() - 1 - i]->Status &= ~CARDSTATUS::KNOWN;
}

// The deck and discard shuffles share the seed formula, so two shuffles by the same player in one
// turn use the same seed.
void CGamePlayer::ShuffleDeck() { SeededShuffle(Deck, ShuffleSeed(PlayerNumber)); }

void CGamePlayer::ShuffleDiscard() { SeededShuffle(Discard, ShuffleSeed(PlayerNumber)); }

void CGamePlayer::Reshuffle() {
    const CBattle* b = World().Battle.get();
    // Under the SAMURAI battle flag, exiled cards carrying REMOVED rejoin the Discard before it is
    // shuffled. All other exiled cards, including kept ones, stay where they are.
    if (b && (b->Flags & BATTLEFLAG::SAMURAI)) {
        // Cards removed from the game come back into play.
        for (auto it = Exiled.begin(); it != Exiled.end();) {
            if ((*it)->Status & CARDSTATUS::REMOVED) {
                Discard.push_back(std::move(*it));
                it = Exiled.erase(it);
            } else {
                ++it;
            }
        }
    }
    ShuffleDiscard();
    // The shuffled Discard is inserted at the front, which is the bottom of the Deck, so cards
    // already in the Deck stay on top.
    Deck.insert(Deck.begin(), std::make_move_iterator(Discard.begin()), std::make_move_iterator(Discard.end()));
    Discard.clear();
    // This count is bumped on every call, including calls where both piles were empty.
    if (PlayerResultRecord* r = Result()) ++r->reshuffle_count;
}

void CGamePlayer::Cleanup() {
    CBattle* b = World().Battle.get();
    // The hand-to-discard views are posted only for the local player, and they must be posted
    // before the Hand is emptied below.
    if (b && b->LocalPlayer == this)
        for (const auto& c : Hand) Queues().PostView(EVKIND::VIEW_HAND_TO_DISCARD, c->Image(), c->Serial, 1);
    // Used cards lose their State and their Keep and Branch links before joining the Discard. They
    // go ahead of the hand cards, which fixes the Discard order.
    for (auto& c : Used) {
        c->State = 0;
        c->Keep = nullptr;
        c->Branch = nullptr;
        Discard.push_back(std::move(c));
    }
    for (auto& c : Hand) Discard.push_back(std::move(c));
    // Both piles now hold moved-from null pointers, so they are cleared rather than left for later
    // scans.
    Used.clear();
    Hand.clear();
    // This clears the mark on every Discard card, including cards discarded earlier in the game.
    for (auto& c : Discard) c->Status &= ~CARDSTATUS::KNOWN;
}

void CGamePlayer::EndTurnReset() {
    Ability = 0;
    for (auto& c : Dependency) c->Status &= ~CARDSTATUS::USED_THIS_TURN;
    Bonus[0] = Bonus[1] = Bonus[2] = 0;
}

// Returns -1 for a null card or a card not found in from. A bad code goes through PileOf's warning
// and acts on Hand.
int CGamePlayer::MoveCard(const CardPtr& card, int from, int to) {
    if (!card) return -1;
    Pile& src = PileOf(from);
    const auto it = std::find(src.begin(), src.end(), card);
    if (it == src.end()) return -1;
    CardPtr keep = card;   // the pile may hold the last reference
    src.erase(it);
    PileOf(to).push_back(std::move(keep));
    return 0;
}

int CGamePlayer::PlayCard(const CardPtr& card, int destination) {
    if (!card) return -1;
    CardPtr hold = card;
    // A negative destination leaves the card where it is and tells UseCard that the use comes from
    // an effect. Otherwise the card must be in Hand, or the play fails with -1.
    if (destination >= 0) {
        if (MoveCard(hold, PILE::HAND, destination) < 0) return -1;
        if (destination == PILE::USED) ActionLog().AddCard(PlayerNumber, hold->Image(), PlayerNumber, 2, hold->Serial);
    }
    const int result = UseCard(destination < 0, hold);
    // A failed use skips the recount and all logging and statistics.
    if (result < 0) return result;
    CountPoints();
    PlayerResultRecord* r = Result();
    if (r && hold->Is(CARDTYPE::ATTACK)) ++r->use_attack_count;
    // Dependency and Domain placements are logged after CountPoints, so the record line shows the
    // updated Points.
    if (destination == PILE::DEPENDENCY || destination == PILE::DOMAIN) {
        ActionLog().Log("%sは%sを直轄地にセットしました...", Name.c_str(), hold->Name());
        ActionLog().AddCard(PlayerNumber, hold->Image(), PlayerNumber, 2, hold->Serial);
        RecordLine(gamerecord::kCodeDomainSet, hold->Id, PlayerNumber,
                               "%sを直轄地にセットしました。現在の継承点：%d", hold->Name(), Points);
    }
    return result;
}

void CGamePlayer::GainCard(const CardPtr& card, int destination, bool free) {
    if (!card) return;
    // A princess never enters a pile; it is handed to BackPrincess, which does its own result
    // counting.
    if (card->Is(CARDTYPE::PRINCESS)) {
        BackPrincess(card);
        return;
    }
    if (destination == PILE::HAND) {
        Hand.push_back(card);
    } else if (destination == PILE::DECK) {
        card->Status |= CARDSTATUS::KNOWN;
        Deck.insert(Deck.begin(), card);
    } else {
        Discard.push_back(card);
        RecordLine(gamerecord::kCodeOther, card->Id, PlayerNumber, "%sは%sを%sしました。", Name.c_str(),
                               card->Name(), free ? "獲得" : "購入");
    }
    // A mining town adds two MINE counters, then recounts so that CounterKinds sees the change.
    if (card->Id == CARDID::C24_MININGTOWN) {
        Counter[TOKEN::MINE] += 2;
        CountPoints();
        RecordLine(gamerecord::kCodeOther, card->Id, PlayerNumber, "[鉱山]カウンターが2つ増えました。");
        ActionLog().Log("[鉱山]カウンターが2つ増えました...");
    }
    // buy_count rises for every gain, free or paid. buy_inheritance_turn stores the round of the
    // first gained succession card and is left alone after that.
    if (PlayerResultRecord* r = Result()) {
        ++r->buy_count;
        const CBattle* b = World().Battle.get();
        if (card->Is(CARDTYPE::SUCCESSION) && r->buy_inheritance_turn == 0 && b) r->buy_inheritance_turn = b->RoundCounter;
    }
}

void CGamePlayer::BackPrincess(const CardPtr& princessCard) {
    // A second backing is fatal. After that check, a missing battle or card simply returns.
    if (Princess) FatalExit("二重姫購入です");
    CBattle* b = World().Battle.get();
    if (!b || !princessCard) return;
    Princess = b->CreateCard(princessCard->Id);
    if (!Princess) return;
    const int id = Princess->Id;
    // Because Princess is already set, the count includes this player. With two other players
    // already backed, the counter becomes 3.
    if (id == CARDID::P06_NELLANDVANE) {
        int backed = 0;
        for (const auto& p : World().Players)
            if (p->Princess) ++backed;
        Princess->Counter = backed;
    }
    // Up to three territories move from Used to Dependency, the most expensive first.
    for (int moved = 0; moved < 3; ++moved) {
        int best = -1;
        for (int i = 0; i < static_cast<int>(Used.size()); ++i) {
            if (!Used[i]->Is(CARDTYPE::TERRITORY)) continue;
            // The strict greater-than keeps the earliest of equally costly territories. Each pass
            // picks again from what remains in Used.
            if (best < 0 || Used[i]->Cost() > Used[best]->Cost()) best = i;
        }
        if (best < 0) break;
        // For Odestine, the moving stops as soon as the dearest remaining territory is a village.
        if (id == CARDID::P05_ODESTINE && Used[best]->Id == CARDID::B01_VILLAGE) break;
        CardPtr c = std::move(Used[best]);
        Used.erase(Used.begin() + best);
        c->Keep = nullptr;
        c->Branch = nullptr;
        Dependency.push_back(std::move(c));
    }
    CountPoints();
    RecordLine(gamerecord::kCodePrincessBacked, id, PlayerNumber, "%sを擁立しました！", Princess->Name());
    if (PlayerResultRecord* r = Result()) {
        // The piles as they stand at the backing; the princess counts as a gained card.
        PileStatistics t{};
        TotalStatistics(&t);
        r->sup_deck_count = t.deck_count;
        r->sup_action_count = t.action_count;
        r->sup_attack_count = t.attack_count;
        r->sup_defense_count = t.defense_count;
        r->sup_field_count = t.field_count;
        r->sup_inheritance_count = t.inheritance_count;
        r->sup_curse_count = t.curse_count;
        r->sup_coin_average = t.coin_average;
        r->sup_inner_inheritance_point = t.inner_inheritance_point;
        r->supporting_turn = b->RoundCounter;
        r->sup_points = Points;
        ++r->buy_count;
    }
    // The on-backing requests of Tamsiel and Odestine, in a turn of the local human.
    if (b->LocalTurn && b->CurrentPlayer == this && !PlayedByAi()) {
        if (id == CARDID::P02_TAMSIEL) Queues().Post(EVKIND::TAMSIEL, PlayerNumber, 0, 0);
        if (id == CARDID::P05_ODESTINE) Queues().Post(EVKIND::ODESTINE, PlayerNumber, 0, 0);
    } else if (World().DecidesFor(*this) &&
               (id == CARDID::P02_TAMSIEL || id == CARDID::P05_ODESTINE)) {
        Intelligence->EffectCard(Princess);
    }
}

// The match is on pointer identity against each Dependency card's raw Keep pointer, and the result
// is the first matching position.
int CGamePlayer::KeeperOf(const CCard* card) const {
    if (!card) return -1;
    for (int i = 0; i < static_cast<int>(Dependency.size()); ++i)
        if (Dependency[i]->Keep == card) return i;
    return -1;
}

int CGamePlayer::KeepCard(int handIndex, int dependencyPosition) {
    if (handIndex < 0 || handIndex >= static_cast<int>(Hand.size())) return -1;
    if (dependencyPosition < 0 || dependencyPosition >= static_cast<int>(Dependency.size())) return -1;
    // A shared pointer is copied before the erase, so the card survives when it leaves Hand.
    CardPtr card = Hand[handIndex];
    CCard* dep = Dependency[dependencyPosition].get();
    if (dep->Keep) {
        // Rearrange the kept cards so that each Dependency card keeps at most
        // one card no dearer than itself, leaving this position free.
        std::vector<CCard*> kept;
        for (auto& d : Dependency)
            if (d->Keep) kept.push_back(d->Keep);
        // The greedy reassignment takes the dearest kept card first and gives it the cheapest free
        // Dependency card whose cost is at least its own, skipping the target position. For
        // example, with costs [3,5,7], target 0 keeping cost 2 and position 2 keeping cost 4: the
        // 4 goes to position 1 and the 2 goes to position 2, which frees position 0.
        std::stable_sort(kept.begin(), kept.end(), [](CCard* a, CCard* b) { return a->Cost() > b->Cost(); });
        std::vector<CCard*> assign(Dependency.size(), nullptr);
        bool ok = true;
        for (CCard* k : kept) {
            int best = -1;
            for (int i = 0; i < static_cast<int>(Dependency.size()); ++i) {
                if (i == dependencyPosition || assign[i] || Dependency[i]->Cost() < k->Cost()) continue;
                if (best < 0 || Dependency[i]->Cost() < Dependency[best]->Cost()) best = i;
            }
            if (best < 0) {
                ok = false;
                break;
            }
            assign[best] = k;
        }
        // On failure, no Keep pointer has been changed yet, so the piles stay as they were.
        if (!ok) {
            ReportFatal("CGamePlayer::KeepCard", __LINE__, "モプシーがキープの整理に失敗しました");
            return -1;
        }
        for (int i = 0; i < static_cast<int>(Dependency.size()); ++i) Dependency[i]->Keep = assign[i];
    }
    card->Status |= CARDSTATUS::KEPT;
    Hand.erase(Hand.begin() + handIndex);
    // Exiled owns the kept card, and the Dependency card holds only a raw pointer to it.
    Exiled.push_back(card);
    dep->Keep = card.get();
    ActionLog().Log("%sは%sをキープしました...", Name.c_str(), card->Name());
    RecordLine(gamerecord::kCodeKept, card->Id, PlayerNumber, "カードをキープしました。");
    if (PlayerResultRecord* r = Result()) ++r->keep_count;
    return 0;
}

int CGamePlayer::RecallCard(int dependencyPosition) {
    CCard* kept = nullptr;
    if (dependencyPosition >= 0 && dependencyPosition < static_cast<int>(Dependency.size()))
        kept = Dependency[dependencyPosition]->Keep;
    if (!kept) {
        WarnBox("指定したキープが見当たりません");
        return -1;
    }
    const auto it = std::find_if(Exiled.begin(), Exiled.end(), [kept](const CardPtr& c) { return c.get() == kept; });
    // The Keep link is cleared before the search result is checked, so it is dropped even when the
    // card is missing from Exiled.
    Dependency[dependencyPosition]->Keep = nullptr;
    if (it == Exiled.end()) {
        WarnBox("指定したキープが見当たりません");
        return -1;
    }
    CardPtr card = std::move(*it);
    Exiled.erase(it);
    card->Status &= ~CARDSTATUS::KEPT;
    Hand.push_back(card);
    ActionLog().Log("%sは%sをリコールしました...", Name.c_str(), card->Name());
    RecordLine(gamerecord::kCodeRecalled, card->Id, PlayerNumber, "カードをリコールしました。");
    return 0;
}

// The caller and line are passed through only to the fatal report's text. On failure, the pile's
// size is returned, which is its end position.
int CGamePlayer::FindCardD(const char* caller, int line, int serial, int pileCode) {
    Pile& pile = PileOf(pileCode);
    for (int i = 0; i < static_cast<int>(pile.size()); ++i)
        if (pile[i]->Serial == serial) return i;
    ReportFatal("CGamePlayer::FindCardD", __LINE__,
                "モプシーがカードを失くしました。\n%s(%d)->FindCard(%d,%d),LastUsed:%s,サプライ名:%s", caller, line, serial,
                pileCode, Used.empty() ? "UNDEFINED" : Used.back()->Name(), World().SupplySetName);
    return static_cast<int>(pile.size());
}

// Exiled cards count only while they carry KEPT, and pileCode is set to -1 when nothing is found.
int CGamePlayer::FindCardInMultiPlace(int serial, int* pileCode) {
    for (int i = 0; i < static_cast<int>(Deck.size()); ++i)
        if (Deck[i]->Serial == serial) {
            if (pileCode) *pileCode = PILE::DECK;
            return i;
        }
    for (int i = 0; i < static_cast<int>(Discard.size()); ++i)
        if (Discard[i]->Serial == serial) {
            if (pileCode) *pileCode = PILE::DISCARD;
            return i;
        }
    for (int i = 0; i < static_cast<int>(Exiled.size()); ++i)
        if (Exiled[i]->Serial == serial && (Exiled[i]->Status & CARDSTATUS::KEPT)) {
            if (pileCode) *pileCode = PILE::EXILED;
            return i;
        }
    ReportFatal("CGamePlayer::FindCardInMultiPlace", __LINE__, "モプシーがカードを見失いました。FindCardInMultiPlace");
    if (pileCode) *pileCode = -1;
    return -1;
}

CardPtr CGamePlayer::CardInPile(int serial, int pileCode) {
    // Out-of-range codes return null here without reaching PileOf's warning.
    if (pileCode < 0 || pileCode > PILE::KEPT) return nullptr;
    for (const auto& c : PileOf(pileCode))
        if (c->Serial == serial) return c;
    return nullptr;
}

bool CGamePlayer::HasCardOfType(int pileCode, int typeBits) {
    for (const auto& c : PileOf(pileCode))
        if (c->Is(typeBits)) return true;
    return false;
}

int CGamePlayer::CountOfType(int pileCode, int typeBits) {
    int n = 0;
    for (const auto& c : PileOf(pileCode))
        if (c->Is(typeBits)) ++n;
    return n;
}

int CGamePlayer::CountActionsUsed() const {
    int n = 0;
    for (const auto& c : Used)
        if (c->Is(CARDTYPE::ACTION)) ++n;
    return n;
}

int CGamePlayer::PrincessId() const { return Princess ? Princess->Id : 0; }

// Sorrel is special-cased to 7. Every other princess maps to its Id minus one, so an Id of 4 gives
// 3.
int CGamePlayer::PrincessNumber() const {
    if (!Princess) return 0;
    if (Princess->Id == CARDID::P07_SORREL) return 7;
    return Princess->Id - 1;
}

// For example, Dependency cards worth 3 and 6, where the 6 is a royal colony holding 2 counters,
// plus a Domain card worth 1 and one SCORE counter give 3+6+2+1+1 = 13 Points and ROYAL = 2.
void CGamePlayer::CountPoints() {
    int points = 0, royal = 0;
    for (const auto& c : Dependency) {
        points += c->Point();
        if (c->Id == CARDID::S01_ROYALCOLONY) {
            points += c->Counter;
            royal += c->Counter;
        }
    }
    for (const auto& c : Domain) points += c->Point();
    if (PrincessId() == CARDID::P01_SELVETTA) points += 6;
    points += Counter[TOKEN::SCORE];
    Points = points;
    Counter[TOKEN::ROYAL] = royal;
    if (PrincessId() == CARDID::P06_NELLANDVANE) Counter[TOKEN::TWINS] = Princess->Counter;
    // CounterKinds is counted after ROYAL and TWINS are refreshed, so those two are included.
    int kinds = 0;
    for (int k = 0; k < TOKEN::MAX; ++k)
        if (Counter[k] != 0) ++kinds;
    CounterKinds = kinds;
}

void CGamePlayer::TotalStatistics(PileStatistics* out) {
    if (!out) return;
    PileStatistics total{};
    // Dependency and Domain are not included. The KEPT code scans Exiled for kept cards only.
    for (int code : {PILE::HAND, PILE::USED, PILE::DECK, PILE::DISCARD, PILE::KEPT}) {
        PileStatistics s{};
        Statistics(code, &s);
        total.deck_count += s.deck_count;
        total.action_count += s.action_count;
        total.attack_count += s.attack_count;
        total.defense_count += s.defense_count;
        total.field_count += s.field_count;
        total.inheritance_count += s.inheritance_count;
        total.curse_count += s.curse_count;
        total.coin_average += s.coin_average;  // the value-11 sums, averaged below
        total.inner_inheritance_point += s.inner_inheritance_point;
    }
    // The average is scaled by 100 in integer arithmetic: a sum of 30 over 12 cards gives 250.
    total.coin_average = total.deck_count > 0 ? total.coin_average * 100 / total.deck_count : 0;
    *out = total;
}

void CGamePlayer::Statistics(int pileCode, PileStatistics* out) {
    if (!out) return;
    *out = PileStatistics{};
    const bool keptOnly = pileCode == PILE::KEPT;
    int value11 = 0;
    for (const auto& c : PileOf(pileCode)) {
        // Cards only count when they carry KEPT, which is how pile code 7 narrows Exiled down to
        // kept cards.
        if (keptOnly && !(c->Status & CARDSTATUS::KEPT)) continue;
        ++out->deck_count;
        if (c->Is(CARDTYPE::ACTION)) ++out->action_count;
        if (c->Is(CARDTYPE::ATTACK)) ++out->attack_count;
        if (c->Is(CARDTYPE::DEFENCE)) ++out->defense_count;
        if (c->Is(CARDTYPE::TERRITORY)) ++out->field_count;
        if (c->Is(CARDTYPE::SUCCESSION)) ++out->inheritance_count;
        if (c->Is(CARDTYPE::CURSE)) ++out->curse_count;
        // Only positive point and value-11 numbers add, so negative cards do not lower the sums.
        if (c->Point() > 0) out->inner_inheritance_point += c->Point();
        if (c->Data && c->Data->Value11 > 0) value11 += c->Data->Value11;
    }
    // The raw sum; the battle record turns it into an average per card.
    out->coin_average = value11;
}

// The choices of the cards a computer player uses: fixed rules and the
// profile's likes decide, then the same effect events a human's dialogs
// would raise are raised (posted here and sent to the host).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "rules/Game.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace {

constexpr const char* kNoCoins = "コインが足りませんでした...";
constexpr const char* kNoHand = "手札がありませんでした...";
constexpr const char* kNoDeck = "山札がありませんでした...";
constexpr const char* kNoDiscard = "捨て札がありませんでした...";
constexpr const char* kNoDeckNorDiscard = "山札も捨て札もありませんでした...";
constexpr const char* kNoMarket = "マーケットにカードがありませんでした...";
constexpr const char* kNoCity = "マーケットに都市が足りませんでした...";
constexpr const char* kNoMetropolis = "マーケットに大都市が足りませんでした...";
constexpr const char* kNothingCharmed = "何も魅了できませんでした...";
constexpr const char* kNothingToPurge = "追放できるカードがありませんでした...";

int Relay(int kind) { return RelayCodeOf(kind); }
void Raise(int kind, int v0, int v1, int v2) { CBattle::Raise(kind, v0, v1, v2, Relay(kind)); }
template <class List>
int Size(const List& list) { return static_cast<int>(list.size()); }

// A line in the action log's message strip of this machine.
void LogLine(const char* text) { ActionLog().Log("%s", text); }

// Gains the top card of a supply slot for free (the buy event with price 0).
void Gain(int player, int slot) { CBattle::Raise(EVKIND::BUY, player, slot, 0, RelayCodeOf(EVKIND::BUY)); }

// Event 56: the hand cards whose mark is set go to the Discard.
void DiscardMarked(int player, const std::vector<unsigned char>& marks) {
    unsigned char area[256] = {};
    area[4] = static_cast<unsigned char>(player);
    for (std::size_t i = 0; i < marks.size() && 5 + i < sizeof area; ++i) area[5 + i] = marks[i] ? 1 : 0;
    EvPack rec;
    std::memcpy(reinterpret_cast<char*>(&rec) + offsetof(EvPack, Text), area, sizeof area);
    CBattle::RaiseRecord(EVKIND::HAND_FLAGS_TO_DISCARD, rec, RelayCodeOf(EVKIND::HAND_FLAGS_TO_DISCARD));
}

// One mark per hand position, set for the listed positions.
std::vector<unsigned char> Marks(const Pile& hand, const std::vector<int>& positions) {
    std::vector<unsigned char> marks(hand.size(), 0);
    for (int i : positions)
        if (i >= 0 && i < static_cast<int>(hand.size())) marks[static_cast<std::size_t>(i)] = 1;
    return marks;
}

// The marked positions.
std::vector<int> Positions(const std::vector<unsigned char>& marks) {
    std::vector<int> out;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) out.push_back(static_cast<int>(i));
    return out;
}

// Event 62: the listed cards move from `sourcePile` onto the Deck, the first
// listed on top. The list holds one byte per card serial.
void CardsToDeckTop(int player, int sourcePile, bool known, const std::vector<int>& serials) {
    unsigned char area[256] = {};
    area[4] = static_cast<unsigned char>(player);
    area[5] = static_cast<unsigned char>(sourcePile);
    area[6] = known ? 1 : 0;
    std::size_t at = 7;
    for (int s : serials) {
        if (s <= 0 || s > 255 || at >= sizeof area) continue;
        area[at++] = static_cast<unsigned char>(s);
    }
    EvPack rec;
    std::memcpy(reinterpret_cast<char*>(&rec) + offsetof(EvPack, Text), area, sizeof area);
    CBattle::RaiseRecord(EVKIND::CARDS_TO_DECK_TOP, rec, RelayCodeOf(EVKIND::CARDS_TO_DECK_TOP));
}

// Event 35: a text on every machine's message strip.
void StripText(const char* text) {
    EvPack rec;
    sjis::ToField(text, rec.Text, sizeof rec.Text);
    CBattle::RaiseRecord(EVKIND::MSG_STRIP, rec, RelayCodeOf(EVKIND::MSG_STRIP));
}

// The player of a seat (turn order 1..), with the missing-player report.
CGamePlayer* SeatPlayer(int order, int line) {
    CGamePlayer* p = World().FindPlayerByOrder(order, true);
    if (!p) ReportFatal("CIntelligence::EffectCard", line, "モプシーがプレイヤーを見失いました。:%d", order);
    return p;
}

// One decision: the player, its battle and its profile.
struct Choice {
    CIntelligence& ai;
    CGamePlayer& me;
    CBattle& b;
    int num;

    // The like of a card; a card the profile leaves at 0 is judged by its own
    // data instead (CIntelligence::Worth), so that no choice takes a curse for
    // a card as good as any other.
    int Like(const CCard& c) const { return ai.Worth(c); }

    // Discard likes: the like of each Discard card whose type bits are set
    // and share none with the mask, else -10000.
    std::vector<int> DiscardLikes(int mask) const {
        std::vector<int> s;
        s.reserve(me.Discard.size());
        for (const CardPtr& c : me.Discard) s.push_back((c->Type != 0 && !(c->Type & mask)) ? Like(*c) : -10000);
        return s;
    }
    // Supply likes of slots 0..last: -1 for an empty pile, else the like of its card.
    std::vector<int> SupplyLikes(int last) const {
        std::vector<int> s;
        for (int slot = 0; slot <= last; ++slot) {
            const CCard* top = b.Supply[slot].Top();
            s.push_back(top ? ai.Worth(*top) : -1);
        }
        return s;
    }
    // What purging a hand card gains (-Like of a disliked card, a curse, a
    // village of a rich deck); 0 when the buying floor keeps the card.
    int PurgeScore(const CCard& h) const { return ai.MayPurge({&h}) ? ai.PurgeValue(h) : 0; }
    bool MarketEmpty() const {
        for (int slot = 0; slot <= 11; ++slot)
            if (!b.Supply[slot].Cards.empty()) return false;
        return true;
    }
    // Marks every hand card that is an action card without links, except the
    // first such card in hand order.
    void MarkLinklessActions(std::vector<unsigned char>& marks) const {
        bool first = true;
        for (int i = 0; i < Size(me.Hand); ++i) {
            const CCard& c = *me.Hand[static_cast<std::size_t>(i)];
            if (!c.Is(CARDTYPE::ACTION) || (c.Data && c.Data->Link > 0)) continue;
            if (first) {
                first = false;
                continue;
            }
            marks[static_cast<std::size_t>(i)] = 1;
        }
    }
};

// The decision of the computer player's own seat.
Choice Of(CIntelligence& ai) { return Choice{ai, *ai.Owner, *ai.Battle, ai.Owner->PlayerNumber}; }

int Pick(const std::vector<int>& scores, int* best = nullptr) {
    return CIntelligence::PickBest(scores.data(), static_cast<int>(scores.size()), best);
}

// The indices of at most `most` scores >= 0, each the Pick of those left.
std::vector<int> BestFirst(std::vector<int> scores, int most) {
    std::vector<int> out;
    while (Size(out) < most) {
        const int k = Pick(scores);
        if (k < 0) break;
        out.push_back(k);
        scores[static_cast<std::size_t>(k)] = -1;
    }
    return out;
}

// The score of each offered card.
template <class Score>
std::vector<int> Scores(const std::vector<const CCard*>& cards, Score score) {
    std::vector<int> s;
    for (const CCard* c : cards) s.push_back(score(*c));
    return s;
}

// The serial of the offered card at an index, -1 for none.
int SerialOf(const std::vector<const CCard*>& cards, int k) { return k < 0 ? -1 : cards[static_cast<std::size_t>(k)]->Serial; }

// A card worth more than this is one the computer player wants to draw again.
constexpr int kKeepLine = 49;

bool IsSuccessionKind(int id) {
    return id == CARDID::B04_MOPSY || id == CARDID::B05_ROYALMAID || id == CARDID::B06_COUNCILOR || id == CARDID::B07_DUKE;
}

// ---------------------------------------------------------------------------
// Princesses on backing

void Tamsiel(Choice& c) {
    const int n = c.ai.TamsielMaids();
    for (int i = 0; i < n; ++i) Gain(c.num, SLOT::ROYALMAID);
}

void Odestine(Choice& c) {
    int picks[2];
    c.ai.OdestinePicks(picks);
    for (int slot : picks)
        if (slot >= 0) Gain(c.num, slot);
}

// ---------------------------------------------------------------------------
// Common cards

void Donation(Choice& c) {
    if (c.b.Coins < 1) return LogLine(kNoCoins);
    if (c.me.Hand.empty()) return LogLine(kNoHand);
    const int k = c.ai.DonationPurge();
    if (k < 0) return;
    Raise(EVKIND::PURGE, c.num, c.me.Hand[static_cast<std::size_t>(k)]->Serial, -1);
    Raise(EVKIND::COIN, c.num, -1, -1);
}

void Fountain(Choice& c) {
    if (c.me.Hand.empty()) return LogLine(kNoHand);
    if (c.me.Deck.empty() && c.me.Discard.empty()) return LogLine(kNoDeckNorDiscard);
    const std::vector<int> discarded = c.ai.FountainDiscards();
    if (discarded.empty()) return;
    DiscardMarked(c.num, Marks(c.me.Hand, discarded));
    Raise(EVKIND::DRAW, c.num, Size(discarded), -1);
}

void DraftCard(Choice& c) {
    const std::vector<int> taken = c.ai.DraftCardPicks();
    if (taken.empty()) return;
    CardsToDeckTop(c.num, PILE::DISCARD, true, taken);
    Raise(EVKIND::COIN, c.num, -static_cast<int>(taken.size()), -1);
}

void TradingShip(Choice& c) {
    if (c.ai.TradingShipPick() == 0) Raise(EVKIND::COIN, c.num, 2, -1);
    else Raise(EVKIND::DRAW, c.num, 2, -1);
}

void Ram(Choice& c) {
    for (const auto& p : World().Players) {
        if (p.get() == &c.me || !p->Princess) continue;
        std::vector<int> keeping;
        for (int i = 0; i < Size(p->Dependency); ++i)
            if (p->Dependency[static_cast<std::size_t>(i)]->Keep) keeping.push_back(i);
        if (keeping.empty()) continue;
        const int pick = keeping[static_cast<std::size_t>(CIntelligence::RamTarget(Size(keeping)))];
        Raise(EVKIND::KEPT_TO_DISCARD, c.num, pick, p->PlayerNumber);
    }
}

void Treasure(Choice& c) {
    if (c.b.MarketDeck.empty()) return;
    if (c.ai.TreasureGains(*c.b.MarketDeck.back())) Raise(EVKIND::GAIN_MARKET_TOP, c.num, -1, -1);
    else Raise(EVKIND::MARKET_TOP_TO_EXILE, c.num, -1, -1);
}

void Shinobi(Choice& c) {
    const int k = c.ai.ShinobiCopy();
    if (k < 0) return;
    if (k >= Size(c.me.Discard)) {
        ReportFatal("CIntelligence::EffectCard", __LINE__, "モプシーが忍術を覚えました。");
        return;
    }
    const int serial = c.me.Discard[static_cast<std::size_t>(k)]->Serial;
    CBattle::Raise(EVKIND::USE_OTHER_CARD, c.num, serial, PILE::DISCARD, Relay(EVKIND::USE_OTHER_CARD), kHeldLifetime);
}

void Library(Choice& c) {
    int chosen = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (c.me.Discard.empty()) break;
        const int k = c.ai.LibraryPick();
        if (k < 0) break;
        Raise(EVKIND::DISCARD_TO_DECK_BOTTOM, c.num, c.me.Discard[static_cast<std::size_t>(k)]->Serial, PILE::DECK);
        CCardEffect::Flush();
        ++chosen;
    }
    if (chosen == 0) Raise(EVKIND::DRAW, c.num, 1, -1);
}

void AstroReader(Choice& c) {
    int n = c.me.CountActionsUsed();
    if (Size(c.me.Deck) < n) {
        Raise(EVKIND::SHUFFLE_DISCARD_IN, c.num, -1, -1);
        CCardEffect::Flush();
        if (c.me.Deck.empty()) return LogLine(kNoDeck);
        n = std::min(n, Size(c.me.Deck));
    }
    const std::vector<int> selection = c.ai.AstroreaderKeeps(n);
    if (n > 0) {
        Raise(EVKIND::DECK_TOPS_TO_DISCARD, c.num, n, -1);
        CCardEffect::Flush();
    }
    if (!selection.empty()) CardsToDeckTop(c.num, PILE::DISCARD, false, selection);
    Raise(EVKIND::DRAW, c.num, 1, -1);
}

void CityDevelop(Choice& c) {
    if (c.me.Hand.empty()) return LogLine(kNoHand);
    if (c.b.Coins < 1) return LogLine(kNoCoins);
    auto develop = [&](int fromId, int pay, int slot, const char* none) {
        for (const CardPtr& h : c.me.Hand) {
            if (h->Id != fromId) continue;
            Raise(EVKIND::PURGE, c.num, h->Serial, -1);
            Raise(EVKIND::COIN, c.num, -pay, -1);
            if (c.b.Supply[slot].Cards.empty()) LogLine(none);
            else Raise(EVKIND::GAIN_TO_HAND, c.num, slot, 0);
            return;
        }
    };
    const int pick = c.ai.CityDevelopPick();
    if (pick == 0) develop(CARDID::B01_VILLAGE, 1, SLOT::CITY, kNoCity);
    else if (pick == 1) develop(CARDID::B02_CITY, 2, SLOT::METROPOLIS, kNoMetropolis);
}

// When every hand card is liked above 100 no card is purged: the venturer
// then does nothing and costs nothing, as when a human declines it.
void Venturer(Choice& c) {
    if (c.b.Coins < 1) return LogLine(kNoCoins);
    if (c.me.Hand.empty()) return LogLine(kNoHand);
    const int k = c.ai.VenturerPurge();
    if (k < 0) return;
    const CCard& purged = *c.me.Hand[static_cast<std::size_t>(k)];
    const int slot = c.ai.VenturerGain(purged);
    Raise(EVKIND::PURGE, c.num, purged.Serial, -1);
    if (c.MarketEmpty()) return LogLine(kNoMarket);
    if (slot >= 0) Gain(c.num, slot);
    Raise(EVKIND::COIN, c.num, -1, -1);
}

// The fairies weigh each counter kind in coins: a score counter or a royal
// colony's counter is a point (3), a mine counter a card of cost 5 to come (3
// with a mining town owned, else 1), a twins counter an extra turn (5 with
// the twins backed, else nothing), a coin counter 1, a debt counter -2 (it
// eats the coins of a later turn); the profile's counter likes break ties.
// The conversion (two counters off, one on) is made when it gains more than
// taking a coin counter, so a counter is never turned into less. The rule's
// draw 0..3 and its random removals are left for this weighing: the two
// counters removed are the ones worth least, counted as they stand after the
// first removal, so no counter falls below zero; nothing is done when neither
// choice gains anything.
void Fairies(Choice& c) {
    const CIntelligence::FairyPlan plan = c.ai.FairiesPlan();
    if (plan.convert) {
        for (int r : plan.removed) {
            if (r == TOKEN::ROYAL) Raise(EVKIND::COUNTER, c.num, -1, COLONYMODE::COUNTER);
            else Raise(EVKIND::COUNTER, c.num, r, -1);
        }
        if (plan.add == TOKEN::ROYAL) Raise(EVKIND::COUNTER, c.num, plan.colony->Serial, COLONYMODE::COUNTER);
        else Raise(EVKIND::COUNTER, c.num, plan.add, 1);
        return;
    }
    if (plan.coin) Raise(EVKIND::COUNTER, c.num, TOKEN::COIN, 1);
}

void Pigeon(Choice& c) {
    const int k = c.ai.PigeonPick();
    if (k < 0) return Raise(EVKIND::DRAW, c.num, 1, -1);
    Raise(EVKIND::DISCARD_TO_HAND, c.num, c.me.Discard[static_cast<std::size_t>(k)]->Serial, -1);
}

void Taxation(Choice& c) {
    Raise(EVKIND::ABILITY_FLAGS, c.num, ABILITY::NO_TAX, -1);   // the taxer pays no tax, on every machine
    CCardEffect::Flush();
    if (c.MarketEmpty()) return LogLine(kNoMarket);
    const int p = c.ai.TaxSlot();
    if (p >= 0) Raise(EVKIND::TAX, c.num, p, -1);
}

void Trader(Choice& c) {
    Raise(EVKIND::DECK_TOPS_TO_DISCARD, c.num, 2, -1);
    CCardEffect::Flush();
    if (c.me.Discard.empty()) return LogLine(kNoDiscard);
    const int k = c.ai.TraderPick();
    Raise(EVKIND::CARD_TO_DECK_TOP, c.num, c.me.Discard[static_cast<std::size_t>(k)]->Serial, PILE::DISCARD);
}

void MiningTown(Choice& c) {
    if (c.me.Counter[TOKEN::MINE] < 1) return;
    const int p = c.ai.MiningTownGain();
    if (p < 0) return;
    Raise(EVKIND::COUNTER, c.num, TOKEN::MINE, -1);
    Gain(c.num, p);
}

void League(Choice& c) {
    static constexpr int kFlag[5] = {ABILITY::LEAGUE_MAID, ABILITY::LEAGUE_MILITARY, ABILITY::LEAGUE_MERCHANT,
                                     ABILITY::LEAGUE_MAGIC, ABILITY::LEAGUE_SCHEME};
    static constexpr const char* kLabel[5] = {"侍女", "兵力", "商人", "魔法", "計略"};
    const int k = c.ai.LeagueKind();
    if (k < 0) return;
    Raise(EVKIND::ABILITY_FLAGS, c.num, kFlag[k], -1);
    const std::string text = std::string("結盟の効果が発動しました:") + kLabel[k];
    StripText(text.c_str());
}

void Tally(Choice& c) {
    const CIntelligence::TallyPurge t = c.ai.TallyPurges();
    if (t.first < 0) return Raise(EVKIND::DRAW, c.num, 2, -1);
    Raise(EVKIND::PURGE, c.num, c.me.Hand[static_cast<std::size_t>(t.first)]->Serial, -1);
    Raise(EVKIND::PURGE, c.num, c.me.Hand[static_cast<std::size_t>(t.second)]->Serial, -1);
}

void Talisman(Choice& c) {
    if (c.me.Hand.empty()) return LogLine(kNoHand);
    const std::vector<int> discarded = c.ai.TalismanDiscards();
    if (discarded.empty()) return;
    DiscardMarked(c.num, Marks(c.me.Hand, discarded));
    Raise(EVKIND::COIN, c.num, Size(discarded), -1);
}

// The duchess: of each other player's Domain the kind of most points goes
// (dukes, else councillors, else royal maids), where a person's dialog starts.
void Duchess(Choice& c) {
    const int players = static_cast<int>(World().Players.size());
    for (int number = 1; number <= players; ++number) {
        if (number == c.num) continue;
        CGamePlayer* p = World().FindPlayerD("CIntelligence::EffectCard", __LINE__, number);
        if (!p || CCardEffect::HasLeft(*p) || !p->Princess) continue;
        std::vector<int>& taken = c.ai.DuchessTargets;
        const CCard* target = CIntelligence::DuchessTarget(*p, taken);
        if (!target) continue;
        taken.push_back(target->Serial);
        Raise(EVKIND::DOMAIN_TO_DISCARD, number, target->Serial, -1);
    }
}

// ---------------------------------------------------------------------------
// Attacks: the same defence query and waits as a human attacker's

// The defence query; false when it ended early (the attack then stops).
bool Query(Choice& c, int mode, int cardId, int answers[5]) {
    return CCardEffect(&c.me).DefenceQuery(mode, cardId, answers) == 0;
}

int AnswerOf(const int answers[5], const CGamePlayer& p) {
    return (p.PlayerNumber >= 1 && p.PlayerNumber <= 4) ? answers[p.PlayerNumber] : 0;
}

void Scout(Choice& c) {
    int answers[5];
    if (!Query(c, 0, CARDID::A01_SCOUT, answers)) return;
    const int players = static_cast<int>(World().Players.size());
    for (int order = 1; order <= players; ++order) {
        CGamePlayer* p = SeatPlayer(order, __LINE__);
        if (!p || CCardEffect::HasLeft(*p)) continue;
        if (p != &c.me && CCardEffect::BlockedByWall(AnswerOf(answers, *p))) continue;
        if (p->Deck.empty() && p->Discard.empty()) continue;
        Raise(EVKIND::REVEAL_DECK_TOP, p->PlayerNumber, 1, -1);
        CCardEffect::Flush();
        if (p->Deck.empty()) continue;
        if (c.ai.ScoutDiscards(*p, *p->Deck.back())) Raise(EVKIND::DECK_AT_TO_DISCARD, p->PlayerNumber, 1, -1);
    }
}

void ForcedDiscardAttack(Choice& c, int cardId) {
    int answers[5];
    if (!Query(c, 4, cardId, answers)) return;
    const int mode = CCardEffect::ForcedModeOf(cardId);
    int waiting[5] = {};
    const int players = static_cast<int>(World().Players.size());
    for (int order = 1; order <= players; ++order) {
        CGamePlayer* p = SeatPlayer(order, __LINE__);
        if (!p || p == &c.me || CCardEffect::HasLeft(*p)) continue;
        if (cardId == CARDID::A04_SOLDIER && CCardEffect::BlockedByWall(AnswerOf(answers, *p))) continue;
        if (Size(p->Hand) >= CCardEffect::kForcedHand) CCardEffect::RequestForcedChoice(*p, mode, waiting);
    }
    const std::string text = c.me.Name + (cardId == CARDID::A10_SAMURAI ? "は対戦相手が手札を追放\nするのを待っています..."
                                                                      : "は対戦相手が手札を捨て札に\nするのを待っています...");
    CCardEffect::sub_WaitOpponentsDiscard(waiting, mode, text.c_str());
}

void Charmer(Choice& c) {
    int answers[5];
    if (!Query(c, 0, CARDID::A05_CHARMER, answers)) return;
    int charmed[CARDID::MAX] = {};
    if (CCardEffect::e_RevealCharmed(&c.me, answers, charmed) != 0) return;
    const int p = c.ai.CharmerGain(charmed);
    if (p < 0) return LogLine(kNothingCharmed);
    Gain(c.num, p);
}

void Guardsman(Choice& c) {
    int answers[5];
    if (!Query(c, 1, CARDID::A06_GUARDSMAN, answers)) return;
    const int players = static_cast<int>(World().Players.size());
    for (int order = 1; order <= players; ++order) {
        CGamePlayer* p = SeatPlayer(order, __LINE__);
        if (!p || p == &c.me || CCardEffect::HasLeft(*p)) continue;
        const int n = p->PlayerNumber;
        const int v = AnswerOf(answers, *p);
        if ((v & DEFENCE::LEFT) || (v & (DEFENCE::WALL3 | DEFENCE::WALL4 | DEFENCE::WALL5))) continue;
        if (p->Deck.empty() && p->Discard.empty()) continue;
        if (!p->Deck.empty() && (p->Deck.back()->Status & CARDSTATUS::KNOWN)) continue;
        int count = v < 16 ? 3 - v : 3;
        const int Available_Cards = count;
        VM_ASSERT(Available_Cards>0);
        Raise(EVKIND::REVEAL_DECK_TOP, n, count, -1);
        CCardEffect::Flush();
        count = std::min(count, Size(p->Deck));
        if (count <= 0) continue;
        std::vector<const CCard*> revealed;
        for (int pos = 1; pos <= count; ++pos) revealed.push_back(p->Deck[p->Deck.size() - static_cast<std::size_t>(pos)].get());
        const int keep = c.ai.GuardsmanKeep(revealed) + 1;
        for (int pos = count; pos >= 1; --pos)
            if (pos != keep) Raise(EVKIND::DECK_AT_TO_DISCARD, n, pos, -1);
    }
}

void Curser(Choice& c, const CardPtr& card) {
    const int k = c.ai.CurserPurge();
    if (k < 0) return LogLine(kNothingToPurge);
    // Used from the hand, the curser costs one more link, as for a human.
    if (std::find(c.me.Used.begin(), c.me.Used.end(), card) != c.me.Used.end()) Raise(EVKIND::LINK, c.num, -1, -1);
    Raise(EVKIND::PURGE, c.num, c.me.Hand[static_cast<std::size_t>(k)]->Serial, -1);
    int answers[5];
    if (!Query(c, 2, CARDID::A07_CURSER, answers)) return;
    CCardEffect::CurseUnderDecks(&c.me, answers);
}

void Archer(Choice& c) {
    int answers[5];
    if (!Query(c, 0, CARDID::A08_ARCHER, answers)) return;
    CCardEffect::ArcherStep(&c.me, answers);
}

void Magika(Choice& c) {
    int answers[5];
    if (!Query(c, 0, CARDID::A09_MAGIKA, answers)) return;
    if (!c.b.CursePile.Cards.empty() && CCardEffect::e_EnforceRevealCurse(&c.me, true) < 0) return;
    if (Size(c.me.Deck) < 2) {
        Raise(EVKIND::SHUFFLE_DISCARD_IN, c.num, -1, -1);
        CCardEffect::Flush();
        if (c.me.Deck.empty()) return LogLine(kNoDeck);
        if (Size(c.me.Deck) == 1) return Raise(EVKIND::DRAW, c.num, 1, -1);
    }
    const std::size_t size = c.me.Deck.size();
    if (c.ai.MagikaDrawsTop(*c.me.Deck[size - 1], *c.me.Deck[size - 2])) {
        Raise(EVKIND::DRAW, c.num, 1, -1);
        Raise(EVKIND::DECK_AT_TO_DISCARD, c.num, 1, 1);
    } else {
        Raise(EVKIND::DECK_AT_TO_DISCARD, c.num, 1, 1);
        Raise(EVKIND::DRAW, c.num, 1, -1);
    }
}

}  // namespace

int CIntelligence::EffectCard(const CardPtr& card) {
    CBattle* b = World().Battle.get();
    if (!card || !Owner || !b) return 0;
    Battle = b;
    Choice c{*this, *Owner, *b, Owner->PlayerNumber};
    // Every attack first gives the coins promised for each attack this turn.
    if (card->Is(CARDTYPE::ATTACK) && Owner->Bonus[1] != 0) Raise(EVKIND::COIN, c.num, Owner->Bonus[1], -1);
    switch (card->Id) {
        case CARDID::P02_TAMSIEL: Tamsiel(c); break;
        case CARDID::P05_ODESTINE: Odestine(c); break;
        case CARDID::C01_DONATION: Donation(c); break;
        case CARDID::C03_FOUNTAIN: Fountain(c); break;
        case CARDID::C04_DRAFTCARD: DraftCard(c); break;
        case CARDID::C06_TRADINGSHIP: TradingShip(c); break;
        case CARDID::C07_RAM: Ram(c); break;
        case CARDID::C08_TREASURE: Treasure(c); break;
        case CARDID::C09_SHINOBI: Shinobi(c); break;
        case CARDID::C11_LIBRARY: Library(c); break;
        case CARDID::C12_ASTROREADER: AstroReader(c); break;
        case CARDID::C13_CITYDEVELOP: CityDevelop(c); break;
        case CARDID::C17_VENTURER: Venturer(c); break;
        case CARDID::A01_SCOUT: Scout(c); break;
        case CARDID::A03_BEAST:
        case CARDID::A04_SOLDIER:
        case CARDID::A10_SAMURAI: ForcedDiscardAttack(c, card->Id); break;
        case CARDID::A05_CHARMER: Charmer(c); break;
        case CARDID::A06_GUARDSMAN: Guardsman(c); break;
        case CARDID::A07_CURSER: Curser(c, card); break;
        case CARDID::D02_HIDEOUT: Raise(EVKIND::DRAW_KNOWN, c.num, -1, -1); break;
        case CARDID::D03_TALISMAN: Talisman(c); break;
        case CARDID::C19_FAIRIES: Fairies(c); break;
        case CARDID::C20_PIGEON: Pigeon(c); break;
        case CARDID::C21_TAXATION: Taxation(c); break;
        case CARDID::C22_TRADER: Trader(c); break;
        case CARDID::A08_ARCHER: Archer(c); break;
        case CARDID::A09_MAGIKA: Magika(c); break;
        case CARDID::C24_MININGTOWN: MiningTown(c); break;
        case CARDID::C25_LEAGUE: League(c); break;
        case CARDID::C26_TALLY: Tally(c); break;
        case CARDID::S02_DUCHESS: Duchess(c); break;
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One choice at a time

int CIntelligence::TamsielMaids() const { return std::min(5, Size(Battle->Supply[SLOT::ROYALMAID].Cards)); }

int CIntelligence::DonationPurge() {
    const Choice c = Of(*this);
    std::vector<int> s;
    for (const CardPtr& h : c.me.Hand) s.push_back(c.PurgeScore(*h));
    int best = 0;
    const int k = Pick(s, &best);
    return (k < 0 || best <= 0) ? -1 : k;
}

std::vector<int> CIntelligence::FountainDiscards() {
    const Choice c = Of(*this);
    std::vector<unsigned char> marks(c.me.Hand.size(), 0);
    const bool princess = c.me.Princess != nullptr;
    const bool villages = W(AIKEY::USE_DROPVILLAGETOFOUNTAIN) < Density();
    for (std::size_t i = 0; i < c.me.Hand.size(); ++i) {
        const int id = c.me.Hand[i]->Id;
        if ((id == CARDID::B01_VILLAGE && villages) || (IsSuccessionKind(id) && !princess) || id == CARDID::B08_CURSE)
            marks[i] = 1;
    }
    if (princess && Estimate() >= 20) {
        for (std::size_t i = 0; i < c.me.Hand.size(); ++i)
            if (c.me.Hand[i]->Is(CARDTYPE::ACTION)) marks[i] = 1;
    } else {
        c.MarkLinklessActions(marks);
    }
    return Positions(marks);
}

std::vector<int> CIntelligence::DraftCardPicks() {
    const Choice c = Of(*this);
    std::vector<int> s = c.DiscardLikes(CARDTYPE::TERRITORY);
    // Only wanted cards are worth a coin each (100 is the line of the likes).
    for (int& v : s)
        if (v < 100) v = -1;
    std::vector<int> taken;
    for (int k : BestFirst(s, c.b.Coins)) taken.push_back(c.me.Discard[static_cast<std::size_t>(k)]->Serial);
    return taken;
}

int CIntelligence::TradingShipPick() const { return Battle->Links < 2 ? 0 : 1; }

int CIntelligence::RamTarget(int keeping) { return keeping > 1 ? CpuRand(keeping - 1) : 0; }

bool CIntelligence::TreasureGains(const CCard& top) const { return Worth(top) > kKeepLine; }

int CIntelligence::ShinobiCopy() { return Pick(Of(*this).DiscardLikes(CARDTYPE::NO_SHINOBI_COPY)); }

int CIntelligence::LibraryPick() {
    std::vector<int> s;
    for (const CardPtr& d : Owner->Discard) s.push_back((d->Is(CARDTYPE::SUCCESSION) && !Owner->Princess) ? 0 : Worth(*d));
    return Pick(s);
}

std::vector<int> CIntelligence::AstroreaderKeeps(int n) {
    std::vector<int> selection;
    // The liked-very-much cards lead the selection.
    for (int i = 0; i < n && i < Size(Owner->Deck); ++i) {
        const CCard& card = *Owner->Deck[Owner->Deck.size() - 1 - static_cast<std::size_t>(i)];
        const int like = Worth(card);
        if (like <= kKeepLine) continue;
        if (like >= 200) selection.insert(selection.begin(), card.Serial);
        else selection.push_back(card.Serial);
    }
    return selection;
}

int CIntelligence::CityDevelopPick() const {
    const int density = Density();
    if (density < W(AIKEY::USE_CITYDEVELOP_CITY)) return 0;
    if (density < W(AIKEY::USE_CITYDEVELOP_METRO) && Battle->Coins > 1) return 1;
    return -1;
}

// The fairies weigh each counter kind in coins: a score counter or a royal
// colony's counter is a point (3), a mine counter a card of cost 5 to come (3
// with a mining town owned, else 1), a twins counter an extra turn (5 with
// the twins backed, else nothing), a coin counter 1, a debt counter -2 (it
// eats the coins of a later turn); the profile's counter likes break ties.
// The conversion (two counters off, one on) is made when it gains more than
// taking a coin counter, so a counter is never turned into less. The rule's
// draw 0..3 and its random removals are left for this weighing: the two
// counters removed are the ones worth least, counted as they stand after the
// first removal, so no counter falls below zero; nothing is done when neither
// choice gains anything.
CIntelligence::FairyPlan CIntelligence::FairiesPlan() {
    FairyPlan plan;
    const CGamePlayer& me = *Owner;
    int held[TOKEN::MAX];
    for (int k = 0; k < TOKEN::MAX; ++k) held[k] = std::max(0, me.Counter[k]);
    int colonyCounters = 0;
    for (const CardPtr& d : me.Dependency)
        if (d->Id == CARDID::S01_ROYALCOLONY && d->Counter > 0) {
            colonyCounters += d->Counter;
            if (!plan.colony) plan.colony = d.get();   // the first royal colony that carries a counter
        }
    held[TOKEN::ROYAL] = colonyCounters;
    int total = 0;
    for (int k = 0; k < TOKEN::MAX; ++k) total += held[k];
    const bool miningTown = Owned[CARDID::C24_MININGTOWN] > 0;
    const int value[TOKEN::MAX] = {3, miningTown ? 3 : 1, 1, -2, me.PrincessId() == CARDID::P06_NELLANDVANE ? 5 : 0, 3};
    // Orders kinds by their value, then by their like.
    auto better = [&](int a, int b) {
        if (value[a] != value[b]) return value[a] > value[b];
        return CounterLike(a) > CounterLike(b);
    };
    const int takeCoin = held[TOKEN::COIN] < 2 ? value[TOKEN::COIN] : 0;
    int convert = 0;
    if (total >= 2) {
        int left[TOKEN::MAX];
        std::copy(std::begin(held), std::end(held), std::begin(left));
        for (int& r : plan.removed) {
            for (int k = 0; k < TOKEN::MAX; ++k)
                if (left[k] > 0 && (r < 0 || better(r, k))) r = k;
            --left[r];
            convert -= value[r];
        }
    }
    // The kind added: a twins counter only with the twins, a royal one only
    // onto a colony that keeps a counter, never a debt.
    for (int k = 0; k < TOKEN::MAX; ++k) {
        if (k == TOKEN::DEBT || (k == TOKEN::TWINS && me.PrincessId() != CARDID::P06_NELLANDVANE)) continue;
        if (k == TOKEN::ROYAL && (!plan.colony || plan.removed[0] == TOKEN::ROYAL || plan.removed[1] == TOKEN::ROYAL))
            continue;
        if (plan.add < 0 || better(k, plan.add)) plan.add = k;
    }
    convert += value[plan.add];
    plan.convert = total >= 2 && convert > takeCoin && convert > 0;
    plan.coin = !plan.convert && takeCoin > 0;
    return plan;
}

int CIntelligence::PigeonPick() {
    const bool nonTerritory = std::any_of(Owner->Discard.begin(), Owner->Discard.end(),
                                          [](const CardPtr& d) { return !d->Is(CARDTYPE::TERRITORY); });
    if (Owner->CountActionsUsed() < 2 || !nonTerritory) return -1;
    return Pick(Of(*this).DiscardLikes(CARDTYPE::TERRITORY));
}

int CIntelligence::TaxSlot() {
    std::vector<int> s = Of(*this).SupplyLikes(11);
    for (;;) {
        const int p = Pick(s);
        if (p < 0 || !Battle->Supply[p].Taxed) return p;
        s[static_cast<std::size_t>(p)] = -10000;
    }
}

int CIntelligence::TraderPick() {
    if (Owner->Discard.empty()) return -1;
    const int k = Pick(Of(*this).DiscardLikes(CARDTYPE::TERRITORY));
    return k >= 0 ? k : CpuRand(Size(Owner->Discard) - 1);
}

int CIntelligence::MiningTownGain() {
    std::vector<int> s = Of(*this).SupplyLikes(11);
    for (int slot = 0; slot <= 11; ++slot) {
        const CCard* top = Battle->Supply[slot].Top();
        if (top && (top->Cost() > 5 || top->Is(CARDTYPE::SUCCESSION))) s[static_cast<std::size_t>(slot)] = -1;
    }
    return Pick(s);
}

int CIntelligence::LeagueKind() const {
    static constexpr int kClass[5] = {CARDTYPE::MAID, CARDTYPE::MILITARY, CARDTYPE::MERCHANT, CARDTYPE::MAGIC,
                                      CARDTYPE::SCHEME};
    int s[5] = {5, 5, 5, 5, 5};
    auto add = [&](const Pile& pile, int amount) {
        for (const CardPtr& card : pile)
            for (int k = 0; k < 5; ++k)
                if (card->Type & kClass[k]) {
                    s[k] += amount;
                    break;
                }
    };
    add(Owner->Hand, 5);
    add(Owner->Deck, 1);
    return PickBest(s, 5);
}

CIntelligence::TallyPurge CIntelligence::TallyPurges() {
    TallyPurge none;
    const Pile& hand = Owner->Hand;
    std::vector<int> s;
    for (const CardPtr& h : hand) s.push_back(std::max(0, PurgeValue(*h)));
    // Only cards worth purging go (a score above 0): liked cards stay and the
    // tally draws instead.
    for (int& v : s)
        if (v == 0) v = -1;
    const int first = Pick(s);
    if (first < 0) return none;
    const int firstId = hand[static_cast<std::size_t>(first)]->Id;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (static_cast<int>(i) == first || hand[i]->Id == firstId) s[i] = -10000;
    const int second = Pick(s);
    if (second < 0) return none;
    // The buying floor holds for the two together.
    if (!MayPurge({hand[static_cast<std::size_t>(first)].get(), hand[static_cast<std::size_t>(second)].get()})) return none;
    return TallyPurge{first, second};
}

std::vector<int> CIntelligence::TalismanDiscards() {
    const Choice c = Of(*this);
    std::vector<unsigned char> marks(c.me.Hand.size(), 0);
    for (std::size_t i = 0; i < c.me.Hand.size(); ++i) {
        const int id = c.me.Hand[i]->Id;
        if (id == CARDID::B08_CURSE || (!c.me.Princess && IsSuccessionKind(id))) marks[i] = 1;
    }
    c.MarkLinklessActions(marks);
    return Positions(marks);
}

// The duchess: of each other player's Domain the kind of most points goes
// (dukes, else councillors, else royal maids).
const CCard* CIntelligence::DuchessTarget(const CGamePlayer& victim, const std::vector<int>& taken) {
    static constexpr int kIds[3] = {CARDID::B07_DUKE, CARDID::B06_COUNCILOR, CARDID::B05_ROYALMAID};
    for (int id : kIds)
        for (const CardPtr& d : victim.Domain)
            if (d->Id == id && std::find(taken.begin(), taken.end(), d->Serial) == taken.end()) return d.get();
    return nullptr;
}

bool CIntelligence::ScoutDiscards(const CGamePlayer& owner, const CCard& top) {
    // Its own top card goes only when unwanted: the rule's test is for the others' cards.
    const int like = Worth(top);
    return &owner == Owner ? like < 0 : like >= 0;
}

int CIntelligence::CharmerGain(const int charmed[CARDID::MAX]) {
    std::vector<int> s = Of(*this).SupplyLikes(11);
    for (int slot = 0; slot <= 11; ++slot) {
        const CCard* top = Battle->Supply[slot].Top();
        if (!top || top->Id < 0 || top->Id >= CARDID::MAX || charmed[top->Id] == 0) s[static_cast<std::size_t>(slot)] = -1;
    }
    return Pick(s);
}

int CIntelligence::GuardsmanKeep(const std::vector<const CCard*>& cards) {
    // The victim draws the card left on top: the attacker leaves it the card
    // it likes least (the first of equal ones), not the best.
    int keep = 0;
    for (int i = 1; i < Size(cards); ++i)
        if (Worth(*cards[static_cast<std::size_t>(i)]) < Worth(*cards[static_cast<std::size_t>(keep)])) keep = i;
    return keep;
}

int CIntelligence::CurserPurge() {
    std::vector<int> s;
    for (const CardPtr& h : Owner->Hand) s.push_back(h->Cost() >= 2 ? 100 - Worth(*h) : -1);
    // The buying floor keeps a card the deck cannot do without.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] >= 0 && !MayPurge({Owner->Hand[i].get()})) s[i] = -1;
    return Pick(s);
}

bool CIntelligence::MagikaDrawsTop(const CCard& top, const CCard& second) { return Worth(top) > Worth(second); }

std::vector<int> CIntelligence::SupplyReturns(const std::vector<const CCard*>& cards, int most) const {
    const std::vector<int> s = Scores(cards, [this](const CCard& c) {
        const int w = Worth(c);
        return w > kKeepLine ? w : -1;
    });
    std::vector<int> serials;
    for (int k : BestFirst(s, most)) serials.push_back(SerialOf(cards, k));
    return serials;
}

int CIntelligence::BuyoutPick(const std::vector<const CCard*>& cards) const {
    // Nothing it would not want in its own deck is worth the coins.
    return SerialOf(cards, Pick(Scores(cards, [this](const CCard& c) {
                        const int w = Worth(c);
                        return w > 0 && CCardEffect::BuyoutPrice(*Owner, c) <= Battle->Coins ? w : -1;
                    })));
}

int CIntelligence::QunoichiCopy(const std::vector<const CCard*>& cards) const {
    return SerialOf(cards, Pick(Scores(cards, [this](const CCard& c) { return Worth(c); })));
}

std::vector<int> CIntelligence::HideoutHides(int attackCardId) const {
    // Only a forced choice reaches the hand: the action and succession cards
    // it could take, and that are worth something, hide until the next draw.
    // Against any other attack the top of the Deck is where the attack looks,
    // so nothing is hidden there.
    std::vector<int> hidden;
    const int mode = CCardEffect::ForcedModeOf(attackCardId);
    if (mode == 0 || Size(Owner->Hand) < CCardEffect::kForcedHand) return hidden;
    for (const CardPtr& h : Owner->Hand)
        if (h->Is(CARDTYPE::ACTION | CARDTYPE::SUCCESSION) && CCardEffect::FitsForced(*h, mode) && Worth(*h) > 0)
            hidden.push_back(h->Serial);
    return hidden;
}

#include "rules/EventCheck.h"

#include <algorithm>
#include <cstring>

#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {

const CGamePlayer* SeatOf(const CWorld& w, int number) {
    if (number < 1 || number > 4) return nullptr;
    for (const auto& p : w.Players)
        if (p && p->PlayerNumber == number) return p.get();
    return nullptr;
}

bool InPile(const CGamePlayer& p, int serial, int pileCode) {
    if (pileCode < PILE::HAND || pileCode > PILE::KEPT) return false;
    const Pile& pile = const_cast<CGamePlayer&>(p).PileOf(pileCode);
    for (const auto& c : pile)
        if (c && c->Serial == serial) {
            if (pileCode == PILE::KEPT) return (c->Status & CARDSTATUS::KEPT) != 0;
            return true;
        }
    return false;
}

// The host asked this seat for an answer (the host itself needs no asking:
// it answers for the computer seats).
bool Asked(const CWorld& w, int sender, int seat) {
    return sender == w.HostSeat || (seat >= 1 && seat <= 4 && w.AskedSeats[seat] != 0);
}

int SeatField(const EventKindInfo& row, const CBattle& b, const EvPack& r) {
    if (row.seat == EVSEAT::CURRENT) return b.CurrentPlayerNumber;
    if (row.seat == EVSEAT::TEXT_BYTE4) return static_cast<unsigned char>(r.Text[4]);
    if (row.seat >= 0 && row.seat < 32) return r.Value[row.seat];
    return 0;
}

}  // namespace

bool IsGameRecord(const EventKindInfo& row) {
    if (row.flags & EVFLAG::LOCAL_ONLY) return false;
    return row.applier == EvApplier::Battle || row.applier == EvApplier::Effect || row.applier == EvApplier::Attack ||
           row.applier == EvApplier::GameEnd;
}

bool IsGameKind(int kind) {
    const EventKindInfo* row = FindEventKind(kind);
    return row != nullptr && IsGameRecord(*row);
}

bool IsQuestionToSeat(int kind) {
    return kind == EVKIND::DEFENCE_QUERY || kind == EVKIND::FORCED_CHOICE_REQUEST || kind == EVKIND::CURSE_REQUEST;
}

bool IsGameOrAsk(const EvPack& record) { return record.Kind == EVKIND::SEATS_ASKED || IsGameKind(record.Kind); }

const char* EvFaultName(EvFault f) {
    switch (f) {
        case EvFault::None: return "ok";
        case EvFault::NoGame: return "no game";
        case EvFault::NotPeerKind: return "kind not sent by machines";
        case EvFault::NoSuchSeat: return "no such seat";
        case EvFault::NotSendersSeat: return "acts for a seat the sender does not control";
        case EvFault::NotTurn: return "not the current player's";
        case EvFault::NoSuchCard: return "no such card";
        case EvFault::BadSlot: return "bad supply slot";
        case EvFault::PriceTooLow: return "price below the pile's";
        case EvFault::NotEnoughCoins: return "more coins than there are";
        case EvFault::BadValue: return "value out of range";
        case EvFault::NotAsked: return "answer nobody asked for";
        case EvFault::NoGameEnd: return "the game has not ended so";
    }
    return "?";
}

bool FromAnotherMachine(const CWorld& world, const EvPack& record) {
    return record.Sender != 0 && record.Sender != -1 && record.Sender != world.OwnPlayerNumber();
}

bool SenderControls(const CWorld& world, int sender, int seat) {
    if (seat < 1 || seat > 4) return false;
    return sender == seat || sender == world.HostSeat;
}

int ActingSeat(const CBattle& battle, const EvPack& record) {
    const EventKindInfo* row = FindEventKind(record.Kind);
    return row ? SeatField(*row, battle, record) : 0;
}

EvFault CheckGameRecord(const CWorld& w, const EvPack& r, bool atRelay) {
    const EventKindInfo* row = FindEventKind(r.Kind);
    if (row == nullptr) return EvFault::NotPeerKind;
    // A machine's own bookkeeping and the host's notices are not requests.
    if (r.Sender == 0 || r.Sender == -1) return EvFault::None;
    if (row->scope == EvScope::Local) return EvFault::NotPeerKind;
    const CBattle* b = w.Battle.get();
    if (b == nullptr || w.State != 2) return atRelay ? EvFault::None : EvFault::NoGame;
    if (!atRelay && b->State != 1) return EvFault::NoGame;

    const int seat = SeatField(*row, *b, r);
    const int current = b->CurrentPlayerNumber;
    const bool seatCheck = row->seat != EVSEAT::CURRENT || !atRelay;
    if (seatCheck && SeatOf(w, seat) == nullptr) return EvFault::NoSuchSeat;
    switch (row->scope) {
        case EvScope::Turn:
            // Before the host has applied what it relayed, its current player
            // may still be the previous one: the turn itself is checked where
            // the record is applied.
            if (row->seat == EVSEAT::CURRENT) {
                if (!SenderControls(w, r.Sender, current) && !(atRelay && w.TurnChangePending()))
                    return EvFault::NotSendersSeat;
            } else if (!SenderControls(w, r.Sender, seat)) {
                return EvFault::NotSendersSeat;
            }
            if (!atRelay && seat != current) return EvFault::NotTurn;
            break;
        case EvScope::Effect:
        case EvScope::Reaction: {
            // The card effects of a turn are decided where the current player
            // is played; a victim or defender acts only on itself. Before the
            // host has applied an end of turn it relayed, the next player's
            // first effects may already come in: those are checked where applied.
            const bool own = row->scope == EvScope::Reaction && SenderControls(w, r.Sender, seat) &&
                             (atRelay || Asked(w, r.Sender, seat));
            if (!own && !SenderControls(w, r.Sender, current) && !(atRelay && w.TurnChangePending()))
                return EvFault::NotSendersSeat;
            break;
        }
        case EvScope::Answer:
            if (!SenderControls(w, r.Sender, seat)) return EvFault::NotSendersSeat;
            if (!atRelay && !Asked(w, r.Sender, seat)) return EvFault::NotAsked;
            break;
        case EvScope::Shown:
            if (SeatOf(w, r.Sender) == nullptr && r.Sender != w.HostSeat) return EvFault::NotSendersSeat;
            break;
        case EvScope::Local: return EvFault::NotPeerKind;
    }
    if (row->check == nullptr) return EvFault::None;
    if (atRelay) {
        // The host checks the game state only as far as it cannot have moved
        // since the request was decided: the ranges of what it names.
        if (r.Kind == EVKIND::BUY) {
            const int slot = r.Value[1];
            if (slot < 0 || slot >= SLOT::COUNT) return EvFault::BadSlot;
            const CCard* top = b->Supply[slot].Top();
            if (r.Value[2] < 0) return EvFault::PriceTooLow;
            // A gain costs nothing; a purchase never costs less than the
            // card minus the one discount a turn can bring.
            if (top && r.Value[2] > 0 && r.Value[2] < top->Cost() - 1) return EvFault::PriceTooLow;
            return EvFault::None;
        }
        if (r.Kind == EVKIND::DEFENCE_ANSWER || r.Kind == EVKIND::FORCED_CHOICE_DONE ||
            r.Kind == EVKIND::CURSE_ANSWER || r.Kind == EVKIND::END_TURN)
            return row->check(w, *b, r);
        return EvFault::None;
    }
    return row->check(w, *b, r);
}


namespace evcheck {

EvFault UseHandCard(const CWorld& w, const CBattle&, const EvPack& r) {
    const CGamePlayer* p = SeatOf(w, r.Value[0]);
    if (!p) return EvFault::NoSuchSeat;
    if (r.Value[2] < -1 || r.Value[2] > PILE::DOMAIN) return EvFault::BadValue;
    return InPile(*p, r.Value[1], PILE::HAND) ? EvFault::None : EvFault::NoSuchCard;
}

EvFault UseOtherCard(const CWorld& w, const CBattle&, const EvPack& r) {
    const CGamePlayer* p = SeatOf(w, r.Value[0]);
    if (!p) return EvFault::NoSuchSeat;
    if (r.Value[2] == PILE::DISCARD) return InPile(*p, r.Value[1], PILE::DISCARD) ? EvFault::None : EvFault::NoSuchCard;
    if (r.Value[2] == PILE::KEPT) {
        for (const auto& owner : w.Players)
            if (owner && InPile(*owner, r.Value[1], PILE::KEPT)) return EvFault::None;
        return EvFault::NoSuchCard;
    }
    return EvFault::BadValue;
}

EvFault Buy(const CWorld&, const CBattle& b, const EvPack& r) {
    const int slot = r.Value[1];
    if (slot < 0 || slot >= SLOT::COUNT || b.Supply[slot].Cards.empty()) return EvFault::BadSlot;
    const int price = r.Value[2];
    if (price < 0) return EvFault::PriceTooLow;
    // A gain by a card effect costs nothing, as far as the effects used this
    // turn grant gains; a purchase pays the pile's price.
    if (price == 0 && b.PriceOf(slot) > 0 && b.FreeGains <= 0) return EvFault::PriceTooLow;
    if (price > 0 && price < b.PriceOf(slot)) return EvFault::PriceTooLow;
    if (price > b.Coins) return EvFault::NotEnoughCoins;
    return EvFault::None;
}

EvFault EndTurn(const CWorld&, const CBattle&, const EvPack& r) {
    return (r.Value[1] >= 0 && r.Value[1] <= 2) ? EvFault::None : EvFault::BadValue;
}

EvFault GameEnd(const CWorld& w, const CBattle& b, const EvPack& r) {
    const CGamePlayer* winner = SeatOf(w, r.Value[0]);
    if (!winner) return EvFault::NoSuchSeat;
    // The last duke bought: the best-ranked player accedes.
    if (b.Supply[SLOT::DUKE].Cards.empty()) {
        const CGamePlayer* best = nullptr;
        int bestScore = 0;
        for (int n = 1; n <= 4; ++n) {
            const CGamePlayer* p = SeatOf(w, n);
            if (!p) continue;
            const int score = p->Points * 100 - p->Order + 5 + (p->Princess ? 10 : 0);
            if (!best || score > bestScore) best = p, bestScore = score;
        }
        return best == winner ? EvFault::None : EvFault::NoGameEnd;
    }
    // The crowned player's turn came round with the points still standing.
    const CGamePlayer* q = b.CurrentPlayer;
    if (q && q == winner && b.FirstCrowned == q->PlayerNumber && !b.Extension && q->Points >= 20) return EvFault::None;
    return EvFault::NoGameEnd;
}

// What one record of a card effect can bring at most: no effect draws, pays or
// gains more at once (the largest draw is a hand's worth of cards).
constexpr int kMostDrawn = 50;
constexpr int kMostCoins = 50;
constexpr int kMostLinks = 10;
constexpr int kMostDebt = 100;

EvFault Draw(const CWorld&, const CBattle&, const EvPack& r) {
    return (r.Value[1] >= 0 && r.Value[1] <= kMostDrawn) ? EvFault::None : EvFault::BadValue;
}

EvFault Coin(const CWorld&, const CBattle& b, const EvPack& r) {
    if (r.Value[1] < -kMostCoins || r.Value[1] > kMostCoins) return EvFault::BadValue;
    if (static_cast<long long>(b.Coins) + r.Value[1] < 0) return EvFault::NotEnoughCoins;
    return EvFault::None;
}

EvFault Link(const CWorld&, const CBattle& b, const EvPack& r) {
    const long long after = static_cast<long long>(b.Links) + r.Value[1];
    return (r.Value[1] >= -kMostLinks && r.Value[1] <= kMostLinks && after >= 0) ? EvFault::None : EvFault::BadValue;
}

EvFault Slot(const CWorld&, const CBattle&, const EvPack& r) {
    return (r.Value[1] >= 0 && r.Value[1] < SLOT::COUNT) ? EvFault::None : EvFault::BadSlot;
}

EvFault BuyFromPlayer(const CWorld& w, const CBattle&, const EvPack& r) {
    const CGamePlayer* owner = SeatOf(w, r.Value[1]);
    if (!owner) return EvFault::NoSuchSeat;
    return InPile(*owner, r.Value[2], r.Value[3]) ? EvFault::None : EvFault::NoSuchCard;
}

EvFault Counter(const CWorld& w, const CBattle&, const EvPack& r) {
    const CGamePlayer* p = SeatOf(w, r.Value[0]);
    if (!p) return EvFault::NoSuchSeat;
    const int v1 = r.Value[1], v2 = r.Value[2];
    if (v2 == COLONYMODE::COUNTER || v2 == COLONYMODE::USE) {
        // A royal colony's counter: on the colony of serial V1, or off the first one that has one.
        // A colony is used once a turn.
        if (v2 == COLONYMODE::USE && v1 < 0) return EvFault::BadValue;
        for (const auto& c : p->Dependency)
            if (c && c->Id == CARDID::S01_ROYALCOLONY && (v1 >= 0 ? c->Serial == v1 : c->Counter > 0))
                return (v2 == COLONYMODE::USE && (c->Status & CARDSTATUS::USED_THIS_TURN)) ? EvFault::BadValue
                                                                                           : EvFault::None;
        return EvFault::NoSuchCard;
    }
    if (v1 < 0 || v1 >= TOKEN::MAX) return EvFault::BadValue;
    // A player's counters move one at a time; only a debt comes in a lump
    // (four for each debt bonus of the turn).
    const bool oneStep = v2 == 1 || v2 == -1 || v2 == 9;
    if (!(oneStep || (v1 == TOKEN::DEBT && v2 >= 1 && v2 <= kMostDebt))) return EvFault::BadValue;
    const int amount = v2 == 9 ? 1 : v2;
    return p->Counter[v1] + amount >= 0 ? EvFault::None : EvFault::BadValue;
}

EvFault PrincessAbility(const CWorld& w, const CBattle& b, const EvPack& r) {
    const CGamePlayer* p = SeatOf(w, r.Value[0]);
    if (!p) return EvFault::NoSuchSeat;
    if (p->PlayerNumber != b.CurrentPlayerNumber) return EvFault::NotTurn;
    return (p->Princess && p->Princess->Counter >= 1) ? EvFault::None : EvFault::BadValue;
}

EvFault DefenceAnswer(const CWorld& w, const CBattle&, const EvPack& r) {
    const CGamePlayer* p = SeatOf(w, r.Value[25]);
    if (!p) return EvFault::NoSuchSeat;
    return (r.Value[26] >= PILE::HAND && r.Value[26] <= PILE::KEPT) ? EvFault::None : EvFault::BadValue;
}

EvFault Choice(const CWorld& w, const CBattle&, const EvPack& r) {
    if (!SeatOf(w, r.Value[0])) return EvFault::NoSuchSeat;
    if (r.Kind == EVKIND::CURSE_ANSWER && (r.Value[1] < -1 || r.Value[1] > 1)) return EvFault::BadValue;
    return EvFault::None;
}

}  // namespace evcheck

#include "rules/DirectNetwork.h"

#include <algorithm>

#include "ai/Intelligence.h"
#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {

int InHand(const CGamePlayer& p, int id) {
    return static_cast<int>(std::count_if(p.Hand.begin(), p.Hand.end(), [id](const CardPtr& c) { return c && c->Id == id; }));
}

// The defence a computer seat shows against an attack card: every castle wall
// of the hand against the attacks that walls stop, else a talisman, and the
// kunoichi against the beast and the samurai.
int DefaultDefence(const CGamePlayer& p, int attackCardId) {
    const bool talisman = InHand(p, CARDID::D03_TALISMAN) > 0;
    switch (attackCardId) {
        case CARDID::A01_SCOUT:
        case CARDID::A04_SOLDIER:
        case CARDID::A06_GUARDSMAN:
        case CARDID::A08_ARCHER: {
            const int walls = InHand(p, CARDID::D01_CASTLEWALL);
            return walls == 0 ? 0 : walls >= 5 ? DEFENCE::WALL5 : DEFENCE::WALL1 << (walls - 1);
        }
        case CARDID::A03_BEAST:
        case CARDID::A10_SAMURAI:
            if (talisman) return DEFENCE::TALISMAN;
            return InHand(p, CARDID::D04_QUNOICHI) > 0 ? DEFENCE::QUNOICHI : 0;
        case CARDID::A05_CHARMER:
        case CARDID::A07_CURSER: return talisman ? DEFENCE::TALISMAN : 0;
        default: return 0;
    }
}

// What a forced choice of `mode` may give up.
bool Gives(const CCard& c, int mode) {
    if (mode == FORCED::TERRITORY) return c.Is(CARDTYPE::TERRITORY);
    if (mode == FORCED::COST5) return c.Cost() >= 5;
    return c.Cost() == 4 || c.Cost() == 5;
}

}  // namespace

int CDirectNetwork::SendToHost(int relayCode, const EvPack& record) {
    if (const EventKindInfo* row = FindEventKindByRelay(relayCode)) {
        // A screen record was shown by its sender already; a game record comes back.
        if (row->queue != EvQueue::Main) return 0;
        EvPack r = record;
        r.Kind = row->kind;
        r.Sender = own_;
        if (CheckGameRecord(world_, r, true) != EvFault::None) {
            ++refused_;
            return -1;
        }
        r.Lifetime = row->lifetime;
        queues_.PostRecord(kMainQueue, CarriedRecord(r));
        return 0;
    }
    // The questions the host answers itself, from the current player's machine only.
    const CBattle* b = world_.Battle.get();
    if (b == nullptr || b->State != 1) return 0;
    const int attacker = b->CurrentPlayerNumber;
    if (relayCode == RelayCodeOf(EVKIND::DEFENCE_QUERY)) {
        ++answered_;
        AnswerDefenceQuery(attacker, record.Value[2]);
        return 0;
    }
    const bool choice = relayCode == RelayCodeOf(EVKIND::FORCED_CHOICE_REQUEST);
    if (!choice && relayCode != RelayCodeOf(EVKIND::CURSE_REQUEST)) return 0;
    const int seat = record.Value[0];
    CGamePlayer* victim = seat != attacker ? world_.FindPlayerD("CDirectNetwork::SendToHost", __LINE__, seat, true) : nullptr;
    if (victim == nullptr || victim->PlayerNumber != seat) return 0;
    ++answered_;
    if (choice)
        AnswerForcedChoice(*victim, record.Value[1]);
    else
        AnswerCurseReveal(*victim);
    return 0;
}

void CDirectNetwork::RaiseFor(int kind, int seat, int v1) {
    EvPack r;
    r.Kind = kind;
    r.Value[0] = seat;
    r.Value[1] = v1;
    r.Value[2] = -1;
    SendToHost(RelayCodeOf(kind), r);
}

void CDirectNetwork::AnswerDefenceQuery(int attacker, int attackCardId) {
    EvPack r;
    r.Kind = EVKIND::DEFENCE_RESULT;
    r.Sender = -1;
    r.Value[0] = 1;
    const bool dropOut = world_.Battle->DropOutMode != 0;
    for (int s = 1; s <= std::clamp(world_.PlayerCount, 1, 4); ++s) {
        if (s == attacker) continue;
        const CGamePlayer* p = world_.FindPlayerD("CDirectNetwork::AnswerDefenceQuery", __LINE__, s, true);
        if (p == nullptr || p->PlayerNumber != s) continue;
        r.Value[s] = (!p->InGame && dropOut) ? DEFENCE::LEFT : DefaultDefence(*p, attackCardId);
    }
    r.Lifetime = FindEventKind(EVKIND::DEFENCE_RESULT)->lifetime;
    queues_.PostRecord(kMainQueue, r);
}

void CDirectNetwork::AnswerForcedChoice(CGamePlayer& victim, int mode) {
    // The card it minds least: the territory of the lowest value 11, or the
    // card it likes least; the later hand card on equal terms.
    const CCard* pick = nullptr;
    int least = 0;
    for (const CardPtr& c : victim.Hand) {
        if (!c || !Gives(*c, mode)) continue;
        const int mind = mode == FORCED::TERRITORY ? (c->Data ? c->Data->Value11 : 0)
                                                   : (victim.Intelligence ? victim.Intelligence->Like(c->Id) : 0);
        if (pick == nullptr || mind <= least) {
            pick = c.get();
            least = mind;
        }
    }
    const int seat = victim.PlayerNumber;
    if (pick == nullptr) {
        RaiseFor(EVKIND::FORCED_CHOICE_DONE, seat, -1);
        RaiseFor(EVKIND::REVEAL_HAND, seat, -1);
        return;
    }
    RaiseFor(mode == FORCED::REMOVE45 ? EVKIND::REMOVE_FROM_GAME : EVKIND::HAND_TO_DISCARD, seat, pick->Serial);
    RaiseFor(EVKIND::FORCED_CHOICE_DONE, seat, -1);
}

void CDirectNetwork::AnswerCurseReveal(CGamePlayer& victim) {
    // A seat that holds no curse takes one; none is shown (-1: the attacker gives no further curse).
    bool holds = false;
    for (const Pile* pile : {&victim.Hand, &victim.Discard})
        for (const CardPtr& c : *pile) holds = holds || (c && c->Is(CARDTYPE::CURSE));
    if (!holds) RaiseFor(EVKIND::GAIN_CURSE, victim.PlayerNumber, -1);
    RaiseFor(EVKIND::CURSE_ANSWER, victim.PlayerNumber, -1);
}

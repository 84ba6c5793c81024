/*
 * Carries what a game copy sends to its host straight back into the copy, with no network in
 * between. SendToHost sorts each record by its relay code. A game record is checked as the relay
 * checks it and queued in the copy's main queue. A host question is answered on the spot by the
 * default referee, whose answers come back through RaiseEvent into SendToHost and take the same
 * check and queue.
 */
#include "rules/DirectNetwork.h"

#include <algorithm>

#include "rules/Battle.h"
#include "rules/CardEffect.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

int CDirectNetwork::SendToHost(int relayCode, const EvPack& record) {
    if (const EventKindInfo* row = FindEventKindByRelay(relayCode)) {
        // A screen record was shown by its sender already; a game record comes back.
        if (row->queue != EvQueue::Main) return 0;
        EvPack r = record;
        r.Kind = row->kind;
        // Sender is the copy's seat, not 0 or -1, so the check tests seat control instead of
        // passing the record as local bookkeeping.
        r.Sender = own_;
        if (CheckGameRecord(world_, r, true) != EvFault::None) {
            ++refused_;
            return -1;
        }
        r.Lifetime = row->lifetime;
        // Only the fields the kind carries are queued, as a relayed packet would hold them.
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
    // An attacker naming itself gets no answer, and neither does a seat that FindPlayerD resolves
    // to another player.
    CGamePlayer* victim = seat != attacker ? world_.FindPlayerD("CDirectNetwork::SendToHost", __LINE__, seat, true) : nullptr;
    if (victim == nullptr || victim->PlayerNumber != seat) return 0;
    ++answered_;
    if (choice)
        referee_.ForcedChoice(world_, *victim, record.Value[1], *this);
    else
        referee_.CurseReaction(world_, *victim, *this);
    return 0;
}

void CDirectNetwork::RaiseEvent(int kind, int v0, int v1, int v2) {
    EvPack r;
    r.Kind = kind;
    r.Value[0] = v0;
    r.Value[1] = v1;
    r.Value[2] = v2;
    SendToHost(RelayCodeOf(kind), r);
}

void CDirectNetwork::AnswerDefenceQuery(int attacker, int attackCardId) {
    EvPack r;
    r.Kind = EVKIND::DEFENCE_RESULT;
    r.Sender = -1;
    r.Value[0] = 1;
    const bool dropOut = world_.Battle->DropOutMode != 0;
    // Example: three players, attacker 2: seats 1 and 3 are answered, and Value[2] stays as built.
    for (int s = 1; s <= std::clamp(world_.PlayerCount, 1, 4); ++s) {
        if (s == attacker) continue;
        CGamePlayer* p = world_.FindPlayerD("CDirectNetwork::AnswerDefenceQuery", __LINE__, s, true);
        if (p == nullptr || p->PlayerNumber != s) continue;
        r.Value[s] = (!p->InGame && dropOut) ? DEFENCE::LEFT : referee_.DefenceAnswer(world_, *p, attackCardId);
    }
    r.Lifetime = FindEventKind(EVKIND::DEFENCE_RESULT)->lifetime;
    queues_.PostRecord(kMainQueue, r);
}

#pragma once
// The connection of a game copy (rules/GameCopy.h): the copy hosts itself and
// every seat is a computer seat. A request goes nowhere: the host's part is
// done on the spot. A game record is checked as the relay checks it and put
// straight back into the game's own main queue, as the relay hands it back
// (so the copy applies it in the same order and with the same checks where
// it is applied, and no packet is built); the questions the host answers for
// computer seats (the defence query, the forced choice of an attack, the
// curse reveal) are answered at once with the host's default answers.
#include "ai/CpuReferee.h"
#include "app/MessageQueue.h"
#include "rules/FixedNetwork.h"

class CWorld;
class CGamePlayer;

// The answers are those a real host gives for computer seats (the default
// referee); only the sending differs.
class CDirectNetwork final : public CFixedNetwork, private IEventRaiser {
public:
    // `world` and `queues` are the copy's own; `ownSeat` is the seat the copy
    // acts from (it also hosts, so it controls every seat).
    CDirectNetwork(CWorld& world, CMessageQueues& queues, int ownSeat)
        : CFixedNetwork(Answers{true, true, true, ownSeat, true}), world_(world), queues_(queues), own_(ownSeat) {}

    int SendToHost(int relayCode, const EvPack& record) override;

    // Game records the relay's check refused (none is expected: the copy's
    // own decisions raise them), and the questions the host answered.
    int Refused() const { return refused_; }
    int Answered() const { return answered_; }

private:
    // A record of the host's own, relayed like any other.
    void RaiseEvent(int kind, int v0, int v1, int v2) override;
    void AnswerDefenceQuery(int attacker, int attackCardId);

    CWorld& world_;
    CMessageQueues& queues_;
    int own_;
    CDefaultCpuReferee referee_;
    int refused_ = 0;
    int answered_ = 0;
};

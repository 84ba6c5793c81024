#pragma once
// A connection that carries nothing, with fixed answers to what the rules ask
// of it: a replay watches the game as a spectator through one, and tests use
// it to put the rules on a host's or a guest's machine.
#include "rules/Network.h"

class CFixedNetwork : public INetwork {
public:
    struct Answers {
        bool active = true;
        bool host = false;
        bool localOnly = false;
        int ownPlayer = 9;          // 9: a spectator
        bool runsCpuPlayers = false;
    };
    CFixedNetwork() = default;
    explicit CFixedNetwork(const Answers& a) : a_(a) {}

    bool Active() const override { return a_.active; }
    bool IsHost() const override { return a_.host; }
    bool LocalOnly() const override { return a_.localOnly; }
    int OwnPlayerNumber() const override { return a_.ownPlayer; }
    bool RunsCpuPlayers() const override { return a_.runsCpuPlayers; }
    int SendToHost(int, const EvPack&) override { return 0; }
    void SendDealNotice() override {}
    void LobbyIdle() override {}
    void LobbyStep() override {}
    void Service() override {}
    void DisconnectPlayer(int) override {}
    void Close() override {}

private:
    Answers a_;
};

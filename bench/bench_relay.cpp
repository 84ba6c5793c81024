// The parts of a simulated player turn that sit outside the rules, one at a
// time: a request through the in-process relay and a computer player's
// set-up from the shared profile. Run: build/bench/vm_bench --benchmark_filter='Relay|Profile'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ai/Intelligence.h"
#include "net/Connection.h"
#include "net/LoopbackTransport.h"
#include "rules/GamePlayer.h"

namespace {

std::string ProfileDir() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "AICharacters").string() + "/";
}

// One request of the host's own client: sent, read and checked by the
// server side, relayed (to nobody: the sender is the only peer), and the
// client side polled; the path of every raise of a simulated game.
void BM_LoopbackRelayRequest(benchmark::State& state) {
    net::CConnection host(std::make_unique<net::LoopbackTransport>());
    host.Reset("bench");
    if (host.Host(net::kDefaultPort) != 0) {
        state.SkipWithError("the loopback host did not open");
        return;
    }
    host.PumpServer();   // accepts its own client
    long long relayed = 0;
    for (auto _ : state) {
        host.SendToHost(net::kind::kReady, 1, 0, 0);
        host.PumpServer();
        while (!host.ServerQueue().Empty()) {
            host.RelayFront(net::kind::kReady + net::kind::kRelayOffset);
            ++relayed;
        }
        host.PumpClient();
        while (!host.ClientQueue().Empty()) host.ClientQueue().Pop();
    }
    if (relayed != state.iterations()) state.SkipWithError("a request was not relayed");
    state.SetItemsProcessed(state.iterations());
    host.Close();
}
BENCHMARK(BM_LoopbackRelayRequest);

// A computer player's set-up for a battle once its profile was read: what
// every seat of every simulated game pays.
void BM_ProfileSetup(benchmark::State& state) {
    CIntelligence::SetProfileFolder(ProfileDir());
    CGamePlayer owner;
    owner.PlayerNumber = 1;
    {
        CIntelligence warm(&owner);
        if (warm.LoadProfile("02_Royalmaid") != 0) {
            state.SkipWithError("the profile did not read");
            return;
        }
    }
    for (auto _ : state) {
        CIntelligence ai(&owner);
        benchmark::DoNotOptimize(ai.LoadProfile("02_Royalmaid"));
        benchmark::DoNotOptimize(ai.BuyWeight(CARDID::R02_CROWN));
    }
    CIntelligence::ClearOverrides();
}
BENCHMARK(BM_ProfileSetup);

}  // namespace

// Simulated games between computer players on one core: whole games through
// the local-only lobby, the relay and the engine, frames without rendering.
// Run: build/bench/vm_bench --benchmark_filter=Simulated
// Counters: games per second, frames, relayed events and player turns per
// game, the time of one player turn. The third argument is the number of
// threads (--jobs): with 2 the games per second should come close to twice
// those of 1 on an idle two-core machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Simulate.h"

namespace {

// The plain data files of the source tree (no archives needed).
std::string DataDir() { return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data").string(); }

// Args: players, supply set, threads.
void BM_SimulatedGames(benchmark::State& state) {
    SimulationOptions o;
    o.players = static_cast<int>(state.range(0));
    o.supplySet = static_cast<int>(state.range(1));
    o.jobs = static_cast<int>(state.range(2));
    o.games = 50;
    o.profiles = {"02_Royalmaid", "01_Mopsy"};
    o.dataDir = DataDir();
    o.printGames = false;
    long long games = 0, frames = 0, events = 0, turns = 0, stalled = 0;
    double seconds = 0;
    int seed = 1;
    for (auto _ : state) {
        o.seed = seed;
        seed += o.games;
        SimulationReport r;
        if (RunSimulation(o, &r, nullptr, stderr) != 0) {
            state.SkipWithError("the simulation could not start");
            return;
        }
        games += static_cast<long long>(r.games.size());
        frames += r.frames;
        turns += r.turns;
        stalled += r.stalled;
        seconds += r.seconds;
        for (const SimulatedGame& g : r.games) events += g.events;
    }
    if (games == 0) return;
    state.counters["games_per_sec"] = seconds > 0 ? static_cast<double>(games) / seconds : 0;
    state.counters["frames_per_game"] = static_cast<double>(frames) / static_cast<double>(games);
    state.counters["events_per_game"] = static_cast<double>(events) / static_cast<double>(games);
    state.counters["turns_per_game"] = static_cast<double>(turns) / static_cast<double>(games);
    state.counters["us_per_player_turn"] = turns > 0 ? seconds * 1e6 / static_cast<double>(turns) : 0;
    state.counters["stalled"] = static_cast<double>(stalled);
}

BENCHMARK(BM_SimulatedGames)
    ->Args({2, 1, 1})
    ->Args({4, 1, 1})
    ->Args({4, 13, 1})
    ->Args({4, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

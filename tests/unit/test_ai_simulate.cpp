// Simulated games between computer players through the lobby, the relay and
// the engine: every game ends, and the same seeds give the same games.
#include <gtest/gtest.h>

#include <string>

#include "app/Simulate.h"
#include "rules/World.h"

namespace {

SimulationReport Simulate(int games, int players, int seed, int set) {
    SimulationOptions o;
    o.games = games;
    o.players = players;
    o.seed = seed;
    o.supplySet = set;
    o.profiles = {"02_Royalmaid", "01_Mopsy"};
    o.dataDir = std::string(VM_SOURCE_DIR) + "/data";
    SimulationReport r;
    EXPECT_EQ(RunSimulation(o, &r, nullptr, stderr), 0);
    World().CardData.clear();
    World().SupplyDataBase.clear();
    return r;
}

}  // namespace

TEST(AiSimulate, SameSeedsSameGames) {
    // Set 13 holds every attack, set 2 the schemes and defences.
    for (int set : {13, 2}) {
        const SimulationReport a = Simulate(20, 4, 500 + set, set);
        const SimulationReport b = Simulate(20, 4, 500 + set, set);
        ASSERT_EQ(a.games.size(), 20u);
        ASSERT_EQ(b.games.size(), 20u);
        EXPECT_EQ(a.stalled, 0);
        EXPECT_EQ(a.desyncs, 0);
        for (std::size_t i = 0; i < a.games.size(); ++i) {
            EXPECT_EQ(a.games[i].checksum, b.games[i].checksum) << "set " << set << " game " << i;
            EXPECT_EQ(a.games[i].rounds, b.games[i].rounds);
            EXPECT_EQ(a.games[i].winner, b.games[i].winner);
            EXPECT_GE(a.games[i].winner, 1);
        }
    }
}

TEST(AiSimulate, BadProfileStopsBeforeAnyGame) {
    SimulationOptions o;
    o.profiles = {"NoSuchProfile"};
    o.dataDir = std::string(VM_SOURCE_DIR) + "/data";
    SimulationReport r;
    EXPECT_EQ(RunSimulation(o, &r, nullptr, stderr), -1);
    EXPECT_TRUE(r.games.empty());
    World().CardData.clear();
    World().SupplyDataBase.clear();
}

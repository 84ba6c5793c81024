// Whole games of computer players through the rules alone, from the start
// record to the throne, with the real card master and profiles: no screen
// and no network (this executable links the rules and nothing above them).
#include <cstdint>
#include <string>

#include "RulesTestFixture.h"
#include "ai/Intelligence.h"
#include "rules/Game.h"

namespace {

struct Outcome {
    std::uint32_t checksum = 0;
    int rounds = 0;
    int winner = 0;
    int frames = 0;
};

class CpuGame : public ShippedDataFixture {
protected:
    static constexpr int kFrameCap = 400000;

    // A game of computer players in every seat on a supply set, started as
    // every machine starts one: from the start record.
    Outcome Play(int players, int set, int seed) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        StartRecord sr;
        sr.PlayerCount = players;
        sr.Seed = seed;
        sr.SupplySetNumber = set;
        for (int i = 0; i < 10; ++i) sr.Market[i] = World().SupplyDataBase[set - 1].Card[i];
        EvPack start;
        start.Kind = EVKIND::GAME_START;
        sr.ToText(start.Text);
        World().State = 1;
        CpuRandom().Seed(static_cast<std::uint32_t>(seed));   // the computer players choose alike for a seed
        Outcome out;
        if (World().StartGame(start) != 0) return out;
        CBattle& b = B();
        for (; out.frames < kFrameCap && b.State != 2; ++out.frames) HeadlessFrame();
        out.checksum = b.Checksum();
        out.rounds = b.RoundCounter;
        out.winner = b.FirstCrowned;
        return out;
    }
};

}  // namespace

TEST_F(CpuGame, ComputerPlayersReachTheThroneAndRepeatExactly) {
    // Set 13 holds every attack.
    const Outcome a = Play(3, 13, 77);
    EXPECT_EQ(B().State, 2) << "the game ended within " << kFrameCap << " frames";
    EXPECT_GE(a.winner, 1);
    EXPECT_GT(a.rounds, 3);
    RecordProperty("rounds", a.rounds);
    RecordProperty("frames", a.frames);
    const Outcome again = Play(3, 13, 77);
    EXPECT_EQ(a.checksum, again.checksum);
    EXPECT_EQ(a.frames, again.frames);
    EXPECT_EQ(reports, 0) << lastReport;
}

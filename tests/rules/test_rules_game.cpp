// Whole games on one machine, every seat played in turn from here (hot seat),
// through the queue and the same turn actions the keys and the mouse take.
#include <chrono>

#include "RulesTestFixture.h"
#include "rules/TurnActions.h"

namespace {

struct GameOutcome {
    std::uint32_t checksum = 0;
    int rounds = 0;
    int frames = 0;
    int winner = 0;
};

class HotSeatGame : public RulesFixture {
protected:
    // A plain policy: use every usable hand card, back a princess, lay
    // succession cards, buy the dearest affordable pile.
    void Act(CBattle& b) {
        CGamePlayer* p = b.CurrentPlayer;
        if (!Queues().Empty(kMainQueue)) return;   // wait until everything raised was applied
        CTurnActions act(b);
        if (b.Phase == PHASE::MAIN) {
            for (int i = 0; i < static_cast<int>(p->Hand.size()); ++i)
                if (act.UseHandCard(i) == 0) return;
            act.EndPhase();
        } else if (b.Phase == PHASE::BUY) {
            if (b.BuyState == 0 && p->Princess) {
                for (int i = 0; i < static_cast<int>(p->Hand.size()); ++i)
                    if (CCardEffect::Destination(*p->Hand[i], b, *p) >= 0 && act.UseInBuyPhase(i) == 0) return;
            }
            if (b.BuyState == 0) {
                int best = -1;
                for (int s = 0; s < SLOT::COUNT; ++s) {
                    const int price = b.PriceOf(s);
                    if (price < 0 || price > b.Coins) continue;
                    if (s >= SLOT::PRINCESS_FIRST && p->Princess) continue;
                    if (best < 0 || price > b.PriceOf(best)) best = s;
                }
                if (best >= 0 && act.BuyFromSlot(best) == 0) return;
            }
            act.EndPhase();
        }
    }

    GameOutcome Play(int seed, int players) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        for (int n = 1; n <= players; ++n) World().AddPlayer("P" + std::to_string(n), n, 0, false);
        World().PlayerCount = players;
        for (int i = 0; i < 10; ++i) World().MarketIds[i] = 18 + i * 4;
        World().State = 2;
        World().Battle = std::make_unique<CBattle>(seed, nullptr);
        CBattle& b = B();
        b.Setup(1);
        GameOutcome out;
        for (out.frames = 0; out.frames < 400000 && b.State != 2; ++out.frames) {
            if (b.State == 1) {
                // Hot seat: this machine plays whoever is current.
                b.LocalPlayerNumber = b.CurrentPlayerNumber;
                b.LocalTurn = 1;
                Act(b);
            }
            HeadlessFrame();
        }
        out.checksum = b.Checksum();
        out.rounds = b.RoundCounter;
        out.winner = b.FirstCrowned;
        return out;
    }
};

}  // namespace

TEST_F(HotSeatGame, GamesEndAndRepeatExactly) {
    const auto t0 = std::chrono::steady_clock::now();
    const GameOutcome a = Play(4321, 3);
    const auto t1 = std::chrono::steady_clock::now();
    const GameOutcome again = Play(4321, 3);
    const GameOutcome other = Play(1, 4);
    EXPECT_EQ(B().State, 2);
    EXPECT_GT(a.rounds, 3);
    EXPECT_GE(a.winner, 1);
    EXPECT_EQ(a.checksum, again.checksum);
    EXPECT_EQ(a.rounds, again.rounds);
    EXPECT_EQ(a.frames, again.frames);
    EXPECT_NE(a.checksum, other.checksum);
    EXPECT_EQ(reports, 0) << lastReport;
    RecordProperty("frames", a.frames);
    RecordProperty("us", static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
}

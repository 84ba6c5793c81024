// Game end: ranking, coronation, extension, the crown lost, accession, experience.
#include "RulesTestFixture.h"
#include "app/SaveData.h"
#include "rules/EventKinds.h"

using GameEndRules = RulesFixture;

TEST_F(GameEndRules, Ranking) {
    struct Case {
        int points[3];
        bool princess[3];
        int winner;
        int ranks[3];
    } cases[] = {
        {{22, 22, 10}, {false, true, false}, 2, {2, 1, 3}},   // a princess wins a tie
        {{22, 22, 22}, {false, false, false}, 1, {1, 2, 3}},  // then the lower order
        {{5, 9, 7}, {true, false, false}, 2, {3, 1, 2}},      // points decide first
    };
    for (const Case& c : cases) {
        World().Reset();
        CBattle& b = Start(3);
        for (int n = 1; n <= 3; ++n) {
            P(n)->Points = c.points[n - 1];
            if (c.princess[n - 1]) P(n)->Princess = Make(5);
        }
        EXPECT_EQ(b.sub_CalculateScoreRank(), c.winner);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(b.Results[n - 1].PlayerNumber, n);
            EXPECT_EQ(b.Results[n - 1].Rank, c.ranks[n - 1]) << n;
        }
        EXPECT_EQ(b.Results[3].Rank, 4);   // the empty seat
    }
}

TEST_F(GameEndRules, CoronationThenAccessionWhenTheTurnComesBack) {
    CBattle& b = Start(2);
    P(1)->Points = 20;
    b.EndTurn(1);
    EXPECT_EQ(P(1)->Crowned, 1);
    EXPECT_EQ(b.FirstCrowned, 1);
    EXPECT_EQ(b.CurrentPlayerNumber, 2);
    EXPECT_TRUE(InView(EVKIND::VIEW_CUTIN_CORONATION)) << "the screen plays the cut-in after the record";
    // Player 2 ends without a coronation: no more turns for them.
    b.LocalTurn = 1;
    b.EndTurn(0);
    EXPECT_EQ(P(2)->InGame, 0);
    EXPECT_EQ(b.CurrentPlayerNumber, 1);
    EXPECT_EQ(b.RoundCounter, 2);
    ASSERT_NE(Front(), nullptr);   // the crowned player still has 20: accession
    EXPECT_EQ(Front()->Kind, EVKIND::GAME_END);
    EXPECT_EQ(Front()->Value[0], 1);
}

TEST_F(GameEndRules, ThirtyPointsAccedeAtOnce) {
    CBattle& b = Start(2);
    P(1)->Points = 30;
    b.EndTurn(2);
    EXPECT_EQ(b.State, 2);
    EXPECT_EQ(b.FirstCrowned, 1);
    EXPECT_TRUE(InView(EVKIND::VIEW_CUTIN_ACCESSION));
}

TEST_F(GameEndRules, AnotherPlayerAtTwentyExtendsTheGame) {
    CBattle& b = Start(3);
    P(1)->Points = 21;
    b.EndTurn(1);
    P(2)->Points = 25;
    b.EndTurn(1);        // player 2 crowned too
    b.EndTurn(0);        // player 3 passed by
    EXPECT_EQ(b.CurrentPlayerNumber, 1);
    EXPECT_EQ(b.Extension, 1);
    EXPECT_EQ(b.FirstPlayerNumber, 1);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(b.State, 1);

    // In the extension a crowned player who reaches thirty accedes at the
    // end of the turn; without this nobody could ever end the extension.
    P(1)->Points = 31;
    b.EndTurn(2);
    EXPECT_EQ(b.State, 2);
    EXPECT_EQ(b.FirstCrowned, 1);
    EXPECT_TRUE(InView(EVKIND::VIEW_CUTIN_ACCESSION));
}

TEST_F(GameEndRules, TheCrownIsLostBelowTwenty) {
    CBattle& b = Start(3);
    P(1)->Points = 20;
    b.EndTurn(1);
    b.EndTurn(0);
    P(3)->Points = 22;
    P(1)->Points = 15;   // attacked before the turn comes back
    b.EndTurn(0);
    EXPECT_EQ(b.CurrentPlayerNumber, 1);
    EXPECT_EQ(P(1)->Crowned, 0);
    EXPECT_EQ(P(2)->InGame, 1);   // back in the game
    EXPECT_EQ(b.FirstCrowned, 3);

    // Nobody at 20: the end is called off.
    World().Reset();
    CBattle& c = Start(2);
    P(1)->Points = 20;
    c.EndTurn(1);
    P(1)->Points = 10;
    c.EndTurn(0);
    EXPECT_EQ(c.FirstCrowned, 0);
    EXPECT_EQ(P(2)->InGame, 1);
}

TEST_F(GameEndRules, Experience) {
    ProgressValues& progress = Save().Progress;
    CBattle& b = Start(3);
    P(2)->IsCPU = 1;
    P(1)->Points = 12;
    P(2)->Points = 20;
    progress.ExperienceTotal = 1000;
    int before = 0, after = 0;
    b.UpdateExperience(&before, &after);
    EXPECT_EQ(before, 1000);
    // Second place: 12 + 60 x 2 humans x 2.
    EXPECT_EQ(after, 1000 + 12 + 60 * 2 * 2);
    int sum = 0;
    for (int s : progress.Support) sum += s;
    EXPECT_EQ(progress.SupportSum, sum);

    b.LocalPlayerNumber = 9;   // a spectator
    b.UpdateExperience(&before, &after);
    EXPECT_EQ(after - before, 100);
}

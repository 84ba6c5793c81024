// The action script of --actions: its parser, and one turn played by the
// scripted seat through the turn engine.
#include <gtest/gtest.h>

#include <string>

#include "RulesTestFixture.h"
#include "app/ScriptedSeat.h"

namespace {

TEST(ActionScript, ParsesCommandsCommentsAndSettings) {
    const std::string text =
        "# a whole-line comment\n"
        "use-all\n"
        "\n"
        "   buy-best   # trailing comment\n"
        "buy 19\r\n"
        "end-phase\n"
        "repeat\n"
        "end-turn\n"
        "leave-after-round 3\n";
    script::ActionScript s;
    std::string error;
    ASSERT_EQ(script::ParseActionScript(text, "play.txt", &s, &error), 0) << error;
    ASSERT_EQ(s.commands.size(), 5u);
    EXPECT_EQ(s.commands[0].op, script::Op::UseAll);
    EXPECT_EQ(s.commands[1].op, script::Op::BuyBest);
    EXPECT_EQ(s.commands[2].op, script::Op::Buy);
    EXPECT_EQ(s.commands[2].slot, 19);
    EXPECT_EQ(s.commands[2].line, 5);
    EXPECT_EQ(s.commands[3].op, script::Op::EndPhase);
    EXPECT_EQ(s.commands[4].op, script::Op::EndTurn);
    EXPECT_TRUE(s.repeat);
    EXPECT_EQ(s.leaveAfterRound, 3);

    // Defaults: no repeat, no leave.
    ASSERT_EQ(script::ParseActionScript("", "empty.txt", &s, &error), 0);
    EXPECT_TRUE(s.commands.empty());
    EXPECT_FALSE(s.repeat);
    EXPECT_EQ(s.leaveAfterRound, -1);
    EXPECT_FALSE(s.manual);
    ASSERT_EQ(script::ParseActionScript("manual\nleave-after-round 2\n", "m.txt", &s, &error), 0);
    EXPECT_TRUE(s.manual);
    EXPECT_TRUE(s.commands.empty());
}

TEST(ActionScript, BadLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"use-all\nfly\n", "f.txt:2: unknown command \"fly\""},
        {"buy\n", "f.txt:1: buy needs a number"},
        {"buy 20\n", "f.txt:1: buy needs a supply slot from 0 to 19, not \"20\""},
        {"buy -1\n", "f.txt:1: buy needs a supply slot from 0 to 19, not \"-1\""},
        {"buy 3x\n", "f.txt:1: buy needs a supply slot from 0 to 19, not \"3x\""},
        {"use-all now\n", "f.txt:1: unexpected \"now\" after use-all"},
        {"buy 3 4\n", "f.txt:1: unexpected \"4\" after buy"},
        {"leave-after-round 0\n", "f.txt:1: leave-after-round needs a round number of 1 or more, not \"0\""},
        {"leave-after-round 2\n\nleave-after-round 3\n", "f.txt:3: leave-after-round is given twice"},
        {"repeat 2\n", "f.txt:1: unexpected \"2\" after repeat"},
    };
    for (const Case& c : cases) {
        script::ActionScript s;
        s.leaveAfterRound = 77;
        std::string error;
        EXPECT_EQ(script::ParseActionScript(c.text, "f.txt", &s, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(s.leaveAfterRound, 77) << "a failed parse leaves the output alone: " << c.text;
    }
    std::string error;
    script::ActionScript s;
    EXPECT_EQ(script::LoadActionScript("no/such/script.txt", &s, &error), -1);
    EXPECT_EQ(error, "no/such/script.txt: cannot be opened");
}

class ScriptedSeatTurn : public RulesFixture {};

// use-all and buy-best through the turn engine: one action per frame and
// none while an action is still waiting to be applied; territories used,
// the most expensive affordable card bought (ties: the lowest slot), the
// rest of the turn ended, nothing done on the other player's turn.
TEST_F(ScriptedSeatTurn, PlaysOneTurnThroughTheEngine) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    Put(p->Hand, 8, 2);     // villages: 1 coin each
    Put(p->Hand, 9);        // city: 2 coins
    Put(p->Hand, 11);       // a succession card: not usable in the main phase
    Put(p->Deck, 8, 10);
    Fill(0, 20, 2);         // cost 3
    Fill(8, 9, 2);          // cost 3
    Fill(9, 10, 2);         // cost 6: too dear
    Fill(10, 12, 2);        // cost 3
    Fill(12, 14, 2);        // the dukes: the game goes on

    script::ActionScript s;
    std::string error;
    ASSERT_EQ(script::ParseActionScript("use-all\nbuy-best\n", "t", &s, &error), 0) << error;
    CScriptedSeat seat(s);

    ASSERT_EQ(seat.Step(b), 1);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 1);
    EXPECT_EQ(seat.Step(b), 0) << "an action of ours is still waiting in the queue";
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 1);

    int frames = 0;
    while (b.CurrentPlayerNumber == 1 && frames++ < 60) {
        b.Step();
        seat.Step(b);
    }
    ASSERT_EQ(b.CurrentPlayerNumber, 2) << "the turn did not end";
    EXPECT_EQ(seat.Actions(), 3 + 1 + 1 + 1);   // three uses, end of main, buy, end of buy
    EXPECT_EQ(b.Supply[0].Cards.size(), 1u);
    EXPECT_EQ(b.Supply[8].Cards.size(), 2u);
    EXPECT_EQ(b.Supply[10].Cards.size(), 2u);
    EXPECT_EQ(b.DroppedEvents, 0);

    // The other player's turn: the seat does nothing.
    EXPECT_EQ(seat.Step(b), 0);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
}

}  // namespace

// The table's hands on the game: the keys over the hand, the supply and the
// Dependency row, dragged cards, clicks on the supply and the area
// selection, turned into turn actions on the local human's turn; and how the
// cursor follows the phases.
#include <gtest/gtest.h>

#include "RulesTestFixture.h"
#include "screen/CardPlaces.h"

#include "app/Config.h"
#include "app/InputState.h"
#include "rules/TurnActions.h"
#include "screen/TableInput.h"
#include "screen/scGameCard.h"

namespace {

// Each test starts from a clean input state and a clean table input, and the whole config is
// copied here and restored in TearDown, so option changes made by a test never reach the next one.
class TableInputTest : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        Input().Reset();
        TableInput() = CTableInput{};
        saved_ = Cfg();
        // Drag-to-use, double-click select, area-select mode and the no-link caution are all
        // switched off so keys and clicks act in their plainest form; a test turns one on when it
        // needs it.
        Cfg().UseDragToAction = 0;
        Cfg().UseDoubleToSelect = 0;
        Cfg().AreaSelectMode = 0;
        Cfg().ShowCautionWithNoLink = 0;
    }
    void TearDown() override {
        Cfg() = saved_;
        Input().Reset();
        TableInput() = CTableInput{};
        RulesFixture::TearDown();
    }

    // Player 1 local and current, its hand laid out on the table.
    CBattle& Table(std::initializer_list<int> hand) {
        CBattle& b = Start(2);
        b.LocalPlayerNumber = 1;
        b.LocalPlayer = P(1);
        for (int id : hand) Put(P(1)->Hand, id);
        table::LayOutHand(P(1)->Hand);
        // Cards are snapped onto their layout targets so a mouse position such as (363, 537) hits
        // the second card at once instead of a card still in flight.
        for (const auto& c : P(1)->Hand) {
            PlaceOf(*c).X = PlaceOf(*c).TargetX;
            PlaceOf(*c).Y = PlaceOf(*c).TargetY;
        }
        return b;
    }

    // One frame in which the virtual button went down.
    static void Key(CBattle& b, int vbutton) {
        TableFrameInput& f = TableInput().Frame;
        // The frame is rebuilt from scratch each call, so no hold or click from an earlier frame
        // carries over.
        f = TableFrameInput{};
        f.VButtonHold[vbutton] = 1;
        TableInput().Step(b);
    }

    // One frame of the mouse at (x, y): hold is the primary hold count, click
    // the release of this frame. What the mouse is over is filled first, as
    // the scene does.
    static void Mouse(CBattle& b, int x, int y, int hold, bool click = false) {
        Input().MouseX = x;
        Input().MouseY = y;
        // The card under the mouse is found before the step, because the step reads it to decide
        // what a press or release acts on.
        table::FillDetailCard();
        TableFrameInput& f = TableInput().Frame;
        f = TableFrameInput{};
        f.MouseUsedLast = true;
        f.MouseX = x;
        f.MouseY = y;
        f.PrimaryHold = hold;
        f.PrimaryClick = click;
        TableInput().Step(b);
    }
    // Press, drag to (x, y), release there.
    static void Drag(CBattle& b, int fromX, int fromY, int x, int y) {
        // Hold 1 on the first frame starts the press, hold 2 continues it at the target, and the
        // release frame carries the click there.
        Mouse(b, fromX, fromY, 1);
        Mouse(b, x, y, 2);
        Mouse(b, x, y, 0, true);
    }

    // Reads the hand as it is now, so the same index names a different card after one leaves the
    // hand.
    static int Serial(int handIndex) { return P(1)->Hand[handIndex]->Serial; }

    CConfig saved_;
};

}  // namespace

TEST_F(TableInputTest, MainPhaseKeysUseKeepAndRecallWhatTheCursorIsOn) {
    CBattle& b = Table({8, 22, 32});   // village, swidden, bank (cost 5)
    CGamePlayer* me = P(1);
    me->Princess = Make(2);
    Put(me->Dependency, 10);            // cost 6: keeps the bank
    CTableInput& t = TableInput();
    Key(b, VBUTTON::LEFT);
    EXPECT_EQ(t.Cursor, 0);
    // Five presses on a three-card hand show that the cursor clamps at index 2 rather than
    // wrapping.
    for (int i = 0; i < 5; ++i) Key(b, VBUTTON::RIGHT);
    EXPECT_EQ(t.Cursor, 2) << "stops on the last card";

    Key(b, VBUTTON::X);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::KEEP);
    EXPECT_EQ(Front()->Value[0], 2);
    EXPECT_EQ(t.Cursor, 0);
    Drain(1);
    ASSERT_EQ(me->Hand.size(), 2u);

    Key(b, VBUTTON::RIGHT);
    // The serial is read before the use, because afterwards the hand is one card shorter.
    const int swidden = Serial(1);
    Key(b, VBUTTON::Z);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::USE_HAND_CARD);
    EXPECT_EQ(Front()->Value[1], swidden);
    EXPECT_EQ(t.Cursor, 0) << "inside the hand that is one card shorter";
    Drain(1);

    Key(b, VBUTTON::UP);
    EXPECT_EQ(t.SelectArea, CTableInput::AREA_DEPENDENCY);
    Key(b, VBUTTON::Z);
    EXPECT_EQ(Count(EVKIND::RECALL), 1);
    Key(b, VBUTTON::DOWN);
    EXPECT_EQ(t.SelectArea, CTableInput::AREA_HAND) << "past the row's end";

    // Consumed input does nothing; C ends the phase.
    t.Frame = TableFrameInput{};
    // The frame is set by hand rather than through Key so that Consumed can be raised; a consumed
    // frame must post nothing.
    t.Frame.VButtonHold[VBUTTON::C] = 1;
    t.Frame.Consumed = true;
    t.Step(b);
    EXPECT_EQ(Count(EVKIND::END_PHASE), 0);
    Key(b, VBUTTON::C);
    EXPECT_EQ(Count(EVKIND::END_PHASE), 1);
}

TEST_F(TableInputTest, BuyPhaseKeysWalkTheSupplyRowsAndBuyAtTheCursor) {
    CBattle& b = Table({8});
    b.Phase = PHASE::BUY;
    CTableInput& t = TableInput();
    Key(b, VBUTTON::UP);
    ASSERT_EQ(t.SelectArea, CTableInput::AREA_SUPPLY);
    struct Step {
        int key, cursor;
    };
    // Market ring 0..7, basic piles 8..12, princesses 13..19.
    for (const Step& s : {Step{VBUTTON::LEFT, 19}, Step{VBUTTON::RIGHT, 0}, Step{VBUTTON::DOWN, 8},
                          Step{VBUTTON::DOWN, 13}, Step{VBUTTON::RIGHT, 14}, Step{VBUTTON::UP, 9}, Step{VBUTTON::UP, 1},
                          Step{VBUTTON::LEFT, 0}, Step{VBUTTON::DOWN, 8}}) {
        // Worked through: LEFT from 0 wraps to 19, and RIGHT wraps back to 0. DOWN goes from 0 to
        // 8 and then to 13, while UP from 14 gives 9 and then 1, so rows map across by their
        // column offset.
        Key(b, s.key);
        EXPECT_EQ(t.Cursor, s.cursor) << "key " << s.key;
    }
    Fill(SLOT::CITY, 9, 2);
    b.Coins = 3;
    Key(b, VBUTTON::Z);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::BUY);
    EXPECT_EQ(Front()->Value[1], SLOT::CITY);
    // After a buy, X does not hand the cursor back to the hand area.
    Key(b, VBUTTON::X);
    EXPECT_EQ(t.SelectArea, CTableInput::AREA_SUPPLY) << "after a purchase the hand is not offered again";
}

TEST_F(TableInputTest, ADraggedHandCardIsUsedOverThePlayAreaAndFliesBackElsewhere) {
    Cfg().UseDragToAction = 1;
    CBattle& b = Table({8, 22});
    CCard& swidden = *P(1)->Hand[1];
    const double startX = PlaceOf(swidden).X;
    // 363 is the second hand card's x, 263 + 100 from the hand layout; a press there starts a drag
    // of that card.
    Mouse(b, 363, 537, 1);
    ASSERT_TRUE(TableInput().Drag.Active);
    Mouse(b, 300, 200, 2);
    EXPECT_DOUBLE_EQ(PlaceOf(swidden).X, 300);
    // Released at y 200, above the play area, the card is not used and its target goes back to its
    // hand place.
    Mouse(b, 300, 200, 0, true);
    EXPECT_FALSE(TableInput().Drag.Active);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 0) << "above the play area";
    EXPECT_DOUBLE_EQ(PlaceOf(swidden).TargetX, startX) << "back to its place";
    PlaceOf(swidden).X = PlaceOf(swidden).TargetX;
    PlaceOf(swidden).Y = PlaceOf(swidden).TargetY;

    Drag(b, 363, 537, 500, 300);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::USE_HAND_CARD);
    EXPECT_EQ(Front()->Value[1], swidden.Serial);
    EXPECT_EQ(reports, 0) << lastReport;
}

TEST_F(TableInputTest, ASuccessionCardDraggedOntoThePrincessIsLaidInTheBuyPhase) {
    CBattle& b = Table({13, 22});
    P(1)->Princess = Make(2);
    // (263, 537) is the first hand card, id 13; it is released on the princess field at (60, 300).
    Drag(b, 263, 537, 60, 300);
    EXPECT_EQ(b.Phase, PHASE::BUY) << "the main phase ended at once";
    EXPECT_EQ(b.BuyState, 1);
    EXPECT_EQ(Count(EVKIND::END_PHASE), 1);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 1);
}

TEST_F(TableInputTest, ASupplyClickBuysAndInTheMainPhaseEndsIt) {
    CBattle& b = Table({8});
    Fill(SLOT::CITY, 9, 2);
    b.Coins = 3;
    const int x = table::kSupplyPos[SLOT::CITY][0], y = table::kSupplyPos[SLOT::CITY][1];
    // With the no-buy lock set, a supply click must queue nothing, not even a phase end.
    b.UiLock = UILOCK::NO_BUY;
    Mouse(b, x, y, 0, true);
    EXPECT_TRUE(Queues().Empty(kMainQueue)) << "a card effect holds the purchases";
    b.UiLock = 0;
    Mouse(b, x, y, 0, true);
    EXPECT_EQ(Count(EVKIND::BUY), 1);
    EXPECT_EQ(Count(EVKIND::END_PHASE), 1);
}

TEST_F(TableInputTest, AnAreaSelectionUsesTheCardsInsideWithTheRunningCoins) {
    CBattle& b = Table({8, 8, 27});   // two villages, then the lender (5 coins)
    // A press on the empty table at (150, 450) starts an area selection. Released at (420, 599),
    // the box covers the cards at x 263 and 363 but not the lender at 463.
    Mouse(b, 150, 450, 1);
    ASSERT_TRUE(TableInput().AreaSelect.Active);
    Mouse(b, 420, 599, 0, true);
    EXPECT_FALSE(TableInput().AreaSelect.Active);
    ASSERT_EQ(Count(EVKIND::USE_HAND_CARD), 2) << "the lender lies outside";
    EXPECT_EQ(Front()->Value[1], Serial(0));
    EXPECT_EQ(Queues().Queue(kMainQueue).back().Value[1], Serial(1));

    // Only territory cards with AreaSelectMode 2.
    for (int q = 0; q < 4; ++q) Queues().Clear(q);
    // The wider box to x 1000 now covers all three cards, yet still only two are used: mode 2
    // keeps the selection to territory cards.
    Cfg().AreaSelectMode = 2;
    Mouse(b, 150, 450, 1);
    Mouse(b, 1000, 599, 0, true);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 2);
}

TEST_F(TableInputTest, TheCursorFollowsPhasesAndTurns) {
    CBattle& b = Table({8, 8, 8});
    CTableInput& t = TableInput();
    // The first Follow takes in the current phase and turn, so the next call with nothing changed
    // leaves the cursor alone.
    t.Follow(b);
    t.SelectArea = CTableInput::AREA_SUPPLY;
    t.Cursor = 2;
    t.Follow(b);
    EXPECT_EQ(t.SelectArea, CTableInput::AREA_SUPPLY) << "nothing changed";
    b.Phase = PHASE::BUY;
    t.Follow(b);
    EXPECT_EQ(t.SelectArea, CTableInput::AREA_HAND);
    EXPECT_EQ(t.Cursor, 2);
    // A live drag of the first hand card, set up so the clean-up phase has something to drop.
    t.Drag = DragState{true, P(1)->Hand[0], 0, DETAIL::HAND};
    b.Phase = PHASE::CLEANUP;
    t.Follow(b);
    EXPECT_FALSE(t.Drag.Active) << "the clean-up drops a drag";
    b.Phase = PHASE::MAIN;
    // A new turn puts the cursor back on the first card.
    ++b.TurnCounter;
    t.Follow(b);
    EXPECT_EQ(t.Cursor, 0);
}

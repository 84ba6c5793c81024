// The table of the game screen: pile layouts, the card motion of the piles,
// the panel seating, the phase and payment controls, and the view messages
// the table views take (bad indexes dropped, the other kinds left in order).
#include <gtest/gtest.h>

#include "RulesTestFixture.h"
#include "screen/CardPlaces.h"
#include "TestSupport.h"

#include "app/GameApp.h"
#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "platform/InputDevice.h"
#include "display/DisplayObject.h"
#include "screen/scGame.h"
#include "screen/scGameCard.h"
#include "screen/scGameObj.h"
#include "screen/scGamePlayer.h"
#include "screen/TableInput.h"
#include "util/Sjis.h"

namespace {

struct Spacing {
    int n;
    double step;
};

// A battle of the rules fixture seen from player 1, with the screen's input
// state reset to a still mouse and the view lists clean.
class TableTest : public RulesFixture {
protected:
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    void SetUp() override {
        RulesFixture::SetUp();
        Input().Reset();
        TableInput() = CTableInput{};
        Scenes().Particles[1].clear();
    }
    void TearDown() override {
        Input().Reset();
        TableInput() = CTableInput{};
        Scenes().Particles[1].clear();
        RulesFixture::TearDown();
    }

    CBattle& StartLocal(int players) {
        CBattle& b = Start(players);
        b.LocalPlayerNumber = 1;
        b.LocalPlayer = P(1);
        return b;
    }

    // One frame of the mouse at (x, y): hold is the primary hold count, click
    // the release of this frame.
    static void Mouse(int x, int y, int hold, bool click = false) {
        CInputState& in = Input();
        in.MouseX = x;
        in.MouseY = y;
        in.PrimaryHold = hold;
        in.PrimaryClick = click;
        in.Consumed = false;
    }
};

TEST_F(TableTest, HandCardsLieHundredApartUpToSixThenShareSixHundredPixels) {
    StartLocal(2);
    for (const Spacing& c : {Spacing{1, 100}, Spacing{5, 100}, Spacing{6, 100}, Spacing{7, 600.0 / 7}, Spacing{10, 60}}) {
        Pile hand;
        Put(hand, 8, c.n);
        table::LayOutHand(hand);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_DOUBLE_EQ(PlaceOf(*hand[i]).TargetX, 263 + c.step * i) << c.n << " cards, card " << i;
            EXPECT_DOUBLE_EQ(PlaceOf(*hand[i]).TargetY, 537);
        }
        EXPECT_LE(PlaceOf(*hand.back()).TargetX, 863 + 1e-9) << "the hand stays inside its bar";
    }
}

TEST_F(TableTest, PlayAreaRowSqueezesOlderCardsAndAttachesNoLinkCardsBelowTwoLinkCards) {
    StartLocal(2);
    struct SqueezeCase {
        int length, squeeze;
    };
    for (const SqueezeCase& c : {SqueezeCase{7, 0}, SqueezeCase{8, 8}, SqueezeCase{13, 8}, SqueezeCase{14, 14},
                                 SqueezeCase{18, 14}, SqueezeCase{19, 19}, SqueezeCase{22, 19}, SqueezeCase{23, 23},
                                 SqueezeCase{24, 999}})
        EXPECT_EQ(table::SqueezeCount(c.length), c.squeeze) << c.length;

    // Eight one-link cards: all eight squeezed 10 pixels apart.
    Pile used;
    Put(used, 22, 8);
    table::RowLayout r = table::LayOutUsed(used);
    ASSERT_EQ(r.Row.size(), 8u);
    for (int j = 0; j < 8; ++j) EXPECT_DOUBLE_EQ(PlaceOf(*used[j]).TargetX, 296 + 10 * j);
    // A ninth is shown in full after the squeezed group.
    Put(used, 22);
    r = table::LayOutUsed(used);
    EXPECT_DOUBLE_EQ(PlaceOf(*used[8]).TargetX, 352 + 66 * 8 - 56 * 8);
    EXPECT_GT(PlaceOf(*used[8]).TargetX - PlaceOf(*used[7]).TargetX, 50);

    // Seven cards fit unsqueezed, 66 pixels apart.
    Pile seven;
    Put(seven, 22, 7);
    table::LayOutUsed(seven);
    EXPECT_DOUBLE_EQ(PlaceOf(*seven[6]).TargetX, 296 + 66 * 6);

    // A card without links after a two-link card lies below it; the next
    // linking card goes on in the row.
    Pile branch;
    Put(branch, 32);   // two links
    Put(branch, 27);   // no link
    Put(branch, 22);   // one link
    PlaceOf(*branch[1]).Delay = 7;
    r = table::LayOutUsed(branch);
    ASSERT_EQ(r.Row.size(), 2u);
    EXPECT_EQ(r.Attached[0], branch[1].get());
    EXPECT_DOUBLE_EQ(PlaceOf(*branch[1]).TargetX, PlaceOf(*branch[0]).TargetX);
    EXPECT_DOUBLE_EQ(PlaceOf(*branch[1]).TargetY, 365);
    EXPECT_DOUBLE_EQ(PlaceOf(*branch[2]).TargetX, 296 + 66);
    EXPECT_EQ(PlaceOf(*branch[1]).Delay, 0);
    // The row links are not written into the cards.
    for (const auto& c : branch) EXPECT_EQ(c->Keep, nullptr);

    // A second no-link card, with the branch taken, extends the row.
    Put(branch, 27);
    r = table::LayOutUsed(branch);
    EXPECT_EQ(r.Row.size(), 3u);
    EXPECT_DOUBLE_EQ(PlaceOf(*branch[3]).TargetY, 290);
}

TEST_F(TableTest, MotionLaysOutChangedPilesAndStartsCardsWhereTheyComeFrom) {
    CBattle& b = StartLocal(2);
    table::CTableMotion motion;
    motion.PanelY[2] = 97;
    CGamePlayer* me = P(1);
    Put(me->Hand, 8, 4);
    motion.Step();
    EXPECT_DOUBLE_EQ(PlaceOf(*me->Hand[3]).TargetX, 263 + 300);

    // A drawn card starts on the Deck and waits before it moves.
    Put(me->Deck, 9);
    me->Draw();
    motion.Step();
    const CCard& drawn = *me->Hand.back();
    EXPECT_DOUBLE_EQ(PlaceOf(drawn).TargetX, 263 + 400);
    EXPECT_DOUBLE_EQ(PlaceOf(drawn).X, table::kDeckX);
    EXPECT_DOUBLE_EQ(PlaceOf(drawn).Y, table::kDeckY);
    for (int i = 0; i < 4; ++i) motion.Step();
    EXPECT_DOUBLE_EQ(PlaceOf(drawn).X, table::kDeckX);
    motion.Step();
    EXPECT_GT(PlaceOf(drawn).X, table::kDeckX);
    EXPECT_FALSE(Scenes().Particles[1].empty()) << "a moving card leaves a trail";

    // An opponent's played card flies in from its panel.
    Put(P(2)->Used, 22);
    motion.Step();
    const CCard& played = *P(2)->Used.back();
    EXPECT_NEAR(PlaceOf(played).Y, 97 + (290 - 97) * 0.2, 1e-9);
    EXPECT_EQ(motion.RowOf(2).Row.size(), 1u);
    EXPECT_TRUE(motion.RowOf(7).Row.empty());
    (void)b;
}

TEST_F(TableTest, PanelsFollowTheSeatTableAndEmptySeatsStackBelow) {
    struct Case {
        int local, players;
        double y[3];
    };
    const Case cases[] = {
        {1, 2, {97, 237, 377}},  {2, 2, {237, 377, 97}},  {9, 2, {97, 237, 377}},
        {1, 3, {97, 237, 377}},  {2, 3, {97, 377, 237}},  {3, 3, {377, 97, 237}},
        {1, 4, {97, 237, 377}},  {3, 4, {97, 237, 377}},  {4, 4, {97, 237, 377}},
    };
    for (const Case& c : cases) {
        bool exists[5] = {};
        for (int n = 1; n <= c.players; ++n) exists[n] = true;
        double y[3];
        PanelPlaces(c.local, c.players, exists, y);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(y[i], c.y[i]) << "local " << c.local << ", " << c.players << " players, panel " << i;
    }
    EXPECT_EQ(SeatOpponent(2, 0), 3);
    EXPECT_EQ(SeatOpponent(4, 2), 3);
    EXPECT_EQ(SeatOpponent(9, 0), 2);
}

TEST_F(TableTest, PhaseButtonCommandTakenInTheNextPhaseDoesNotEndIt) {
    for (const int phaseAtTake : {0, 1}) {
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        World().Reset();
        CBattle& b = StartLocal(2);
        b.Phase = PHASE::MAIN;
        ORightHand panel;
        for (int i = 0; i < 40; ++i) {
            Mouse(889, 564, 0);
            panel.Move();
        }
        Mouse(889, 564, 1);
        panel.Move();
        Mouse(889, 564, 0, true);
        panel.Move();
        ASSERT_EQ(Count(EVKIND::END_PHASE_BUTTON), 1);
        EXPECT_EQ(Front()->Value[0], 100);
        b.Phase = phaseAtTake;
        b.sub_HandleScreenCommands();
        EXPECT_EQ(Count(EVKIND::END_PHASE_BUTTON), 0);
        EXPECT_EQ(Count(EVKIND::END_PHASE), phaseAtTake == 0 ? 1 : 0) << "taken in phase " << phaseAtTake;
    }
}

TEST_F(TableTest, PhaseButtonIsDeadOffTheLocalTurn) {
    CBattle& b = StartLocal(2);
    b.LocalTurn = 0;
    b.CurrentPlayer = P(2);
    b.CurrentPlayerNumber = 2;
    ORightHand panel;
    for (int i = 0; i < 10; ++i) {
        Mouse(889, 600, i == 5 ? 1 : 0, i == 6);
        panel.Move();
    }
    EXPECT_EQ(Count(EVKIND::END_PHASE_BUTTON), 0);
    EXPECT_GT(panel.PhaseY, 600);
}

TEST_F(TableTest, PaymentStripTurnsCoinCountersIntoCoinsOneByOne) {
    CBattle& b = StartLocal(2);
    CGamePlayer* me = P(1);
    me->Counter[TOKEN::COIN] = 2;
    me->CounterKinds = 1;
    ORightHand panel;
    for (int i = 0; i < 30; ++i) {
        Mouse(500, 300, 0);
        panel.Move();
    }
    Queues().Post(107, -1, -1, -1, 30);
    Mouse(500, 300, 0);
    panel.Move();
    ASSERT_TRUE(panel.Payment);
    EXPECT_EQ(Count(107), 0) << "the panel takes its own command";

    auto click = [&] {
        Mouse(1000, 490, 0, true);
        panel.Move();
    };
    for (int round = 1; round <= 2; ++round) {
        click();
        ASSERT_EQ(Count(EVKIND::COUNTER), 1) << round;
        ASSERT_EQ(Count(EVKIND::COIN), 1) << round;
        const EvPack counter = Queues().Queue(kMainQueue)[0];
        const EvPack coin = Queues().Queue(kMainQueue)[1];
        EXPECT_EQ(counter.Kind, EVKIND::COUNTER);
        EXPECT_EQ(counter.Value[0], 1);
        EXPECT_EQ(counter.Value[1], TOKEN::COIN);
        EXPECT_EQ(counter.Value[2], -1);
        EXPECT_EQ(coin.Value[1], 1);
        EXPECT_EQ(coin.Value[2], 0) << "a coin record carries two values, here as on the other machines";
        Queues().Clear(kMainQueue);
        // What the applied events do.
        --me->Counter[TOKEN::COIN];
        ++b.Coins;
        EXPECT_TRUE(panel.Payment);
    }
    click();
    EXPECT_FALSE(panel.Payment) << "no coin counter left: the mode goes off";
    EXPECT_TRUE(Queues().Empty(kMainQueue));

    // Outside the main phase a click only switches the mode off.
    me->Counter[TOKEN::COIN] = 3;
    panel.Payment = true;
    b.Phase = PHASE::BUY;
    click();
    EXPECT_FALSE(panel.Payment);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(RelayCodeOf(EVKIND::COUNTER), 35);
    EXPECT_EQ(RelayCodeOf(EVKIND::COIN), 26);
}

TEST_F(TableTest, ViewMessagesWithBadIndexesAreDroppedAndGoodOnesFly) {
    StartLocal(2);
    P(1)->Discard.clear();
    OCardGraphs graphs;
    graphs.PanelYOf = [](int player) { return player == 2 ? 97.0 : 0.0; };
    auto message = [](int kind, int v0, int v1, int v2) {
        EvPack ev;
        ev.Kind = kind;
        ev.Value[0] = v0;
        ev.Value[1] = v1;
        ev.Value[2] = v2;
        return ev;
    };
    struct Bad {
        int kind, v0, v1, v2;
    };
    for (const Bad& m : {Bad{EVKIND::VIEW_SUPPLY_TAKEN, 5, 14, 1}, Bad{EVKIND::VIEW_SUPPLY_TAKEN, 60, 3, 1},
                         Bad{EVKIND::VIEW_SUPPLY_TAKEN, 5, -1, 1}, Bad{EVKIND::VIEW_MARKET_LANDED, 5, 99, 0},
                         Bad{EVKIND::VIEW_HAND_TO_DISCARD, -3, 300, 1}, Bad{EVKIND::VIEW_SHOW_TOP, 2, 61, -1},
                         Bad{EVKIND::VIEW_NET_NOTICE, 100, 9999, -1}})
        EXPECT_EQ(graphs.TakeViewMessage(message(m.kind, m.v0, m.v1, m.v2)), -1) << m.kind;
    EXPECT_TRUE(graphs.Cards.empty());

    // A purchase flies to the buyer: the local Discard, the Deck (plus 10), an opponent's panel.
    ASSERT_EQ(graphs.TakeViewMessage(message(EVKIND::VIEW_SUPPLY_TAKEN, 5, 8, 1)), 0);
    ASSERT_EQ(graphs.TakeViewMessage(message(EVKIND::VIEW_SUPPLY_TAKEN, 5, 8, 11)), 0);
    ASSERT_EQ(graphs.TakeViewMessage(message(EVKIND::VIEW_SUPPLY_TAKEN, 5, 8, 2)), 0);
    ASSERT_EQ(graphs.Cards.size(), 3u);
    EXPECT_DOUBLE_EQ(graphs.Cards[0]->TargetX, table::kDiscardX);
    EXPECT_DOUBLE_EQ(graphs.Cards[1]->TargetY, table::kDeckY);
    EXPECT_DOUBLE_EQ(graphs.Cards[2]->TargetY, 97);
    EXPECT_DOUBLE_EQ(graphs.Cards[0]->StartX, 314);

    // A card leaving the hand with an empty Discard drops off the bottom edge,
    // from where it lay in the hand (the message names the card's serial).
    CCard leaving;
    leaving.Serial = 9001;
    PlaceOf(leaving).X = 463;
    ASSERT_EQ(graphs.TakeViewMessage(message(EVKIND::VIEW_HAND_TO_DISCARD, 4, 9001, 1)), 0);
    EXPECT_DOUBLE_EQ(graphs.Cards.back()->StartX, 463);
    EXPECT_DOUBLE_EQ(graphs.Cards.back()->TargetY, 700);
    EXPECT_EQ(graphs.Cards.back()->Flags, 0);

    // Flights end: the hovered opponent card stays while hovered.
    ASSERT_EQ(graphs.TakeViewMessage(message(EVKIND::VIEW_SHOW_TOP, 2, 7, -1)), 0);
    for (int i = 0; i < 60; ++i) {
        const FlyingCard* shown = graphs.Cards.empty() ? nullptr : graphs.Cards.back().get();
        Mouse(shown ? static_cast<int>(shown->X) : 0, shown ? static_cast<int>(shown->Y) : 0, 0);
        graphs.Move();
    }
    ASSERT_EQ(graphs.Cards.size(), 1u);
    EXPECT_EQ(graphs.Cards[0]->Kind, 4);
    EXPECT_EQ(TableInput().DetailCard.Image, 7);
    for (int i = 0; i < 49; ++i) {
        Mouse(0, 0, 0);
        graphs.Move();
    }
    EXPECT_EQ(graphs.Cards.size(), 1u) << "fades for 30 + 20 frames after the mouse leaves";
    Mouse(0, 0, 0);
    graphs.Move();
    EXPECT_TRUE(graphs.Cards.empty());
}

TEST_F(TableTest, RoyalColonyUsedThisTurnDoesNotReact) {
    StartLocal(2);
    CGamePlayer* me = P(1);
    Put(me->Dependency, 46);
    Put(me->Dependency, 8);
    const int y0 = 305 - 20;
    EXPECT_EQ(OPrincessField::RoyalColonyAt(*me, 118, y0), 0);
    EXPECT_EQ(OPrincessField::RoyalColonyAt(*me, 118, y0 + 60), -1) << "not a royal colony";
    me->Dependency[0]->Status |= CARDSTATUS::USED_THIS_TURN;
    EXPECT_EQ(OPrincessField::RoyalColonyAt(*me, 118, y0), -1);
    me->Dependency[0]->Status = 0;
    Put(me->Exiled, 19);
    me->Dependency[0]->Keep = me->Exiled.back().get();
    EXPECT_EQ(OPrincessField::RoyalColonyAt(*me, 130, y0), -1) << "a press on the kept card";
    EXPECT_EQ(OPrincessField::RoyalColonyAt(*me, 100, y0), 0);
}

}  // namespace

namespace {

TEST(TableMessages, TableKindsLeaveTheViewQueueAndTheOthersKeepTheirOrder) {
    CMessageQueues& q = Queues();
    for (int i = 0; i < 4; ++i) q.Clear(i);
    q.PostView(EVKIND::VIEW_CUTIN_CORONATION, 1);
    q.PostView(EVKIND::VIEW_SUPPLY_TAKEN, 5, 3, 1);
    q.PostView(EVKIND::VIEW_MAIN_PHASE_ENDED);
    q.PostView(EVKIND::VIEW_WINDOW_CLOSE);
    q.PostView(EVKIND::VIEW_CUTIN_BACKING, 2);
    EvPack landing;
    landing.Kind = EVKIND::VIEW_MARKET_LANDED;
    landing.Value[1] = 4;
    landing.Lifetime = 2;
    q.PostRecord(kViewDelayed, landing);

    std::deque<EvPack> delayed;
    std::vector<int> taken;
    auto take = [&taken](const EvPack& ev) { taken.push_back(ev.Kind); };
    PumpTableMessages(delayed, take);
    EXPECT_EQ(taken, (std::vector<int>{EVKIND::VIEW_SUPPLY_TAKEN, EVKIND::VIEW_WINDOW_CLOSE}));
    std::vector<int> left;
    for (const EvPack& r : q.Queue(kViewQueue)) left.push_back(r.Kind);
    EXPECT_EQ(left, (std::vector<int>{EVKIND::VIEW_CUTIN_CORONATION, EVKIND::VIEW_MAIN_PHASE_ENDED,
                                      EVKIND::VIEW_CUTIN_BACKING}));
    EXPECT_TRUE(q.Empty(kViewDelayed));
    ASSERT_EQ(delayed.size(), 1u);

    // The landing comes out once its delay has run at the front: two frames
    // for a delay of two, as the queue's own ageing would release it.
    taken.clear();
    PumpTableMessages(delayed, take);
    EXPECT_EQ(taken, (std::vector<int>{EVKIND::VIEW_MARKET_LANDED}));
    EXPECT_TRUE(delayed.empty());
    for (int i = 0; i < 4; ++i) q.Clear(i);
}

}  // namespace

namespace {

// Every table view built as the game scene builds them, over a table with
// every pile, counter and mark in use, run for a few hundred frames with the
// mouse wandering over the table, the pile viewers opened and the view
// messages of a turn arriving: the world is left as it was (a click posts
// commands, it never moves a card) and nothing is dereferenced that is gone.
TEST_F(TableTest, ViewsRunOverAFullTableWithoutChangingTheGame) {
    CBattle& b = StartLocal(3);
    ActionLog().SetQuiet(false);
    ActionLog().Reset();
    CGamePlayer* me = P(1);
    me->Princess = Make(7);                // the twin princess: tokens on her card
    me->Princess->Counter = 3;
    Put(me->Dependency, 46);
    me->Dependency[0]->Counter = 2;
    Put(me->Dependency, 10, 3);
    Put(me->Exiled, 19);
    me->Dependency[1]->Keep = me->Exiled.back().get();
    Put(me->Domain, 13, 2);
    Put(me->Hand, 8, 7);
    Put(me->Deck, 9, 6);
    me->Deck.back()->Status |= CARDSTATUS::KNOWN;
    Put(me->Discard, 8, 17);
    Put(me->Used, 32);
    Put(me->Used, 27);
    Put(me->Used, 22, 9);
    me->Counter[TOKEN::COIN] = 2;
    me->Counter[TOKEN::SCORE] = 3;
    me->CounterKinds = 2;
    me->Points = -3;
    Put(P(2)->Used, 22, 2);
    for (int slot = 0; slot < 13; ++slot) Fill(slot, slot < 8 ? 20 + slot : 30 + slot, 3);
    B().Supply[3].Taxed = 1;
    B().Supply[5].Selectable = 1;
    Fill(SLOT::DUKE, 14, 0);
    B().Supply[SLOT::DUKE].Cards.resize(1, Make(14));
    for (int i = 0; i < 10; ++i) B().MarketIds[i] = 20 + i;
    Put(B().MarketDeck, 25, 5);
    b.Coins = 4;
    TableInput().SelectArea = CTableInput::AREA_DEPENDENCY;
    TableInput().Cursor = 1;
    World().MatchingRoom = 1;
    b.TurnTime = 1200;

    auto motion = std::make_shared<table::CTableMotion>();
    CDisplayObject root;
    root.AddChild(std::make_shared<OBackGround>(0), GAMEDEPTH::BACKGROUND);
    root.AddChild(std::make_shared<OPrincessField>(), GAMEDEPTH::PRINCESS_FIELD);
    root.AddChild(std::make_shared<OActionWindow>(motion), GAMEDEPTH::ACTION_WINDOW);
    root.AddChild(std::make_shared<OSupply>(), GAMEDEPTH::SUPPLY);
    root.AddChild(std::make_shared<OSupplyInfo>(), GAMEDEPTH::SUPPLY_INFO);
    root.AddChild(std::make_shared<OCenterHand>(), GAMEDEPTH::CENTER_HAND);
    root.AddChild(std::make_shared<OLeftHand>(), GAMEDEPTH::LEFT_HAND);
    root.AddChild(std::make_shared<ORightHand>(), GAMEDEPTH::RIGHT_HAND);
    root.AddChild(std::make_shared<OUsingCard>(), GAMEDEPTH::USING_CARD);
    root.AddChild(std::make_shared<OPileOpen>(), GAMEDEPTH::PILE_OPEN);
    auto graphs = std::make_shared<OCardGraphs>();
    graphs->PanelYOf = [](int player) { return player == 2 ? 97.0 : (player == 3 ? 237.0 : 0.0); };
    root.AddChild(graphs, GAMEDEPTH::CARD_GRAPHS);
    auto* left = dynamic_cast<OLeftHand*>(root.FindChild(GAMEDEPTH::LEFT_HAND));
    root.ShowTag(1);
    root.ShowTag(2);
    root.ShowTag(3);

    ActionLog().AddCard(8, 29, 2, 1);
    ActionLog().AddCard(2, 21, 2, 2);
    ActionLog().Log("%sは%sを購入しました。", "P2", "card22");
    EvPack reveal;
    reveal.Kind = EVKIND::VIEW_ACTION_WINDOW;
    reveal.Value[0] = 1;
    reveal.Value[1] = 7;
    reveal.Value[2] = 12;
    sjis::ToField("手札を公開しました。とても長い説明の文章がここに続きます", reveal.Text, sizeof reveal.Text);
    left->TakeViewMessage(reveal);
    Queues().Post(107, -1, -1, -1, 30);

    motion->Step();   // the layouts, before the game's state is taken
    const std::uint32_t before = World().Checksum();
    const std::vector<int> hand = Serials(me->Hand), used = Serials(me->Used), deck = Serials(me->Deck);

    const int spots[][2] = {{300, 537}, {143, 108}, {314, 143}, {118, 300}, {48, 365}, {420, 300},
                            {512, 422}, {1000, 490}, {700, 100}, {40, 560}, {889, 564}, {509, 112}};
    for (int f = 0; f < 400; ++f) {
        const int* s = spots[(f / 7) % 12];
        int x = s[0], y = s[1], hold = 0;
        if (f >= 100 && f < 160) {     // the Deck viewer, opened by a press and read with the right button
            x = 40 + (f - 100);
            y = 470;
            hold = f == 100 ? 1 : 0;
            Input().SecondaryHold = f > 110 ? 1 : 0;
        } else {
            Input().SecondaryHold = 0;
        }
        Mouse(x, y, hold);
        if (f % 40 == 0) {
            graphs->TakeViewMessage([] { EvPack e; e.Kind = EVKIND::VIEW_SUPPLY_TAKEN; e.Value[0] = 5; e.Value[1] = 2; e.Value[2] = 2; return e; }());
            graphs->TakeViewMessage([] { EvPack e; e.Kind = EVKIND::VIEW_MARKET_LANDED; e.Value[0] = 5; e.Value[1] = 4; return e; }());
            graphs->TakeViewMessage([] { EvPack e; e.Kind = EVKIND::VIEW_NET_NOTICE; e.Value[1] = 9; return e; }());
            graphs->TakeViewMessage([] { EvPack e; e.Kind = EVKIND::VIEW_HAND_TO_DISCARD; e.Value[0] = 3; e.Value[1] = 363; return e; }());
            graphs->TakeViewMessage([] { EvPack e; e.Kind = EVKIND::VIEW_DRAWN; e.Value[0] = 1; return e; }());
        }
        motion->Step();
        root.MoveTree();
        root.DrawTree();
        ActionLog().Update(1);
        if (f == 130) {
            const auto* viewer = dynamic_cast<const OPileOpen*>(root.FindChild(GAMEDEPTH::PILE_OPEN));
            ASSERT_NE(viewer, nullptr);
            EXPECT_TRUE(viewer->DeckOpen);
            EXPECT_EQ(TableInput().DetailMask, -1);
            EXPECT_TRUE(Input().Consumed) << "the open viewer hides the input from the table";
        }
    }
    EXPECT_EQ(World().Checksum(), before);
    EXPECT_EQ(Serials(me->Hand), hand);
    EXPECT_EQ(Serials(me->Used), used);
    EXPECT_EQ(Serials(me->Deck), deck);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 0);
    EXPECT_EQ(TableInput().DetailMask, 0) << "the viewer gave the detail mask back when it closed";
    // The payment strip was open under the mouse: its clicks only raise events.
    for (const EvPack& r : Queues().Queue(kMainQueue))
        EXPECT_TRUE(r.Kind == EVKIND::COUNTER || r.Kind == EVKIND::COIN || r.Kind == EVKIND::END_PHASE_BUTTON ||
                    r.Kind == EVKIND::PRINCESS_MARKET || r.Kind == 108 || r.Kind == 113)
            << r.Kind;
    ActionLog().Reset();
}

}  // namespace

namespace {

TEST_F(TableTest, PrincessMarketDoubleClickQueuesOneCommand) {
    StartLocal(2);
    OSupply supply;
    supply.Show();
    supply.Active = true;
    for (int i = 0; i < 60; ++i) {
        Mouse(509, 112, 0);
        supply.Move();
    }
    for (int click = 0; click < 2; ++click) {
        Mouse(509, 112, 1);
        supply.Move();
        Mouse(509, 112, 0, true);
        supply.Move();
    }
    EXPECT_EQ(Count(EVKIND::PRINCESS_MARKET), 1);
}

// The game scene itself: the timed reveals, the seating on view message 138
// and the coin display key.
TEST_F(TableTest, SceneRevealsTheTableInOrderAndReseatsThePanels) {
    StartLocal(3);
    Images().MarketProvider = [](MarketPictures* out) {
        *out = MarketPictures{};
        return 0;
    };
    {
        scGame scene;
        scene.Initialize();
        CDisplayObject& root = *scene.Root;
        auto active = [&root](int depth) { return root.FindChild(depth) && root.FindChild(depth)->Active; };
        EXPECT_FALSE(active(GAMEDEPTH::SUPPLY));
        for (int f = 1; f <= 50; ++f) {
            scene.Move();
            if (f == 19) { EXPECT_FALSE(active(GAMEDEPTH::CENTER_HAND)); }
            if (f == 20) { EXPECT_TRUE(active(GAMEDEPTH::CENTER_HAND) && active(GAMEDEPTH::PRINCESS_FIELD)); }
            if (f == 29) { EXPECT_FALSE(active(GAMEDEPTH::SUPPLY)); }
            if (f == 30) { EXPECT_TRUE(active(GAMEDEPTH::SUPPLY)); }
            if (f == 49) { EXPECT_FALSE(active(GAMEDEPTH::ACTION_WINDOW)); }
        }
        EXPECT_TRUE(active(GAMEDEPTH::ACTION_WINDOW));

        // Three players seen from player 1: the panel of the absent player 4 goes below.
        Queues().PostView(EVKIND::VIEW_SEATED);
        scene.TableStep();
        EXPECT_DOUBLE_EQ(root.Child(GAMEDEPTH::PANEL1).Y, 97);
        EXPECT_DOUBLE_EQ(root.Child(GAMEDEPTH::PANEL2).Y, 237);
        EXPECT_DOUBLE_EQ(root.Child(GAMEDEPTH::PANEL3).Y, 377);
        EXPECT_DOUBLE_EQ(scene.Motion->PanelY[2], 97);

        // The play area fades out and back in on the view messages.
        Queues().PostView(EVKIND::VIEW_WINDOW_CLOSE);
        scene.TableStep();
        EXPECT_TRUE(dynamic_cast<OActionWindow&>(root.Child(GAMEDEPTH::ACTION_WINDOW)).HiddenFlag);
        Queues().PostView(EVKIND::VIEW_WINDOW_OPEN);
        scene.TableStep();
        EXPECT_FALSE(dynamic_cast<OActionWindow&>(root.Child(GAMEDEPTH::ACTION_WINDOW)).HiddenFlag);

        // Cards an effect revealed: an opponent's reach that opponent's panel
        // through the table's pump, the local player's the play area's panel.
        auto reveal = [](int seat, std::vector<int> images) {
            EvPack ev;
            ev.Kind = EVKIND::VIEW_ACTION_WINDOW;
            ev.Value[0] = seat;
            for (std::size_t i = 0; i < images.size(); ++i) ev.Value[1 + i] = images[i];
            sjis::ToField("山札の上を公開しました", ev.Text, sizeof ev.Text);
            Queues().PostRecord(kViewQueue, ev);
        };
        reveal(2, {5, 6});
        reveal(1, {7});
        scene.TableStep();
        root.MoveTree();
        const OPlayerS* shown = nullptr;
        for (int i = 0; i < 3; ++i) {
            const auto& panel = dynamic_cast<const OPlayerS&>(root.Child(GAMEDEPTH::PANEL1 + i));
            if (panel.SeatNo == 2) shown = &panel;
            else EXPECT_FALSE(panel.Revealed.Open) << panel.SeatNo;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->Revealed.Open);
        EXPECT_EQ(shown->Revealed.Cards, (std::vector<int>{5, 6}));
        EXPECT_EQ(dynamic_cast<const OLeftHand&>(root.Child(GAMEDEPTH::LEFT_HAND)).PanelCards, (std::vector<int>{7}));

        // S toggles the coin display, not while a dialog holds the input.
        const int mode = Cfg().CoinShowMode;
        Input().KeyHold[plat::key::S] = 1;
        Input().Consumed = true;
        scene.KeyInput();
        EXPECT_EQ(Cfg().CoinShowMode, mode);
        Input().Consumed = false;
        scene.KeyInput();
        EXPECT_NE(Cfg().CoinShowMode, mode);
        Cfg().CoinShowMode = mode;
        Input().KeyHold[plat::key::S] = 0;
    }
    Images().MarketProvider = nullptr;
}

}  // namespace

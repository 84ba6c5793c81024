// The turn engine, its events and the turn actions: market refill, coins and
// debt, purchases, phases, card uses, keep and recall, backing a princess.
#include "RulesTestFixture.h"
#include "rules/EventKinds.h"
#include "rules/TurnActions.h"

using TurnRules = RulesFixture;

TEST_F(TurnRules, MarketRefillStacksSameIdsAndStopsWhenTheDeckRunsOut) {
    CBattle& b = Start(2);
    // Top of the market deck is the back: 20, 20, 21, then seven of 22..28.
    for (int id = 28; id >= 22; --id) b.MarketDeck.push_back(Make(id));
    b.MarketDeck.push_back(Make(21));
    b.MarketDeck.push_back(Make(20));
    b.MarketDeck.push_back(Make(20));
    b.RefillMarket();
    EXPECT_EQ(b.Supply[0].CardId, 20);
    EXPECT_EQ(b.Supply[0].Cards.size(), 2u);
    EXPECT_EQ(b.Supply[1].CardId, 21);
    for (int s = 2; s < 8; ++s) EXPECT_EQ(b.Supply[s].Cards.size(), 1u) << s;
    EXPECT_EQ(b.MarketDeck.size(), 1u);   // 28 is left
    EXPECT_EQ(Queues().Queue(kViewDelayed).size(), 9u);
    EXPECT_EQ(Queues().Queue(kViewDelayed).front().Lifetime, 10);

    // An emptied slot takes the next card; nothing is left after it.
    b.Supply[3].Cards.clear();
    b.RefillMarket();
    EXPECT_EQ(b.Supply[3].CardId, 28);
    EXPECT_TRUE(b.MarketDeck.empty());
    b.Supply[4].Cards.clear();
    b.RefillMarket();
    EXPECT_TRUE(b.Supply[4].Cards.empty());
}

TEST_F(TurnRules, AddCoinPaysDebtFirst) {
    struct Case {
        int amount, debt, coins, debtLeft;
    } cases[] = {{5, 3, 2, 0}, {2, 3, 0, 1}, {3, 0, 3, 0}, {-2, 3, -2, 3}};
    for (const Case& c : cases) {
        World().Reset();
        CBattle& b = Start(1);
        b.Coins = 0;
        P(1)->Counter[TOKEN::DEBT] = c.debt;
        b.AddCoin(c.amount);
        EXPECT_EQ(b.Coins, c.coins) << c.amount << "/" << c.debt;
        EXPECT_EQ(P(1)->Counter[TOKEN::DEBT], c.debtLeft) << c.amount << "/" << c.debt;
    }
    EXPECT_EQ(reports, 1);   // the negative purse is reported
    EXPECT_EQ(ui().ShutdownRequests, 1);
}

TEST_F(TurnRules, BuyFromSlotPrices) {
    struct Case {
        bool taxed;
        int ability;
        int princess;
        int price;
    } cases[] = {{false, 0, 0, 5}, {true, 0, 0, 6}, {true, ABILITY::NO_TAX, 0, 5}, {false, 0, 4, 4}, {true, 0, 4, 5}};
    for (const Case& c : cases) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        CBattle& b = Start(1);
        Fill(2, 32, 3);
        b.Supply[2].Taxed = c.taxed;
        P(1)->Ability = c.ability;
        if (c.princess) P(1)->Princess = Make(c.princess);
        b.Coins = 10;
        EXPECT_EQ(b.PriceOf(2), c.price);
        ASSERT_EQ(CTurnActions(b).BuyFromSlot(2), 0);
        ASSERT_NE(Front(), nullptr);
        EXPECT_EQ(Front()->Kind, EVKIND::BUY);
        EXPECT_EQ(Front()->Value[2], c.price);
        EXPECT_EQ(b.BuyState, 2);
    }
}

TEST_F(TurnRules, BuyFromSlotRefusals) {
    CBattle& b = Start(1);
    Fill(2, 32, 1);
    Fill(13, 2, 1);
    b.Coins = 4;
    EXPECT_LT(CTurnActions(b).BuyFromSlot(2), 0);    // too dear
    EXPECT_LT(CTurnActions(b).BuyFromSlot(3), 0);    // empty
    EXPECT_LT(CTurnActions(b).BuyFromSlot(-1), 0);
    EXPECT_LT(CTurnActions(b).BuyFromSlot(99), 0);
    b.Coins = 10;
    P(1)->Princess = Make(3);
    EXPECT_LT(CTurnActions(b).BuyFromSlot(13), 0);   // a princess is already backed
    b.BuyState = 1;
    EXPECT_LT(CTurnActions(b).BuyFromSlot(2), 0);    // a card was used in the buy phase
    EXPECT_EQ(ui().LastSe, SE::BEEP);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
}

TEST_F(TurnRules, OnlyTheLastDukeAsks) {
    CBattle& b = Start(1);
    b.Coins = 20;
    Fill(12, 14, 2);
    Fill(8, 9, 1);
    EXPECT_EQ(CTurnActions(b).BuyFromSlot(12), 0);
    EXPECT_EQ(CTurnActions(b).BuyFromSlot(8), 0);    // the last city: no question
    EXPECT_EQ(ui().Questions, 0);
    b.Supply[12].Cards.pop_back();
    ui().AnswerYes = false;
    EXPECT_LT(CTurnActions(b).BuyFromSlot(12), 0);
    EXPECT_EQ(ui().Questions, 1);
    EXPECT_EQ(Count(EVKIND::BUY), 2);
}

TEST_F(TurnRules, ApplyingABuy) {
    CBattle& b = Start(2);
    Fill(12, 14, 2);
    b.Coins = 9;
    b.Supply[12].Taxed = 1;
    CBattle::Raise(EVKIND::BUY, 1, 12, 9, -1);
    CBattle::Raise(EVKIND::BUY, 1, 5, 3, -1);     // empty pile: nothing changes
    CBattle::Raise(EVKIND::BUY, 1, 25, 3, -1);    // no such slot: dropped
    Drain(3);
    EXPECT_EQ(b.Coins, 0);
    ASSERT_EQ(P(1)->Discard.size(), 1u);
    EXPECT_EQ(P(1)->Discard[0]->Id, 14);
    EXPECT_EQ(b.Supply[12].Cards.size(), 1u);
    EXPECT_EQ(b.Supply[12].Taxed, 1);
    EXPECT_EQ(b.DroppedEvents, 1);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(b.State, 1);
    // The last duke ends the game on the buyer's machine.
    b.Coins = 8;
    CBattle::Raise(EVKIND::BUY, 1, 12, 8, -1);
    Drain(1);
    EXPECT_TRUE(b.Supply[12].Cards.empty());
    EXPECT_EQ(b.Supply[12].Taxed, 0);
    EXPECT_EQ(b.State, 2);
}

TEST_F(TurnRules, OtherMachinesWaitForTheRelayedEnd) {
    CBattle& b = Start(2);
    b.LocalTurn = 0;
    Fill(12, 14, 1);
    b.Coins = 8;
    CBattle::Raise(EVKIND::BUY, 1, 12, 8, -1);
    Drain(1);
    EXPECT_TRUE(b.Supply[12].Cards.empty());
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(b.State, 1);
    // An end naming no seat of this game is dropped and counted.
    for (int seat : {3, 9, 0}) {
        const int dropped = b.DroppedEvents;
        CBattle::Raise(EVKIND::GAME_END, seat, -1, -1, -1);
        Drain(1);
        EXPECT_EQ(b.State, 1) << seat;
        EXPECT_EQ(b.DroppedEvents, dropped + 1) << seat;
    }
    CBattle::Raise(EVKIND::GAME_END, 1, -1, -1, -1);
    Drain(1);
    EXPECT_EQ(b.State, 2);
    EXPECT_EQ(b.FirstCrowned, 1);
}

TEST_F(TurnRules, EndPhaseIsIgnoredWhenStale) {
    CBattle& b = Start(2);
    b.TurnTime = 5000;
    CTurnActions(b).EndPhase();
    CTurnActions(b).EndPhase();   // the same request twice
    Drain(3);
    EXPECT_EQ(b.Phase, PHASE::BUY);
    EXPECT_EQ(b.TurnTime, CBattle::kTurnTimeMax);
    CBattle::Raise(EVKIND::END_PHASE, 1, 2, -1, -1);   // not the current player
    Drain(1);
    EXPECT_EQ(b.Phase, PHASE::BUY);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
}

TEST_F(TurnRules, UsingAHandCard) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    Put(p->Hand, 27);       // lender: 5 coins, link cost 1
    Put(p->Hand, 19);       // horse: draws 2
    Put(p->Deck, 8, 3);
    ASSERT_EQ(CTurnActions(b).UseHandCard(0), 0);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::USE_HAND_CARD);
    EXPECT_EQ(Front()->Value[2], PILE::USED);
    Drain(1);
    EXPECT_EQ(b.Coins, 5);
    EXPECT_EQ(b.Links, 0);
    EXPECT_EQ(p->Used.size(), 1u);
    // No link left: the horse cannot be used.
    EXPECT_LT(CTurnActions(b).UseHandCard(0), 0);
    EXPECT_LT(CTurnActions(b).UseHandCard(1), 0) << "past the hand";
    EXPECT_LT(CTurnActions(b).UseHandCard(-1), 0);
    // A curse never can; a territory needs no link.
    Put(p->Hand, 15);
    Put(p->Hand, 8);
    EXPECT_EQ(CCardEffect::Destination(*p->Hand[1], b, *p), -1);
    EXPECT_EQ(CCardEffect::Destination(*p->Hand[2], b, *p), PILE::USED);
    // Buy phase: only succession cards, and only with a princess.
    b.Phase = PHASE::BUY;
    Put(p->Hand, 14);
    Put(p->Hand, 46);
    EXPECT_EQ(CCardEffect::Destination(*p->Hand[3], b, *p), -1);
    p->Princess = Make(2);
    EXPECT_EQ(CCardEffect::Destination(*p->Hand[3], b, *p), PILE::DOMAIN);
    EXPECT_EQ(CCardEffect::Destination(*p->Hand[4], b, *p), PILE::DEPENDENCY);
}

// While an effect waits for an answer, what stands before it is applied in
// order except a card use, which waits for the running card; the turn's own
// step applies it afterwards.
TEST_F(TurnRules, AUseWaitsWhileAnEffectWaits) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    Put(p->Hand, 8, 2);
    Put(p->Deck, 8, 4);
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, p->Hand[0]->Serial, PILE::USED, -1, kHeldLifetime);
    EXPECT_FALSE(CCardEffect::WaitStep(EVKIND::DEFENCE_RESULT));
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 1);
    EXPECT_EQ(p->Hand.size(), 2u);
    Drain(1);
    EXPECT_EQ(p->Hand.size(), 1u);
    EXPECT_EQ(b.Coins, 1);
    // A serial that is not in the hand is reported and dropped.
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, 4242, PILE::USED, -1, kHeldLifetime);
    Drain(1);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(reports, 1);
}

TEST_F(TurnRules, KeepAndRecall) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    p->Princess = Make(2);
    Put(p->Dependency, 9);     // cost 3
    Put(p->Dependency, 10);    // cost 6
    Put(p->Hand, 22);          // cost 2
    Put(p->Hand, 32);          // cost 5
    // The dear card needs the metropolis; the cheap one takes the city.
    ASSERT_EQ(CTurnActions(b).KeepHandCard(1), 0);
    EXPECT_EQ(Front()->Value[0], 1);
    EXPECT_EQ(Front()->Value[1], 1);
    Drain(1);
    EXPECT_EQ(p->Dependency[1]->Keep->Id, 32);
    ASSERT_EQ(CTurnActions(b).KeepHandCard(0), 0);
    Drain(1);
    EXPECT_EQ(p->Dependency[0]->Keep->Id, 22);
    EXPECT_TRUE(p->Hand.empty());
    EXPECT_EQ(p->Exiled.size(), 2u);

    EXPECT_LT(CTurnActions(b).RecallKeptCard(2), 0) << "no such Dependency card";
    ASSERT_EQ(CTurnActions(b).RecallKeptCard(1), 0);
    Drain(1);
    EXPECT_EQ(p->Dependency[1]->Keep, nullptr);
    ASSERT_EQ(p->Hand.size(), 1u);
    EXPECT_EQ(p->Hand[0]->Id, 32);
    EXPECT_FALSE(p->Hand[0]->Status & CARDSTATUS::KEPT);
}

TEST_F(TurnRules, KeepRearrangesWhenTheSpotIsTaken) {
    CBattle& b = Start(1);
    CGamePlayer* p = P(1);
    p->Princess = Make(2);
    Put(p->Dependency, 10);    // cost 6, keeps a cost-2 card
    Put(p->Dependency, 9);     // cost 3, free
    Put(p->Exiled, 22);
    p->Exiled[0]->Status |= CARDSTATUS::KEPT;
    p->Dependency[0]->Keep = p->Exiled[0].get();
    Put(p->Hand, 32);          // cost 5: only the metropolis can keep it
    ASSERT_EQ(CTurnActions(b).KeepHandCard(0), 0);
    EXPECT_EQ(Front()->Value[1], 0);
    Drain(1);
    EXPECT_EQ(p->Dependency[0]->Keep->Id, 32);
    EXPECT_EQ(p->Dependency[1]->Keep->Id, 22);
}

TEST_F(TurnRules, BackingAPrincessMovesTheThreeDearestTerritories) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    Put(p->Used, 9);
    Put(p->Used, 8);
    Put(p->Used, 10);
    Put(p->Used, 56);
    Put(p->Used, 19);
    Fill(13, 2, 1);
    b.Coins = 6;
    CBattle::Raise(EVKIND::BUY, 1, 13, 6, -1);
    Drain(1);
    ASSERT_NE(p->Princess, nullptr);
    EXPECT_EQ(p->Princess->Id, 2);
    EXPECT_EQ(Ids(p->Dependency), (std::vector<int>{10, 56, 9}));
    EXPECT_EQ(Ids(p->Used), (std::vector<int>{8, 19}));
    EXPECT_EQ(p->Points, 6);
    // On the buyer's machine the main phase ends.
    EXPECT_EQ(b.Phase, PHASE::BUY);

    // Odestine never moves a village and stops there.
    World().Reset();
    for (int q = 0; q < 4; ++q) Queues().Clear(q);
    Start(2);
    p = P(1);
    Put(p->Used, 8);
    Put(p->Used, 8);
    p->GainCard(Make(6), PILE::DISCARD, true);
    EXPECT_TRUE(p->Dependency.empty());
    EXPECT_EQ(Count(EVKIND::ODESTINE), 1);
}

TEST_F(TurnRules, AGameStartsFromTheDelayedStart) {
    for (int n = 1; n <= 2; ++n) World().AddPlayer("P", n, 0, false);
    World().PlayerCount = 2;
    for (int i = 0; i < 10; ++i) World().MarketIds[i] = 18 + i;
    World().Battle = std::make_unique<CBattle>(99, nullptr);
    CBattle& b = B();
    b.Setup(2);
    EXPECT_EQ(b.MarketDeck.size(), 52u);
    for (int i = 0; i < 60 && Queues().Empty(kMainQueue); ++i) Queues().Age(kMainPair);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::GAME_START_DELAYED);
    b.Step();   // builds the supply, posts the deal
    EXPECT_EQ(b.Supply[SLOT::CITY].Cards.size(), 30u);
    EXPECT_EQ(b.CursePile.Cards.size(), 8u);
    for (int s = 0; s < 8; ++s) EXPECT_FALSE(b.Supply[s].Cards.empty());
    b.Step();   // deals and begins
    EXPECT_EQ(b.State, 1);
    EXPECT_EQ(b.CurrentPlayerNumber, 2);
    EXPECT_EQ(b.LocalTurn, 0);
    EXPECT_EQ(P(1)->Hand.size(), 5u);
    EXPECT_EQ(P(2)->Hand.size(), 5u);
}

TEST_F(TurnRules, ASuccessionCardLaidFromTheMainPhaseEndsTheMainPhaseFirst) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    Put(p->Hand, 13);          // succession
    Put(p->Hand, 22);          // action
    CTurnActions act(b);
    // Nothing is laid without a princess, nor an action card: the main phase goes on.
    EXPECT_LT(act.UseInBuyPhase(0), 0);
    p->Princess = Make(2);
    EXPECT_LT(act.UseInBuyPhase(1), 0);
    EXPECT_EQ(b.Phase, PHASE::MAIN);
    EXPECT_TRUE(Queues().Empty(kMainQueue));

    ASSERT_EQ(act.UseInBuyPhase(0), 0);
    EXPECT_EQ(b.Phase, PHASE::BUY) << "here at once";
    EXPECT_EQ(b.BuyState, 1);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::END_PHASE) << "for the other machines";
    EXPECT_EQ(Front()->Value[0], PHASE::MAIN);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 1);
    Drain(2);
    EXPECT_EQ(b.Phase, PHASE::BUY) << "the relayed end of the main phase is stale here";
    EXPECT_EQ(Ids(p->Domain), (std::vector<int>{13}));
    // Cards used, nothing bought in this buy phase.
    Fill(8, 9, 1);
    b.Coins = 10;
    EXPECT_LT(act.BuyFromSlot(8), 0);
    // Once a card was bought, no card is laid instead.
    Put(p->Hand, 13);
    b.BuyState = 2;
    EXPECT_LT(act.UseInBuyPhase(static_cast<int>(p->Hand.size()) - 1), 0);
}

TEST_F(TurnRules, TheRoyalColonyIsUsedInTheMainPhaseOnceATurn) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    p->Princess = Make(2);
    Put(p->Dependency, 9);
    Put(p->Dependency, 46);
    b.Coins = 5;
    CTurnActions act(b);
    EXPECT_LT(act.UseDependencyCard(0), 0) << "not a royal colony";
    EXPECT_LT(act.UseDependencyCard(2), 0);
    b.Phase = PHASE::BUY;
    EXPECT_LT(act.UseDependencyCard(1), 0);
    b.Phase = PHASE::MAIN;
    ASSERT_EQ(act.UseDependencyCard(1), 0);
    EXPECT_EQ(Count(EVKIND::COIN), 1);
    EXPECT_LT(act.UseDependencyCard(1), 0) << "used a moment ago, the record still waits";
    EXPECT_EQ(Count(EVKIND::COIN), 1);
    // The mark is game state, set where the record is applied, on every machine.
    Drain();
    EXPECT_TRUE(p->Dependency[1]->Status & CARDSTATUS::USED_THIS_TURN);
    EXPECT_EQ(p->Dependency[1]->Counter, 1);
    EXPECT_EQ(b.Coins, 2);
    EXPECT_LT(act.UseDependencyCard(1), 0) << "used this turn";
    // A second use sent anyway is refused where it would be applied.
    EvPack again;
    again.Kind = EVKIND::COUNTER;
    again.Sender = 1;
    again.Value[0] = 1;
    again.Value[1] = p->Dependency[1]->Serial;
    again.Value[2] = COLONYMODE::USE;
    EXPECT_EQ(CheckGameRecord(World(), again, false), EvFault::BadValue);
}

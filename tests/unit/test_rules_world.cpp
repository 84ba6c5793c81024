// World and players: shuffles, draws, reshuffles, lookups, points, set-up.
#include <algorithm>

#include "RulesTestFixture.h"
#include "platform/Random.h"

using WorldRules = RulesFixture;

TEST_F(WorldRules, ShuffleDependsOnlyOnTheSetAndTheSeed) {
    Start(2, 777);
    CGamePlayer* p = P(2);
    Put(p->Deck, 8, 7);
    Put(p->Deck, 11, 3);
    Pile copy = p->Deck;
    std::reverse(copy.begin(), copy.end());
    for (auto& c : p->Deck) c->Status = CARDSTATUS::KNOWN;

    B().TurnCounter = 5;
    p->ShuffleDeck();
    const auto first = Serials(p->Deck);
    for (const auto& c : p->Deck) EXPECT_EQ(c->Status, 0);

    // The same cards in another order, shuffled from the same turn, seat and seed.
    p->Deck = copy;
    p->ShuffleDeck();
    EXPECT_EQ(Serials(p->Deck), first);

    // The seed is turn x 397 + player x 281 + game seed.
    Pile manual = copy;
    ShufflePileSeeded(manual, 5 * 397 + 2 * 281 + 777);
    EXPECT_EQ(Serials(manual), first);

    // Another turn gives another order.
    B().TurnCounter = 6;
    p->ShuffleDeck();
    EXPECT_NE(Serials(p->Deck), first);
}

TEST_F(WorldRules, DrawAndDiscardFromTheDeckTop) {
    Start(1);
    CGamePlayer* p = P(1);
    p->Draw();   // nothing anywhere
    EXPECT_TRUE(p->Hand.empty());
    EXPECT_TRUE(Queues().Empty(kViewQueue));

    Put(p->Deck, 8, 2);
    Put(p->Discard, 9, 4);
    const int id = p->DiscardDeckTop(3);   // too short: the discard is shuffled under the deck first
    EXPECT_EQ(id, 9);
    EXPECT_EQ(p->Deck.size(), 5u);
    EXPECT_EQ(p->Discard.size(), 1u);
    // The two old deck cards stay on top.
    EXPECT_EQ(p->Deck.back()->Id, 8);
    EXPECT_EQ(p->Deck[p->Deck.size() - 2]->Id, 8);

    p->Draw();
    ASSERT_EQ(p->Hand.size(), 1u);
    // The screen learns which card was drawn (one drawn alone, not a new hand).
    ASSERT_NE(Queues().Front(kViewQueue), nullptr);
    EXPECT_EQ(Queues().Front(kViewQueue)->Kind, EVKIND::VIEW_DRAWN);
    EXPECT_EQ(Queues().Front(kViewQueue)->Value[0], 1);
    EXPECT_EQ(Queues().Front(kViewQueue)->Value[1], p->Hand[0]->Serial);
    EXPECT_EQ(Queues().Front(kViewQueue)->Value[2], 0);
}

TEST_F(WorldRules, ReshuffleBringsRemovedCardsBackOnlyWithTheSamurai) {
    Start(1);
    CGamePlayer* p = P(1);
    Put(p->Exiled, 19, 2);
    for (auto& c : p->Exiled) c->Status |= CARDSTATUS::REMOVED;
    p->Reshuffle();
    EXPECT_EQ(p->Exiled.size(), 2u);
    B().Flags |= BATTLEFLAG::SAMURAI;
    p->Reshuffle();
    EXPECT_TRUE(p->Exiled.empty());
    EXPECT_EQ(p->Deck.size(), 2u);
}

TEST_F(WorldRules, LookupsReadNineAsOneAndReportMisses) {
    Start(2);
    EXPECT_EQ(World().FindPlayerD("t", 1, 9), P(1));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(World().FindPlayerD("t", 1, 3), nullptr);
    EXPECT_EQ(reports, 1);
    EXPECT_NE(lastReport.find("モプシーが主人を見失いました。t(1)->FindPlayer(3)"), std::string::npos);

    CGamePlayer* p = P(1);
    Put(p->Hand, 8);
    EXPECT_EQ(p->FindCardD("caller", 7, 999, PILE::HAND), 1);   // the end of the pile
    EXPECT_EQ(reports, 2);
    EXPECT_NE(lastReport.find("FindCard(999,0),LastUsed:UNDEFINED"), std::string::npos);
}

TEST_F(WorldRules, CountPointsWithRoyalColoniesAndSelvetta) {
    Start(1);
    CGamePlayer* p = P(1);
    Put(p->Dependency, 46, 2);
    p->Dependency[0]->Counter = 2;
    p->Dependency[1]->Counter = 3;
    Put(p->Dependency, 10);
    Put(p->Domain, 14);
    p->Princess = Make(CARDID::P01_SELVETTA);
    p->Counter[TOKEN::SCORE] = 1;
    p->CountPoints();
    // Laid cards 2 + 2 + 0 + 6, colony counters 5, Selvetta 6, score counter 1.
    EXPECT_EQ(p->Points, 10 + 5 + 6 + 1);
    EXPECT_EQ(p->Counter[TOKEN::ROYAL], 5);
    EXPECT_EQ(p->CounterKinds, 2);
}

TEST_F(WorldRules, GainCardDestinationsAndTheMiningTown) {
    Start(1);
    CGamePlayer* p = P(1);
    p->GainCard(Make(8), PILE::HAND, false);
    p->GainCard(Make(9), PILE::DECK, false);
    p->GainCard(Make(58), PILE::DISCARD, false);
    ASSERT_EQ(p->Hand.size(), 1u);
    ASSERT_EQ(p->Deck.size(), 1u);
    EXPECT_TRUE(p->Deck[0]->Status & CARDSTATUS::KNOWN);
    ASSERT_EQ(p->Discard.size(), 1u);
    EXPECT_EQ(p->Counter[TOKEN::MINE], 2);
}

TEST_F(WorldRules, InitAllPlayerDealsAndLinksTheRing) {
    CBattle& b = Start(3);
    for (auto& pl : World().Players) pl->Next = nullptr;
    const int none[4] = {};
    Queues().Clear(kViewQueue);
    World().InitAllPlayer(none, none);
    // Each opening hand is drawn as a whole new hand.
    int newHand = 0;
    for (const EvPack& r : Queues().Queue(kViewQueue))
        if (r.Kind == EVKIND::VIEW_DRAWN && r.Value[2] == 1) ++newHand;
    EXPECT_EQ(newHand, 15);
    for (int n = 1; n <= 3; ++n) {
        CGamePlayer* p = P(n);
        EXPECT_EQ(p->Hand.size(), 5u);
        EXPECT_EQ(p->Deck.size(), 5u);
        EXPECT_EQ(p->Order, n);
        EXPECT_EQ(p->Next, P(n % 3 + 1));
    }
    EXPECT_EQ(b.CardCounter, 30);

    // The variant: orders given, opening hand of two maids and three villages.
    World().Reset();
    Start(2);
    World().VariantRule = 1;
    const int hands[4] = {2, 0, 0, 0};
    const int orders[4] = {2, 1, 0, 0};
    World().InitAllPlayer(hands, orders);
    std::vector<int> ids = Ids(P(1)->Hand);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{8, 8, 8, 11, 11}));
    for (const auto& c : P(1)->Hand) EXPECT_TRUE(c->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(P(1)->Order, 2);
    EXPECT_EQ(World().FindPlayerByOrder(1), P(2));
    EXPECT_EQ(P(2)->Next, P(1));
}

// A machine may take the deal late, with the first player's records already
// queued behind it. The deal then adds no record of its own behind them (the
// variant's open hands are marked and shown as it deals): a reveal queued
// there would mark whatever hand it found when it came to the front.
TEST_F(WorldRules, ALateDealQueuesNothingBehindTheRecordsWaiting) {
    CBattle& b = Start(2);
    World().VariantRule = 1;
    b.State = 0;
    b.PilesReady = 1;
    Queues().Clear(kMainQueue);
    EvPack deal;
    deal.Kind = EVKIND::DEAL;
    deal.Value[0] = 2;   // seat 1: two maids
    deal.Value[4] = 2;   // seat 1 plays second, seat 2 first
    deal.Value[5] = 1;
    Queues().PostRecord(kMainQueue, deal);
    // What waits behind it (a record the battle leaves alone here).
    Queues().Post(EVKIND::LOBBY_READY, 1, 0, 0);
    b.Step();
    EXPECT_EQ(b.State, 1);
    ASSERT_EQ(Queues().Queue(kMainQueue).size(), 1u);
    EXPECT_EQ(Queues().Queue(kMainQueue)[0].Kind, EVKIND::LOBBY_READY);
    for (int n = 1; n <= 2; ++n)
        for (const auto& c : P(n)->Hand) EXPECT_TRUE(c->Status & CARDSTATUS::KNOWN) << "seat " << n;
}

// The first player is drawn among every seat that will play: the seated
// players and the computer seats that fill the free seats at the start.
TEST(WorldSeats, SeatsToPlayAddTheSeatsComputersWillFill) {
    struct Case {
        std::vector<int> seated;
        int playerCount;
        std::vector<int> seats;
    };
    const Case cases[] = {
        {{1}, 4, {1, 2, 3, 4}},   // one person offline against three computers
        {{1}, 2, {1, 2}},
        {{1, 3}, 2, {1, 3}},      // a person took seat 3 of a two-player game
        {{2, 3}, 3, {1, 2, 3}},
        {{4}, 1, {4}},
        {{1, 2, 3, 4}, 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        CWorld w;
        for (int n : c.seated) w.AddPlayer("p", n, 0, false);
        w.PlayerCount = c.playerCount;
        EXPECT_EQ(w.SeatsToPlay(), c.seats) << c.seated.size() << " seated, count " << c.playerCount;
    }
}

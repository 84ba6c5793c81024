// Pile picking (one card, several cards, a supply slot) and the princesses'
// abilities.
#include "app/SaveData.h"
#include "rules/EffectAppliers.h"
#include "rules/TurnActions.h"
#include "test_cardfx_fixture.h"

using PickAndPrincess = CardFxFixture;

TEST_F(PickAndPrincess, PilePickCandidates) {
    Game(3);
    CGamePlayer* p = P(1);
    Card(21, CARDTYPE::ACTION, 5);
    Card(23, CARDTYPE::ACTION, 2);
    Card(24, CARDTYPE::ACTION | CARDTYPE::NO_SHINOBI_COPY, 1);
    const CardPtr dear = Add(p->Discard, 21), cheap = Add(p->Discard, 23);
    Add(p->Discard, 24);
    Add(p->Discard, 8);
    // Include and exclude masks; candidates in sort-key order.
    const auto c = CCardEffect::PickCandidates(PILE::DISCARD, 1, CARDTYPE::ACTION, CARDTYPE::NO_SHINOBI_COPY, 0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]->Serial, cheap->Serial);
    EXPECT_EQ(c[1]->Serial, dear->Serial);
    EXPECT_EQ(CCardEffect::PickCandidates(PILE::DISCARD, 1, 0, 0, 0).size(), 4u);
    // Nothing to pick: -2 with the empty flag, an empty dialog (cancel only) without.
    EXPECT_EQ(CCardEffect::z_PickFromPile(PILE::HAND, 1, "x", 0, 1, 0, 0), -2);
    EXPECT_EQ(ui().Questions, 0);
    EXPECT_EQ(CCardEffect::z_PickFromPile(PILE::HAND, 1, "x", 0, 0, 0, 0), -1);
    EXPECT_EQ(ui().Questions, 1);
    Answer({dear->Serial});
    EXPECT_EQ(CCardEffect::z_PickFromPile(PILE::DISCARD, 1, "x", CARDTYPE::ACTION, 0, 0, 1), dear->Serial);
    // The Deck is offered by the multiple pick only: the Hand is used instead.
    Add(p->Deck, 23);
    EXPECT_EQ(CCardEffect::z_PickFromPile(PILE::DECK, 1, "x", 0, 1, 0, 0), -2);
    EXPECT_EQ(reports, 1);
}

TEST_F(PickAndPrincess, KeptAndBuyoutModes) {
    CBattle& b = Game(3);
    // Mode 10: known Deck cards, the Discard and the kept cards, never a face-down Deck card.
    CGamePlayer* owner = P(2);
    const CardPtr known = Add(owner->Deck, 21);
    known->Status |= CARDSTATUS::KNOWN;
    Add(owner->Deck, 23);
    const CardPtr discarded = Add(owner->Discard, 24);
    const CardPtr kept = Add(owner->Exiled, 25);
    kept->Status |= CARDSTATUS::KEPT;
    Add(owner->Exiled, 26);   // purged, not kept
    std::vector<int> serials;
    for (const CCard* c : CCardEffect::PickCandidates(CCardEffect::kPickBuyout, 2, 0, 0, 0)) serials.push_back(c->Serial);
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<int>{known->Serial, discarded->Serial, kept->Serial}));
    // Mode 7: the kept cards of every player still in the game; empty gives -2 whatever the flag.
    const CardPtr kept3 = Add(P(3)->Exiled, 27);
    kept3->Status |= CARDSTATUS::KEPT;
    EXPECT_EQ(CCardEffect::PickCandidates(CCardEffect::kPickKept, 1, 0, 0, 0).size(), 2u);
    P(3)->InGame = 0;
    b.DropOutMode = 1;
    EXPECT_EQ(CCardEffect::PickCandidates(CCardEffect::kPickKept, 1, 0, 0, 0).size(), 1u);
    EXPECT_EQ(CCardEffect::z_PickFromPile(CCardEffect::kPickKept, 1, "x", CARDTYPE::ATTACK, 0, 0, 0), -2);
}

TEST_F(PickAndPrincess, MultiplePickTakesTheTopCardsAndStopsAtTheMost) {
    Game(2);
    CGamePlayer* p = P(1);
    const CardPtr bottom = Add(p->Deck, 21), mid = Add(p->Deck, 23), top = Add(p->Deck, 24);
    const auto top2 = CCardEffect::PickCandidates(PILE::DECK, 1, 0, 0, 2);
    ASSERT_EQ(top2.size(), 2u);
    for (const CCard* c : top2) EXPECT_NE(c->Serial, bottom->Serial);
    std::vector<int> out;
    Answer({top->Serial, bottom->Serial, mid->Serial});
    EXPECT_EQ(CCardEffect::z_PickMultiple(0, 1, out, "x", 0, PILE::DECK, 0, 2), 0);
    EXPECT_EQ(out, (std::vector<int>{top->Serial, bottom->Serial}));
    Answer({mid->Serial, top->Serial});
    CCardEffect::z_PickMultiple(0, 1, out, "x", 0, PILE::DECK, 0, -1);
    EXPECT_EQ(out, (std::vector<int>{mid->Serial, top->Serial}));
}

TEST_F(PickAndPrincess, MarketPickRefusesWhatFailsTheTests) {
    CBattle& b = Game(2);
    Card(21, CARDTYPE::ACTION, 6);
    Fill(0, 21, 1);   // too dear
    Fill(1, 12, 1);   // a succession card
    Fill(2, 23, 1);
    b.Supply[2].Taxed = 1;
    Fill(3, 24, 1);
    Answer({0});
    EXPECT_EQ(CCardEffect::z_PickMarket("x", 0, CARDTYPE::SUCCESSION, 5, 0, 1), 3);   // refused: the first eligible
    Answer({2});
    EXPECT_EQ(CCardEffect::z_PickMarket("x", 0, 0, 0, 1, 1), -1);                    // taxed: refused, cancelled
    Answer({2});
    EXPECT_EQ(CCardEffect::z_PickMarket("x", CARDTYPE::ACTION, 0, 0, 0, 0), 2);
    Answer({-1});
    EXPECT_EQ(CCardEffect::z_PickMarket("x", 0, 0, 0, 1, 0), -1);
}

TEST_F(PickAndPrincess, TamsielTakesAtMostTheMaidsThatAreThere) {
    CBattle& b = Game(2);
    b.Phase = PHASE::BUY;
    Fill(SLOT::ROYALMAID, 12, 3);
    Queues().Post(EVKIND::TAMSIEL, 1, 0, 0);
    Answer({5});
    EXPECT_EQ(CCardEffect::Princess(), 0);
    Settle();
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{12, 12, 12}));
    EXPECT_EQ(b.Phase, PHASE::CLEANUP);
    EXPECT_EQ(b.Coins, 0);
}

TEST_F(PickAndPrincess, OdestineTakesTheSameSlotTwiceOnlyWhenItHoldsTwo) {
    CBattle& b = Game(2);
    b.Phase = PHASE::BUY;
    Card(25, CARDTYPE::ACTION, 6);
    Fill(0, 21, 1);
    Fill(1, 23, 2);
    Fill(2, 25, 2);   // costs 6: never marked
    Queues().Post(EVKIND::ODESTINE, 1, 0, 0);
    Answer({0, 0});
    CCardEffect::Princess();
    Settle();
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{21}));
    b.Phase = PHASE::BUY;
    Queues().Post(EVKIND::ODESTINE, 1, 0, 0);
    Answer({2, 1, 1});
    CCardEffect::Princess();
    Settle();
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{21, 23, 23}));
}

TEST_F(PickAndPrincess, YarrowenDiscardsThenPicksAnActionCard) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    p->Princess = Make(CARDID::P04_YARROWEN);
    auto use = [] {
        Queues().Post(EVKIND::YARROWEN, 1, -1, -1);
        CCardEffect::Princess();
        Settle();
    };
    use();
    EXPECT_TRUE(StripHas("手札がありませんでした..."));
    Add(p->Hand, 15);
    use();
    EXPECT_TRUE(StripHas("手札に呪い以外のカードがありませんでした..."));
    const CardPtr gone = Add(p->Hand, 9);
    Answer({-1});
    use();
    EXPECT_TRUE(StripHas("効果を発動しませんでした..."));
    EXPECT_EQ(p->Ability & ABILITY::PRINCESS_USED, 0);
    const CardPtr back = Add(p->Discard, 23);
    Answer({gone->Serial});
    Answer({back->Serial});
    use();
    EXPECT_EQ(p->Ability & ABILITY::PRINCESS_USED, ABILITY::PRINCESS_USED);
    EXPECT_EQ(Serials(p->Discard), (std::vector<int>{gone->Serial}));
    EXPECT_EQ(p->Hand.back()->Serial, back->Serial);
    // A second press in the same turn raises nothing.
    CTurnActions(b).UsePrincessAbility();
    EXPECT_FALSE(Queues().Contains(EVKIND::YARROWEN));
}

TEST_F(PickAndPrincess, SorrelLooksForTheExactCost) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    Card(21, CARDTYPE::ACTION, 2);
    Card(23, CARDTYPE::ACTION, 4);
    Card(24, CARDTYPE::ACTION, 5);
    auto use = [] {
        Queues().Post(EVKIND::SORREL, 1, -1, -1);
        CCardEffect::Princess();
        Settle();
    };
    Add(p->Hand, 21);
    Add(p->Hand, 8);   // a territory is never offered
    use();
    EXPECT_TRUE(StripHas("効果発動に必要なカードが足りません..."));
    const CardPtr two = p->Hand[0];
    const CardPtr four = Add(p->Hand, 23);
    Answer({two->Serial});   // one card only
    use();
    EXPECT_TRUE(StripHas("効果を発動しませんでした..."));
    EXPECT_EQ(p->Ability & ABILITY::PRINCESS_USED, 0);
    Fill(0, 23, 1);   // cost 4: not 5
    Answer({two->Serial, four->Serial});
    use();
    EXPECT_TRUE(ShownHas("コスト[5]のマーケットはありませんでした。"));
    EXPECT_EQ(p->Ability & ABILITY::PRINCESS_USED, ABILITY::PRINCESS_USED);
    EXPECT_EQ(Serials(p->Exiled), (std::vector<int>{two->Serial, four->Serial}));
    // With a card of exactly that cost it goes to the Hand.
    p->Ability = 0;
    const CardPtr a = Add(p->Hand, 21), c = Add(p->Hand, 23);
    Fill(1, 24, 1);
    Answer({a->Serial, c->Serial});
    use();
    EXPECT_EQ(p->Hand.back()->Id, 24);
    EXPECT_TRUE(b.Supply[1].Cards.empty());
}

// A frame that a running choice or wait runs of its own (a modal loop) moves
// the screen only: an ability request, an effect record and a turn record
// all wait for the frame after it.
TEST_F(PickAndPrincess, AFrameInsideAChoiceAppliesNothing) {
    CBattle& b = Game(2);
    b.LocalTurn = 1;
    P(1)->Princess = Make(CARDID::P04_YARROWEN);
    Queues().Post(EVKIND::YARROWEN, 1, -1, -1);
    Queues().Post(EVKIND::COIN, 1, 2, -1);
    const std::size_t queued = Queues().Queue(kMainQueue).size();
    ui().ModalLoop = true;
    for (int i = 0; i < 3; ++i) b.Step();
    EXPECT_EQ(Queues().Queue(kMainQueue).size(), queued);
    EXPECT_EQ(b.Coins, 0);
    ui().ModalLoop = false;
    b.Step();
    EXPECT_FALSE(Queues().Contains(EVKIND::YARROWEN));
    b.Step();
    EXPECT_FALSE(Queues().Contains(EVKIND::COIN));
}

// The result record follows the game: backing a princess notes the piles as
// they stand and counts her as a gained card; a card bought out of a player's
// piles is noted as looted from its owner.
TEST_F(PickAndPrincess, ResultRecordsOfBackingAndBuyouts) {
    Game(3);
    CGamePlayer* p = P(1);
    for (int i = 0; i < 3; ++i) Add(p->Hand, CARDID::B01_VILLAGE);
    Add(p->Discard, 36);  // an attack
    Add(p->Deck, CARDID::B08_CURSE);
    PlayerResultRecord& r = Save().Results[0];
    const int gainedBefore = r.buy_count;
    p->GainCard(Make(CARDID::P05_ODESTINE), PILE::DISCARD, false);
    ASSERT_NE(p->Princess, nullptr);
    PileStatistics t{};
    p->TotalStatistics(&t);
    EXPECT_EQ(r.sup_deck_count, t.deck_count);
    EXPECT_GE(r.sup_deck_count, 5);
    EXPECT_EQ(r.sup_attack_count, t.attack_count);
    EXPECT_GE(r.sup_attack_count, 1);
    EXPECT_EQ(r.sup_curse_count, t.curse_count);
    EXPECT_EQ(r.sup_coin_average, t.coin_average);
    EXPECT_EQ(r.buy_count, gainedBefore + 1);

    CGamePlayer* owner = P(2);
    const CardPtr taken = Add(owner->Discard, 23);
    EvPack ev{};
    ev.Kind = EVKIND::BUY_FROM_PLAYER;
    ev.Value[0] = 1;
    ev.Value[1] = 2;
    ev.Value[2] = taken->Serial;
    ev.Value[3] = PILE::DISCARD;
    ASSERT_EQ(apply::BuyFromPlayer(ev), 0);
    EXPECT_EQ(Save().Results[1].looted, std::vector<int>{23});
    EXPECT_TRUE(Save().Results[0].looted.empty());
}

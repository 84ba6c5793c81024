// Common card effects: each market card's rule on small piles, the
// precondition messages, and the later steps (lender, supply, buyout, royal
// colony).
#include "test_cardfx_fixture.h"

using CommonCards = CardFxFixture;

TEST_F(CommonCards, NonInteractiveCardsSetFlagsAndCounters) {
    Game(2);
    CGamePlayer* p = P(1);
    Put(B().CursePile.Cards, 15, 2);
    struct Row {
        int id, ability, bonus0, bonus2;
    } rows[] = {{22, ABILITY::SWIDDEN, 0, 0}, {27, ABILITY::LENDER, 0, 1}, {31, ABILITY::END_OF_BUY, 1, 0}, {33, ABILITY::BROKER, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        p->Ability = 0;
        p->Bonus[0] = p->Bonus[2] = 0;
        Run(1, r.id);
        EXPECT_EQ(p->Ability, r.ability);
        EXPECT_EQ(p->Bonus[0], r.bonus0);
        EXPECT_EQ(p->Bonus[2], r.bonus2);
    }
    EXPECT_EQ(Ids(p->Discard), (std::vector<int>{15}));   // the swidden's curse
    // An empty curse pile: no curse and no village bonus either.
    B().CursePile.Cards.clear();
    p->Ability = 0;
    Run(1, 22);
    EXPECT_EQ(p->Ability, 0);
    EXPECT_TRUE(StripHas("呪いがマーケットにありませんでした..."));
}

TEST_F(CommonCards, BankCountsEarlierBanksAndCitiesOnly) {
    CBattle& b = Game(1);
    Run(1, 32);   // the only card of the turn
    EXPECT_EQ(b.Coins, 1);
    b.Coins = 0;
    P(1)->Used.clear();
    Put(P(1)->Used, 32);
    Put(P(1)->Used, 9);
    Put(P(1)->Used, 8);
    Run(1, 32);
    EXPECT_EQ(b.Coins, 3);
}

TEST_F(CommonCards, DonationPurgesOneCardForACoin) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    Run(1, 18);
    EXPECT_TRUE(StripHas("コインが足りませんでした..."));
    b.Coins = 1;
    Run(1, 18);
    EXPECT_TRUE(StripHas("手札がありませんでした..."));
    const CardPtr gift = Add(p->Hand, 9);
    Add(p->Hand, 8);
    Answer({-1});
    Run(1, 18);
    EXPECT_TRUE(StripHas("P1は寄付金を払いませんでした..."));   // raised, so every machine shows it
    EXPECT_EQ(host->Sent(19).size(), 1u);
    EXPECT_EQ(p->Hand.size(), 2u);
    Answer({gift->Serial});
    Run(1, 18);
    EXPECT_EQ(Serials(p->Exiled), (std::vector<int>{gift->Serial}));
    EXPECT_EQ(b.Coins, 0);
    EXPECT_GT(ui().Suppressed, 0);   // the local notice
    bool notice = false;
    for (const auto& v : Queues().Queue(kViewQueue))
        if (v.Kind == EVKIND::VIEW_ACTION_WINDOW && sjis::FromField(v.Text, sizeof v.Text) == "カードを寄付しました。\n\n") notice = true;
    EXPECT_TRUE(notice);
    EXPECT_TRUE(host->Sent(56).empty());   // the donation's notice stays on this machine
}

TEST_F(CommonCards, FountainDiscardsTheToggledCardsAndDrawsAsMany) {
    Game(2);
    CGamePlayer* p = P(1);
    Run(1, 20);
    EXPECT_TRUE(StripHas("手札がありませんでした..."));
    const CardPtr a = Add(p->Hand, 8), keep = Add(p->Hand, 9), c = Add(p->Hand, 10);
    Run(1, 20);
    EXPECT_TRUE(StripHas("山札も捨て札もありませんでした..."));
    Put(p->Deck, 12, 3);
    Answer({c->Serial, a->Serial});
    Run(1, 20);
    EXPECT_EQ(Serials(p->Discard), (std::vector<int>{a->Serial, c->Serial}));
    EXPECT_EQ(Ids(p->Hand), (std::vector<int>{9, 12, 12}));
    EXPECT_EQ(p->Deck.size(), 1u);
}

TEST_F(CommonCards, DraftCardPutsPickedCardsOnTheDeckFirstPickedOnTop) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    Add(p->Discard, 8);
    Run(1, 21);
    EXPECT_TRUE(StripHas("領地以外のカードが捨て札にありませんでした..."));
    const CardPtr x = Add(p->Discard, 23), y = Add(p->Discard, 24), z = Add(p->Discard, 25);
    b.Coins = 2;
    Answer({z->Serial, x->Serial, y->Serial});   // at most as many as the coins
    Run(1, 21);
    EXPECT_TRUE(AskedHas("Multiple: 領地以外のカードを選んで下さい...（最大2枚）\n（Z/CLICK: 決定、X/右CLICK: リセット）"));
    ASSERT_EQ(p->Deck.size(), 2u);
    EXPECT_EQ(p->Deck.back()->Serial, z->Serial);
    EXPECT_EQ(p->Deck.front()->Serial, x->Serial);
    EXPECT_TRUE(p->Deck.back()->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(Serials(p->Discard), (std::vector<int>{p->Discard[0]->Serial, y->Serial}));
    EXPECT_EQ(b.Coins, 0);
}

TEST_F(CommonCards, TwoWayChoicesGiveTheirEvent) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    Put(p->Deck, 8, 6);
    Answer({0});
    Run(1, 23);   // trading ship: coins
    EXPECT_EQ(b.Coins, 2);
    Answer({1});
    Run(1, 23);   // trading ship: draw two
    EXPECT_EQ(p->Hand.size(), 2u);
    Answer({0});
    Run(1, 60);   // tally: draw two
    EXPECT_EQ(p->Hand.size(), 4u);
}

TEST_F(CommonCards, RamBreaksOneKeepPerOpponent) {
    Game(4);
    Run(1, 24);
    EXPECT_TRUE(ui().Asked.empty());   // nobody keeps anything: no dialog
    KeepUnder(P(2), 46, 21);
    const CardPtr second = KeepUnder(P(2), 46, 23);
    const CardPtr fourth = KeepUnder(P(4), 46, 25);
    Answer({1, 0, 0});
    Run(1, 24);
    EXPECT_EQ(Serials(P(2)->Discard), (std::vector<int>{second->Serial}));
    EXPECT_EQ(P(2)->Dependency[1]->Keep, nullptr);
    ASSERT_NE(P(2)->Dependency[0]->Keep, nullptr);
    EXPECT_EQ(Serials(P(4)->Discard), (std::vector<int>{fourth->Serial}));
    EXPECT_TRUE(P(3)->Discard.empty());
}

TEST_F(CommonCards, TreasureGainsOrPurgesTheMarketDeckTop) {
    CBattle& b = Game(2);
    Run(1, 25);
    EXPECT_TRUE(StripHas("サプライが空でした..."));
    Put(b.MarketDeck, 30, 2);
    Answer({0});
    Run(1, 25);
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{30}));
    Answer({1});
    Run(1, 25);
    EXPECT_EQ(Ids(P(1)->Exiled), (std::vector<int>{30}));
    EXPECT_TRUE(b.MarketDeck.empty());
}

TEST_F(CommonCards, ShinobiCopiesAnActionCardAndRunsItFromTheDiscard) {
    Game(2);
    CGamePlayer* p = P(1);
    Card(36, CARDTYPE::ACTION | CARDTYPE::NO_SHINOBI_COPY, 3, 0, 0, 0, 0, 1, 1);
    Add(p->Discard, 36);
    Run(1, 26);
    EXPECT_TRUE(StripHas("捨て札にシノビ以外の行動カードがありませんでした..."));
    const CardPtr copy = Add(p->Discard, 23);
    const CardPtr shinobi = Make(26);
    p->Used.push_back(shinobi);
    Answer({copy->Serial});
    CCardEffect(p).Common(shinobi);
    CCardEffect::Flush();
    EXPECT_EQ(shinobi->State, copy->Type);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::USE_OTHER_CARD);
    EXPECT_EQ(Front()->Value[1], copy->Serial);
    EXPECT_EQ(Front()->Value[2], PILE::DISCARD);
    EXPECT_EQ(Front()->Lifetime, kHeldLifetime);
    ASSERT_EQ(host->Sent(56).size(), 1u);   // the effect notice goes to the peers too
}

TEST_F(CommonCards, LibraryPutsTwoCardsUnderTheDeck) {
    Game(2);
    CGamePlayer* p = P(1);
    Put(p->Deck, 8, 3);
    // Nothing to pick: the question; declined, nothing happens.
    Add(p->Discard, 12);
    ui().AnswerYes = false;
    Run(1, 28);
    EXPECT_TRUE(p->Hand.empty());
    ui().AnswerYes = true;
    Run(1, 28);
    EXPECT_EQ(p->Hand.size(), 1u);
    EXPECT_EQ(ui().LastText, "捨て山がありません。\nカードを一枚引きますか？\n\n");
    // Cancelled at the first pick: one card drawn.
    const CardPtr a = Add(p->Discard, 23), c = Add(p->Discard, 24);
    Answer({-1});
    Run(1, 28);
    EXPECT_EQ(p->Hand.size(), 2u);
    Answer({a->Serial});
    Answer({c->Serial});
    Run(1, 28);
    ASSERT_GE(p->Deck.size(), 2u);
    EXPECT_EQ(p->Deck[0]->Serial, c->Serial);
    EXPECT_EQ(p->Deck[1]->Serial, a->Serial);   // the first one second from the bottom
    EXPECT_TRUE(p->Deck[1]->Status & CARDSTATUS::KNOWN);
    // The Discard emptied by the first pick.
    p->Discard.clear();
    const CardPtr last = Add(p->Discard, 25);
    Answer({last->Serial});
    Run(1, 28);
    EXPECT_TRUE(StripHas("捨て札にカードがありません..."));
}

TEST_F(CommonCards, AstroreaderKeepsThePickedCardsOnTopAndDraws) {
    Game(2);
    CGamePlayer* p = P(1);
    const CardPtr d1 = Add(p->Deck, 8), d2 = Add(p->Deck, 9), d3 = Add(p->Deck, 10);
    Put(p->Used, 23);   // one more action card used: n = 2
    Answer({d2->Serial, d3->Serial});
    Run(1, 29);
    const auto sent = host->Sent(49);   // the peers apply the discard as event 67
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Value[1], 2);
    EXPECT_EQ(Serials(p->Hand), (std::vector<int>{d2->Serial}));
    EXPECT_EQ(Serials(p->Deck), (std::vector<int>{d1->Serial, d3->Serial}));
    EXPECT_FALSE(p->Deck.back()->Status & CARDSTATUS::KNOWN);
    EXPECT_TRUE(p->Discard.empty());
    // No action card used: nothing to pick, still one card drawn.
    ui().Asked.clear();
    p->Used.clear();
    CCardEffect(p).Common(Make(29));
    Settle();
    EXPECT_TRUE(ui().Asked.empty());
    EXPECT_EQ(p->Hand.size(), 2u);
}

TEST_F(CommonCards, CityDevelopOffersWhatTheCoinsAllow) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    Fill(SLOT::CITY, 9, 1);
    const CardPtr village = Add(p->Hand, 8);
    Add(p->Hand, 9);
    b.Coins = 1;
    Answer({1});   // the city option is not offered with one coin
    Run(1, 30);
    EXPECT_TRUE(StripHas("P1は都市開発をしませんでした..."));
    Run(1, 30);    // the village option
    EXPECT_EQ(Serials(p->Exiled), (std::vector<int>{village->Serial}));
    EXPECT_EQ(Ids(p->Hand), (std::vector<int>{9, 9}));
    EXPECT_EQ(b.Coins, 0);
    // Option 1 with an empty metropolis pile: the purge and the payment stand.
    b.Coins = 2;
    Answer({1});
    Run(1, 30);
    EXPECT_TRUE(ShownHas("マーケットに大都市が足りません。"));
    EXPECT_EQ(Ids(p->Hand), (std::vector<int>{9}));
    EXPECT_EQ(b.Coins, 0);
}

TEST_F(CommonCards, VenturerPurgesAndGainsWithinCostPlusTwo) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    b.Coins = 3;
    Add(p->Hand, 15);
    Run(1, 34);
    EXPECT_TRUE(StripHas("手札に呪いしかありません..."));
    Card(23, CARDTYPE::ACTION, 4, 0, 0, 0, 0, 1, 1);
    Card(25, CARDTYPE::ACTION, 7, 0, 0, 0, 0, 1, 1);
    Card(26, CARDTYPE::ACTION, 8, 0, 0, 0, 0, 1, 1);
    Fill(0, 25, 2);
    Fill(1, 21, 2);
    const CardPtr four = Add(p->Hand, 23);
    Answer({four->Serial});
    Answer({1});
    Run(1, 34);
    EXPECT_TRUE(AskedHas("Market: 獲得するコスト[6]以下のカードを選んでください..."));
    EXPECT_EQ(Serials(p->Exiled), (std::vector<int>{four->Serial}));
    EXPECT_EQ(Ids(p->Discard), (std::vector<int>{21}));
    EXPECT_EQ(b.Coins, 2);
    // A limit above 9 breaks the prompt's line.
    const CardPtr eight = Add(p->Hand, 26);
    Answer({eight->Serial});
    Answer({0});
    Run(1, 34);
    EXPECT_TRUE(AskedHas("Market: 獲得するコスト[10]以下の\nカードを選んでください..."));
    // Nothing within the limit: the purge stands, nothing is gained, nothing paid.
    b.Supply[0].Cards.clear();
    b.Supply[1].Cards.clear();
    Fill(2, 25, 1);
    const CardPtr cheap = Add(p->Hand, 8);
    Answer({cheap->Serial});
    const int coins = b.Coins;
    Run(1, 34);
    EXPECT_TRUE(StripHas("獲得できるマーケットがありませんでした..."));
    EXPECT_EQ(p->Exiled.back()->Serial, cheap->Serial);
    EXPECT_EQ(b.Coins, coins);
}

TEST_F(CommonCards, FairiesMoveCounters) {
    Game(2);
    CGamePlayer* p = P(1);
    p->Counter[TOKEN::COIN] = 2;
    Answer({0});
    Run(1, 49);
    EXPECT_TRUE(StripHas("コインカウンターが既に2個あります..."));
    EXPECT_EQ(p->Counter[TOKEN::COIN], 2);
    // Exactly two counters: both go, then the effect ends.
    Answer({1});
    Answer({TOKEN::COIN});
    Answer({TOKEN::COIN});
    Run(1, 49);
    EXPECT_EQ(p->Counter[TOKEN::COIN], 0);
    EXPECT_TRUE(ShownHas("カウンターが空になりました。効果を終了します"));
    // Three counters: two removed, one added.
    p->Counter[TOKEN::COIN] = 2;
    p->Counter[TOKEN::MINE] = 1;
    Answer({1});
    Answer({TOKEN::COIN});
    Answer({TOKEN::COIN});
    Answer({TOKEN::MINE});
    Run(1, 49);
    EXPECT_EQ(p->Counter[TOKEN::COIN], 0);
    EXPECT_EQ(p->Counter[TOKEN::MINE], 2);
    // With fewer than two the increase is not offered; the coin counter is.
    p->Counter[TOKEN::MINE] = 0;
    Answer({1});
    Run(1, 49);
    EXPECT_EQ(p->Counter[TOKEN::COIN], 1);
}

TEST_F(CommonCards, PigeonPicksUpOnlyAfterTwoActions) {
    Game(2);
    CGamePlayer* p = P(1);
    Put(p->Deck, 8, 2);
    const CardPtr pick = Add(p->Discard, 23);
    Answer({1});   // disabled with one action used: the first option
    Run(1, 50);
    EXPECT_EQ(Ids(p->Hand), (std::vector<int>{8}));
    Answer({1});
    Answer({pick->Serial});
    Run(1, 50);   // two actions used now
    EXPECT_EQ(p->Hand.back()->Serial, pick->Serial);
}

TEST_F(CommonCards, TaxationOffersOnlyOpenUntaxedSlots) {
    CBattle& b = Game(2);
    b.Supply[SLOT::DUKE].Taxed = 1;
    Fill(0, 21, 1);
    b.Supply[0].Taxed = 1;
    Fill(2, 23, 1);
    Run(1, 51);
    EXPECT_EQ(P(1)->Ability & ABILITY::NO_TAX, ABILITY::NO_TAX);
    EXPECT_TRUE(b.Supply[2].Taxed);
    // The exemption is a flag of the game: every machine sets it from the record.
    EXPECT_EQ(host->Sent(RelayCodeOf(EVKIND::ABILITY_FLAGS)).size(), 1u);
    Run(1, 51);
    EXPECT_TRUE(StripHas("課税できるマーケットがありませんでした..."));
}

TEST_F(CommonCards, TraderDiscardsTwoAndPutsOneBack) {
    Game(2);
    CGamePlayer* p = P(1);
    const CardPtr a = Add(p->Deck, 23);
    Put(p->Discard, 8, 2);
    Answer({a->Serial});
    Run(1, 52);
    ASSERT_EQ(p->Deck.size(), 2u);
    EXPECT_EQ(p->Deck.back()->Serial, a->Serial);
    EXPECT_TRUE(p->Deck.back()->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(p->Discard.size(), 1u);
}

TEST_F(CommonCards, MiningTownSpendsAMineCounter) {
    Game(2);
    CGamePlayer* p = P(1);
    Fill(0, 12, 2);   // a succession card is never offered
    Fill(1, 21, 2);
    Run(1, 58);
    EXPECT_EQ(ui().Questions, 0);
    p->Counter[TOKEN::MINE] = 1;
    Run(1, 58);
    EXPECT_EQ(p->Counter[TOKEN::MINE], 0);
    EXPECT_EQ(Ids(p->Discard), (std::vector<int>{21}));
}

TEST_F(CommonCards, LeagueSetsTheSubTypeFlagAndTellsEveryone) {
    Game(2);
    Answer({2});
    Run(1, 59);
    EXPECT_EQ(P(1)->Ability, ABILITY::LEAGUE_MERCHANT);
    EXPECT_TRUE(StripHas("結盟の効果が発動しました:商人"));
    EXPECT_EQ(host->Sent(19).size(), 1u);
}

TEST_F(CommonCards, TallyPurgesTwoCardsOfDifferentNames) {
    Game(2);
    CGamePlayer* p = P(1);
    const CardPtr a = Add(p->Hand, 8), b2 = Add(p->Hand, 8);
    Answer({1});
    Run(1, 60);
    EXPECT_TRUE(StripHas("手札に異なる名前のカードがありませんでした..."));
    const CardPtr c = Add(p->Hand, 9);
    Answer({1});
    Answer({a->Serial, b2->Serial, c->Serial});   // the second village is refused
    Run(1, 60);
    EXPECT_EQ(Serials(p->Exiled), (std::vector<int>{a->Serial, c->Serial}));
    EXPECT_EQ(Serials(p->Hand), (std::vector<int>{b2->Serial}));
}

TEST_F(CommonCards, LaterSteps) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    // The lender's debt: four per lender used.
    p->Bonus[2] = 2;
    CCardEffect(p).Others(0, 1, CARDID::C10_LENDER);
    Settle();
    EXPECT_EQ(p->Counter[TOKEN::DEBT], 8);
    // The supply's return: at most bonus counter 0 action cards, class 0x2000 excluded.
    p->Ability = ABILITY::END_OF_BUY;
    p->Bonus[0] = 1;
    Card(25, CARDTYPE::ACTION | CARDTYPE::NO_SUPPLY_RETURN, 3);
    Add(p->Used, 25);
    const CardPtr a = Add(p->Used, 21), c = Add(p->Used, 23);
    Answer({c->Serial, a->Serial});
    CCardEffect(p).Others(0, 1, CARDID::C14_SUPPLY);
    Settle();
    EXPECT_EQ(Serials(p->Deck), (std::vector<int>{c->Serial}));
    EXPECT_TRUE(p->Deck.back()->Status & CARDSTATUS::KNOWN);
    p->Used.clear();
    CCardEffect(p).Others(0, 1, CARDID::C14_SUPPLY);
    EXPECT_TRUE(StripHas("行動カードがアクションボードにありませんでした..."));
    // The royal colony: three coins for one more counter.
    const CardPtr colony = Add(p->Dependency, 46);
    b.Coins = 2;
    CCardEffect(p).Others(colony->Serial, 1, CARDID::S01_ROYALCOLONY);
    EXPECT_TRUE(StripHas("コインが足りませんでした..."));
    b.Coins = 3;
    CCardEffect(p).Others(colony->Serial, 1, CARDID::S01_ROYALCOLONY);
    Settle();
    EXPECT_EQ(colony->Counter, 1);
    EXPECT_EQ(b.Coins, 0);
    EXPECT_EQ(p->Counter[TOKEN::ROYAL], 1);
}

TEST_F(CommonCards, BuyoutPricesAndRefusals) {
    CBattle& b = Game(2);
    CGamePlayer* buyer = P(1);
    CGamePlayer* owner = P(2);
    const CardPtr known = Add(owner->Deck, 21);   // cost 3
    known->Status |= CARDSTATUS::KNOWN;
    const CardPtr hidden = Add(owner->Deck, 23);
    b.Coins = 5;
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);   // no buyout used this turn
    EXPECT_EQ(ui().Questions, 0);
    buyer->Ability = ABILITY::BUYOUT;
    b.Coins = 3;
    Answer({known->Serial});
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);
    EXPECT_TRUE(StripHas("コインが足りません..."));
    // A face-down Deck card is never offered.
    Answer({hidden->Serial});
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);
    EXPECT_EQ(owner->Deck.size(), 2u);
    b.Coins = 4;
    Answer({known->Serial});
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);
    Settle();
    EXPECT_EQ(Serials(buyer->Discard), (std::vector<int>{known->Serial}));
    EXPECT_EQ(b.Coins, 0);
    EXPECT_EQ(b.Phase, PHASE::BUY);
    EXPECT_EQ(b.BuyState, 2);
    // Princess 3 pays one less.
    buyer->Princess = Make(CARDID::P03_PIPOLIN);
    const CardPtr third = Add(owner->Discard, 21);
    b.Coins = 3;
    Answer({third->Serial});
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);
    Settle();
    EXPECT_EQ(b.Coins, 0);
    EXPECT_EQ(buyer->Discard.size(), 2u);
    // A player who has left cannot be bought from.
    owner->InGame = 0;
    b.DropOutMode = 1;
    CCardEffect(buyer).Others(2, 1, CARDID::A02_BUYOUT);
    EXPECT_TRUE(StripHas("脱落したプレイヤーからは購入できません..."));
    EXPECT_EQ(ui().LastSe, SE::BEEP);
}

TEST_F(CommonCards, HandCardUsedThroughTheTurnEngine) {
    CBattle& b = Game(2);
    CGamePlayer* p = P(1);
    const CardPtr ship = Add(p->Hand, CARDID::C06_TRADINGSHIP);
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, ship->Serial, PILE::USED, RelayCodeOf(EVKIND::USE_HAND_CARD));
    Answer({0});
    Settle();
    EXPECT_EQ(Serials(p->Used), (std::vector<int>{ship->Serial}));
    EXPECT_EQ(b.Coins, 2);
    EXPECT_EQ(b.Links, 0);
    EXPECT_TRUE(AskedHas("DTradingShip"));
    // On a machine that does not control the player nothing is asked.
    b.LocalTurn = 0;
    const CardPtr again = Add(p->Hand, CARDID::C06_TRADINGSHIP);
    b.Links = 1;
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, again->Serial, PILE::USED, -1);
    Settle();
    EXPECT_EQ(ui().Asked.size(), 1u);
    EXPECT_EQ(b.Coins, 2);
}

TEST_F(CommonCards, BrokerQuestion) {
    Game(2);
    EXPECT_FALSE(CCardEffect(P(1)).AskBrokerDestination(0));
    Answer({0});
    EXPECT_TRUE(CCardEffect(P(1)).AskBrokerDestination(0));
    EXPECT_TRUE(AskedHas("DBroker"));
}

// The computer player's turn: the analysis, the main and buy decisions and a
// whole turn driven frame by frame, on small hand-made tables.
#include <memory>

#include "RulesTestFixture.h"
#include "ai/Intelligence.h"

namespace {

class AiTurn : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        Start(2);
        World().CardData[CARDID::B01_VILLAGE]->Value11 = 1;
        World().CardData[CARDID::B02_CITY]->Value11 = 2;
    }

    // Player n becomes a computer player with the given weights (no jitter,
    // no confusion unless the table says so).
    CIntelligence& Cpu(int n, CIntelligence::Table t) {
        CIntelligence::SetPacingOverride(0, 0);
        CGamePlayer* p = P(n);
        p->IsCPU = 1;
        p->Intelligence = std::make_unique<CIntelligence>(p);
        p->Intelligence->Battle = &B();
        t.emplace("Sec_Confuse", std::make_pair(2000000000, 0));
        t.emplace("Sec_Patient_NoLink", std::make_pair(-1000, 0));
        p->Intelligence->UseProfile(t);
        B().LocalTurn = 0;
        return *p->Intelligence;
    }

    void TearDown() override {
        CIntelligence::ClearOverrides();
        RulesFixture::TearDown();
    }

    static const EvPack* Find(int kind) {
        for (const auto& r : Queues().Queue(kMainQueue))
            if (r.Kind == kind) return &r;
        return nullptr;
    }
};

TEST_F(AiTurn, AnalysisCountsEstimateDensityAndSurplus) {
    CIntelligence& ai = Cpu(1, {{"Sec_City_PR", {1, 0}}});
    Put(P(1)->Deck, CARDID::B01_VILLAGE, 6);
    Put(P(1)->Hand, CARDID::B02_CITY, 2);
    Put(P(1)->Discard, CARDID::B05_ROYALMAID, 1);
    Put(P(1)->Used, CARDID::B07_DUKE, 1);
    P(1)->Points = 3;
    ai.AnalyzeTurn();
    EXPECT_EQ(ai.Summary[CIntelligence::OWNED_TOTAL], 10);
    EXPECT_EQ(ai.Estimate(), 3 + 2 + 6);
    EXPECT_EQ(ai.Density(), (6 * 1 + 2 * 2) * 100 / 10);
    EXPECT_EQ(ai.Summary[CIntelligence::SURPLUS_LINKS], -8);   // succession cards add nothing
    EXPECT_EQ(ai.Owned[CARDID::B01_VILLAGE], 6);
}

TEST_F(AiTurn, BuyKeyStopsAtItsLimit) {
    CIntelligence& ai = Cpu(1, {{"Buy_C01_DONATION", {120, 2}}});
    Fill(0, CARDID::C01_DONATION, 5);
    B().Coins = 3;
    for (int owned = 0; owned <= 2; ++owned) {
        P(1)->Discard.clear();
        Put(P(1)->Discard, CARDID::C01_DONATION, owned);
        ai.AnalyzeTurn();
        const AIBuyChoice c = ai.BuyDecision();
        if (owned < 2) {
            EXPECT_EQ(c.kind, AIBuyChoice::BuyPile) << owned;
            EXPECT_EQ(c.index, 0);
            EXPECT_EQ(c.score, 119);
        } else {
            EXPECT_EQ(c.kind, AIBuyChoice::End);
        }
    }
}

TEST_F(AiTurn, ConfusionTakesTheSecondBestUnlessNothingElse) {
    CIntelligence& ai = Cpu(1, {{"Buy_C01_DONATION", {120, 5}}, {"Buy_C04_DRAFTCARD", {50, 5}}, {"Sec_Confuse", {0, 0}}});
    Fill(0, CARDID::C01_DONATION, 5);
    B().Coins = 3;
    ai.AnalyzeTurn();
    EXPECT_EQ(ai.BuyDecision().index, 0);   // alone: chosen again with score 0
    Fill(1, CARDID::C04_DRAFTCARD, 5);
    EXPECT_EQ(ai.BuyDecision().index, 1);
}

TEST_F(AiTurn, PipolinLowersEveryThreshold) {
    CIntelligence& ai = Cpu(1, {{"Sec_Duke_PR", {500, 999}}});
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 3);
    B().Coins = 7;
    ai.AnalyzeTurn();
    EXPECT_EQ(ai.BuyDecision().kind, AIBuyChoice::End);
    P(1)->Princess = Make(CARDID::P03_PIPOLIN);
    const AIBuyChoice c = ai.BuyDecision();
    EXPECT_EQ(c.kind, AIBuyChoice::BuyPile);
    EXPECT_EQ(c.index, SLOT::DUKE);
}

TEST_F(AiTurn, BackingIsRedirectedToAPrincessPileLeft) {
    CIntelligence& ai = Cpu(1, {{"Sec_Princess_PR", {500, 0}}, {"Sec_AllowNonVillage01", {0, 99}}});
    Fill(SLOT::PRINCESS_FIRST + 3, CARDID::P04_YARROWEN, 1);
    B().Coins = 6;
    B().Phase = PHASE::BUY;
    ai.State = 3;
    ai.Countdown = 0;
    ai.AnalyzeTurn();
    EXPECT_EQ(ai.BuyDecision().index, SLOT::PRINCESS_FIRST + 1);   // slot 14 is never "empty"
    ai.Step();
    const EvPack* buy = Find(EVKIND::BUY);
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->Value[1], SLOT::PRINCESS_FIRST + 3);
    EXPECT_EQ(buy->Value[2], 6);
    EXPECT_NE(Find(EVKIND::END_PHASE), nullptr);   // a backing ends the buy phase
    EXPECT_EQ(ai.State, 4);
}

TEST_F(AiTurn, SuccessionCardsArePlacedWhenTheTestSaysSo) {
    CIntelligence& ai = Cpu(1, {{"Use_CrownCard", {10, 0}}, {"Sec_CityAfterPrincess_PR", {100, 999}}});
    P(1)->Princess = Make(CARDID::P01_SELVETTA);
    Fill(SLOT::CITY, CARDID::B02_CITY, 5);
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    Put(P(1)->Hand, CARDID::B06_COUNCILOR);   // 3 points
    Put(P(1)->Hand, CARDID::B07_DUKE);        // 6 points: the one placed
    B().Coins = 3;
    ai.AnalyzeTurn();   // estimate 3 + 6 = 9: 9 x 9 x 10 >= the city's 99
    AIBuyChoice c = ai.BuyDecision();
    EXPECT_EQ(c.kind, AIBuyChoice::UseSuccession);
    EXPECT_EQ(c.index, 2);
    ai.AI_Character_Data["Use_CrownCard"] = {1, 0};
    ai.UseProfile(ai.AI_Character_Data);
    c = ai.BuyDecision();
    EXPECT_EQ(c.kind, AIBuyChoice::BuyPile);
    ai.BuyFlag = 1;   // once one was placed, the others follow
    EXPECT_EQ(ai.BuyDecision().kind, AIBuyChoice::UseSuccession);
}

TEST_F(AiTurn, MainDecision) {
    CIntelligence::Table t = {{"Main_Link_PR", {100, 0}}, {"Main_NoLink_PR", {5, 0}}, {"Main_DisableCard", {-1000, 0}},
                              {"Main_ActionCard_PR", {0, 0}}};
    CIntelligence& ai = Cpu(1, t);
    World().CardData[CARDID::C02_HORSE]->Link = 1;
    struct Case {
        std::vector<int> hand;
        int links;
        int expected;
    } cases[] = {
        {{CARDID::B01_VILLAGE, CARDID::C02_HORSE, CARDID::B04_MOPSY}, 1, 1},   // the card that gives a link
        {{CARDID::B04_MOPSY, CARDID::B08_CURSE}, 1, -1},                        // nothing worth playing
        {{CARDID::C02_HORSE, CARDID::B01_VILLAGE}, 0, 1},                       // no links left: the territory still
        {{CARDID::C02_HORSE, CARDID::B08_CURSE}, 0, -1},                        // gives its coins, nothing else is used
        {{CARDID::C06_TRADINGSHIP, CARDID::B01_VILLAGE}, 2, 0},                 // +100 with two links left
        {{CARDID::C05_SWIDDEN, CARDID::B01_VILLAGE}, 1, 1},                     // swidden with one village: not played
        {{CARDID::B01_VILLAGE, CARDID::B01_VILLAGE}, 1, 1},                     // equal scores: the later card
    };
    for (const Case& c : cases) {
        P(1)->Hand.clear();
        for (int id : c.hand) Put(P(1)->Hand, id);
        B().Links = c.links;
        EXPECT_EQ(ai.MainDecision(), c.expected) << c.hand.size() << " cards, " << c.links << " links";
    }
}

// A whole turn through the frame steps: the analysis, the cards played, the
// purchase, clean-up, hand-over and the end of the turn, which passes the
// turn on.
TEST_F(AiTurn, WholeTurnEndsAndPassesTheTurnOn) {
    CIntelligence& ai = Cpu(1, {{"Sec_City_PR", {100, 999}}});
    Fill(SLOT::CITY, CARDID::B02_CITY, 5);
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 5);   // an empty duke pile would end the game
    Put(P(1)->Hand, CARDID::B01_VILLAGE, 3);
    Put(P(1)->Deck, CARDID::B01_VILLAGE, 7);
    Put(P(2)->Deck, CARDID::B01_VILLAGE, 7);
    ai.Countdown = 0;
    for (int frame = 0; frame < 200 && B().CurrentPlayerNumber == 1; ++frame) {
        B().Step();
        Queues().Age(kMainPair);
    }
    EXPECT_EQ(B().CurrentPlayerNumber, 2);
    EXPECT_EQ(ai.State, 7);
    EXPECT_EQ(P(1)->Discard.size() + P(1)->Hand.size() + P(1)->Deck.size(), 11u);   // a city more
    EXPECT_EQ(P(1)->Hand.size(), 5u);
    EXPECT_EQ(reports, 0) << lastReport;
}

TEST_F(AiTurn, UselessStepsEndTheMainPhase) {
    CIntelligence& ai = Cpu(1, {{"Main_ActionCard_PR", {10, 0}}});
    Put(P(1)->Hand, CARDID::C02_HORSE);
    B().Links = 1;
    World().CardData[CARDID::C02_HORSE]->LinkCost = 2;   // never usable with one link
    ai.Countdown = 0;
    for (int i = 0; i < 40; ++i) {
        ai.Countdown = 0;
        ai.Step();
    }
    EXPECT_EQ(ai.State, 3);
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 0);
    EXPECT_EQ(Count(EVKIND::END_PHASE), 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Fitting the decisions to the rules: the tax, laying succession cards, the
// royal colony, coin counters, the princess and her ability.

class AiRules : public AiTurn {
protected:
    // The buy phase of player 1 with `coins`, its analysis made.
    void BuyPhase(CIntelligence& ai, int coins) {
        Queues().Clear(kMainQueue);
        B().Phase = PHASE::BUY;
        B().Coins = coins;
        ai.State = 3;
        ai.BuyFlag = 0;
        ai.Countdown = 0;
        ai.AnalyzeTurn();
    }
    // Frames until player 1's turn has passed on.
    static void PlayTurn() {
        for (int frame = 0; frame < 400 && B().CurrentPlayerNumber == 1; ++frame) {
            B().Step();
            Queues().Age(kMainPair);
        }
    }
    static int CountedIn(const Pile& pile, int id) {
        int n = 0;
        for (const CardPtr& c : pile) n += c->Id == id;
        return n;
    }
};

TEST_F(AiRules, ATaxedPileIsPricedWithTheTaxAndSkippedWhenUnaffordable) {
    CIntelligence& ai = Cpu(1, {{"Sec_Duke_PR", {2000, 999}}, {"Buy_C01_DONATION", {120, 5}}});
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 3);
    Fill(0, CARDID::C01_DONATION, 5);   // cost 3
    struct Case {
        int coins;
        int taxedSlot;   // -1 none
        int ability;
        int slot;        // the pile bought, -1 none
        int price;
    } cases[] = {
        {8, -1, 0, SLOT::DUKE, 8},
        {8, SLOT::DUKE, 0, 0, 3},            // the duke costs 9: the donation instead
        {9, SLOT::DUKE, 0, SLOT::DUKE, 9},   // the tax is paid
        {3, 0, 0, -1, 0},                    // the donation costs 4: nothing is bought
        {3, 0, ABILITY::NO_TAX, 0, 3},       // the taxer pays no tax
    };
    for (const Case& c : cases) {
        for (int s : {0, static_cast<int>(SLOT::DUKE)}) B().Supply[s].Taxed = s == c.taxedSlot;
        P(1)->Ability = c.ability;
        BuyPhase(ai, c.coins);
        ai.Step();
        const EvPack* buy = Find(EVKIND::BUY);
        if (c.slot < 0) {
            EXPECT_EQ(buy, nullptr) << c.coins;
            EXPECT_NE(Find(EVKIND::END_PHASE), nullptr);
            continue;
        }
        ASSERT_NE(buy, nullptr) << c.coins << " coins, taxed " << c.taxedSlot;
        EXPECT_EQ(buy->Value[1], c.slot);
        EXPECT_EQ(buy->Value[2], c.price);
    }
}

// A succession card in the hand is laid rather than a second one bought when
// its points are worth it now; the other succession cards follow at once.
TEST_F(AiRules, ABackedPrincessLaysWhatScoresInsteadOfBuyingAnother) {
    CIntelligence& ai = Cpu(1, {{"Sec_Duke_PR", {2000, 999}}, {"Use_CrownCard", {3, 0}}});
    P(1)->Princess = Make(CARDID::P01_SELVETTA);
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 5);
    struct Case {
        std::vector<int> hand;
        int points;
        int kind;
    } cases[] = {
        {{CARDID::B01_VILLAGE, CARDID::B07_DUKE}, 0, AIBuyChoice::UseSuccession},   // six points now, not later
        {{CARDID::B06_COUNCILOR}, 0, AIBuyChoice::UseSuccession},                   // three now against six later
        {{CARDID::B05_ROYALMAID}, 0, AIBuyChoice::BuyPile},                         // two now against six later
        {{CARDID::B05_ROYALMAID}, 18, AIBuyChoice::UseSuccession},                  // the maid brings the coronation
    };
    for (const Case& c : cases) {
        P(1)->Hand.clear();
        for (int id : c.hand) Put(P(1)->Hand, id);
        P(1)->Points = c.points;
        BuyPhase(ai, 8);
        const AIBuyChoice choice = ai.BuyDecision();
        EXPECT_EQ(choice.kind, c.kind) << c.hand.back() << " with " << c.points << " points";
        if (choice.kind == AIBuyChoice::BuyPile) EXPECT_EQ(choice.index, SLOT::DUKE);
    }
    // Laid together: the duke, the maid and the apprentice (no points, the purchase is given up anyway).
    P(1)->Hand.clear();
    for (int id : {CARDID::B05_ROYALMAID, CARDID::B01_VILLAGE, CARDID::B07_DUKE, CARDID::B04_MOPSY}) Put(P(1)->Hand, id);
    P(1)->Points = 0;
    BuyPhase(ai, 8);
    ai.Step();
    EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), 3);
    EXPECT_EQ(Find(EVKIND::BUY), nullptr);
    Drain(6);
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B01_VILLAGE}));
    EXPECT_EQ(P(1)->Domain.size(), 3u);
}

TEST_F(AiRules, TheRoyalColonyIsLaidNotPlayedAsATerritory) {
    CIntelligence& ai = Cpu(1, {{"Use_CrownCard", {3, 0}}});
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 5);
    Put(P(1)->Hand, CARDID::S01_ROYALCOLONY);
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    // Before a princess is backed it is a territory like the others.
    EXPECT_EQ(ai.MainDecision(), 1);
    P(1)->Hand.pop_back();
    EXPECT_EQ(ai.MainDecision(), 0);
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    Put(P(1)->Deck, CARDID::B01_VILLAGE, 7);
    Put(P(2)->Deck, CARDID::B01_VILLAGE, 7);
    // With a princess: the village is played, the colony laid in the buy phase.
    P(1)->Princess = Make(CARDID::P01_SELVETTA);
    const int colony = P(1)->Hand[0]->Serial;
    ai.Countdown = 0;
    PlayTurn();
    ASSERT_EQ(P(1)->Dependency.size(), 1u);
    EXPECT_EQ(P(1)->Dependency[0]->Serial, colony);
    EXPECT_EQ(CountedIn(P(1)->Used, CARDID::S01_ROYALCOLONY) + CountedIn(P(1)->Discard, CARDID::S01_ROYALCOLONY), 0);
    EXPECT_EQ(P(1)->Points, 6 + 2);
    EXPECT_EQ(reports, 0) << lastReport;
}

// The end of the main phase spends coin counters for a better pile and uses
// a royal colony when the coins it takes leave the purchase as good.
TEST_F(AiRules, CoinCountersAndTheColonyAreSpentWhenTheyBuyMore) {
    CIntelligence& ai = Cpu(1, {{"Sec_Duke_PR", {2000, 999}}, {"Sec_Royalmaid_PR", {250, 999}}});
    Fill(SLOT::DUKE, CARDID::B07_DUKE, 5);
    Fill(SLOT::ROYALMAID, CARDID::B05_ROYALMAID, 5);
    struct Case {
        int coins, counters;
        bool colony;
        int counterLeft, dukes, colonyCounter;
    } cases[] = {
        {7, 1, false, 0, 1, 0},    // one counter makes the duke affordable
        {8, 1, false, 1, 1, 0},    // the duke is there without it
        {11, 0, true, 0, 1, 1},    // 3 coins to the colony and the duke still bought
        {9, 0, true, 0, 1, 0},     // the colony would cost the duke
    };
    for (const Case& c : cases) {
        P(1)->Hand.clear();
        P(1)->Discard.clear();
        P(1)->Dependency.clear();
        P(1)->Deck.clear();
        Put(P(1)->Deck, CARDID::B01_VILLAGE, 7);
        P(1)->Princess = c.colony ? Make(CARDID::P01_SELVETTA) : nullptr;
        if (c.colony) Put(P(1)->Dependency, CARDID::S01_ROYALCOLONY);
        P(1)->Counter[TOKEN::COIN] = c.counters;
        Queues().Clear(kMainQueue);
        B().Phase = PHASE::MAIN;
        B().CurrentPlayerNumber = 1;
        B().CurrentPlayer = P(1);
        B().Coins = c.coins;
        B().Links = 1;
        ai.State = 1;
        ai.Countdown = 0;
        PlayTurn();
        EXPECT_EQ(P(1)->Counter[TOKEN::COIN], c.counterLeft) << c.coins;
        EXPECT_EQ(CountedIn(P(1)->Discard, CARDID::B07_DUKE) + CountedIn(P(1)->Hand, CARDID::B07_DUKE) +
                      CountedIn(P(1)->Deck, CARDID::B07_DUKE),
                  c.dukes)
            << c.coins;
        if (c.colony) EXPECT_EQ(P(1)->Dependency[0]->Counter, c.colonyCounter) << c.coins;
        EXPECT_EQ(reports, 0) << lastReport;
    }
}

TEST_F(AiRules, ThePrincessIsChosenForTheSupplyAndTheDeck) {
    CIntelligence& ai = Cpu(1, {{"Like_C02_HORSE", {150, 0}}});
    const int princesses[7] = {CARDID::P01_SELVETTA, CARDID::P02_TAMSIEL, CARDID::P03_PIPOLIN, CARDID::P04_YARROWEN,
                               CARDID::P05_ODESTINE, CARDID::P06_NELLANDVANE, CARDID::P07_SORREL};
    for (int i = 0; i < 7; ++i) Fill(SLOT::PRINCESS_FIRST + i, princesses[i], 1);
    Fill(SLOT::COUNCILOR, CARDID::B06_COUNCILOR, 12);
    ai.AnalyzeTurn();
    // At the very start a coin off each of the many purchases ahead: Pipolin.
    Fill(SLOT::ROYALMAID, CARDID::B05_ROYALMAID, 12);
    B().Coins = std::max(B().PriceOf(SLOT::PRINCESS_FIRST + 1), B().PriceOf(SLOT::PRINCESS_FIRST + 2));
    EXPECT_EQ(ai.ChoosePrincessPile(), SLOT::PRINCESS_FIRST + 2);
    // Once the race is under way, twelve royal maids to take: Tamsiel, when
    // her price is paid.
    P(2)->Points = 8;
    B().Coins = B().PriceOf(SLOT::PRINCESS_FIRST + 1);
    EXPECT_EQ(ai.ChoosePrincessPile(), SLOT::PRINCESS_FIRST + 1);
    // A coin short of her: another one, never a princess it cannot pay for.
    B().Coins -= 1;
    const int other = ai.ChoosePrincessPile();
    EXPECT_NE(other, SLOT::PRINCESS_FIRST + 1);
    if (other >= 0) EXPECT_LE(B().PriceOf(other), B().Coins);
    B().Coins = 8;
    P(2)->Points = 0;
    B().Supply[SLOT::PRINCESS_FIRST + 2].Cards.clear();   // Pipolin backed by another player
    // No maid left and a deck of good action cards: Yarrowen.
    B().Supply[SLOT::ROYALMAID].Cards.clear();
    Put(P(1)->Deck, CARDID::C02_HORSE, 5);
    EXPECT_EQ(ai.ChoosePrincessPile(), SLOT::PRINCESS_FIRST + 3);
}

// Yarrowen's ability in the main phase: the apprentice maid goes (the curse
// may not), the best action card of the Discard comes back to be played.
TEST_F(AiRules, YarrowenTradesTheWorstHandCardForAnActionCard) {
    CIntelligence& ai = Cpu(1, {{"Like_C02_HORSE", {150, 0}}, {"Main_ActionCard_PR", {10, 0}}});
    P(1)->Princess = Make(CARDID::P04_YARROWEN);
    Put(P(1)->Hand, CARDID::B08_CURSE);
    Put(P(1)->Hand, CARDID::B04_MOPSY);
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    Put(P(1)->Discard, CARDID::B02_CITY);
    Put(P(1)->Discard, CARDID::C02_HORSE);
    const int mopsy = P(1)->Hand[1]->Serial, horse = P(1)->Discard[1]->Serial;
    B().Links = 1;
    ai.AnalyzeTurn();
    ai.State = 2;
    ai.Countdown = 0;
    ai.Step();
    std::vector<int> kinds;
    for (const auto& r : Queues().Queue(kMainQueue)) kinds.push_back(r.Kind);
    EXPECT_EQ(kinds, (std::vector<int>{EVKIND::ABILITY_FLAGS, EVKIND::LOG_LINE, EVKIND::HAND_TO_DISCARD, EVKIND::DISCARD_TO_HAND}));
    Drain(6);
    EXPECT_TRUE(P(1)->Ability & ABILITY::PRINCESS_USED);
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B08_CURSE, CARDID::B01_VILLAGE, CARDID::C02_HORSE}));
    EXPECT_EQ(P(1)->Hand.back()->Serial, horse);
    EXPECT_EQ(P(1)->Discard.back()->Serial, mopsy);
    // Once a turn: the next step plays a card instead.
    ai.Countdown = 0;
    ai.Step();
    EXPECT_EQ(Count(EVKIND::ABILITY_FLAGS), 0);
    EXPECT_EQ(reports, 0) << lastReport;
}

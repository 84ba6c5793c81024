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
        {{CARDID::B01_VILLAGE, CARDID::C02_HORSE}, 0, -1},                      // no links left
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

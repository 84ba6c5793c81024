// The computer player's card choices: the events raised for small hands,
// decks and markets, and the piles once they are applied.
#include <array>
#include <memory>

#include "RulesTestFixture.h"
#include "ai/Intelligence.h"
#include "ai/CpuReferee.h"
#include "rules/Game.h"

namespace {

class AiEffect : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        Start(2);
        CGamePlayer* p = P(1);
        p->IsCPU = 1;
        p->Intelligence = std::make_unique<CIntelligence>(p);
        B().LocalTurn = 0;
        likes_ = {{"Like_B08_CURSE", {-300, 0}}, {"Like_B04_MOPSY", {-50, 0}}, {"Like_B01_VILLAGE", {30, 0}},
                  {"Like_B02_CITY", {90, 0}},    {"Like_C02_HORSE", {110, 0}}, {"Like_B07_DUKE", {300, 0}}};
        Ai().UseProfile(likes_);
    }

    static CIntelligence& Ai() { return *P(1)->Intelligence; }
    void Like(const char* key, int value) {
        likes_[key] = {value, 0};
        Ai().UseProfile(likes_);
    }
    // Uses a card from the CPU's Used pile and applies what it raised.
    void Use(int id) {
        Put(P(1)->Used, id);
        Ai().EffectCard(P(1)->Used.back());
    }
    // Cards enough to stay far above the buying floor: twelve villages in play.
    static void Rich() { Put(P(1)->Used, CARDID::B01_VILLAGE, 12); }
    static std::vector<int> Kinds() {
        std::vector<int> k;
        for (const auto& r : Queues().Queue(kMainQueue)) k.push_back(r.Kind);
        return k;
    }

    CIntelligence::Table likes_;
};

TEST_F(AiEffect, TradingShipTakesCoinsWithOneLinkLeft) {
    B().Links = 1;
    Use(CARDID::C06_TRADINGSHIP);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::COIN);
    EXPECT_EQ(Front()->Value[1], 2);
    Queues().Clear(kMainQueue);
    B().Links = 2;
    Use(CARDID::C06_TRADINGSHIP);
    EXPECT_EQ(Front()->Kind, EVKIND::DRAW);
}

TEST_F(AiEffect, TallyPurgesTwoDislikedCardsOfDifferentIds) {
    Put(P(1)->Hand, CARDID::B08_CURSE);
    Put(P(1)->Hand, CARDID::B04_MOPSY);
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    Put(P(1)->Hand, CARDID::B04_MOPSY);
    const int curse = P(1)->Hand[0]->Serial, lastMopsy = P(1)->Hand[3]->Serial;
    Use(CARDID::C26_TALLY);
    Drain();
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B04_MOPSY, CARDID::B01_VILLAGE}));
    EXPECT_EQ(Serials(P(1)->Exiled), (std::vector<int>{curse, lastMopsy}));
    // One id only: two cards are drawn instead.
    P(1)->Hand.clear();
    Put(P(1)->Hand, CARDID::B04_MOPSY, 3);
    Use(CARDID::C26_TALLY);
    EXPECT_EQ(Kinds(), (std::vector<int>{EVKIND::DRAW}));
    EXPECT_EQ(Front()->Value[1], 2);
}

TEST_F(AiEffect, DonationWithOnlyLikedCardsDoesNothing) {
    B().Coins = 2;
    Put(P(1)->Hand, CARDID::B01_VILLAGE, 2);
    Use(CARDID::C01_DONATION);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    Put(P(1)->Hand, CARDID::B08_CURSE);
    Use(CARDID::C01_DONATION);
    Drain();
    EXPECT_EQ(Ids(P(1)->Exiled), (std::vector<int>{CARDID::B08_CURSE}));
    EXPECT_EQ(B().Coins, 1);
}

// The venturer trades only what gains: junk goes even when nothing fits (the
// coin is paid unless the market is empty), a card goes for one worth more,
// and a deck that is not rich keeps its coins.
TEST_F(AiEffect, VenturerTradesOnlyWhatGains) {
    B().Coins = 3;
    Put(P(1)->Hand, CARDID::B01_VILLAGE);    // liked 30, nothing to take for it
    Use(CARDID::C17_VENTURER);
    Drain();
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B01_VILLAGE}));
    EXPECT_EQ(B().Coins, 3);
    P(1)->Hand.clear();

    Put(P(1)->Hand, CARDID::B04_MOPSY);      // disliked: purged although nothing can be gained
    Use(CARDID::C17_VENTURER);
    Drain();
    EXPECT_TRUE(P(1)->Hand.empty());
    EXPECT_EQ(B().Coins, 3);                 // nothing left to pay for: the market is empty
    Fill(SLOT::CITY, CARDID::B02_CITY, 3);   // cost 3: above the mopsy's limit of 2
    Put(P(1)->Hand, CARDID::B04_MOPSY);
    Use(CARDID::C17_VENTURER);
    Drain();
    EXPECT_TRUE(P(1)->Hand.empty());
    EXPECT_EQ(B().Coins, 2);
    EXPECT_EQ(B().Supply[SLOT::CITY].Cards.size(), 3u);

    Fill(SLOT::MARKET_FIRST, CARDID::C02_HORSE, 2);   // cost within 3 + 2, liked 110 over the city's 90
    Put(P(1)->Hand, CARDID::B02_CITY);
    Put(P(1)->Used, CARDID::B08_CURSE, 6);             // a poor deck keeps its coins
    Ai().AnalyzeTurn();
    Use(CARDID::C17_VENTURER);
    Drain();
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B02_CITY}));
    EXPECT_EQ(B().Coins, 2);
    P(1)->Used.clear();
    Put(P(1)->Used, CARDID::B03_METROPOLIS, 10);       // a rich one trades up
    Ai().AnalyzeTurn();
    Use(CARDID::C17_VENTURER);
    Drain();
    EXPECT_TRUE(P(1)->Hand.empty());
    EXPECT_EQ(B().Supply[SLOT::MARKET_FIRST].Cards.size(), 1u);
    EXPECT_EQ(B().Supply[SLOT::CITY].Cards.size(), 3u);
    EXPECT_EQ(B().Coins, 1);
}

TEST_F(AiEffect, AstroReaderPutsTheMostLikedOnTop) {
    Like("Like_C02_HORSE", 250);
    Like("Like_B07_DUKE", 300);
    // Deck from the bottom; the top is the back: 5th from the top first.
    for (int id : {CARDID::B01_VILLAGE, CARDID::B07_DUKE, CARDID::B04_MOPSY, CARDID::C02_HORSE, CARDID::B01_VILLAGE,
                   CARDID::B08_CURSE})
        Put(P(1)->Deck, id);
    Put(P(1)->Used, CARDID::C02_HORSE, 4);   // with the reader: five action cards used
    Use(CARDID::C12_ASTROREADER);
    Drain(8);
    // The reader drew the duke; the horse lies on top now, the village at the bottom.
    ASSERT_FALSE(P(1)->Hand.empty());
    EXPECT_EQ(P(1)->Hand.back()->Id, CARDID::B07_DUKE);
    EXPECT_EQ(Ids(P(1)->Deck), (std::vector<int>{CARDID::B01_VILLAGE, CARDID::C02_HORSE}));
}

TEST_F(AiEffect, MagikaKeepsTheSecondOnEqualLikes) {
    Put(P(1)->Deck, CARDID::B02_CITY);
    Put(P(1)->Deck, CARDID::B01_VILLAGE);   // top
    Like("Like_B02_CITY", 30);              // equal likes
    Use(CARDID::A09_MAGIKA);
    Drain();
    EXPECT_EQ(Ids(P(1)->Hand), (std::vector<int>{CARDID::B02_CITY}));
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{CARDID::B01_VILLAGE}));
}

// The fairies never take a counter below zero, whatever the draws.
TEST_F(AiEffect, FairiesNeverEmptyACounterTooFar) {
    Like("Like_Counter_Score", 100);
    Like("Like_Counter_Debt", -100);
    for (int seed = 0; seed < 40; ++seed) {
        CpuRandom().Seed(static_cast<std::uint32_t>(seed));
        P(1)->Counter[TOKEN::COIN] = 3;
        P(1)->Counter[TOKEN::SCORE] = 1;
        P(1)->Counter[TOKEN::DEBT] = seed % 3;
        Use(CARDID::C19_FAIRIES);
        Drain(8);
        for (int k = 0; k < TOKEN::MAX; ++k) EXPECT_GE(P(1)->Counter[k], 0) << seed << " kind " << k;
        EXPECT_EQ(reports, 0) << lastReport;
    }
}

// The host's forced choice for a computer seat gives up the card its profile
// likes least.
TEST_F(AiEffect, RefereeForcedChoiceUsesTheProfile) {
    struct Raised : IEventRaiser {
        std::vector<std::array<int, 4>> events;
        void RaiseEvent(int kind, int v0, int v1, int v2) override { events.push_back({kind, v0, v1, v2}); }
    } out;
    Like("Like_C02_HORSE", 500);
    World().CardData[CARDID::C02_HORSE]->Cost = 5;
    World().CardData[CARDID::B07_DUKE]->Cost = 8;
    Put(P(1)->Hand, CARDID::C02_HORSE);
    Put(P(1)->Hand, CARDID::B07_DUKE);   // liked less (300)
    Put(P(1)->Hand, CARDID::B01_VILLAGE);
    CDefaultCpuReferee referee;
    referee.ForcedChoice(World(), *P(1), 2, out);
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0][0], EVKIND::HAND_TO_DISCARD);
    EXPECT_EQ(out.events[0][2], P(1)->Hand[1]->Serial);
    EXPECT_EQ(out.events[1][0], EVKIND::FORCED_CHOICE_DONE);
    // A duke liked more than the horse goes all the same while no princess
    // can take it in the coming turn; with one backed, the horse goes.
    Like("Like_C02_HORSE", 110);
    out.events.clear();
    referee.ForcedChoice(World(), *P(1), 2, out);
    EXPECT_EQ(out.events[0][2], P(1)->Hand[1]->Serial);
    P(1)->Princess = Make(CARDID::P01_SELVETTA);
    out.events.clear();
    referee.ForcedChoice(World(), *P(1), 2, out);
    EXPECT_EQ(out.events[0][2], P(1)->Hand[0]->Serial);
}

// Tally, venturer and donation purge disliked villages and cities only down
// to the buying floor: six cards to draw from and 8 coins among them.
TEST_F(AiEffect, PurgesNeverThinTheDeckBelowTheBuyingFloor) {
    Like("Like_B01_VILLAGE", -20);
    Like("Like_B02_CITY", -10);
    World().CardData[CARDID::B01_VILLAGE]->Value11 = 1;
    World().CardData[CARDID::B02_CITY]->Value11 = 2;
    P(1)->Princess = Make(CARDID::P01_SELVETTA);   // no backing ahead to hold territories back for
    for (int card : {CARDID::C26_TALLY, CARDID::C17_VENTURER, CARDID::C01_DONATION}) {
        P(1)->Hand.clear();
        P(1)->Deck.clear();
        P(1)->Exiled.clear();
        Put(P(1)->Deck, CARDID::B01_VILLAGE, 10);
        Put(P(1)->Deck, CARDID::B02_CITY, 4);   // 14 cards, 18 coins
        for (int round = 0; round < 12; ++round) {
            // A hand of a village and a city.
            for (int id : {CARDID::B01_VILLAGE, CARDID::B02_CITY})
                for (std::size_t i = 0; i < P(1)->Deck.size(); ++i)
                    if (P(1)->Deck[i]->Id == id) {
                        P(1)->Hand.push_back(P(1)->Deck[i]);
                        P(1)->Deck.erase(P(1)->Deck.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
            B().Coins = 5;
            Use(card);
            Drain(8);
            P(1)->Used.clear();   // the card used is counted below as one more
            for (Pile* pile : {&P(1)->Hand, &P(1)->Discard}) {
                P(1)->Deck.insert(P(1)->Deck.end(), pile->begin(), pile->end());
                pile->clear();
            }
        }
        int coins = 0;
        for (const CardPtr& c : P(1)->Deck) coins += c->Id == CARDID::B01_VILLAGE ? 1 : 2;
        const int cards = static_cast<int>(P(1)->Deck.size()) + 1;
        EXPECT_GE(cards, 6) << card;
        EXPECT_GE(coins, 8) << card;
        EXPECT_LE(cards, 9) << card << ": thinned down to the floor";
    }
    EXPECT_EQ(reports, 0) << lastReport;
}

// Attacks leave the victim its worst card and keep the attacker's own best.
TEST_F(AiEffect, AttacksLeaveTheVictimItsWorstCard) {
    // The guardsman: of duke, horse and village the village stays on top.
    for (int id : {CARDID::B01_VILLAGE, CARDID::C02_HORSE, CARDID::B07_DUKE}) Put(P(2)->Deck, id);
    Use(CARDID::A06_GUARDSMAN);
    Drain(8);
    ASSERT_FALSE(P(2)->Deck.empty());
    EXPECT_EQ(P(2)->Deck.back()->Id, CARDID::B01_VILLAGE);
    EXPECT_EQ(P(2)->Discard.size(), 2u);
    // The scout: the other's duke goes, its own horse stays; a curse the other way round.
    struct Case {
        int own, other;
        bool ownGoes, otherGoes;
    } cases[] = {
        {CARDID::C02_HORSE, CARDID::B07_DUKE, false, true},
        {CARDID::B08_CURSE, CARDID::B08_CURSE, true, false},
    };
    for (const Case& c : cases) {
        for (int n : {1, 2}) {
            P(n)->Deck.clear();
            P(n)->Discard.clear();
        }
        Put(P(1)->Deck, c.own);
        Put(P(2)->Deck, c.other);
        Use(CARDID::A01_SCOUT);
        Drain(8);
        EXPECT_EQ(P(1)->Deck.empty(), c.ownGoes) << c.own;
        EXPECT_EQ(P(2)->Deck.empty(), c.otherGoes) << c.other;
    }
}

// The fairies: a conversion only when it gains, the least valuable counters go.
TEST_F(AiEffect, FairiesConvertOnlyWhenItGains) {
    struct Case {
        int score, coin, debt;
        int scoreAfter, coinAfter, debtAfter;
    } cases[] = {
        {0, 1, 0, 0, 2, 0},   // too few to convert: a coin counter
        {0, 2, 0, 1, 0, 0},   // two coins make a point
        {0, 1, 1, 1, 0, 0},   // the debt goes first
        {2, 0, 0, 2, 1, 0},   // two points are never given for one
        {1, 2, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        P(1)->Counter[TOKEN::SCORE] = c.score;
        P(1)->Counter[TOKEN::COIN] = c.coin;
        P(1)->Counter[TOKEN::DEBT] = c.debt;
        Use(CARDID::C19_FAIRIES);
        Drain(8);
        EXPECT_EQ(P(1)->Counter[TOKEN::SCORE], c.scoreAfter) << c.score << "/" << c.coin << "/" << c.debt;
        EXPECT_EQ(P(1)->Counter[TOKEN::COIN], c.coinAfter) << c.score << "/" << c.coin << "/" << c.debt;
        EXPECT_EQ(P(1)->Counter[TOKEN::DEBT], c.debtAfter) << c.score << "/" << c.coin << "/" << c.debt;
    }
}

// The duchess laid by a computer player takes the other player's duke.
TEST_F(AiEffect, DuchessDiscardsTheDukeOfTheOthers) {
    P(2)->Princess = Make(CARDID::P01_SELVETTA);
    for (int id : {CARDID::B05_ROYALMAID, CARDID::B07_DUKE, CARDID::B06_COUNCILOR}) Put(P(2)->Domain, id);
    Use(CARDID::S02_DUCHESS);
    Drain(4);
    EXPECT_EQ(Ids(P(2)->Domain), (std::vector<int>{CARDID::B05_ROYALMAID, CARDID::B06_COUNCILOR}));
    EXPECT_EQ(Ids(P(2)->Discard), (std::vector<int>{CARDID::B07_DUKE}));
}

}  // namespace

// The host's per-decision limit for persons: a person who lets it run out in
// the main or the buy phase has the computer player finish that phase, and
// plays the next one again. Whole games through the rules with the real card
// master and profiles; the person (seat 1) never acts.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "RulesTestFixture.h"
#include "ai/CpuReferee.h"
#include "rules/CardEf_Util.h"
#include "rules/TurnActions.h"
#include "test_cardfx_fixture.h"

namespace {

// A person at the table who never does anything.
struct IdleSeat : ILocalSeat {
    int steps = 0;
    void Step(CBattle&) override { ++steps; }
    bool Active() const override { return false; }
};

class TurnLimit : public ShippedDataFixture {
protected:
    void SetUp() override {
        ShippedDataFixture::SetUp();
        SetLocalSeat(&seat);
    }

    void TearDown() override {
        SetLocalSeat(nullptr);
        ShippedDataFixture::TearDown();
    }

    // Seat 1 is this machine's person, seat 2 a computer player; the limit
    // and the room kind come with the start record, as from the host.
    void Begin(int limit, int matchingRoom, int seed = 77) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        World().AddPlayer("person", 1, 0, false);
        StartRecord sr;
        sr.PlayerCount = 2;
        sr.Seed = seed;
        sr.SupplySetNumber = 13;   // every attack: the computer's choices run too
        for (int i = 0; i < 10; ++i) sr.Market[i] = World().SupplyDataBase[12].Card[i];
        sr.TurnLimit = limit;
        sr.MatchingRoom = matchingRoom;
        EvPack start;
        start.Kind = EVKIND::GAME_START;
        sr.ToText(start.Text);
        World().State = 1;
        CpuRandom().Seed(static_cast<std::uint32_t>(seed));
        ASSERT_EQ(World().StartGame(start), 0);
    }

    IdleSeat seat;
};

}  // namespace

TEST_F(TurnLimit, RunsOutInEachPhaseAndTheNextPhaseIsThePersonsAgain) {
    Begin(2, 0);
    ASSERT_EQ(World().TurnLimit, 2);
    CBattle& b = B();
    CGamePlayer* person = P(1);
    std::set<std::pair<int, int>> takenOver;     // (turn, phase) the computer finished
    int personFrames = 0;                        // frames of the person's current decision
    int lastTurn = -1, lastPhase = -1;
    int frames = 0;
    for (; frames < 400000 && b.State != 2; ++frames) {
        const bool wasAuto = person->Autoplay != 0;
        HeadlessFrame();
        if (!wasAuto && person->Autoplay) {
            // The takeover comes when the limit (2 s at 60 frames) has run
            // out, not before (the engine sees a new phase a frame or two
            // after it was applied).
            EXPECT_GE(personFrames, 2 * 60);
            EXPECT_LE(personFrames, 2 * 60 + 3);
            EXPECT_EQ(ui().LastText, kTimeOutNotice);
            takenOver.insert({b.LimitTurn, b.LimitPhase});
        }
        if (b.CurrentPlayer != person || b.Phase > PHASE::BUY) continue;
        if (b.TurnCounter != lastTurn || b.Phase != lastPhase) {
            lastTurn = b.TurnCounter;
            lastPhase = b.Phase;
            personFrames = 0;
        }
        // The computer player lets go before the person's next decision goes on.
        if (++personFrames == 2) {
            EXPECT_FALSE(person->Autoplay) << "turn " << b.TurnCounter << " phase " << b.Phase;
        }
    }
    EXPECT_EQ(b.State, 2) << "the game ended within " << frames << " frames";
    EXPECT_FALSE(person->IsCPU) << "the person kept the seat";
    EXPECT_GT(seat.steps, 0) << "the person was asked every phase";
    // Both phases of each of the person's turns (the person moves first:
    // odd turns) were finished by the computer player.
    ASSERT_GE(b.TurnCounter, 6);
    for (int turn = 1; turn < b.TurnCounter - 1; turn += 2) {
        EXPECT_TRUE(takenOver.count({turn, PHASE::MAIN})) << "turn " << turn;
        EXPECT_TRUE(takenOver.count({turn, PHASE::BUY})) << "turn " << turn;
    }
    EXPECT_EQ(reports, 0) << lastReport;
}

// Without a limit, and in matching rooms (their own clocks stay), the person's
// phase waits for the person.
TEST_F(TurnLimit, NoLimitAndMatchingRoomsLeaveThePersonsPhaseAlone) {
    const struct {
        int limit, matching;
    } cases[] = {{0, 0}, {2, 1}};
    for (const auto& c : cases) {
        Begin(c.limit, c.matching);
        CBattle& b = B();
        for (int f = 0; f < 1500; ++f) HeadlessFrame();   // well within the matching room's turn time
        EXPECT_EQ(b.CurrentPlayerNumber, 1) << c.limit << "/" << c.matching;
        EXPECT_EQ(b.Phase, PHASE::MAIN) << c.limit << "/" << c.matching;
        EXPECT_FALSE(P(1)->Autoplay) << c.limit << "/" << c.matching;
        EXPECT_EQ(b.LimitTakeover, 0);
    }
}

TEST_F(TurnLimit, TheStartRecordCarriesTheLimit) {
    for (int limit : {0, 1, 45, 600}) {
        StartRecord sr;
        sr.TurnLimit = limit;
        EvPack start;
        sr.ToText(start.Text);
        EXPECT_EQ(StartRecord::FromText(start.Text).TurnLimit, limit);
    }
}

namespace {

// A screen whose choice dialog stays open until its loop is ended: each frame
// of the loop asks the choice clock, as the screen's choice loop does.
struct WaitingUi : CHeadlessRulesUi {
    static constexpr int kCap = 20000;   // a loop the limit never ends stops here
    int loopFrames = 0;
    void Wait() {
        ChoiceClock clock;
        loopFrames = 0;
        while (!clock.TimeUp() && loopFrames < kCap) ++loopFrames;
    }
    int SelectHand(const HandSelectRequest&, std::vector<int>& positions) override {
        positions.clear();
        Wait();
        return -1;
    }
};

}  // namespace

// A forced discard asked of the person: the open dialog ends when the limit
// runs out and the computer player's card is discarded (the cheapest
// territory, where the dialog's own fallback takes the first fitting card).
TEST_F(TurnLimit, AnOpenChoiceEndsAtTheLimitWithTheComputersAnswer) {
    const struct {
        int limit;
        bool computerAnswers;
    } cases[] = {{2, true}, {0, false}};
    for (const auto& c : cases) {
        WaitingUi waiting;
        SetRulesUi(&waiting);
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Start(2);
        World().TurnLimit = c.limit;
        CGamePlayer* me = P(1);
        me->Hand.clear();
        Put(me->Hand, CARDID::B02_CITY);
        Put(me->Hand, CARDID::B01_VILLAGE);
        Put(me->Hand, CARDID::B05_ROYALMAID);
        ASSERT_LT(me->Hand[1]->Data->Value11, me->Hand[0]->Data->Value11);
        EvPack ask;
        ask.Kind = EVKIND::FORCED_CHOICE_REQUEST;
        ask.Value[0] = FORCED::TERRITORY;
        ASSERT_EQ(CCardEffect::e_ForcedChoice(ask), 0);
        SetRulesUi(nullptr);
        EXPECT_EQ(waiting.loopFrames, c.computerAnswers ? 2 * 60 - 1 : WaitingUi::kCap) << c.limit;
        int discarded = 0;
        for (const auto& r : Queues().Queue(kMainQueue))
            if (r.Kind == EVKIND::HAND_TO_DISCARD) discarded = r.Value[1];
        EXPECT_EQ(discarded, me->Hand[c.computerAnswers ? 1 : 0]->Serial) << c.limit;
        EXPECT_EQ(waiting.LastText == kTimeOutNotice, c.computerAnswers) << c.limit;
        EXPECT_FALSE(me->Autoplay) << "the person keeps the seat";
        EXPECT_FALSE(TakeChoiceTimeout()) << "the timeout was taken once";
    }
}

// ---------------------------------------------------------------------------
// The person's own card: a choice of its effect that runs out is answered by
// the seat's computer player, and the effect goes on with that answer.

namespace {

// A screen whose dialogs stay open until the limit ends them, unanswered; it
// keeps the order of the dialogs opened and counts the time-out notices.
struct TimingOutUi : CHeadlessRulesUi {
    std::vector<std::string> opened;
    int timeOutNotices = 0;
    void Wait(const char* name) {
        opened.push_back(name);
        ChoiceClock clock;
        for (int frames = 0; !clock.TimeUp() && frames < 20000;) ++frames;
    }
    bool AskYesNo(const char*) override { return Wait("yes/no"), false; }
    int SelectHand(const HandSelectRequest&, std::vector<int>& positions) override {
        positions.clear();
        return Wait("hand"), -1;
    }
    int PickFromPile(const PilePickRequest&) override { return Wait("pile"), -1; }
    int PickMultiple(const MultiPickRequest&, std::vector<int>& indices) override {
        indices.clear();
        return Wait("multiple"), -1;
    }
    // The defence selection is answered at once, with these cards.
    std::vector<int> defence;
    int SelectDefence(const DefenceSelectRequest&, std::vector<int>& serials) override {
        serials = defence;
        return 0;
    }
    int PickMarket(const MarketPickRequest&) override { return Wait("market"), -1; }
    int TradingShipChoice() override { return Wait("trading ship"), -1; }
    int TallyChoice() override { return Wait("tally"), -1; }
    void ShowNotice(const char* text, int frames) override {
        if (std::string(text) == kTimeOutNotice) ++timeOutNotices;
        CHeadlessRulesUi::ShowNotice(text, frames);
    }
};

class OwnEffectTimeOut : public CardFxFixture {
protected:
    // What a run raised: relay code, values 0..2.
    using Raised = std::vector<std::array<int, 4>>;

    // A two-player game where the local person (seat 1) has a computer player
    // of its own (as after an earlier phase it finished), then the case's cards.
    void Set(const std::function<void(CGamePlayer&)>& setUp) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        host->sent.clear();
        Game(2);
        CGamePlayer* p = P(1);
        p->Intelligence = std::make_unique<CIntelligence>(p);
        p->Intelligence->UseProfile({{"Like_B08_CURSE", {-300, 0}}, {"Like_B01_VILLAGE", {30, 0}}});
        setUp(*p);
    }
    Raised Sent() const {
        Raised out;
        for (const auto& [code, rec] : host->sent) out.push_back({code, rec.Value[0], rec.Value[1], rec.Value[2]});
        return out;
    }
};

}  // namespace

TEST_F(OwnEffectTimeOut, EachChoiceTakesTheComputersAnswerAndTheEffectGoesOn) {
    // Plain action cards: what the computer player makes of a card it has no
    // like for grows with the cost (10 + 20 a coin), so it picks the dear one
    // where the first-choice answer would take the first.
    auto cards = [] {
        Card(25, CARDTYPE::ACTION, 5, 0, 0, 0, 0, 1, 1);
        Card(26, CARDTYPE::ACTION, 2, 0, 0, 0, 0, 1, 1);
    };
    const struct {
        const char* name;
        int card;
        std::function<void(CGamePlayer&)> setUp;
        std::vector<std::string> opened;   // every one of them runs out
    } cases[] = {
        {"market pick after a yes/no", CARDID::C24_MININGTOWN,
         [&](CGamePlayer& p) {
             cards();
             Fill(0, 12, 2);   // a succession card: never offered
             Fill(1, 26, 2);
             Fill(2, 25, 2);
             p.Counter[TOKEN::MINE] = 1;
         },
         {"yes/no", "market"}},
        {"hand selection", CARDID::C01_DONATION,
         [&](CGamePlayer& p) {
             B().Coins = 2;
             Put(p.Hand, CARDID::B01_VILLAGE);
             Put(p.Hand, CARDID::B08_CURSE);
             Put(p.Hand, CARDID::B02_CITY);
         },
         {"hand"}},
        {"two-way choice", CARDID::C06_TRADINGSHIP, [&](CGamePlayer&) { B().Links = 2; }, {"trading ship"}},
        {"two-way choice, then two hand cards", CARDID::C26_TALLY,
         [&](CGamePlayer& p) {
             Put(p.Hand, CARDID::B08_CURSE);
             Put(p.Hand, CARDID::B04_MOPSY);
             Put(p.Hand, CARDID::B01_VILLAGE);
             Put(p.Hand, CARDID::B04_MOPSY);
         },
         {"tally", "hand"}},
        {"two pile picks", CARDID::C11_LIBRARY,
         [&](CGamePlayer& p) {
             cards();
             Put(p.Deck, CARDID::B01_VILLAGE, 3);
             Put(p.Discard, CARDID::B01_VILLAGE);
             Put(p.Discard, 25);
             Put(p.Discard, CARDID::B05_ROYALMAID);   // a succession card: never offered
         },
         {"pile", "pile"}},
    };
    for (const auto& c : cases) {
        // What the seat's computer player raises when it uses the card itself.
        Set(c.setUp);
        Put(P(1)->Used, c.card);
        P(1)->Intelligence->AnalyzeTurn();
        P(1)->Intelligence->EffectCard(P(1)->Used.back());
        Settle();
        const Raised computer = Sent();
        ASSERT_FALSE(computer.empty()) << c.name;

        // The person uses it and lets every choice run out.
        Set(c.setUp);
        World().TurnLimit = 1;
        TimingOutUi timing;
        SetRulesUi(&timing);
        Run(1, c.card);
        SetRulesUi(nullptr);
        EXPECT_EQ(timing.opened, c.opened) << c.name;
        // The pile code of a purge (the third value) is the person's 0 or the
        // computer's -1: both mean the Hand.
        auto noPile = [](Raised r) {
            for (auto& e : r) e[3] = 0;
            return r;
        };
        EXPECT_EQ(noPile(Sent()), noPile(computer)) << c.name;
        EXPECT_EQ(timing.timeOutNotices, static_cast<int>(c.opened.size())) << c.name << ": one notice a choice";
        EXPECT_FALSE(P(1)->PlayedByAi()) << c.name << ": the person keeps the seat";
        EXPECT_FALSE(TakeChoiceTimeout()) << c.name;
    }
    EXPECT_EQ(reports, 0) << lastReport;
}

// A confirmation of the person's own action that runs out: the action goes
// ahead only when it is the computer player's own main decision now.
TEST_F(OwnEffectTimeOut, AConfirmationFollowsTheComputersMainDecision) {
    for (const bool chosen : {true, false}) {
        Set([&](CGamePlayer& p) {
            Card(25, CARDTYPE::ACTION, 3, 0, 0, 0, 0, 1, 1);
            World().CardData[25]->ActivationCoin = 2;   // more than the turn has: the person is asked
            Card(26, CARDTYPE::ACTION, 3, 0, 0, 0, 2, 1, 1);   // two links: preferred when in the hand
            Put(p.Hand, 25);
            if (!chosen) Put(p.Hand, 26);
        });
        P(1)->Intelligence->UseProfile({{"Main_Link_PR", {10, 0}}});
        World().TurnLimit = 1;
        TimingOutUi timing;
        SetRulesUi(&timing);
        const int r = CTurnActions(B()).UseHandCard(0);
        SetRulesUi(nullptr);
        EXPECT_EQ(timing.opened, (std::vector<std::string>{"yes/no"})) << chosen;
        EXPECT_EQ(r == 0, chosen);
        EXPECT_EQ(Count(EVKIND::USE_HAND_CARD), chosen ? 1 : 0);
        EXPECT_EQ(timing.timeOutNotices, 1);
        EXPECT_FALSE(P(1)->PlayedByAi());
    }
}

// The picks the computer player never makes in its own play (the supply's
// return, the buyout, the qunoichi used, a hideout's hiding in a defence):
// one that runs out takes the pick a reasonable player makes, among the
// cards the person is offered, and the person's own code raises it.
TEST_F(OwnEffectTimeOut, PicksOutsideTheComputersOwnPlayTakeItsAnswer) {
    // Action cards worth 10 + 20 a coin of cost to a computer player without a like for them.
    auto cards = [] {
        Card(25, CARDTYPE::ACTION, 5, 0, 0, 0, 0, 1, 1);   // worth 110
        Card(26, CARDTYPE::ACTION, 2, 0, 0, 0, 0, 1, 1);   // worth 50: still one to draw again
        Card(24, CARDTYPE::ACTION, 1, 0, 0, 0, 0, 1, 1);   // worth 30
    };
    auto code = [](int kind) { return RelayCodeOf(kind); };
    std::vector<int> s;   // serials of the case's cards, as its set-up made them
    auto keep = [&](const CardPtr& c) { s.push_back(c->Serial); };
    const struct {
        const char* name;
        std::function<void(CGamePlayer&)> setUp;
        std::function<void()> run;
        std::vector<std::string> opened;
        std::function<Raised()> expected;
    } cases[] = {
        {"the supply's return: the two worth drawing again, the best first",
         [&](CGamePlayer& p) {
             cards();
             Card(23, CARDTYPE::ACTION | CARDTYPE::NO_SUPPLY_RETURN, 8, 0, 0, 0, 0, 1, 1);   // never offered
             p.Ability |= ABILITY::END_OF_BUY;
             p.Bonus[0] = 2;
             for (int id : {24, 26, 23, 25}) keep(Add(p.Used, id));
         },
         [] { CCardEffect(P(1)).Others(0, 1, CARDID::C14_SUPPLY); }, {"multiple"},
         [&] {
             return Raised{{code(EVKIND::CARD_TO_DECK_TOP), 1, s[3], PILE::USED},
                           {code(EVKIND::CARD_TO_DECK_TOP), 1, s[1], PILE::USED}};
         }},
        {"the buyout: the card worth most that the coins pay for",
         [&](CGamePlayer& p) {
             cards();
             p.Ability |= ABILITY::BUYOUT;
             B().Phase = PHASE::BUY;
             B().Coins = 4;
             for (int id : {25, 24, 26, static_cast<int>(CARDID::B01_VILLAGE)}) keep(Add(P(2)->Discard, id));
         },
         [] { CCardEffect(P(1)).Others(2, 1, CARDID::A02_BUYOUT); }, {"pile"},
         [&] {   // the dear one costs 6, more than the turn has
             return Raised{{code(EVKIND::BUY_FROM_PLAYER), 1, 2, s[2]}, {code(EVKIND::COIN), 1, -3, -1}};
         }},
        {"the qunoichi: the kept action card worth most is copied",
         [&](CGamePlayer&) {
             cards();
             Card(23, CARDTYPE::ACTION | CARDTYPE::NO_QUNOICHI_COPY, 8, 0, 0, 0, 0, 1, 1);   // never offered
             for (int id : {26, 23, 25, 24}) keep(KeepUnder(P(2), CARDID::S01_ROYALCOLONY, id));
         },
         [] { Run(1, CARDID::D04_QUNOICHI); }, {"pile"},
         [&] {
             return Raised{{code(EVKIND::CARD_STATE), 1, P(1)->Used.front()->Serial, CARDTYPE::ACTION},
                           {code(EVKIND::USE_OTHER_CARD), 1, s[2], PILE::KEPT}};
         }},
    };
    for (const auto& c : cases) {
        s.clear();
        Set(c.setUp);
        World().TurnLimit = 1;
        TimingOutUi timing;
        SetRulesUi(&timing);
        c.run();
        SetRulesUi(nullptr);
        EXPECT_EQ(timing.opened, c.opened) << c.name;
        EXPECT_EQ(Sent(), c.expected()) << c.name;
        EXPECT_EQ(timing.timeOutNotices, 1) << c.name;
        EXPECT_FALSE(P(1)->PlayedByAi()) << c.name << ": the person keeps the seat";
    }
    EXPECT_EQ(reports, 0) << lastReport;
}

// A hideout chosen in a defence whose hiding runs out: against an attack that
// takes a hand card (five or more in the hand) the action and succession cards
// it could take hide on the Deck; against one that looks at the Deck nothing.
TEST_F(OwnEffectTimeOut, AHideoutsPickInADefenceHidesWhatTheAttackCouldTake) {
    const struct {
        int attack;
        bool hides;
    } cases[] = {{CARDID::A03_BEAST, true}, {CARDID::A10_SAMURAI, true}, {CARDID::A01_SCOUT, false}};
    for (const auto& c : cases) {
        CardPtr hideout, dear, cheap;
        Set([&](CGamePlayer& p) {
            Card(25, CARDTYPE::ACTION, 5, 0, 0, 0, 0, 1, 1);   // taken by the beast and the samurai
            Card(26, CARDTYPE::ACTION, 2, 0, 0, 0, 0, 1, 1);
            hideout = Add(p.Hand, CARDID::D02_HIDEOUT);
            dear = Add(p.Hand, 25);
            cheap = Add(p.Hand, 26);
            Put(p.Hand, CARDID::B01_VILLAGE, 2);   // territories cannot hide
        });
        World().TurnLimit = 1;
        TimingOutUi timing;
        timing.defence = {hideout->Serial};
        SetRulesUi(&timing);
        Queues().Post(EVKIND::DEFENCE_QUERY, 0, c.attack, 0);
        CCardEffect::Update();
        SetRulesUi(nullptr);
        Queues().Take(kMainQueue, EVKIND::LOG_VIEW_CLOSE, nullptr);   // the screen's
        CCardEffect::Flush();
        EXPECT_EQ(timing.opened, (std::vector<std::string>{"multiple"})) << c.attack;
        const std::vector<EvPack> hidden = host->Sent(RelayCodeOf(EVKIND::CARDS_TO_DECK_TOP));
        if (c.hides) {
            ASSERT_EQ(hidden.size(), 1u) << c.attack;
            EXPECT_EQ(cardfx::ByteAt(hidden[0], 7), dear->Serial) << c.attack;
            EXPECT_EQ(cardfx::ByteAt(hidden[0], 8), 0) << c.attack << ": only the card the attack could take";
            ASSERT_FALSE(P(1)->Deck.empty());
            EXPECT_EQ(P(1)->Deck.back(), dear) << c.attack;
        } else {
            EXPECT_TRUE(hidden.empty()) << c.attack;
        }
        EXPECT_EQ(P(1)->CardInPile(cheap->Serial, PILE::HAND), cheap) << c.attack;
        EXPECT_EQ(timing.timeOutNotices, 1) << c.attack;
        EXPECT_FALSE(P(1)->PlayedByAi()) << c.attack;
    }
    EXPECT_EQ(reports, 0) << lastReport;
}

// A forced discard asked of the person that runs out gives up what the host
// gives up for a computer seat with that hand: a succession card that no
// princess can take in the coming turn goes before a card worth keeping.
TEST_F(OwnEffectTimeOut, AForcedDiscardGivesUpWhatTheHostGivesUpForAComputerSeat) {
    for (const bool princess : {false, true}) {
        Set([&](CGamePlayer& p) {
            Card(25, CARDTYPE::ACTION, 5, 0, 0, 0, 0, 1, 1);   // worth 110
            World().CardData[CARDID::B07_DUKE]->Cost = 8;
            World().CardData[CARDID::B07_DUKE]->Point = 6;   // worth 300 once it can be laid
            Put(p.Hand, CARDID::B07_DUKE);
            Put(p.Hand, 25);
            Put(p.Hand, CARDID::B01_VILLAGE, 3);
            if (princess) p.Princess = Make(CARDID::P01_SELVETTA);
        });
        struct Raised : IEventRaiser {
            int given = -1;
            void RaiseEvent(int kind, int, int v1, int) override {
                if (kind == EVKIND::HAND_TO_DISCARD) given = v1;
            }
        } referee;
        CDefaultCpuReferee().ForcedChoice(World(), *P(1), FORCED::COST5, referee);
        ASSERT_EQ(referee.given, P(1)->Hand[princess ? 1 : 0]->Serial) << princess;

        World().TurnLimit = 1;
        TimingOutUi timing;
        SetRulesUi(&timing);
        EvPack ask;
        ask.Kind = EVKIND::FORCED_CHOICE_REQUEST;
        ask.Value[0] = FORCED::COST5;
        ASSERT_EQ(CCardEffect::e_ForcedChoice(ask), 0);
        SetRulesUi(nullptr);
        EXPECT_EQ(timing.opened, (std::vector<std::string>{"hand"})) << princess;
        const std::vector<EvPack> given = host->Sent(RelayCodeOf(EVKIND::HAND_TO_DISCARD));
        ASSERT_EQ(given.size(), 1u) << princess;
        EXPECT_EQ(given[0].Value[1], referee.given) << princess;
        EXPECT_EQ(timing.timeOutNotices, 1) << princess;
        EXPECT_FALSE(P(1)->PlayedByAi()) << princess;
    }
}

// The host's per-decision limit for persons: a person who lets it run out in
// the main or the buy phase has the computer player finish that phase, and
// plays the next one again. Whole games through the rules with the real card
// master and profiles; the person (seat 1) never acts.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "RulesTestFixture.h"
#include "rules/TurnActions.h"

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
        if (++personFrames == 2) EXPECT_FALSE(person->Autoplay) << "turn " << b.TurnCounter << " phase " << b.Phase;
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

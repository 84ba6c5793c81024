// Records a seated guest might forge: each is refused by the check that runs
// where records are applied, dropped from the queue without changing the
// game, and counted; honest records of the same kinds pass.
#include <memory>

#include "RulesTestFixture.h"
#include "rules/EventCheck.h"
#include "rules/RecordGate.h"

namespace {

struct ForgedCase {
    const char* what;
    int current;      // the seat whose turn it is
    int sender;       // the seat of the machine that sent it (the host holds seat 1)
    int kind;
    int v[4];
    EvFault expected;
};

class Authority : public RulesFixture {
protected:
    void SetUp() override {
        RulesFixture::SetUp();
        Start(3);
        World().HostSeat = 1;
        for (int n = 1; n <= 3; ++n) Put(P(n)->Hand, 9, 2);     // two cost-3 cards each
        Fill(SLOT::CITY, 9, 5);                                   // a pile of cost 3
        Fill(SLOT::DUKE, 16, 4);
        gate_ = std::make_unique<CGameGate>(World());
        Queues().SetGate(gate_.get());
    }
    void TearDown() override {
        Queues().SetGate(nullptr);
        RulesFixture::TearDown();
    }
    static void MakeCurrent(int n) {
        B().CurrentPlayerNumber = n;
        B().CurrentPlayer = P(n);
        B().Coins = 5;
    }
    static EvPack Record(const ForgedCase& c) {
        EvPack r;
        r.Kind = c.kind;
        r.Sender = c.sender;
        for (int i = 0; i < 4; ++i) r.Value[i] = c.v[i];
        return r;
    }
    std::unique_ptr<CGameGate> gate_;
};

// Serial placeholders resolved against the fixture's piles.
constexpr int kHandOf1 = -101, kHandOf2 = -102;

int Resolve(int v) {
    auto hand = [](int n) { return World().FindPlayerD("test", __LINE__, n, true)->Hand[0]->Serial; };
    if (v == kHandOf1) return hand(1);
    if (v == kHandOf2) return hand(2);
    return v;
}

}  // namespace

TEST_F(Authority, ForgedRecordsAreDroppedWhereApplied) {
    using E = EvFault;
    const ForgedCase cases[] = {
        {"use the current player's hand card", 1, 2, EVKIND::USE_HAND_CARD, {1, kHandOf1, PILE::USED, 0}, E::NotSendersSeat},
        {"use an own card out of turn", 1, 2, EVKIND::USE_HAND_CARD, {2, kHandOf2, PILE::USED, 0}, E::NotTurn},
        {"use a card that is not in the hand", 2, 2, EVKIND::USE_HAND_CARD, {2, 9999, PILE::USED, 0}, E::NoSuchCard},
        {"buy for another seat", 1, 2, EVKIND::BUY, {1, SLOT::CITY, 3, 0}, E::NotSendersSeat},
        {"buy below the pile's price", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 1, 0}, E::PriceTooLow},
        {"gain for nothing with no effect that grants it", 2, 2, EVKIND::BUY, {2, SLOT::DUKE, 0, 0}, E::PriceTooLow},
        {"buy with coins it has not", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 9, 0}, E::NotEnoughCoins},
        {"buy from no slot", 2, 2, EVKIND::BUY, {2, 57, 3, 0}, E::BadSlot},
        {"end another's turn", 1, 2, EVKIND::END_TURN, {1, 0, 0, 0}, E::NotSendersSeat},
        {"end a phase for another", 1, 2, EVKIND::END_PHASE, {0, 1, 0, 0}, E::NotSendersSeat},
        {"end the game in another's turn", 1, 2, EVKIND::GAME_END, {2, 0, 0, 0}, E::NotSendersSeat},
        {"end the game without a coronation", 2, 2, EVKIND::GAME_END, {2, 0, 0, 0}, E::NoGameEnd},
        {"pay coins it has not", 2, 2, EVKIND::COIN, {2, -9, 0, 0}, E::NotEnoughCoins},
        {"coins no effect brings", 2, 2, EVKIND::COIN, {2, 500, 0, 0}, E::BadValue},
        {"draw a deck's worth at once", 2, 2, EVKIND::DRAW, {2, 999, 0, 0}, E::BadValue},
        {"score a heap of points at once", 2, 2, EVKIND::COUNTER, {2, TOKEN::SCORE, 174, 0}, E::BadValue},
        {"curse a seat outside its turn", 1, 2, EVKIND::GAIN_CURSE, {3, 0, 0, 0}, E::NotSendersSeat},
        {"draw for a seat not in the game", 1, 1, EVKIND::DRAW, {4, 1, 0, 0}, E::NoSuchSeat},
        {"answer for another seat", 1, 2, EVKIND::FORCED_CHOICE_DONE, {3, 0, 0, 0}, E::NotSendersSeat},
        {"curse answer out of range", 1, 3, EVKIND::CURSE_ANSWER, {3, 7, 0, 0}, E::BadValue},
        {"a box on every screen", 1, 2, EVKIND::BLOCKING_MESSAGE, {0, 0, 0, 0}, E::NotPeerKind},
        {"an answer nobody asked for", 1, 2, EVKIND::FORCED_CHOICE_DONE, {2, 0, 0, 0}, E::NotAsked},
        {"a seat stacks its deck unasked", 1, 2, EVKIND::CARD_TO_DECK_TOP, {2, 0, PILE::HAND, 0}, E::NotSendersSeat},
    };
    World().AskedSeats[3] = ASKED::CURSE;   // the host asked seat 3 to show a curse
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCurrent(c.current);
        ForgedCase r = c;
        for (int& v : r.v) v = Resolve(v);
        const EvPack rec = Record(r);
        EXPECT_EQ(CheckGameRecord(World(), rec), c.expected) << EvFaultName(CheckGameRecord(World(), rec));
        const std::uint32_t before = B().Checksum();
        const int dropped = B().DroppedEvents;
        Queues().PostRecord(kMainQueue, rec);
        Drain();
        EXPECT_TRUE(Queues().Empty(kMainQueue));
        EXPECT_EQ(B().Checksum(), before);
        EXPECT_EQ(B().DroppedEvents, dropped + 1);
    }
    EXPECT_EQ(reports, 0);  // nothing a peer sends opens a box
}

TEST_F(Authority, HonestRecordsOfTheSameKindsAreApplied) {
    const ForgedCase cases[] = {
        {"the current player uses its card", 2, 2, EVKIND::USE_HAND_CARD, {2, kHandOf2, PILE::DISCARD, 0}, EvFault::None},
        {"the current player buys at the price", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 3, 0}, EvFault::None},
        {"a card effect gains for nothing", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 0, 0}, EvFault::None},
        {"the host acts for a computer seat", 3, 1, EVKIND::BUY, {3, SLOT::CITY, 3, 0}, EvFault::None},
        {"an attack curses another seat", 2, 2, EVKIND::GAIN_CURSE, {3, 0, 0, 0}, EvFault::None},
        {"a victim answers for itself", 2, 3, EVKIND::FORCED_CHOICE_DONE, {3, 0, 0, 0}, EvFault::None},
        {"the current player ends its turn", 2, 2, EVKIND::END_TURN, {2, 0, 0, 0}, EvFault::None},
    };
    World().AskedSeats[3] = ASKED::CHOICE;   // the host asked seat 3
    for (const ForgedCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCurrent(c.current);
        B().FreeGains = 1;   // a card used this turn grants a gain
        ForgedCase r = c;
        for (int& v : r.v) v = Resolve(v);
        EXPECT_EQ(CheckGameRecord(World(), Record(r)), EvFault::None);
    }
    World().AskedSeats[3] = 0;
    // Applied: the purchase moves a card and pays for it.
    MakeCurrent(2);
    const std::size_t pile = B().Supply[SLOT::CITY].Cards.size();
    Queues().PostRecord(kMainQueue, Record({"", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 3, 0}, EvFault::None}));
    Drain();
    EXPECT_EQ(B().Supply[SLOT::CITY].Cards.size(), pile - 1);
    EXPECT_EQ(B().Coins, 2);
    EXPECT_EQ(B().DroppedEvents, 0);
}

// A gain at no price comes only from the cards and princesses whose effects
// gain: each use or backing grants its gains for the turn, each gain takes one.
TEST_F(Authority, FreeGainsComeOnlyFromTheEffectsThatGrantThem) {
    MakeCurrent(2);
    B().Phase = PHASE::BUY;
    const EvPack gain = Record({"", 2, 2, EVKIND::BUY, {2, SLOT::DUKE, 0, 0}, EvFault::None});
    EXPECT_EQ(CheckGameRecord(World(), gain), EvFault::PriceTooLow);
    Card(CARDID::C17_VENTURER, CARDTYPE::ACTION, 4);
    Card(CARDID::P02_TAMSIEL, CARDTYPE::PRINCESS, 0);
    const CardPtr venturer = Make(CARDID::C17_VENTURER);
    P(2)->Hand.push_back(venturer);
    ASSERT_EQ(P(2)->PlayCard(venturer, PILE::USED), 0);
    EXPECT_EQ(B().FreeGains, 1);
    EXPECT_EQ(CheckGameRecord(World(), gain), EvFault::None);
    const std::size_t dukes = B().Supply[SLOT::DUKE].Cards.size();
    Queues().PostRecord(kMainQueue, gain);
    Queues().PostRecord(kMainQueue, gain);   // a second one is not granted
    Drain();
    EXPECT_EQ(B().Supply[SLOT::DUKE].Cards.size(), dukes - 1);
    EXPECT_EQ(B().FreeGains, 0);
    EXPECT_EQ(B().DroppedEvents, 1);
    // A pile that costs nothing needs no grant.
    Fill(SLOT::ROYALMAID, 15, 2);
    EXPECT_EQ(CheckGameRecord(World(), Record({"", 2, 2, EVKIND::BUY, {2, SLOT::ROYALMAID, 0, 0}, EvFault::None})),
              EvFault::None);
    // Backing the lead maid's princess grants five.
    Fill(SLOT::PRINCESS_FIRST, CARDID::P02_TAMSIEL, 1);
    Queues().PostRecord(kMainQueue, Record({"", 2, 2, EVKIND::BUY, {2, SLOT::PRINCESS_FIRST, 0, 0}, EvFault::None}));
    Drain();
    EXPECT_EQ(B().FreeGains, 5);
}

// A game record nobody has taken yet waits for its applier however long that
// takes; a screen record still runs out.
TEST_F(Authority, GameRecordsNeverRunOutByTheLocalClock) {
    MakeCurrent(2);
    EvPack buy = Record({"", 2, 2, EVKIND::BUY, {2, SLOT::CITY, 3, 0}, EvFault::None});
    buy.Lifetime = 2;
    Queues().PostRecord(kMainQueue, buy);
    for (int i = 0; i < 100; ++i) Queues().Age(kMainPair);
    ASSERT_FALSE(Queues().Empty(kMainQueue));
    Drain();
    EXPECT_EQ(B().Coins, 2);
    Queues().Post(EVKIND::END_PHASE_BUTTON, 0, 0, 0, 2);
    for (int i = 0; i < 3; ++i) Queues().Age(kMainPair);
    EXPECT_TRUE(Queues().Empty(kMainQueue));
}

// Whom the host asks reaches every machine as a record in its place: from
// then on the seat may answer and act on itself; its answer, once applied,
// closes the question, and so does the end of the turn.
TEST_F(Authority, OnlyASeatTheHostAskedMayAnswer) {
    MakeCurrent(2);
    EvPack done = Record({"", 2, 3, EVKIND::FORCED_CHOICE_DONE, {3, 0, 0, 0}, EvFault::None});
    EXPECT_EQ(CheckGameRecord(World(), done), EvFault::NotAsked);
    EvPack asked;
    asked.Kind = EVKIND::SEATS_ASKED;
    asked.Sender = -1;
    asked.Value[3] = ASKED::CHOICE;
    Queues().PostRecord(kMainQueue, asked);
    EXPECT_EQ(Queues().Front(kMainQueue), nullptr);   // the gate applied it
    EXPECT_EQ(World().AskedSeats[3], ASKED::CHOICE);
    EXPECT_EQ(CheckGameRecord(World(), done), EvFault::None);
    Queues().PostRecord(kMainQueue, done);
    EvPack taken;
    ASSERT_TRUE(Queues().Take(kMainQueue, EVKIND::FORCED_CHOICE_DONE, &taken));
    EXPECT_EQ(World().AskedSeats[3], 0);
    EXPECT_EQ(CheckGameRecord(World(), done), EvFault::NotAsked);   // a second answer is refused
    EXPECT_EQ(B().DroppedEvents, 0);
}

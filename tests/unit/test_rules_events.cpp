// The event-kind table and the effect appliers.
#include <set>

#include "RulesTestFixture.h"
#include "platform/Random.h"
#include "rules/EventKinds.h"
#include "rules/TurnActions.h"

using EffectRules = RulesFixture;

// Walks every row of the table in order. The kind check starts from 0, so kinds must be positive,
// strictly rising and unique. FindEventKind must return the address of that very row, not an equal
// copy.
TEST(EventKindTable, EveryRowIsConsistent) {
    std::set<int> kinds, relays;
    int previous = 0;
    for (const EventKindInfo& row : EventKindTable()) {
        SCOPED_TRACE(row.kind);
        EXPECT_GT(row.kind, previous);   // sorted, unique
        previous = row.kind;
        EXPECT_LT(row.kind, evpack::kKindLimit);
        EXPECT_EQ(FindEventKind(row.kind), &row);
        EXPECT_NE(row.name, nullptr);
        // Every row lives 30 or kHeldLifetime, with one exception: GAME_START_DELAYED may carry
        // any lifetime.
        EXPECT_TRUE(row.lifetime == 30 || row.lifetime == kHeldLifetime || row.kind == EVKIND::GAME_START_DELAYED);
        // The view kinds are 122 and up, and the turn banner and the twins'
        // cut-in just below them.
        EXPECT_EQ(row.queue == EvQueue::View,
                  row.kind >= 122 || row.kind == EVKIND::VIEW_CUTIN_TWINS || row.kind == EVKIND::VIEW_TURN_BANNER);
        // A negative relayCode means the row is never relayed. Non-negative codes go into
        // `relays`, so a second row with the same code fails the insert.
        if (row.relayCode >= 0) {
            const int k = row.relayCode;
            EXPECT_TRUE(relays.insert(k).second) << "relay code used twice";
            // The allowed codes are 10 to 23 and 25 to 72, so 24 is never valid.
            EXPECT_TRUE((k >= 10 && k <= 23) || (k >= 25 && k <= 72)) << k;
            EXPECT_FALSE(row.flags & EVFLAG::LOCAL_ONLY);
            // For rows the host does not originate, the arrival kind is the relay code plus 80
            // (relay 10 gives arrival 90), and the relay lookup leads back to this row. Codes 59
            // and 66 to 68 may appear only on host-originated rows.
            if (!(row.flags & EVFLAG::HOST_ORIGINATED)) {
                EXPECT_EQ(row.arrivalKind, k + 80);
                EXPECT_EQ(FindEventKindByRelay(k), &row);
                EXPECT_NE(k, 59);
                EXPECT_TRUE(k < 66 || k > 68);
            }
        }
        // The arrival lookup holds for host-originated rows as well, whenever they have an arrival
        // kind.
        if (row.arrivalKind >= 0) {
            EXPECT_EQ(FindEventKindByArrival(row.arrivalKind), &row);
        }
        // Local-only rows can have neither an arrival kind nor, by the check above, a relay code.
        if (row.flags & EVFLAG::LOCAL_ONLY) {
            EXPECT_EQ(row.arrivalKind, -1);
        }
    }
    // The turn engine's relay codes.
    const int pairs[][2] = {{25, 10}, {26, 11}, {27, 12}, {28, 13}, {29, 14}, {30, 15},
                            {31, 16}, {32, 17}, {33, 18}, {46, 30}, {89, 70}, {42, 26}, {51, 35}};
    // Each pair is {event kind, relay code}. The mapping is not one fixed offset: 25 gives 10 and
    // 46 gives 30, but 89 gives 70 and 51 gives 35.
    for (const auto& pr : pairs) EXPECT_EQ(RelayCodeOf(pr[0]), pr[1]) << pr[0];
    // Every kind the effect applier compares is in the table as the applier's.
    for (int kind : EffectApplyOrder()) {
        // ASSERT ends the test here, so the next line never dereferences a null row.
        ASSERT_NE(FindEventKind(kind), nullptr) << kind;
        EXPECT_EQ(FindEventKind(kind)->applier, EvApplier::Effect) << kind;
    }
    // Kinds missing from the table, such as 40 or 500, and a negative relay code all look up to
    // null.
    EXPECT_EQ(FindEventKind(40), nullptr);
    EXPECT_EQ(FindEventKind(500), nullptr);
    EXPECT_EQ(FindEventKindByRelay(-3), nullptr);
}

// CCardEffect::Update returns how many events it applied in that call. The deck of five id-8 cards
// feeds the draws.
TEST_F(EffectRules, UpdateAppliesInTheFixedOrderOnly) {
    CBattle& b = Start(2);
    Put(P(1)->Deck, 8, 5);
    CBattle::Raise(EVKIND::DRAW, 1, 2, -1, -1);
    CBattle::Raise(EVKIND::COIN, 1, 3, -1, -1);
    // DRAW then COIN follow the applier's order, so one call applies both: 2 cards drawn and Coins
    // set to 3.
    EXPECT_EQ(CCardEffect::Update(), 2);
    EXPECT_EQ(P(1)->Hand.size(), 2u);
    EXPECT_EQ(b.Coins, 3);
    // 42 before 41: 41 waits for the next call.
    CBattle::Raise(EVKIND::COIN, 1, 1, -1, -1);
    CBattle::Raise(EVKIND::DRAW, 1, 1, -1, -1);
    // COIN is applied on the first call and DRAW on the second, one event each.
    EXPECT_EQ(CCardEffect::Update(), 1);
    EXPECT_EQ(CCardEffect::Update(), 1);
    // Another kind at the front blocks the effect events behind it.
    CBattle::Raise(EVKIND::END_PHASE, 3, 1, -1, -1);
    CBattle::Raise(EVKIND::LINK, 1, 2, -1, -1);
    // END_PHASE is not an effect kind, so Update stops at it and applies nothing. The LINK behind
    // it stays queued, and Links keeps its starting value of 1.
    EXPECT_EQ(CCardEffect::Update(), 0);
    EXPECT_EQ(b.Links, 1);
}

// The two values of COUNTER select the mode. A card serial with 5 puts the counter on that colony
// and mirrors it in the ROYAL token. A 0 with 9 needs a princess. A token index sets that token to
// the given count. A -1 with 5 takes one off the first colony that has a counter.
TEST_F(EffectRules, CounterModes) {
    Start(1);
    CGamePlayer* p = P(1);
    Put(p->Dependency, 46, 2);
    const int serial = p->Dependency[1]->Serial;
    CBattle::Raise(EVKIND::COUNTER, 1, serial, 5, -1);    // royal colony +1 on that card
    CCardEffect::Flush();
    EXPECT_EQ(p->Dependency[1]->Counter, 1);
    EXPECT_EQ(p->Counter[TOKEN::ROYAL], 1);
    CBattle::Raise(EVKIND::COUNTER, 1, 0, 9, -1);         // +1 only with a princess
    CCardEffect::Flush();
    EXPECT_EQ(p->Counter[0], 0);
    p->Princess = Make(2);
    CBattle::Raise(EVKIND::COUNTER, 1, 0, 9, -1);
    CBattle::Raise(EVKIND::COUNTER, 1, TOKEN::DEBT, 4, -1);
    CBattle::Raise(EVKIND::COUNTER, 1, -1, 5, -1);        // -1 on the first colony with a counter
    CCardEffect::Flush();
    EXPECT_EQ(p->Counter[0], 1);
    EXPECT_EQ(p->Counter[TOKEN::DEBT], 4);
    EXPECT_EQ(p->Dependency[1]->Counter, 0);
    // Points are recounted: two colonies at 2 each, the princess's 6 and 1 more. The colony's
    // counter is back to 0, so it adds nothing.
    EXPECT_EQ(p->Points, 2 + 2 + 6 + 1);
    // None of these modes counts as an error, so no report is sent.
    EXPECT_EQ(reports, 0);
}

TEST_F(EffectRules, BadValuesAreDroppedNotFatal) {
    CBattle& b = Start(2);
    CBattle::Raise(EVKIND::GAIN_TO_HAND, 1, 25, 0, -1);
    CBattle::Raise(EVKIND::COUNTER, 1, 7, 1, -1);
    CBattle::Raise(EVKIND::TAX, 1, 40, -1, -1);
    CBattle::Raise(EVKIND::HAND_TO_DISCARD, 1, 777, -1, -1);
    CBattle::Raise(EVKIND::BONUS, 1, 3, 1, -1);
    CBattle::Raise(EVKIND::DRAW, 7, 1, -1, -1);
    CBattle::Raise(EVKIND::KEPT_TO_DISCARD, 1, 5, 2, -1);
    // Each bad event leaves the queue, so nothing stays at the front to block later events. Four
    // of the seven count as dropped, and three raise a report.
    CCardEffect::Flush();
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(b.DroppedEvents, 4);
    EXPECT_EQ(reports, 3);   // the missing card, the bonus index, the unknown player
}

TEST_F(EffectRules, CursesAndPileMoves) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    // The curse pile is empty, so GAIN_CURSE gives nothing and raises no error.
    CBattle::Raise(EVKIND::GAIN_CURSE, 1, 0, -1, -1);   // empty pile: escaped
    CCardEffect::Flush();
    EXPECT_TRUE(p->Discard.empty());
    b.CursePile.Cards.push_back(Make(15));
    b.CursePile.Cards.push_back(Make(15));
    CBattle::Raise(EVKIND::GAIN_CURSE, 1, 1, -1, -1);
    CBattle::Raise(EVKIND::GAIN_CURSE, 1, 0, -1, -1);
    CCardEffect::Flush();
    // Value 1 sends the curse to the deck, marked KNOWN. Value 0 sends the other to the discard.
    ASSERT_EQ(p->Deck.size(), 1u);
    EXPECT_TRUE(p->Deck[0]->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(p->Discard.size(), 1u);

    // 62: the listed cards go onto the deck, the first listed on top.
    Put(p->Discard, 20);
    Put(p->Discard, 21);
    EvPack rec;
    // Text[4] holds the player and Text[5] the source pile. From Text[7] on, each serial is stored
    // in a single char, so the serials must fit in one.
    rec.Text[4] = 1;
    rec.Text[5] = PILE::DISCARD;
    rec.Text[6] = 1;
    rec.Text[7] = static_cast<char>(p->Discard[1]->Serial);
    rec.Text[8] = static_cast<char>(p->Discard[2]->Serial);
    CBattle::RaiseRecord(EVKIND::CARDS_TO_DECK_TOP, rec, -1);
    CCardEffect::Flush();
    // The back of Deck is its top. Discard[1] is id 20 and Discard[2] is id 21, since the leftover
    // curse sits at Discard[0]. The deck then reads curse 15 at the bottom, then 21, then 20 on
    // top.
    EXPECT_EQ(Ids(p->Deck), (std::vector<int>{15, 21, 20}));

    // 56: the flagged hand cards go to the discard, in hand order.
    Put(p->Hand, 8);
    Put(p->Hand, 9);
    Put(p->Hand, 10);
    EvPack flags;
    // Text[5 + i] flags hand position i. Positions 0 and 2 (ids 8 and 10) are flagged, and
    // position 1 (id 9, Text[6] left 0) stays in hand.
    flags.Text[4] = 1;
    flags.Text[5] = 1;
    flags.Text[7] = 1;
    CBattle::RaiseRecord(EVKIND::HAND_FLAGS_TO_DISCARD, flags, -1);
    CCardEffect::Flush();
    EXPECT_EQ(Ids(p->Hand), (std::vector<int>{9}));
    EXPECT_EQ(Ids(p->Discard), (std::vector<int>{15, 8, 10}));
}

TEST_F(EffectRules, TheTwinsAbility) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    p->Princess = Make(7);
    p->Princess->Counter = 1;
    // With one counter on princess 7, the ability raises a single NELLANDVANE event. Applying it
    // spends the counter and sets both bits 0x80 and 0x04 of Ability.
    CTurnActions(b).UsePrincessAbility();
    EXPECT_EQ(Count(EVKIND::NELLANDVANE), 1);
    CCardEffect::Flush();
    EXPECT_EQ(p->Princess->Counter, 0);
    EXPECT_EQ(p->Ability & 0x84, 0x84);
    EXPECT_EQ(p->Counter[TOKEN::TWINS], 0);
    // Used up and an extra turn already granted: nothing is raised.
    p->Ability = 0;
    // The princess counter is still 0, so no event is raised and the screen shows a message
    // instead.
    CTurnActions(b).UsePrincessAbility();
    EXPECT_TRUE(Queues().Empty(kMainQueue));
    EXPECT_EQ(ui().LastText, "MPが足りません。");
}

TEST_F(EffectRules, ScoreOnPlayTriggers) {
    CBattle& b = Start(2);
    CGamePlayer* p = P(1);
    p->Princess = Make(2);
    p->Ability = ABILITY::LEAGUE_MILITARY;
    Put(p->Hand, 57);   // military class
    Put(p->Hand, 55);   // never triggers
    Put(p->Hand, 19);   // military too
    b.Links = 5;
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, p->Hand[0]->Serial, PILE::USED, -1, kHeldLifetime);
    // Card 57 meets LEAGUE_MILITARY, and its use raises the SCORE token to 1. The points become
    // the princess's 6 plus that 1.
    Drain(1);   // the use and the point it raised
    EXPECT_EQ(p->Counter[TOKEN::SCORE], 1);
    EXPECT_EQ(p->Points, 6 + 1);
    p->Hand[0]->Type |= 0x400;
    // Hand[0] is now the id-55 card with bit 0x400 added, and using it leaves SCORE at 1.
    CBattle::Raise(EVKIND::USE_HAND_CARD, 1, p->Hand[0]->Serial, PILE::USED, -1, kHeldLifetime);
    Drain(1);
    EXPECT_EQ(p->Counter[TOKEN::SCORE], 1);
}

TEST_F(EffectRules, ChecksumFollowsTheWorldNotTheScreen) {
    CBattle& b = Start(2);
    Put(P(1)->Deck, 8, 3);
    Put(P(2)->Hand, 9, 2);
    // The checksum covers pile order and Coins but not Phase, as the steps below show. Each change
    // is undone before the next check.
    const std::uint32_t base = b.Checksum();
    EXPECT_NE(base, 0u);
    b.Phase = PHASE::END;
    EXPECT_EQ(b.Checksum(), base);
    std::swap(P(1)->Deck[0], P(1)->Deck[1]);
    EXPECT_NE(b.Checksum(), base);
    std::swap(P(1)->Deck[0], P(1)->Deck[1]);
    b.Coins = 1;
    EXPECT_NE(b.Checksum(), base);
    b.Coins = 0;
    // The end of the turn carries it as the turn began; a different value is
    // counted once per event.
    EXPECT_EQ(b.VerifyChecksum(static_cast<int>(base ^ 1), 1), 0);   // no turn has begun: nothing to compare
    b.NoteTurnStart();
    b.Coins = 5;   // the turn goes on; its start stays what is compared
    // NoteTurnStart took its snapshot before Coins became 5, so `base` still matches. A mismatch
    // returns -1, adds one to DesyncCount and sends one report.
    EXPECT_EQ(b.VerifyChecksum(static_cast<int>(base), 1), 0);
    EXPECT_EQ(b.VerifyChecksum(static_cast<int>(base ^ 1), 1), -1);
    EXPECT_EQ(b.DesyncCount, 1);
    EXPECT_EQ(reports, 1);
}

TEST_F(EffectRules, RandomRecordsNeverCrash) {
    CBattle& b = Start(3);
    for (int n = 1; n <= 3; ++n) {
        Put(P(n)->Deck, 8, 6);
        Put(P(n)->Hand, 9, 3);
        Put(P(n)->Dependency, 10, 2);
    }
    Fill(0, 20, 3);
    Fill(12, 14, 2);
    b.CursePile.Cards.push_back(Make(15));
    // A fixed seed makes any crash repeat with the same 3000 records.
    plat::Random rng(20240601u);
    std::vector<int> kinds(EffectApplyOrder().begin(), EffectApplyOrder().end());
    // Kinds 25 to 33 are added to the applier's kinds so that relayed kinds are mixed in.
    for (int k = 25; k <= 33; ++k) kinds.push_back(k);
    for (int i = 0; i < 3000; ++i) {
        EvPack rec;
        rec.Kind = kinds[rng.Uniform(static_cast<int>(kinds.size()) - 1)];
        for (int& v : rec.Value) v = rng.Uniform(320) - 20;
        for (char& c : rec.Text) c = static_cast<char>(rng.Uniform(255));
        // About a third of the records get a player number from 1 to 3 in Value[0], so many of
        // them reach real players rather than being dropped straight away.
        if (rng.Uniform(3) == 0) rec.Value[0] = 1 + rng.Uniform(3);
        Queues().PostRecord(kMainQueue, rec);
        b.sub_GeneralEvents();
        // State 2 is put back to 1 so that each round starts from the same state value.
        if (b.State == 2) b.State = 1;
        // The view queue is emptied and the main pair aged each round, so records do not pile up
        // over the loop.
        Queues().Clear(kViewQueue);
        Queues().Age(kMainPair);
    }
    SUCCEED();
}

TEST_F(EffectRules, TheDuchessDiscardsTheChosenKindFromEachDomain) {
    CBattle& b = Start(3);
    b.Phase = PHASE::BUY;
    P(1)->Princess = Make(2);
    Put(P(1)->Hand, 47);
    P(2)->Princess = Make(3);
    Put(P(2)->Domain, 12);
    Put(P(2)->Domain, 14);
    Put(P(3)->Domain, 14);   // no princess: spared
    // P(2)'s points are counted once, so the later value of 2 shows a recount after the discard.
    P(2)->CountPoints();
    ASSERT_EQ(CTurnActions(b).UseHandCard(0), 0);
    // The use record names the DOMAIN pile in Value[2] as the pile to discard from.
    EXPECT_EQ(Front()->Value[2], PILE::DOMAIN);
    Drain(1);
    EXPECT_EQ(Ids(P(1)->Domain), (std::vector<int>{47}));
    EXPECT_EQ(Ids(P(2)->Domain), (std::vector<int>{12}));   // the duke was chosen first
    EXPECT_EQ(Ids(P(2)->Discard), (std::vector<int>{14}));
    EXPECT_EQ(P(2)->Points, 2);
    EXPECT_EQ(P(3)->Domain.size(), 1u);
    // One question is asked, and the players the card touches receive its effect without further
    // prompts.
    EXPECT_EQ(ui().Questions, 1);
}

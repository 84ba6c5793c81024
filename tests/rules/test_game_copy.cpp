// Copies of a running game and the look-ahead that plays them: a copy plays
// on without touching its game, copies play alike for the same seeds, a game
// that is not at a quiet point is not copied, and the look-ahead sees what a
// purchase leads to.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RulesTestFixture.h"
#include "ai/Intelligence.h"
#include "ai/Lookahead.h"
#include "app/ErrorReport.h"
#include "rules/CardEffect.h"
#include "rules/DirectNetwork.h"
#include "rules/Game.h"
#include "rules/GameCopy.h"
#include "rules/WorldDigest.h"

namespace {

// Text of the game's battle, read while the game is bound; tests compare it to show that a game is
// unchanged after its copies play, or that a copy matches its game. GameBinding takes a non-const
// game, hence the const_cast.
std::string Dump(const CGame& game) {
    GameBinding bind(const_cast<CGame&>(game));
    return DumpWorld(*game.world.Battle);
}

// World checksum of the game, taken while the game is bound; it compares a game with its twin or
// with a copy.
std::uint32_t Checksum(const CGame& game) {
    GameBinding bind(const_cast<CGame&>(game));
    return game.world.Checksum();
}

// The next draw of a generator, leaving the generator as it is.
std::uint32_t NextOf(const plat::Random& r) {
    // Drawing from a copy leaves r where it was, so equal next draws show that a generator has not
    // moved.
    plat::Random probe = r;
    return probe.Next();
}

// The card master and supply sets of the data folder, read once.
struct DataTables {
    CardTable cards;
    SupplyTable sets;
    // Empty when both files were read; SetUp fails every test when it holds text.
    std::string error;
};
const DataTables& Data() {
    // Function-local static: the files are read on the first call only, and every later test
    // shares the same tables.
    static const DataTables tables = [] {
        DataTables t;
        const std::string dir = std::string(VM_SOURCE_DIR) + "/data";
        // The supply sets are read only when the card master read returned 0, so an error from the
        // card master is not overwritten.
        if (ReadCardMaster(dir + "/CardDataMaster.csv", t.cards, &t.error) == 0)
            ReadSupplySets(dir + "/SupplyDataBase.csv", t.sets, &t.error);
        return t;
    }();
    return tables;
}

// Whole games of computer players with the real card master and profiles,
// each in a game object of its own (the rules alone: no lobby, no network).
class GameCopyTest : public RulesFixture {
protected:
    // Bounds every frame loop, so a game that never ends fails the test instead of hanging it.
    static constexpr int kFrameCap = 400000;

    // Profiles come from the data folder for every test. The pacing override set here is undone by
    // ClearOverrides in TearDown, so it does not outlive the test.
    void SetUp() override {
        RulesFixture::SetUp();
        ASSERT_TRUE(Data().error.empty()) << Data().error;
        CIntelligence::SetProfileFolder(std::string(VM_SOURCE_DIR) + "/data/AICharacters/");
        CIntelligence::SetPacingOverride(0, 0);
    }

    void TearDown() override {
        CIntelligence::ClearOverrides();
        RulesFixture::TearDown();
    }

    // Each game owns its world and generators, so several games can live side by side. The game is
    // bound for the whole setup.
    std::unique_ptr<CGame> NewGame(int players, int set, int seed) {
        auto g = std::make_unique<CGame>();
        // Quiet log: whole games of computer players would otherwise log every action.
        g->actionLog.SetQuiet(true);
        GameBinding bind(*g);
        CWorld& w = g->world;
        const SupplyTable& sets = Data().sets;
        // The world gets its own copy of the shared card table.
        w.CardData = Data().cards;
        StartRecord sr;
        sr.PlayerCount = players;
        sr.Seed = seed;
        sr.SupplySetNumber = set;
        // Supply sets are numbered from 1 and the table from 0, so set 13 reads sets[12]; its
        // first ten cards form the market.
        for (int i = 0; i < 10; ++i) sr.Market[i] = sets[static_cast<std::size_t>(set - 1)].Card[i];
        EvPack start;
        start.Kind = EVKIND::GAME_START;
        sr.ToText(start.Text);
        // The world is set to state 1 before StartGame; the "no game" case below sets this same
        // value on a running game to spoil it.
        w.State = 1;
        // Seeding the game's own computer generator makes the players choose alike for a seed,
        // which the twin and repeat checks rely on.
        g->cpuRandom.Seed(static_cast<std::uint32_t>(seed));
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(w.StartGame(start), 0);
        return g;
    }

    // Binding on each frame lets a test step two games in turn.
    static void Frame(CGame& g) {
        GameBinding bind(g);
        HeadlessFrame();
    }

    // False when there is no battle or the battle has reached state 2, the ended state.
    static bool Running(const CGame& g) { return g.world.Battle && g.world.Battle->State != 2; }

    // Frames until the game stands at the buy step of a computer player for
    // the (skip + 1)-th time, at a quiet point. The frames it took, or -1.
    static int PlayToBuyStep(CGame& g, int skip) {
        // Counting starts at 1, so the returned value is the number of frames played; a twin
        // stepped that many frames stands at the same point.
        for (int frames = 1; frames < kFrameCap && Running(g); ++frames) {
            Frame(g);
            const CBattle& b = *g.world.Battle;
            const CGamePlayer* p = b.CurrentPlayer;
            // skip-- is reached only when every other test holds (short-circuit), so only
            // qualifying frames count down. For example, skip 6 returns on the seventh buy step of
            // a computer player in intelligence state 3 at a copyable point.
            if (b.State == 1 && b.Phase == PHASE::BUY && p && p->Intelligence && p->Intelligence->State == 3 &&
                CopyRefusal(GameSource::Of(g)) == nullptr && skip-- == 0)
                return frames;
        }
        // Reached when the cap is hit or the game ends before that buy step.
        return -1;
    }

    // Stops when the game ends or the cap is hit; callers check Running afterwards.
    static void PlayToEnd(CGame& g) {
        for (int frames = 0; frames < kFrameCap && Running(g); ++frames) Frame(g);
    }
};

}  // namespace

TEST_F(GameCopyTest, CopyPlaysOnWithoutTouchingItsGame) {
    // Set 13 holds every attack: the copy's host answers defences, forced choices and curses.
    std::unique_ptr<CGame> game = NewGame(3, 13, 77);
    // Same players, set and seed as game: the twin is the reference that game must still match
    // after being copied.
    std::unique_ptr<CGame> twin = NewGame(3, 13, 77);
    // The seventh qualifying buy step, well into the game.
    const int frames = PlayToBuyStep(*game, 6);
    ASSERT_GT(frames, 0);
    for (int i = 0; i < frames; ++i) Frame(*twin);
    // The twin matches game frame for frame before any copy is made.
    ASSERT_EQ(Checksum(*game), Checksum(*twin));

    // Snapshot of everything the copies must leave alone: world text, both generators, the battle
    // seed and the error count.
    const std::string before = Dump(*game);
    const plat::Random cpuWas = game->cpuRandom;
    const plat::Random effectWas = game->effectRandom;
    const int seedWas = game->world.Battle->Seed;
    const int seat = game->world.Battle->CurrentPlayerNumber;
    const long long errorsWas = PeerInputReports();

    std::string why;
    // why receives the refusal reason when CloneGame returns null.
    std::unique_ptr<CGameCopy> copy = CloneGame(*game, &why);
    ASSERT_TRUE(copy) << why;
    EXPECT_EQ(Dump(copy->Game()), before) << "the copy is the game as it stands";
    // The copy is seen from the current seat with seed 4242, so its future differs from the
    // game's.
    copy->Determinize(seat, 4242);
    // All 12 turns are expected to be played within the second argument's limit.
    EXPECT_EQ(copy->PlayTurns(12, 100000), 12);
    EXPECT_FALSE(copy->Stalled());
    // A differing checksum shows that the copy really moved on.
    EXPECT_NE(copy->Checksum(), Checksum(*game));
    // A second copy plays to the end of its game.
    std::unique_ptr<CGameCopy> toEnd = CloneGame(*game);
    ASSERT_TRUE(toEnd);
    toEnd->Determinize(seat, 5);
    // Ten thousand turns are far more than a game lasts, so the copy must reach its end.
    toEnd->PlayTurns(10000, 1000000);
    EXPECT_TRUE(toEnd->Over());
    EXPECT_GE(toEnd->Winner(), 1);
    for (const CGameCopy* c : {copy.get(), toEnd.get()}) {
        // Neither copy had a request refused or dropped an event beyond what game had already
        // dropped.
        EXPECT_EQ(c->Network().Refused(), 0);
        EXPECT_EQ(c->Game().world.Battle->DroppedEvents, game->world.Battle->DroppedEvents);
    }
    EXPECT_EQ(PeerInputReports(), errorsWas) << "the copies reported no internal error";

    // The game is as it was: its world, its seed, its generators.
    EXPECT_EQ(Dump(*game), before);
    EXPECT_EQ(game->world.Battle->Seed, seedWas);
    // Generators are compared by their next draw, which NextOf takes without moving them.
    EXPECT_EQ(NextOf(game->cpuRandom), NextOf(cpuWas));
    EXPECT_EQ(NextOf(game->effectRandom), NextOf(effectWas));
    // The copies are released before game plays on, so nothing of theirs is alive during the rest
    // of the game.
    copy.reset();
    toEnd.reset();
    // And it plays on to the same end as its twin.
    PlayToEnd(*game);
    PlayToEnd(*twin);
    ASSERT_FALSE(Running(*game));
    // Same checksum, rounds and winner as the twin: the copies changed nothing game will do.
    EXPECT_EQ(Checksum(*game), Checksum(*twin));
    EXPECT_EQ(game->world.Battle->RoundCounter, twin->world.Battle->RoundCounter);
    EXPECT_EQ(game->world.Battle->FirstCrowned, twin->world.Battle->FirstCrowned);
    EXPECT_EQ(reports, 0) << lastReport;
}

TEST_F(GameCopyTest, CopiesPlayAlikeForTheSameSeeds) {
    std::unique_ptr<CGame> game = NewGame(4, 2, 31337);
    // The tenth qualifying buy step of a four-player game on set 2.
    ASSERT_GT(PlayToBuyStep(*game, 9), 0);
    const int seat = game->world.Battle->CurrentPlayerNumber;
    std::unique_ptr<CGameCopy> first = CloneGame(*game);
    ASSERT_TRUE(first);
    // A copy of a copy, taken before first plays, must behave as a copy of game itself.
    std::unique_ptr<CGameCopy> ofCopy = CloneGame(first->Game());   // before `first` plays
    std::unique_ptr<CGameCopy> again = CloneGame(*game);
    std::unique_ptr<CGameCopy> otherSeed = CloneGame(*game);
    ASSERT_TRUE(ofCopy && again && otherSeed);
    // Same seat and seed 777 for three copies; otherSeed differs only in its seed, 778.
    for (CGameCopy* c : {first.get(), ofCopy.get(), again.get()}) c->Determinize(seat, 777);
    otherSeed->Determinize(seat, 778);
    for (CGameCopy* c : {first.get(), ofCopy.get(), again.get(), otherSeed.get()}) c->PlayTurns(10, 100000);
    for (const CGameCopy* c : {ofCopy.get(), again.get()}) {
        EXPECT_EQ(c->Checksum(), first->Checksum());
        // Frames and turns match too, so the copies took the same path, not just reached the same
        // state.
        EXPECT_EQ(c->Frames(), first->Frames());
        EXPECT_EQ(c->TurnsEnded(), first->TurnsEnded());
        EXPECT_EQ(Dump(c->Game()), Dump(first->Game()));
    }
    EXPECT_NE(otherSeed->Checksum(), first->Checksum()) << "another seed deals other futures";
}

namespace {

// Two computer players on the fixture's cards, player 1 in its buy phase;
// their profile buys nothing and plays what it can.
class SmallGame : public RulesFixture {
protected:
    std::unique_ptr<CGame> Build(int points1, int points2, int coins) {
        // World() is read before the new game is bound and written after binding, so the new
        // game's world gets the fixture's card table.
        const CardTable cards = World().CardData;   // the fixture's
        auto g = std::make_unique<CGame>();
        g->actionLog.SetQuiet(true);
        GameBinding bind(*g);
        World().CardData = cards;
        CBattle& b = Start(2);
        // The buy phase of local turn 0 with 8 coins (in the calls here), so player 1 can afford
        // the city and the duke.
        b.PilesReady = 1;
        b.Phase = PHASE::BUY;
        b.Coins = coins;
        b.LocalTurn = 0;
        Fill(SLOT::CITY, CARDID::B02_CITY, 10);
        Fill(SLOT::DUKE, CARDID::B07_DUKE, 1);
        // Two each of three market cards; these are the cards the copy tests follow between piles.
        for (int id : {CARDID::C01_DONATION, CARDID::C02_HORSE, CARDID::C03_FOUNTAIN}) Put(b.MarketDeck, id, 2);
        const int points[2] = {points1, points2};
        for (int n = 1; n <= 2; ++n) {
            CGamePlayer* p = P(n);
            Put(p->Deck, CARDID::B01_VILLAGE, 6);
            Put(p->Deck, CARDID::B02_CITY, 4);
            Put(p->Hand, CARDID::B01_VILLAGE, 3);
            Put(p->Hand, CARDID::B02_CITY, 2);
            // The score token is set and CountPoints is called, so the points total follows it;
            // the duke tests choose who leads.
            p->Counter[TOKEN::SCORE] = points[n - 1];
            p->CountPoints();
            p->IsCPU = 1;
            p->Intelligence = std::make_unique<CIntelligence>(p);
            CIntelligence& ai = *p->Intelligence;
            ai.Battle = &b;
            // The profile used here buys nothing and plays what it can.
            ai.UseProfile({{"Main_Link_PR", {10, 0}}});
            // Only player 1 is in state 3, the state PlayToBuyStep also looks for; player 2 is
            // left in state 1.
            ai.State = n == 1 ? 3 : 1;
            ai.AnalyzeTurn();
        }
        return g;
    }

};

}  // namespace

TEST_F(SmallGame, NoCopyAwayFromAQuietPoint) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    // The unspoilt game copies, so each refusal below comes from its single spoil.
    ASSERT_EQ(CopyRefusal(GameSource::Of(*g)), nullptr);
    struct Case {
        const char* what;
        void (*spoil)(CGame&);
    };
    const Case cases[] = {
        {"a game record waits", [](CGame& g) { g.queues.Post(EVKIND::END_PHASE, 1, 1, -1); }},
        {"a delayed game record waits", [](CGame& g) { g.queues.PostDelayed(EVKIND::DRAW, 1, 1, 5); }},
        {"an effect waits for a choice", [](CGame& g) { g.world.Battle->UiLock = UILOCK::NO_BUY; }},
        {"a seat is asked", [](CGame& g) { g.world.AskedSeats[2] = ASKED::CHOICE; }},
        {"a card is on its way", [](CGame& g) { g.world.Players[0]->Intelligence->Waiting = 1; }},
        {"before the deal", [](CGame& g) { g.world.Battle->State = 0; }},
        {"after the end", [](CGame& g) { g.world.Battle->State = 2; }},
        {"no game", [](CGame& g) { g.world.State = 1; }},
    };
    // Each case builds a fresh game, so spoils never add up.
    for (const Case& c : cases) {
        std::unique_ptr<CGame> spoilt = Build(4, 4, 8);
        c.spoil(*spoilt);
        std::string why;
        EXPECT_EQ(CloneGame(*spoilt, &why), nullptr) << c.what;
        // A refusal always carries a reason.
        EXPECT_FALSE(why.empty()) << c.what;
        // The look-ahead returns -1 on a game it cannot copy, instead of choosing.
        EXPECT_EQ(LookaheadChoose(*spoilt, 1, {LookaheadOption{}}, LookaheadBudget{}, spoilt->cpuRandom), -1) << c.what;
    }
}

TEST_F(SmallGame, DeterminizingMovesOnlyWhatTheSeatCannotSee) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    CGamePlayer& other = *g->world.Players[1];
    // back() is the top of the deck; it and Hand[1] are marked as shown to all.
    other.Deck.back()->Status |= CARDSTATUS::KNOWN;   // shown to all: its top card
    other.Hand[1]->Status |= CARDSTATUS::KNOWN;
    std::unique_ptr<CGameCopy> copy = CloneGame(*g);
    ASSERT_TRUE(copy);
    const int seedWas = g->world.Battle->Seed;
    const plat::Random cpuWas = g->cpuRandom;
    // Determinized for seat 1, so player 2's unseen cards may move and seat 1's own deck order may
    // change.
    copy->Determinize(1, 99);
    const CWorld& w = copy->Game().world;
    const CGamePlayer& self = *w.Players[0];
    const CGamePlayer& them = *w.Players[1];
    auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Player 2's hand and deck are pooled, because unseen cards may move between them.
    std::vector<int> theirs = Serials(other.Hand), theirsNow = Serials(them.Hand);
    for (int s : Serials(other.Deck)) theirs.push_back(s);
    for (int s : Serials(them.Deck)) theirsNow.push_back(s);
    EXPECT_EQ(Serials(self.Hand), Serials(g->world.Players[0]->Hand)) << "its own hand stays";
    EXPECT_EQ(sorted(Serials(self.Deck)), sorted(Serials(g->world.Players[0]->Deck)));
    // Same cards but a new order: seat 1 cannot see its own deck order either.
    EXPECT_NE(Serials(self.Deck), Serials(g->world.Players[0]->Deck));
    EXPECT_EQ(sorted(theirsNow), sorted(theirs)) << "the other's cards stay in its hand and deck";
    // The hand is redealt but keeps its size.
    EXPECT_NE(Serials(them.Hand), Serials(other.Hand)) << "its hand is unknown";
    EXPECT_EQ(them.Hand.size(), other.Hand.size());
    // Known cards stay in place: the top of the deck and Hand[1].
    EXPECT_EQ(them.Deck.back()->Serial, other.Deck.back()->Serial) << "a known card stays";
    EXPECT_EQ(them.Hand[1]->Serial, other.Hand[1]->Serial);
    EXPECT_EQ(sorted(Serials(w.Battle->MarketDeck)), sorted(Serials(g->world.Battle->MarketDeck)));
    EXPECT_NE(w.Battle->Seed, seedWas);
    // The game's seed and generator are untouched by the copy's reseed.
    EXPECT_EQ(g->world.Battle->Seed, seedWas);
    EXPECT_EQ(NextOf(g->cpuRandom), NextOf(cpuWas));
    // The copies' cards are their own.
    EXPECT_NE(them.Hand[1].get(), other.Hand[1].get());
}

// Every card, player and link of a copy is the copy's own.
TEST_F(SmallGame, CopySharesNothingWithItsGame) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    {
        // Bound so that P and Put work on this game and not the fixture's.
        GameBinding bind(*g);
        CGamePlayer& p = *P(2);
        Put(p.Dependency, CARDID::B02_CITY, 2);
        Put(p.Exiled, CARDID::C02_HORSE);
        p.Exiled.back()->Status |= CARDSTATUS::KEPT;
        // A Keep link that crosses piles, from Dependency to Exiled.
        p.Dependency[1]->Keep = p.Exiled.back().get();
        Put(p.Used, CARDID::C01_DONATION, 2);
        p.Used[0]->Keep = p.Used[1].get();
        // Keep and Branch links within one pile, so the copy must remap pointers inside a pile
        // too.
        p.Used[0]->Branch = p.Used[1].get();
        p.Princess = Make(CARDID::P01_SELVETTA);
    }
    std::unique_ptr<CGameCopy> copy = CloneGame(*g);
    ASSERT_TRUE(copy);
    // Every card pointer in all piles, supply and princesses, sorted so that binary_search works.
    auto cardsOf = [](const CWorld& w) {
        std::vector<const CCard*> all;
        auto add = [&all](const Pile& pile) {
            for (const CardPtr& c : pile) all.push_back(c.get());
        };
        for (const PlayerPtr& p : w.Players) {
            for (const Pile* pile : {&p->Hand, &p->Used, &p->Deck, &p->Discard, &p->Exiled, &p->Dependency, &p->Domain})
                add(*pile);
            if (p->Princess) all.push_back(p->Princess.get());
        }
        add(w.Battle->MarketDeck);
        add(w.Battle->CursePile.Cards);
        for (const SupplyPile& s : w.Battle->Supply) add(s.Cards);
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<const CCard*> theirs = cardsOf(g->world);
    const std::vector<const CCard*> ours = cardsOf(copy->Game().world);
    ASSERT_EQ(ours.size(), theirs.size());
    // Null links count as the copy's own; any other link must point into the copy.
    auto ourOwn = [&ours](const CCard* c) { return c == nullptr || std::binary_search(ours.begin(), ours.end(), c); };
    for (const CCard* c : ours) {
        // No card object of the copy is found among the game's.
        EXPECT_FALSE(std::binary_search(theirs.begin(), theirs.end(), c)) << "card " << c->Serial;
        EXPECT_TRUE(ourOwn(c->Keep) && ourOwn(c->Branch)) << "links of card " << c->Serial;
    }
    const CGamePlayer& p = *copy->Game().world.Players[1];
    // The links are rebuilt onto the matching cards of the copy, not merely made non-null.
    ASSERT_NE(p.Dependency[1]->Keep, nullptr);
    EXPECT_EQ(p.Dependency[1]->Keep, p.Exiled.back().get());
    EXPECT_EQ(p.Used[0]->Branch, p.Used[1].get());
    const CWorld& w = copy->Game().world;
    for (const PlayerPtr& q : w.Players) {
        // The turn ring with two players: player 1's Next is Players[1] (player 2), and player 2's
        // is Players[0].
        EXPECT_EQ(q->Next, w.Players[q->PlayerNumber % 2].get());
        EXPECT_TRUE(q->IsCPU && q->Intelligence && q->Intelligence->Owner == q.get());
    }
    EXPECT_EQ(w.Battle->CurrentPlayer, w.Players[0].get());
    EXPECT_EQ(w.Battle->Network, w.Network());
    // The profile is carried into the copy's intelligence.
    EXPECT_TRUE(p.Intelligence->AI_Character_Data.count("Main_Link_PR"));
}

// The copy's host hands a game record back at once, after the relay's check,
// and answers the questions of attacks for its computer seats on the spot.
TEST_F(SmallGame, CopyHostsItself) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    // The city's Value11 is raised. The forced choice below is expected to give up Hand[2], the
    // third and last village.
    g->world.CardData[CARDID::B02_CITY]->Value11 = 5;
    CGamePlayer& victim = *g->world.Players[1];   // hand: three villages, two cities
    {
        GameBinding bind(*g);
        // Two castle walls are added after the villages and cities, at indices 5 and 6.
        Put(victim.Hand, CARDID::D01_CASTLEWALL, 2);
    }
    std::unique_ptr<CGameCopy> copy = CloneGame(*g);
    ASSERT_TRUE(copy);
    std::vector<EvPack> arrived;
    // The callback runs with the copy's game, so the records read are the copy's.
    copy->Run([&](CGame& c) {
        CDirectNetwork& net = copy->Network();
        auto request = [&net](int kind, int v0, int v1, int v2) {
            EvPack r;
            r.Value[0] = v0;
            r.Value[1] = v1;
            r.Value[2] = v2;
            return net.SendToHost(RelayCodeOf(kind), r);
        };
        // A buy for seat 1 is accepted (0); seat 3 does not exist in a two-player game, so its buy
        // is refused (-1).
        EXPECT_EQ(request(EVKIND::BUY, 1, SLOT::CITY, 3), 0);
        EXPECT_EQ(request(EVKIND::BUY, 3, SLOT::CITY, 3), -1) << "no seat 3";
        request(EVKIND::DEFENCE_QUERY, 1, 0, CARDID::A04_SOLDIER);
        request(EVKIND::FORCED_CHOICE_REQUEST, 2, FORCED::TERRITORY, 0);
        request(EVKIND::CURSE_REQUEST, 2, 0, 0);
        // Everything the host posted to the main queue in answer.
        for (const EvPack& r : c.queues.Queue(kMainQueue)) arrived.push_back(r);
    });
    std::vector<int> kinds;
    for (const EvPack& r : arrived) kinds.push_back(r.Kind);
    // Four accepted requests give six records: a forced choice answers with the discard and its
    // done record, and a curse answers with the gain and the answer record.
    const std::vector<int> expected = {EVKIND::BUY,       EVKIND::DEFENCE_RESULT, EVKIND::HAND_TO_DISCARD,
                                       EVKIND::FORCED_CHOICE_DONE, EVKIND::GAIN_CURSE, EVKIND::CURSE_ANSWER};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(arrived[0].Sender, 1);
    EXPECT_EQ(arrived[0].Value[1], SLOT::CITY);
    // Two walls in the defender's hand give the WALL2 defence.
    EXPECT_EQ(arrived[1].Value[2], DEFENCE::WALL2) << "two castle walls";
    EXPECT_EQ(arrived[1].Value[1], 0) << "the attacker is not asked";
    EXPECT_EQ(arrived[2].Value[0], 2);
    EXPECT_EQ(arrived[2].Value[1], victim.Hand[2]->Serial) << "the last of the least valued territories";
    // The curse answer carries -1 in Value[1].
    EXPECT_EQ(arrived[5].Value[1], -1);
    // One refused request (seat 3) and three answered questions: defence, forced choice and curse.
    EXPECT_EQ(copy->Network().Refused(), 1);
    EXPECT_EQ(copy->Network().Answered(), 3);
}

// The last duke is worth the most points of any purchase now, and buying it
// ends the game at once: the best-ranked player accedes. Behind, that is a
// loss that buying anything else avoids; ahead, it is the win.
TEST_F(SmallGame, LookaheadSeesWhereTheLastDukeLeads) {
    struct Case {
        int points1, points2;
        bool buysDuke;
    };
    // Behind 4 to 12, the duke would crown the opponent; ahead 12 to 4, it crowns player 1.
    for (const Case c : {Case{4, 12, false}, Case{12, 4, true}}) {
        std::unique_ptr<CGame> g = Build(c.points1, c.points2, 8);
        const std::vector<LookaheadOption> options = LookaheadBuyOptions(GameSource::Of(*g), 1);
        // With 8 coins, the options are the city, the duke and buying nothing.
        ASSERT_EQ(options.size(), 3u);   // the city, the duke, nothing
        const std::string before = Dump(*g);
        LookaheadBudget budget;
        budget.rollouts = 3;
        budget.horizonTurns = 6;
        // A fixed generator makes the choice repeatable; the repeat below uses a new generator
        // with the same seed.
        plat::Random cpu(11);
        LookaheadReport report;
        const int pick = LookaheadChoose(*g, 1, options, budget, cpu, &report);
        ASSERT_GE(pick, 0);
        EXPECT_EQ(options[static_cast<std::size_t>(pick)].slot == SLOT::DUKE, c.buysDuke) << "points " << c.points1;
        EXPECT_EQ(report.stalled, 0);
        EXPECT_EQ(report.rollouts, 3);
        // Choosing leaves the game untouched.
        EXPECT_EQ(Dump(*g), before);
        // The same game and generator choose alike.
        plat::Random cpuAgain(11);
        LookaheadReport again;
        EXPECT_EQ(LookaheadChoose(*g, 1, options, budget, cpuAgain, &again), pick);
        EXPECT_EQ(again.totals, report.totals);
    }
}

// The options the look-ahead tries: the profile's best few market and basic
// piles, every succession pile it can pay for, the princess it rates best,
// and buying nothing last; the rest in slot order.
TEST_F(SmallGame, CandidatesKeepTheProfilesBestAndEveryPoint) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    GameBinding bind(*g);
    const int market[4] = {CARDID::C01_DONATION, CARDID::C02_HORSE, CARDID::C03_FOUNTAIN, CARDID::C05_SWIDDEN};
    // Four market piles: the profile below weights horse 300, fountain 200 and donation 100, and
    // leaves swidden unwanted.
    for (int i = 0; i < 4; ++i) Fill(SLOT::MARKET_FIRST + i, market[i], 2);
    Fill(SLOT::ROYALMAID, CARDID::B05_ROYALMAID, 4);
    Fill(SLOT::COUNCILOR, CARDID::B06_COUNCILOR, 4);
    Fill(SLOT::PRINCESS_FIRST, CARDID::P01_SELVETTA, 1);
    Fill(SLOT::PRINCESS_FIRST + 1, CARDID::P02_TAMSIEL, 1);
    CIntelligence& ai = *P(1)->Intelligence;
    ai.UseProfile({{"Buy_C02_HORSE", {300, 2}}, {"Buy_C03_FOUNTAIN", {200, 2}}, {"Buy_C01_DONATION", {100, 2}},
                   {"Sec_Patient_NoLink", {-1000, 0}}});   // cards without links are bought at once
    ai.AnalyzeTurn();
    const GameSource source = GameSource::Of(*g);
    const std::vector<LookaheadOption> all = LookaheadBuyOptions(source, 1);
    // The last argument, 2, keeps two market piles: horse and fountain.
    const std::vector<LookaheadOption> kept = LookaheadCandidates(ai, source, 1, 2);
    ASSERT_GE(kept.size(), 2u);
    // Buying nothing is last, and the rest are checked for slot order.
    EXPECT_EQ(kept.back().slot, -1);
    std::vector<int> slots;
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) slots.push_back(kept[i].slot);
    EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
    auto has = [&](int slot) { return std::find(slots.begin(), slots.end(), slot) != slots.end(); };
    // Every succession pile its coins pay for.
    for (int slot : {SLOT::ROYALMAID, SLOT::COUNCILOR, SLOT::DUKE}) EXPECT_TRUE(has(slot)) << slot;
    // The two market piles the profile wants most, not the third nor the unwanted one.
    EXPECT_TRUE(has(SLOT::MARKET_FIRST + 1));
    EXPECT_TRUE(has(SLOT::MARKET_FIRST + 2));
    EXPECT_FALSE(has(SLOT::MARKET_FIRST));
    EXPECT_FALSE(has(SLOT::MARKET_FIRST + 3));
    // One princess, the one rated best.
    auto princess = [](int s) { return s >= SLOT::PRINCESS_FIRST; };
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), princess), 1);
    // On a tied score, the first princess is expected.
    const bool first = ai.PrincessScore(CARDID::P01_SELVETTA) >= ai.PrincessScore(CARDID::P02_TAMSIEL);
    EXPECT_TRUE(has(first ? SLOT::PRINCESS_FIRST : SLOT::PRINCESS_FIRST + 1));
    // Every option kept is one the rules allow.
    for (const LookaheadOption& o : kept) {
        auto same = [&](const LookaheadOption& a) { return a.slot == o.slot; };
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), same)) << o.slot;
    }
}

TEST_F(SmallGame, BudgetCutsRolloutsThenTheirLength) {
    std::unique_ptr<CGame> g = Build(4, 4, 8);
    const std::vector<LookaheadOption> options = LookaheadBuyOptions(GameSource::Of(*g), 1);
    struct Case {
        int maxTurns, rollouts, horizon;
    };
    // With 3 options, each case matches rollouts × horizon × options ≤ maxTurns, with rollouts cut
    // first: 4×5×3 = 60 fits in 1000; in 30, only 2×5×3 = 30 fits; in 6, one rollout with horizon
    // 2 gives 1×2×3 = 6.
    for (const Case c : {Case{1000, 4, 5}, Case{30, 2, 5}, Case{6, 1, 2}}) {
        LookaheadBudget budget;
        budget.rollouts = 4;
        budget.horizonTurns = 5;
        budget.maxTurns = c.maxTurns;
        LookaheadReport report;
        ASSERT_GE(LookaheadChoose(*g, 1, options, budget, g->cpuRandom, &report), 0);
        EXPECT_EQ(report.rollouts, c.rollouts) << c.maxTurns;
        EXPECT_EQ(report.horizonTurns, c.horizon) << c.maxTurns;
        // The turns stay within maxTurns, but never fall below one turn per option.
        EXPECT_LE(report.turns, std::max(c.maxTurns, static_cast<int>(options.size())));
    }
}

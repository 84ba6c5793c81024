// Desync diagnostics: the world digest's parts, the end-of-turn record that
// carries them through the relay, and what a machine does when another
// machine's checksum does not match (log line, game record line, one report).
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "RulesTestFixture.h"
#include "net/Packet.h"
#include "net/PacketKinds.h"
#include "rules/Network.h"
#include "rules/WorldDigest.h"
#include "rules/FixedNetwork.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// A connection to other machines, as far as the rules look at it.
class OtherMachines : public CFixedNetwork {
public:
    OtherMachines() : CFixedNetwork(Answers{true, false, false, 2, false}) {}
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The line of `text` that starts with `head`, or "".
std::string LineStarting(const std::string& text, const std::string& head) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) return line;
    return "";
}

std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

class DesyncDiagnostics : public RulesFixture {
protected:
    fs::path dir_, oldCwd_;

    void SetUp() override {
        RulesFixture::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "vm_desync_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);   // the game folder: reports go to its Log/
        plat::SetLogEnabled(true);
        plat::SetLogFile((dir_ / "log.txt").string());
    }

    void TearDown() override {
        plat::SetLogFile("");
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        RulesFixture::TearDown();
    }

    std::vector<fs::path> Reports() const {
        std::vector<fs::path> v;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_ / "Log", ec)) v.push_back(e.path());
        return v;
    }

    // Four seats with a card in every pile, a market, a supply and a curse pile.
    CBattle& SmallGame(int players = 4) {
        CBattle& b = Start(players);
        for (int i = 0; i < 10; ++i) b.MarketIds[i] = 20 + i;
        Put(b.MarketDeck, 21, 3);
        Fill(0, 20, 2);
        Fill(SLOT::CITY, 2, 3);
        Fill(SLOT::PRINCESS_FIRST, 50, 1);
        b.CursePile.CardId = 15;
        Put(b.CursePile.Cards, 15, 4);
        for (int n = 1; n <= players; ++n) {
            CGamePlayer* p = P(n);
            Put(p->Hand, 8, 2);
            Put(p->Used, 19);
            Put(p->Deck, 9, 3);
            Put(p->Discard, 10);
            Put(p->Exiled, 11);
            Put(p->Dependency, 12);
            Put(p->Domain, 13);
            p->Princess = Make(51);
            p->Points = 3;
        }
        return b;
    }
};

TEST_F(DesyncDiagnostics, MismatchNamesSeatTwoPilesAndWritesOneReport) {
    SetRecordEnabled(true);
    CurrentRecord().Entries.clear();
    CBattle& b = SmallGame(3);
    OtherMachines others;
    b.Network = &others;
    b.RoundCounter = 4;
    b.TurnCounter = 11;
    // Seat 1's machine ends its turn, carrying the world as the turn began;
    // it arrives here through the relay.
    b.NoteTurnStart();
    EvPack theirs = b.EndTurnRecord(1, 0, true);
    theirs.Sender = 1;
    EXPECT_EQ(b.VerifyChecksum(theirs), 0);

    // Our copy of seat 2 has a hand card in the discard pile.
    CGamePlayer* p2 = P(2);
    const CardPtr moved = p2->Hand.back();
    p2->Hand.pop_back();
    p2->Discard.push_back(moved);
    b.NoteTurnStart();   // and so our turn began
    Queues().PostRecord(kMainQueue, theirs);
    Drain(1);
    EXPECT_EQ(b.DesyncCount, 1);
    EXPECT_EQ(b.TurnCounter, 12);   // play goes on

    // Later mismatches, even with nonsense parts, are counted and logged only.
    EvPack nonsense = theirs;
    for (int i = 3; i < 32; ++i) nonsense.Value[i] = -7919 * i;
    EXPECT_EQ(b.VerifyChecksum(nonsense), -1);
    EXPECT_EQ(b.VerifyChecksum(nonsense), -1);
    EXPECT_EQ(b.DesyncCount, 3);
    EXPECT_EQ(reports, 0);   // nothing another machine sends opens a box

    const std::vector<fs::path> files = Reports();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Desync_\d{8}_\d{6}_01\.txt)")))
        << files[0];
    const std::string report = Slurp(files[0]);
    EXPECT_NE(report.find("end of the turn of seat 1: round 4, turn 11, carried by machine 1\n"), std::string::npos);
    EXPECT_NE(report.find("first differing part: seat 2 piles\n"), std::string::npos);
    // Every part with both values; only seat 2's piles differ.
    for (int part = 0; part < DIGEST::COUNT; ++part) {
        const std::string row = LineStarting(report, std::string(DigestPartName(part)) + " ");
        EXPECT_TRUE(std::regex_search(row, std::regex(R"( [0-9A-F]{8} +[0-9A-F]{8})"))) << row;
    }
    EXPECT_EQ(CountOf(report, " differs\n"), 1u);
    EXPECT_NE(LineStarting(report, "seat 2 piles ").find(" differs"), std::string::npos);
    // The local dump shows where the card is here.
    const std::string seat2 = report.substr(report.find("-- seat 2 --"));
    const std::string card = " " + std::to_string(moved->Serial) + ":" + std::to_string(moved->Id);
    EXPECT_NE(LineStarting(seat2, "discard (2):").find(card), std::string::npos) << seat2;
    EXPECT_EQ(LineStarting(seat2, "hand (1):").find(card), std::string::npos);

    // One log line per mismatch; the first names the turn, the part and the report.
    const std::string log = Slurp(dir_ / "log.txt");
    EXPECT_EQ(CountOf(log, "desync: "), 3u);
    const std::string first = LineStarting(log, "desync: ");
    EXPECT_NE(first.find("round 4 turn 11 seat 1 from machine 1: seat 2 piles differs"), std::string::npos) << first;
    EXPECT_NE(first.find("report Log/" + files[0].filename().string()), std::string::npos) << first;

    // One game record line per mismatch.
    std::vector<std::string> lines;
    for (const GameRecordEntry& e : CurrentRecord().Entries) {
        const std::string text = sjis::FromField(e.Text, sizeof e.Text);
        if (text.rfind("DESYNC", 0) == 0) lines.push_back(text);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("DESYNC R4 T11 P1 seat 2 piles ", 0), 0u) << lines[0];
}

// Each part follows what it covers and nothing else; what only the screen or
// the acting machine knows is in no part.
TEST_F(DesyncDiagnostics, EachPartReactsOnlyToWhatItCovers) {
    using DIGEST::SeatCounters;
    using DIGEST::SeatPiles;
    struct Case {
        const char* what;
        int part;   // -1: no part changes
        std::function<void(CBattle&)> change;
    };
    const Case cases[] = {
        {"market id", DIGEST::MARKET, [](CBattle& b) { b.MarketIds[4] = 33; }},
        {"market deck order", DIGEST::MARKET, [](CBattle& b) { std::swap(b.MarketDeck[0], b.MarketDeck[2]); }},
        {"taxed flag", DIGEST::SUPPLY, [](CBattle& b) { b.Supply[SLOT::CITY].Taxed = 1; }},
        {"market slot card", DIGEST::SUPPLY, [](CBattle& b) { b.Supply[0].Cards.pop_back(); }},
        {"princess pile", DIGEST::SUPPLY, [](CBattle& b) { b.Supply[SLOT::PRINCESS_FIRST].Cards.clear(); }},
        {"curse pile", DIGEST::SUPPLY, [](CBattle& b) { b.CursePile.Cards.pop_back(); }},
        {"coins", DIGEST::TURN, [](CBattle& b) { b.Coins += 2; }},
        {"links", DIGEST::TURN, [](CBattle& b) { b.Links = 3; }},
        {"turn counter", DIGEST::TURN, [](CBattle& b) { ++b.TurnCounter; }},
        {"round counter", DIGEST::TURN, [](CBattle& b) { ++b.RoundCounter; }},
        {"current player", DIGEST::TURN, [](CBattle& b) { b.CurrentPlayerNumber = 3; }},
        {"first crowned", DIGEST::TURN, [](CBattle& b) { b.FirstCrowned = 2; }},
        {"extension", DIGEST::TURN, [](CBattle& b) { b.Extension = 1; }},
        {"seat 1 hand to discard", SeatPiles(1),
         [](CBattle&) {
             P(1)->Discard.push_back(P(1)->Hand.back());
             P(1)->Hand.pop_back();
         }},
        {"seat 2 deck order", SeatPiles(2), [](CBattle&) { std::swap(P(2)->Deck[0], P(2)->Deck[1]); }},
        {"seat 2 used card state", SeatPiles(2), [](CBattle&) { P(2)->Used[0]->State |= 0x4; }},
        {"seat 3 kept card", SeatPiles(3), [](CBattle&) { P(3)->Dependency[0]->Keep = P(3)->Exiled[0].get(); }},
        {"seat 3 exiled card removed", SeatPiles(3), [](CBattle&) { P(3)->Exiled[0]->Status |= CARDSTATUS::REMOVED; }},
        {"seat 4 domain", SeatPiles(4), [](CBattle&) { P(4)->Domain.clear(); }},
        {"seat 1 points", SeatCounters(1), [](CBattle&) { P(1)->Points += 1; }},
        {"seat 2 mine counter", SeatCounters(2), [](CBattle&) { P(2)->Counter[TOKEN::MINE] += 2; }},
        {"seat 3 ability", SeatCounters(3), [](CBattle&) { P(3)->Ability |= ABILITY::SWIDDEN; }},
        {"seat 3 crowned", SeatCounters(3), [](CBattle&) { P(3)->Crowned = 1; }},
        {"seat 4 princess counter", SeatCounters(4), [](CBattle&) { P(4)->Princess->Counter += 1; }},
        {"seat 4 out of the game", SeatCounters(4), [](CBattle&) { P(4)->InGame = 0; }},
        {"known mark", SeatPiles(2), [](CBattle&) { P(2)->Deck[0]->Status |= CARDSTATUS::KNOWN; }},
        {"colony used this turn", SeatPiles(3), [](CBattle&) { P(3)->Dependency[0]->Status |= CARDSTATUS::USED_THIS_TURN; }},
        {"princess used this turn", SeatCounters(3), [](CBattle&) { P(3)->Ability |= ABILITY::PRINCESS_USED; }},
        {"tax exemption", SeatCounters(2), [](CBattle&) { P(2)->Ability |= ABILITY::NO_TAX; }},
        {"phase", -1, [](CBattle& b) { b.Phase = PHASE::END; }},
        {"computer player", -1, [](CBattle&) { P(4)->IsCPU = 1; }},
    };
    for (const Case& c : cases) {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        CBattle& b = SmallGame();
        const WorldDigest before = ComputeWorldDigest(b);
        c.change(b);
        const WorldDigest after = ComputeWorldDigest(b);
        for (int part = 0; part < DIGEST::COUNT; ++part) {
            const auto k = static_cast<std::size_t>(part);
            EXPECT_NE(after.Parts[k], 0u);
            EXPECT_EQ(after.Parts[k] != before.Parts[k], part == c.part) << c.what << ": " << DigestPartName(part);
        }
        EXPECT_EQ(after.Whole() != before.Whole(), c.part >= 0) << c.what;
        EXPECT_EQ(b.Checksum(), after.Whole()) << c.what;
        EXPECT_EQ(FirstDifferingPart(before, after), c.part) << c.what;
    }
}

// The relay passes the parts on untouched, and the host's shape check of the
// end-of-turn request still accepts the record.
TEST_F(DesyncDiagnostics, EndTurnRecordCarriesItsPartsThroughTheRelay) {
    CBattle& b = SmallGame(2);
    b.NoteTurnStart();
    const std::uint32_t atStart = b.Checksum();
    P(2)->Points = 4;   // the turn goes on: what travels is its start
    const EvPack sent = b.EndTurnRecord(2, 1, true);
    EXPECT_EQ(static_cast<std::uint32_t>(sent.Value[DIGEST::kWholeValue]), atStart);
    net::Packet request = net::PacketFromRecord(sent);
    request.Kind = RelayCodeOf(EVKIND::END_TURN);
    request.Sender = 2;
    EXPECT_EQ(net::CheckRequest(request, net::RequestLimits{}), net::RequestFault::None);
    net::Packet relayed = request;
    relayed.Kind = net::RelayedKindOf(request.Kind);
    EvPack arrived;
    ASSERT_EQ(net::BuildArrivalRecord(relayed, &arrived), kMainQueue);
    EXPECT_EQ(arrived.Kind, EVKIND::END_TURN);
    for (int i = 0; i < DIGEST::kFirstPartValue + DIGEST::COUNT; ++i) EXPECT_EQ(arrived.Value[i], sent.Value[i]) << i;
    EXPECT_EQ(b.VerifyChecksum(arrived), 0);

    // Without the checksum nothing is carried, and nothing is compared.
    const EvPack bare = b.EndTurnRecord(2, 1, false);
    for (int i = DIGEST::kWholeValue; i < 32; ++i) EXPECT_EQ(bare.Value[i], 0) << i;
    P(1)->Points = 9;
    EXPECT_EQ(b.VerifyChecksum(bare), 0);
    EXPECT_EQ(b.DesyncCount, 0);
}

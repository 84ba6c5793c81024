// Two games in one process: a host and a guest, each a game object of its
// own, joined through an in-process carrier and played to the end by their
// computer players (two seats autoplayed, two computer seats on the host).
// Both machines apply the same records in the same order and end equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/Simulate.h"
#include "net/Lobby.h"
#include "net/LoopbackTransport.h"
#include "net/PacketKinds.h"
#include "net/RejoinTicket.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "record/GameRecord.h"
#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/EventKinds.h"
#include "rules/Game.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"

namespace {

constexpr int kFrameCap = 400000;

struct Machine {
    CGame game;
    CHeadlessRulesUi ui;
    net::CLobby* lobby = nullptr;
    bool host = false;
    bool playing = false;
    int startWhenReady = 2;   // the host starts once this many seats are ready
    Machine* peer = nullptr;  // the other machine, which plays on while this one waits
    int depth = 0;            // frames of this machine running (a wait inside a frame)
    int players = 4;
    long waitFrames = 0;

    Machine(bool isHost, const std::shared_ptr<net::LoopbackTransport>& carrier, const CardTable& cards,
            const SupplyTable& sets)
        : host(isHost) {
        game.ui = &ui;
        GameBinding bind(game);
        game.world.CardData = cards;
        game.world.SupplyDataBase = sets;
        game.actionLog.SetQuiet(true);
        auto owned = std::make_unique<net::CLobby>(game.world, game.queues,
                                                   std::make_unique<net::SharedLoopbackTransport>(carrier));
        lobby = owned.get();
        game.world.SetNetwork(std::move(owned));
        // A card effect waiting for the other machine (an attack's defence
        // query, a victim's choice) runs frames as the real game does: its
        // own world moves on inside the wait, and so does the other machine
        // (a whole frame, or one inside its own wait further up).
        ui.OnFrame = [this] {
            if (!peer || ++waitFrames > kFrameCap) return false;
            if (peer->depth == 0) {
                peer->Frame(players);
            } else {
                GameBinding other(peer->game);
                HeadlessGameFrame();
            }
            GameBinding bind(game);
            HeadlessGameFrame();
            return true;
        };
    }

    const CGamePlayer* Own() const {
        const int own = lobby->OwnPlayerNumber();
        for (const auto& p : game.world.Players)
            if (p && p->PlayerNumber == own) return p.get();
        return nullptr;
    }

    // The lobby screen's part (seat, ready, start) and then one frame of the game.
    void Frame(int seats) {
        players = seats;
        ++depth;
        FrameBody(seats);
        --depth;
    }

    void FrameBody(int players) {
        GameBinding bind(game);
        CWorld& w = game.world;
        if (w.State == 1) {
            const CGamePlayer* own = Own();
            if (own == nullptr && !game.queues.Contains(EVKIND::LOBBY_TAKE_SEAT))
                game.queues.Post(EVKIND::LOBBY_TAKE_SEAT, 1, 0, 0);
            if (own != nullptr && !own->Ready && !game.queues.Contains(EVKIND::LOBBY_READY))
                game.queues.Post(EVKIND::LOBBY_READY, 1, 0, 0);
            if (host) {
                w.PlayerCount = players;
                int ready = 0;
                for (const auto& p : w.Players) ready += (p && p->Ready) ? 1 : 0;
                if (ready >= startWhenReady && !game.queues.Contains(EVKIND::LOBBY_START)) game.queues.Post(EVKIND::LOBBY_START, 1, 0, 0);
            }
        }
        if (w.State == 2 && w.Battle && !playing) {
            // Each machine's own seat is played by its computer player, as --autoplay does.
            for (const auto& p : w.Players)
                if (p && p->PlayerNumber == lobby->OwnPlayerNumber()) w.MakeAutoplay(p.get());
            playing = true;
        }
        HeadlessGameFrame();
    }

    bool Over() const { return game.world.Battle && game.world.Battle->State == 2; }
};

class TwoGames : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetLogEnabled(false);
        std::string error;
        const std::string data = std::string(VM_SOURCE_DIR) + "/data";
        ASSERT_EQ(ReadCardMaster(data + "/CardDataMaster.csv", cards_, &error), 0) << error;
        ASSERT_EQ(ReadSupplySets(data + "/SupplyDataBase.csv", sets_, &error), 0) << error;
        CIntelligence::SetProfileFolder(data + "/AICharacters/");
        CIntelligence::SetPacingOverride(0, 0);
        recordWas_ = RecordEnabled();
        SetRecordEnabled(false);
        upnpWas_ = Cfg().USE_UPNP;
        Cfg().USE_UPNP = 0;
    }
    void TearDown() override {
        Cfg().USE_UPNP = upnpWas_;
        SetRecordEnabled(recordWas_);
        CIntelligence::ClearOverrides();
        plat::SetLogEnabled(true);
    }

    CardTable cards_;
    SupplyTable sets_;
    bool recordWas_ = true;
    int upnpWas_ = 0;
};

}  // namespace

TEST_F(TwoGames, HostAndGuestPlayWholeGamesAndEndEqual) {
    // The fourth game's computer players on seats 1 and 2 (the host's and the
    // guest's own) look ahead: their copies of the game change nothing that
    // the machines could disagree on. The last games use a supply of attacks
    // and defence cards (set 13: the castle wall against the scout and the
    // archer), so the guest's own seat shows walls from its hand.
    struct Case {
        int seed, look, set;
    };
    for (auto [seed, look, set] : {Case{11, 0, 0}, {4242, 0, 0}, {31337, 0, 0}, {77, 1, 0}, {11, 0, 13}, {5, 0, 13}}) {
        for (int n = 1; n <= 4; ++n) CIntelligence::SetLookaheadOverride(n, n <= 2 ? look : 0);
        auto carrier = std::make_shared<net::LoopbackTransport>();
        Machine host(true, carrier, cards_, sets_);
        Machine guest(false, carrier, cards_, sets_);
        host.peer = &guest;
        guest.peer = &host;
        host.game.cpuRandom.Seed(static_cast<std::uint32_t>(seed));
        guest.game.cpuRandom.Seed(static_cast<std::uint32_t>(seed) + 1u);
        {
            GameBinding bind(host.game);
            host.lobby->SetSeedOverride(seed);
            ASSERT_EQ(host.lobby->CreateLobby(0, "", ""), 0);
            if (set > 0) host.game.queues.Post(EVKIND::APPLY_SUPPLY_SET, set, 0, 0);
        }
        {
            GameBinding bind(guest.game);
            ASSERT_EQ(guest.lobby->JoinLobby("127.0.0.1", Cfg().UsingPortNumber, 0, ""), 0);
        }
        int frame = 0;
        for (; frame < kFrameCap && !(host.Over() && guest.Over()); ++frame) {
            host.Frame(4);
            guest.Frame(4);
        }
        ASSERT_LT(frame, kFrameCap) << "seed " << seed << ": the game did not end";
        const CBattle& hb = *host.game.world.Battle;
        const CBattle& gb = *guest.game.world.Battle;
        // Each end of turn carries its sender's checksum, which the other machine compares.
        EXPECT_EQ(hb.DesyncCount, 0) << "seed " << seed;
        EXPECT_EQ(gb.DesyncCount, 0) << "seed " << seed;
        EXPECT_EQ(hb.DroppedEvents, 0) << "seed " << seed;
        EXPECT_EQ(gb.DroppedEvents, 0) << "seed " << seed;
        EXPECT_EQ(host.game.world.Checksum(), guest.game.world.Checksum()) << "seed " << seed;
        EXPECT_EQ(hb.RoundCounter, gb.RoundCounter);
        EXPECT_EQ(hb.FirstCrowned, gb.FirstCrowned);
        EXPECT_GE(hb.RoundCounter, 3);
        if (look) {
            for (const Machine* m : {&host, &guest}) {
                const CGamePlayer* own = m->Own();
                ASSERT_NE(own, nullptr);
                ASSERT_NE(own->Intelligence, nullptr);
                EXPECT_GT(own->Intelligence->LookaheadChoices, 0) << (m->host ? "host" : "guest");
            }
        }
        // The same records, in the same order, on both machines.
        ASSERT_NE(host.game.world.Recording(), nullptr);
        ASSERT_NE(guest.game.world.Recording(), nullptr);
        const auto& hr = host.game.world.Recording()->Records;
        const auto& gr = guest.game.world.Recording()->Records;
        ASSERT_EQ(hr.size(), gr.size()) << "seed " << seed;
        for (std::size_t i = 0; i < hr.size(); ++i) {
            ASSERT_EQ(hr[i].Kind, gr[i].Kind) << "seed " << seed << " record " << i;
            ASSERT_EQ(hr[i].Sender, gr[i].Sender) << "seed " << seed << " record " << i;
            ASSERT_EQ(0, std::memcmp(hr[i].Value, gr[i].Value, sizeof hr[i].Value)) << "seed " << seed << " record " << i;
            ASSERT_EQ(0, std::memcmp(hr[i].Text, gr[i].Text, sizeof hr[i].Text)) << "seed " << seed << " record " << i;
        }
    }
}

// The two machines' worlds are apart: what one game does never shows in the other.
TEST_F(TwoGames, EachGameKeepsItsOwnWorldQueuesAndLog) {
    CGame a, b;
    {
        GameBinding bind(a);
        Queues().Post(EVKIND::LOBBY_READY, 1, 0, 0);
        World().PlayerCount = 3;
        {
            GameBinding inner(b);
            EXPECT_TRUE(Queues().Empty(kMainQueue));
            EXPECT_EQ(World().PlayerCount, 4);
            EXPECT_EQ(&World(), &b.world);
        }
        EXPECT_EQ(&World(), &a.world);
        EXPECT_EQ(&Queues(), &a.queues);
        EXPECT_EQ(&ActionLog(), &a.actionLog);
        EXPECT_EQ(&Save(), &a.save);
    }
    EXPECT_NE(&World(), &a.world);
    EXPECT_FALSE(a.queues.Empty(kMainQueue));
    EXPECT_EQ(a.world.PlayerCount, 3);
    EXPECT_EQ(b.world.PlayerCount, 4);
}

// A seat lost for good comes back only to its own player. Host, A and B play
// with the host letting players back; B's machine stops (its frames do not
// run) until the host has given its seat to a computer player; a stranger
// that asks for that seat with another token is refused; when B runs again
// it asks with its own token, gets the game so far, catches up and plays the
// seat again; the three machines end equal.
TEST_F(TwoGames, ALostSeatComesBackWithItsTokenOnly) {
    const int rejoinWas = Cfg().ALLOW_REJOIN;
    Cfg().ALLOW_REJOIN = 1;
    const std::string dir = ::testing::TempDir();
    auto carrier = std::make_shared<net::LoopbackTransport>();
    Machine host(true, carrier, cards_, sets_), a(false, carrier, cards_, sets_), b(false, carrier, cards_, sets_);
    net::NetTiming brisk;
    brisk.heartbeatMs = 40;
    brisk.gameTimeoutMs = 400;
    brisk.hostReconnectWindowMs = 100;
    brisk.guestReconnectDelayMs = 0;
    brisk.rejoinRetryMs = 0;
    brisk.sendRetryWaitMs = 0;
    int n = 0;
    for (Machine* m : {&host, &a, &b}) {
        m->lobby->Connection().SetTiming(brisk);
        // A ticket of another game at that path (an earlier run that stopped
        // midway) only makes the guest enter as a newcomer.
        m->lobby->SetRejoinTicketPath(dir + "/vm_rejoin_" + std::to_string(n++) + ".dat");
        m->game.cpuRandom.Seed(static_cast<std::uint32_t>(100 + n));
    }
    host.startWhenReady = 3;
    {
        GameBinding bind(host.game);
        host.lobby->SetSeedOverride(2024);
        ASSERT_EQ(host.lobby->CreateLobby(0, "", ""), 0);
    }
    // A holds a ticket left from another game of this host: it enters as a newcomer all the same.
    net::RejoinTicket stale;
    stale.host = plat::IPv4{{127, 0, 0, 1}};
    stale.port = Cfg().UsingPortNumber;
    stale.seat = 2;
    stale.token = 0x0123456789abcdefULL;
    ASSERT_EQ(net::SaveRejoinTicket(stale, dir + "/vm_rejoin_1.dat"), 0);
    for (Machine* g : {&a, &b}) {
        GameBinding bind(g->game);
        ASSERT_EQ(g->lobby->JoinLobby("127.0.0.1", Cfg().UsingPortNumber, 0, ""), 0);
    }
    auto round = [](const Machine& m) { return m.game.world.Battle ? m.game.world.Battle->RoundCounter : 0; };
    auto isCpu = [](Machine& m, int seat) {
        const CGamePlayer* p = m.game.world.FindPlayerD("test", __LINE__, seat, true);
        return p != nullptr && p->IsCPU != 0;
    };
    int frame = 0;
    for (; frame < kFrameCap && std::min({round(host), round(a), round(b)}) < 2; ++frame)
        for (Machine* m : {&host, &a, &b}) m->Frame(3);
    ASSERT_LT(frame, kFrameCap) << "the game did not reach its second round";
    const int seat = b.lobby->OwnPlayerNumber();
    ASSERT_TRUE(seat >= 1 && seat <= 4 && seat != host.lobby->OwnPlayerNumber()) << seat;
    EXPECT_FALSE(isCpu(host, seat));

    // B stops; the host and A play on and give its seat to a computer player.
    const int stopped = plat::GetNowCount();
    // (The frames are paced by the clock now: the waits of the connection are.)
    while (!(isCpu(host, seat) && isCpu(a, seat)) && plat::GetNowCount() - stopped < 5000) {
        for (Machine* m : {&host, &a}) m->Frame(3);
        plat::SleepMs(1);
    }
    ASSERT_TRUE(isCpu(host, seat)) << "the stopped machine's seat was not taken over";

    // A stranger with another token for that seat is refused.
    Machine stranger(false, carrier, cards_, sets_);
    const std::string forged = dir + "/vm_rejoin_forged.dat";
    stranger.lobby->SetRejoinTicketPath(forged);
    net::RejoinTicket ticket;
    ticket.host = plat::IPv4{{127, 0, 0, 1}};
    ticket.port = Cfg().UsingPortNumber;
    ticket.seat = seat;
    ticket.token = b.lobby->Connection().OwnToken() ^ 0x5a5a5a5aull;
    ASSERT_EQ(net::SaveRejoinTicket(ticket, forged), 0);
    {
        GameBinding bind(stranger.game);
        ASSERT_EQ(stranger.lobby->JoinLobby("127.0.0.1", Cfg().UsingPortNumber, 0, ""), 0);
    }
    for (int i = 0; i < 2000 && stranger.lobby->LastRefusal().empty(); ++i) {
        for (Machine* m : {&host, &a, &stranger}) m->Frame(3);
        plat::SleepMs(1);
    }
    EXPECT_EQ(stranger.lobby->LastRefusal(), net::RefusalText(net::kind::kRefuseRunning, 0));
    EXPECT_TRUE(isCpu(host, seat));
    net::RemoveRejoinTicket(forged);

    // B runs again: it finds the host gone from its connection, asks for its
    // seat with its token, catches up and plays the seat again.
    const int resumed = plat::GetNowCount();
    while ((isCpu(host, seat) || isCpu(a, seat) || isCpu(b, seat)) && plat::GetNowCount() - resumed < 10000) {
        for (Machine* m : {&host, &a, &b}) m->Frame(3);
        plat::SleepMs(1);
    }
    EXPECT_FALSE(isCpu(host, seat)) << "the seat was not handed back";
    EXPECT_FALSE(isCpu(a, seat));
    EXPECT_FALSE(isCpu(b, seat));

    for (frame = 0; frame < kFrameCap && !(host.Over() && a.Over() && b.Over()); ++frame)
        for (Machine* m : {&host, &a, &b}) m->Frame(3);
    ASSERT_LT(frame, kFrameCap) << "the game did not end";
    for (const Machine* m : {&a, &b}) {
        EXPECT_EQ(m->game.world.Checksum(), host.game.world.Checksum());
        EXPECT_EQ(m->game.world.Battle->DesyncCount, 0);
    }
    Cfg().ALLOW_REJOIN = rejoinWas;
    for (int i = 0; i < 3; ++i) net::RemoveRejoinTicket(dir + "/vm_rejoin_" + std::to_string(i) + ".dat");
}

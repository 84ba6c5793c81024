// Network play against machines that stop, stall or misbehave: heartbeats and
// the silence after which a machine is lost, the bounds on what connections
// can make the host do, and the turn deadline of matching rooms. The machines
// run in one process on an in-process carrier whose ends can be silenced.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RulesTestFixture.h"
#include "app/Config.h"
#include "app/MessageQueue.h"
#include "net/Lobby.h"
#include "net/LoopbackTransport.h"
#include "net/PacketKinds.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/FixedNetwork.h"
#include "rules/World.h"

namespace {

std::vector<std::string> g_boxes;
bool CaptureBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return false;
}

// One in-process carrier for every machine of a test. Each machine's port
// sees only the losses of the connections it opened or accepted, and a port
// can be silenced: what it sends then vanishes, as from a frozen machine.
struct Hub {
    net::LoopbackTransport carrier;
    std::map<int, class Port*> owner;
};

class Port : public net::INetTransport {
public:
    explicit Port(Hub& hub) : hub_(hub) {}
    bool mute = false;

    int Listen(int port) override { return hub_.carrier.Listen(port); }
    int StopListen() override { return hub_.carrier.StopListen(); }
    int Connect(const plat::IPv4& ip, int port, int timeoutMs) override {
        return Own(hub_.carrier.Connect(ip, port, timeoutMs));
    }
    int NextAccepted() override { return Own(hub_.carrier.NextAccepted()); }
    int NextLost() override {
        for (int h = hub_.carrier.NextLost(); h > 0; h = hub_.carrier.NextLost())
            if (auto it = hub_.owner.find(h); it != hub_.owner.end()) it->second->lost_.push_back(h);
        if (lost_.empty()) return -1;
        const int h = lost_.front();
        lost_.erase(lost_.begin());
        return h;
    }
    int DataLength(int h) override { return hub_.carrier.DataLength(h); }
    int Recv(int h, void* buf, int len) override { return hub_.carrier.Recv(h, buf, len); }
    int Send(int h, const void* buf, int len) override { return mute ? 0 : hub_.carrier.Send(h, buf, len); }
    int PeerIp(int h, plat::IPv4* ip) override { return hub_.carrier.PeerIp(h, ip); }
    int Close(int h) override { return hub_.carrier.Close(h); }

private:
    int Own(int h) {
        if (h > 0) hub_.owner[h] = this;
        return h;
    }
    Hub& hub_;
    std::vector<int> lost_;
};

// Short waits: a heartbeat every 40 ms, lost after 400 ms of silence.
net::NetTiming Brisk() {
    net::NetTiming t;
    t.sendRetryWaitMs = 0;
    t.hostReconnectWindowMs = 0;
    t.guestReconnectDelayMs = 0;
    t.kickWaitMs = 0;
    t.heartbeatMs = 40;
    t.gameTimeoutMs = 400;
    t.lobbyTimeoutMs = 400;
    t.enterTimeoutMs = 300;
    return t;
}

struct Machine {
    CWorld world;
    CMessageQueues queues;
    Port* port;
    net::CLobby lobby;

    explicit Machine(Hub& hub) : port(new Port(hub)), lobby(world, queues, std::unique_ptr<net::INetTransport>(port)) {
        lobby.Connection().SetTiming(Brisk());
        SupplySet set;
        set.Name = "基本セット";
        for (int i = 0; i < 10; ++i) set.Card[i] = static_cast<std::int16_t>(18 + i);
        world.SupplyDataBase.push_back(set);
    }
    net::CConnection& conn() { return lobby.Connection(); }
    bool Has(int kind) const {
        for (const EvPack& r : queues.Queue(kMainQueue))
            if (r.Kind == kind) return true;
        return false;
    }
    bool IsCpu(int seat) {
        const CGamePlayer* p = world.FindPlayerD("test", __LINE__, seat, true);
        return p != nullptr && p->PlayerNumber == seat && p->IsCPU;
    }
};

class NetLiveness : public ::testing::Test {
public:
    void SetUp() override {
        plat::SetMessageBoxHook(&CaptureBox);
        plat::SetLogEnabled(false);
        g_boxes.clear();
        savedUpnp_ = Cfg().USE_UPNP;
        Cfg().USE_UPNP = 0;
    }
    void TearDown() override {
        Cfg().USE_UPNP = savedUpnp_;
        plat::SetMessageBoxHook(nullptr);
        plat::SetLogEnabled(true);
    }
    // Runs the machines' frames until done() (true) or the limit (false).
    static bool Pump(const std::vector<Machine*>& ms, const std::function<bool()>& done, int limitMs = 3000) {
        const int start = plat::GetNowCount();
        while (plat::GetNowCount() - start < limitMs) {
            for (Machine* m : ms) {
                if (m->world.State == 1) m->lobby.LobbyStep();
                m->lobby.Service();
            }
            if (done()) return true;
            plat::SleepMs(2);
        }
        return false;
    }
    static void Run(const std::vector<Machine*>& ms, int limitMs) { Pump(ms, [] { return false; }, limitMs); }

    // The host opens its lobby; the guests join, enter and take seats 2, 3...
    void Seat(Machine& host, std::initializer_list<Machine*> guests, bool sit = true) {
        ASSERT_EQ(host.lobby.CreateLobby(0, "", ""), 0);
        host.queues.Clear(kMainQueue);
        std::vector<Machine*> all{&host};
        for (Machine* g : guests) {
            ASSERT_EQ(g->lobby.JoinLobby("127.0.0.1", 1, 0, ""), 0);
            all.push_back(g);
            ASSERT_TRUE(Pump({&host, g}, [&] { return g->conn().OwnHandleOnHost() > 0; }));
        }
        if (!sit) return;
        for (Machine* m : all) {
            m->queues.Post(EVKIND::LOBBY_TAKE_SEAT);
            ASSERT_TRUE(Pump(all, [&] { return m->lobby.OwnPlayerNumber() != net::kNoSeat; }));
        }
        ASSERT_TRUE(Pump(all, [&] {
            for (Machine* m : all)
                if (m->world.Players.size() != all.size()) return false;
            return true;
        }));
    }

    int savedUpnp_ = 0;
};

// In a game, an idle machine that still sends its heartbeats stays; a machine
// whose packets stop arriving is lost after the game's timeout, and a computer
// player takes its seat on every machine.
TEST_F(NetLiveness, SilentGuestLosesItsSeatIdleGuestKeepsIt) {
    Hub hub;
    Machine host(hub), a(hub), b(hub);
    Seat(host, {&a, &b});
    ASSERT_FALSE(HasFatalFailure());
    for (Machine* m : {&host, &a, &b}) {
        m->world.State = 2;  // a running game (the battle itself is not run here)
        m->queues.Clear(kMainQueue);
    }
    // Three timeouts without a single game packet: only heartbeats.
    Run({&host, &a, &b}, 1200);
    EXPECT_EQ(host.conn().Peers().size(), 3u);
    EXPECT_EQ(host.conn().Counters().silent, 0);
    EXPECT_EQ(a.conn().Counters().silent + b.conn().Counters().silent, 0);
    EXPECT_FALSE(host.IsCpu(3));

    b.port->mute = true;  // B's machine stops: nothing it sends arrives
    ASSERT_TRUE(Pump({&host, &a}, [&] { return host.IsCpu(3) && a.IsCpu(3); }));
    EXPECT_EQ(host.conn().Peers().size(), 2u);
    EXPECT_EQ(host.conn().Counters().silent, 1);
    EXPECT_FALSE(host.IsCpu(2));
    EXPECT_FALSE(a.Has(EVKIND::ABORT));  // A plays on
    EXPECT_TRUE(a.lobby.Active());
}

// A guest never waits for ever in the lobby: a host that falls silent or
// that sends nothing but garbage is left as a host that went away.
TEST_F(NetLiveness, GuestLeavesTheLobbyOfASilentOrGarblingHost) {
    struct Case {
        const char* reason;
        std::function<void(Machine& host, Machine& guest)> fault;
    };
    const Case cases[] = {
        {"silent", [](Machine& host, Machine&) { host.port->mute = true; }},
        {"garbage",
         [](Machine& host, Machine&) {
             net::Packet junk;
             junk.Kind = net::kind::kSettings;
             junk.Check = 12345;  // wrong
             const int toGuest = host.conn().Peers()[1].handle;
             for (int i = 0; i < 12; ++i) host.conn().Transport().Send(toGuest, &junk, net::kPacketSize);
         }},
    };
    for (const Case& c : cases) {
        Hub hub;
        Machine host(hub), guest(hub);
        Seat(host, {&guest}, false);
        ASSERT_FALSE(HasFatalFailure()) << c.reason;
        g_boxes.clear();
        Run({&host, &guest}, 100);
        EXPECT_EQ(guest.world.State, 1) << c.reason;
        c.fault(host, guest);
        ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.world.State == 0; })) << c.reason;
        EXPECT_EQ(guest.lobby.LeaveReason(), c.reason);
        EXPECT_FALSE(guest.lobby.Active()) << c.reason;
        EXPECT_TRUE(guest.Has(EVKIND::LOBBY_LEAVE)) << c.reason;
        ASSERT_FALSE(g_boxes.empty()) << c.reason;
        EXPECT_EQ(g_boxes.back(), "ホストが退出しました") << c.reason;
    }
}

// In a game, a guest whose host froze gets no answer on its reconnection
// either (the frozen machine's system still takes the connection): it leaves
// the game after that, instead of coming back to the host for ever.
TEST_F(NetLiveness, GuestLeavesTheGameOfAFrozenHost) {
    Hub hub;
    Machine host(hub), a(hub);
    Seat(host, {&a});
    ASSERT_FALSE(HasFatalFailure());
    for (Machine* m : {&host, &a}) {
        m->world.State = 2;
        m->queues.Clear(kMainQueue);
    }
    Run({&host, &a}, 100);
    host.port->mute = true;  // the host stops: it neither runs nor sends
    ASSERT_TRUE(Pump({&a}, [&] { return a.lobby.HostLost(); }));
    EXPECT_EQ(a.lobby.LeaveReason(), "silent");
    EXPECT_EQ(a.conn().Counters().silent, 2);  // the connection of the game, then the reconnection
    EXPECT_TRUE(a.Has(EVKIND::BACK_TO_TITLE));
}

// Connections beyond the room's players and four more make the oldest
// connection that has not entered give way (idle connections cannot keep a
// guest out); connections that do not enter hear nothing of the lobby, get
// no seat and are closed after the entry time; a guest that entered stays.
TEST_F(NetLiveness, ConnectionCapAndEntryTime) {
    Hub hub;
    Machine host(hub), guest(hub);
    net::NetTiming timing = Brisk();
    timing.enterTimeoutMs = 1000;
    host.conn().SetTiming(timing);
    Seat(host, {&guest});
    ASSERT_FALSE(HasFatalFailure());
    host.world.PlayerCount = 2;  // the cap: 2 + 4 connections, the host's own and the guest's among them
    Port stranger(hub);
    std::vector<int> handles;
    for (int i = 0; i < 6; ++i) handles.push_back(stranger.Connect(plat::IPv4{{127, 0, 0, 1}}, 1, 0));
    Run({&host, &guest}, 60);
    EXPECT_EQ(host.conn().Peers().size(), 6u);
    EXPECT_EQ(host.conn().Counters().refusedOverCap, 2);
    // A connection that has not entered asks for a seat: it gets none.
    net::Packet sit;
    sit.Kind = net::kind::kTakeSeat;
    sit.Sender = net::kNoSeat;
    net::Seal(&sit);
    EXPECT_EQ(stranger.Send(handles[0], &sit, net::kPacketSize), -1);  // the oldest two gave way
    EXPECT_EQ(stranger.Send(handles[1], &sit, net::kPacketSize), -1);
    ASSERT_EQ(stranger.Send(handles.back(), &sit, net::kPacketSize), 0);
    // The lobby's notices go on (a setting changes, a player gets ready).
    host.queues.Post(EVKIND::LOBBY_FEWER);
    guest.queues.Post(EVKIND::LOBBY_READY);
    Run({&host, &guest}, 100);
    int heard = 0;
    for (int h : handles) heard += std::max(stranger.DataLength(h), 0);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(host.world.Players.size(), 2u);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.conn().Peers().size() == 2; }));
    EXPECT_EQ(host.conn().Counters().expiredNotEntered, 4);
    EXPECT_TRUE(guest.lobby.Active());
    EXPECT_EQ(guest.world.Players.size(), 2u);
}

// A peer whose packets keep failing the checks is closed after a few, and
// so is one whose stream lost its alignment by a single stray byte (every
// later packet would fail) instead of being ignored for ever.
TEST_F(NetLiveness, FaultyAndMisalignedPeersAreClosed) {
    struct Case {
        const char* what;
        std::function<void(Machine& guest)> fault;
    };
    const Case cases[] = {
        {"garbage",
         [](Machine& g) {
             net::Packet junk;
             junk.Kind = 10;
             for (int i = 0; i < net::kMaxFaults + 1; ++i)
                 g.conn().Transport().Send(g.conn().ConnectionHandle(), &junk, net::kPacketSize);
         }},
        {"one stray byte",
         [](Machine& g) {
             const char stray = 7;
             g.conn().Transport().Send(g.conn().ConnectionHandle(), &stray, 1);
         }},
    };
    for (const Case& c : cases) {
        Hub hub;
        Machine host(hub), guest(hub);
        Seat(host, {&guest});
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        c.fault(guest);
        // The guest's heartbeats go on behind the fault.
        ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.conn().Peers().size() == 1; })) << c.what;
        EXPECT_EQ(host.conn().Counters().faulty, 1) << c.what;
        EXPECT_EQ(host.world.Players.size(), 1u) << c.what;
        ASSERT_TRUE(Pump({&host, &guest}, [&] { return !guest.lobby.Active(); })) << c.what;
    }
}

// An entry request again from a peer that is in changes nothing and makes
// the host tell nobody anything; a peer that sends them fast is closed.
TEST_F(NetLiveness, RepeatedEntriesRepeatNoNotices) {
    Hub hub;
    Machine host(hub), a(hub), b(hub);
    Seat(host, {&a, &b}, false);
    ASSERT_FALSE(HasFatalFailure());
    Run({&host, &a, &b}, 1100);  // the entries of the set-up are a second old
    const long long heardByB = b.conn().Counters().received;
    EvPack entry;
    entry.Value[0] = net::kProtocolVersion;
    ASSERT_EQ(a.conn().SendRecordToHost(net::kind::kEntry, entry), 0);
    Run({&host, &a, &b}, 100);
    EXPECT_EQ(b.conn().Counters().received, heardByB);
    EXPECT_EQ(host.conn().Peers().size(), 3u);
    for (int i = 0; i < net::kMaxEntriesPerSecond; ++i) a.conn().SendRecordToHost(net::kind::kEntry, entry);
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return host.conn().Peers().size() == 2 && b.conn().Peers().size() == 1; }));
    EXPECT_EQ(host.conn().Counters().flooding, 1);
}

// The silence settings: seconds, checked against their ranges like the others.
TEST(NetSettings, TimeoutsAndRejoinAreReadWithinTheirRanges) {
    char dir[] = "/tmp/vm_netsettings_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/" + kIniFileName;
    std::FILE* f = std::fopen(ini.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[MISC]\nIniVersionData=%d\n[OPTION]\nNET_TIMEOUT_GAME=1\nNET_TIMEOUT_LOBBY=45\nTURN_LIMIT=601\n"
                    "ALLOW_REJOIN=1\n", CConfig::kIniVersion);
    std::fclose(f);
    CConfig c;
    c.LoadConfig(dir);
    EXPECT_EQ(c.NET_TIMEOUT_GAME, 10);   // below 2: the default
    EXPECT_EQ(c.NET_TIMEOUT_LOBBY, 45);
    EXPECT_EQ(c.TURN_LIMIT, 0);          // above 600: the default
    EXPECT_EQ(c.ALLOW_REJOIN, 1);
    c.NET_TIMEOUT_GAME = 7;
    ASSERT_EQ(c.SaveConfig(), 0);
    CConfig again;
    again.LoadConfig(dir);
    EXPECT_EQ(again.NET_TIMEOUT_GAME, 7);
    std::filesystem::remove_all(dir);
}

// In a matching room the turn deadline kicks the seat that owes the decision:
// a victim asked for an answer, never the current player for it.
class RecordingKicks : public CFixedNetwork {
public:
    RecordingKicks() : CFixedNetwork(Answers{true, true, false, 1, true}) {}
    std::vector<int> kicked;
    void DisconnectPlayer(int player) override { kicked.push_back(player); }
};

using NetDeadline = RulesFixture;

TEST_F(NetDeadline, OnlyTheSeatThatOwesTheDecisionIsKicked) {
    CBattle& b = Start(4);
    RecordingKicks net;
    b.Network = &net;
    CWorld& w = World();
    w.MatchingRoom = 1;
    b.CurrentPlayerNumber = 1;
    b.LocalTurn = 0;
    w.MakeCpu(w.FindPlayerD("test", __LINE__, 4));
    // Seat 3 owes a defence, seat 4 (a computer) a forced choice.
    w.AskedSeats[3] = ASKED::DEFENCE;
    w.AskedSeats[4] = ASKED::CHOICE;
    b.Deadline = plat::GetNowCount() - 1;
    b.sub_TimeCount();
    EXPECT_EQ(net.kicked, std::vector<int>{3});
    EXPECT_NE(b.Deadline, 0);  // the current player has time again
    // Nobody else owes anything: the current player's own deadline.
    std::fill(std::begin(w.AskedSeats), std::end(w.AskedSeats), 0);
    net.kicked.clear();
    b.Deadline = plat::GetNowCount() - 1;
    b.sub_TimeCount();
    EXPECT_EQ(net.kicked, std::vector<int>{1});
    EXPECT_EQ(b.Deadline, 0);
    b.Network = nullptr;
    w.MatchingRoom = 0;
}

}  // namespace

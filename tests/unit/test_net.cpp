// Network play: the packet's check value, the host's receive checks and relay
// rule over real sockets on 127.0.0.1, and the lobby's entry protocol.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/FileReader.h"
#include "RulesTestFixture.h"
#include "net/Connection.h"
#include "net/Lobby.h"
#include "net/Packet.h"
#include "net/PacketKinds.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "rules/EventKinds.h"
#include "rules/FixedNetwork.h"
#include "rules/GamePlayer.h"
#include "rules/MatchService.h"
#include "rules/RulesUi.h"
#include "rules/Battle.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace {

std::vector<std::string> g_boxes;
bool CaptureBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return false;
}

// A port of our own for each star, away from the game's default.
int NextPort() {
    static int next = 20000 + static_cast<int>(getpid() % 20000);
    return next++;
}

net::NetTiming FastTiming() {
    net::NetTiming t;
    t.sendRetryWaitMs = 0;
    t.hostReconnectWindowMs = 0;
    t.guestReconnectDelayMs = 0;
    t.kickWaitMs = 0;
    t.connectTimeoutMs = 1000;
    t.heartbeatMs = 0;  // the packets counted here are the test's own
    return t;
}

net::Packet Request(int kind, int sender, int v0 = 0, int v1 = 0, int v2 = 0) {
    net::Packet p;
    p.Kind = kind;
    p.Sender = sender;
    p.Value[0] = v0;
    p.Value[1] = v1;
    p.Value[2] = v2;
    net::Seal(&p);
    return p;
}

// ---------------------------------------------------------------------------

TEST(NetPacket, CheckValueCoversKindSenderAndFirstTwoValues) {
    net::Packet p = Request(90, 2, 2, 117, 1);
    ASSERT_TRUE(net::CheckMatches(p));
    struct Tamper {
        const char* what;
        std::function<void(net::Packet&)> change;
        bool detected;
    };
    const Tamper cases[] = {
        {"kind", [](net::Packet& q) { q.Kind = 91; }, true},
        {"sender", [](net::Packet& q) { q.Sender = 3; }, true},
        {"Value[0]", [](net::Packet& q) { q.Value[0] = 3; }, true},
        {"Value[1]", [](net::Packet& q) { q.Value[1] = 118; }, true},
        {"check", [](net::Packet& q) { q.Check ^= 1; }, true},
        // The protocol leaves the rest to the receivers' range checks.
        {"Value[2]", [](net::Packet& q) { q.Value[2] = 9; }, false},
        {"text", [](net::Packet& q) { q.Text[0] = 'x'; }, false},
    };
    for (const Tamper& t : cases) {
        net::Packet q = p;
        t.change(q);
        EXPECT_EQ(!net::CheckMatches(q), t.detected) << t.what;
    }
    // Wrapping arithmetic: extreme values give a stable, matching check.
    net::Packet big = Request(0x7fffffff, -0x7fffffff - 1, -0x7fffffff - 1, 0x7fffffff);
    EXPECT_TRUE(net::CheckMatches(big));
}

TEST(NetPacket, RelayRuleMatchesTheEventTable) {
    // Every request the rules raise (and the host does not answer itself)
    // arrives at the other machines as the kind the event table expects.
    for (const EventKindInfo& row : EventKindTable()) {
        if (row.relayCode < 0 || (row.flags & EVFLAG::HOST_ORIGINATED)) continue;
        EXPECT_EQ(net::RelayedKindOf(row.relayCode), row.arrivalKind) << row.name;
        net::Packet p = Request(row.arrivalKind, 1, 1, 1, 1);
        EvPack r;
        EXPECT_GE(net::BuildArrivalRecord(p, &r), 0) << row.name;
        EXPECT_EQ(r.Kind, row.kind) << row.name;
    }
    // Lobby requests, referee requests the host answers, and codes no kind
    // travels under (62 once reached the defence answer's arrival kind).
    for (int k : {9, 24, 59, 62, 66, 67, 68, 73, -1}) EXPECT_EQ(net::RelayedKindOf(k), 0) << k;
    net::Packet stray = Request(62, 1, 1, 1, 1);
    stray.Value[25] = 1;
    EXPECT_EQ(net::CheckRequest(stray, net::RequestLimits{}), net::RequestFault::UnknownKind);
}

TEST(NetPacket, ArrivalSpecials) {
    EvPack r;
    // 105 asking for a delay is applied in the order it came: a delay counted
    // on each machine's own clock would reorder the game's records.
    for (int delay : {4, -1, 2147483647}) {
        EXPECT_EQ(net::BuildArrivalRecord(Request(105, 1, 2, 3, delay), &r), kMainQueue);
        EXPECT_EQ(r.Kind, 41);
        EXPECT_EQ(r.Value[2], -1);
    }
    // 143 with Value[0] = 100 becomes view record 127 (Value[1], Value[2], -1).
    EXPECT_EQ(net::BuildArrivalRecord(Request(143, 1, 100, 7, 8), &r), kViewQueue);
    EXPECT_EQ(r.Kind, 127);
    EXPECT_EQ(r.Value[0], 7);
    EXPECT_EQ(r.Value[2], -1);
    // Held replies never expire.
    EXPECT_EQ(net::BuildArrivalRecord(Request(149, 1, 2), &r), kMainQueue);
    EXPECT_EQ(r.Lifetime, evpack::kNeverExpires);
    EXPECT_EQ(net::BuildArrivalRecord(Request(104, 1), &r), -1);
}

// A request whose text the host checks is a request that carries a text:
// its arrival must carry it too, or the other machines would show another
// notice than the machine that raised it.
TEST(NetPacket, RequestsWithTextArriveWithTheirText) {
    std::vector<int> checked;
    for (const EventKindInfo& row : EventKindTable()) {
        if (row.relayCode < 0 || (row.flags & EVFLAG::HOST_ORIGINATED)) continue;
        net::Packet p;
        p.Kind = row.relayCode;
        p.Sender = 1;
        for (std::int32_t& v : p.Value) v = 1;
        std::memset(p.Text, 'a', sizeof p.Text);
        if (net::CheckRequest(p, net::RequestLimits{}) != net::RequestFault::TextUnterminated) continue;
        checked.push_back(row.kind);
        p.Kind = row.arrivalKind;
        std::snprintf(p.Text, sizeof p.Text, "%s", "王都に知らせが届きました");
        EvPack r;
        ASSERT_GE(net::BuildArrivalRecord(p, &r), 0) << row.name;
        EXPECT_STREQ(r.Text, "王都に知らせが届きました") << row.name;
    }
    EXPECT_NE(std::find(checked.begin(), checked.end(), EVKIND::NOTICE), checked.end());
    // The notice keeps its values as well (pictures and their count).
    net::Packet notice = Request(136, 1, 2, 3, 4);
    notice.Value[9] = 7;
    std::snprintf(notice.Text, sizeof notice.Text, "%s", "x");
    EvPack r;
    ASSERT_EQ(net::BuildArrivalRecord(notice, &r), kMainQueue);
    EXPECT_EQ(r.Kind, EVKIND::NOTICE);
    EXPECT_EQ(r.Value[9], 7);
    EXPECT_STREQ(r.Text, "x");
}

TEST(NetPacket, QueueGrowsByHalfAndKeepsOrder) {
    net::PacketQueue q;
    EXPECT_EQ(q.Capacity(), 8);
    for (int i = 0; i < 5; ++i) q.Push(i, Request(10, 1, i));
    for (int i = 0; i < 3; ++i) q.Pop();  // wrap the ring before it grows
    for (int i = 5; i < 18; ++i) q.Push(i, Request(10, 1, i));  // 15 waiting: 8 -> 12 -> 18
    EXPECT_EQ(q.Capacity(), 18);
    for (int i = 3; i < 18; ++i) {
        ASSERT_FALSE(q.Empty());
        EXPECT_EQ(q.Front().handle, i);
        EXPECT_EQ(q.Front().packet.Value[0], i);
        q.Pop();
    }
    EXPECT_TRUE(q.Empty());
}

// ---------------------------------------------------------------------------
// A host and two guests in one process, through real sockets.

class NetStar : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetMessageBoxHook(&CaptureBox);
        plat::SetLogEnabled(false);
        g_boxes.clear();
        for (auto* c : {&host, &guestA, &guestB}) c->SetTiming(FastTiming());
        int port = 0;
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
            int p = NextPort();
            if (host.Host(p) == 0) port = p;
        }
        ASSERT_NE(port, 0);
        plat::IPv4 lo{{127, 0, 0, 1}};
        ASSERT_EQ(guestA.Join(lo, port), 0);
        ASSERT_EQ(guestB.Join(lo, port), 0);
        ASSERT_TRUE(PumpUntil([&] { return host.Peers().size() == 3; }));
        // Seats: the host's own client 1, A 2, B 3 (the lobby grants them
        // this way; here they are set directly).
        int seat = 1;
        for (net::PeerEntry& e : host.Peers()) {
            e.playerNumber = seat++;
            e.entered = 1;
        }
        host.SetOwnPlayerNumber(1);
        guestA.SetOwnPlayerNumber(2);
        guestB.SetOwnPlayerNumber(3);
    }
    void TearDown() override {
        plat::SetMessageBoxHook(nullptr);
        plat::SetLogEnabled(true);
    }

    bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
        const int start = plat::GetNowCount();
        while (plat::GetNowCount() - start < ms) {
            host.PumpServer();
            for (auto* c : {&host, &guestA, &guestB}) c->PumpClient();
            if (done()) return true;
            plat::SleepMs(1);
        }
        return false;
    }
    // Pumps for a short while so that anything on its way arrives.
    void Settle() { PumpUntil([] { return false; }, 60); }

    // Sends raw bytes from guest A, bypassing its own sealing.
    void RawFromA(const net::Packet& p) {
        ASSERT_EQ(guestA.Transport().Send(guestA.ConnectionHandle(), &p, net::kPacketSize), 0);
    }
    // The host's relay: every queued request goes out under its relayed kind.
    void RelayAll() {
        while (!host.ServerQueue().Empty()) {
            int k = net::RelayedKindOf(host.ServerQueue().Front().packet.Kind);
            if (k == 0)
                host.ServerQueue().Pop();
            else
                host.RelayFront(k);
        }
    }

    net::CConnection host, guestA, guestB;
};

// A "use a hand card" request (kind 10): player, card serial, count.
EvPack UseCard(int player, int serial, int count) {
    EvPack use;
    use.Value[0] = player;
    use.Value[1] = serial;
    use.Value[2] = count;
    return use;
}

TEST_F(NetStar, RelayReachesEveryoneButTheRequester) {
    EvPack use = UseCard(2, 117, 1);
    std::strcpy(use.Text, "hello");
    ASSERT_EQ(guestA.SendRecordToHost(10, use), 0);
    ASSERT_TRUE(PumpUntil([&] { return !host.ServerQueue().Empty(); }));
    EXPECT_EQ(host.ServerQueue().Front().packet.Sender, 2);
    RelayAll();
    ASSERT_TRUE(PumpUntil([&] { return !guestB.ClientQueue().Empty() && !host.ClientQueue().Empty(); }));
    Settle();
    for (auto* c : {&guestB, &host}) {
        ASSERT_EQ(c->ClientQueue().Size(), 1);
        const net::Packet& p = c->ClientQueue().Front().packet;
        EXPECT_EQ(p.Kind, 90);
        EXPECT_EQ(p.Sender, 2);
        EXPECT_EQ(p.Value[1], 117);
        EXPECT_STREQ(p.Text, "hello");
        EvPack r;
        EXPECT_EQ(net::BuildArrivalRecord(p, &r), kMainQueue);
        EXPECT_EQ(r.Kind, 25);
        EXPECT_EQ(r.Lifetime, evpack::kNeverExpires);
    }
    EXPECT_TRUE(guestA.ClientQueue().Empty());  // the requester already applied it

    // The host's own actions reach the others the same way, never itself.
    ASSERT_EQ(host.SendToHost(26, 1, 3, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return !host.ServerQueue().Empty(); }));
    RelayAll();
    ASSERT_TRUE(PumpUntil([&] { return guestA.ClientQueue().Size() == 1 && guestB.ClientQueue().Size() == 2; }));
    Settle();
    EXPECT_EQ(host.ClientQueue().Size(), 1);
    EXPECT_EQ(host.Counters().relayed, 2);
    EXPECT_EQ(host.Counters().Dropped(), 0);
}

TEST_F(NetStar, BadRequestsAreDroppedCountedAndNeverRelayed) {
    struct Bad {
        const char* what;
        net::Packet packet;
        long long net::NetCounters::*counter;
    };
    net::Packet tampered = Request(10, 2, 2, 117, 1);
    tampered.Value[1] = 118;  // altered after the check value was computed
    net::Packet unterminated = Request(19, 2);
    std::memset(unterminated.Text, 'a', sizeof unterminated.Text);
    net::Seal(&unterminated);
    const Bad cases[] = {
        {"wrong check value", tampered, &net::NetCounters::droppedCheck},
        {"spoofed sender", Request(10, 3, 3, 117, 1), &net::NetCounters::droppedSender},
        {"spectator's sender", Request(10, 9, 2, 117, 1), &net::NetCounters::droppedSender},
        {"unknown kind", Request(500, 2), &net::NetCounters::droppedKind},
        {"host-to-guest kind", Request(83, 2), &net::NetCounters::droppedKind},
        {"negative kind", Request(-5, 2), &net::NetCounters::droppedKind},
        {"player out of range", Request(26, 2, 7, 1), &net::NetCounters::droppedMalformed},
        {"slot out of range", Request(12, 2, 2, 20, 3), &net::NetCounters::droppedMalformed},
        {"serial out of range", Request(10, 2, 2, 0, 1), &net::NetCounters::droppedMalformed},
        {"phase out of range", Request(16, 2, 9, 2), &net::NetCounters::droppedMalformed},
        {"text without terminator", unterminated, &net::NetCounters::droppedMalformed},
    };
    for (const Bad& b : cases) {
        host.Peers()[1].faults = 0;  // one at a time: the limit on faulty peers is not tried here
        const net::NetCounters before = host.Counters();
        RawFromA(b.packet);
        ASSERT_TRUE(PumpUntil([&] { return host.Counters().Dropped() == before.Dropped() + 1; })) << b.what;
        EXPECT_EQ(host.Counters().*(b.counter), before.*(b.counter) + 1) << b.what;
        EXPECT_TRUE(host.ServerQueue().Empty()) << b.what;
    }
    // The bad check value is only logged: what a peer sends never opens a box.
    EXPECT_TRUE(g_boxes.empty());
    // A good request after all that still goes through, and nothing else was relayed.
    RawFromA(Request(10, 2, 2, 117, 1));
    ASSERT_TRUE(PumpUntil([&] { return !host.ServerQueue().Empty(); }));
    RelayAll();
    ASSERT_TRUE(PumpUntil([&] { return !guestB.ClientQueue().Empty(); }));
    Settle();
    EXPECT_EQ(guestB.ClientQueue().Size(), 1);
    EXPECT_EQ(guestB.ClientQueue().Front().packet.Kind, 90);
}

TEST_F(NetStar, GuestDropsWhatAHostNeverSends) {
    g_boxes.clear();
    net::PeerEntry& toB = host.Peers()[2];
    net::Packet asRequest = Request(10, 0, 2, 117, 1);        // a request kind, never sent to a guest
    net::Packet unknown = Request(104, 0);                    // not a kind at all
    net::Packet badSeat = Request(91, 2, 7, 5, 3);            // relayed kind with a player out of range
    for (const net::Packet& p : {asRequest, unknown, badSeat})
        ASSERT_EQ(host.Transport().Send(toB.handle, &p, net::kPacketSize), 0);
    ASSERT_TRUE(PumpUntil([&] { return guestB.Counters().Dropped() == 3; }));
    EXPECT_EQ(guestB.Counters().droppedKind, 2);
    EXPECT_EQ(guestB.Counters().droppedMalformed, 1);
    EXPECT_TRUE(guestB.ClientQueue().Empty());
    EXPECT_EQ(guestB.Mode(), 2);  // still playing
}

TEST_F(NetStar, RemovedPeerIsAnnouncedToEveryone) {
    const int handleOfA = host.Peers()[1].handle;
    guestA.Close();
    ASSERT_TRUE(PumpUntil([&] { return host.Peers().size() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return !guestB.ClientQueue().Empty() && !host.ClientQueue().Empty(); }));
    const net::Packet& p = guestB.ClientQueue().Front().packet;
    EXPECT_EQ(p.Kind, net::kind::kRemoved);
    EXPECT_EQ(p.Sender, handleOfA);
}

// A transport whose sends fail: for a while (a congested line), or for good
// (the connection is gone).
class FailingTransport : public net::INetTransport {
public:
    int failuresLeft = 0;   // sends that fail before they go through again
    bool gone = false;
    std::vector<int> attempts;  // Value[0] of every packet tried, in order
    std::vector<int> sent;      // Value[0] of every packet that went out

    int Listen(int) override { return 0; }
    int StopListen() override { return 0; }
    int Connect(const plat::IPv4&, int, int) override { return 5; }
    int NextAccepted() override { return -1; }
    int NextLost() override { return -1; }
    int DataLength(int) override { return 0; }
    int Recv(int, void*, int) override { return -1; }
    int Send(int, const void* buf, int) override {
        const int v0 = static_cast<const net::Packet*>(buf)->Value[0];
        attempts.push_back(v0);
        if (gone || failuresLeft > 0) {
            if (failuresLeft > 0) --failuresLeft;
            return -1;
        }
        sent.push_back(v0);
        return 0;
    }
    int PeerIp(int, plat::IPv4*) override { return 0; }
    int Close(int) override { return 0; }
    bool Gone(int) override { return gone; }
};

// A send that fails is tried again on the following frames, never inside
// one: ten attempts in all, the last after the retry wait, then the warning;
// later packets wait behind it and keep their order.
TEST(NetConnection, FailedSendsAreRetriedFrameByFrameThenGivenUp) {
    plat::SetMessageBoxHook(&CaptureBox);
    plat::SetLogEnabled(false);
    g_boxes.clear();
    auto owned = std::make_unique<FailingTransport>();
    FailingTransport& t = *owned;
    net::CConnection c(std::move(owned));
    net::NetTiming timing = FastTiming();
    timing.sendRetryWaitMs = 40;
    c.SetTiming(timing);
    ASSERT_EQ(c.Join(plat::IPv4{{127, 0, 0, 1}}, 1), 0);
    t.failuresLeft = 10;
    EXPECT_EQ(c.SendToHost(10, 1, 2, 3), 0);  // waiting, not lost
    EXPECT_EQ(c.SendToHost(10, 2, 2, 3), 0);  // behind the first
    EXPECT_EQ(c.Waiting(5), 2);
    EXPECT_EQ(t.attempts.size(), 1u);
    for (int frame = 0; frame < 8; ++frame) c.PumpClient();  // attempts 2..9, one per frame
    EXPECT_EQ(t.attempts.size(), 9u);
    c.PumpClient();  // the retry wait runs: no attempt in this frame
    EXPECT_EQ(t.attempts.size(), 9u);
    EXPECT_TRUE(g_boxes.empty());
    plat::SleepMs(60);
    c.PumpClient();  // the tenth attempt fails: the first packet is given up
    EXPECT_EQ(t.attempts.size(), 10u);
    EXPECT_EQ(c.Counters().sendFailures, 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("通信が正常に送信されませんでした。\nホストとの通信が切断されている可能性があります。"),
              std::string::npos);
    for (int frame = 0; frame < 3 && c.Waiting(5) > 0; ++frame) {
        plat::SleepMs(2);
        c.PumpClient();
    }
    EXPECT_EQ(t.sent, std::vector<int>{2});
    EXPECT_EQ(c.Waiting(5), 0);

    // A connection that is gone gets no second attempt and no warning.
    t.gone = true;
    t.attempts.clear();
    g_boxes.clear();
    EXPECT_EQ(c.SendToHost(10, 3, 2, 3), -1);
    c.PumpClient();
    EXPECT_EQ(t.attempts.size(), 1u);
    EXPECT_EQ(c.Counters().sendFailures, 2);
    EXPECT_EQ(c.Waiting(5), 0);
    EXPECT_TRUE(g_boxes.empty());

    c.Close();
    EXPECT_EQ(c.SendToHost(10, 1, 2, 3), -1);  // not connected
    plat::SetMessageBoxHook(nullptr);
    plat::SetLogEnabled(true);
}

// ---------------------------------------------------------------------------
// Lobbies: several machines in one process, each with its own world and queues.

struct Machine {
    CWorld world;
    CMessageQueues queues;
    net::CLobby lobby{world, queues};

    Machine() {
        lobby.Connection().SetTiming(FastTiming());
        SupplySet set;
        set.Name = "基本セット";
        for (int i = 0; i < 10; ++i) set.Card[i] = static_cast<std::int16_t>(18 + i);
        world.SupplyDataBase.push_back(set);
    }
    bool Has(int kind) const {
        for (const EvPack& r : queues.Queue(kMainQueue))
            if (r.Kind == kind) return true;
        return false;
    }
    const EvPack* Find(int kind) const {
        for (const EvPack& r : queues.Queue(kMainQueue))
            if (r.Kind == kind) return &r;
        return nullptr;
    }
    // The seats (Value[0]) of the records of a kind, in queue order.
    std::vector<int> Seats(int kind) const {
        std::vector<int> out;
        for (const EvPack& r : queues.Queue(kMainQueue))
            if (r.Kind == kind) out.push_back(r.Value[0]);
        return out;
    }
};

class NetLobby : public ::testing::Test {
public:
    void SetUp() override {
        plat::SetMessageBoxHook(&CaptureBox);
        plat::SetLogEnabled(false);
        g_boxes.clear();
        savedPort_ = Cfg().UsingPortNumber;
        savedUpnp_ = Cfg().USE_UPNP;
        Cfg().USE_UPNP = 0;
    }
    void TearDown() override {
        Cfg().UsingPortNumber = savedPort_;
        Cfg().USE_UPNP = savedUpnp_;
        plat::SetMessageBoxHook(nullptr);
        plat::SetLogEnabled(true);
    }
    // Opens the host's lobby on a free port; returns the port.
    int Open(Machine& host, int flags, const std::string& password) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            Cfg().UsingPortNumber = NextPort();
            if (host.lobby.CreateLobby(flags, "", password) == 0) {
                host.queues.Clear(kMainQueue);  // "lobby created" is the screen's
                return Cfg().UsingPortNumber;
            }
        }
        return 0;
    }
    static bool Pump(std::initializer_list<Machine*> ms, const std::function<bool()>& done, int limit = 3000) {
        const int start = plat::GetNowCount();
        while (plat::GetNowCount() - start < limit) {
            for (Machine* m : ms) {
                if (m->world.State == 1) m->lobby.LobbyStep();
                m->lobby.Service();
            }
            if (done()) return true;
            plat::SleepMs(1);
        }
        return false;
    }

    int OpenLobby(Machine& host) { return Open(host, 0, ""); }

    int savedPort_ = 0, savedUpnp_ = 0;
};

// An entry request as a client sends it, with the fields the checks read.
EvPack Entry(int version, const char* password, int matching) {
    EvPack r;
    sjis::ToField("Guest", r.Text, 32);
    sjis::ToField(password, r.Text + 64, 64);
    r.Value[0] = version;
    r.Value[2] = 1;
    r.Value[3] = matching;
    return r;
}

TEST_F(NetLobby, EntryRefusals) {
    Machine host;
    const int port = Open(host, 0, "secret");
    ASSERT_NE(port, 0);
    struct Case {
        const char* what;
        EvPack entry;
        std::function<void()> arrange;
        int reply;
        const char* text;
    };
    const Case cases[] = {
        {"version before password", Entry(net::kProtocolVersion - 1, "wrong", 0), [] {}, net::kind::kRefuseVersion,
         "バージョンが違います"},
        {"password", Entry(net::kProtocolVersion, "secreT", 0), [] {}, net::kind::kRefusePassword, "パスワードが違います"},
        {"running", Entry(net::kProtocolVersion, "secret", 0), [&] { host.world.State = 2; },
         net::kind::kRefuseRunning,
         "既にゲームが開始されています。\n（ゲーム中にこのメッセージを受け取った場合は、\nネットワークが遮断された可能性があります）"},
        {"ranked room by address", Entry(net::kProtocolVersion, "secret", 0), [&] { host.world.MatchingRoom = 1; },
         net::kind::kRefuseRanked, "ランクマッチのホストに\nこの方法で接続することは出来ません。"},
        {"full", Entry(net::kProtocolVersion, "secret", 1),
         [&] {
             host.world.MatchingRoom = 1;
             for (int seat = 1; seat <= 4; ++seat) host.world.AddPlayer("P", seat, 0, false);
         },
         net::kind::kRefuseFull, "ロビーの人数上限に達しました。\nもう一度接続して下さい"},
    };
    for (const Case& c : cases) {
        host.world.State = 1;
        host.world.MatchingRoom = 0;
        c.arrange();
        net::CConnection guest;
        guest.SetTiming(FastTiming());
        ASSERT_EQ(guest.Join(plat::IPv4{{127, 0, 0, 1}}, port), 0) << c.what;
        ASSERT_EQ(guest.SendRecordToHost(net::kind::kEntry, c.entry), 0) << c.what;
        net::Packet reply;
        ASSERT_TRUE(Pump({&host}, [&] {
            guest.PumpClient();
            for (; !guest.ClientQueue().Empty(); guest.ClientQueue().Pop()) {
                reply = guest.ClientQueue().Front().packet;
                if (reply.Kind >= net::kind::kRefuseVersion || reply.Kind == net::kind::kAccepted) return true;
            }
            return false;
        })) << c.what;
        EXPECT_EQ(reply.Kind, c.reply) << c.what;
        ASSERT_NE(net::RefusalText(reply.Kind, reply.Value[0]), nullptr) << c.what;
        EXPECT_STREQ(net::RefusalText(reply.Kind, reply.Value[0]), c.text) << c.what;
    }
    EXPECT_STREQ(net::RefusalText(net::kind::kRefusePassword, 1), "パスワード部屋はIP指定で入室できません。");
}

TEST_F(NetLobby, RefusedGuestLeavesTheLobby) {
    Machine host, guest;
    const int port = Open(host, 0, "secret");
    ASSERT_NE(port, 0);
    ASSERT_EQ(guest.lobby.JoinLobby("127.0.0.1", port, 0, "guess"), 0);
    EXPECT_EQ(guest.world.State, 1);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return !guest.lobby.LastRefusal().empty(); }));
    EXPECT_EQ(guest.lobby.LastRefusal(), "パスワードが違います");
    EXPECT_EQ(guest.world.State, 0);
    EXPECT_FALSE(guest.lobby.Active());
    EXPECT_TRUE(guest.Has(98));
    // The right password gets in.
    Machine second;
    ASSERT_EQ(second.lobby.JoinLobby("127.0.0.1", port, 0, "secret"), 0);
    ASSERT_TRUE(Pump({&host, &second}, [&] { return second.lobby.Connection().OwnHandleOnHost() > 0; }));
    EXPECT_TRUE(second.lobby.LastRefusal().empty());
}

// The host's deal notice, as its battle sends it once its piles are ready:
// until then the host holds the game's requests. Every machine gets it (it
// becomes the deal record), and the queues are left empty.
void DealForAll(NetLobby& t, Machine& host, std::initializer_list<Machine*> all) {
    host.lobby.SendDealNotice();
    ASSERT_TRUE(t.Pump(all, [&] {
        for (Machine* m : all)
            if (!m->Has(EVKIND::DEAL)) return false;
        return true;
    }));
    for (Machine* m : all) m->queues.Clear(kMainQueue);
}

// The host takes seat 1 and a guest joins and takes seat 2.
void SeatHostAndGuest(NetLobby& t, Machine& host, Machine& guest) {
    const int port = t.OpenLobby(host);
    ASSERT_NE(port, 0);
    ASSERT_EQ(guest.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    for (Machine* m : {&host, &guest}) {
        m->queues.Post(92);
        ASSERT_TRUE(t.Pump({&host, &guest}, [&] { return m->lobby.OwnPlayerNumber() != 9; }));
    }
}

// A guest asks for a seat until the grant reaches it (the command line and
// a slow machine ask again and again): the asks that cross the grant are
// late, not faulty, and never get the guest closed.
TEST_F(NetLobby, SeatAsksCrossingTheGrantAreNotFaults) {
    Machine host, guest;
    const int port = OpenLobby(host);
    ASSERT_NE(port, 0);
    ASSERT_EQ(guest.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.lobby.Connection().OwnHandleOnHost() > 0; }));
    // The host seats the guest; the guest, not yet told, asks again and again.
    ASSERT_EQ(guest.lobby.Connection().SendToHost(net::kind::kTakeSeat, 0, 0, 0), 0);
    auto seatedOnHost = [&] {
        for (const net::PeerEntry& e : host.lobby.Connection().Peers())
            if (e.entered && e.playerNumber != 9) return true;
        return false;
    };
    ASSERT_TRUE(Pump({&host}, seatedOnHost));
    ASSERT_EQ(guest.lobby.OwnPlayerNumber(), 9);
    for (int i = 0; i < 3 * net::kMaxFaults; ++i)
        ASSERT_EQ(guest.lobby.Connection().SendToHost(net::kind::kTakeSeat, 0, 0, 0), 0);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.lobby.OwnPlayerNumber() != 9; }));
    Pump({&host, &guest}, [] { return false; }, 100);
    EXPECT_TRUE(guest.lobby.Active());
    ASSERT_EQ(host.lobby.Connection().Peers().size(), 2u);
    for (const net::PeerEntry& e : host.lobby.Connection().Peers()) EXPECT_EQ(e.faults, 0);
}

// A ready request with value 1 ("be ready", what the command line and the
// offline item post, and may post again when an answer is slow) never takes a
// ready seat back; a plain one (the lobby button, Enter) toggles.
TEST_F(NetLobby, BeReadyRequestsRepeatWhileTheButtonToggles) {
    Machine host, guest;
    SeatHostAndGuest(*this, host, guest);
    ASSERT_FALSE(HasFatalFailure());
    auto ready = [&](Machine& m) {
        const CGamePlayer* p = m.world.FindPlayerD("test", __LINE__, 2, true);
        return p != nullptr && p->Ready != 0;
    };
    guest.queues.Post(93, 1);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return ready(host) && ready(guest); }));
    guest.queues.Post(93, 1);
    Pump({&host, &guest}, [] { return false; }, 100);
    EXPECT_TRUE(ready(host));
    EXPECT_TRUE(ready(guest));
    guest.queues.Post(93);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return !ready(host) && !ready(guest); }));
    guest.queues.Post(93, 1);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return ready(host) && ready(guest); }));
}

// Once a game of two has started, its requests wait at the host until the
// deal has gone out, so that every machine applies them to the dealt table.
// Then a request naming seat 3 is dropped and counted by the host and never
// relayed; seat 2 still goes through. A new lobby takes every seat again.
TEST_F(NetLobby, GameRequestsWaitForTheDealAndNameOnlyItsSeats) {
    Machine host, guest;
    SeatHostAndGuest(*this, host, guest);
    ASSERT_FALSE(HasFatalFailure());
    for (Machine* m : {&host, &guest}) m->queues.Post(93, 1);
    ASSERT_TRUE(Pump({&host, &guest}, [&] {
        if (host.world.Players.size() != 2) return false;
        for (const PlayerPtr& p : host.world.Players)
            if (!p->Ready) return false;
        return true;
    }));
    host.world.PlayerCount = 2;
    host.queues.Post(94);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.Has(24) && guest.Has(24); }));
    for (Machine* m : {&host, &guest}) {
        m->queues.Clear(kMainQueue);
        m->world.State = 2;  // the world takes it from here (not run in these tests)
    }
    ASSERT_EQ(guest.lobby.SendToHost(10, UseCard(2, 7, 1)), 0);
    Pump({&host, &guest}, [] { return false; }, 200);
    EXPECT_FALSE(host.Has(25));
    host.lobby.SendDealNotice();
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.Has(25) && guest.Has(EVKIND::DEAL); }));
    const auto& hostQueue = host.queues.Queue(kMainQueue);
    ASSERT_EQ(hostQueue.size(), 2u);
    EXPECT_EQ(hostQueue[0].Kind, EVKIND::DEAL);
    EXPECT_EQ(hostQueue[1].Kind, 25);
    EXPECT_EQ(hostQueue[1].Value[1], 7);
    for (Machine* m : {&host, &guest}) m->queues.Clear(kMainQueue);

    const net::NetCounters before = host.lobby.Connection().Counters();
    EvPack use = UseCard(3, 1, 1);
    ASSERT_EQ(guest.lobby.SendToHost(10, use), 0);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.lobby.Connection().Counters().Dropped() == before.Dropped() + 1; }));
    EXPECT_EQ(host.lobby.Connection().Counters().droppedMalformed, before.droppedMalformed + 1);
    use.Value[0] = 2;
    ASSERT_EQ(guest.lobby.SendToHost(10, use), 0);
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.Has(25); }));  // the sender keeps its own
    ASSERT_EQ(host.queues.Queue(kMainQueue).size(), 1u);
    EXPECT_EQ(host.Find(25)->Value[0], 2);

    host.lobby.Close();
    host.world.Reset();
    ASSERT_NE(OpenLobby(host), 0);
    EXPECT_EQ(host.lobby.Connection().Limits().playerLimit, 5);
}

// Host and two guests sit (seats 1, 2, 3), get ready and start; every
// machine gets the same start record. Leaves every machine in world state 2.
void SeatThreeAndStart(NetLobby& t, Machine& host, Machine& a, Machine& b) {
    std::initializer_list<Machine*> all = {&host, &a, &b};
    const int port = t.OpenLobby(host);
    ASSERT_NE(port, 0);
    host.lobby.SetSeedOverride(4242);
    ASSERT_EQ(a.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    ASSERT_EQ(b.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(t.Pump(all, [&] { return host.lobby.Connection().Peers().size() == 3; }));
    for (Machine* m : all) {
        m->queues.Post(92);
        ASSERT_TRUE(t.Pump(all, [&] { return m->lobby.OwnPlayerNumber() != 9; }));
    }
    ASSERT_TRUE(t.Pump(all, [&] {
        for (Machine* m : all)
            if (m->world.Players.size() != 3) return false;
        return true;
    }));
    EXPECT_EQ(host.lobby.OwnPlayerNumber(), 1);
    EXPECT_EQ(a.lobby.OwnPlayerNumber(), 2);
    EXPECT_EQ(b.lobby.OwnPlayerNumber(), 3);
    for (Machine* m : all)
        for (int n = 1; n <= 3; ++n) {
            CGamePlayer* p = m->world.FindPlayerD("test", __LINE__, n, true);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Handle, host.lobby.Connection().Peers()[n - 1].id);
        }
    // A start while someone is not ready is not sent.
    host.queues.Post(93);
    a.queues.Post(93);
    ASSERT_TRUE(t.Pump(all, [&] {
        int ready = 0;
        for (const PlayerPtr& p : b.world.Players) ready += p->Ready;
        return ready == 2;
    }));
    host.queues.Post(94);
    t.Pump(all, [] { return false; }, 50);
    EXPECT_FALSE(host.Has(EVKIND::GAME_START));
    b.queues.Post(93);
    ASSERT_TRUE(t.Pump(all, [&] {
        for (const PlayerPtr& p : host.world.Players)
            if (!p->Ready) return false;
        return true;
    }));
    host.queues.Post(94);
    ASSERT_TRUE(t.Pump(all, [&] { return host.Has(24) && a.Has(24) && b.Has(24); }));
    const StartRecord ref = StartRecord::FromText(host.Find(24)->Text);
    EXPECT_EQ(ref.Seed, 4242);
    EXPECT_GE(ref.FirstPlayer, 1);
    EXPECT_LE(ref.FirstPlayer, ref.PlayerCount);  // computer seats may start too
    EXPECT_EQ(ref.Market[0], 18);
    for (Machine* m : all) {
        const EvPack* start = m->Find(24);
        EXPECT_EQ(start->Lifetime, evpack::kNeverExpires);
        const StartRecord sr = StartRecord::FromText(start->Text);
        EXPECT_EQ(sr.FirstPlayer, ref.FirstPlayer);
        EXPECT_EQ(sr.PlayerCount, ref.PlayerCount);
        EXPECT_TRUE(m->Has(1));  // and the scene switch behind it
        m->queues.Clear(kMainQueue);
        m->world.State = 2;  // the world takes it from here (not run in these tests)
    }
    DealForAll(t, host, all);
}

// A guest that comes in after seats were taken learns them from the entry
// notices: every machine ends with the host's player list (numbers, names,
// ready and computer flags). Guests load the supply sets as the host does, so
// the set the host picks has the same name everywhere.
TEST_F(NetLobby, LateGuestKnowsEverySeatAndTheSupplySet) {
    const bool archive = std::filesystem::exists(std::string(VM_BINARY_DIR) + "/Zozerero.dat");
    const plat::ArchiveSettings savedArchive = plat::GetArchiveSettings();
    if (archive) {
        plat::ArchiveSettings settings;
        settings.key = kDefaultArchiveKey;
        settings.searchDirs = {VM_BINARY_DIR};
        plat::SetArchiveSettings(settings);
    }
    Machine host, a, b;
    std::initializer_list<Machine*> all = {&host, &a, &b};
    if (archive)
        for (Machine* m : all) m->world.SupplyDataBase.clear();  // each loads the real sets
    char savedName[sizeof Cfg().ProfileName];
    std::memcpy(savedName, Cfg().ProfileName, sizeof savedName);
    std::snprintf(Cfg().ProfileName, sizeof Cfg().ProfileName, "%s", "Host");
    const int port = OpenLobby(host);
    std::memcpy(Cfg().ProfileName, savedName, sizeof savedName);
    ASSERT_NE(port, 0);
    a.lobby.Connection().Reset("Alice");
    b.lobby.Connection().Reset("Bob");

    ASSERT_EQ(a.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    for (Machine* m : {&host, &a}) {
        m->queues.Post(92);
        ASSERT_TRUE(Pump({&host, &a}, [&] { return m->lobby.OwnPlayerNumber() != 9; }));
    }
    a.queues.Post(93);
    ASSERT_TRUE(Pump({&host, &a}, [&] {
        const CGamePlayer* p = host.world.FindPlayerD("test", __LINE__, 2, true);
        return p && p->Ready;
    }));
    if (archive) {
        ASSERT_GE(host.world.SupplyDataBase.size(), 2u);
        host.queues.Post(12, 2);
        ASSERT_TRUE(Pump({&host, &a}, [&] { return a.world.SupplySetNumber == 2; }));
    }
    // Bob comes in last, after seats 1 and 2 were taken.
    ASSERT_EQ(b.lobby.JoinLobby("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(Pump(all, [&] { return b.world.Players.size() == 2; }));
    b.queues.Post(92);
    ASSERT_TRUE(Pump(all, [&] {
        for (Machine* m : all)
            if (m->world.Players.size() != 3) return false;
        return true;
    }));
    const char* names[] = {"Host", "Alice", "Bob"};
    for (Machine* m : all) {
        for (int n = 1; n <= 3; ++n) {
            const CGamePlayer* p = m->world.FindPlayerD("test", __LINE__, n, true);
            const CGamePlayer* ref = host.world.FindPlayerD("test", __LINE__, n, true);
            ASSERT_NE(p, nullptr) << n;
            EXPECT_EQ(p->Name, names[n - 1]) << n << " on " << (m == &host ? "host" : m == &a ? "a" : "b");
            EXPECT_EQ(p->IsCPU, 0) << n;
            EXPECT_EQ(p->Ready, ref->Ready) << n;
            EXPECT_EQ(p->Handle, ref->Handle) << n;
        }
        EXPECT_EQ(m->world.FindPlayerD("test", __LINE__, 2, true)->Ready, 1);
    }
    EXPECT_EQ(b.lobby.RejectedRequests(), 0);
    if (archive) {
        EXPECT_STRNE(host.world.SupplySetName, "");
        for (Machine* m : {&a, &b}) {
            EXPECT_EQ(m->world.SupplySetNumber, 2);
            EXPECT_STREQ(m->world.SupplySetName, host.world.SupplySetName);
        }
    }
    plat::SetArchiveSettings(savedArchive);
}

// A defence query waits for the humans and completes when one of them leaves
// and a computer player takes the seat on every machine.
TEST_F(NetLobby, StartRelayAndSubstitution) {
    Machine host, a, b;
    std::initializer_list<Machine*> all = {&host, &a, &b};
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());

    // Player 2 attacks with A01 in its turn: the host asks the two other humans.
    host.world.Battle = std::make_unique<CBattle>(4242, nullptr);
    host.world.Battle->State = 1;   // dealt: the turns have begun
    host.world.Battle->CurrentPlayerNumber = 2;
    EvPack query;
    query.Value[0] = 2;
    query.Value[1] = 0;
    query.Value[2] = CARDID::A01_SCOUT;
    ASSERT_EQ(a.lobby.SendToHost(net::kind::kDefenceQuery, query), 0);
    ASSERT_TRUE(Pump(all, [&] { return host.Has(85) && b.Has(85); }));
    EXPECT_EQ(host.Find(85)->Value[1], CARDID::A01_SCOUT);
    EXPECT_FALSE(a.Has(85));
    // The host's human answers with one castle wall.
    EvPack answer;
    answer.Value[24] = 0x1;
    answer.Value[25] = 1;
    answer.Value[26] = 0;
    ASSERT_EQ(host.lobby.SendToHost(net::kind::kDefenceAnswer, answer), 0);
    // Every machine shows the wall, the defender's own too: the mark it
    // leaves on the card is part of the game.
    ASSERT_TRUE(Pump(all, [&] { return a.Has(80) && b.Has(80) && host.Has(80); }));
    EXPECT_FALSE(a.Has(83));  // player 3 has not answered yet
    // Player 3's machine goes away: a computer player takes seat 3 everywhere
    // and answers for it, so the attack resolves.
    b.lobby.Close();
    ASSERT_TRUE(Pump({&host, &a}, [&] { return a.Has(83) && host.Has(83); }));
    const EvPack* result = a.Find(83);
    EXPECT_EQ(result->Value[0], 1);
    EXPECT_EQ(result->Value[1], 0x1);
    EXPECT_EQ(result->Value[2], 0);
    EXPECT_EQ(result->Value[3], 0);
    for (Machine* m : {&host, &a}) {
        CGamePlayer* p3 = m->world.FindPlayerD("test", __LINE__, 3, true);
        ASSERT_NE(p3, nullptr);
        EXPECT_EQ(p3->IsCPU, 1);
    }
    EXPECT_NE(HeadlessRulesUi().LastText.find("が退出しました。\nCPUで代走を始めます..."), std::string::npos);
    EXPECT_EQ(host.lobby.Connection().Counters().Dropped(), 0);
}

// Requests a seated guest forges: acting for the current player, ending
// another's turn or the game, cursing outside its turn, refereed requests
// from a seat that did not attack, answers nobody asked for and answers out of
// range. The host relays none of them: no machine (the host's own included)
// receives any, and each is counted.
TEST_F(NetLobby, ForgedRequestsFromAGuestAreNotRelayed) {
    Machine host, a, b;
    std::initializer_list<Machine*> all = {&host, &a, &b};
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    host.world.Battle = std::make_unique<CBattle>(4242, nullptr);
    host.world.Battle->State = 1;   // dealt: the turns have begun
    host.world.Battle->CurrentPlayerNumber = 1;  // the host's own turn
    for (Machine* m : all) m->queues.Clear(kMainQueue);
    struct Forged {
        const char* what;
        int request;
        int v[4];
    };
    const Forged forged[] = {
        {"use the current player's card", 10, {1, 5, 1, 0}},
        {"buy for the current player", 12, {1, SLOT::CITY, 3, 0}},
        {"end a phase for another", 16, {0, 1, 0, 0}},
        {"end another's turn", 17, {1, 0, 0, 0}},
        {"end the game", 18, {2, 0, 0, 0}},
        {"curse a seat outside its turn", 33, {3, 0, 0, 0}},
        {"forced choice from a seat that did not attack", 68, {3, 1, 0, 0}},
        {"curse reveal from a seat that did not attack", 59, {3, 0, 0, 0}},
        {"defence query out of turn", 66, {2, 0, CARDID::A01_SCOUT, 0}},
        {"choice done nobody asked for", 69, {2, 0, 0, 0}},
        {"curse answer nobody asked for", 60, {2, 0, 0, 0}},
        {"defence answer nobody asked for", 67, {0, 0, 0, 0}},
    };
    const long long before = host.lobby.RejectedRequests();
    for (const Forged& f : forged) {
        EvPack r;
        for (int i = 0; i < 4; ++i) r.Value[i] = f.v[i];
        if (f.request == 67) r.Value[25] = 2;
        ASSERT_EQ(a.lobby.SendToHost(f.request, r), 0) << f.what;
    }
    ASSERT_TRUE(Pump(all, [&] {
        return host.lobby.RejectedRequests() - before == static_cast<long long>(std::size(forged));
    })) << host.lobby.RejectedRequests() - before;
    // A real attack by the host: seat 2 answers out of range, then for seat 3.
    EvPack query;
    query.Value[0] = 1;
    query.Value[2] = CARDID::A01_SCOUT;
    ASSERT_EQ(host.lobby.SendToHost(net::kind::kDefenceQuery, query), 0);
    ASSERT_TRUE(Pump(all, [&] { return a.Has(85) && b.Has(85); }));
    EvPack bad;
    bad.Value[24] = 0x3;  // two walls at once
    bad.Value[25] = 2;
    ASSERT_EQ(a.lobby.SendToHost(net::kind::kDefenceAnswer, bad), 0);
    bad.Value[24] = 0x1;
    bad.Value[25] = 3;  // names another seat
    ASSERT_EQ(a.lobby.SendToHost(net::kind::kDefenceAnswer, bad), 0);
    ASSERT_TRUE(Pump(all, [&] {
        return host.lobby.RejectedRequests() - before == static_cast<long long>(std::size(forged)) + 2;
    }));
    Pump(all, [] { return false; }, 100);
    for (Machine* m : all)
        for (int k : {EVKIND::USE_HAND_CARD, EVKIND::BUY, EVKIND::END_PHASE, EVKIND::END_TURN, EVKIND::GAME_END,
                      EVKIND::GAIN_CURSE, EVKIND::FORCED_CHOICE_REQUEST, EVKIND::CURSE_REQUEST,
                      EVKIND::FORCED_CHOICE_DONE, EVKIND::CURSE_ANSWER, EVKIND::DEFENCE_ANSWER, EVKIND::DEFENCE_RESULT})
            EXPECT_FALSE(m->Has(k)) << "kind " << k << " reached " << (m == &host ? "the host" : m == &a ? "a" : "b");
    EXPECT_TRUE(g_boxes.empty());
}

// A game record is applied on its raising machine too only when the relay
// hands it back: records sent at once by the host and two guests reach all
// three queues in one order, the relay's. One the host refuses is handed
// back as refused, so its sender stops waiting for it.
TEST_F(NetLobby, OwnRecordsComeBackInTheRelaysOrder) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    std::initializer_list<Machine*> all = {&host, &a, &b};
    const int code = RelayCodeOf(EVKIND::USE_HAND_CARD);
    ASSERT_EQ(a.lobby.SendToHost(code, UseCard(2, 1, 1)), 0);
    ASSERT_EQ(b.lobby.SendToHost(code, UseCard(3, 1, 1)), 0);
    EXPECT_EQ(a.lobby.OwnRecordsInFlight(), 1);
    EXPECT_FALSE(a.Has(EVKIND::USE_HAND_CARD));   // not before the relay
    // The host's own record is relayed and back in its queue at once.
    ASSERT_EQ(host.lobby.SendToHost(code, UseCard(1, 1, 1)), 0);
    EXPECT_EQ(host.lobby.OwnRecordsInFlight(), 0);
    EXPECT_EQ(host.Seats(EVKIND::USE_HAND_CARD), (std::vector<int>{1}));
    ASSERT_TRUE(Pump(all, [&] {
        for (Machine* m : all)
            if (m->Seats(EVKIND::USE_HAND_CARD).size() != 3) return false;
        return true;
    }));
    const std::vector<int> order = host.Seats(EVKIND::USE_HAND_CARD);
    for (Machine* m : all) {
        EXPECT_EQ(m->Seats(EVKIND::USE_HAND_CARD), order);
        EXPECT_EQ(m->lobby.OwnRecordsInFlight(), 0);
    }
    // A record for another machine's seat is refused, and its sender told so.
    host.world.Battle = std::make_unique<CBattle>(4242, nullptr);
    host.world.Battle->State = 1;   // dealt: the turns have begun
    host.world.Battle->CurrentPlayerNumber = 1;   // the host's own turn
    ASSERT_EQ(a.lobby.SendToHost(code, UseCard(1, 1, 1)), 0);
    EXPECT_EQ(a.lobby.OwnRecordsInFlight(), 1);
    ASSERT_TRUE(Pump(all, [&] { return a.lobby.OwnRecordsInFlight() == 0; }));
    // So is one whose values are out of range (a seat beyond the game's).
    ASSERT_EQ(a.lobby.SendToHost(code, UseCard(7, 1, 1)), 0);
    EXPECT_EQ(a.lobby.OwnRecordsInFlight(), 1);
    ASSERT_TRUE(Pump(all, [&] { return a.lobby.OwnRecordsInFlight() == 0; }));
    Pump(all, [] { return false; }, 20);
    for (Machine* m : all) EXPECT_EQ(m->Seats(EVKIND::USE_HAND_CARD).size(), 3u);
}

// A guest whose connection breaks during a game and who comes back within
// the host's window keeps its seat: nobody is told it left, the others play
// on meanwhile, and what was relayed to it while it was away reaches it.
TEST_F(NetLobby, ReconnectWithinTheWindowKeepsTheSeat) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    net::NetTiming slow = FastTiming();
    slow.hostReconnectWindowMs = 5000;
    host.lobby.Connection().SetTiming(slow);
    net::CConnection& ac = a.lobby.Connection();
    const int oldHandle = host.lobby.Connection().Peers()[1].handle;
    ac.Transport().Close(ac.ConnectionHandle());
    ASSERT_TRUE(Pump({&host, &b}, [&] { return host.lobby.Connection().Peers()[1].AwaitingReturn(); }));
    // While player 2 is away, player 3 plays: the host's frames go on.
    EvPack use = UseCard(3, 1, 1);
    ASSERT_EQ(b.lobby.SendToHost(10, use), 0);
    ASSERT_TRUE(Pump({&host, &b}, [&] { return host.Has(25); }, 1000));
    EXPECT_EQ(host.lobby.Connection().Waiting(oldHandle), 1);  // player 2's copy waits for it
    // Player 2 plays while it is cut off: its action waits for the new connection.
    use.Value[0] = 2;
    ASSERT_EQ(a.lobby.SendToHost(10, use), 0);
    EXPECT_EQ(ac.Waiting(ac.ConnectionHandle()), 1);
    // Player 2 comes back: it gets what it missed and its action goes out.
    // Every machine, the two senders included, has both in the relay's order.
    ASSERT_EQ(ac.ReconnectClient(), 0);
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return a.Seats(25).size() == 2 && b.Seats(25).size() == 2; }));
    EXPECT_FALSE(host.lobby.Connection().Peers()[1].AwaitingReturn());
    for (Machine* m : {&host, &a, &b}) EXPECT_EQ(m->Seats(25), (std::vector<int>{3, 2}));
    EXPECT_EQ(host.lobby.Connection().Peers().size(), 3u);
    EXPECT_EQ(host.lobby.Connection().Peers()[1].playerNumber, 2);
    for (Machine* m : {&host, &b}) {
        EXPECT_FALSE(m->Has(EVKIND::ABORT));
        EXPECT_EQ(m->world.FindPlayerD("test", __LINE__, 2, true)->IsCPU, 0);
    }
    EXPECT_EQ(host.lobby.Connection().Counters().Dropped(), 0);
    EXPECT_EQ(host.lobby.Connection().Counters().sendFailures, 0);
}

// A guest that does not come back loses its seat to a computer player once
// the window is over; nothing more is sent to its closed connection.
TEST_F(NetLobby, GuestGoneForGoodIsReplacedAfterTheWindow) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    net::NetTiming window = FastTiming();
    window.hostReconnectWindowMs = 300;
    host.lobby.Connection().SetTiming(window);
    const int goneHandle = host.lobby.Connection().Peers()[2].handle;
    b.lobby.Close();
    ASSERT_TRUE(Pump({&host, &a}, [&] { return host.lobby.Connection().Peers()[2].AwaitingReturn(); }));
    EXPECT_EQ(host.world.FindPlayerD("test", __LINE__, 3, true)->IsCPU, 0);  // not yet
    ASSERT_TRUE(Pump({&host, &a}, [&] {
        const CGamePlayer* onA = a.world.FindPlayerD("test", __LINE__, 3, true);
        return host.lobby.Connection().Peers().size() == 2 && onA && onA->IsCPU;
    }));
    EXPECT_EQ(host.world.FindPlayerD("test", __LINE__, 3, true)->IsCPU, 1);
    EXPECT_EQ(host.lobby.Connection().Waiting(goneHandle), 0);
    const long long failures = host.lobby.Connection().Counters().sendFailures;
    ASSERT_EQ(a.lobby.SendToHost(10, UseCard(2, 1, 1)), 0);
    ASSERT_TRUE(Pump({&host, &a}, [&] { return host.Has(25); }));
    EXPECT_EQ(host.lobby.Connection().Counters().sendFailures, failures);
}

// A guest whose host is gone in the middle of a game tries once more after
// the delay, then leaves the game: the message, every modal loop closed and
// back to the title.
TEST_F(NetLobby, GuestLeavesTheGameWhenTheHostIsGone) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    net::NetTiming delay = FastTiming();
    delay.guestReconnectDelayMs = 100;
    a.lobby.Connection().SetTiming(delay);
    host.lobby.Close();
    ASSERT_TRUE(Pump({&a}, [&] { return a.lobby.HostLost(); }));
    EXPECT_FALSE(a.lobby.Active());
    EXPECT_NE(HeadlessRulesUi().LastText.find("接続が切断されました。\nロビーに戻ります..."), std::string::npos);
    std::vector<int> kinds;
    for (const EvPack& r : a.queues.Queue(kMainQueue)) kinds.push_back(r.Kind);
    EXPECT_EQ(kinds, (std::vector<int>{EVKIND::ABORT, EVKIND::ABORT, EVKIND::ABORT, 2}));
}

// A kick leaves the kicked machine the kick wait to read its notice without
// holding the host's frames; then the seat goes to a computer player.
TEST_F(NetLobby, KickedGuestIsToldAndReplaced) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    net::NetTiming kick = FastTiming();
    kick.kickWaitMs = 300;
    host.lobby.Connection().SetTiming(kick);
    host.lobby.DisconnectPlayer(3);
    host.lobby.DisconnectPlayer(3);  // asked again while the first kick runs: one notice
    EXPECT_EQ(host.lobby.Connection().Peers().size(), 3u);
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return !b.lobby.LastRefusal().empty(); }));
    EXPECT_EQ(b.lobby.LastRefusal(), "ホストから切断されました。");
    EXPECT_FALSE(b.lobby.Active());
    EXPECT_TRUE(b.Has(2));
    EXPECT_EQ(host.world.FindPlayerD("test", __LINE__, 3, true)->IsCPU, 0);  // still within the wait
    ASSERT_TRUE(Pump({&host, &a}, [&] {
        const CGamePlayer* onA = a.world.FindPlayerD("test", __LINE__, 3, true);
        return host.lobby.Connection().Peers().size() == 2 && onA && onA->IsCPU;
    }));
    EXPECT_EQ(host.world.FindPlayerD("test", __LINE__, 3, true)->IsCPU, 1);
    int notices = 0;
    for (const std::string& text : g_boxes) notices += text == "ホストから切断されました。";
    EXPECT_EQ(notices, 1);
}

// The result report waits for every guest's acknowledgement.
class CountingService : public CNoMatchService {
public:
    int reports = 0;
    int StartResultReport(bool) override {
        ++reports;
        return 0;
    }
};

TEST_F(NetLobby, ResultReportWaitsForEveryAcknowledgement) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    auto service = std::make_unique<CountingService>();
    CountingService* counting = service.get();
    host.world.SetMatchService(std::move(service));
    host.world.Registered = 1;
    host.lobby.GameEnded();
    EXPECT_EQ(host.world.AckCountdown, 1200);
    EvPack ack;
    ASSERT_EQ(a.lobby.SendToHost(net::kind::kGameEndAck, ack), 0);
    Pump({&host, &a, &b}, [&] { return host.world.AnswerTable[2] == 1; });
    EXPECT_EQ(counting->reports, 0);  // player 3 has not acknowledged yet
    ASSERT_EQ(b.lobby.SendToHost(net::kind::kGameEndAck, ack), 0);
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return counting->reports == 1; }));
    EXPECT_EQ(host.world.AckCountdown, 0);
    // A late acknowledgement changes nothing.
    ASSERT_EQ(b.lobby.SendToHost(net::kind::kGameEndAck, ack), 0);
    Pump({&host, &a, &b}, [] { return false; }, 50);
    EXPECT_EQ(counting->reports, 1);
}

// What the game end sends from the host: the matching service's game id to
// every guest, and each seat's result notice to that seat's machine only.
TEST_F(NetLobby, GameIdAndResultNoticesReachTheGuests) {
    Machine host, a, b;
    SeatThreeAndStart(*this, host, a, b);
    ASSERT_FALSE(HasFatalFailure());
    char savedId[sizeof Save().GameId];
    std::memcpy(savedId, Save().GameId, sizeof savedId);
    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", "g-4711");
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return a.Has(EVKIND::GAME_ID) && b.Has(EVKIND::GAME_ID); }));
    EXPECT_STREQ(a.Find(EVKIND::GAME_ID)->Text, "g-4711");
    EXPECT_FALSE(host.Has(EVKIND::GAME_ID));  // the host has it already
    std::memcpy(Save().GameId, savedId, sizeof savedId);

    INetwork& net = host.lobby;
    EXPECT_EQ(net.SendResultNotice(2, 1510, 10, 3), 0);
    EXPECT_EQ(net.SendResultNotice(3, -1, 0, 0), 0);
    EXPECT_EQ(net.SendResultNotice(4, 1, 1, 1), -1);  // nobody plays seat 4
    ASSERT_TRUE(Pump({&host, &a, &b}, [&] { return a.Has(EVKIND::RESULT_NOTICE) && b.Has(EVKIND::RESULT_NOTICE); }));
    const EvPack* toA = a.Find(EVKIND::RESULT_NOTICE);
    EXPECT_EQ(toA->Value[0], 1510);
    EXPECT_EQ(toA->Value[1], 10);
    EXPECT_EQ(toA->Value[2], 3);
    EXPECT_EQ(toA->Lifetime, evpack::kNeverExpires);
    EXPECT_EQ(b.Find(EVKIND::RESULT_NOTICE)->Value[0], -1);
    EXPECT_FALSE(host.Has(EVKIND::RESULT_NOTICE));
    EXPECT_EQ(a.lobby.SendResultNotice(3, 1, 1, 1), -1);  // only the host tells results
}

// The rules' side of the result notices: once the service answered the
// host's report, every other human seat hears of its result (its own rank and
// rate when it has an account), and of no result when the service failed.
class RecordingHost : public CFixedNetwork {
public:
    RecordingHost() : CFixedNetwork(Answers{true, true, false, 1, true}) {}
    struct Notice {
        int player, numerator, denominator, rank;
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices;
    int SendResultNotice(int player, int numerator, int denominator, int rank) override {
        notices.push_back({player, numerator, denominator, rank});
        return 0;
    }
};

class AnsweringService : public CNoMatchService {
public:
    int status = 503;
    std::string ranks;
    int ResultStatus(std::string* usersRanks) override {
        if (usersRanks) *usersRanks = ranks;
        return status;
    }
};

using NetGameEnd = RulesFixture;

TEST_F(NetGameEnd, HostTellsEveryHumanSeatItsResult) {
    struct Case {
        const char* what;
        int status;
        const char* ranks;
        std::vector<RecordingHost::Notice> expected;
    };
    const Case cases[] = {
        {"ranked", 200, "9,2,1510,10,9,1,1620,10,9,3,1480,10,9,4,1000,10", {{2, 1620, 10, 1}}},
        {"service down", 503, "", {{2, -1, 0, 0}, {3, -1, 0, 0}}},
        {"empty list", 200, "", {{2, -1, 0, 0}, {3, -1, 0, 0}}},
    };
    const ProgressValues savedProgress = Save().Progress;
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        CBattle& b = Start(4);
        RecordingHost host;
        b.Network = &host;
        CWorld& w = World();
        w.MatchingRoom = 1;
        w.FindPlayerD("test", __LINE__, 2)->UserId = 77;  // seat 3 plays without an account
        w.MakeCpu(w.FindPlayerD("test", __LINE__, 4));
        auto service = std::make_unique<AnsweringService>();
        service->status = c.status;
        service->ranks = c.ranks;
        w.SetMatchService(std::move(service));
        b.State = 2;
        b.sub_ResultGame();
        EXPECT_EQ(host.notices, c.expected) << c.what;
        EXPECT_TRUE(b.Flags & BATTLEFLAG::RESULTS_FINISHED) << c.what;
        b.Network = nullptr;
    }
    Save().Progress = savedProgress;
}

// The host answers for computer seats.
TEST(NetReferee, ComputerSeatsAnswerByTheirHands) {
    CCardData wall, talisman, qunoichi, village, city, duke;
    wall.Id = CARDID::D01_CASTLEWALL;
    talisman.Id = CARDID::D03_TALISMAN;
    qunoichi.Id = CARDID::D04_QUNOICHI;
    village.Id = CARDID::B01_VILLAGE;
    village.Type = CARDTYPE::TERRITORY;
    village.Cost = 0;
    village.Value11 = 100;
    city.Id = CARDID::B02_CITY;
    city.Type = CARDTYPE::TERRITORY;
    city.Cost = 3;
    city.Value11 = 200;
    duke.Id = CARDID::B07_DUKE;
    duke.Type = CARDTYPE::SUCCESSION;
    duke.Cost = 8;
    int serial = 0;
    auto hand = [&](std::initializer_list<CCardData*> cards) {
        auto p = std::make_unique<CGamePlayer>();
        p->PlayerNumber = 3;
        for (CCardData* d : cards) {
            auto c = std::make_shared<CCard>();
            c->Serial = ++serial;
            c->Id = d->Id;
            c->Type = d->Type;
            c->Data = d;
            p->Hand.push_back(c);
        }
        return p;
    };
    CWorld world;
    CDefaultCpuReferee referee;
    struct Case {
        std::initializer_list<CCardData*> cards;
        int attack;
        int answer;
    };
    const Case cases[] = {
        {{&wall, &wall, &wall}, CARDID::A06_GUARDSMAN, 0x4},
        {{&wall, &wall, &wall, &wall, &wall, &wall}, CARDID::A01_SCOUT, 0x10},
        {{&village}, CARDID::A08_ARCHER, 0},
        {{&talisman, &qunoichi}, CARDID::A03_BEAST, 64},
        {{&qunoichi}, CARDID::A10_SAMURAI, 128},
        {{&qunoichi}, CARDID::A05_CHARMER, 0},
        {{&talisman, &wall}, CARDID::A07_CURSER, 64},
        {{&wall}, CARDID::A02_BUYOUT, 0},
    };
    for (const Case& c : cases) {
        auto p = hand(c.cards);
        EXPECT_EQ(referee.DefenceAnswer(world, *p, c.attack), c.answer) << "attack " << c.attack;
    }

    struct Raised : IEventRaiser {
        std::vector<std::array<int, 4>> events;
        void RaiseEvent(int kind, int v0, int v1, int v2) override { events.push_back({kind, v0, v1, v2}); }
    };
    // Mode 1: the territory of the smallest value 11 is discarded, then the choice is done.
    auto p = hand({&city, &village, &duke});
    Raised out;
    referee.ForcedChoice(world, *p, 1, out);
    ASSERT_EQ(out.events.size(), 2u);
    EXPECT_EQ(out.events[0], (std::array<int, 4>{EVKIND::HAND_TO_DISCARD, 3, p->Hand[1]->Serial, -1}));
    EXPECT_EQ(out.events[1][0], EVKIND::FORCED_CHOICE_DONE);
    // Mode 3 with nothing of cost 4 or 5: the hand is shown, then the answer.
    Raised none;
    referee.ForcedChoice(world, *p, 3, none);
    ASSERT_EQ(none.events.size(), 2u);
    EXPECT_EQ(none.events[0][0], EVKIND::REVEAL_HAND);
    EXPECT_EQ(none.events[1][0], EVKIND::FORCED_CHOICE_DONE);
    // A computer player without a curse takes one before it answers.
    Raised curse;
    referee.CurseReaction(world, *p, curse);
    ASSERT_EQ(curse.events.size(), 2u);
    EXPECT_EQ(curse.events[0][0], EVKIND::GAIN_CURSE);
    EXPECT_EQ(curse.events[1], (std::array<int, 4>{EVKIND::CURSE_ANSWER, 3, -1, -1}));
}

}  // namespace

// Joining by address: a host name is looked up and the lobby entered; an
// address nobody listens on, or a name nobody knows, fails with the message.
// The connecting indicator is shown while the join waits, and hidden after.
TEST_F(NetLobby, JoinByAddressLooksNamesUpAndReportsFailures) {
    Machine host;
    const int port = OpenLobby(host);
    ASSERT_NE(port, 0);
    struct Case {
        const char* what;
        const char* address;
        int port;
        int result;
    };
    const Case cases[] = {
        {"a host name", "localhost", port, 0},
        {"nobody listens", "127.0.0.1", NextPort(), -1},
        {"a name nobody knows", "nowhere.invalid", port, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine guest;
        std::vector<bool> shown;
        guest.lobby.Hooks().connecting = [&](bool on) { shown.push_back(on); };
        g_boxes.clear();
        EXPECT_EQ(guest.lobby.JoinLobby(c.address, c.port, 0, ""), c.result);
        EXPECT_EQ(shown, (std::vector<bool>{true, false}));
        if (c.result == 0) {
            EXPECT_TRUE(Pump({&host, &guest}, [&] { return guest.lobby.Connection().OwnHandleOnHost() != 0; }));
        } else {
            EXPECT_EQ(g_boxes, std::vector<std::string>{"接続に失敗しました。"});
            EXPECT_FALSE(guest.lobby.Active());
        }
    }
}

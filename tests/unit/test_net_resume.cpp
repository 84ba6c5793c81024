// A guest's connection that breaks in the middle of a game and comes back
// within the host's window: nothing that was on its way at the break is lost
// or doubled, the returning connection proves its seat with the token the
// host gave it, and what waits to be acknowledged is bounded. The host and
// the guest run in one process on an in-process carrier that can drop what
// it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/Connection.h"
#include "net/LoopbackTransport.h"
#include "net/PacketKinds.h"
#include "platform/Clock.h"
#include "platform/System.h"

namespace {

struct Game : net::IConnectionContext {
    bool running = true;
    std::vector<int> removedSeats;
    bool GameRunning() const override { return running; }
    bool MatchingRoom() const override { return false; }
    bool MatchingLobby() const override { return false; }
    void PeerRemoved(const net::PeerEntry& e, bool) override { removedSeats.push_back(e.playerNumber); }
    void AllConnectionsLost() override {}
};

constexpr std::uint64_t kToken = 0x1234567890ABCDEFull;
constexpr int kGuestKind = net::kind::kReady;     // a request whose Value[2] nobody reads
constexpr int kHostKind = net::kind::kSettings;   // a host notice, likewise

class NetResume : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetLogEnabled(false);
        net::NetTiming t;
        t.heartbeatMs = 20;
        t.hostReconnectWindowMs = 5000;
        t.guestReconnectDelayMs = 0;
        t.sendRetryWaitMs = 0;
        for (net::CConnection* c : {&host, &guest}) {
            c->SetTiming(t);
            c->SetContext(&game);
        }
        ASSERT_EQ(host.Host(net::kDefaultPort), 0);
        ASSERT_EQ(guest.Join(plat::IPv4{{127, 0, 0, 1}}, net::kDefaultPort), 0);
        ASSERT_TRUE(Pump([&] { return host.Peers().size() == 2; }));
        // Seats as the lobby gives them: the host's own client 1, the guest 2
        // with its token.
        host.Peers()[0].playerNumber = 1;
        host.Peers()[0].entered = 1;
        net::PeerEntry& g = host.Peers()[1];
        g.playerNumber = 2;
        g.entered = 1;
        g.token = kToken;
        host.SetOwnPlayerNumber(1);
        guest.SetOwnPlayerNumber(2);
        guest.SetOwnToken(kToken);
    }
    void TearDown() override { plat::SetLogEnabled(true); }

    // Runs the frames (the guest's only with `withGuest`), taking what
    // arrived, until done() or the limit.
    bool Pump(const std::function<bool()>& done, bool withGuest = true, int limitMs = 3000) {
        const int start = plat::GetNowCount();
        while (plat::GetNowCount() - start < limitMs) {
            host.PumpServer();
            host.PumpClient();
            if (withGuest) guest.PumpClient();
            Take(host.ServerQueue(), 2, &atHost);
            Take(guest.ClientQueue(), 0, &atGuest);
            if (done()) return true;
            plat::SleepMs(1);
        }
        return false;
    }
    static void Take(net::PacketQueue& q, int sender, std::vector<int>* into) {
        for (; !q.Empty(); q.Pop())
            if (q.Front().packet.Sender == sender) into->push_back(q.Front().packet.Value[2]);
    }
    // Numbered records each way: the guest's and the host's next `n`.
    void SendBoth(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(guest.SendToHost(kGuestKind, 0, 0, guestNext++), 0);
            ASSERT_EQ(host.SendToHandle(kHostKind, host.Peers()[1].handle, 0, 0, hostNext++), 0);
        }
    }
    // The break: what the carrier held both ways is dropped, and the guest's
    // end closes. The host notices it; the guest goes on as if it had not
    // yet (its sends fail and wait).
    void Cut() {
        std::vector<char> sink(1 << 20);
        for (int h : {guest.ConnectionHandle(), host.Peers()[1].handle})
            for (int n = carrier->DataLength(h); n > 0; n = carrier->DataLength(h)) carrier->Recv(h, sink.data(), n);
        carrier->Close(guest.ConnectionHandle());
    }
    void ExpectBounded() {
        const int h = host.Peers()[1].handle;
        for (int i = 0; i < net::kMaxUnacked + 10; ++i) {
            host.SendToHandle(kHostKind, h, 0, 0, i);
            ASSERT_LE(host.Unacked(h), net::kMaxUnacked);
        }
        ASSERT_TRUE(Pump([&] { return !game.removedSeats.empty(); }, false));
        EXPECT_EQ(game.removedSeats, std::vector<int>{2});
        EXPECT_EQ(host.Peers().size(), 1u);
        EXPECT_EQ(host.Counters().behind, 1);
        EXPECT_EQ(host.Unacked(h), 0);
    }
    static std::vector<int> Count(int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(i);
        return v;
    }

    std::shared_ptr<net::LoopbackTransport> carrier = std::make_shared<net::LoopbackTransport>();
    net::CConnection host{std::make_unique<net::SharedLoopbackTransport>(carrier)};
    net::CConnection guest{std::make_unique<net::SharedLoopbackTransport>(carrier)};
    Game game;
    std::vector<int> atHost, atGuest;
    int guestNext = 0, hostNext = 0;
};

// Records delivered and acknowledged, records on their way at the break
// (dropped by the carrier), and records sent while the guest is away: after
// the reconnection each side has every record of the other exactly once and
// in order. Strangers that name the seat without its token meanwhile get no
// seat and nothing of the game.
TEST_F(NetResume, BreakWithRecordsInFlightLosesAndDoublesNothing) {
    SendBoth(40);
    ASSERT_TRUE(Pump([&] { return atHost.size() == 40 && atGuest.size() == 40; }));
    ASSERT_TRUE(Pump([&] { return host.Unacked(host.Peers()[1].handle) == 0 && guest.Unacked(guest.ConnectionHandle()) == 0; }));
    SendBoth(30);   // not pumped: still in the carrier when it breaks
    Cut();
    SendBoth(20);   // while the guest is away
    ASSERT_TRUE(Pump([&] { return host.Peers()[1].AwaitingReturn(); }, false));
    EXPECT_EQ(host.Waiting(host.Peers()[1].handle), 20);
    EXPECT_EQ(guest.Waiting(guest.ConnectionHandle()), 20);

    struct Stranger {
        const char* what;
        int seat;
        std::uint64_t token;
    };
    const Stranger strangers[] = {{"no token", 2, 0}, {"wrong token", 2, kToken ^ 1}, {"another seat", 3, kToken}};
    for (const Stranger& s : strangers) {
        net::CConnection other{std::make_unique<net::SharedLoopbackTransport>(carrier)};
        ASSERT_EQ(other.Join(plat::IPv4{{127, 0, 0, 1}}, net::kDefaultPort), 0) << s.what;
        net::Packet ask;
        ask.Kind = net::kind::kResume;
        ask.Sender = s.seat;
        ask.Value[0] = s.seat;
        ask.Value[1] = static_cast<std::int32_t>(s.token & 0xFFFFFFFFu);
        ask.Value[2] = static_cast<std::int32_t>(s.token >> 32);
        net::Seal(&ask);
        const long long refused = host.Counters().refusedResume;
        ASSERT_EQ(other.Transport().Send(other.ConnectionHandle(), &ask, net::kPacketSize), 0);
        ASSERT_TRUE(Pump([&] { return host.Counters().refusedResume == refused + 1; }, false)) << s.what;
        EXPECT_EQ(host.Peers().size(), 2u) << s.what;   // its connection is closed
        EXPECT_TRUE(host.Peers()[1].AwaitingReturn()) << s.what;
        // It hears the refusal (no next packet: nothing resumes) and nothing of the game.
        const int heard = other.Transport().DataLength(other.ConnectionHandle());
        EXPECT_LE(heard, net::kPacketSize) << s.what;
        if (heard == net::kPacketSize) {
            net::Packet got;
            ASSERT_EQ(other.Transport().Recv(other.ConnectionHandle(), &got, net::kPacketSize), 0) << s.what;
            EXPECT_EQ(got.Kind, net::kind::kResumed) << s.what;
            EXPECT_EQ(got.Value[1], 0) << s.what;
        }
        other.Close();
    }

    ASSERT_EQ(guest.ReconnectClient(), 0);
    SendBoth(10);   // after the reconnection, before the host's answer
    ASSERT_TRUE(Pump([&] { return atHost.size() >= 100 && atGuest.size() >= 100; }));
    Pump([] { return false; }, true, 100);   // anything doubled would arrive now
    EXPECT_EQ(atHost, Count(100));
    EXPECT_EQ(atGuest, Count(100));
    EXPECT_FALSE(host.Peers()[1].AwaitingReturn());
    EXPECT_EQ(host.Peers()[1].playerNumber, 2);
    EXPECT_TRUE(game.removedSeats.empty());
    EXPECT_EQ(host.Counters().resumed, 1);
    EXPECT_EQ(guest.Counters().resumed, 1);
    EXPECT_EQ(host.Counters().Dropped() + guest.Counters().Dropped(), 0);
    // Acknowledged in the end: nothing is kept any longer.
    ASSERT_TRUE(Pump([&] { return host.Unacked(host.Peers()[1].handle) == 0 && guest.Unacked(guest.ConnectionHandle()) == 0; }));
}

// A guest that reads nothing, or is away, acknowledges nothing: the host
// keeps no more than the bound for it and then gives the seat up for good.
TEST_F(NetResume, UnacknowledgedPacketsAreBoundedForAGuestThatDoesNotRead) { ExpectBounded(); }

TEST_F(NetResume, UnacknowledgedPacketsAreBoundedForAGuestThatIsAway) {
    Cut();
    ASSERT_TRUE(Pump([&] { return host.Peers()[1].AwaitingReturn(); }, false));
    ExpectBounded();
}

}  // namespace

// The TCP layer under real faults on 127.0.0.1: connections are started and
// checked, never waited for; names are looked up off the caller's thread; a
// close returns at once and its queued bytes still arrive; a peer that stops
// reading, or floods, is dropped as lost with its buffers bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/Connection.h"
#include "net/LoopbackTransport.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "platform/System.h"

namespace {

constexpr plat::IPv4 kLocal{{127, 0, 0, 1}};

sockaddr_in LocalAddress(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// A raw socket of the test, outside the layer under test.
struct RawSocket {
    int fd = -1;
    explicit RawSocket(int fd_) : fd(fd_) {}
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() {
        if (fd >= 0) ::close(fd);
    }
    int Port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
};

// A listening socket nobody accepts on, its queue of one full: connects to
// it are never answered (the kernel drops them), as a host that has hung.
struct SilentHost {
    RawSocket listener{::socket(AF_INET, SOCK_STREAM, 0)};
    std::vector<std::unique_ptr<RawSocket>> fill;
    SilentHost() {
        sockaddr_in a = LocalAddress(0);
        ::bind(listener.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener.fd, 0);
        a = LocalAddress(listener.Port());
        for (int i = 0; i < 4; ++i) {
            fill.push_back(std::make_unique<RawSocket>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)));
            ::connect(fill.back()->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        plat::SleepMs(50);
    }
};

// A port that nobody listens on: taken from the kernel, then let go.
int FreePort() {
    RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a = LocalAddress(0);
    ::bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s.Port();
}

// A client of ours that connects (blocking) and never reads unless told to;
// a small receive buffer keeps the kernel from absorbing much.
std::unique_ptr<RawSocket> RawClient(int port) {
    auto s = std::make_unique<RawSocket>(::socket(AF_INET, SOCK_STREAM, 0));
    int small = 4096;
    setsockopt(s->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a = LocalAddress(port);
    if (::connect(s->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) s.reset();
    return s;
}

// Asks `check` until it answers non-zero; 0 when `ms` passed first. The
// limits are bounds on a hang, never speed figures.
int PollUntil(const std::function<int()>& check, int ms = 10000) {
    const int start = plat::GetNowCount();
    for (;;) {
        if (const int r = check(); r != 0) return r;
        if (plat::GetNowCount() - start > ms) return 0;
        plat::SleepMs(1);
    }
}

// Listens on a free port of the platform for the test's length.
struct Listening {
    int port = 0;
    Listening() {
        for (int i = 0; i < 20 && port == 0; ++i) {
            const int p = FreePort();
            if (plat::PreparationListenNetWork(p) == 0) port = p;
        }
    }
    ~Listening() { plat::StopListenNetWork(); }
};

// A raw client of ours connected to the listening port; the platform's
// handle of its accepted end, or 0.
int AcceptRawClient(const Listening& listening, std::unique_ptr<RawSocket>* client) {
    if (listening.port == 0 || !(*client = RawClient(listening.port))) return 0;
    return PollUntil([] { return std::max(plat::GetNewAcceptNetWork(), 0); });
}

class NetTransport : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetLogEnabled(false);
        saved_ = plat::GetNetWorkBufferLimits();
    }
    void TearDown() override {
        plat::SetNetWorkBufferLimits(saved_);
        plat::SetLogEnabled(true);
    }
    plat::NetBufferLimits saved_;
};

// ---------------------------------------------------------------------------

// A connection is started and its outcome read on later checks: refused, not
// answered (the timeout on the ms clock), or made, in which case what was
// sent before it was made arrives. A failed one is reported as lost too.
TEST_F(NetTransport, ConnectionsAreStartedThenChecked) {
    Listening listening;
    ASSERT_NE(listening.port, 0);
    SilentHost silent;
    struct Case {
        const char* what;
        int port;
        int timeoutMs;
        int outcome;
    };
    const Case cases[] = {
        {"nobody listens", FreePort(), 10000, -1},
        {"nobody answers", silent.listener.Port(), 1500, -1},
        {"a listening port", listening.port, 10000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = plat::StartConnectNetWork(kLocal, c.port, c.timeoutMs);
        ASSERT_GT(h, 0);
        ASSERT_EQ(plat::NetWorkSend(h, "hello", 5), 0);  // waits for the connection
        if (c.port == silent.listener.Port()) {
            EXPECT_EQ(plat::CheckConnectNetWork(h), 0);  // the call did not wait for the outcome
        }
        EXPECT_EQ(PollUntil([&] { return plat::CheckConnectNetWork(h); }), c.outcome);
        if (c.outcome < 0) {
            EXPECT_EQ(PollUntil([&] { return plat::GetLostNetWork(); }, 1000), h);
            EXPECT_EQ(plat::NetWorkSend(h, "x", 1), -1);
        } else {
            const int accepted = PollUntil([] { return std::max(plat::GetNewAcceptNetWork(), 0); });
            ASSERT_GT(accepted, 0);
            ASSERT_GT(PollUntil([&] { return plat::GetNetWorkDataLength(accepted) >= 5 ? 1 : 0; }), 0);
            char got[6] = {};
            ASSERT_EQ(plat::NetWorkRecv(accepted, got, 5), 0);
            EXPECT_STREQ(got, "hello");
            EXPECT_EQ(plat::CloseNetWork(accepted), 0);
        }
        EXPECT_EQ(plat::CloseNetWork(h), 0);
        EXPECT_EQ(plat::CheckConnectNetWork(h), -1);  // gone with the close
    }
    // A connection being made is cancelled by closing it.
    const int h = plat::StartConnectNetWork(kLocal, silent.listener.Port(), 10000);
    ASSERT_GT(h, 0);
    EXPECT_EQ(plat::CloseNetWork(h), 0);
    EXPECT_EQ(plat::CheckConnectNetWork(h), -1);
    EXPECT_EQ(plat::GetLostNetWork(), -1);
}

// The carriers behind the connection object answer the same way.
TEST_F(NetTransport, CarriersStartAndCheckConnections) {
    Listening listening;  // a free port of the platform, given to the TCP carrier
    ASSERT_NE(listening.port, 0);
    const int port = listening.port;
    plat::StopListenNetWork();
    struct Carrier {
        const char* what;
        std::function<std::unique_ptr<net::INetTransport>()> make;
    };
    const Carrier carriers[] = {
        {"tcp", [] { return std::make_unique<net::TcpTransport>(); }},
        {"loopback", [] { return std::make_unique<net::LoopbackTransport>(); }},
    };
    for (const Carrier& c : carriers) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<net::INetTransport> t = c.make();
        ASSERT_EQ(t->Listen(port), 0);
        const int h = t->StartConnect(kLocal, port, 10000);
        ASSERT_GT(h, 0);
        EXPECT_EQ(PollUntil([&] { return t->ConnectState(h); }), 1);
        EXPECT_GT(PollUntil([&] { return std::max(t->NextAccepted(), 0); }), 0);
        EXPECT_EQ(t->Close(h), 0);
        EXPECT_EQ(t->ConnectState(h), -1);
        t->StopListen();
        // Nobody listens any more: the next connection fails.
        const int refused = t->StartConnect(kLocal, port, 10000);
        if (refused > 0) {
            EXPECT_EQ(PollUntil([&] { return t->ConnectState(refused); }), -1);
        }
    }
}

// A close returns at once: the peer has not read a byte, so what was still
// queued on our side at the close can only arrive through the later polls.
// It arrives whole and in order, then the end of the stream.
TEST_F(NetTransport, CloseReturnsAtOnceAndTheQueuedBytesStillArrive) {
    plat::SetNetWorkBufferLimits({64u << 20, 0});
    Listening listening;
    std::unique_ptr<RawSocket> reader;
    const int h = AcceptRawClient(listening, &reader);
    ASSERT_GT(h, 0);
    constexpr int kBytes = 12 << 20;
    std::vector<unsigned char> chunk(65536);
    for (int sent = 0; sent < kBytes; sent += static_cast<int>(chunk.size())) {
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>((sent + i) % 251);
        ASSERT_EQ(plat::NetWorkSend(h, chunk.data(), static_cast<int>(chunk.size())), 0);
    }
    ASSERT_GT(plat::GetNetWorkSendLength(h), 0);  // more than the kernel took
    ASSERT_EQ(plat::CloseNetWork(h), 0);
    EXPECT_EQ(plat::GetNetWorkSendLength(h), -1);

    long long got = 0;
    bool inOrder = true, ended = false;
    unsigned char buf[65536];
    const int start = plat::GetNowCount();
    while (!ended && plat::GetNowCount() - start < 20000) {
        plat::PollNetWork();  // the frame's poll hands the rest over
        pollfd p{reader->fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        const ssize_t n = ::recv(reader->fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ended = n == 0;
            break;
        }
        for (ssize_t i = 0; i < n && inOrder; ++i) inOrder = buf[i] == static_cast<unsigned char>((got + i) % 251);
        got += n;
    }
    EXPECT_EQ(got, kBytes);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(ended);
}

// A peer that never reads: the host's queue for it stops at the limit, and
// the peer is dropped through the ordinary loss report (its entry removed).
TEST_F(NetTransport, APeerThatNeverReadsIsDroppedAtTheSendLimit) {
    constexpr std::size_t kLimit = 256u << 10;
    plat::SetNetWorkBufferLimits({kLimit, 0});
    net::CConnection host;
    net::NetTiming timing;
    timing.sendRetryWaitMs = 0;
    host.SetTiming(timing);
    int port = 0;
    for (int i = 0; i < 20 && port == 0; ++i) {
        const int p = FreePort();
        if (host.Host(p) == 0) port = p;
    }
    ASSERT_NE(port, 0);
    std::unique_ptr<RawSocket> sleeper = RawClient(port);
    ASSERT_TRUE(sleeper);
    ASSERT_GT(PollUntil([&] {
                  host.PumpServer();
                  return host.Peers().size() == 2 ? 1 : 0;
              }),
              0);
    const int handle = host.Peers()[1].handle;
    long long most = 0;
    bool dropped = false;
    for (int n = 0; n < 400000 && !dropped; ++n) {  // at most ~100 MB offered
        host.SendToHandle(net::kind::kEntryNotice, handle, n, 0, 0);
        most = std::max<long long>(most, plat::GetNetWorkSendLength(handle));
        host.PumpServer();
        dropped = host.FindPeerByHandle(handle) == nullptr;
    }
    EXPECT_TRUE(dropped);
    EXPECT_LE(most, static_cast<long long>(kLimit + net::kPacketSize));
    EXPECT_EQ(plat::GetNetWorkSendLength(handle), -1);  // closed: its memory is back
    EXPECT_EQ(host.Peers().size(), 1u);
    host.Close();
}

// A peer that floods a connection we do not read: its buffer stops at the
// limit and the connection is reported lost with the buffer freed.
TEST_F(NetTransport, AFloodingPeerIsDroppedAtTheReceiveLimit) {
    constexpr std::size_t kLimit = 256u << 10;
    plat::SetNetWorkBufferLimits({0, kLimit});
    Listening listening;
    std::unique_ptr<RawSocket> flood;
    const int h = AcceptRawClient(listening, &flood);
    ASSERT_GT(h, 0);
    std::vector<char> chunk(65536, 'x');
    long long most = 0;
    int lost = -1;
    const int start = plat::GetNowCount();
    while (lost == -1 && plat::GetNowCount() - start < 20000) {
        ::send(flood->fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        most = std::max<long long>(most, plat::GetNetWorkDataLength(h));
        lost = plat::GetLostNetWork();
    }
    EXPECT_EQ(lost, h);
    EXPECT_LE(most, static_cast<long long>(kLimit + chunk.size()));
    EXPECT_EQ(plat::GetNetWorkDataLength(h), 0);
    EXPECT_EQ(plat::CloseNetWork(h), 0);
}

// A guest reconnecting to a host that does not answer: the try is started
// and the frames go on; what the guest sends meanwhile waits; the try's
// failure comes as a lost connection, after which there is no second try.
TEST_F(NetTransport, AReconnectThatIsNotAnsweredFailsOnALaterFrame) {
    SilentHost silent;
    net::CConnection guest;
    net::NetTiming timing;
    timing.connectTimeoutMs = 1500;
    guest.SetTiming(timing);
    ASSERT_EQ(guest.Join(kLocal, silent.listener.Port()), 0);
    EXPECT_EQ(guest.JoinState(), 0);
    ASSERT_EQ(guest.ReconnectClient(), 0);
    EXPECT_EQ(guest.JoinState(), 0);  // under way, not waited for
    EXPECT_EQ(guest.SendToHost(10, 1, 2, 3), 0);
    EXPECT_EQ(PollUntil([&] {
                  guest.PumpClient();
                  return guest.TakeClientLost() ? 1 : 0;
              }),
              1);
    EXPECT_EQ(guest.JoinState(), -1);
    EXPECT_EQ(guest.ReconnectClient(), -1);
    guest.Close();
}

// Numeric addresses are answered at once; names come back on a later check
// from a worker; a name nobody knows fails (at the latest at its timeout).
TEST_F(NetTransport, NamesAreResolvedOffTheCallersThread) {
    plat::IPv4 ip{};
    const int numeric = plat::StartResolveIPv4("10.1.2.3");
    ASSERT_GT(numeric, 0);
    ASSERT_EQ(plat::CheckResolveIPv4(numeric, &ip), 1);
    EXPECT_EQ(std::vector<int>(ip.d, ip.d + 4), (std::vector<int>{10, 1, 2, 3}));
    EXPECT_EQ(plat::CheckResolveIPv4(numeric, &ip), -1);  // answered: forgotten

    const int name = plat::StartResolveIPv4("localhost");
    ASSERT_GT(name, 0);
    ip = plat::IPv4{};
    EXPECT_EQ(PollUntil([&] { return plat::CheckResolveIPv4(name, &ip); }), 1);
    EXPECT_EQ(ip.d[0], 127);

    const int unknown = plat::StartResolveIPv4("nowhere.invalid", 3000);
    ASSERT_GT(unknown, 0);
    EXPECT_EQ(PollUntil([&] { return plat::CheckResolveIPv4(unknown, &ip); }), -1);

    EXPECT_EQ(plat::StartResolveIPv4(""), -1);
    EXPECT_EQ(plat::StartResolveIPv4(std::string(300, 'a')), -1);
    EXPECT_EQ(plat::ParseIPv4("localhost", &ip), -1);  // the immediate parse never looks names up
}

}  // namespace

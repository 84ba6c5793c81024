// A fault-injecting TCP proxy and a load tool for the network end-to-end
// tests. One process, plain POSIX sockets, one poll() loop; nothing blocks.
//
// Proxy mode: every connection accepted on 127.0.0.1:PORT gets its own
// connection to the target, and bytes are copied both ways.
//
//   vm_netproxy --listen PORT --to ADDR:PORT [options]
//     --delay-ms N --jitter-ms J   deliver every chunk N..N+J ms after it came
//                                  (order kept per direction)
//     --cut-every-ms N             every N ms cut every connection ...
//     --cut-for-ms M               ... and close new ones for M ms after a cut
//     --cut-once-at-ms T           one cut T ms after the first connection
//     --cut-after-bytes B          a connection carries B bytes (both
//                                  directions together) and is cut once
//                                  they are delivered
//     --drop-rate P                drop whole 268-byte records (probability P)
//     --reorder-rate P             swap a record with the next one
//     --garbage-rate P             put 1..8 stray bytes before a record
//     --seed S                     the faults' random numbers (default 1)
//     --max-buffer BYTES           what one direction may hold undelivered
//                                  before its connection is cut (16 MB)
//   Times of --cut-every-ms count from the first connection too. A cut resets
//   both sides (RST); while closed, new connections are accepted and closed at
//   once. The record faults read each direction as a stream of 268-byte
//   records; with one seed they repeat per connection and direction.
//   Commands on stdin, one a line: cut, pause, resume, block MS, stats, quit.
//   While paused the proxy still reads: what arrives waits (up to
//   --max-buffer). The end of stdin ends no proxy.
//   Lines on stdout: proxy_ready port=N, proxy_conn id=N, proxy_cut id=N
//   why=..., proxy_close id=N, proxy_refused, proxy_overflow id=N dir=...,
//   proxy_upstream_failed id=N, and proxy_stats ... at exit (quit, SIGINT,
//   SIGTERM).
//
// Load mode:
//   vm_netproxy --flood ADDR:PORT --connections N [--hold-s S]
//     opens N idle connections (reading and dropping whatever comes), prints
//     "flood_open n=OK refused=R failed=F" once every attempt is settled,
//     keeps them S seconds (10 by default) and prints "flood_done ..."; exit
//     1 when not one opened.
//   vm_netproxy --spam-entries ADDR:PORT --count K [--no-read] [--hold-s S]
//     one connection that sends K sealed lobby entry requests (never reading
//     with --no-read); prints "spam_sent n=M of=K end=done|blocked|closed"
//     (blocked: the socket took nothing for 2 s), then keeps the connection
//     S seconds (0 by default).
//
// Exit codes: 0 ok, 2 bad arguments, 1 runtime failure.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "net/Packet.h"
#include "net/PacketKinds.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr std::size_t kRecord = net::kPacketSize;

// --- Arguments -------------------------------------------------------------------

const char* const kUsage =
    "usage: vm_netproxy --listen PORT --to ADDR:PORT [--delay-ms N] [--jitter-ms J]\n"
    "                   [--cut-every-ms N] [--cut-for-ms M] [--cut-once-at-ms T]\n"
    "                   [--cut-after-bytes B] [--drop-rate P] [--reorder-rate P]\n"
    "                   [--garbage-rate P] [--seed S] [--max-buffer BYTES]\n"
    "       vm_netproxy --flood ADDR:PORT --connections N [--hold-s S]\n"
    "       vm_netproxy --spam-entries ADDR:PORT --count K [--no-read] [--hold-s S]\n"
    "stdin commands in proxy mode: cut, pause, resume, block MS, stats, quit\n";

struct Options {
    enum class Mode { None, Proxy, Flood, Spam } mode = Mode::None;
    int listenPort = -1;
    std::string target;  // ADDR:PORT
    long long delayMs = 0, jitterMs = 0;
    long long cutEveryMs = 0, cutForMs = 0, cutOnceAtMs = -1;
    long long cutAfterBytes = 0;
    double dropRate = 0, reorderRate = 0, garbageRate = 0;
    unsigned long long seed = 1;
    long long maxBuffer = 16LL * 1024 * 1024;
    long long connections = 0, count = 0;
    double holdS = -1;
    bool noRead = false;
};

[[noreturn]] void BadArgs(const std::string& why) {
    std::fprintf(stderr, "vm_netproxy: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}

long long IntArg(const char* name, const char* text, long long lo, long long hi) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        BadArgs(std::string(name) + " wants a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not \"" + text + "\"");
    return v;
}

double RealArg(const char* name, const char* text, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= lo && v <= hi))
        BadArgs(std::string(name) + " wants a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", not \"" + text + "\"");
    return v;
}

void SetMode(Options& o, Options::Mode m, const char* name) {
    if (o.mode != Options::Mode::None && o.mode != m) BadArgs(std::string(name) + " mixes two modes");
    o.mode = m;
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    using M = Options::Mode;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (a == "--no-read") {
            SetMode(o, M::Spam, argv[i]);
            o.noRead = true;
            continue;
        }
        if (i + 1 >= argc) BadArgs(std::string(a) + " needs a value");
        const char* v = argv[++i];
        const char* n = argv[i - 1];
        constexpr long long kBig = 1LL << 40;
        if (a == "--listen") SetMode(o, M::Proxy, n), o.listenPort = static_cast<int>(IntArg(n, v, 1, 65535));
        else if (a == "--to") SetMode(o, M::Proxy, n), o.target = v;
        else if (a == "--delay-ms") SetMode(o, M::Proxy, n), o.delayMs = IntArg(n, v, 0, 3600000);
        else if (a == "--jitter-ms") SetMode(o, M::Proxy, n), o.jitterMs = IntArg(n, v, 0, 3600000);
        else if (a == "--cut-every-ms") SetMode(o, M::Proxy, n), o.cutEveryMs = IntArg(n, v, 1, kBig);
        else if (a == "--cut-for-ms") SetMode(o, M::Proxy, n), o.cutForMs = IntArg(n, v, 0, kBig);
        else if (a == "--cut-once-at-ms") SetMode(o, M::Proxy, n), o.cutOnceAtMs = IntArg(n, v, 0, kBig);
        else if (a == "--cut-after-bytes") SetMode(o, M::Proxy, n), o.cutAfterBytes = IntArg(n, v, 1, kBig);
        else if (a == "--drop-rate") SetMode(o, M::Proxy, n), o.dropRate = RealArg(n, v, 0, 1);
        else if (a == "--reorder-rate") SetMode(o, M::Proxy, n), o.reorderRate = RealArg(n, v, 0, 1);
        else if (a == "--garbage-rate") SetMode(o, M::Proxy, n), o.garbageRate = RealArg(n, v, 0, 1);
        else if (a == "--seed") SetMode(o, M::Proxy, n), o.seed = static_cast<unsigned long long>(IntArg(n, v, 0, kBig));
        else if (a == "--max-buffer") SetMode(o, M::Proxy, n), o.maxBuffer = IntArg(n, v, 1, kBig);
        else if (a == "--flood") SetMode(o, M::Flood, n), o.target = v;
        else if (a == "--connections") SetMode(o, M::Flood, n), o.connections = IntArg(n, v, 1, 100000);
        else if (a == "--spam-entries") SetMode(o, M::Spam, n), o.target = v;
        else if (a == "--count") SetMode(o, M::Spam, n), o.count = IntArg(n, v, 0, kBig);
        else if (a == "--hold-s") {
            if (o.mode == M::Proxy) BadArgs("--hold-s belongs to --flood and --spam-entries");
            o.holdS = RealArg(n, v, 0, 86400);
        } else BadArgs("unknown option " + std::string(a));
    }
    switch (o.mode) {
        case M::None: BadArgs("choose --listen, --flood or --spam-entries");
        case M::Proxy:
            if (o.listenPort < 0 || o.target.empty()) BadArgs("proxy mode needs --listen PORT and --to ADDR:PORT");
            if (o.cutForMs > 0 && o.cutEveryMs == 0) BadArgs("--cut-for-ms goes with --cut-every-ms");
            if (o.holdS >= 0) BadArgs("--hold-s belongs to --flood and --spam-entries");
            break;
        case M::Flood:
            if (o.target.empty() || o.connections <= 0) BadArgs("--flood needs ADDR:PORT and --connections N");
            if (o.holdS < 0) o.holdS = 10;
            break;
        case M::Spam:
            if (o.target.empty()) BadArgs("--spam-entries needs ADDR:PORT and --count K");
            if (o.holdS < 0) o.holdS = 0;
            break;
    }
    return o;
}

// ADDR:PORT to an IPv4 address (names go through the resolver). A malformed
// text is a bad argument (exit 2), a name that does not resolve a runtime
// failure (exit 1).
sockaddr_in ResolveOrExit(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    char* end = nullptr;
    const long port = colon == std::string::npos ? 0 : std::strtol(text.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || colon == 0 || end == text.c_str() + colon + 1 || *end != '\0' || port < 1 ||
        port > 65535)
        BadArgs("cannot use \"" + text + "\" as ADDR:PORT");
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int err = ::getaddrinfo(text.substr(0, colon).c_str(), nullptr, &hints, &found); err != 0) {
        std::fprintf(stderr, "vm_netproxy: cannot resolve \"%s\": %s\n", text.c_str(), ::gai_strerror(err));
        std::exit(1);
    }
    sockaddr_in addr{};
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

// --- Sockets ---------------------------------------------------------------------

// A non-blocking connect under way (or already done); -1 when it failed at once.
int StartConnect(const sockaddr_in& to, int* err) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        *err = errno;
        ::close(fd);
        return -1;
    }
    *err = 0;
    return fd;
}

int SocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

void RaiseFileLimit(long long wanted) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    if (r.rlim_cur != RLIM_INFINITY && static_cast<long long>(r.rlim_cur) < wanted) {
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, static_cast<rlim_t>(wanted));
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

// SIGINT and SIGTERM wake the loop through a pipe.
int g_wakeWrite = -1;
void OnSignal(int) {
    const char c = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite, &c, 1);
}

int InstallSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    g_wakeWrite = fds[1];
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int MsUntil(Clock::time_point t, Clock::time_point now) {
    if (t <= now) return 0;
    return static_cast<int>(std::min<long long>(std::chrono::ceil<Ms>(t - now).count(), 1 << 30));
}

// --- Proxy -----------------------------------------------------------------------

struct Stats {
    long long conns = 0, cuts = 0, refused = 0, overflows = 0, upstreamFailed = 0;
    long long bytesUp = 0, bytesDown = 0;
    long long records = 0, dropped = 0, reordered = 0, garbage = 0, garbageBytes = 0;
};

// One way through a connection: bytes read from `from`, written to `to`.
struct Direction {
    std::mt19937_64 faults;              // the record faults' own numbers (repeatable per direction)
    std::string partial;                 // bytes of a record not complete yet (record faults)
    std::optional<std::string> held;     // a record waiting to be swapped with the next
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    std::deque<Chunk> waiting;           // delayed, in order
    std::string out;                     // due, being written
    std::size_t outAt = 0;
    Clock::time_point lastDue{};
    bool eof = false;                    // `from` sent its end
    bool shut = false;                   // the end was passed on to `to`

    std::size_t Held() const {
        std::size_t n = partial.size() + (held ? held->size() : 0) + (out.size() - outAt);
        for (const Chunk& c : waiting) n += c.bytes.size();
        return n;
    }
    bool InFlight() const { return !waiting.empty() || outAt < out.size(); }
    bool Drained() const { return partial.empty() && !held && !InFlight(); }
};

struct Conn {
    int id = 0;
    int client = -1, upstream = -1;
    bool connecting = true;
    Direction up, down;  // up: client to target; down: target to client
    long long through = 0;
};

class Proxy {
public:
    Proxy(const Options& o, sockaddr_in target) : o_(o), target_(target), rng_(o.seed) {
        recordFaults_ = o.dropRate > 0 || o.reorderRate > 0 || o.garbageRate > 0;
    }

    int Run() {
        wake_ = InstallSignals();
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(o_.listenPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 128) != 0) {
            std::fprintf(stderr, "vm_netproxy: cannot listen on 127.0.0.1:%d: %s\n", o_.listenPort,
                         std::strerror(errno));
            return 1;
        }
        Say("proxy_ready port=%d", o_.listenPort);
        while (!quit_) Step();
        for (auto& c : conns_) Close(*c);
        conns_.clear();
        PrintStats();
        return 0;
    }

private:
    void Step() {
        const Clock::time_point now = Clock::now();
        std::vector<pollfd> fds;
        fds.push_back({listen_, POLLIN, 0});
        fds.push_back({wake_, POLLIN, 0});
        fds.push_back({stdinOpen_ ? STDIN_FILENO : -1, POLLIN, 0});
        // A side with nothing to wait for is left out: a socket closed both
        // ways would otherwise report a hang-up on every round.
        auto watch = [&fds](int fd, short events) { fds.push_back({events != 0 ? fd : -1, events, 0}); };
        for (const auto& c : conns_) {
            watch(c->client, Events(*c, c->up, c->down, false));
            watch(c->upstream, Events(*c, c->down, c->up, c->connecting));
        }
        ::poll(fds.data(), fds.size(), Timeout(now));

        if (fds[1].revents != 0) {
            char buf[64];
            while (::read(wake_, buf, sizeof buf) > 0) {}
            quit_ = true;
            return;
        }
        if (fds[2].revents != 0) ReadCommands();
        // Connections first (accepting may add to the list the fds were built from).
        for (std::size_t i = 0; i < conns_.size() && 2 * i + 4 < fds.size(); ++i) {
            Conn& c = *conns_[i];
            Serve(c, fds[3 + 2 * i].revents, fds[4 + 2 * i].revents);
        }
        Timers();
        if (fds[0].revents != 0) Accept();
        Deliver();
        std::erase_if(conns_, [](const std::unique_ptr<Conn>& c) { return c->client < 0; });
    }

    // What to poll a side for: reading what it sends (`from` the side) and
    // writing what goes to it (`to` the side).
    short Events(const Conn& c, const Direction& from, const Direction& to, bool connecting) const {
        if (connecting) return POLLOUT;
        short e = 0;
        if (!from.eof && !(o_.cutAfterBytes > 0 && c.through >= o_.cutAfterBytes)) e |= POLLIN;
        if (!paused_ && to.outAt < to.out.size()) e |= POLLOUT;
        return e;
    }

    int Timeout(Clock::time_point now) const {
        std::optional<Clock::time_point> next;
        auto consider = [&](Clock::time_point t) {
            if (!next || t < *next) next = t;
        };
        if (nextCut_) consider(*nextCut_);
        if (cutOnce_) consider(*cutOnce_);
        if (blockedUntil_ > now) consider(blockedUntil_);
        if (!paused_)
            for (const auto& c : conns_)
                for (const Direction* d : {&c->up, &c->down})
                    if (!d->waiting.empty()) consider(d->waiting.front().due);
        return next ? MsUntil(*next, now) : -1;
    }

    // One read per readiness report: stdin stays as the caller left it
    // (making it non-blocking would change it for the shell too).
    void ReadCommands() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) stdinOpen_ = false;  // the proxy goes on
        if (n > 0) commands_.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = commands_.find('\n')) != std::string::npos) {
            std::string line = commands_.substr(0, nl);
            commands_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Command(line);
        }
        if (commands_.size() > 4096) commands_.clear();
    }

    void Command(const std::string& line) {
        char word[32] = {};
        long long ms = -1;
        const int got = std::sscanf(line.c_str(), "%31s %lld", word, &ms);
        const std::string_view w = got >= 1 ? word : "";
        if (w.empty()) return;
        if (w == "cut") {
            CutAll("command");
        } else if (w == "pause") {
            paused_ = true;
            Say("proxy_paused");
        } else if (w == "resume") {
            paused_ = false;
            Say("proxy_resumed");
        } else if (w == "block" && got == 2 && ms >= 0) {
            blockedUntil_ = Clock::now() + Ms(ms);
            Say("proxy_block ms=%lld", ms);
        } else if (w == "stats") {
            PrintStats();
        } else if (w == "quit") {
            quit_ = true;
        } else {
            std::fprintf(stderr, "vm_netproxy: unknown command \"%s\" (cut, pause, resume, block MS, stats, quit)\n",
                         line.c_str());
        }
    }

    void Accept() {
        for (;;) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    std::fprintf(stderr, "vm_netproxy: accept: %s\n", std::strerror(errno));
                return;
            }
            const Clock::time_point now = Clock::now();
            if (now < blockedUntil_) {
                ::close(fd);
                ++stats_.refused;
                Say("proxy_refused");
                continue;
            }
            auto c = std::make_unique<Conn>();
            c->id = ++stats_.conns;
            c->client = fd;
            // Each direction of each connection draws its record faults from
            // its own numbers: a seed repeats them whatever the timing.
            c->up.faults.seed(o_.seed * 1000003 + static_cast<unsigned long long>(c->id) * 2);
            c->down.faults.seed(o_.seed * 1000003 + static_cast<unsigned long long>(c->id) * 2 + 1);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            int err = 0;
            c->upstream = StartConnect(target_, &err);
            Say("proxy_conn id=%d", c->id);
            if (!started_) {
                started_ = true;
                if (o_.cutEveryMs > 0) nextCut_ = now + Ms(o_.cutEveryMs);
                if (o_.cutOnceAtMs >= 0) cutOnce_ = now + Ms(o_.cutOnceAtMs);
            }
            if (c->upstream < 0) {
                UpstreamFailed(*c, err);
                continue;
            }
            conns_.push_back(std::move(c));
        }
    }

    void UpstreamFailed(Conn& c, int err) {
        ++stats_.upstreamFailed;
        Say("proxy_upstream_failed id=%d error=\"%s\"", c.id, std::strerror(err));
        Close(c);
    }

    void Timers() {
        const Clock::time_point now = Clock::now();
        if (cutOnce_ && now >= *cutOnce_) {
            cutOnce_.reset();
            CutAll("once");
        }
        if (nextCut_ && now >= *nextCut_) {
            while (*nextCut_ <= now) *nextCut_ += Ms(o_.cutEveryMs);
            CutAll("every");
            if (o_.cutForMs > 0) blockedUntil_ = std::max(blockedUntil_, now + Ms(o_.cutForMs));
        }
    }

    void Serve(Conn& c, short clientEv, short upstreamEv) {
        if (c.client < 0) return;
        if (c.connecting) {
            if (upstreamEv == 0) return;
            if (const int err = SocketError(c.upstream); err != 0) {
                UpstreamFailed(c, err);
                return;
            }
            c.connecting = false;
            return;  // read and write on the next round
        }
        if ((upstreamEv & POLLOUT) && !Write(c, c.upstream, c.up)) return;
        if ((clientEv & POLLOUT) && !Write(c, c.client, c.down)) return;
        if ((clientEv & (POLLIN | POLLHUP | POLLERR)) && !Read(c, c.client, c.up)) return;
        if ((upstreamEv & (POLLIN | POLLHUP | POLLERR)) && !Read(c, c.upstream, c.down)) return;
        Finish(c);
    }

    // False when the connection went.
    bool Read(Conn& c, int fd, Direction& d) {
        if (d.eof) return true;
        char buf[65536];
        std::size_t want = sizeof buf;
        if (o_.cutAfterBytes > 0) want = std::min<long long>(want, o_.cutAfterBytes - c.through);
        if (want == 0) return true;
        const ssize_t n = ::recv(fd, buf, want, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            Close(c, "error");
            return false;
        }
        if (n == 0) {
            d.eof = true;
            Flush(d);
            return true;
        }
        (&d == &c.up ? stats_.bytesUp : stats_.bytesDown) += n;
        c.through += n;
        Take(d, std::string_view(buf, static_cast<std::size_t>(n)));
        if ((long long)d.Held() > o_.maxBuffer) {
            ++stats_.overflows;
            Say("proxy_overflow id=%d dir=%s bytes=%zu", c.id, &d == &c.up ? "up" : "down", d.Held());
            Cut(c, "overflow");
            return false;
        }
        return true;
    }

    // New bytes of one direction, through the record faults into the delay line.
    void Take(Direction& d, std::string_view bytes) {
        if (!recordFaults_) {
            Queue(d, std::string(bytes));
            return;
        }
        d.partial.append(bytes);
        std::string ready;
        std::size_t at = 0;
        for (; d.partial.size() - at >= kRecord; at += kRecord) {
            std::string record = d.partial.substr(at, kRecord);
            ++stats_.records;
            if (Chance(d, o_.dropRate)) {
                ++stats_.dropped;
                continue;
            }
            if (Chance(d, o_.garbageRate)) {
                const int n = std::uniform_int_distribution<int>(1, 8)(d.faults);
                std::string junk;
                for (int i = 0; i < n; ++i) junk.push_back(static_cast<char>(d.faults() & 0xFF));
                record.insert(0, junk);
                ++stats_.garbage;
                stats_.garbageBytes += n;
            }
            if (d.held) {
                ready += record;
                ready += *d.held;
                d.held.reset();
            } else if (Chance(d, o_.reorderRate)) {
                ++stats_.reordered;
                d.held = std::move(record);
            } else {
                ready += record;
            }
        }
        d.partial.erase(0, at);
        if (!ready.empty()) Queue(d, std::move(ready));
    }

    // The end of a direction: whatever is kept back goes as it is.
    void Flush(Direction& d) {
        std::string rest = std::move(d.partial);
        d.partial.clear();
        if (d.held) rest += *d.held;
        d.held.reset();
        if (!rest.empty()) Queue(d, std::move(rest));
    }

    static bool Chance(Direction& d, double p) {
        return p > 0 && std::uniform_real_distribution<double>(0, 1)(d.faults) < p;
    }

    void Queue(Direction& d, std::string bytes) {
        long long ms = o_.delayMs;
        if (o_.jitterMs > 0) ms += std::uniform_int_distribution<long long>(0, o_.jitterMs)(rng_);
        const Clock::time_point due = std::max(Clock::now() + Ms(ms), d.lastDue);
        d.lastDue = due;
        if (!d.waiting.empty() && d.waiting.back().due == due && d.waiting.back().bytes.size() < 65536)
            d.waiting.back().bytes += bytes;
        else
            d.waiting.push_back({due, std::move(bytes)});
    }

    // Moves due chunks to the output of every direction.
    void Deliver() {
        if (paused_) return;
        const Clock::time_point now = Clock::now();
        for (auto& c : conns_) {
            if (c->client < 0) continue;
            for (Direction* d : {&c->up, &c->down}) {
                while (!d->waiting.empty() && d->waiting.front().due <= now) {
                    if (d->outAt == d->out.size()) {
                        d->out.clear();
                        d->outAt = 0;
                    }
                    d->out += d->waiting.front().bytes;
                    d->waiting.pop_front();
                }
            }
            // Write at once what is due (no need to wait for the next poll).
            if (!c->connecting && !Write(*c, c->upstream, c->up)) continue;
            if (!Write(*c, c->client, c->down)) continue;
            Finish(*c);
        }
    }

    bool Write(Conn& c, int fd, Direction& d) {
        if (paused_ || c.connecting) return true;
        while (d.outAt < d.out.size()) {
            const ssize_t n = ::send(fd, d.out.data() + d.outAt, d.out.size() - d.outAt, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                Close(c, "error");
                return false;
            }
            d.outAt += static_cast<std::size_t>(n);
        }
        d.out.clear();
        d.outAt = 0;
        return true;
    }

    // Passes ends on, and closes a connection that has nothing left to do.
    void Finish(Conn& c) {
        if (c.client < 0) return;
        if (o_.cutAfterBytes > 0 && c.through >= o_.cutAfterBytes && !c.up.InFlight() && !c.down.InFlight()) {
            Cut(c, "bytes");
            return;
        }
        if (c.up.eof && c.up.Drained() && !c.up.shut) {
            ::shutdown(c.upstream, SHUT_WR);
            c.up.shut = true;
        }
        if (c.down.eof && c.down.Drained() && !c.down.shut) {
            ::shutdown(c.client, SHUT_WR);
            c.down.shut = true;
        }
        if (c.up.shut && c.down.shut) Close(c, "ended");
    }

    void CutAll(const char* why) {
        for (auto& c : conns_)
            if (c->client >= 0) Cut(*c, why);
    }

    void Cut(Conn& c, const char* why) {
        ++stats_.cuts;
        Say("proxy_cut id=%d why=%s", c.id, why);
        // Both sides see a reset rather than an orderly end.
        const linger hard{1, 0};
        ::setsockopt(c.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        if (c.upstream >= 0) ::setsockopt(c.upstream, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close(c);
    }

    void Close(Conn& c, const char* why = nullptr) {
        if (c.client < 0) return;
        if (why != nullptr) Say("proxy_close id=%d why=%s", c.id, why);
        ::close(c.client);
        if (c.upstream >= 0) ::close(c.upstream);
        c.client = c.upstream = -1;
    }

    void PrintStats() {
        Say("proxy_stats conns=%lld cuts=%lld refused=%lld overflows=%lld upstream_failed=%lld bytes_up=%lld "
            "bytes_down=%lld records=%lld dropped=%lld reordered=%lld garbage=%lld garbage_bytes=%lld",
            stats_.conns, stats_.cuts, stats_.refused, stats_.overflows, stats_.upstreamFailed, stats_.bytesUp,
            stats_.bytesDown, stats_.records, stats_.dropped, stats_.reordered, stats_.garbage, stats_.garbageBytes);
    }

    const Options& o_;
    sockaddr_in target_;
    std::mt19937_64 rng_;  // delays
    bool recordFaults_ = false;
    int listen_ = -1, wake_ = -1;
    bool stdinOpen_ = true, paused_ = false, quit_ = false, started_ = false;
    std::string commands_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::optional<Clock::time_point> nextCut_, cutOnce_;
    Clock::time_point blockedUntil_{};
    Stats stats_;
};

// --- Load ------------------------------------------------------------------------

// Waits until a signal or the time is up; whatever arrives on `fds` is read
// and dropped, and a socket the other side closed is closed here (counted).
long long Hold(std::vector<int>& fds, double seconds, int wake) {
    long long closed = 0;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        std::vector<pollfd> p;
        p.push_back({wake, POLLIN, 0});
        for (int fd : fds) p.push_back({fd, POLLIN, 0});
        ::poll(p.data(), p.size(), MsUntil(end, now));
        if (p[0].revents != 0) break;
        for (std::size_t i = 1; i < p.size(); ++i) {
            if (p[i].revents == 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ::close(p[i].fd);
                fds[i - 1] = -1;
                ++closed;
            }
        }
        std::erase(fds, -1);
    }
    return closed;
}

int Flood(const Options& o) {
    const sockaddr_in to = ResolveOrExit(o.target);
    const int wake = InstallSignals();
    RaiseFileLimit(o.connections + 64);
    std::vector<int> pending, open;
    long long refused = 0, failed = 0;
    std::string firstError;
    auto failure = [&](int err) {
        if (err == ECONNREFUSED) ++refused;
        else ++failed;
        if (firstError.empty()) firstError = std::strerror(err);
    };
    for (long long i = 0; i < o.connections; ++i) {
        int err = 0;
        const int fd = StartConnect(to, &err);
        if (fd < 0) failure(err);
        else pending.push_back(fd);
    }
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (!pending.empty() && Clock::now() < giveUp) {
        std::vector<pollfd> p;
        for (int fd : pending) p.push_back({fd, POLLOUT, 0});
        ::poll(p.data(), p.size(), MsUntil(giveUp, Clock::now()));
        std::vector<int> still;
        for (const pollfd& q : p) {
            if (q.revents == 0) {
                still.push_back(q.fd);
            } else if (const int err = SocketError(q.fd); err != 0) {
                failure(err);
                ::close(q.fd);
            } else {
                open.push_back(q.fd);
            }
        }
        pending.swap(still);
    }
    for (int fd : pending) {
        failure(ETIMEDOUT);
        ::close(fd);
    }
    Say("flood_open n=%zu refused=%lld failed=%lld%s%s%s", open.size(), refused, failed,
        firstError.empty() ? "" : " error=\"", firstError.c_str(), firstError.empty() ? "" : "\"");
    const std::size_t opened = open.size();
    const long long closed = Hold(open, o.holdS, wake);
    Say("flood_done open=%zu closed_by_peer=%lld", opened - static_cast<std::size_t>(closed), closed);
    for (int fd : open) ::close(fd);
    return opened > 0 ? 0 : 1;
}

net::Packet EntryRequest(long long n) {
    net::Packet p;
    p.Kind = net::kind::kEntry;
    p.Sender = 9;
    std::snprintf(p.Text, 32, "Spam%lld", n % 1000);
    p.Value[0] = net::kProtocolVersion;
    p.Value[1] = static_cast<std::int32_t>(900000 + n % 100000);  // user id
    p.Value[2] = 1;
    p.Value[3] = 1;  // takes part in matching
    net::Seal(&p);
    return p;
}

int SpamEntries(const Options& o) {
    const sockaddr_in to = ResolveOrExit(o.target);
    const int wake = InstallSignals();
    int err = 0;
    int fd = StartConnect(to, &err);
    if (fd >= 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 10000) <= 0) err = ETIMEDOUT;
        else err = SocketError(fd);
    }
    if (err != 0) {
        std::fprintf(stderr, "vm_netproxy: cannot connect to %s: %s\n", o.target.c_str(), std::strerror(err));
        if (fd >= 0) ::close(fd);
        return 1;
    }
    long long sent = 0;
    std::size_t at = 0;  // bytes of the current packet already sent
    net::Packet packet = EntryRequest(0);
    const char* end = "done";
    Clock::time_point lastProgress = Clock::now();
    while (sent < o.count) {
        const long long idle = std::chrono::duration_cast<Ms>(Clock::now() - lastProgress).count();
        pollfd p[2] = {{fd, static_cast<short>(POLLOUT | (o.noRead ? 0 : POLLIN)), 0}, {wake, POLLIN, 0}};
        ::poll(p, 2, static_cast<int>(std::max(0LL, 2000 - idle)));
        if (p[1].revents != 0) {
            end = "stopped";
            break;
        }
        if (p[0].revents & POLLIN) {
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                end = "closed";
                break;
            }
        }
        if (p[0].revents & (POLLERR | POLLHUP)) {
            end = "closed";
            break;
        }
        bool moved = false, lost = false;
        while (sent < o.count) {
            const char* bytes = reinterpret_cast<const char*>(&packet);
            const ssize_t n = ::send(fd, bytes + at, sizeof packet - at, MSG_NOSIGNAL);
            if (n < 0) {
                lost = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
                break;
            }
            moved = true;
            at += static_cast<std::size_t>(n);
            if (at == sizeof packet) {
                at = 0;
                packet = EntryRequest(++sent);
            }
        }
        if (lost) {
            end = "closed";
            break;
        }
        if (moved) {
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress >= Ms(2000)) {
            end = "blocked";
            break;
        }
    }
    Say("spam_sent n=%lld of=%lld end=%s", sent, o.count, end);
    std::vector<int> fds{fd};
    if (o.holdS > 0) {
        if (o.noRead) {
            pollfd p{wake, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(o.holdS * 1000));
        } else {
            Hold(fds, o.holdS, wake);
        }
    }
    for (int f : fds) ::close(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseArgs(argc, argv);
    switch (o.mode) {
        case Options::Mode::Proxy: return Proxy(o, ResolveOrExit(o.target)).Run();
        case Options::Mode::Flood: return Flood(o);
        case Options::Mode::Spam: return SpamEntries(o);
        case Options::Mode::None: break;
    }
    return 2;
}

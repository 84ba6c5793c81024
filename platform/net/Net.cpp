// Non-blocking TCP over POSIX sockets. Every socket (the listening one, the
// connections, the closed ones still handing over their last bytes) sits in
// one epoll set; a poll asks it once, without waiting, and works only on the
// sockets it names. Sends are queued and flushed as far as the kernel takes
// them, incoming bytes are buffered so that the waiting length is exact.
// Once a port listens or a connection is started, the frame's poll moves them
// every frame as well.
#include "platform/Net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/System.h"

namespace plat {

namespace {

// A closed handle's queued bytes keep leaving while the peer takes some at
// least every kCloseIdleMs, for at most kCloseMostMs; then the socket is
// closed whatever is left. At most kMaxClosing sockets wait so; beyond that a
// close is immediate.
constexpr int kCloseIdleMs = 2000;
constexpr int kCloseMostMs = 30000;
constexpr std::size_t kMaxClosing = 256;
// Bytes read from one socket in one poll; the rest waits for the next poll.
constexpr std::size_t kReadPerPoll = 1u << 20;
// Events taken per wait, and waits per poll while they keep coming.
constexpr int kEventsPerWait = 256;
constexpr int kWaitsPerPoll = 16;
// Host names resolved at the same time; more requests fail at once.
constexpr int kMaxResolveWorkers = 4;
constexpr std::size_t kMaxNameLength = 253;

// The epoll data of a socket: the handle (or the id of a closing socket) in
// the low bits, its kind in the high ones.
constexpr std::uint64_t kTagListen = 1ull << 62;
constexpr std::uint64_t kTagClosing = 1ull << 61;
constexpr std::uint64_t kTagIdMask = 0xffffffffull;

struct ByteQueue {
    std::vector<unsigned char> bytes;
    std::size_t head = 0;  // first unread byte

    std::size_t size() const { return bytes.size() - head; }
    const unsigned char* data() const { return bytes.data() + head; }
    void append(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void consume(std::size_t n) {
        head += n;
        if (head >= bytes.size()) {
            bytes.clear();
            head = 0;
        } else if (head > 65536 && head * 2 > bytes.size()) {
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
    }
    void release() {  // empty, and the memory given back
        std::vector<unsigned char>().swap(bytes);
        head = 0;
    }
};

enum class Link { Connecting, Open, Failed };

struct Connection {
    int fd = -1;
    IPv4 peer{};
    ByteQueue in;
    ByteQueue out;
    bool lost = false;
    bool wantWrite = false;  // the epoll set watches it for room to write
    Link link = Link::Open;
    int deadlineMs = 0;      // while connecting: failed at this time
};

// A handle closed with bytes still queued.
struct Closing {
    int fd = -1;
    ByteQueue out;
    int idleDeadlineMs = 0;  // moved on by every byte that leaves
    int lastDeadlineMs = 0;
};

struct ResolveJob {
    std::atomic<int> state{0};  // 0 resolving, 1 done, -1 failed
    IPv4 ip{};                  // written before state turns 1
    int deadlineMs = 0;
};

std::atomic<int> g_resolveWorkers{0};

struct NetState {
    std::recursive_mutex mutex;
    int epollFd = -1;
    int listenFd = -1;
    std::map<int, Connection> conns;
    std::map<int, Closing> closing;
    std::deque<int> accepted;
    std::deque<int> lostQueue;
    int nextHandle = 1;
    int nextClosing = 1;
    int connecting = 0;  // connections being made (their deadlines need the clock)
    NetBufferLimits limits;
    std::map<int, std::shared_ptr<ResolveJob>> resolves;
    int nextResolve = 1;
};

NetState& State() {
    static NetState s;
    return s;
}

void TuneSocket(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

IPv4 FromSockaddr(const sockaddr_in& a) {
    IPv4 ip{};
    std::memcpy(ip.d, &a.sin_addr.s_addr, 4);  // network order = a.b.c.d
    return ip;
}

bool EnsureEpoll(NetState& s) {
    if (s.epollFd >= 0) return true;
    s.epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (s.epollFd < 0) LogPrintf("net: no epoll set: %s\n", std::strerror(errno));
    return s.epollFd >= 0;
}

bool Watch(NetState& s, int fd, std::uint64_t tag, std::uint32_t events, int op = EPOLL_CTL_ADD) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    return s.epollFd >= 0 && epoll_ctl(s.epollFd, op, fd, &ev) == 0;
}

void Unwatch(NetState& s, int fd) {
    if (s.epollFd >= 0 && fd >= 0) epoll_ctl(s.epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

// Reads and drops what the peer still sends, so that closing does not reset
// the connection (which would throw away the bytes the kernel still holds).
void Drain(int fd) {
    unsigned char buf[16384];
    for (std::size_t total = 0; total < kReadPerPoll;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

void CloseSocket(NetState& s, int fd) {
    Unwatch(s, fd);
    Drain(fd);
    ::close(fd);
}

void MarkLost(NetState& s, int handle, Connection& c) {
    if (c.lost) return;
    c.lost = true;
    c.out.release();
    if (c.link == Link::Connecting) {
        c.link = Link::Failed;
        --s.connecting;
    }
    if (c.fd >= 0) {
        Unwatch(s, c.fd);
        ::close(c.fd);
        c.fd = -1;
    }
    s.lostQueue.push_back(handle);
}

// A buffer passed its limit: the connection is lost and its memory freed.
void Overflow(NetState& s, int handle, Connection& c, const char* which, std::size_t limit) {
    LogPrintf("net: connection %d dropped: its %s buffer passed %zu bytes\n", handle, which, limit);
    c.in.release();
    MarkLost(s, handle, c);
}

void WantWrite(NetState& s, int handle, Connection& c, bool want) {
    if (c.wantWrite == want || c.fd < 0) return;
    c.wantWrite = want;
    Watch(s, c.fd, static_cast<std::uint64_t>(handle), EPOLLIN | (want ? EPOLLOUT : 0u), EPOLL_CTL_MOD);
}

// Sends what the kernel takes; 0 sent all, 1 the rest waits, -1 failed.
int SendSome(int fd, ByteQueue& out) {
    while (out.size() > 0) {
        ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out.consume(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 1;
        return -1;
    }
    return 0;
}

void Flush(NetState& s, int handle, Connection& c) {
    if (c.lost || c.link != Link::Open) return;
    const int r = c.out.size() > 0 ? SendSome(c.fd, c.out) : 0;
    if (r < 0) {
        LogPrintf("net: send failed on %d: %s\n", handle, std::strerror(errno));
        MarkLost(s, handle, c);
        return;
    }
    WantWrite(s, handle, c, r == 1);
}

void Receive(NetState& s, int handle, Connection& c) {
    unsigned char buf[65536];
    std::size_t taken = 0;
    while (!c.lost && taken < kReadPerPoll) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.append(buf, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
            if (c.in.size() > s.limits.recvBytes) Overflow(s, handle, c, "receive", s.limits.recvBytes);
            continue;
        }
        if (n == 0) {
            MarkLost(s, handle, c);
            return;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        MarkLost(s, handle, c);
    }
}

int AddConnection(NetState& s, Connection c) {
    int h = s.nextHandle++;
    if (s.nextHandle <= 0) s.nextHandle = 1;
    s.conns.emplace(h, std::move(c));
    return h;
}

void AcceptPending(NetState& s) {
    while (s.listenFd >= 0) {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) LogPrintf("net: accept failed: %s\n", std::strerror(errno));
            return;
        }
        TuneSocket(fd);
        Connection c;
        c.fd = fd;
        c.peer = FromSockaddr(addr);
        const int h = AddConnection(s, std::move(c));
        if (!Watch(s, fd, static_cast<std::uint64_t>(h), EPOLLIN)) {
            ::close(fd);
            s.conns.erase(h);
            continue;
        }
        s.accepted.push_back(h);
    }
}

// The connection being made is made, or not.
void FinishConnect(NetState& s, int handle, Connection& c) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        LogPrintf("net: connection %d not made: %s\n", handle, std::strerror(err));
        MarkLost(s, handle, c);
        return;
    }
    c.link = Link::Open;
    --s.connecting;
    c.wantWrite = true;
    Watch(s, c.fd, static_cast<std::uint64_t>(handle), EPOLLIN | EPOLLOUT, EPOLL_CTL_MOD);
    Flush(s, handle, c);  // what was sent meanwhile; stops watching for room once all left
}

void CloseClosing(NetState& s, std::map<int, Closing>::iterator it) {
    CloseSocket(s, it->second.fd);
    s.closing.erase(it);
}

void OnClosingEvent(NetState& s, int id, std::uint32_t events) {
    auto it = s.closing.find(id);
    if (it == s.closing.end()) return;
    Closing& cl = it->second;
    if (events & (EPOLLERR | EPOLLHUP)) return CloseClosing(s, it);
    if (events & EPOLLIN) Drain(cl.fd);
    const std::size_t before = cl.out.size();
    if (SendSome(cl.fd, cl.out) != 1) return CloseClosing(s, it);  // all left, or it cannot
    if (cl.out.size() < before) cl.idleDeadlineMs = GetNowCount() + kCloseIdleMs;
}

void OnEvent(NetState& s, const epoll_event& ev) {
    const std::uint64_t tag = ev.data.u64;
    if (tag & kTagListen) return AcceptPending(s);
    const int id = static_cast<int>(tag & kTagIdMask);
    if (tag & kTagClosing) return OnClosingEvent(s, id, ev.events);
    auto it = s.conns.find(id);
    if (it == s.conns.end() || it->second.lost) return;  // closed or lost earlier in this poll
    Connection& c = it->second;
    if (c.link == Link::Connecting) {
        if (ev.events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) FinishConnect(s, id, c);
        return;
    }
    if (ev.events & EPOLLOUT) Flush(s, id, c);
    if (!c.lost && (ev.events & (EPOLLIN | EPOLLERR | EPOLLHUP))) Receive(s, id, c);
}

// Connections not made in time fail; closing sockets out of time close.
void ExpireDeadlines(NetState& s) {
    const int now = GetNowCount();
    if (s.connecting > 0) {
        for (auto& [h, c] : s.conns)
            if (c.link == Link::Connecting && now - c.deadlineMs >= 0) {
                LogPrintf("net: connection %d not made in time\n", h);
                MarkLost(s, h, c);
            }
    }
    for (auto it = s.closing.begin(); it != s.closing.end();) {
        auto next = std::next(it);
        if (now - it->second.idleDeadlineMs >= 0 || now - it->second.lastDeadlineMs >= 0) CloseClosing(s, it);
        it = next;
    }
}

void PollLocked(NetState& s) {
    if (s.epollFd >= 0 && (s.listenFd >= 0 || !s.conns.empty() || !s.closing.empty())) {
        epoll_event events[kEventsPerWait];
        for (int round = 0; round < kWaitsPerPoll; ++round) {
            const int n = epoll_wait(s.epollFd, events, kEventsPerWait, 0);
            if (n < 0 && errno == EINTR) continue;
            for (int i = 0; i < n; ++i) OnEvent(s, events[i]);
            if (n < kEventsPerWait) break;
        }
    }
    if (s.connecting > 0 || !s.closing.empty()) ExpireDeadlines(s);
}

Connection* Find(NetState& s, int handle) {
    auto it = s.conns.find(handle);
    return it == s.conns.end() ? nullptr : &it->second;
}

}  // namespace

void PollNetWork() {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
}

void SetNetWorkBufferLimits(const NetBufferLimits& limits) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.limits.sendBytes = limits.sendBytes > 0 ? limits.sendBytes : kNetSendLimitBytes;
    s.limits.recvBytes = limits.recvBytes > 0 ? limits.recvBytes : kNetRecvLimitBytes;
}

NetBufferLimits GetNetWorkBufferLimits() {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.limits;
}

int PreparationListenNetWork(int port) {
    SetFramePoll(&PollNetWork);
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.listenFd >= 0) return -1;
    if (port <= 0 || port > 65535 || !EnsureEpoll(s)) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        !Watch(s, fd, kTagListen, EPOLLIN)) {
        LogPrintf("net: cannot listen on port %d: %s\n", port, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    s.listenFd = fd;
    return 0;
}

int StopListenNetWork() {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.listenFd < 0) return -1;
    Unwatch(s, s.listenFd);
    ::close(s.listenFd);
    s.listenFd = -1;
    return 0;
}

int StartConnectNetWork(const IPv4& ip, int port, int timeoutMs) {
    if (port <= 0 || port > 65535) return -1;
    SetFramePoll(&PollNetWork);
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!EnsureEpoll(s)) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    TuneSocket(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    std::memcpy(&addr.sin_addr.s_addr, ip.d, 4);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    Connection c;
    c.fd = fd;
    c.peer = ip;
    if (rc == 0) {
        c.link = Link::Open;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        c.link = Link::Connecting;
        c.deadlineMs = GetNowCount() + std::max(timeoutMs, 1);
    } else {
        // Refused at once: a failed connection all the same, told by the checks.
        LogPrintf("net: connection to %d.%d.%d.%d:%d not made: %s\n", ip.d[0], ip.d[1], ip.d[2], ip.d[3], port,
                  std::strerror(errno));
        ::close(fd);
        c.fd = -1;
        c.link = Link::Failed;
        c.lost = true;
    }
    const bool connecting = c.link == Link::Connecting;
    c.wantWrite = connecting;
    const int h = AddConnection(s, std::move(c));
    Connection& added = s.conns.at(h);
    if (added.fd >= 0 && !Watch(s, added.fd, static_cast<std::uint64_t>(h), connecting ? EPOLLOUT : EPOLLIN)) {
        ::close(added.fd);
        added.fd = -1;
        added.link = Link::Failed;
        added.lost = true;
    } else if (connecting) {
        ++s.connecting;
    }
    if (added.link == Link::Failed) s.lostQueue.push_back(h);
    return h;
}

int CheckConnectNetWork(int handle) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    const Connection* c = Find(s, handle);
    if (!c || c->link == Link::Failed) return -1;
    return c->link == Link::Open ? 1 : 0;
}

int ConnectNetWork(const IPv4& ip, int port, int timeoutMs) {
    const int h = StartConnectNetWork(ip, port, timeoutMs);
    if (h <= 0) return -1;
    for (;;) {
        const int state = CheckConnectNetWork(h);  // the deadline bounds this wait
        if (state > 0) return h;
        if (state < 0) break;
        SleepMs(1);
    }
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.conns.erase(h);  // never made: nothing to close, and its loss is not reported
    return -1;
}

namespace {
// The next handle of a report queue that still names a connection; -1 none.
template <class Queue>
int NextLive(NetState& s, Queue& q) {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    while (!q.empty()) {
        const int h = q.front();
        q.pop_front();
        if (s.conns.count(h)) return h;
    }
    return -1;
}
}  // namespace

int GetNewAcceptNetWork() {
    NetState& s = State();
    return NextLive(s, s.accepted);
}

int GetLostNetWork() {
    NetState& s = State();
    return NextLive(s, s.lostQueue);
}

namespace {
// The bytes waiting in one direction of a handle, after a poll; -1 unknown.
int Buffered(int handle, ByteQueue Connection::*queue) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    Connection* c = Find(s, handle);
    return c ? static_cast<int>((c->*queue).size()) : -1;
}
}  // namespace

int GetNetWorkDataLength(int handle) { return Buffered(handle, &Connection::in); }

namespace {
// Copies len waiting bytes (and takes them when `take`); 0 ok, -1 otherwise.
int ReadWaiting(int handle, void* buf, int len, bool take) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Connection* c = Find(s, handle);
    // Bytes already here need no poll.
    if (c && len > 0 && c->in.size() < static_cast<std::size_t>(len)) {
        PollLocked(s);
        c = Find(s, handle);
    }
    if (!c || len < 0 || (len > 0 && !buf) || c->in.size() < static_cast<std::size_t>(len)) return -1;
    if (len > 0) std::memcpy(buf, c->in.data(), static_cast<std::size_t>(len));
    if (take) c->in.consume(static_cast<std::size_t>(len));
    return 0;
}
}  // namespace

int NetWorkRecv(int handle, void* buf, int len) { return ReadWaiting(handle, buf, len, true); }

int NetWorkRecvToPeek(int handle, void* buf, int len) { return ReadWaiting(handle, buf, len, false); }

int NetWorkSend(int handle, const void* buf, int len) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Connection* c = Find(s, handle);
    if (!c || c->lost || len < 0 || (len > 0 && !buf)) return -1;
    c->out.append(buf, static_cast<std::size_t>(len));
    Flush(s, handle, *c);
    if (!c->lost && c->out.size() > s.limits.sendBytes) {
        // The peer stopped reading: it is not worth the memory.
        Overflow(s, handle, *c, "send", s.limits.sendBytes);
    }
    return c->lost ? -1 : 0;
}

int GetNetWorkSendLength(int handle) { return Buffered(handle, &Connection::out); }

int GetNetWorkIP(int handle, IPv4* ip) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Connection* c = Find(s, handle);
    if (!c || !ip) return -1;
    *ip = c->peer;
    return 0;
}

int CloseNetWork(int handle) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.conns.find(handle);
    if (it == s.conns.end()) return -1;
    Connection& c = it->second;
    if (c.link == Link::Connecting) --s.connecting;
    if (!c.lost && c.fd >= 0) {
        if (c.link == Link::Open) Flush(s, handle, c);
        if (c.fd >= 0) {
            if (c.link == Link::Open && c.out.size() > 0 && s.closing.size() < kMaxClosing) {
                // The rest leaves during the following polls.
                const int id = s.nextClosing++;
                if (s.nextClosing <= 0) s.nextClosing = 1;
                Closing cl;
                cl.fd = c.fd;
                cl.out = std::move(c.out);
                cl.idleDeadlineMs = GetNowCount() + kCloseIdleMs;
                cl.lastDeadlineMs = GetNowCount() + kCloseMostMs;
                if (Watch(s, cl.fd, kTagClosing | static_cast<std::uint64_t>(id), EPOLLIN | EPOLLOUT, EPOLL_CTL_MOD))
                    s.closing.emplace(id, std::move(cl));
                else
                    CloseSocket(s, cl.fd);
            } else {
                CloseSocket(s, c.fd);
            }
        }
    }
    s.conns.erase(it);
    return 0;
}

int ParseIPv4(const std::string& text, IPv4* ip) {
    if (!ip || text.empty()) return -1;
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return -1;
    std::memcpy(ip->d, &a.s_addr, 4);
    return 0;
}

int StartResolveIPv4(const std::string& text, int timeoutMs) {
    if (text.empty() || text.size() > kMaxNameLength || text.find('\0') != std::string::npos) return -1;
    auto job = std::make_shared<ResolveJob>();
    job->deadlineMs = GetNowCount() + std::max(timeoutMs, 1);
    if (ParseIPv4(text, &job->ip) == 0) {
        job->state.store(1);
    } else if (g_resolveWorkers.fetch_add(1) >= kMaxResolveWorkers) {
        g_resolveWorkers.fetch_sub(1);
        LogPrintf("net: too many names being resolved; %s is not looked up\n", text.c_str());
        job->state.store(-1);
    } else {
        // The worker owns a share of the job: an answer that comes after the
        // request was given up lands in memory nobody else looks at.
        try {
            std::thread([job, text] {
                addrinfo hints{};
                hints.ai_family = AF_INET;
                hints.ai_socktype = SOCK_STREAM;
                addrinfo* res = nullptr;
                int state = -1;
                if (getaddrinfo(text.c_str(), nullptr, &hints, &res) == 0 && res) {
                    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
                    std::memcpy(job->ip.d, &sin->sin_addr.s_addr, 4);
                    state = 1;
                }
                if (res) freeaddrinfo(res);
                job->state.store(state, std::memory_order_release);
                g_resolveWorkers.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            g_resolveWorkers.fetch_sub(1);
            job->state.store(-1);
        }
    }
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const int id = s.nextResolve++;
    if (s.nextResolve <= 0) s.nextResolve = 1;
    s.resolves.emplace(id, std::move(job));
    return id;
}

int CheckResolveIPv4(int request, IPv4* ip) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.resolves.find(request);
    if (it == s.resolves.end()) return -1;
    const ResolveJob& job = *it->second;
    int state = job.state.load(std::memory_order_acquire);
    if (state == 0 && GetNowCount() - job.deadlineMs >= 0) {
        LogPrintf("net: a name was not resolved in time\n");
        state = -1;
    }
    if (state == 0) return 0;
    if (state > 0 && ip) *ip = job.ip;
    s.resolves.erase(it);
    return state;
}

void CancelResolveIPv4(int request) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.resolves.erase(request);
}

}  // namespace plat

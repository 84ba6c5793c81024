// Non-blocking TCP over POSIX sockets. Every call moves pending bytes: sends
// are queued and flushed as far as the kernel takes them, incoming bytes are
// buffered so that the waiting length is exact. Once a port listens or a
// connection is made, the frame's poll moves them every frame as well.
#include "platform/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/System.h"

namespace plat {

namespace {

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
};

struct Connection {
    int fd = -1;
    IPv4 peer{};
    ByteQueue in;
    ByteQueue out;
    bool lost = false;
};

struct NetState {
    std::recursive_mutex mutex;
    int listenFd = -1;
    std::map<int, Connection> conns;
    std::deque<int> accepted;
    std::deque<int> lostQueue;
    int nextHandle = 1;
};

NetState& State() {
    static NetState s;
    return s;
}

bool SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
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

int AddConnection(NetState& s, int fd, const IPv4& peer) {
    int h = s.nextHandle++;
    if (s.nextHandle <= 0) s.nextHandle = 1;
    Connection c;
    c.fd = fd;
    c.peer = peer;
    s.conns.emplace(h, std::move(c));
    return h;
}

void MarkLost(NetState& s, int handle, Connection& c) {
    if (c.lost) return;
    c.lost = true;
    c.out = ByteQueue();
    if (c.fd >= 0) {
        ::close(c.fd);
        c.fd = -1;
    }
    s.lostQueue.push_back(handle);
}

void Flush(NetState& s, int handle, Connection& c) {
    while (!c.lost && c.out.size() > 0) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.consume(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        LogPrintf("net: send failed on %d: %s\n", handle, std::strerror(errno));
        MarkLost(s, handle, c);
    }
}

void Receive(NetState& s, int handle, Connection& c) {
    unsigned char buf[65536];
    while (!c.lost) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.append(buf, static_cast<std::size_t>(n));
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

void AcceptPending(NetState& s) {
    if (s.listenFd < 0) return;
    for (;;) {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!SetNonBlocking(fd)) {
            ::close(fd);
            continue;
        }
        TuneSocket(fd);
        s.accepted.push_back(AddConnection(s, fd, FromSockaddr(addr)));
    }
}

void PollLocked(NetState& s) {
    AcceptPending(s);
    for (auto& [h, c] : s.conns) {
        Flush(s, h, c);
        Receive(s, h, c);
    }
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

int PreparationListenNetWork(int port) {
    SetFramePoll(&PollNetWork);
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.listenFd >= 0) return -1;
    if (port <= 0 || port > 65535) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        !SetNonBlocking(fd)) {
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
    ::close(s.listenFd);
    s.listenFd = -1;
    return 0;
}

int ConnectNetWork(const IPv4& ip, int port, int timeoutMs) {
    if (port <= 0 || port > 65535) return -1;
    SetFramePoll(&PollNetWork);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (!SetNonBlocking(fd)) {
        ::close(fd);
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    std::memcpy(&addr.sin_addr.s_addr, ip.d, 4);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    if (rc != 0) {
        const long long deadline = GetNowMicro() + static_cast<long long>(timeoutMs < 0 ? 0 : timeoutMs) * 1000;
        for (;;) {
            long long left = (deadline - GetNowMicro()) / 1000;
            pollfd p{fd, POLLOUT, 0};
            int pr = ::poll(&p, 1, static_cast<int>(left < 0 ? 0 : left));
            if (pr < 0 && errno == EINTR) continue;
            if (pr <= 0) {
                ::close(fd);
                return -1;
            }
            break;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
    }
    TuneSocket(fd);
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return AddConnection(s, fd, ip);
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

int GetNetWorkDataLength(int handle) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    Connection* c = Find(s, handle);
    return c ? static_cast<int>(c->in.size()) : -1;
}

int NetWorkRecv(int handle, void* buf, int len) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    Connection* c = Find(s, handle);
    if (!c || len < 0 || (len > 0 && !buf) || c->in.size() < static_cast<std::size_t>(len)) return -1;
    if (len > 0) std::memcpy(buf, c->in.data(), static_cast<std::size_t>(len));
    c->in.consume(static_cast<std::size_t>(len));
    return 0;
}

int NetWorkRecvToPeek(int handle, void* buf, int len) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    PollLocked(s);
    Connection* c = Find(s, handle);
    if (!c || len < 0 || (len > 0 && !buf) || c->in.size() < static_cast<std::size_t>(len)) return -1;
    if (len > 0) std::memcpy(buf, c->in.data(), static_cast<std::size_t>(len));
    return 0;
}

int NetWorkSend(int handle, const void* buf, int len) {
    NetState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Connection* c = Find(s, handle);
    if (!c || c->lost || len < 0 || (len > 0 && !buf)) return -1;
    c->out.append(buf, static_cast<std::size_t>(len));
    Flush(s, handle, *c);
    return c->lost ? -1 : 0;
}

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
    Connection* c = Find(s, handle);
    if (!c) return -1;
    if (!c->lost && c->fd >= 0) {
        // Give queued bytes a short chance to leave before closing.
        const long long deadline = GetNowMicro() + 300000;
        Flush(s, handle, *c);
        while (!c->lost && c->out.size() > 0 && GetNowMicro() < deadline) {
            pollfd p{c->fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
            Flush(s, handle, *c);
        }
        if (c->fd >= 0) ::close(c->fd);
    }
    s.conns.erase(handle);
    return 0;
}

int ParseIPv4(const std::string& text, IPv4* ip) {
    if (!ip || text.empty()) return -1;
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) == 1) {
        std::memcpy(ip->d, &a.s_addr, 4);
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &res) != 0 || !res) return -1;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    std::memcpy(ip->d, &sin->sin_addr.s_addr, 4);
    freeaddrinfo(res);
    return 0;
}

}  // namespace plat

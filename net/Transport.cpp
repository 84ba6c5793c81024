#include "net/Transport.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace net {

namespace {

// Set when the process leaves main: the platform's connection table may
// already be destroyed, so a connection object that outlives it (the world is
// a static too) must not touch it any more. The operating system closes the
// sockets.
bool g_exiting = false;

void EnsureExitGuard() {
    static const bool registered = [] {
        plat::PollNetWork();  // the platform's table exists before the handler is registered
        std::atexit([] { g_exiting = true; });
        return true;
    }();
    (void)registered;
}

}  // namespace

// Hands the platform's process-wide accept and loss reports to the transport
// that owns each handle.
struct TransportRouter {
    std::vector<TcpTransport*> live;

    static TransportRouter& Get() {
        static TransportRouter* r = new TransportRouter;  // never destroyed: transports may outlive statics
        return *r;
    }

    TcpTransport* Listener() const {
        for (TcpTransport* t : live)
            if (t->listening_) return t;
        return nullptr;
    }

    TcpTransport* OwnerOf(int handle) const {
        for (TcpTransport* t : live)
            if (t->owned_.count(handle)) return t;
        return nullptr;
    }

    void Route() {
        for (int h = plat::GetNewAcceptNetWork(); h != -1; h = plat::GetNewAcceptNetWork()) {
            TcpTransport* t = Listener();
            if (t == nullptr) {
                plat::CloseNetWork(h);  // nobody listens any more
                continue;
            }
            t->owned_.insert(h);
            t->accepted_.push_back(h);
        }
        for (int h = plat::GetLostNetWork(); h != -1; h = plat::GetLostNetWork()) {
            TcpTransport* t = OwnerOf(h);
            if (t != nullptr) {
                t->lost_.push_back(h);
                t->gone_.insert(h);
            }
        }
    }
};

TcpTransport::TcpTransport() {
    EnsureExitGuard();
    TransportRouter::Get().live.push_back(this);
}

TcpTransport::~TcpTransport() {
    if (!g_exiting) {
        for (int h : owned_) plat::CloseNetWork(h);
        if (listening_) plat::StopListenNetWork();
    }
    auto& live = TransportRouter::Get().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

int TcpTransport::Listen(int port) {
    if (g_exiting) return -1;
    if (plat::PreparationListenNetWork(port) != 0) return -1;
    listening_ = true;
    return 0;
}

int TcpTransport::StopListen() {
    if (g_exiting) return -1;
    if (!listening_) return -1;
    // Connections that arrived before the stop still belong to us.
    TransportRouter::Get().Route();
    listening_ = false;
    return plat::StopListenNetWork();
}

int TcpTransport::Connect(const plat::IPv4& ip, int port, int timeoutMs) {
    if (g_exiting) return -1;
    int h = plat::ConnectNetWork(ip, port, timeoutMs);
    if (h > 0) owned_.insert(h);
    return h > 0 ? h : -1;
}

int TcpTransport::StartConnect(const plat::IPv4& ip, int port, int timeoutMs) {
    if (g_exiting) return -1;
    int h = plat::StartConnectNetWork(ip, port, timeoutMs);
    if (h > 0) owned_.insert(h);
    return h > 0 ? h : -1;
}

int TcpTransport::ConnectState(int handle) {
    if (g_exiting) return -1;
    if (!owned_.count(handle)) return -1;
    return plat::CheckConnectNetWork(handle);
}

int TcpTransport::NextAccepted() {
    if (g_exiting) return -1;
    TransportRouter::Get().Route();
    if (accepted_.empty()) return -1;
    int h = accepted_.front();
    accepted_.pop_front();
    return h;
}

int TcpTransport::NextLost() {
    if (g_exiting) return -1;
    TransportRouter::Get().Route();
    while (!lost_.empty()) {
        int h = lost_.front();
        lost_.pop_front();
        if (owned_.count(h)) return h;
    }
    return -1;
}

int TcpTransport::DataLength(int handle) {
    if (g_exiting) return -1;
    if (!owned_.count(handle)) return -1;
    return plat::GetNetWorkDataLength(handle);
}

int TcpTransport::Recv(int handle, void* buf, int len) {
    if (g_exiting) return -1;
    if (!owned_.count(handle)) return -1;
    return plat::NetWorkRecv(handle, buf, len);
}

int TcpTransport::Send(int handle, const void* buf, int len) {
    if (g_exiting) return -1;
    if (!owned_.count(handle)) return -1;
    // The platform queues every send: a failure means the connection is lost.
    if (plat::NetWorkSend(handle, buf, len) == 0) return 0;
    gone_.insert(handle);
    return -1;
}

int TcpTransport::PeerIp(int handle, plat::IPv4* ip) {
    if (g_exiting) return -1;
    if (!owned_.count(handle)) return -1;
    return plat::GetNetWorkIP(handle, ip);
}

bool TcpTransport::Gone(int handle) {
    if (g_exiting) return true;
    return !owned_.count(handle) || gone_.count(handle) != 0;
}

int TcpTransport::Close(int handle) {
    if (g_exiting) return -1;
    gone_.erase(handle);
    if (!owned_.erase(handle)) return -1;
    return plat::CloseNetWork(handle);
}

}  // namespace net

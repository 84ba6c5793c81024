#pragma once
// Every transport call of network play goes through this interface, so that
// another carrier (an in-process pipe for offline games, a fault injector in
// tests) can replace TCP without touching the connection code.
#include <set>
#include <deque>

#include "platform/Net.h"

namespace net {

class INetTransport {
public:
    virtual ~INetTransport() = default;
    virtual int Listen(int port) = 0;                  // 0 / -1
    virtual int StopListen() = 0;                      // 0 / -1
    // Connects and waits for it (at most timeoutMs): handle > 0 or -1. Only
    // for the host's connection to itself, which is made at once.
    virtual int Connect(const plat::IPv4& ip, int port, int timeoutMs) = 0;
    // Starts a connection without waiting: a handle whose connection is being
    // made, or -1 when none can be started. What is sent on it meanwhile
    // leaves once it is made; Close cancels it. A carrier that connects at
    // once (the default) answers with a made connection.
    virtual int StartConnect(const plat::IPv4& ip, int port, int timeoutMs) { return Connect(ip, port, timeoutMs); }
    // The connection of a handle: 1 made (it may have been lost since), 0
    // still being made, -1 failed (refused, or not made in time) or unknown.
    // A failed connection is also reported by NextLost.
    virtual int ConnectState(int handle) { return DataLength(handle) >= 0 ? 1 : -1; }
    virtual int NextAccepted() = 0;                    // newly accepted handle or -1
    virtual int NextLost() = 0;                        // newly lost handle or -1
    virtual int DataLength(int handle) = 0;            // bytes waiting, -1 unknown handle
    virtual int Recv(int handle, void* buf, int len) = 0;   // exactly len bytes: 0 / -1
    virtual int Send(int handle, const void* buf, int len) = 0;  // 0 / -1
    virtual int PeerIp(int handle, plat::IPv4* ip) = 0;
    virtual int Close(int handle) = 0;
    // The handle was lost or was never ours: nothing sent on it can arrive
    // any more, so a failed send is not worth another attempt.
    virtual bool Gone(int handle) { return DataLength(handle) < 0; }
};

// TCP through platform/Net.h. The platform keeps one process-wide list of
// accepted and lost connections; each TcpTransport sees only the handles it
// opened or accepted, so several connection objects can live in one process
// (tests run a host and its guests side by side).
class TcpTransport : public INetTransport {
public:
    TcpTransport();
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    int Listen(int port) override;
    int StopListen() override;
    int Connect(const plat::IPv4& ip, int port, int timeoutMs) override;
    int StartConnect(const plat::IPv4& ip, int port, int timeoutMs) override;
    int ConnectState(int handle) override;
    int NextAccepted() override;
    int NextLost() override;
    int DataLength(int handle) override;
    int Recv(int handle, void* buf, int len) override;
    int Send(int handle, const void* buf, int len) override;
    int PeerIp(int handle, plat::IPv4* ip) override;
    int Close(int handle) override;
    bool Gone(int handle) override;

private:
    friend struct TransportRouter;
    bool listening_ = false;
    std::set<int> owned_;
    std::deque<int> accepted_;
    std::deque<int> lost_;
    std::set<int> gone_;   // lost (reported or found by a failed send), not closed yet
};

}  // namespace net

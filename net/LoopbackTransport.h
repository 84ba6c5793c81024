#pragma once
// An in-process carrier for the local-only lobby of an offline game: the
// host's client and its server side are two ends of a byte pipe inside this
// process, so an offline game needs no network port.
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "net/Transport.h"

namespace net {

class LoopbackTransport : public INetTransport {
public:
    int Listen(int) override {
        bool anyOpen = false;
        for (const End& e : ends_) anyOpen = anyOpen || e.open;
        if (!anyOpen) {
            ends_.clear();   // a new session: the handles start again
            accepted_.clear();
            lost_.clear();
        }
        listening_ = true;
        return 0;
    }
    int StopListen() override {
        listening_ = false;
        return 0;
    }
    int Connect(const plat::IPv4&, int, int) override {
        if (!listening_) return -1;
        const int client = NewEnd();
        const int server = NewEnd();
        At(client).peer = server;
        At(server).peer = client;
        accepted_.push_back(server);
        return client;
    }
    // The pipe is made at once: a connection is never left being made.
    int StartConnect(const plat::IPv4& ip, int port, int timeoutMs) override { return Connect(ip, port, timeoutMs); }
    int ConnectState(int h) override { return Find(h) ? 1 : -1; }
    int NextAccepted() override { return Pop(accepted_); }
    int NextLost() override { return Pop(lost_); }
    int DataLength(int h) override {
        End* e = Find(h);
        return e ? static_cast<int>(e->in.size() - e->read) : -1;
    }
    int Recv(int h, void* buf, int len) override {
        End* e = Find(h);
        if (!e || len < 0 || e->in.size() - e->read < static_cast<std::size_t>(len)) return -1;
        std::memcpy(buf, e->in.data() + e->read, static_cast<std::size_t>(len));
        e->read += static_cast<std::size_t>(len);
        if (e->read == e->in.size()) {
            e->in.clear();   // the capacity stays: no allocation in the steady state
            e->read = 0;
        }
        return 0;
    }
    int Send(int h, const void* buf, int len) override {
        End* e = Find(h);
        if (!e || len < 0) return -1;
        End* to = Find(e->peer);
        if (!to) return -1;
        const char* p = static_cast<const char*>(buf);
        to->in.insert(to->in.end(), p, p + len);
        return 0;
    }
    int PeerIp(int h, plat::IPv4* ip) override {
        if (!Find(h)) return -1;
        *ip = plat::IPv4{{127, 0, 0, 1}};
        return 0;
    }
    int Close(int h) override {
        End* e = Find(h);
        if (!e) return -1;
        e->open = false;
        e->in.clear();
        e->read = 0;
        if (Find(e->peer)) lost_.push_back(e->peer);
        return 0;
    }

private:
    struct End {
        std::vector<char> in;
        std::size_t read = 0;
        int peer = 0;
        bool open = true;
    };
    int NewEnd() {
        ends_.emplace_back();
        return static_cast<int>(ends_.size());   // handles are 1-based
    }
    End& At(int h) { return ends_[static_cast<std::size_t>(h - 1)]; }
    End* Find(int h) {
        if (h < 1 || h > static_cast<int>(ends_.size())) return nullptr;
        End& e = At(h);
        return e.open ? &e : nullptr;
    }
    static int Pop(std::deque<int>& q) {
        if (q.empty()) return -1;
        const int h = q.front();
        q.pop_front();
        return h;
    }
    std::vector<End> ends_;
    std::deque<int> accepted_, lost_;
    bool listening_ = false;
};

// One end of a carrier that several lobbies of this process share: a host
// listens on it and its guests connect to it, all without a port (two games
// in one process, compared record by record).
class SharedLoopbackTransport : public INetTransport {
public:
    explicit SharedLoopbackTransport(std::shared_ptr<LoopbackTransport> carrier) : c_(std::move(carrier)) {}
    int Listen(int port) override { return c_->Listen(port); }
    int StopListen() override { return c_->StopListen(); }
    int Connect(const plat::IPv4& ip, int port, int timeoutMs) override { return c_->Connect(ip, port, timeoutMs); }
    int StartConnect(const plat::IPv4& ip, int port, int timeoutMs) override {
        return c_->StartConnect(ip, port, timeoutMs);
    }
    int ConnectState(int h) override { return c_->ConnectState(h); }
    int NextAccepted() override { return c_->NextAccepted(); }
    int NextLost() override { return c_->NextLost(); }
    int DataLength(int h) override { return c_->DataLength(h); }
    int Recv(int h, void* buf, int len) override { return c_->Recv(h, buf, len); }
    int Send(int h, const void* buf, int len) override { return c_->Send(h, buf, len); }
    int PeerIp(int h, plat::IPv4* ip) override { return c_->PeerIp(h, ip); }
    int Close(int h) override { return c_->Close(h); }

private:
    std::shared_ptr<LoopbackTransport> c_;
};

}  // namespace net

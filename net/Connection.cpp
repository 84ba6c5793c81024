#include "net/Connection.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "rules/EventKinds.h"

namespace net {

namespace {

constexpr int kSendAttempts = 10;
// Reading stops after this many packets from one handle in one pump, so a
// flooding peer cannot hold the frame; the rest waits for the next frame.
constexpr int kMaxReadsPerPump = 4096;

const char* kBadPacketWarning = "宮廷侍女エラー：不正なパケットです。処理します。\nID: %d";

void CopyText(char* dst, const char* text, int len) {
    if (text == nullptr || len <= 0) return;
    int n = std::min(len, 127);
    std::memcpy(dst, text, static_cast<std::size_t>(n));
    dst[n] = '\0';
}

// The request shape a host-to-guest game packet is checked against: a relayed
// kind carries the request it came from; the host's defence reveal carries a
// defence answer.
int RequestShapeOfArrival(int k) {
    if (k == kind::kDefenceReveal) return kind::kDefenceAnswer;
    if (k >= 90 && k <= 152 && RelayedKindOf(k - kind::kRelayOffset) == k) return k - kind::kRelayOffset;
    return 0;
}

// Packets outside the numbering: heartbeats, the resume pair and the ask to rejoin.
bool Unnumbered(int k) {
    return k == kind::kGuestHeartbeat || k == kind::kHostHeartbeat || k == kind::kResume || k == kind::kResumed ||
           k == kind::kRejoin;
}

// A returning machine's first packet on its new connection: the seat it
// asks for, its token and a count (sealed, outside the numbering).
Packet SeatAsk(int k, int sender, int seat, std::uint64_t token, std::int32_t count) {
    Packet ask;
    ask.Kind = k;
    ask.Sender = sender;
    ask.Value[0] = seat;
    ask.Value[1] = TokenLow(token);
    ask.Value[2] = TokenHigh(token);
    ask.Value[3] = count;
    Seal(&ask);
    return ask;
}

}  // namespace

std::uint64_t NewSeatToken() {
    // The system's random source, never the game's generator: the token
    // must not be guessable from anything the game shows.
    std::random_device rd;
    std::uint64_t t = 0;
    while (t == 0) t = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return t;
}

CConnection::CConnection(std::unique_ptr<INetTransport> transport) : transport_(std::move(transport)) {
    if (!transport_) transport_ = std::make_unique<TcpTransport>();
}

CConnection::~CConnection() { Close(); }

int CConnection::UseTransport(std::unique_ptr<INetTransport> transport) {
    if (mode_ != 0 || !transport) return -1;
    transport_ = std::move(transport);
    return 0;
}

PeerEntry* CConnection::FindPeerByHandle(int handle) {
    for (PeerEntry& e : peers_)
        if (e.handle == handle) return &e;
    return nullptr;
}

PeerEntry* CConnection::FindPeerById(int id) {
    for (PeerEntry& e : peers_)
        if (e.id == id) return &e;
    return nullptr;
}

PeerEntry* CConnection::FindPeerByPlayer(int playerNumber) {
    for (PeerEntry& e : peers_)
        if (e.playerNumber == playerNumber) return &e;
    return nullptr;
}

void CConnection::Reset(const std::string& ownName) {
    peers_.clear();
    serverQueue_.Clear();
    clientQueue_.Clear();
    ownPlayerNumber_ = kNoSeat;
    connectionHandle_ = 0;
    ownHandleOnHost_ = 0;
    selfHandle_ = 0;
    selfPending_.clear();
    outbox_.clear();
    streams_.clear();
    clientStream_ = Stream{};
    resumeAsks_.clear();
    ownToken_ = 0;
    clientLost_ = false;
    resumeRefused_ = false;
    clientLostReason_ = "closed";
    lastHeartbeatMs_ = 0;
    hostHeardMs_ = 0;
    hostHeardHandle_ = 0;
    hostHeardOnConnection_ = false;
    hostFaults_ = 0;
    warnedBadPacket_ = false;
    reportedHostKind_ = false;
    limits_ = RequestLimits{};  // a new lobby: its game sets its own player count
    if (!ownName.empty())
        ownName_ = ownName;
    else
        ownName_.assign(Cfg().ProfileName, strnlen(Cfg().ProfileName, sizeof Cfg().ProfileName));
}

int CConnection::Host(int port) {
    Close();
    Reset(ownName_);
    isHost_ = true;
    port_ = port;
    if (transport_->Listen(port) != 0) return -1;
    mode_ = 1;
    // The connection to itself is local: made at once, and the wait for it
    // is bounded all the same.
    constexpr int kSelfConnectTimeoutMs = 1000;
    plat::IPv4 self{{127, 0, 0, 1}};
    int h = transport_->Connect(self, port, std::min(timing_.connectTimeoutMs, kSelfConnectTimeoutMs));
    if (h <= 0) {
        transport_->StopListen();
        mode_ = 0;
        return -1;
    }
    hostAddress_ = self;
    connectionHandle_ = h;
    mode_ = 2;
    return 0;
}

int CConnection::Join(const plat::IPv4& ip, int port) {
    Close();
    Reset(ownName_);
    isHost_ = false;
    port_ = port;
    int h = transport_->StartConnect(ip, port, timing_.connectTimeoutMs);
    if (h <= 0) return -1;
    hostAddress_ = ip;
    connectionHandle_ = h;
    mode_ = 2;
    return 0;
}

int CConnection::JoinState() {
    if (mode_ != 2 || connectionHandle_ <= 0) return -1;
    return transport_->ConnectState(connectionHandle_);
}

int CConnection::StopListening() { return transport_->StopListen(); }

void CConnection::Close() {
    if (mode_ == 0 && connectionHandle_ == 0 && peers_.empty()) return;
    if (isHost_) {
        transport_->StopListen();
        for (const PeerEntry& e : peers_) transport_->Close(e.handle);
    }
    if (connectionHandle_ > 0) transport_->Close(connectionHandle_);
    connectionHandle_ = 0;
    reconnectHandle_ = 0;
    outbox_.clear();
    streams_.clear();
    resumeAsks_.clear();
    mode_ = 0;
}

// --- Sending -----------------------------------------------------------------

int CConnection::SendPacket(int handle, Packet p) {
    Seal(&p);
    if (isHost_ && mode_ == 2 && handle > 0) {
        if (handle == selfHandle_) {   // the server to the host's own client
            ++counters_.sent;
            if (AcceptFromHost(p)) {
                ++counters_.received;
                clientQueue_.Push(connectionHandle_, p);
            }
            return 0;
        }
        if (handle == connectionHandle_) {   // the host's own client to its server
            ++counters_.sent;
            if (selfHandle_ <= 0) {
                selfPending_.push_back(p);
            } else if (AcceptRequest(selfHandle_, p)) {
                ++counters_.received;
                serverQueue_.Push(selfHandle_, p);
            }
            return 0;
        }
    }
    Stream* s = Unnumbered(p.Kind) ? nullptr : StreamOf(handle);
    if (s != nullptr) {
        Keep(*s, handle, p);
        if (s->paused || s->broken) return 0;  // goes out when the connection resumes
        s->transmitted = s->sent;
    }
    if (Transmit(handle, p) == 0) return 0;
    if (s != nullptr && MayReturn(handle)) {
        // Kept: sent again on the new connection.
        s->transmitted = s->sent - 1;
        Pause(handle);
        return 0;
    }
    return -1;
}

// Hands a sealed packet to the carrier, or to the handle's outbox behind
// what already waits there.
int CConnection::Transmit(int handle, const Packet& p) {
    auto waiting = outbox_.find(handle);
    if (waiting != outbox_.end()) {  // behind what already waits for this handle
        waiting->second.packets.push_back(p);
        return 0;
    }
    if (transport_->Send(handle, &p, kPacketSize) == 0) {
        ++counters_.sent;
        return 0;
    }
    if (transport_->Gone(handle)) {
        if (MayReturn(handle)) {
            if (StreamOf(handle) != nullptr) return -1;  // numbered: kept, and sent again on resuming
            Outbox& o = outbox_[handle];
            o.held = true;
            o.packets.push_back(p);
            return 0;
        }
        ++counters_.sendFailures;
        plat::LogPrintf("net: connection %d is gone; kind %d not sent\n", handle, p.Kind);
        return -1;
    }
    plat::LogPrintf("Network-send error. Try Resending...\n");
    Outbox& o = outbox_[handle];
    o.packets.push_back(p);
    o.failures = 1;
    o.nextTryMs = plat::GetNowCount();
    return 0;
}

int CConnection::Waiting(int handle) const {
    auto it = outbox_.find(handle);
    int n = it == outbox_.end() ? 0 : static_cast<int>(it->second.packets.size());
    if (const Stream* s = StreamOf(handle)) n += static_cast<int>(s->sent - s->transmitted);
    return n;
}

int CConnection::Unacked(int handle) const {
    const Stream* s = StreamOf(handle);
    return s == nullptr ? 0 : static_cast<int>(s->kept.size());
}

// --- Resuming ----------------------------------------------------------------

CConnection::Stream* CConnection::StreamOf(int handle) {
    return const_cast<Stream*>(static_cast<const CConnection*>(this)->StreamOf(handle));
}

const CConnection::Stream* CConnection::StreamOf(int handle) const {
    if (handle <= 0) return nullptr;
    if (!isHost_) return handle == connectionHandle_ && mode_ == 2 ? &clientStream_ : nullptr;
    if (handle == selfHandle_ || handle == connectionHandle_) return nullptr;
    for (const PeerEntry& e : peers_)
        if (e.handle == handle) {
            auto it = streams_.find(e.id);
            if (it != streams_.end()) return &it->second;
            return &const_cast<CConnection*>(this)->streams_[e.id];
        }
    return nullptr;
}

void CConnection::Keep(Stream& s, int handle, const Packet& p) {
    ++s.sent;
    if (s.broken) return;
    s.kept.push_back(p);
    if (static_cast<int>(s.kept.size()) <= kMaxUnacked) return;
    // Too far behind: what it missed can no longer be sent again, so the
    // peer is lost for good (closed after this reading or sending).
    s.broken = true;
    s.kept.clear();
    s.kept.shrink_to_fit();
    plat::LogPrintf("net: connection %d left %d packets unacknowledged; it is given up\n", handle, kMaxUnacked);
    if (isHost_) {
        if (PeerEntry* e = FindPeerByHandle(handle)) {
            if (e->AwaitingReturn()) {
                ++counters_.behind;
                const int now = plat::GetNowCount();
                e->returnDeadlineMs = now != 0 ? now : 1;   // its seat is not kept any longer
            } else if (!e->closeDue) {
                e->closeDue = 3;
            }
        }
    } else if (!clientLost_) {
        ++counters_.behind;
        clientLost_ = true;
        clientLostReason_ = "behind";
    }
}

void CConnection::Acknowledged(Stream& s, std::uint32_t ack) {
    // Numbers beyond what was sent are not believed.
    if (ack - (s.sent - static_cast<std::uint32_t>(s.kept.size())) > s.kept.size()) return;
    while (!s.kept.empty() && s.sent - static_cast<std::uint32_t>(s.kept.size()) < ack) s.kept.pop_front();
}

bool CConnection::CountArrival(Stream* s) {
    if (s == nullptr) return true;
    if (s->discard > 0) {
        --s->discard;
        ++counters_.duplicates;
        return false;
    }
    ++s->recv;
    return true;
}

// Acknowledgements that cannot wait for the next heartbeat (`all`: the
// heartbeat itself, to every peer).
void CConnection::SendAcks(bool all) {
    Packet hb;
    hb.Kind = isHost_ ? kind::kHostHeartbeat : kind::kGuestHeartbeat;
    hb.Sender = isHost_ ? -1 : ownPlayerNumber_;
    if (!isHost_) {
        if (connectionHandle_ <= 0 || (!all && clientStream_.recv - clientStream_.ackTold < kAckEvery)) return;
        if (clientStream_.paused) {
            if (!all) return;
        } else {
            hb.Value[2] = static_cast<std::int32_t>(clientStream_.recv);
            clientStream_.ackTold = clientStream_.recv;
        }
        SendPacket(connectionHandle_, hb);
        return;
    }
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        const PeerEntry& e = peers_[i];
        if (e.handle == selfHandle_ || !e.entered || e.AwaitingReturn() || e.Kicked()) continue;
        Stream* s = StreamOf(e.handle);
        if (!all && (s == nullptr || s->recv - s->ackTold < kAckEvery)) continue;
        hb.Value[2] = s != nullptr ? static_cast<std::int32_t>(s->recv) : 0;
        if (s != nullptr) s->ackTold = s->recv;
        SendPacket(e.handle, hb);
    }
}

// The connection of a handle broke: nothing numbered goes out until it
// resumes, and what waited to be sent again is kept anyway.
void CConnection::Pause(int handle) {
    Stream* s = StreamOf(handle);
    if (s == nullptr) return;
    s->paused = true;
    auto it = outbox_.find(handle);
    if (it == outbox_.end()) return;
    Unsend(*s, it->second.packets);
    outbox_.erase(it);
}

void CConnection::Unsend(Stream& s, std::deque<Packet>& packets) {
    s.transmitted -= static_cast<std::uint32_t>(
        std::count_if(packets.begin(), packets.end(), [](const Packet& q) { return !Unnumbered(q.Kind); }));
    packets.clear();
}

bool CConnection::ResendAfter(Stream& s, int handle, std::uint32_t ack) {
    const std::uint32_t first = s.sent - static_cast<std::uint32_t>(s.kept.size()) + 1;
    if (s.broken || ack + 1 < first || ack > s.sent) return false;  // no longer kept, or never sent
    Acknowledged(s, ack);
    s.paused = false;
    for (const Packet& p : s.kept) {
        Transmit(handle, p);
        ++counters_.resent;
    }
    s.transmitted = s.sent;
    return true;
}

// Host: a returning connection named its seat and token. The seat waiting for
// its machine with that token takes the connection; anything else is closed.
void CConnection::ResumePeer(const ResumeAsk& ask) {
    const Packet& p = ask.packet;
    const std::uint64_t token = TokenOf(p.Value[1], p.Value[2]);
    PeerEntry* back = nullptr;
    for (std::size_t i = 1; i < peers_.size(); ++i) {
        PeerEntry& e = peers_[i];
        if (e.handle != ask.handle && e.token != 0 && e.token == token && e.playerNumber == p.Value[0] &&
            e.playerNumber != kNoSeat && !e.Kicked())
            back = &e;
    }
    const Stream* s = back != nullptr ? StreamOf(back->handle) : nullptr;
    const std::uint32_t ack = static_cast<std::uint32_t>(p.Value[3]);
    const bool resumable = s != nullptr && !s->broken && ack <= s->sent &&
                           ack + 1 >= s->sent - static_cast<std::uint32_t>(s->kept.size()) + 1;
    if (back == nullptr || !resumable || ctx_ == nullptr || !ctx_->SeatsKept()) {
        plat::LogPrintf("net: connection %d asked for seat %d with a token that %s; it is closed\n", ask.handle,
                        p.Value[0], back == nullptr ? "no waiting seat has" : "cannot resume");
        // Told before the close (no next packet: nothing resumes), so that
        // the machine does not try the same again.
        Packet no;
        no.Kind = kind::kResumed;
        Seal(&no);
        Transmit(ask.handle, no);
        DropPeer(ask.handle, &NetCounters::refusedResume, "a refused return");
        return;
    }
    // The connection being replaced may not be known as broken yet.
    if (!back->AwaitingReturn()) {
        const int old = back->handle;
        transport_->Close(old);
        PeerLost(old);
        back = FindPeerByHandle(old);
        if (back == nullptr || !back->AwaitingReturn()) return;
    }
    // The new connection was an entry of its own until now.
    const int h = ask.handle;
    auto temp = std::find_if(peers_.begin(), peers_.end(), [&](const PeerEntry& e) { return e.handle == h; });
    if (temp != peers_.end()) {
        streams_.erase(temp->id);
        const int backId = back->id;
        peers_.erase(temp);
        back = FindPeerById(backId);
    }
    PeerReturned(*back, h);
    Stream& st = *StreamOf(h);
    Packet answer;
    answer.Kind = kind::kResumed;
    answer.Value[0] = static_cast<std::int32_t>(st.recv);
    answer.Value[1] = static_cast<std::int32_t>(ack + 1);
    Seal(&answer);
    st.ackTold = st.recv;
    Transmit(h, answer);
    ResendAfter(st, h, ack);
    ++counters_.resumed;
}

// Guest: the host took the new connection; what it has not read goes again.
void CConnection::ResumedByHost(const Packet& p) {
    Stream& s = clientStream_;
    const std::uint32_t next = static_cast<std::uint32_t>(p.Value[1]);
    if (!s.paused || next == 0 || next - 1 > s.recv || !ResendAfter(s, connectionHandle_, static_cast<std::uint32_t>(p.Value[0]))) {
        if (!clientLost_) {
            ++counters_.refusedResume;
            clientLost_ = true;
            clientLostReason_ = "closed";
            s.broken = true;
        }
        resumeRefused_ = true;
        return;
    }
    s.discard = static_cast<int>(s.recv - (next - 1));
    ++counters_.resumed;
    plat::LogPrintf("net: the host took this machine back\n");
}

// Whether a lost handle may still come back: a peer of the host while the
// game keeps its seats, or a guest's connection to the host in a running game (the guest tries to reconnect, or
// leaves the game and everything waiting goes with the connection).
bool CConnection::MayReturn(int handle) const {
    if (ctx_ == nullptr) return false;
    if (!isHost_) return ctx_->GameRunning() && handle == connectionHandle_;
    if (!ctx_->SeatsKept()) return false;
    if (timing_.hostReconnectWindowMs <= 0) return false;
    for (std::size_t i = 1; i < peers_.size(); ++i)
        if (peers_[i].handle == handle) return !peers_[i].Kicked();
    return false;
}

void CConnection::FlushOutboxes() {
    if (outbox_.empty()) return;   // nothing waits: no clock read
    const int now = plat::GetNowCount();
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        const int handle = it->first;
        Outbox& o = it->second;
        // One attempt per pump (frame) for a packet that failed; the rest
        // follows it.
        while (!o.held && !o.packets.empty() && now - o.nextTryMs >= 0) {
            if (transport_->Send(handle, &o.packets.front(), kPacketSize) == 0) {
                ++counters_.sent;
                o.packets.pop_front();
                o.failures = 0;
                continue;
            }
            if (transport_->Gone(handle)) {
                if (MayReturn(handle)) {
                    if (Stream* s = StreamOf(handle)) {
                        // Numbered packets are kept and sent again on resuming.
                        s->paused = true;
                        Unsend(*s, o.packets);
                        break;
                    }
                    o.held = true;
                    break;
                }
                counters_.sendFailures += static_cast<long long>(o.packets.size());
                plat::LogPrintf("net: connection %d is gone; %d packets not sent\n", handle,
                                static_cast<int>(o.packets.size()));
                o.packets.clear();
                break;
            }
            plat::LogPrintf("Network-send error. Try Resending...\n");
            if (++o.failures >= kSendAttempts) {
                ++counters_.sendFailures;
                WarnBox("通信が正常に送信されませんでした。\nホストとの通信が切断されている可能性があります。");
                o.packets.pop_front();
                o.failures = 0;
                o.nextTryMs = now;  // the next packet in the next pump
                break;
            }
            o.nextTryMs = o.failures == kSendAttempts - 1 ? now + timing_.sendRetryWaitMs : now;
            break;
        }
        if (o.packets.empty() && !o.held)
            it = outbox_.erase(it);
        else
            ++it;
    }
}

void CConnection::MoveOutbox(int from, int to) {
    auto it = outbox_.find(from);
    if (it == outbox_.end()) return;
    Outbox moved = std::move(it->second);
    outbox_.erase(it);
    moved.held = false;
    moved.failures = 0;
    moved.nextTryMs = plat::GetNowCount();
    Outbox& dst = outbox_[to];
    for (Packet& p : dst.packets) moved.packets.push_back(p);
    dst = std::move(moved);
    if (dst.packets.empty()) outbox_.erase(to);
}

int CConnection::SendToHost(int kind, int v0, int v1, int v2, const char* text, int textLen) {
    if (mode_ == 0 || connectionHandle_ <= 0) return -1;
    Packet p;
    p.Kind = kind;
    p.Sender = ownPlayerNumber_;
    CopyText(p.Text, text, textLen);
    p.Value[0] = v0;
    p.Value[1] = v1;
    p.Value[2] = v2;
    return SendPacket(connectionHandle_, p);
}

int CConnection::SendRecordToHost(int kind, const EvPack& record) {
    if (mode_ == 0 || connectionHandle_ <= 0) return -1;
    Packet p = PacketFromRecord(record);
    p.Kind = kind;
    p.Sender = ownPlayerNumber_;
    return SendPacket(connectionHandle_, p);
}

int CConnection::SendToHandle(int kind, int handle, int v0, int v1, int v2, const char* text, int textLen) {
    if (mode_ == 0) return -1;
    Packet p;
    p.Kind = kind;
    p.Sender = 0;
    CopyText(p.Text, text, textLen);
    p.Value[0] = v0;
    p.Value[1] = v1;
    p.Value[2] = v2;
    return SendPacket(handle, p);
}

int CConnection::Broadcast(const Packet& p, int excludedPlayer) {
    if (mode_ == 0) return -1;
    int result = 0;
    // Sending never changes the peer list, so indexing stays valid.
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        // A connection that has not entered hears nothing of the lobby or the game.
        // One coming back to a seat hears the game once it has the game so far.
        if (peers_[i].playerNumber == excludedPlayer || !peers_[i].entered || peers_[i].rejoining == 1) continue;
        if (SendPacket(peers_[i].handle, p) != 0) result = -1;
    }
    return result;
}

int CConnection::Relay(const Packet& request, int newKind, bool echo) {
    Packet p = request;
    p.Kind = newKind;
    ++counters_.relayed;
    return Broadcast(p, echo ? -1 : p.Sender);
}

int CConnection::RelayFront(int newKind) {
    if (serverQueue_.Empty()) return -1;
    Packet p = serverQueue_.Front().packet;
    serverQueue_.Pop();
    return Relay(p, newKind);
}

// --- Receiving ---------------------------------------------------------------

bool CConnection::AcceptRequest(int handle, const Packet& p) {
    if (!CheckMatches(p)) {
        ++counters_.droppedCheck;
        plat::LogPrintf("net: dropped a packet with a wrong check value from %d (kind %d)\n", handle, p.Kind);
        // Told once, in the log: what another machine sends never opens a box.
        if (!warnedBadPacket_) {
            warnedBadPacket_ = true;
            plat::LogPrintf(kBadPacketWarning, p.Kind);
            plat::LogPrintf("\n");
        }
        return false;
    }
    const PeerEntry* peer = FindPeerByHandle(handle);
    if (peer == nullptr) {
        ++counters_.droppedUnknownPeer;
        return false;
    }
    // A machine coming back to a seat says that it caught up.
    if (p.Kind == kind::kCaughtUp && peer->rejoining == 2 && p.Sender == kNoSeat) return true;
    if (!IsRequestKind(p.Kind)) {
        ++counters_.droppedKind;
        plat::LogPrintf("net: dropped kind %d from %d: not a request\n", p.Kind, handle);
        return false;
    }
    // Beyond the entry, the lobby's seat request and the start, only a seated
    // peer (or the host's own client) may ask for anything.
    const bool self = peer == &peers_.front();
    if (p.Kind >= kind::kGameEndAck && peer->playerNumber == kNoSeat && !self) {
        ++counters_.droppedSender;
        plat::LogPrintf("net: dropped kind %d from %d: no seat\n", p.Kind, handle);
        return false;
    }
    if (p.Sender != peer->playerNumber) {
        ++counters_.droppedSender;
        plat::LogPrintf("net: dropped kind %d from %d: sender %d, seat %d\n", p.Kind, handle, p.Sender,
                        peer->playerNumber);
        return false;
    }
    RequestFault f = CheckRequest(p, limits_);
    if (f != RequestFault::None) {
        if (f == RequestFault::UnknownKind)
            ++counters_.droppedKind;
        else
            ++counters_.droppedMalformed;
        plat::LogPrintf("net: dropped kind %d from %d: %s\n", p.Kind, handle, RequestFaultName(f));
        // A game record of its own seat: its sender waits for it to come back.
        if (RelayHandsBack(p.Kind)) SendToHandle(kind::kNotRelayed, handle, p.Kind, 0, 0);
        return false;
    }
    return true;
}

bool CConnection::AcceptFromHost(const Packet& p) {
    if (!CheckMatches(p)) {
        ++counters_.droppedCheck;
        plat::LogPrintf("net: dropped a packet with a wrong check value from the host (kind %d)\n", p.Kind);
        // Told once, in the log: what another machine sends never opens a box.
        if (!warnedBadPacket_) {
            warnedBadPacket_ = true;
            plat::LogPrintf(kBadPacketWarning, p.Kind);
            plat::LogPrintf("\n");
        }
        return false;
    }
    if (!IsKnownHostKind(p.Kind)) {
        ++counters_.droppedKind;
        plat::LogPrintf("net: dropped kind %d from the host\n", p.Kind);
        if (!reportedHostKind_) {
            reportedHostKind_ = true;
            if (IsRequestKind(p.Kind))
                ReportFatal("CConnection::AcceptFromHost", __LINE__, "モプシーはネットワークメッセージを取り違えたようです");
            else
                ReportFatal("CConnection::AcceptFromHost", __LINE__,
                            "モプシーはこの番号のネットワークメッセージを理解できないらしいです。NWMSG(%d)", p.Kind);
        }
        return false;
    }
    if (int shape = RequestShapeOfArrival(p.Kind); shape != 0) {
        Packet asRequest = p;
        asRequest.Kind = shape;
        RequestFault f = CheckRequest(asRequest, limits_);
        if (f != RequestFault::None) {
            ++counters_.droppedMalformed;
            plat::LogPrintf("net: dropped kind %d from the host: %s\n", p.Kind, RequestFaultName(f));
            return false;
        }
    }
    return true;
}

void CConnection::ReadHandle(int handle, bool serverSide) {
    // Reading never changes the peer list: the entry stays where it is.
    PeerEntry* peer = serverSide ? FindPeerByHandle(handle) : nullptr;
    int now = 0;
    bool clockRead = false;
    for (int n = 0; n < kMaxReadsPerPump && transport_->DataLength(handle) >= kPacketSize; ++n) {
        if (peer != nullptr && peer->closeDue) return;  // given up: what follows is not read
        Packet p;
        if (transport_->Recv(handle, &p, kPacketSize) != 0) return;
        // Any packet with a right check value shows that its machine is there.
        if (CheckMatches(p)) {
            if (!clockRead) {
                now = plat::GetNowCount();
                clockRead = true;
            }
            if (serverSide && peer != nullptr) peer->heardMs = now;
            if (!serverSide) {
                hostHeardMs_ = now;
                hostHeardOnConnection_ = true;
            }
            if (p.Kind == (serverSide ? kind::kGuestHeartbeat : kind::kHostHeartbeat)) {
                if (Stream* s = StreamOf(handle)) Acknowledged(*s, static_cast<std::uint32_t>(p.Value[2]));
                continue;
            }
            if (serverSide && p.Kind == kind::kResume) {
                // Only a new connection's first word: taken after the reading.
                if (peer != nullptr && !peer->entered && handle != selfHandle_ &&
                    std::none_of(resumeAsks_.begin(), resumeAsks_.end(),
                                 [&](const ResumeAsk& a) { return a.handle == handle; })) {
                    resumeAsks_.push_back({handle, p});
                    return;
                }
                NoteFault(handle);
                continue;
            }
            if (serverSide && p.Kind == kind::kRejoin) {
                // Only a new connection's first word, like a return; the
                // session decides on it.
                if (peer != nullptr && !peer->entered && handle != selfHandle_) {
                    ++counters_.received;
                    serverQueue_.Push(handle, p);
                } else {
                    NoteFault(handle);
                }
                continue;
            }
            if (!serverSide && p.Kind == kind::kResumed && !isHost_) {
                ResumedByHost(p);
                continue;
            }
        }
        if (!CountArrival(StreamOf(handle))) continue;
        if (serverSide) {
            if (peer != nullptr && p.Kind == kind::kEntry && CheckMatches(p) && !EntryAllowed(*peer)) continue;
            // A seat asked for again before the grant reached its machine (it
            // asks until its seat shows there) is late, not faulty: dropped
            // without counting against the peer.
            if (peer != nullptr && p.Kind == kind::kTakeSeat && p.Sender == kNoSeat && peer->playerNumber != kNoSeat &&
                CheckMatches(p)) {
                ++counters_.droppedSender;
                continue;
            }
            if (AcceptRequest(handle, p)) {
                ++counters_.received;
                serverQueue_.Push(handle, p);
            } else {
                NoteFault(handle);
            }
        } else if (AcceptFromHost(p)) {
            ++counters_.received;
            clientQueue_.Push(handle, p);
        } else if (!isHost_ && ++hostFaults_ > kMaxFaults && !clientLost_) {
            // A host that keeps sending what fails the checks (or a stream
            // that lost its alignment) is as good as gone.
            ++counters_.faulty;
            clientLost_ = true;
            clientLostReason_ = "garbage";
            plat::LogPrintf("net: %d faulty packets from the host; the connection is given up\n", hostFaults_);
            return;
        }
    }
}

void CConnection::NoteFault(int handle) {
    PeerEntry* peer = FindPeerByHandle(handle);
    if (peer == nullptr || handle == selfHandle_ || peer->closeDue) return;
    if (++peer->faults > kMaxFaults) peer->closeDue = 1;
}

bool CConnection::EntryAllowed(PeerEntry& peer) {
    if (peer.handle == selfHandle_) return true;
    const int now = plat::GetNowCount();
    if (peer.entriesInWindow == 0 || now - peer.entryWindowMs >= 1000) {
        peer.entryWindowMs = now;
        peer.entriesInWindow = 0;
    }
    if (++peer.entriesInWindow <= kMaxEntriesPerSecond) return true;
    peer.closeDue = 2;
    return false;
}

int CConnection::TimeoutMs() const {
    const bool game = ctx_ != nullptr && ctx_->GameRunning();
    const int ms = game ? timing_.gameTimeoutMs : timing_.lobbyTimeoutMs;
    if (ms > 0) return ms;
    return std::max(game ? Cfg().NET_TIMEOUT_GAME : Cfg().NET_TIMEOUT_LOBBY, 0) * 1000;
}

void CConnection::Heartbeats(int now) {
    SendAcks(false);
    if (timing_.heartbeatMs <= 0 || (lastHeartbeatMs_ != 0 && now - lastHeartbeatMs_ < timing_.heartbeatMs)) return;
    lastHeartbeatMs_ = now != 0 ? now : 1;
    SendAcks(true);   // every heartbeat acknowledges what was read
}

void CConnection::DropPeer(int handle, long long NetCounters::*counter, const char* why) {
    PeerEntry* e = FindPeerByHandle(handle);
    if (e == nullptr) return;
    ++(counters_.*counter);
    plat::LogPrintf("net: connection %d closed: %s\n", handle, why);
    transport_->Close(handle);
    if (e->entered) {
        // As if the connection had broken: a seat of a running game waits
        // for its machine through the window, then goes to a computer player.
        PeerLost(handle);
        return;
    }
    // Never entered: nobody was told of it, so nobody is told it went.
    outbox_.erase(handle);
    streams_.erase(e->id);
    peers_.erase(peers_.begin() + (e - peers_.data()));
}

void CConnection::HostBounds(int now) {
    const int timeout = TimeoutMs();
    struct Due {
        int handle;
        long long NetCounters::*counter;
        const char* why;
    };
    std::vector<Due> due;
    for (const PeerEntry& e : peers_) {
        if (e.handle == selfHandle_ || e.AwaitingReturn() || e.Kicked()) continue;
        if (e.closeDue == 3)
            due.push_back({e.handle, &NetCounters::behind, "too many packets it never acknowledged"});
        else if (e.closeDue)
            due.push_back({e.handle, e.closeDue == 1 ? &NetCounters::faulty : &NetCounters::flooding,
                           e.closeDue == 1 ? "too many faulty packets" : "too many entry requests"});
        else if (!e.entered && timing_.enterTimeoutMs > 0 && now - e.acceptedMs > timing_.enterTimeoutMs)
            due.push_back({e.handle, &NetCounters::expiredNotEntered, "it did not enter in time"});
        else if (e.entered && timeout > 0 && now - e.heardMs > timeout)
            due.push_back({e.handle, &NetCounters::silent, "nothing heard from it for too long"});
    }
    for (const Due& d : due) {
        if (mode_ != 2) return;  // everything was closed by a removal
        DropPeer(d.handle, d.counter, d.why);
    }
}

void CConnection::TrackHostConnection(int now) {
    if (isHost_ || connectionHandle_ <= 0 || hostHeardHandle_ == connectionHandle_) return;
    // A new connection starts its own clock.
    hostHeardHandle_ = connectionHandle_;
    hostHeardMs_ = now;
    hostHeardOnConnection_ = false;
    hostFaults_ = 0;
}

void CConnection::ClientLiveness(int now) {
    if (isHost_ || connectionHandle_ <= 0) return;
    const int timeout = TimeoutMs();
    if (timeout <= 0 || now - hostHeardMs_ <= timeout || clientLost_) return;
    hostHeardMs_ = now;  // told once per timeout
    ++counters_.silent;
    clientLost_ = true;
    clientLostReason_ = "silent";
    plat::LogPrintf("net: nothing heard from the host for %d ms; the connection is given up\n", timeout);
}

void CConnection::PeerLost(int handle) {
    PeerEntry* e = FindPeerByHandle(handle);
    if (e == nullptr || e->AwaitingReturn()) return;
    const bool self = e == &peers_.front();
    const Stream* s = StreamOf(handle);
    if (!self && !e->Kicked() && ctx_ != nullptr && ctx_->SeatsKept() && timing_.hostReconnectWindowMs > 0 &&
        !(s != nullptr && s->broken)) {
        // The seat stays while the peer may come back on a new connection;
        // what is sent to it meanwhile is kept for that connection.
        e->returnDeadlineMs = plat::GetNowCount() + timing_.hostReconnectWindowMs;
        if (e->returnDeadlineMs == 0) e->returnDeadlineMs = 1;
        Pause(handle);
        plat::LogPrintf("net: connection %d lost; waiting %d ms for it to come back\n", handle,
                        timing_.hostReconnectWindowMs);
        return;
    }
    RemovePeerNow(handle);
}

void CConnection::PeerReturned(PeerEntry& peer, int newHandle) {
    const int old = peer.handle;
    ReadHandle(old, true);  // what it sent before the break still counts
    serverQueue_.RenameHandle(old, newHandle);
    peer.handle = newHandle;
    peer.returnDeadlineMs = 0;
    peer.heardMs = plat::GetNowCount();
    transport_->PeerIp(newHandle, &peer.ip);
    transport_->Close(old);
    MoveOutbox(old, newHandle);
    plat::LogPrintf("net: connection %d came back as %d\n", old, newHandle);
}

// The deadlines of the reconnection windows and of the kicks.
void CConnection::ExpireWaits() {
    // The clock is read only when some peer has a deadline running.
    const bool anyDeadline = std::any_of(peers_.begin(), peers_.end(),
                                         [](const PeerEntry& e) { return e.AwaitingReturn() || e.Kicked(); });
    if (!anyDeadline) return;
    const int now = plat::GetNowCount();
    std::vector<int> due;
    for (const PeerEntry& e : peers_)
        if ((e.AwaitingReturn() && now - e.returnDeadlineMs >= 0) || (e.Kicked() && now - e.kickDoneMs >= 0))
            due.push_back(e.handle);
    for (int h : due) {
        if (mode_ != 2) return;  // everything was closed by a removal
        if (FindPeerByHandle(h) != nullptr) RemovePeerNow(h);
    }
}

void CConnection::PumpServer() {
    if (!isHost_ || mode_ != 2) return;
    FlushOutboxes();
    // Losses first: a peer that comes back in the same frame finds its entry
    // waiting for it.
    for (int h = transport_->NextLost(); h > 0 && mode_ == 2; h = transport_->NextLost()) {
        if (h == connectionHandle_) {
            clientLost_ = true;
            continue;
        }
        PeerLost(h);
    }
    if (mode_ != 2) return;
    for (int h = transport_->NextAccepted(); h > 0; h = transport_->NextAccepted()) {
        if (FindPeerByHandle(h) != nullptr) continue;
        // A lost peer of the running game comes back as a new connection
        // whose first packet names its seat and token (taken after the reading).
        plat::IPv4 ip{};
        transport_->PeerIp(h, &ip);
        const bool seatWaits =
            std::any_of(peers_.begin(), peers_.end(), [](const PeerEntry& e) { return e.AwaitingReturn(); });
        if (ctx_ != nullptr && ctx_->MatchingRoom() && peers_.size() > 3 && !seatWaits) {
            transport_->Close(h);
            continue;
        }
        // The room's players and a few more. When the room is full, the
        // oldest connection that has not entered gives way to the new one,
        // so idle connections cannot keep a real guest out; with every
        // place taken by players, the new connection is closed at once.
        const int cap = (ctx_ != nullptr ? std::clamp(ctx_->RoomPlayers(), 1, 4) : 4) + kExtraConnections;
        // (the room may have been made smaller since: as many give way as needed)
        while (static_cast<int>(peers_.size()) >= cap) {
            // A connection that has said nothing at all gives way before one
            // whose entry request may be waiting to be read.
            const PeerEntry* oldest = nullptr;
            bool oldestSpoke = true;
            for (const PeerEntry& p : peers_) {
                if (p.entered || p.handle == selfHandle_ || p.AwaitingReturn() || p.Kicked()) continue;
                const bool spoke = transport_->DataLength(p.handle) > 0;
                if (oldest == nullptr || (oldestSpoke && !spoke) ||
                    (spoke == oldestSpoke && p.acceptedMs - oldest->acceptedMs < 0)) {
                    oldest = &p;
                    oldestSpoke = spoke;
                }
            }
            if (oldest == nullptr) break;
            DropPeer(oldest->handle, &NetCounters::refusedOverCap, "a newer connection needs its place");
        }
        if (mode_ == 2 && static_cast<int>(peers_.size()) >= cap) {
            ++counters_.refusedOverCap;
            plat::LogPrintf("net: connection %d refused: %d connections already\n", h, static_cast<int>(peers_.size()));
            transport_->Close(h);
            continue;
        }
        PeerEntry e;
        e.handle = h;
        e.id = h;
        e.ip = ip;
        e.acceptedMs = plat::GetNowCount();
        e.heardMs = e.acceptedMs;
        const bool self = peers_.empty() && selfHandle_ == 0;
        peers_.push_back(e);
        if (self) {
            selfHandle_ = h;
            for (const Packet& q : selfPending_)
                if (AcceptRequest(h, q)) {
                    ++counters_.received;
                    serverQueue_.Push(h, q);
                }
            selfPending_.clear();
        }
    }
    ExpireWaits();
    if (mode_ != 2) return;
    // Reading only queues: the peer list does not change here. A kicked
    // peer has nothing more to say.
    for (std::size_t i = 0; i < peers_.size(); ++i)
        if (!peers_[i].Kicked()) ReadHandle(peers_[i].handle, true);
    std::vector<ResumeAsk> asks;
    asks.swap(resumeAsks_);
    for (const ResumeAsk& a : asks) {
        if (mode_ != 2) return;
        if (FindPeerByHandle(a.handle) != nullptr) ResumePeer(a);
    }
    if (mode_ != 2) return;
    const int now = plat::GetNowCount();
    HostBounds(now);
    if (mode_ == 2) Heartbeats(now);
}

void CConnection::PumpClient() {
    if (mode_ != 2 || connectionHandle_ <= 0) return;
    if (!isHost_) {
        FlushOutboxes();
        for (int h = transport_->NextLost(); h > 0; h = transport_->NextLost())
            if (h == connectionHandle_ && !clientLost_) {
                clientLost_ = true;
                clientLostReason_ = "closed";
                Pause(h);
            }
    }
    if (!isHost_) TrackHostConnection(plat::GetNowCount());
    ReadHandle(connectionHandle_, false);
    if (isHost_ || mode_ != 2) return;
    // After reading: what waited while this machine itself stood still counts.
    const int now = plat::GetNowCount();
    ClientLiveness(now);
    Heartbeats(now);
}

bool CConnection::TakeClientLost() {
    bool lost = clientLost_;
    clientLost_ = false;
    return lost;
}

int CConnection::ReconnectClient(bool retry) {
    const int old = connectionHandle_;
    // One try per break unless the caller retries: the loss being answered
    // is the failure of the last try, whose connection was never made.
    if (!retry && old > 0 && old == reconnectHandle_ && transport_->ConnectState(old) < 0) {
        reconnectHandle_ = 0;
        return -1;
    }
    if (clientStream_.broken) return -1;   // too far behind to resume
    if (old > 0) ReadHandle(old, false);  // what the host sent before the break
    int h = transport_->StartConnect(hostAddress_, port_, timing_.connectTimeoutMs);
    if (h <= 0) return -1;
    if (transport_->ConnectState(h) < 0) {  // refused at once
        transport_->Close(h);
        return -1;
    }
    if (old > 0) transport_->Close(old);
    outbox_.erase(old);   // numbered packets are kept; the host says from where they go again
    connectionHandle_ = h;
    reconnectHandle_ = h;
    // The first packet on the new connection proves the seat; nothing
    // numbered goes out before the host's answer.
    clientStream_.paused = true;
    clientStream_.ackTold = clientStream_.recv;
    Transmit(h, SeatAsk(kind::kResume, ownPlayerNumber_, ownPlayerNumber_, ownToken_,
                        static_cast<std::int32_t>(clientStream_.recv)));
    plat::LogPrintf("net: reconnecting to the host on connection %d\n", h);
    return 0;
}

int CConnection::StartRejoin(int seat, std::uint64_t token, int applied) {
    const int old = connectionHandle_;
    const int h = transport_->StartConnect(hostAddress_, port_, timing_.connectTimeoutMs);
    if (h <= 0) return -1;
    if (transport_->ConnectState(h) < 0) {
        transport_->Close(h);
        return -1;
    }
    if (old > 0) {
        transport_->Close(old);
        outbox_.erase(old);
    }
    connectionHandle_ = h;
    reconnectHandle_ = 0;
    return AskRejoin(seat, token, applied);
}

int CConnection::AskRejoin(int seat, std::uint64_t token, int applied) {
    if (mode_ != 2 || connectionHandle_ <= 0) return -1;
    // A new seat's numbering: what the old connection kept or brought is
    // given up, the host sends the game so far instead.
    clientStream_ = Stream{};
    clientQueue_.Clear();
    clientLost_ = false;
    resumeRefused_ = false;
    hostHeardOnConnection_ = false;
    hostHeardMs_ = plat::GetNowCount();
    hostHeardHandle_ = connectionHandle_;
    ownPlayerNumber_ = kNoSeat;
    ownToken_ = token;
    Transmit(connectionHandle_, SeatAsk(kind::kRejoin, kNoSeat, seat, token, applied));
    plat::LogPrintf("net: asking the host for seat %d back on connection %d\n", seat, connectionHandle_);
    return 0;
}

void CConnection::RemovePeer(int handle, bool kick) {
    if (kick) {
        PeerEntry* e = FindPeerByHandle(handle);
        if (e == nullptr || e->Kicked()) return;  // unknown, or already on its way out
        SendToHandle(kind::kKicked, handle, 0, 0, 0);
        if (timing_.kickWaitMs > 0) {
            // Closed in a later pump, so that the notice can still be read.
            e->kickDoneMs = plat::GetNowCount() + timing_.kickWaitMs;
            if (e->kickDoneMs == 0) e->kickDoneMs = 1;
            return;
        }
    }
    RemovePeerNow(handle);
}

void CConnection::RemovePeerNow(int handle) {
    transport_->Close(handle);
    outbox_.erase(handle);
    auto it = std::find_if(peers_.begin(), peers_.end(), [&](const PeerEntry& e) { return e.handle == handle; });
    if (it == peers_.end()) return;
    streams_.erase(it->id);
    const PeerEntry removed = *it;
    const bool wasFirst = it == peers_.begin();
    peers_.erase(it);
    if (ctx_ != nullptr) ctx_->PeerRemoved(removed, wasFirst);
    Packet notice;
    notice.Kind = kind::kRemoved;
    notice.Sender = removed.id;
    Broadcast(notice, -1);
    if (removed.playerNumber != kNoSeat && ctx_ != nullptr && ctx_->GameRunning() && peers_.size() == 1)
        ctx_->AllConnectionsLost();
}

}  // namespace net

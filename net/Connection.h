#pragma once
// The connection object of network play (one per machine, owned by the world
// through the session). Every machine, the host included, plays through a
// client connection to the host; the host also runs the server side: it
// accepts connections, keeps the peer list, checks every request and relays
// each player's actions to the others.
//
// Safety of the server side: a request is accepted only when its check value
// matches, its kind is a request, its sender field is the seat of the
// connection it came from (9 for a peer without a seat) and the fields the
// kind is known to carry are in range. Anything else is dropped and counted;
// a malformed record is never relayed.
//
// Liveness and bounds: guests and host exchange heartbeats about once a
// second, and a machine heard from no more for the timeout of the present
// state is handled as a broken connection. The host accepts no more
// connections than the room's players and a few, closes those that do not
// enter in time, peers whose packets keep failing the checks (a stream out of
// alignment among them) and peers that flood it with entry requests; nothing
// is broadcast to a connection that has not entered.
//
// Resuming: the packets between a guest and the host (both ways, heartbeats
// and the resume pair aside) are numbered 1, 2, 3 ... per guest and
// direction. The numbers are not written into the packets: the stream of one
// connection is ordered, so a packet's number is its place in it, and every
// machine counts what it reads. Each heartbeat carries in Value[2] the number
// of the last packet its sender read from the other side (an acknowledgement;
// an extra heartbeat goes out when many arrived since the last one), and each
// side keeps what it sent until it is acknowledged, at most kMaxUnacked
// packets (beyond that the peer is too far behind and lost for good). After a
// break the guest's first packet on its new connection is kind::kResume (its
// seat, the seat token the host gave it with the seat, and the number of the
// last packet it read); the host matches the waiting seat by that token, not
// by address, answers kind::kResumed (the last number it read, and the number
// of the first packet it sends next) and sends again everything after the
// guest's number; the guest then does the same. A packet whose number was
// already read is dropped. The host's in-memory link to its own client needs
// none of this.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "net/Packet.h"
#include "net/PacketKinds.h"
#include "net/PacketQueue.h"
#include "net/Transport.h"
#include "platform/Net.h"

namespace net {

constexpr int kDefaultPort = 12900;
constexpr int kNoSeat = 9;

struct PeerEntry {
    std::string name;         // UTF-8
    std::string title;        // UTF-8
    int serviceLevel = 0;
    int userId = 0;
    int handle = 0;           // the transport handle (changes when the peer reconnects)
    int id = 0;               // the handle it entered with: names the peer in every notice
    int playerNumber = kNoSeat;
    int ready = 0;
    plat::IPv4 ip{};
    // Host: the seat token this peer was given with its seat (0 none); a
    // returning connection proves its seat with it.
    std::uint64_t token = 0;
    int entered = 0;          // host: the entry was accepted (lobby notices go to entered peers)
    // Host, per frame: a peer lost in a running game keeps its entry until
    // this time (ms clock) so that it can come back on a new connection;
    // 0 while connected.
    int returnDeadlineMs = 0;
    // Host: a kicked peer is closed and removed at this time; 0 when not kicked.
    int kickDoneMs = 0;
    // Host, liveness and bounds: when the connection was accepted, when a
    // packet with a right check value last came from it, how many of its
    // packets failed the checks, and its entry requests of the last second.
    int acceptedMs = 0;
    int heardMs = 0;
    int faults = 0;
    int entryWindowMs = 0;
    int entriesInWindow = 0;
    // Set while reading: the peer is closed once the reading is over, for
    // too many faulty packets (1), too many entry requests (2) or too many
    // packets it never acknowledged (3).
    int closeDue = 0;
    // Host: a machine coming back to a seat lost for good. 1 while it waits
    // for the game so far (it hears nothing else until then), 2 once that is
    // sent, until the seat is its own again (it plays no seat meanwhile).
    int rejoining = 0;
    int rejoinSeat = 0;
    bool AwaitingReturn() const { return returnDeadlineMs != 0; }
    bool Kicked() const { return kickDoneMs != 0; }
};

// Counts of what the connection did and refused; read by tests and reports.
struct NetCounters {
    long long sent = 0;              // packets handed to the transport
    long long sendFailures = 0;      // packets given up: ten failed attempts, or a connection gone
    long long received = 0;          // packets that passed the receive checks
    long long relayed = 0;           // relayed packets (one per request, not per addressee)
    long long droppedCheck = 0;      // wrong check value
    long long droppedKind = 0;       // a kind the receiving side does not take
    long long droppedSender = 0;     // sender field is not the connection's seat
    long long droppedMalformed = 0;  // fields out of range
    long long droppedUnknownPeer = 0;  // a request from a handle missing from the peer list
    // Connections the host closed: refused beyond the cap, not entered in
    // time, silent for longer than the timeout, too many faulty packets or
    // entry requests. A guest counts its host in `silent` and `faulty`.
    long long refusedOverCap = 0;
    long long expiredNotEntered = 0;
    long long silent = 0;
    long long faulty = 0;
    long long flooding = 0;
    // Resuming: peers (or a host) too far behind in acknowledging, packets
    // sent again after a break, packets dropped as already read, breaks
    // resumed, and returning connections refused (unknown seat, wrong token,
    // or packets no longer kept).
    long long behind = 0;
    long long resent = 0;
    long long duplicates = 0;
    long long resumed = 0;
    long long refusedResume = 0;
    long long Dropped() const {
        return droppedCheck + droppedKind + droppedSender + droppedMalformed + droppedUnknownPeer;
    }
};

// Waits of the protocol, in milliseconds (tests shorten them). None of them
// blocks a frame: each is a deadline that the per-frame pump checks.
struct NetTiming {
    int sendRetryWaitMs = 2000;      // before the tenth send attempt
    int hostReconnectWindowMs = 2000;
    int guestReconnectDelayMs = 1000;
    // Between the tries of a machine asking for its seat back (a game that lets players back).
    int rejoinRetryMs = 1000;
    int kickWaitMs = 1000;
    int connectTimeoutMs = 3000;
    int heartbeatMs = 1000;
    // A machine heard from no more for this long is lost; 0 takes the
    // settings NET_TIMEOUT_GAME (in a running game) and NET_TIMEOUT_LOBBY.
    int gameTimeoutMs = 0;
    int lobbyTimeoutMs = 0;
    // A connection that has not entered (no accepted entry request) by then is closed.
    int enterTimeoutMs = 5000;
};

// Bounds of the host.
constexpr int kExtraConnections = 4;       // connections beyond the room's players
constexpr int kMaxFaults = 8;              // faulty packets a peer may send before it is closed
constexpr int kMaxEntriesPerSecond = 3;    // entry requests a connection may send in a second
constexpr int kMaxUnacked = 4096;          // packets kept for a peer until it acknowledges them
constexpr int kAckEvery = 256;             // packets read after which an acknowledgement goes out at once

// A random seat token from the system's random source (never 0).
std::uint64_t NewSeatToken();
// A token travels in two values, low word first.
inline std::int32_t TokenLow(std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
inline std::int32_t TokenHigh(std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32)); }
inline std::uint64_t TokenOf(std::int32_t lo, std::int32_t hi) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(lo)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32);
}

// What the connection asks of the session around it.
class IConnectionContext {
public:
    virtual ~IConnectionContext() = default;
    // A game runs (world state 2) and it is not over.
    virtual bool GameRunning() const = 0;
    // Lost seats wait for their machines to come back: in a running game,
    // and after its end while its screen is still up (a guest cut off just
    // before the end still needs the last records and the results).
    virtual bool SeatsKept() const { return GameRunning(); }
    // World state 1 in a matching-service room.
    virtual bool MatchingRoom() const = 0;
    virtual bool MatchingLobby() const = 0;
    // The room's number of players (the cap on connections adds a few).
    virtual int RoomPlayers() const { return 4; }
    // The host removed a peer (after closing it and before the broadcast of 75).
    virtual void PeerRemoved(const PeerEntry& entry, bool wasFirst) = 0;
    // The host lost the last seated peer of a running game.
    virtual void AllConnectionsLost() = 0;
};

class CConnection {
public:
    // transport: nullptr gives the connection its own TCP transport.
    explicit CConnection(std::unique_ptr<INetTransport> transport = nullptr);
    ~CConnection();

    void SetContext(IConnectionContext* ctx) { ctx_ = ctx; }
    void SetTiming(const NetTiming& t) { timing_ = t; }
    const NetTiming& Timing() const { return timing_; }
    INetTransport& Transport() { return *transport_; }
    // Replaces the carrier while no connection is open (mode 0); -1 otherwise.
    int UseTransport(std::unique_ptr<INetTransport> transport);

    // --- State -----------------------------------------------------------
    int Mode() const { return mode_; }          // 0 off, 1 listening, 2 connected
    bool IsHost() const { return isHost_; }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    int ConnectionHandle() const { return connectionHandle_; }
    int OwnHandleOnHost() const { return ownHandleOnHost_; }
    void SetOwnHandleOnHost(int h) { ownHandleOnHost_ = h; }
    int OwnPlayerNumber() const { return ownPlayerNumber_; }
    void SetOwnPlayerNumber(int n) { ownPlayerNumber_ = n; }
    const std::string& OwnName() const { return ownName_; }
    const plat::IPv4& HostAddress() const { return hostAddress_; }
    // Guest: the seat token the host gave with the seat (0 none).
    std::uint64_t OwnToken() const { return ownToken_; }
    void SetOwnToken(std::uint64_t t) { ownToken_ = t; }

    std::vector<PeerEntry>& Peers() { return peers_; }
    const std::vector<PeerEntry>& Peers() const { return peers_; }
    PeerEntry* FindPeerByHandle(int handle);
    PeerEntry* FindPeerById(int id);
    PeerEntry* FindPeerByPlayer(int playerNumber);

    NetCounters& Counters() { return counters_; }
    const NetCounters& Counters() const { return counters_; }

    // The silence after which a machine is lost, for the present state.
    int TimeoutMs() const;
    // Why the client connection was lost: "closed", "silent" or "garbage".
    const char* ClientLostReason() const { return clientLostReason_; }
    // Whether the host sent anything on the present client connection (a
    // host that took a new connection and never spoke on it is not there).
    bool HostHeardOnConnection() const { return hostHeardOnConnection_; }
    // The host said that no seat waits for this machine to resume (the
    // window is over, or the token is not known).
    bool ResumeRefused() const { return resumeRefused_; }

    // Limits the host checks requests against (the session keeps them live).
    void SetRequestLimits(const RequestLimits& l) { limits_ = l; }
    const RequestLimits& Limits() const { return limits_; }

    // --- Set-up ----------------------------------------------------------
    // Empties the peer list and queues; own player number 9; handles 0; the
    // own name from the configuration (or the given one when not empty).
    void Reset(const std::string& ownName = std::string());
    // Listens on the port and connects to itself as an ordinary client; mode 2.
    int Host(int port);
    // Starts connecting to the host without waiting: mode 2 at once, and
    // what is sent meanwhile leaves once the connection is made. -1 when no
    // connection can be started (the caller reports it).
    int Join(const plat::IPv4& ip, int port);
    // The connection Join started: 1 made, 0 still being made (checked each
    // frame), -1 failed or not made within the connect timeout (the caller
    // closes and reports it).
    int JoinState();
    // Stops listening (host), closes every handle; mode 0.
    void Close();
    // Stops accepting new connections (local-only lobbies).
    int StopListening();

    // --- Sending ---------------------------------------------------------
    // Packet with the own player number as sender; text copied up to 127 bytes.
    int SendToHost(int kind, int v0, int v1, int v2, const char* text = nullptr, int textLen = 0);
    // A whole record (text and 32 values) as packet kind `kind`, own number as sender.
    int SendRecordToHost(int kind, const EvPack& record);
    // Host replies: sender 0, on the addressee's handle.
    int SendToHandle(int kind, int handle, int v0, int v1, int v2, const char* text = nullptr, int textLen = 0);
    // Seals and sends a packet on a handle. A failed send is tried again on
    // the following frames (ten attempts in all, the last one after the retry
    // wait), behind which later packets to that handle wait their turn; 0 when
    // sent or waiting. A handle that is gone gets no further attempt (-1),
    // unless its peer may still come back within the reconnection window: then
    // the packet waits for the new connection.
    int SendPacket(int handle, Packet p);
    // Packets waiting for a handle (retries, or held for a peer's return).
    int Waiting(int handle) const;
    // Packets sent on a handle and kept until its peer acknowledges them.
    int Unacked(int handle) const;
    // Host: to every peer whose player number differs from `excludedPlayer`.
    int Broadcast(const Packet& p, int excludedPlayer);
    // Host: relays a request under a new kind to everybody but its sender,
    // or with `echo` to its sender too (a game record that the raising
    // machine applies only when the relay hands it back, in the order every
    // machine applies it); nothing but the kind (and so the check value)
    // changes.
    int Relay(const Packet& request, int newKind, bool echo = false);
    // The same for the front request of the server queue, which is taken.
    int RelayFront(int newKind);

    // --- Receiving -------------------------------------------------------
    // Host side: accept, handle losses (the reconnection window is a deadline
    // checked here each frame), finish kicks, read every peer. Every machine:
    // send what waits, read its own client connection.
    void PumpServer();
    void PumpClient();
    // Requests received by the host's server side, and packets received from
    // the host by this machine's client connection.
    PacketQueue& ServerQueue() { return serverQueue_; }
    PacketQueue& ClientQueue() { return clientQueue_; }
    // The client connection was lost (taken by the guest-side check).
    bool TakeClientLost();
    // Starts reconnecting the client connection to the host address without
    // waiting (the caller keeps the delay): what the host sent before the
    // break is read first, and what waited goes out on the new connection
    // once it is made. 0 started; -1 when it cannot be (refused at once, or
    // the loss being answered is this try's own failure). A try that fails
    // later is reported as a lost client connection (TakeClientLost), whose
    // next ReconnectClient answers -1: one try per break.
    // `retry`: another try within the host's window after a try whose
    // connection was not made (the caller keeps the deadline).
    int ReconnectClient(bool retry = false);
    // Asks the host to come back to a seat lost for good: on a new
    // connection (StartRejoin, which drops the old one and everything that
    // waited for it) or on the one just made (AskRejoin). `applied` is the
    // number of game records this machine applied already. 0, or -1 when no
    // connection can be started.
    int StartRejoin(int seat, std::uint64_t token, int applied);
    int AskRejoin(int seat, std::uint64_t token, int applied);

    // Removes a peer: closes its handle, drops the entry and tells everybody
    // (kind 75 with the handle as sender). A kick first sends 99001 and leaves
    // the peer the kick wait to read it; the removal then happens in a later
    // pump.
    void RemovePeer(int handle, bool kick);

private:
    // One direction pair of the numbered packets of a guest and the host.
    struct Stream {
        std::uint32_t sent = 0;         // number of the last packet sent
        std::uint32_t transmitted = 0;  // the last one handed to the carrier
        std::uint32_t recv = 0;         // number of the last packet read
        std::uint32_t ackTold = 0;      // the last `recv` told to the other side
        std::deque<Packet> kept;        // sent and not acknowledged: sent - size + 1 .. sent
        int discard = 0;                // packets still to drop as already read
        bool paused = false;            // the connection broke: nothing goes out until it resumes
        bool broken = false;            // too far behind: it cannot resume
    };
    struct ResumeAsk {
        int handle;
        Packet packet;
    };
    struct Outbox {
        std::deque<Packet> packets;  // sealed, in sending order
        int failures = 0;            // failed attempts of the front packet
        int nextTryMs = 0;
        bool held = false;           // the handle is lost and may come back
    };

    void ReadHandle(int handle, bool serverSide);
    // Liveness and bounds, each pump: heartbeats out, silent and faulty
    // peers closed, connections that never entered expired.
    void Heartbeats(int now);
    void HostBounds(int now);
    void TrackHostConnection(int now);
    void ClientLiveness(int now);
    void NoteFault(int handle);
    bool EntryAllowed(PeerEntry& peer);
    // Closes a peer the host gave up on: lost (a seat of a running game may
    // still come back in the window), or removed at once when never entered.
    void DropPeer(int handle, long long NetCounters::*counter, const char* why);
    bool AcceptRequest(int handle, const Packet& p);
    bool AcceptFromHost(const Packet& p);
    void PeerLost(int handle);
    void PeerReturned(PeerEntry& peer, int newHandle);
    void RemovePeerNow(int handle);
    void ExpireWaits();
    bool MayReturn(int handle) const;
    void FlushOutboxes();
    void MoveOutbox(int from, int to);
    // Resuming (see the notes at the top).
    Stream* StreamOf(int handle);
    const Stream* StreamOf(int handle) const;
    int Transmit(int handle, const Packet& sealed);
    void Keep(Stream& s, int handle, const Packet& sealed);
    void Acknowledged(Stream& s, std::uint32_t ack);
    void SendAcks(bool all);
    void Pause(int handle);
    // Numbered packets waiting in an outbox go back to the kept ones only.
    void Unsend(Stream& s, std::deque<Packet>& packets);
    // Sends again what the other side has not read (after its number `ack`),
    // and lets what was held go out.
    bool ResendAfter(Stream& s, int handle, std::uint32_t ack);
    void ResumePeer(const ResumeAsk& ask);
    void ResumedByHost(const Packet& p);
    // Whether a packet read from the other side counts in its numbering, and
    // whether it is one already read (to drop).
    bool CountArrival(Stream* s);

    std::unique_ptr<INetTransport> transport_;
    IConnectionContext* ctx_ = nullptr;
    NetTiming timing_;
    NetCounters counters_;
    RequestLimits limits_;

    int mode_ = 0;
    int port_ = kDefaultPort;
    bool isHost_ = false;
    PacketQueue serverQueue_;
    PacketQueue clientQueue_;
    std::vector<PeerEntry> peers_;
    std::string ownName_;
    plat::IPv4 hostAddress_{};
    int connectionHandle_ = 0;
    int ownHandleOnHost_ = 0;
    // Host: its own client connection is the first one its server accepts.
    // What the two sides of that link send each other is handed over in
    // memory, at once and in order, so that the host's queue receives every
    // record exactly when the relay sends it to the guests; what the client
    // side sends before the server has accepted it waits here.
    int selfHandle_ = 0;
    std::vector<Packet> selfPending_;
    int ownPlayerNumber_ = kNoSeat;
    std::map<int, Outbox> outbox_;
    std::map<int, Stream> streams_;     // host: per peer id
    Stream clientStream_;               // guest: to the host
    std::vector<ResumeAsk> resumeAsks_; // host: returning connections read this pump
    std::uint64_t ownToken_ = 0;
    bool clientLost_ = false;
    bool resumeRefused_ = false;
    const char* clientLostReason_ = "closed";
    int lastHeartbeatMs_ = 0;
    int hostHeardMs_ = 0;        // guest: the last packet from the host that passed the check
    int hostHeardHandle_ = 0;    // the connection hostHeardMs_ belongs to
    bool hostHeardOnConnection_ = false;
    int hostFaults_ = 0;
    // Guest: the client connection that the last reconnect started (0 none).
    int reconnectHandle_ = 0;
    bool warnedBadPacket_ = false;
    bool reportedHostKind_ = false;
};

}  // namespace net

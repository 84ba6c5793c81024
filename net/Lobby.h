#pragma once
// The network session of one machine: the lobby before a game (entry, seats,
// ready, settings, start), the host's referee work during a game (relay,
// defence queries, forced choices, curse reveals, end-of-game
// acknowledgements) and the departures after which a computer player takes a
// lost seat on every machine. Offline games run through the same code: a
// local-only lobby whose host connects to itself.
//
// Per frame, from the world's update: LobbyIdle (world state 0), LobbyStep
// (state 1), Service (every state; also once more from the draw step).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/Connection.h"
#include "ai/CpuReferee.h"
#include "net/NetSession.h"
#include "net/RejoinTicket.h"

class CWorld;
class CMessageQueues;
class CGamePlayer;

namespace net {

// Keyboard scan codes the lobby reads.
namespace lobbykey {
constexpr int kA = 30, kEnter = 28, kN = 49, kV = 47, kS = 31, kLeft = 203, kRight = 205;
}

// Where the lobby reaches parts of the application it does not link.
struct LobbyHooks {
    // Hold count of a key (1 = went down this frame), read directly.
    std::function<int(int scanCode)> keyHold;
    // The input state's Pressed (went down this frame and input not consumed).
    std::function<bool(int scanCode)> keyPressed;
    // The cancel button went down this frame: with the ready toggle it leaves the seat.
    std::function<bool()> cancelPressed;
    // Shows (true) or hides (false) the connecting indicator while a join waits.
    std::function<void(bool shown)> connecting;
    // Router port mapping (USE_UPNP) at hosting, and its removal.
    std::function<void(int port)> mapPort;
    std::function<void()> unmapPort;
    // This machine's address as others reach it (for the clipboard line).
    std::function<std::string()> ownAddress;
    // Matching rooms: a user left the lobby ("/matchings/kick").
    std::function<void(int userId)> kickMatchingUser;
    // Host: every acknowledgement is in (or the countdown ran out); the full
    // result report is due. Default: the world's matching service.
    std::function<void()> hostResultReportDue;
};

// The text a guest shows for a refusal or notice kind (88000 and up); null
// for other kinds. value0 is the packet's Value[0] (88200 uses it).
const char* RefusalText(int kind, int value0);

class CLobby : public INetSession, private IConnectionContext, private IEventRaiser {
public:
    // world and queues are the machine's own (tests run several machines in
    // one process, each with its own world and queues).
    CLobby(CWorld& world, CMessageQueues& queues, std::unique_ptr<INetTransport> transport = nullptr);
    ~CLobby() override;

    LobbyHooks& Hooks() { return hooks_; }
    void SetCpuReferee(ICpuReferee* referee) { referee_ = referee ? referee : &defaultReferee_; }
    // Fixes the seed of the next start packet (tests, replays); -1 = the clock.
    void SetSeedOverride(int seed) { seedOverride_ = seed; }
    // Where this machine keeps its ticket for coming back to a seat (the game
    // folder's Rejoin.dat; tests give each machine its own).
    void SetRejoinTicketPath(const std::string& path) { ticketPath_ = path; }

    // --- INetwork ---
    bool Active() const override;
    bool IsHost() const override;
    bool LocalOnly() const override;
    int OwnPlayerNumber() const override;
    bool RunsCpuPlayers() const override;
    int SendToHost(int relayCode, const EvPack& record) override;
    int OwnRecordsInFlight() const override;
    void SendDealNotice() override;
    void LobbyIdle() override;
    void LobbyStep() override;
    void Service() override;
    void DisconnectPlayer(int playerNumber) override;
    void Close() override;

    // --- INetSession ---
    int CreateLobby(int flags, const std::string& roomName, const std::string& password) override;
    int JoinLobby(const std::string& address, int port, int flags, const std::string& password) override;
    int SendResultNotice(int playerNumber, int rateNumerator, int rateDenominator, int rank) override;
    void GameEnded() override;
    bool HostLost() const override { return hostLost_; }
    std::string LeaveReason() const override { return leaveReason_; }
    CConnection& Connection() override { return conn_; }

    // The last refusal or notice text this machine received ("" none).
    const std::string& LastRefusal() const { return lastRefusal_; }
    // Protocol events that were refused by the dispatchers (a seat for a
    // number already taken, a start from a guest, a setting out of range...).
    long long RejectedRequests() const { return rejected_; }

private:
    // IConnectionContext
    bool GameRunning() const override;
    bool SeatsKept() const override;
    bool MatchingRoom() const override;
    bool MatchingLobby() const override;
    int RoomPlayers() const override;
    void PeerRemoved(const PeerEntry& entry, bool wasFirst) override;
    void AllConnectionsLost() override;
    // IEventRaiser
    void RaiseEvent(int kind, int v0, int v1, int v2) override;

    // Set-up.
    int SendEntryRequest(int matchingFlag, const std::string& password);
    void ResetLobbySettings();
    // The supply sets from the archive, once per process (host and guests alike).
    void LoadSupplySets();
    void ApplySupplySet(int setNumber);

    // Host: the server dispatcher (requests 1..72).
    void ServerDispatch();
    void HostEntry(const QueuedPacket& q);
    int HostSeat(PeerEntry& peer, int ready);
    // Whether a game request may be relayed: the sender's seat may act so.
    bool RelayAllowed(const Packet& p);
    // Tells every machine that the seat is asked (ASKED code), then asks it.
    int AskSeat(int playerNumber, int askedCode, int kindToSend, int v0, int v1);
    bool RefereeRequestAllowed(const Packet& p, int attacker);
    bool IsVictim(int seat, int attacker) const;
    // An answer relayed only from a seat the host asked (and asked once).
    bool AnswerAllowed(const Packet& p);
    void HostLeaveSeat(PeerEntry& peer);
    void HostReady(PeerEntry& peer, bool ready);
    void HostStart(const QueuedPacket& q);
    void HostVariantChoice(const QueuedPacket& q);
    void VariantOrderCheck();
    void HostCurseReveal(const Packet& p);
    void HostDefenceQuery(const Packet& p);
    void HostDefenceAnswer(const Packet& p);
    void HostForcedChoice(const Packet& p);
    void HostGameEndAck(const Packet& p);
    void DefenceCompletionCheck();
    void BroadcastSettings();
    // Requests and arrivals name no seat above the highest of the game being
    // started (seats may leave gaps: a seat left in the lobby stays free).
    void UseGameLimits(int playerCount);
    void SendEntryNotice(int toHandle, const PeerEntry& about);
    int SendToSeat(int playerNumber, int kind, int v0, int v1, int v2);
    void HostFrame();
    void AckCompletionCheck();
    void ResultReportDue();

    // Every machine: the client dispatcher (kinds 74 and up).
    void ClientDispatch();
    void ClientEntryNotice(const Packet& p);
    void ClientDeparture(int peerId);
    void ClientSeated(const Packet& p);
    void ClientStood(int peerId);
    void ClientReady(int peerId, bool ready);
    void ClientSettings(const Packet& p);
    void ClientRefusal(const Packet& p);
    void GuestLostHost();
    void TryReconnect();
    void LeaveLostHost();

    // Coming back to a seat lost for good (net/LobbyRejoin.cpp).
    // Host: the seats whose players may come back, and the machines coming back.
    struct DepartedSeat {
        std::uint64_t token = 0;
        std::string name, title;
        int userId = 0;
    };
    struct Rejoin {
        int peerId = 0;
        int seat = 0;
        int stage = 1;              // 1 the game so far is due, 2 it was sent, 3 caught up
        std::uint32_t checksum = 0; // the host's, after the records sent
        int turnAt = 0;             // the turn counter when it caught up
    };
    DepartedSeat departed_[5];
    std::vector<Rejoin> rejoins_;
    void NoteDeparted(const PeerEntry& entry);
    void HostRejoin(const QueuedPacket& q);
    void HostCaughtUp(const QueuedPacket& q);
    void RejoinFrame();
    // Nothing of the game is on its way through this machine: every record
    // the relay sent is applied, nobody is asked anything.
    bool TableQuiet();
    void SendGameSoFar(PeerEntry& peer, Rejoin& r);
    // Guest.
    enum class CatchUp { None, Asked, Receiving, Feeding, Waiting };
    CatchUp catchUp_ = CatchUp::None;
    std::string snapshot_;
    std::uint32_t expectedChecksum_ = 0;
    int seatTable_[5] = {};
    int rejoinTries_ = 0;
    int rejoinAtMs_ = 0;
    int rejoinSeat_ = 0;            // the seat this machine may come back to
    bool ticketKept_ = false;
    std::string ticketPath_ = kRejoinTicketPath;
    bool RejoinPossible() const;
    void ScheduleRejoin();
    void TryRejoin();
    void ClientRejoined(const Packet& p);
    void ClientSnapshot(const Packet& p);
    void ClientSnapshotEnd(const Packet& p);
    void FinishCatchUp();
    void ClientSeatBack(const Packet& p);
    void CatchUpFailed(const char* why);
    void KeepRejoinTicket();
    void DropRejoinTicket();

    // The lobby frame of every machine and of the host.
    void LobbyRequests();
    void HostLobbySettings();
    void HostStartCheck();
    void Leave();
    CGamePlayer* OwnRecord();

    CWorld& world_;
    CMessageQueues& queues_;
    // The lobby picks its carrier (in-process for local-only games, TCP
    // otherwise) unless one was given at construction; loopback_ tells which.
    // (Declared before conn_, which takes the given carrier.)
    bool pickTransport_ = false;
    bool loopback_ = false;
    void PickTransport(bool localOnly);
    CConnection conn_;
    LobbyHooks hooks_;
    CDefaultCpuReferee defaultReferee_;
    ICpuReferee* referee_ = &defaultReferee_;
    int seedOverride_ = -1;
    std::string lastRefusal_;
    long long rejected_ = 0;
    int askedChoice_[5] = {};   // seats asked for a forced choice, until they say done
    int askedCurse_[5] = {};    // seats asked to reveal a curse, until they answer
    bool inService_ = false;
    int ownInFlight_ = 0;       // own game records not yet back from the relay
    void RelayOwnNow();
    void OwnRecordBack();
    bool defenceQueryActive_ = false;
    int lastAttackCard_ = 0;        // the attack card of the running defence query
    bool gameEndSeen_ = false;
    bool gameIdSent_ = false;
    int ackDeadlineMs_ = 0;
    bool portMapped_ = false;
    bool autoStartArmed_ = false;
    // Host: from the start until the deal has gone out, game requests wait
    // for it, so that every machine applies them to the dealt table.
    bool holdForDeal_ = false;
    std::vector<Packet> beforeDeal_;
    void DealSent();
    int reconnectAtMs_ = 0;         // guest: when to try the host again (0 = no try pending)
    int reconnectUntilMs_ = 0;      // guest: tries go on until then (the host's window), 0 none
    static constexpr int kReconnectRetryMs = 250;
    // Guest, started again in a game folder that holds a ticket for this host.
    bool rejoinOnJoin_ = false;
    std::string joinPassword_;      // for the entry that follows a refused ticket
    bool hostLost_ = false;
    std::string leaveReason_;
};

}  // namespace net

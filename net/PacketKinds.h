#pragma once
// The numbering of packet kinds and what each kind is allowed to carry. The
// relay and the conversion of arriving packets into queue records read the
// rules' event-kind table (rules/EventKinds.h), so a kind cannot be known to
// the rules and missing here; this file adds the protocol's own kinds and the
// shapes the host checks before it relays anything.
//
//   1..72         requests to the host (guests and the host's own client); 62
//                 is the guest's heartbeat
//   73..153       host to guests; 90..152 are relays (request K -> K + 80), 153
//                 the seats the host asks for an answer
//   74..87        lobby notices and the result notice; 88 the host's heartbeat
//   88000 and up  refusals and notices to one guest
#include <cstdint>

#include "net/Packet.h"
#include "rules/Network.h"

namespace net {

namespace kind {
// Lobby requests.
constexpr int kEntry = 1, kTakeSeat = 2, kLeaveSeat = 3, kReady = 4, kNotReady = 5, kStart = 6;
constexpr int kGameEndAck = REQUEST::GAME_END_ACK, kVariantChoice = REQUEST::VARIANT_CHOICE;
// Requests the host answers itself.
constexpr int kCurseReveal = 59, kDefenceQuery = 66, kDefenceAnswer = 67, kForcedChoice = 68;
constexpr int kChoiceDone = 69;
// Heartbeats, about once a second from every guest to the host and from the
// host to every peer that entered: a machine heard from no more is lost. Checked like every packet, never
// relayed and never queued.
constexpr int kGuestHeartbeat = 62, kHostHeartbeat = 88;
constexpr int kRequestFirst = 1, kRequestLast = 72;
// Host to guests.
constexpr int kEntryNotice = 74, kRemoved = 75, kAccepted = 76, kSeatGranted = 77, kSeated = 78;
constexpr int kSeatRefused = 79, kStood = 80, kReadyNotice = 81, kNotReadyNotice = 82, kStartGame = 83;
constexpr int kSettings = 84, kVariantOrder = 85, kGameId = 86, kResultNotice = 87;
constexpr int kCurseAsk = 139, kDefenceReveal = 142, kDefenceAsk = 146, kDefenceResult = 147;
constexpr int kForcedAsk = 148;
constexpr int kSeatsAsked = 153;   // every machine: the seats the host asks (Value[1..4])
constexpr int kRelayOffset = 80;
// Refusals and notices to one guest.
constexpr int kRefuseVersion = 88000, kRefusePassword = 88200, kRefuseFull = 98000;
constexpr int kRefuseRanked = 98001, kRefuseRunning = 99000, kKicked = 99001, kRefuseError = 99999;
// To the sender of a game record that the host did not relay (Value[0]: its request code).
constexpr int kNotRelayed = 99002;
// Resuming a broken connection (net/Connection.h): the guest's first packet
// on its new connection (Value[0] seat, Value[1..2] the seat token, low word
// first, Value[3] the number of the last packet it read from the host), and
// the host's answer (Value[0] the number of the last packet it read from the
// guest, Value[1] the number of the next packet it sends). Never relayed or
// queued, and not numbered themselves.
constexpr int kResume = 63000, kResumed = 63001;
// The seat token travels with kSeatGranted in Value[1..2], low word first.
//
// Coming back to a seat lost for good (the host allows it: the start record
// says so). kRejoin is the returning machine's first packet on a new
// connection, outside the numbering (Value[0] seat, Value[1..2] the seat
// token, Value[3] the game records it applied already, 0 when it starts
// afresh). The rest are numbered: the host answers kRejoined (Value[0] seat,
// Value[1] the connection's peer id), sends the game so far as kSnapshot
// pieces (Value[0] bytes in this piece, the bytes in Text then Value[1..31])
// and kSnapshotEnd (Value[0] records, Value[1] the checksum after them,
// Value[2] bytes in all, Value[3..6] seats 1..4: peer id * 2 + 1 when a
// computer player plays it). The returning machine applies it and answers
// kCaughtUp (Value[0] 1 when its checksum is the host's, Value[1] its
// checksum). At a turn boundary the host tells every machine kSeatBack
// (Value[0] seat, Value[1] the peer id that plays it again).
constexpr int kRejoin = 63002, kRejoined = 63003, kSnapshot = 63004, kSnapshotEnd = 63005;
constexpr int kCaughtUp = 63006, kSeatBack = 63007;
constexpr int kSnapshotPieceBytes = 128 + 31 * 4;
}  // namespace kind

// The entry request's protocol version tag.
constexpr std::int32_t kProtocolVersion = 1047000;

// Whether a kind is a request (1..72).
inline bool IsRequestKind(int k) { return k >= kind::kRequestFirst && k <= kind::kRequestLast; }
// The relayed kind of a request (K + 80) or 0 when the request is not relayed
// unchanged (9 and 24 are ignored; 59, 66, 67, 68 are answered by the host).
int RelayedKindOf(int requestKind);

// Builds the queue record of an arriving game packet (a relay or one of the
// host's own in-game kinds) from the event-kind table of the rules. Returns
// the queue (kMainQueue, kMainDelayed or kViewQueue of app/MessageQueue.h), or
// -1 when no record arrives under that kind.
int BuildArrivalRecord(const Packet& p, EvPack* out);

// Whether a kind may arrive at a guest from the host: the lobby kinds, the
// game kinds of the event table, and the refusals.
bool IsKnownHostKind(int kind);

// Limits of the live game that a request is checked against.
struct RequestLimits {
    int playerLimit = 5;        // valid player numbers are 1 .. playerLimit - 1
    int slotLimit = 20;         // supply slots 0 .. slotLimit - 1
    int serialLimit = 0x7fffffff;  // card serials 1 .. serialLimit - 1
    int cardIdLimit = 61;       // card ids 1 .. cardIdLimit - 1
};
enum class RequestFault : std::uint8_t {
    None = 0,
    UnknownKind,
    PlayerOutOfRange,
    SlotOutOfRange,
    SerialOutOfRange,
    CardIdOutOfRange,
    ValueOutOfRange,
    TextUnterminated,
};
// Checks the fields a request kind is known to carry. Only what the kind is
// sure to mean is checked (a player number where the kind always carries one,
// a slot, a serial, a card id, a terminated text); everything else is left to
// the applying code, which looks it up in the live tables.
RequestFault CheckRequest(const Packet& p, const RequestLimits& limits);
const char* RequestFaultName(RequestFault f);

}  // namespace net

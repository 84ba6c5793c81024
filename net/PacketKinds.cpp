/*
 * Classifies packet kinds and checks request contents. A request is checked against a shape taken
 * from its row in the rules' event table, or from a built-in lobby shape when it has no row. An
 * arriving game packet becomes a queue record whose queue and fields follow its table row.
 * IsKnownHostKind lists what a host may send, and RequestFaultName gives each fault a text.
 */
#include "net/PacketKinds.h"

#include <array>

#include "app/MessageQueue.h"
#include "rules/EventKinds.h"

namespace net {

namespace {

// The lobby's own requests (no event kind behind them): their values are read
// by the lobby's dispatch, which checks them itself. Every other request's
// shape is its kind's row of the event table.
EvRequestShape LobbyRequestShape(int code) {
    EvRequestShape s;
    // Codes 1..9 and 24 are known, and any other code without a table row fails as UnknownKind.
    if ((code >= 1 && code <= 9) || code == 24) s.known = true;   // 24: ignored
    if (code == 8) s.r1 = EvValueRange{0, 0, 3};                     // variant choice 0..3
    return s;
}

// Half-open range: InRange(v, 1, 5) accepts 1..4, which matches the "limit - 1" upper bounds of
// RequestLimits.
bool InRange(int v, int lo, int hiExclusive) { return v >= lo && v < hiExclusive; }

}  // namespace

int RelayedKindOf(int k) {
    // Requests the host answers itself (referee requests) are not relayed as they come.
    return FindEventKindByRelay(k) != nullptr ? k + kind::kRelayOffset : 0;
}

int BuildArrivalRecord(const Packet& p, EvPack* out) {
    const EventKindInfo* row = FindEventKindByArrival(p.Kind);
    if (row == nullptr || out == nullptr) return -1;
    // The packet's check word never becomes the record's lifetime.
    EvPack whole;
    whole.Kind = row->kind;
    whole.Sender = p.Sender;
    std::memcpy(whole.Text, p.Text, sizeof whole.Text);
    std::memcpy(whole.Value, p.Value, sizeof whole.Value);
    whole.Lifetime = row->lifetime;
    EvPack r = CarriedRecord(whole);
    int queue = row->queue == EvQueue::View ? kViewQueue : kMainQueue;
    // This runs after CarriedRecord, so these -1 values overwrite whatever it left in Value[1] and
    // Value[2].
    if (row->queue == EvQueue::View && row->carry == EvCarry::V0) {
        r.Value[1] = -1;
        r.Value[2] = -1;
    }
    // A flagged row with Value[0] of 100 discards the record built so far. Example: Value {100, 3,
    // 7} becomes a fresh VIEW_SHOW_TOP record {3, 7, -1} on the view queue.
    if ((row->flags & EVFLAG::VIEW_WHEN_V0_100) && p.Value[0] == 100) {
        r = EvPack();
        r.Kind = EVKIND::VIEW_SHOW_TOP;
        r.Sender = p.Sender;
        r.Value[0] = p.Value[1];
        r.Value[1] = p.Value[2];
        r.Value[2] = -1;
        queue = kViewQueue;
    }
    *out = r;
    return queue;
}

bool IsKnownHostKind(int k) {
    // Lobby notices 74..86 are known outright, and kinds from 87 up are known only when the event
    // table has an arrival row for them.
    if (k >= kind::kEntryNotice && k <= kind::kGameId) return true;
    if (k >= 87 && FindEventKindByArrival(k) != nullptr) return true;
    switch (k) {
    case kind::kRefuseVersion:
    case kind::kRefusePassword:
    case kind::kRefuseFull:
    case kind::kRefuseRanked:
    case kind::kRefuseRunning:
    case kind::kKicked:
    case kind::kNotRelayed:
    case kind::kRejoined:
    case kind::kSnapshot:
    case kind::kSnapshotEnd:
    case kind::kSeatBack:
    case kind::kRefuseError: return true;
    default: return false;
    }
}

RequestFault CheckRequest(const Packet& p, const RequestLimits& limits) {
    // The checks run in a fixed order and return the first failure, so a packet with both a bad
    // player and a bad slot reports PlayerOutOfRange.
    if (!IsRequestKind(p.Kind)) return RequestFault::UnknownKind;
    const EventKindInfo* row = FindEventKindByRequest(p.Kind);
    const EvRequestShape s = row != nullptr ? row->request : LobbyRequestShape(p.Kind);
    if (!s.known) return RequestFault::UnknownKind;
    // Bit i of playerMask marks Value[i] as a player number, which with the default playerLimit of
    // 5 must be 1..4.
    for (int i = 0; i < 4; ++i)
        if ((s.playerMask & (1u << i)) && !InRange(p.Value[i], 1, limits.playerLimit))
            return RequestFault::PlayerOutOfRange;
    if (s.value25Player && !InRange(p.Value[25], 1, limits.playerLimit)) return RequestFault::PlayerOutOfRange;
    if (s.slot >= 0 && !InRange(p.Value[s.slot], 0, limits.slotLimit)) return RequestFault::SlotOutOfRange;
    if (s.serial >= 0 && !InRange(p.Value[s.serial], 1, limits.serialLimit)) return RequestFault::SerialOutOfRange;
    if (s.cardId >= 0 && !InRange(p.Value[s.cardId], 1, limits.cardIdLimit)) return RequestFault::CardIdOutOfRange;
    // These bounds are inclusive, and a negative index means the range is unused.
    for (const EvValueRange* r : {&s.r1, &s.r2})
        if (r->index >= 0 && (p.Value[r->index] < r->lo || p.Value[r->index] > r->hi))
            return RequestFault::ValueOutOfRange;
    if (s.text == EvText::ZeroTerminated && !TextTerminated(p.Text, sizeof p.Text)) return RequestFault::TextUnterminated;
    // BytePlayer kinds keep a player number in the fifth text byte, read unsigned so that bytes
    // above 127 do not become negative.
    if (s.text == EvText::BytePlayer && !InRange(static_cast<unsigned char>(p.Text[4]), 1, limits.playerLimit))
        return RequestFault::PlayerOutOfRange;
    return RequestFault::None;
}

const char* RequestFaultName(RequestFault f) {
    switch (f) {
    case RequestFault::None: return "none";
    case RequestFault::UnknownKind: return "unknown kind";
    case RequestFault::PlayerOutOfRange: return "player out of range";
    case RequestFault::SlotOutOfRange: return "slot out of range";
    case RequestFault::SerialOutOfRange: return "serial out of range";
    case RequestFault::CardIdOutOfRange: return "card id out of range";
    case RequestFault::ValueOutOfRange: return "value out of range";
    case RequestFault::TextUnterminated: return "text without terminator";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

}  // namespace net

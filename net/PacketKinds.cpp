#include "net/PacketKinds.h"

#include <array>

#include "app/MessageQueue.h"
#include "rules/EventKinds.h"

namespace net {

namespace {

// ---------------------------------------------------------------------------
// Request shapes: which fields of each request kind are sure to mean what.

enum TextShape : std::uint8_t { kNoText = 0, kZeroText = 1, kBytePlayer = 2 };

struct Range {
    std::int8_t index = -1;
    std::int32_t lo = 0, hi = 0;
};

struct RequestShape {
    bool known = false;
    std::uint8_t playerMask = 0;    // Value[0..3] holding player numbers
    std::int8_t slot = -1;          // Value index of a supply slot
    std::int8_t serial = -1;        // Value index of a card serial
    std::int8_t cardId = -1;        // Value index of a card id
    std::uint8_t text = kNoText;
    bool value25Player = false;     // Value[25] is a player number
    Range r1, r2;                   // further value ranges
};

struct ShapeRow {
    int kind;
    RequestShape shape;
};

constexpr std::uint8_t P0 = 1, P1 = 2, P2 = 4;

constexpr RequestShape S(std::uint8_t players = 0, int slot = -1, int serial = -1, int cardId = -1,
                         std::uint8_t text = kNoText) {
    RequestShape s;
    s.known = true;
    s.playerMask = players;
    s.slot = static_cast<std::int8_t>(slot);
    s.serial = static_cast<std::int8_t>(serial);
    s.cardId = static_cast<std::int8_t>(cardId);
    s.text = text;
    return s;
}
constexpr RequestShape WithRange(RequestShape s, int index, int lo, int hi) {
    Range r;
    r.index = static_cast<std::int8_t>(index);
    r.lo = lo;
    r.hi = hi;
    if (s.r1.index < 0)
        s.r1 = r;
    else
        s.r2 = r;
    return s;
}
constexpr RequestShape WithValue25Player(RequestShape s) {
    s.value25Player = true;
    return s;
}

const ShapeRow kShapeRows[] = {
    // Lobby.
    {1, S()},
    {2, S()},
    {3, S()},
    {4, S()},
    {5, S()},
    {6, S()},
    {7, S()},
    {8, WithRange(S(), 0, 0, 3)},
    {9, S()},
    // Turn engine.
    {10, S(P0, -1, 1)},                       // 25 use a hand card
    {11, S(P0)},                              // 26 use from another pile (the serial may name a kept card of anyone)
    {12, S(P0, 1)},                           // 27 buy
    {13, S()},                                // 28 clean-up
    {14, WithRange(WithRange(S(), 0, 0, 0x7fffffff), 1, 0, 0x7fffffff)},  // 29 keep
    {15, WithRange(S(P1), 0, 0, 0x7fffffff)},  // 30 recall
    {16, WithRange(S(P1), 0, 0, 4)},           // 31 end a phase
    {17, WithRange(S(P0), 1, 0, 2)},           // 32 end the turn
    {18, S(P0)},                              // 33 game end
    {19, S(0, -1, -1, -1, kZeroText)},        // 35 strip text
    {20, S(0, -1, -1, -1, kZeroText)},        // 36 blocking text
    {21, S()},                                // 37 animation
    {22, S()},                                // 38
    {23, S(0, -1, -1, -1, kZeroText)},        // 39 log line
    {24, S()},                                // ignored
    // Card effects.
    {25, S(P0)},
    {26, S(P0)},
    {27, S(P0)},
    {28, S(P0, 1)},
    {29, S(P0, 1)},
    {30, S(P0, 1)},
    {31, S(P0, -1, 1)},
    {32, S(P0, -1, 1)},
    {33, S(P0)},
    {34, S(P0)},
    {35, S(P0)},
    {36, S(P0)},
    {37, S(P0)},
    {38, S(P0 | P1, -1, 2)},
    {39, S(P0, -1, 1)},
    {40, S(0, -1, -1, -1, kBytePlayer)},
    {41, S(P0, -1, 1)},
    {42, S(P0)},
    {43, S(P0)},
    {44, S(P0, -1, 1)},
    {45, S(0, -1, -1, -1, kBytePlayer)},
    {46, WithRange(S(P0 | P2), 1, 0, 0x7fffffff)},
    {47, S(P0, -1, 1)},
    {48, S(P0)},
    {49, S(P0)},
    {50, S(P0, -1, 1)},
    {51, S(P0)},
    {52, S()},
    {53, S(P0)},
    {54, S(P0)},
    {55, S(P0, -1, -1, 1)},
    {56, S(P0, -1, -1, -1, kZeroText)},
    {57, S()},
    {58, S(P0)},
    {59, S(P0)},                              // curse reveal request (host answers)
    {60, S(P0)},
    {61, S(P0, -1, 1)},
    {62, WithValue25Player(S())},
    {63, S()},
    {64, S(P0)},
    {65, WithRange(S(P0), 1, 0, 2)},
    {66, S(P0, -1, -1, 2)},                   // defence query (host collects)
    {67, WithValue25Player(S())},             // defence answer
    {68, WithRange(S(P0), 1, 1, 3)},           // forced choice (host forwards)
    {69, S(P0)},
    {70, S(P0)},
    {71, S()},
    {72, S()},
};

struct ShapeTable {
    std::array<RequestShape, kind::kRequestLast + 1> shapes{};
    ShapeTable() {
        for (const ShapeRow& row : kShapeRows) shapes[static_cast<std::size_t>(row.kind)] = row.shape;
    }
};

const ShapeTable& Shapes() {
    static const ShapeTable table;
    return table;
}

bool InRange(int v, int lo, int hiExclusive) { return v >= lo && v < hiExclusive; }

}  // namespace

int RelayedKindOf(int k) {
    if ((k >= 10 && k <= 23) || (k >= 25 && k <= 58) || (k >= 60 && k <= 65) || (k >= 69 && k <= 72))
        return k + kind::kRelayOffset;
    return 0;
}

int BuildArrivalRecord(const Packet& p, EvPack* out) {
    const EventKindInfo* row = FindEventKindByArrival(p.Kind);
    if (row == nullptr || out == nullptr) return -1;
    EvPack r;
    r.Kind = row->kind;
    r.Sender = p.Sender;
    r.Lifetime = row->lifetime;
    switch (row->carry) {
    case EvCarry::None: break;
    case EvCarry::V0: r.Value[0] = p.Value[0]; break;
    case EvCarry::V01:
        r.Value[0] = p.Value[0];
        r.Value[1] = p.Value[1];
        break;
    case EvCarry::V:
        for (int i = 0; i < 3; ++i) r.Value[i] = p.Value[i];
        break;
    case EvCarry::All: std::memcpy(r.Value, p.Value, sizeof r.Value); break;
    case EvCarry::Text: std::memcpy(r.Text, p.Text, sizeof r.Text); break;
    case EvCarry::TextAll:
        std::memcpy(r.Text, p.Text, sizeof r.Text);
        std::memcpy(r.Value, p.Value, sizeof r.Value);
        break;
    case EvCarry::DefenceAnswer:
        // The text and values up to Value[23], then Value[25] onward; the
        // defence value itself (Value[24]) stays with the host, and the
        // packet's check word never becomes the record's lifetime.
        std::memcpy(r.Text, p.Text, sizeof r.Text);
        std::memcpy(r.Value, p.Value, 24 * sizeof(std::int32_t));
        std::memcpy(r.Value + 25, p.Value + 25, 7 * sizeof(std::int32_t));
        break;
    }
    int queue = row->queue == EvQueue::View ? kViewQueue : kMainQueue;
    if (row->queue == EvQueue::View && row->carry == EvCarry::V0) {
        r.Value[1] = -1;
        r.Value[2] = -1;
    }
    // A draw never waits on this machine's clock: a delay counted in local
    // frames would put it among the other records at a different place on
    // each machine. It goes into the main queue in the order it came.
    if (row->flags & EVFLAG::DELAY_BY_V2) r.Value[2] = -1;
    if ((row->flags & EVFLAG::VIEW_WHEN_V0_100) && p.Value[0] == 100) {
        r = EvPack();
        r.Kind = 127;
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
    if (k >= kind::kEntryNotice && k <= kind::kGameId) return true;
    if (k >= 87 && FindEventKindByArrival(k) != nullptr) return true;
    switch (k) {
    case kind::kRefuseVersion:
    case kind::kRefusePassword:
    case kind::kRefuseFull:
    case kind::kRefuseRanked:
    case kind::kRefuseRunning:
    case kind::kKicked:
    case kind::kRefuseError: return true;
    default: return false;
    }
}

RequestFault CheckRequest(const Packet& p, const RequestLimits& limits) {
    if (!IsRequestKind(p.Kind)) return RequestFault::UnknownKind;
    const RequestShape& s = Shapes().shapes[static_cast<std::size_t>(p.Kind)];
    if (!s.known) return RequestFault::UnknownKind;
    for (int i = 0; i < 4; ++i)
        if ((s.playerMask & (1u << i)) && !InRange(p.Value[i], 1, limits.playerLimit))
            return RequestFault::PlayerOutOfRange;
    if (s.value25Player && !InRange(p.Value[25], 1, limits.playerLimit)) return RequestFault::PlayerOutOfRange;
    if (s.slot >= 0 && !InRange(p.Value[s.slot], 0, limits.slotLimit)) return RequestFault::SlotOutOfRange;
    if (s.serial >= 0 && !InRange(p.Value[s.serial], 1, limits.serialLimit)) return RequestFault::SerialOutOfRange;
    if (s.cardId >= 0 && !InRange(p.Value[s.cardId], 1, limits.cardIdLimit)) return RequestFault::CardIdOutOfRange;
    for (const Range* r : {&s.r1, &s.r2})
        if (r->index >= 0 && (p.Value[r->index] < r->lo || p.Value[r->index] > r->hi))
            return RequestFault::ValueOutOfRange;
    if (s.text == kZeroText && !TextTerminated(p.Text, sizeof p.Text)) return RequestFault::TextUnterminated;
    if (s.text == kBytePlayer && !InRange(static_cast<unsigned char>(p.Text[4]), 1, limits.playerLimit))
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
    return "?";
}

}  // namespace net

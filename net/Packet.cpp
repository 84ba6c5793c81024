/*
 * Computes and verifies the packet check value and copies a queue record into a packet. Seal and
 * CheckMatches both go through CheckValue, so a sender and a receiver agree only when they run the
 * same arithmetic.
 */
#include "net/Packet.h"

namespace net {

namespace {

// Wrapping 32-bit signed arithmetic without signed-overflow undefined behaviour.
std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
// Multiplying as unsigned makes overflow wrap modulo 2^32 instead of being undefined, and the cast
// back turns the wrapped bits into a signed value.
std::int32_t MulW(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t AddW(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::int32_t CheckValue(std::int32_t kind, std::int32_t sender, std::int32_t v0, std::int32_t v1) {
    using namespace checkconst;
    std::int32_t sum = MulW(kind, K1) % K2;
    sum = AddW(sum, MulW(v0, K3));
    sum = AddW(sum, MulW(v1, K4));
    sum = AddW(sum, MulW(sender, K5));
    return sum % K6;
}

void Seal(Packet* p) { p->Check = CheckValue(p->Kind, p->Sender, p->Value[0], p->Value[1]); }

bool CheckMatches(const Packet& p) { return p.Check == CheckValue(p.Kind, p.Sender, p.Value[0], p.Value[1]); }

Packet PacketFromRecord(const EvPack& record) {
    Packet p;
    p.Kind = record.Kind;
    p.Sender = record.Sender;
    // The record's last word is not copied, so Check stays 0 until Seal.
    std::memcpy(p.Text, record.Text, sizeof p.Text);
    std::memcpy(p.Value, record.Value, sizeof p.Value);
    return p;
}

}  // namespace net

#pragma once
// The network packet: the 268-byte EvPack layout whose last word carries a
// check value instead of the record's lifetime. Identical on the wire and in
// the receive queues (x86-64 and every supported target are little-endian).
#include <cstdint>
#include <cstring>

#include "app/EvPack.h"

namespace net {

struct Packet {
    std::int32_t Kind = 0;
    std::int32_t Sender = 0;       // 1..4, 9 without a seat, -1 host notices, a handle in some replies
    char Text[128] = {};           // zero-terminated CP932 text, or a packed area
    std::int32_t Value[32] = {};
    std::int32_t Check = 0;
};
static_assert(sizeof(Packet) == 268, "the packet is a byte-exact record");
static_assert(sizeof(Packet) == sizeof(EvPack), "packet and record share one layout");
constexpr int kPacketSize = 268;

// The six check-value constants of the protocol. Every build that must play
// with another uses exactly these values; changing any of them splits the
// network into two incompatible halves.
//   check = ((Kind * K1) mod K2 + Value[0] * K3 + Value[1] * K4 + Sender * K5) mod K6
// in wrapping 32-bit signed arithmetic; both remainders are signed (C++ %),
// so a negative sum gives a negative check.
namespace checkconst {
constexpr std::int32_t K1 = 7919;
constexpr std::int32_t K2 = 104729;
constexpr std::int32_t K3 = 2654435;
constexpr std::int32_t K4 = 40503;
constexpr std::int32_t K5 = 69069;
constexpr std::int32_t K6 = 2147483629;
}  // namespace checkconst

std::int32_t CheckValue(std::int32_t kind, std::int32_t sender, std::int32_t v0, std::int32_t v1);
// Sets Check from the packet's fields.
void Seal(Packet* p);
// True when the stored check value matches the fields.
bool CheckMatches(const Packet& p);

// A packet with the record's kind, sender, text and values (check not set).
Packet PacketFromRecord(const EvPack& record);
// The Text area as raw bytes (packed areas read 16-bit values from it).
inline unsigned U16At(const char* base, int byteOffset) {
    unsigned char b[2];
    std::memcpy(b, base + byteOffset, 2);
    return static_cast<unsigned>(b[0]) | (static_cast<unsigned>(b[1]) << 8);
}
inline void PutU16(char* base, int byteOffset, unsigned v) {
    base[byteOffset] = static_cast<char>(v & 0xFF);
    base[byteOffset + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Whether a zero byte ends the text area (texts without one are malformed).
inline bool TextTerminated(const char* text, int size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace net

#pragma once
// The fixed 268-byte record of every message queue and, with a check value in
// its last word, the network packet.
#include <cstdint>
#include <cstring>

struct EvPack {
    std::int32_t Kind = 0;        // what the record means, 0..138
    std::int32_t Sender = 0;      // player number of the sending machine; 0 in local records
    char Text[128] = {};          // zero-terminated Shift-JIS text, or a byte list
    std::int32_t Value[32] = {};
    std::int32_t Lifetime = 30;   // frames the record may wait at the front of its queue
};
static_assert(sizeof(EvPack) == 268, "EvPack is a byte-exact record");

namespace evpack {
constexpr int kKindLimit = 139;             // kinds of 139 or more are never queued
constexpr int kDefaultLifetime = 30;
constexpr int kNeverExpires = 100000000;
}  // namespace evpack

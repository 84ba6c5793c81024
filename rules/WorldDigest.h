#pragma once
// The world of a game cut into named parts, each with its own 32-bit hash: the
// market, the supply, the turn state and, for each seat 1..4, its piles and its
// counters. The world checksum is the hash of the parts. The end of every turn
// carries the parts beside the checksum, so a machine whose world differs can
// name the first part that differs instead of only knowing that one does.
//
// Values that legitimately differ between machines are left out of every part:
// the phase of the acting machine, cursors, clocks, screen positions, the known
// and used-this-turn card marks, the CPU flag, the supply piles' display byte.
// Every ability bit is part of the seat's counters.
#include <array>
#include <cstdint>
#include <string>

#include "app/EvPack.h"

class CBattle;

// The parts, in the order they are compared and carried.
namespace DIGEST {
enum : int {
    MARKET = 0,      // the ten market ids, the market deck (by serial and id), the samurai flag they give
    SUPPLY = 1,      // supply slots 0..19 (pile id, taxed flag, cards) and the curse pile
    TURN = 2,        // game running/finished, turn and round counters, current and first player,
                     // coins, links, first crowned, extension, the card counter
    SEAT_FIRST = 3,  // seat n (1..4): its piles at 3 + 2 (n - 1), its counters right after
    COUNT = 11,
};
// Piles of a seat: hand, used, deck, discard, exiled, dependency (with what
// each keeps), domain, every card by serial, id, state, status and counter.
constexpr int SeatPiles(int seat) { return SEAT_FIRST + 2 * (seat - 1); }
// Counters of a seat: number, order, next in turn, ability bits, bonus and
// token counters, points, crowned, in game, the princess and her counter.
constexpr int SeatCounters(int seat) { return SeatPiles(seat) + 1; }

// Where the end-of-turn record (kind 32) carries the digest:
//   Value[0] player, Value[1] declaration (0..2) - as before;
//   Value[2] the whole checksum (0: not carried);
//   Value[3 + part] the part's hash, part 0..10, i.e. Value[3..13]
//     (3 market, 4 supply, 5 turn, 6/7 seat 1 piles/counters, 8/9 seat 2,
//      10/11 seat 3, 12/13 seat 4); 0 means the part is not carried.
constexpr int kWholeValue = 2;
constexpr int kFirstPartValue = 3;
}  // namespace DIGEST

struct WorldDigest {
    // Hash of each part; never 0 once computed (0 = not carried).
    std::array<std::uint32_t, DIGEST::COUNT> Parts{};

    // The world checksum: a hash of the parts in order. Never 0.
    std::uint32_t Whole() const;
    // Writes the parts to Value[3..13] of an end-of-turn record.
    void ToRecord(EvPack* record) const;
    // Reads them back from any record (a peer's values are only compared).
    static WorldDigest FromRecord(const EvPack& record);
};

// "market", "supply", "turn", "seat 2 piles", "seat 3 counters"; "whole world"
// for any other number (no single part named).
const char* DigestPartName(int part);

// The digest of the battle's world (players from World()).
WorldDigest ComputeWorldDigest(const CBattle& battle);

// The first part carried in both with different hashes; -1 when none differs.
int FirstDifferingPart(const WorldDigest& carried, const WorldDigest& local);

// Every part of the world as text: piles by serial:id (marks in braces when
// set), counters, coins, links, counters of the turn. ASCII, "\n" line ends.
std::string DumpWorld(const CBattle& battle);

// The diagnostic text of a mismatch: when and whose turn, the first differing
// part, the carried and local hash of every part, then DumpWorld.
std::string DesyncReportText(const CBattle& battle, const EvPack& endTurn, const WorldDigest& local);

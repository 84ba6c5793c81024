// The result report of a finished game: its fields, the check hash and the
// text the hash is computed over.
#pragma once

#include "server/BodyFormat.h"
#include "server/Input.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace matchd {

// The per-seat keys of a full report, in the order the client sends them.
const std::vector<std::string>& ResultKeys();
// The keys whose values are lists of card ids joined with ",".
bool IsListKey(const std::string& key);

struct SeatResult {
  int64_t userId = 0;
  int64_t cardSetId = 0;
  int64_t place = 0;  // "rank": 1..4, 0 for a computer player
  int64_t princess = 0;
  int64_t order = 0;
  int64_t points = 0;  // "end_inheritance_point"
  size_t deckCount = 0;
};

// The check hash: MD5 (lower-case hex) of the text made of, for seats 0..3,
// "PLAYER" with the seat index and user id; then "PRINCESS" with the index
// and the backed princess; then "DECKS" with the index and the number of
// cards in the deck list. It only shows that a report was not garbled: any
// client can compute it.
std::string ResultHash(const std::array<SeatResult, 4>& seats);

// Reads and checks every field "result[i][key]" of a full report (BadRequest
// when one is missing or malformed). `stored` receives the fields as one
// record, in order.
std::array<SeatResult, 4> ReadFullReport(const Input& in, Record& stored);
// True when the places of the seated players follow their final points:
// more points place better, then a backed princess, then the earlier turn
// order; two players never share a place.
bool PlacesFollowPoints(const std::array<SeatResult, 4>& seats);
// The seats of a stored full report.
std::array<SeatResult, 4> SeatsOfRecord(const Record& stored);

}  // namespace matchd

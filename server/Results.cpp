/*
 * Reads, stores and checks the four-seat result report of a game. ReadFullReport validates every
 * result[seat][key] parameter and records it in normalized text form. SeatsOfRecord then parses
 * the summary fields back out of that record, so fresh and stored reports take the same path.
 * ResultHash derives a digest from each seat's user, princess and deck size, and
 * PlacesFollowPoints checks the places against the points.
 */
#include "server/Results.h"

#include "server/Tokens.h"

namespace matchd {

namespace {

constexpr int64_t kMaxId = 1'000'000'000'000'000LL;
constexpr size_t kMaxListBytes = 4000;

std::string Field(int seat, const std::string& key) {
  return "result[" + std::to_string(seat) + "][" + key + "]";
}

// Counts comma-separated items: 3,5,7 gives 3, and an empty list gives 0.
size_t ListLength(const std::string& list) {
  if (list.empty()) return 0;
  size_t n = 1;
  for (char c : list) n += c == ',';
  return n;
}

void CheckList(const std::string& name, const std::string& v) {
  if (v.size() > kMaxListBytes) throw BadRequest(name + " is too long");
  if (v.empty()) return;
  size_t pos = 0;
  for (;;) {
    size_t end = v.find(',', pos);
    std::string item = v.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    int64_t id;
    // Each item must be an integer from 1 to 60. An empty item, as in 1,,2 or after a trailing
    // comma, is refused.
    if (!ParseInteger(item, id) || id < 1 || id > 60) throw BadRequest(name + " holds a bad card id");
    if (end == std::string::npos) break;
    pos = end + 1;
  }
}

}  // namespace

const std::vector<std::string>& ResultKeys() {
  static const std::vector<std::string> keys = {
      "card_set_id", "user_id", "rank", "order", "supply", "deck", "territory", "outside", "looted", "princess",
      "buy_count", "sup_deck_count", "sup_action_count", "sup_attack_count", "sup_defense_count",
      "sup_field_count", "sup_inheritance_count", "sup_curse_count", "sup_coin_average",
      "sup_inner_inheritance_point", "end_deck_count", "end_action_count", "end_attack_count",
      "end_defense_count", "end_field_count", "end_inheritance_count", "end_curse_count", "end_coin_average",
      "end_inner_inheritance_point", "end_inheritance_point", "draw_count", "reshuffle_count", "keep_count",
      "use_attack_count", "use_defense_count", "buy_inheritance_turn", "supporting_turn", "coronation_turn",
      "end_turn"};
  return keys;
}

bool IsListKey(const std::string& key) {
  return key == "supply" || key == "deck" || key == "territory" || key == "outside" || key == "looted";
}

std::string ResultHash(const std::array<SeatResult, 4>& seats) {
  std::string text;
  // Fields are joined without separators in fixed seat order, so the digest depends on that order.
  for (int i = 0; i < 4; ++i) text += "PLAYER" + std::to_string(i) + std::to_string(seats[i].userId);
  for (int i = 0; i < 4; ++i) text += "PRINCESS" + std::to_string(i) + std::to_string(seats[i].princess);
  for (int i = 0; i < 4; ++i) text += "DECKS" + std::to_string(i) + std::to_string(seats[i].deckCount);
  return Md5Hex(text);
}

std::array<SeatResult, 4> ReadFullReport(const Input& in, Record& stored) {
  stored.clear();
  for (int i = 0; i < 4; ++i) {
    for (const auto& key : ResultKeys()) {
      std::string name = Field(i, key);
      if (IsListKey(key)) {
        // A list key must be present but may be empty. raw suffices here because CheckList limits
        // the value to digits and commas.
        if (!in.has(name)) throw BadRequest("missing " + name);
        std::string v = in.raw(name);
        CheckList(name, v);
        stored.emplace_back(name, v);
      } else {
        int64_t lo = -1'000'000'000, hi = 1'000'000'000;
        if (key == "user_id") lo = 0, hi = kMaxId;
        if (key == "rank") lo = 0, hi = 4;
        if (key == "princess") lo = 0, hi = 60;
        // Numbers are stored as to_string of the parsed value, so 007 is kept as 7.
        stored.emplace_back(name, std::to_string(in.integer(name, lo, hi)));
      }
    }
  }
  return SeatsOfRecord(stored);
}

std::array<SeatResult, 4> SeatsOfRecord(const Record& stored) {
  std::array<SeatResult, 4> seats;
  for (int i = 0; i < 4; ++i) {
    auto number = [&](const char* key) {
      int64_t v = 0;
      // ParseInteger leaves v untouched on failure, so a missing or malformed field reads as 0.
      ParseInteger(Lookup(stored, Field(i, key)), v);
      return v;
    };
    seats[i].userId = number("user_id");
    seats[i].cardSetId = number("card_set_id");
    seats[i].place = number("rank");
    seats[i].princess = number("princess");
    seats[i].order = number("order");
    seats[i].points = number("end_inheritance_point");
    seats[i].deckCount = ListLength(Lookup(stored, Field(i, "deck")));
  }
  return seats;
}

bool PlacesFollowPoints(const std::array<SeatResult, 4>& seats) {
  // For example, 3 points at order 1 without a princess scores 304, and with a princess 314.
  auto score = [](const SeatResult& s) { return s.points * 100 - s.order + 5 + (s.princess > 0 ? 10 : 0); };
  for (const auto& a : seats) {
    for (const auto& b : seats) {
      // Empty seats and players who left (place 0) are not compared.
      if (&a == &b || a.userId == 0 || b.userId == 0 || a.place == 0 || b.place == 0) continue;
      // Two compared seats may not share a place, and the better place must not have the lower
      // score.
      if (a.place == b.place) return false;
      if (a.place < b.place && score(a) < score(b)) return false;
    }
  }
  return true;
}

}  // namespace matchd

// Result reports. The host sends the full report, every other player a
// short one (the hash alone). The check hash proves nothing by itself, so a
// game is rated only when the host's report names exactly the players of
// the match the service made and the other players' reports carry the same
// hash. Reports that disagree mark the game disputed: nobody is rated.
#include "server/Rating.h"
#include "server/Results.h"
#include "server/Service.h"

#include <algorithm>
#include <set>
#include <thread>

namespace matchd {

namespace {

constexpr int64_t kMaxId = 1'000'000'000'000'000LL;

enum GameState : int64_t { kOpen = 0, kRated = 1, kDisputed = 2, kUnrated = 3 };

// Applies the host's report to the ratings of its players.
void RateGame(Tx& tx, const std::array<SeatResult, 4>& seats) {
  struct P {
    int64_t id;
    int rank;
    RatedPlayer rated;
  };
  std::vector<P> players;
  for (const auto& s : seats) {
    if (s.userId == 0) continue;
    auto r = tx.query("SELECT rating, games, rank_id FROM users WHERE id = ?", {s.userId});
    if (r.empty()) continue;  // removed since the game began
    players.push_back({s.userId, static_cast<int>(r[0].i(2)),
                       {r[0].d(0), static_cast<int>(r[0].i(1)), static_cast<int>(s.place)}});
  }
  std::vector<RatedPlayer> rated;
  for (const auto& p : players) rated.push_back(p.rated);
  auto delta = RatingChanges(rated);
  for (size_t k = 0; k < players.size(); ++k) {
    double rating = players[k].rated.rating + delta[k];
    int rank = NextRank(players[k].rank, rating);
    tx.exec("UPDATE users SET rating = ?, games = games + 1, wins = wins + ?, rank_id = ?,"
            " demotion_count = demotion_count + ? WHERE id = ?",
            {rating, players[k].rated.place == 1 ? 1 : 0, rank, rank < players[k].rank ? 1 : 0, players[k].id});
  }
}

// Rates the game once the reports allow it. `final` accepts the reports
// that came so far when at least one other player confirmed the host's.
int64_t Settle(Tx& tx, int64_t gameId, bool final, int64_t nowMs) {
  auto g = tx.query("SELECT state, host_user_id FROM games WHERE id = ?", {gameId});
  if (g.at(0).i(0) != kOpen) return g[0].i(0);
  const int64_t host = g[0].i(1);
  auto reports = tx.query("SELECT user_id, hash, full_form, body FROM reports WHERE game_id = ?", {gameId});
  std::set<std::string> hashes;
  const Row* full = nullptr;
  for (const auto& r : reports) {
    hashes.insert(r.s(1));
    if (r.i(2) == 1) full = &r;
  }
  auto finish = [&](int64_t state) {
    tx.exec("UPDATE games SET state = ?, finished_ms = ? WHERE id = ?", {state, nowMs, gameId});
    return state;
  };
  if (hashes.size() > 1) return finish(kDisputed);
  if (!full) return kOpen;
  auto others = tx.query("SELECT COUNT(*) FROM game_players WHERE game_id = ? AND user_id <> ?", {gameId, host});
  const int64_t expected = others.at(0).i(0);
  const int64_t confirmed = static_cast<int64_t>(reports.size()) - 1;
  if (expected == 0) return final ? finish(kUnrated) : kOpen;
  if (confirmed < expected && !(final && confirmed >= 1)) return kOpen;
  std::vector<Record> body;
  ParseRecords(full->s(3), body);
  RateGame(tx, SeatsOfRecord(body.empty() ? Record{} : body[0]));
  tx.exec("UPDATE games SET hash = ? WHERE id = ?", {*hashes.begin(), gameId});
  return finish(kRated);
}

// "user id, rank, rate numerator, rate denominator" for each seat, after the game.
std::string UsersRanks(Tx& tx, int64_t gameId) {
  auto r = tx.query("SELECT body FROM reports WHERE game_id = ? AND full_form = 1", {gameId});
  std::vector<Record> body;
  if (r.empty() || !ParseRecords(r[0].s(0), body) || body.empty()) return {};
  std::string out;
  for (const auto& seat : SeatsOfRecord(body[0])) {
    std::string part = "0,0,0,0";
    if (seat.userId != 0) {
      auto u = tx.query("SELECT rank_id, rating FROM users WHERE id = ?", {seat.userId});
      if (!u.empty()) {
        int rank = static_cast<int>(u[0].i(0));
        RateValues v = Rate(rank, u[0].d(1));
        part = std::to_string(seat.userId) + "," + std::to_string(rank) + "," + std::to_string(v.exp) + "," +
               std::to_string(v.nextExp);
      }
    }
    out += (out.empty() ? "" : ",") + part;
  }
  return out;
}

}  // namespace

Answer Service::addResult(const Input& in, const Caller&) {
  int64_t gameId = in.integer("game_id", 1, kMaxId);
  std::string hash = in.raw("hash");
  if (hash.size() != 32 || hash.find_first_not_of("0123456789abcdef") != std::string::npos)
    throw BadRequest("bad hash");
  const bool full = in.has("result[0][user_id]");
  Record stored;
  std::array<SeatResult, 4> seats{};
  if (full) {
    seats = ReadFullReport(in, stored);
    if (ResultHash(seats) != hash) throw BadRequest("the hash does not match the report");
    if (!PlacesFollowPoints(seats)) throw BadRequest("the places do not follow the points");
  }
  const int64_t t = now();
  struct Outcome {
    int64_t state;
    bool host;
  };
  Outcome o = storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    auto g = tx.query("SELECT kind, host_user_id, state, card_set_id FROM games WHERE id = ?", {gameId});
    if (g.empty()) throw BadRequest("no such game");
    if (g[0].i(0) != 2) throw BadRequest("the game was not made by matchmaking");
    const bool host = g[0].i(1) == s.userId;
    if (tx.query("SELECT 1 FROM game_players WHERE game_id = ? AND user_id = ?", {gameId, s.userId}).empty())
      throw Refusal(403, "not a player of the game");
    if (host != full) throw BadRequest(host ? "the host sends the full report" : "only the host sends the full report");
    auto mine = tx.query("SELECT hash FROM reports WHERE game_id = ? AND user_id = ?", {gameId, s.userId});
    if (!mine.empty()) {
      // The host may send its report again while the game waits for the others.
      if (!(host && g[0].i(2) == kOpen && mine[0].s(0) == hash)) throw Refusal(409, "reported already");
    } else {
      if (full) {
        std::multiset<int64_t> named, seated;
        for (const auto& seat : seats) {
          if (seat.userId == 0) continue;
          named.insert(seat.userId);
          if (seat.cardSetId != g[0].i(3)) throw BadRequest("the supply is not the match's");
        }
        for (const auto& r : tx.query("SELECT user_id FROM game_players WHERE game_id = ?", {gameId}))
          seated.insert(r.i(0));
        if (named != seated) throw BadRequest("the players are not those of the match");
      }
      tx.exec("INSERT INTO reports (game_id, user_id, hash, full_form, body, created_ms) VALUES (?, ?, ?, ?, ?, ?)",
              {gameId, s.userId, hash, full ? 1 : 0, full ? FormatRecord(stored) : std::string(), t});
    }
    return Outcome{Settle(tx, gameId, false, t), host};
  });
  // The host's report waits a while for the other players' reports.
  for (const int64_t until = t + cfg_.reportWaitMs; o.host && o.state == kOpen && !stopping_;) {
    bool last = now() >= until;
    o.state = storage_->run([&](Tx& tx) { return Settle(tx, gameId, last, now()); });
    if (last) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(cfg_.matchPollMs, 200)));
  }
  if (o.state == kDisputed) throw Refusal(409, "the reports of the game disagree");
  Answer a;
  if (o.host && o.state == kOpen) {
    // Nobody confirmed the report yet: it is kept, and rates once confirmed.
    a.status = 202;
    a.records.push_back({{"users_ranks", ""}});
    return a;
  }
  a.records.push_back({{"users_ranks", storage_->run([&](Tx& tx) { return UsersRanks(tx, gameId); })}});
  return a;
}

}  // namespace matchd

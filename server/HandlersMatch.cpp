// Matchmaking: a player waits in the queue (held in the database) until a
// group forms around it or around another waiting player, then learns its
// role, the host's address and the match's supply. Afterwards the host tells
// when the game starts, who left and when the room closes.
#include "server/Matchmaker.h"
#include "server/Rating.h"
#include "server/Service.h"
#include "server/Tokens.h"

#include <sstream>

namespace matchd {

namespace {

// Upper bound (10^18) for ids taken from input; it fits in int64_t.
constexpr int64_t kMaxId = 1'000'000'000'000'000LL;

struct MatchRow {
  int64_t host;
  int64_t state;
  int64_t gameId;
  int64_t cardSetId;
};

MatchRow LoadMatch(Tx& tx, int64_t matchId) {
  auto r = tx.query("SELECT host_user_id, state, game_id, card_set_id FROM matches WHERE id = ?", {matchId});
  if (r.empty()) throw BadRequest("no such match");
  return {r[0].i(0), r[0].i(1), r[0].i(2), r[0].i(3)};
}

}  // namespace

Answer Service::match(const Input& in, const Caller& c) {
  int64_t port = in.integer("host_port", 1, 65535);
  bool client = in.integer("client", 0, 1) == 1;
  int64_t limitSeconds = in.integer("match_limit", 0, 3600);
  int64_t crc = in.integer("crc", 0, 99999);
  bool forceHost = in.integer("force_host", 0, 1) == 1;
  // Without ng_match_id the value is 0, meaning nothing to avoid.
  int64_t ngMatch = in.optionalInteger("ng_match_id", 1, kMaxId).value_or(0);
  if (crc != cfg_.crc) throw BadRequest("the client does not match the service");

  struct Me {
    int64_t userId, avoid;
    int rank;
    double rating;
  };
  Me me = storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    auto u = tx.query("SELECT rank_id, rating FROM users WHERE id = ?", {s.userId});
    if (u.empty()) throw Refusal(401, "account removed");
    int64_t avoid = 0;
    if (ngMatch) {
      auto m = tx.query("SELECT host_user_id FROM matches WHERE id = ?", {ngMatch});
      // The player to avoid is that match's host, unless the caller was the host itself. An
      // unknown match id avoids nobody.
      if (!m.empty() && m[0].i(0) != s.userId) avoid = m[0].i(0);
    }
    return Me{s.userId, avoid, static_cast<int>(u[0].i(0)), u[0].d(1)};
  });
  // The service tries the caller's game port, unless it asked to be a guest.
  int listenCheck = client ? 0 : (reachable(c.ip, static_cast<int>(port)) ? 1 : 2);
  const bool canHost = !client && listenCheck == 1;
  // The ticket identifies this request's queue row. A later request from the same user replaces
  // the row, and this loop then sees a different ticket and stops with 409.
  const std::string ticket = RandomToken();
  const int64_t start = now();
  storage_->run([&](Tx& tx) {
    // A newer request replaces an older one; a match the older one got is left.
    auto old = tx.query("SELECT match_id FROM match_queue WHERE user_id = ?", {me.userId});
    if (!old.empty() && old[0].i(0) != 0)
      tx.exec("UPDATE match_players SET state = 1 WHERE match_id = ? AND user_id = ?", {old[0].i(0), me.userId});
    tx.exec("DELETE FROM match_queue WHERE user_id = ?", {me.userId});
    tx.exec("INSERT INTO match_queue (user_id, ticket, rating, rank_id, host_ip, host_port, can_host, force_host,"
            " avoid_user, listen_check, enqueued_ms, seen_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {me.userId, ticket, me.rating, me.rank, c.ip, port, canHost ? 1 : 0, forceHost ? 1 : 0, me.avoid,
             listenCheck, start, start});
  });
  // Wakes other waiting requests so they look at the queue again now that this player is in it.
  notifyChange();

  int64_t timeout = cfg_.matchTimeoutMs;
  // A positive match_limit can only shorten the wait. With 60000 ms configured, match_limit 30
  // gives 30000 and match_limit 0 keeps 60000.
  if (limitSeconds > 0) timeout = std::min(timeout, limitSeconds * 1000);
  const int64_t deadline = start + timeout;
  const MatchRules rules{cfg_.matchFillWaitMs, cfg_.rankSpread, cfg_.rankSpreadGrowMs};
  int64_t lastSeen = start;

  // The match's answer for this player, and its queue entry is gone.
  auto answerFor = [&](Tx& tx, int64_t matchId) {
    auto m = tx.query("SELECT host_user_id, host_ip, host_port, card_set_id, set_name, commons FROM matches"
                      " WHERE id = ?",
                      {matchId});
    auto n = tx.query("SELECT COUNT(*) FROM match_players WHERE match_id = ?", {matchId});
    // The queue row is removed only when it still carries this request's ticket.
    tx.exec("DELETE FROM match_queue WHERE user_id = ? AND ticket = ?", {me.userId, ticket});
    const Row& r = m.at(0);
    // This counts every match_players row of the match; "remain" is that count less the caller.
    int64_t players = n.at(0).i(0);
    Record rec = {{"status", r.i(0) == me.userId ? "1" : "2"},
                  {"listen_check", std::to_string(listenCheck)},
                  {"match_id", std::to_string(matchId)},
                  {"card_set_id", r.s(3)},
                  {"name", r.s(4)},
                  {"timer_player", std::to_string(cfg_.timerPlayer)},
                  {"timer_window", std::to_string(cfg_.timerWindow)},
                  {"timer_adddraw", std::to_string(cfg_.timerAddDraw)},
                  {"timer_adddialog", std::to_string(cfg_.timerAddDialog)},
                  {"host_ip", r.s(1)},
                  {"host_port", r.s(2)},
                  {"remain", std::to_string(players - 1)}};
    std::istringstream commons(r.s(5));
    std::string id;
    // Example: commons "3,7,12" yields common1=3, common2=7 and common3=12. Ids beyond the tenth
    // are dropped.
    for (int k = 1; k <= 10 && std::getline(commons, id, ','); ++k) rec.emplace_back("common" + std::to_string(k), id);
    rec.emplace_back("used_count", std::to_string(players));
    Answer a;
    a.records.push_back(std::move(rec));
    return a;
  };

  for (;;) {
    const int64_t t = now();
    std::optional<Answer> done = storage_->run([&](Tx& tx) -> std::optional<Answer> {
      auto own = tx.query("SELECT ticket, match_id FROM match_queue WHERE user_id = ?", {me.userId});
      if (own.empty() || own[0].s(0) != ticket) throw Refusal(409, "replaced by a newer request");
      // A nonzero match_id means another request's pass already grouped this player.
      if (own[0].i(1) != 0) return answerFor(tx, own[0].i(1));
      // seen_ms is written at most every 2000 ms. Rows not seen within 6000 ms plus one poll
      // interval count as abandoned: with a 200 ms poll, rows seen before t - 6200 are skipped.
      if (t - lastSeen >= 2000) {
        tx.exec("UPDATE match_queue SET seen_ms = ? WHERE user_id = ?", {t, me.userId});
        lastSeen = t;
      }
      // Waiting players whose request is still alive; rows another process
      // is grouping right now are passed over.
      auto rows = tx.query(std::string("SELECT user_id, rank_id, can_host, force_host, avoid_user, enqueued_ms,"
                                       " host_ip, host_port FROM match_queue WHERE match_id = 0 AND seen_ms >= ?"
                                       " ORDER BY enqueued_ms LIMIT 200") +
                               tx.lockSkipLocked(),
                           {t - 6000 - cfg_.matchPollMs});
      std::vector<Waiting> waiting;
      std::optional<size_t> self;
      for (const auto& r : rows) {
        // rows and waiting share indices, which the host lookup through group->members relies on.
        if (r.i(0) == me.userId) self = waiting.size();
        waiting.push_back({r.i(0), static_cast<int>(r.i(1)), r.i(2) == 1, r.i(3) == 1, r.i(4), r.i(5)});
      }
      // When the caller's own row is not among the 200 returned, for example because another
      // process has it locked, this pass forms nothing and waits.
      if (!self) return std::nullopt;
      auto group = FormGroup(waiting, *self, t, rules);
      if (!group) return std::nullopt;
      // The host is whichever member FormGroup lists first; its stored address and port go into
      // the match.
      const Row& hostRow = rows[group->members.front()];
      const SupplySet& set = supplies_[RandomBelow(static_cast<unsigned>(supplies_.size()))];
      std::string commons;
      // The supply's cards become a comma list, e.g. {3,7,12} becomes "3,7,12", the form answerFor
      // splits.
      for (int card : set.cards) commons += (commons.empty() ? "" : ",") + std::to_string(card);
      int64_t matchId = tx.query("INSERT INTO matches (host_user_id, host_ip, host_port, card_set_id, set_name,"
                                 " commons, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
                                 {hostRow.i(0), hostRow.s(6), hostRow.i(7), set.id, set.name, commons, t})
                            .at(0)
                            .i(0);
      // Seats are numbered from 1 in members order, so the host gets seat 1.
      int64_t seat = 1;
      for (size_t m : group->members) {
        int64_t user = waiting[m].userId;
        tx.exec("INSERT INTO match_players (match_id, user_id, seat) VALUES (?, ?, ?)", {matchId, user, seat++});
        // The update only hits a row that is still waiting. If another process grouped or replaced
        // it, RetryTransaction is thrown instead of answering for a group with a lost member.
        if (tx.exec("UPDATE match_queue SET match_id = ? WHERE user_id = ? AND match_id = 0", {matchId, user}) != 1)
          throw RetryTransaction();
      }
      return answerFor(tx, matchId);
    });
    if (done) {
      // Wakes the other members' requests so they find their match_id set.
      notifyChange();
      return *done;
    }
    if (stopping_) throw Refusal(503, "the service is stopping");
    if (now() >= deadline) {
      // One last check at the deadline. A group may have formed since the previous pass, and that
      // match is answered. Otherwise the row is deleted so no later group picks a player who was
      // told nobody was found.
      std::optional<Answer> late = storage_->run([&](Tx& tx) -> std::optional<Answer> {
        auto own = tx.query("SELECT ticket, match_id FROM match_queue WHERE user_id = ?", {me.userId});
        if (own.empty() || own[0].s(0) != ticket) return std::nullopt;
        if (own[0].i(1) != 0) return answerFor(tx, own[0].i(1));
        tx.exec("DELETE FROM match_queue WHERE user_id = ?", {me.userId});
        return std::nullopt;
      });
      if (late) return *late;
      // Status 210 with "status" 3 is the "nobody found" answer, also given when a newer request
      // replaced this one at the deadline.
      Answer none{210};
      none.records.push_back({{"status", "3"}, {"listen_check", std::to_string(listenCheck)}});
      return none;
    }
    waitForChange(cfg_.matchPollMs);
  }
}

Answer Service::matchStart(const Input& in, const Caller&) {
  int64_t matchId = in.integer("match_id", 1, kMaxId);
  const int64_t t = now();
  int64_t gameId = storage_->run([&](Tx& tx) -> int64_t {
    Session s = authenticate(tx, in);
    MatchRow m = LoadMatch(tx, matchId);
    if (m.host != s.userId) throw Refusal(403, "not the host of the match");
    // A repeated call after the start returns the same game id. This check comes before the state
    // check because starting sets state 1.
    if (m.gameId != 0) return m.gameId;
    if (m.state != 0) throw BadRequest("the match is closed");
    int64_t id = tx.query("INSERT INTO games (kind, source_id, host_user_id, card_set_id, started_ms)"
                          " VALUES (2, ?, ?, ?, ?) RETURNING id",
                          {matchId, s.userId, m.cardSetId, t})
                     .at(0)
                     .i(0);
    // Only players still in state 0 are copied, so those who left or were kicked are not in the
    // game; seats keep their match numbers.
    tx.exec("INSERT INTO game_players (game_id, user_id, seat) SELECT ?, user_id, seat FROM match_players"
            " WHERE match_id = ? AND state = 0",
            {id, matchId});
    tx.exec("UPDATE matches SET state = 1, game_id = ? WHERE id = ?", {id, matchId});
    return id;
  });
  return Reply({{"game_id", std::to_string(gameId)}});
}

Answer Service::matchLeave(const Input& in, const Caller&) {
  int64_t matchId = in.integer("match_id", 1, kMaxId);
  storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    MatchRow m = LoadMatch(tx, matchId);
    if (m.host == s.userId) throw BadRequest("the host closes the match instead");
    // Only a player still in state 0 can leave, so a second call or a kicked player gets "not in
    // the match".
    if (tx.exec("UPDATE match_players SET state = 1 WHERE match_id = ? AND user_id = ? AND state = 0",
                {matchId, s.userId}) != 1)
      throw BadRequest("not in the match");
  });
  return Answer();
}

Answer Service::matchKick(const Input& in, const Caller&) {
  int64_t matchId = in.integer("match_id", 1, kMaxId);
  int64_t kicked = in.integer("kick_user_id", 1, kMaxId);
  storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    MatchRow m = LoadMatch(tx, matchId);
    if (m.host != s.userId) throw Refusal(403, "not the host of the match");
    if (kicked == s.userId) throw BadRequest("the host cannot leave its own match");
    // Kicking sets state 2, apart from leaving (1). Both remove the player from a later
    // matchStart.
    if (tx.exec("UPDATE match_players SET state = 2 WHERE match_id = ? AND user_id = ? AND state = 0",
                {matchId, kicked}) != 1)
      throw BadRequest("not in the match");
  });
  return Answer();
}

Answer Service::matchDelete(const Input& in, const Caller&) {
  int64_t matchId = in.integer("match_id", 1, kMaxId);
  storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    MatchRow m = LoadMatch(tx, matchId);
    if (m.host != s.userId) throw Refusal(403, "not the host of the match");
    // The match is only marked closed (state 2). A later matchStart refuses it unless a game was
    // already made.
    tx.exec("UPDATE matches SET state = 2 WHERE id = ?", {matchId});
  });
  return Answer();
}

}  // namespace matchd

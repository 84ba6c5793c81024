// Free rooms: a host registers its lobby, others list the rooms and ask for
// the host's address. A room lives while its host renews it.
#include "server/Service.h"

#include <algorithm>

namespace matchd {

namespace {

constexpr size_t kRoomNameMax = 127;
constexpr int64_t kMaxId = 1'000'000'000'000'000LL;

}  // namespace

Answer Service::roomEdit(const Input& in, const Caller& c) {
  // room_id 0 creates a room; any other id edits and renews that live room.
  int64_t roomId = in.integer("room_id", 0, kMaxId);
  int64_t count = in.integer("count", 0, 16);
  std::string name = in.text("name", 1, kRoomNameMax);
  int64_t privateFlag = in.integer("private_flag", 0, 1);
  int64_t players = in.integer("players", 1, 4);
  // Without host_port the room uses cfg_.defaultGamePort.
  int64_t port = in.optionalInteger("host_port", 1, 65535).value_or(cfg_.defaultGamePort);
  const int64_t t = now();
  int64_t id = storage_->run([&](Tx& tx) -> int64_t {
    Session s = authenticate(tx, in);
    if (roomId == 0) {
      // One free room per host: a new one replaces the old.
      tx.exec("DELETE FROM rooms WHERE host_user_id = ?", {s.userId});
      return tx
          .query("INSERT INTO rooms (host_user_id, name, count, players, private_flag, host_ip, host_port,"
                 " created_ms, renewed_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                 {s.userId, name, count, players, privateFlag, c.ip, port, t, t})
          .at(0)
          .i(0);
    }
    // A room not renewed within roomTtlSeconds counts as gone. With 180 s, a room renewed before t
    // - 180000 is "no such room", and its host must create a new one with room_id 0.
    auto r = tx.query("SELECT host_user_id FROM rooms WHERE id = ? AND renewed_ms >= ?",
                      {roomId, t - cfg_.roomTtlSeconds * 1000});
    if (r.empty()) throw BadRequest("no such room");
    if (r[0].i(0) != s.userId) throw Refusal(403, "not the host of the room");
    // Every edit is also the renewal: renewed_ms becomes now and host_ip becomes the caller's
    // current address.
    tx.exec("UPDATE rooms SET name = ?, count = ?, players = ?, private_flag = ?, host_ip = ?, host_port = ?,"
            " renewed_ms = ? WHERE id = ?",
            {name, count, players, privateFlag, c.ip, port, t, roomId});
    return roomId;
  });
  return Reply({{"room_id", std::to_string(id)}});
}

Answer Service::roomIndex(const Input& in, const Caller&) {
  const int64_t t = now();
  return storage_->run([&](Tx& tx) {
    authenticate(tx, in);
    // At most 200 live rooms are listed, by id. The join supplies the host's rank, so a room whose
    // host row is missing is not listed.
    auto rows = tx.query(
        "SELECT r.id, r.count, r.players, u.rank_id, r.private_flag, r.play_flag, r.name FROM rooms r"
        " JOIN users u ON u.id = r.host_user_id WHERE r.renewed_ms >= ? ORDER BY r.id LIMIT 200",
        {t - cfg_.roomTtlSeconds * 1000});
    Answer a;
    for (const auto& r : rows) {
      a.records.push_back({{"room_id", r.s(0)},
                           {"count", r.s(1)},
                           {"players", r.s(2)},
                           {"rank_range", "0"},
                           {"host_rank_order", r.s(3)},
                           {"private_flag", r.s(4)},
                           {"watch_flag", "0"},
                           {"play_flag", r.s(5)},
                           {"name", r.s(6)}});
    }
    return a;
  });
}

Answer Service::roomInfo(const Input& in, const Caller&) {
  int64_t roomId = in.integer("room_id", 1, kMaxId);
  const int64_t t = now();
  return storage_->run([&](Tx& tx) {
    authenticate(tx, in);
    // Any authenticated caller gets the address, private rooms included; private_flag is returned
    // with it.
    auto r = tx.query("SELECT host_ip, host_port, private_flag FROM rooms WHERE id = ? AND renewed_ms >= ?",
                      {roomId, t - cfg_.roomTtlSeconds * 1000});
    if (r.empty()) throw BadRequest("no such room");
    Answer a;
    a.records.push_back({{"host_ip", r[0].s(0)}, {"host_port", r[0].s(1)}, {"private_flag", r[0].s(2)}});
    return a;
  });
}

Answer Service::roomStart(const Input& in, const Caller&) {
  int64_t roomId = in.integer("room_id", 1, kMaxId);
  std::vector<int64_t> seats;
  // All four seat fields are required; 0 marks an empty seat.
  for (int k = 1; k <= 4; ++k) seats.push_back(in.integer("player" + std::to_string(k), 0, kMaxId));
  const int64_t t = now();
  int64_t gameId = storage_->run([&](Tx& tx) -> int64_t {
    Session s = authenticate(tx, in);
    auto r = tx.query("SELECT host_user_id FROM rooms WHERE id = ? AND renewed_ms >= ?",
                      {roomId, t - cfg_.roomTtlSeconds * 1000});
    if (r.empty()) throw BadRequest("no such room");
    if (r[0].i(0) != s.userId) throw Refusal(403, "not the host of the room");
    for (size_t k = 0; k < seats.size(); ++k) {
      if (seats[k] == 0) continue;
      // Each nonzero id may appear once, so {5,0,5,9} is refused for player 5. Zeros are skipped,
      // so several empty seats pass.
      if (std::count(seats.begin(), seats.end(), seats[k]) > 1) throw BadRequest("a player in two seats");
      if (tx.query("SELECT 1 FROM users WHERE id = ?", {seats[k]}).empty()) throw BadRequest("unknown player");
    }
    tx.exec("UPDATE rooms SET play_flag = 1, renewed_ms = ? WHERE id = ?", {t, roomId});
    // A free room's game is recorded but rates nobody.
    int64_t id = tx.query("INSERT INTO games (kind, source_id, host_user_id, card_set_id, state, started_ms)"
                          " VALUES (1, ?, ?, 0, 3, ?) RETURNING id",
                          {roomId, s.userId, t})
                     .at(0)
                     .i(0);
    for (size_t k = 0; k < seats.size(); ++k) {
      if (seats[k] != 0)
        tx.exec("INSERT INTO game_players (game_id, user_id, seat) VALUES (?, ?, ?)",
                {id, seats[k], static_cast<int64_t>(k + 1)});
    }
    return id;
  });
  return Reply({{"game_id", std::to_string(gameId)}});
}

Answer Service::roomDelete(const Input& in, const Caller&) {
  int64_t roomId = in.integer("room_id", 1, kMaxId);
  storage_->run([&](Tx& tx) {
    Session s = authenticate(tx, in);
    // Unlike the other room calls, this lookup ignores the time limit, so a host can delete an
    // expired room.
    auto r = tx.query("SELECT host_user_id FROM rooms WHERE id = ?", {roomId});
    if (r.empty()) throw BadRequest("no such room");
    if (r[0].i(0) != s.userId) throw Refusal(403, "not the host of the room");
    tx.exec("DELETE FROM rooms WHERE id = ?", {roomId});
  });
  return Answer();
}

}  // namespace matchd

/*
 * Carries out the operator commands declared in Admin.h against Storage, each inside one
 * storage.run call. "users" and "games" each run a single query and print its rows through
 * PrintRows, while "remove-user" resolves a user by id or account and deletes that user's
 * dependent rows before the user row. The exit codes are 0 on success, 1 when the named user does
 * not exist, and 2 for a wrong argument count or an unknown command.
 */
#include "server/Admin.h"

#include "server/Input.h"
#include "server/Rating.h"

namespace matchd {

namespace {

// Prints a tab-separated table: the header on the first line, then one line per row.
void PrintRows(std::ostream& out, const std::vector<std::string>& header, const Rows& rows) {
  for (size_t k = 0; k < header.size(); ++k) out << (k ? "\t" : "") << header[k];
  out << '\n';
  for (const auto& r : rows) {
    // A column without a value is printed as the word null, so a null and an empty string stay
    // distinguishable.
    for (size_t k = 0; k < r.cols.size(); ++k) out << (k ? "\t" : "") << (r.cols[k] ? *r.cols[k] : "null");
    out << '\n';
  }
}

}  // namespace

int RunAdmin(Storage& storage, const std::string& command, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err) {
  if (command == "users") {
    auto rows = storage.run([](Tx& tx) {
      // The CAST prints the rating as a whole number.
      return tx.query("SELECT id, account, name, rank_id, CAST(rating AS INTEGER), games, wins, demotion_count"
                      " FROM users ORDER BY id");
    });
    PrintRows(out, {"id", "account", "name", "rank", "rating", "games", "wins", "demotions"}, rows);
    return 0;
  }
  if (command == "games") {
    auto rows = storage.run([](Tx& tx) {
      return tx.query(
          "SELECT g.id, CASE g.kind WHEN 1 THEN 'room' ELSE 'match' END, g.source_id, g.host_user_id,"
          " CASE g.state WHEN 0 THEN 'open' WHEN 1 THEN 'rated' WHEN 2 THEN 'disputed' ELSE 'unrated' END,"
          " (SELECT COUNT(*) FROM game_players p WHERE p.game_id = g.id),"
          " (SELECT COUNT(*) FROM reports r WHERE r.game_id = g.id) FROM games g ORDER BY g.id");
    });
    PrintRows(out, {"id", "kind", "from", "host", "state", "players", "reports"}, rows);
    return 0;
  }
  if (command == "remove-user") {
    if (args.size() != 1) {
      err << "remove-user needs one user id or account\n";
      return 2;
    }
    int64_t id = 0;
    // If the argument parses as an integer, it is looked up only as an id, so an account name made
    // entirely of digits is matched against ids rather than accounts.
    bool byId = ParseInteger(args[0], id);
    int64_t removed = storage.run([&](Tx& tx) -> int64_t {
      auto r = byId ? tx.query("SELECT id FROM users WHERE id = ?", {id})
                    : tx.query("SELECT id FROM users WHERE account = ?", {args[0]});
      // Returning 0 means nothing is changed, and the caller reports no such user.
      if (r.empty()) return 0;
      int64_t user = r[0].i(0);
      // Sessions, rooms and the queue go; games keep their record.
      tx.exec("DELETE FROM sessions WHERE user_id = ?", {user});
      tx.exec("DELETE FROM rooms WHERE host_user_id = ?", {user});
      tx.exec("DELETE FROM match_queue WHERE user_id = ?", {user});
      // Match entries are kept and only their state is changed, unlike the sessions, rooms and
      // queue entries deleted above.
      tx.exec("UPDATE match_players SET state = 1 WHERE user_id = ?", {user});
      tx.exec("DELETE FROM users WHERE id = ?", {user});
      return user;
    });
    if (removed == 0) {
      err << "no such user: " << args[0] << '\n';
      return 1;
    }
    out << "removed user " << removed << '\n';
    return 0;
  }
  // The same exit code 2 is used as for a wrong argument count.
  err << "unknown admin command: " << command << " (users, games, remove-user)\n";
  return 2;
}

}  // namespace matchd

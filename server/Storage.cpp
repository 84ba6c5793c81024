/*
 * Holds the backend-independent parts of storage: conversions between bound text and numbers, the
 * schema as ordered steps with dialect placeholders, a migration that applies the steps not yet
 * recorded in schema_version, and OpenStorage, which picks a backend from the URL scheme.
 */
#include "server/Storage.h"

#include "server/SqliteStorage.h"
#ifdef MATCHD_WITH_POSTGRES
#include "server/PgStorage.h"
#endif

#include <cstdio>
#include <cstdlib>

namespace matchd {

Param::Param(double v) {
  char buf[64];
  // Seventeen significant digits let any double be read back to the same value.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  text = buf;
}

// A NULL reads as 0, and text that is not a number also gives 0; a column index past the row
// throws out_of_range.
int64_t Row::i(size_t c) const {
  const auto& v = cols.at(c);
  return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

double Row::d(size_t c) const {
  const auto& v = cols.at(c);
  return v ? std::strtod(v->c_str(), nullptr) : 0.0;
}

// A NULL returns a function-static empty string so the returned reference stays valid.
const std::string& Row::s(size_t c) const {
  static const std::string empty;
  const auto& v = cols.at(c);
  return v ? *v : empty;
}

// Every occurrence of {ID}, {INT} and {REAL} is replaced with the dialect's type. A step runs only
// on databases below its version, so editing an existing step leaves databases already past it
// unchanged, and new steps belong at the end.
std::vector<std::string> SchemaSteps(Dialect d) {
  const bool pg = d == Dialect::Postgres;
  const std::string id = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
  const std::string num = pg ? "BIGINT" : "INTEGER";
  const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
  auto t = [&](std::string s) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"{ID}", id}, {"{INT}", num}, {"{REAL}", real}}) {
      for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
    }
    return s;
  };
  return {
      t("CREATE TABLE users (id {ID}, account TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
        " pass_hash TEXT NOT NULL, title TEXT, created_ms {INT} NOT NULL, rating {REAL} NOT NULL,"
        " games {INT} NOT NULL DEFAULT 0, wins {INT} NOT NULL DEFAULT 0, rank_id {INT} NOT NULL,"
        " demotion_count {INT} NOT NULL DEFAULT 0)"),
      t("CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id {INT} NOT NULL,"
        " created_ms {INT} NOT NULL, last_ms {INT} NOT NULL)"),
      "CREATE INDEX sessions_user ON sessions (user_id)",
      t("CREATE TABLE login_failures (key TEXT PRIMARY KEY, window_ms {INT} NOT NULL, count {INT} NOT NULL)"),
      t("CREATE TABLE rooms (id {ID}, host_user_id {INT} NOT NULL, name TEXT NOT NULL, count {INT} NOT NULL,"
        " players {INT} NOT NULL, private_flag {INT} NOT NULL, play_flag {INT} NOT NULL DEFAULT 0,"
        " host_ip TEXT NOT NULL, host_port {INT} NOT NULL, created_ms {INT} NOT NULL, renewed_ms {INT} NOT NULL)"),
      "CREATE INDEX rooms_host ON rooms (host_user_id)",
      t("CREATE TABLE matches (id {ID}, host_user_id {INT} NOT NULL, host_ip TEXT NOT NULL,"
        " host_port {INT} NOT NULL, card_set_id {INT} NOT NULL, set_name TEXT NOT NULL, commons TEXT NOT NULL,"
        " state {INT} NOT NULL DEFAULT 0, game_id {INT} NOT NULL DEFAULT 0, created_ms {INT} NOT NULL)"),
      t("CREATE TABLE match_players (match_id {INT} NOT NULL, user_id {INT} NOT NULL, seat {INT} NOT NULL,"
        " state {INT} NOT NULL DEFAULT 0, PRIMARY KEY (match_id, user_id))"),
      "CREATE INDEX match_players_user ON match_players (user_id)",
      t("CREATE TABLE match_queue (user_id {INT} PRIMARY KEY, ticket TEXT NOT NULL, rating {REAL} NOT NULL,"
        " rank_id {INT} NOT NULL, host_ip TEXT NOT NULL, host_port {INT} NOT NULL, can_host {INT} NOT NULL,"
        " force_host {INT} NOT NULL, avoid_user {INT} NOT NULL, listen_check {INT} NOT NULL,"
        " enqueued_ms {INT} NOT NULL, seen_ms {INT} NOT NULL, match_id {INT} NOT NULL DEFAULT 0)"),
      "CREATE INDEX match_queue_waiting ON match_queue (match_id, enqueued_ms)",
      t("CREATE TABLE games (id {ID}, kind {INT} NOT NULL, source_id {INT} NOT NULL, host_user_id {INT} NOT NULL,"
        " card_set_id {INT} NOT NULL, state {INT} NOT NULL DEFAULT 0, hash TEXT NOT NULL DEFAULT '',"
        " started_ms {INT} NOT NULL, finished_ms {INT} NOT NULL DEFAULT 0)"),
      t("CREATE TABLE game_players (game_id {INT} NOT NULL, user_id {INT} NOT NULL, seat {INT} NOT NULL,"
        " PRIMARY KEY (game_id, user_id))"),
      "CREATE INDEX game_players_user ON game_players (user_id)",
      t("CREATE TABLE reports (game_id {INT} NOT NULL, user_id {INT} NOT NULL, hash TEXT NOT NULL,"
        " full_form {INT} NOT NULL, body TEXT NOT NULL, created_ms {INT} NOT NULL, PRIMARY KEY (game_id, user_id))"),
  };
}

void Storage::migrate() {
  const auto steps = SchemaSteps(dialect());
  // The whole migration is one transaction. On PostgreSQL a transaction-scoped advisory lock stops
  // two processes from migrating at once.
  run([&](Tx& tx) {
    if (dialect() == Dialect::Postgres) tx.query("SELECT pg_advisory_xact_lock(730311)");
    tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto rows = tx.query("SELECT version FROM schema_version");
    int64_t version = 0;
    if (rows.empty()) {
      tx.exec("INSERT INTO schema_version (version) VALUES (0)");
    } else {
      version = rows[0].i(0);
    }
    // A stored version above the step count is refused. Otherwise only the remaining steps run:
    // with 15 steps and version 13, steps 13 and 14 run and 15 is written.
    if (version > static_cast<int64_t>(steps.size()))
      throw StorageError("the database was made by a newer service (schema version " +
                         std::to_string(version) + ")");
    for (size_t k = static_cast<size_t>(version); k < steps.size(); ++k) tx.exec(steps[k]);
    tx.exec("UPDATE schema_version SET version = ?", {static_cast<int64_t>(steps.size())});
  });
}

std::unique_ptr<Storage> OpenStorage(const std::string& url, int poolSize) {
  // Removes the 7-character scheme, e.g. "sqlite:data.db" opens "data.db"; poolSize is passed only
  // to the PostgreSQL backend.
  if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStorage>(url.substr(7));
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
#ifdef MATCHD_WITH_POSTGRES
    return std::make_unique<PgStorage>(url, poolSize);
#else
    throw StorageError("this build has no PostgreSQL backend (libpqxx was missing when it was configured)");
#endif
  }
  throw StorageError("unknown database URL (use sqlite:PATH or postgresql://...)");
}

}  // namespace matchd

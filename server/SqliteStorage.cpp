/*
 * Implements Storage on one SQLite connection. Statements are prepared once per SQL text and
 * cached. SqliteTx binds every parameter as text and reads every column back as text or NULL.
 * transact serialises transactions within the process with a mutex, and across processes with
 * BEGIN IMMEDIATE.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

namespace matchd {

class SqliteTx : public Tx {
public:
  explicit SqliteTx(SqliteStorage& s) : s_(s) {}

  // Each column is read as text, so integers arrive in decimal and Row::i parses them. On a step
  // error the statement is reset before throwing so the cached statement stays reusable.
  Rows query(const std::string& sql, const Params& params) override {
    sqlite3_stmt* st = bind(sql, params);
    Rows rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        s_.fail("step");
      }
      Row row;
      const int n = sqlite3_column_count(st);
      row.cols.reserve(n);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL) {
          row.cols.emplace_back();
        } else {
          auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          row.cols.emplace_back(std::string(text, sqlite3_column_bytes(st, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    return rows;
  }

  // sqlite3_changes reports the rows changed by the last statement on this connection, which is
  // the one query just ran.
  int64_t exec(const std::string& sql, const Params& params) override {
    query(sql, params);
    return sqlite3_changes(s_.db_);
  }

  // Empty because every transaction already holds the database write lock.
  const char* lockSkipLocked() const override { return ""; }

private:
  // The cached statement's old bindings are cleared first. SQLITE_TRANSIENT makes SQLite copy each
  // text, so params may be destroyed after binding.
  sqlite3_stmt* bind(const std::string& sql, const Params& params) {
    sqlite3_stmt* st = s_.prepare(sql);
    sqlite3_clear_bindings(st);
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(st))
      throw StorageError("parameter count does not match the statement");
    for (size_t k = 0; k < params.size(); ++k) {
      const auto& t = params[k].text;
      sqlite3_bind_text(st, static_cast<int>(k + 1), t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    return st;
  }

  SqliteStorage& s_;
};

// NOMUTEX is enough because mutex_ guards the connection. An open failure is marked unavailable
// (answered 503). The 10 s busy timeout waits out another process's write lock.
SqliteStorage::SqliteStorage(const std::string& path) {
  if (path.empty()) throw StorageError("sqlite: no file name given");
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError("sqlite: cannot open " + path + ": " + msg, true);
  }
  sqlite3_busy_timeout(db_, 10000);
  plain("PRAGMA journal_mode=WAL");
  plain("PRAGMA synchronous=NORMAL");
  migrate();
}

SqliteStorage::~SqliteStorage() {
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

void SqliteStorage::fail(const std::string& what) {
  throw StorageError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
}

void SqliteStorage::plain(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw StorageError(std::string("sqlite: ") + sql + ": " + msg);
  }
}

// Statements are keyed by their exact SQL text and kept until the destructor finalises them.
sqlite3_stmt* SqliteStorage::prepare(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
    fail("prepare");
  statements_.emplace(sql, st);
  return st;
}

void SqliteStorage::transact(const std::function<void(Tx&)>& fn) {
  std::lock_guard lock(mutex_);
  // The write lock is taken at once, so that two processes on one file
  // never meet halfway through a transaction.
  plain("BEGIN IMMEDIATE");
  try {
    SqliteTx tx(*this);
    fn(tx);
    plain("COMMIT");
  } catch (...) {
    // The rollback's own result is ignored and the original exception is rethrown, so run can
    // still retry on RetryTransaction.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace matchd

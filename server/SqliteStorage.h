// The embedded backend: one SQLite database file, written in WAL mode. One
// connection per process; transactions in a process take turns, and
// processes sharing the file take the write lock at the start of each
// transaction, so they never interleave either.
#pragma once

#include "server/Storage.h"

#include <map>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace matchd {

class SqliteStorage : public Storage {
public:
  explicit SqliteStorage(const std::string& path);
  ~SqliteStorage() override;
  Dialect dialect() const override { return Dialect::Sqlite; }

protected:
  void transact(const std::function<void(Tx&)>& fn) override;

private:
  friend class SqliteTx;
  sqlite3_stmt* prepare(const std::string& sql);
  void plain(const char* sql);
  [[noreturn]] void fail(const std::string& what);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace matchd

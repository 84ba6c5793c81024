// The PostgreSQL backend (libpqxx): a small pool of connections, each with
// its own prepared statements. Several service processes may share one
// database; rows that matchmaking takes are locked with SKIP LOCKED.
#pragma once

#include "server/Storage.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace matchd {

struct PgConnection;

class PgStorage : public Storage {
public:
  PgStorage(const std::string& url, int poolSize);
  ~PgStorage() override;
  Dialect dialect() const override { return Dialect::Postgres; }

protected:
  void transact(const std::function<void(Tx&)>& fn) override;

private:
  std::unique_ptr<PgConnection> take();
  void give(std::unique_ptr<PgConnection> c);

  std::string url_;
  int poolSize_;
  int open_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
};

// "?" placeholders become "$1", "$2", ...
std::string NumberPlaceholders(const std::string& sql);

}  // namespace matchd

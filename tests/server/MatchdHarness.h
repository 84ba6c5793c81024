// Runs the real vellmora-matchd for the service tests and talks to it.
//
// The database is SQLite in a fresh folder, or, when MATCHD_TEST_DB holds a
// postgresql:// URL (tests/server/pg_cluster.sh sets it), that database,
// emptied before each test.
#pragma once

#include "server/BodyFormat.h"

#include <sys/types.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace matchd_test {

using matchd::Record;
using Fields = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 0;
  std::vector<Record> records;
  std::string body;
  std::string operator[](const std::string& key) const {
    return records.empty() ? std::string() : matchd::Lookup(records[0], key);
  }
};

// A fresh database for one test: its URL, and its stored text for checks.
class TestDatabase {
public:
  TestDatabase();
  ~TestDatabase();
  const std::string& url() const { return url_; }
  bool postgres() const { return postgres_; }
  // Everything stored, as text (the SQLite files, or the PostgreSQL rows).
  std::string dump() const;

private:
  std::string dir_, url_;
  bool postgres_ = false;
};

class Service {
public:
  // Starts the service on a free port with quick test settings; extra
  // "--set" values come after them and win.
  Service(const std::string& dbUrl, const std::vector<std::string>& settings = {});
  ~Service();
  int port() const { return port_; }
  // The service's log so far.
  std::string log() const;
  // SIGTERM, then waits; returns the exit status.
  int stop();
  pid_t pid() const { return pid_; }

  Reply call(const std::string& path, const Fields& fields) const;
  // A form body sent as it is (for malformed input).
  Reply callRaw(const std::string& path, const std::string& body) const;

private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string logPath_;
};

// Runs the admin command line against a database; returns its output.
std::string Admin(const std::string& dbUrl, const std::string& args, int* exitCode = nullptr);

// A listening TCP socket on 127.0.0.1 (a game port the service can reach);
// it takes connections and closes them at once.
class Listener {
public:
  Listener();
  ~Listener();
  int port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort();

}  // namespace matchd_test

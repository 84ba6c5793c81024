// The matching service: accounts and sessions, free rooms, matchmaking,
// result reports and ratings. Every piece of state another process would
// need lives in the database, so any number of processes may serve one
// PostgreSQL database behind a load balancer.
#pragma once

#include "server/BodyFormat.h"
#include "server/Config.h"
#include "server/Input.h"
#include "server/Passwords.h"
#include "server/Storage.h"
#include "server/Supply.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace httplib {
class Server;
}

namespace matchd {

// A refusal with its HTTP status (401, 403, 409, 429 ...).
struct Refusal : std::runtime_error {
  int status;
  Refusal(int status, const std::string& why) : std::runtime_error(why), status(status) {}
};

struct Caller {
  std::string ip;  // the connection's address (or the trusted proxy's client)
};

struct Answer {
  Answer() = default;
  explicit Answer(int status) : status(status) {}
  int status = 200;
  std::vector<Record> records;
  std::string text;      // a plain-text answer (update check, address check)
  bool plain = false;
};

// An answer of one record.
inline Answer Reply(Record record) {
  Answer a;
  a.records.push_back(std::move(record));
  return a;
}

class Service {
public:
  Service(Config cfg, std::unique_ptr<Storage> storage);
  ~Service();

  // Registers every endpoint on the server.
  void mount(httplib::Server& server);
  // Makes waiting requests give up (graceful shutdown).
  void stop();
  bool stopping() const { return stopping_; }
  // Drops expired sessions, rooms, matches, queue entries and login counts.
  void housekeeping();

  Storage& storage() { return *storage_; }
  const Config& config() const { return cfg_; }
  int64_t now() const;  // milliseconds since the epoch

  // The endpoints.
  Answer checkAccount(const Input& in, const Caller& c);
  Answer addUser(const Input& in, const Caller& c);
  Answer login(const Input& in, const Caller& c);
  Answer editUser(const Input& in, const Caller& c);
  Answer roomIndex(const Input& in, const Caller& c);
  Answer roomInfo(const Input& in, const Caller& c);
  Answer roomEdit(const Input& in, const Caller& c);
  Answer roomStart(const Input& in, const Caller& c);
  Answer roomDelete(const Input& in, const Caller& c);
  Answer match(const Input& in, const Caller& c);
  Answer matchStart(const Input& in, const Caller& c);
  Answer matchLeave(const Input& in, const Caller& c);
  Answer matchKick(const Input& in, const Caller& c);
  Answer matchDelete(const Input& in, const Caller& c);
  Answer addResult(const Input& in, const Caller& c);
  Answer health(const Input& in, const Caller& c);

private:
  struct Session {
    int64_t userId;
    std::string tokenHash;
  };
  // The caller's session from "access_token"; Refusal 401 when there is none.
  Session authenticate(Tx& tx, const Input& in);
  int64_t dayNumber() const;
  // Sleeps up to ms or until woken by a change in this process.
  void waitForChange(int64_t ms);
  void notifyChange();
  bool reachable(const std::string& ip, int port) const;

  Config cfg_;
  std::unique_ptr<Storage> storage_;
  Passwords passwords_;
  std::vector<SupplySet> supplies_;
  std::atomic<bool> stopping_{false};
  std::mutex changeMutex_;
  std::condition_variable changed_;
  uint64_t changeCount_ = 0;
};

}  // namespace matchd

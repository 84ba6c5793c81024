/*
 * Wires the service to HTTP and holds its process-local machinery. The constructor builds the
 * password hasher and the supply table. authenticate turns an access token into a session row.
 * mount registers each endpoint with a wrapper that decodes parameters, finds the caller's
 * address, calls the handler member and maps its exceptions to statuses. A counter guarded by a
 * mutex and condition variable lets waiting requests in this process wake early when notifyChange
 * or stop runs, while housekeeping expires stale rows in one transaction.
 */
#include "server/Service.h"

#include "server/Log.h"
#include "server/Tokens.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace matchd {

namespace {

// Reads the whole file in binary mode so no bytes are translated; a trailing CR is stripped later
// by ParseSupplyTable. A file that cannot be opened throws, which aborts the constructor.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Unmapped(std::string ip) {
  if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos) ip = ip.substr(7);
  return ip;
}

// The request's parameters: the query of the target and, for a form body,
// the body. Both are percent-decoded.
std::multimap<std::string, std::string> RequestParams(const httplib::Request& req) {
  // Query parameters go in first and body parameters are added to the same multimap, so a key
  // given in both places keeps both values.
  std::multimap<std::string, std::string> params;
  auto q = req.target.find('?');
  if (q != std::string::npos) httplib::detail::parse_query_text(req.target.substr(q + 1), params);
  // The body is parsed only for a POST whose Content-Type starts with the form type, so a ";
  // charset=..." suffix is accepted; any other body is ignored.
  if (req.method == "POST" &&
      req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0 &&
      !req.body.empty()) {
    httplib::detail::parse_query_text(req.body, params);
  }
  return params;
}

}  // namespace

// cfg_ is read here after being moved into, which works because cfg_ is declared before passwords_
// and is initialised first; hardware_concurrency may return 0, hence the floor of 1.
Service::Service(Config cfg, std::unique_ptr<Storage> storage)
    : cfg_(std::move(cfg)),
      storage_(std::move(storage)),
      passwords_(PasswordCost{cfg_.argon2MemoryKib, cfg_.argon2Iterations, 1},
                 cfg_.hashConcurrency ? cfg_.hashConcurrency : std::max(1u, std::thread::hardware_concurrency())) {
  // An empty supplyFile selects the built-in table; if no line of the table parses, construction
  // fails, so a running service always has at least one set.
  supplies_ = ParseSupplyTable(cfg_.supplyFile.empty() ? BuiltinSupplyTable() : ReadFile(cfg_.supplyFile));
  if (supplies_.empty()) throw std::runtime_error("no supply sets");
}

Service::~Service() = default;

int64_t Service::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The offset moves the day boundary: with dayOffsetHours 9, 15:00 UTC is 54000 s into the day,
// plus 32400 gives 86400, so the next day number has already begun.
int64_t Service::dayNumber() const {
  return (now() / 1000 + static_cast<int64_t>(cfg_.dayOffsetHours) * 3600) / 86400;
}

// Bumping the counter as well as setting the flag makes every current waiter's predicate pass at
// once.
void Service::stop() {
  stopping_ = true;
  notifyChange();
}

// The counter is changed under the lock so a waiter cannot check the predicate between the change
// and its sleep; notifying after unlocking avoids waking threads into a held mutex.
void Service::notifyChange() {
  {
    std::lock_guard lock(changeMutex_);
    ++changeCount_;
  }
  changed_.notify_all();
}

// Returns when the counter moves past the value read here, on stop, or after ms; changes made by
// other processes are only noticed when the timeout ends.
void Service::waitForChange(int64_t ms) {
  std::unique_lock lock(changeMutex_);
  uint64_t seen = changeCount_;
  changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return changeCount_ != seen || stopping_; });
}

// Only the SHA-256 of the token is stored and looked up, so the token must be exactly 64
// lower-case hex characters. A session ends when it is idle past sessionIdleSeconds or older than
// sessionMaxSeconds.
Service::Session Service::authenticate(Tx& tx, const Input& in) {
  std::string token = in.raw("access_token");
  if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos)
    throw Refusal(401, "no valid access token");
  std::string hash = Sha256Hex(token);
  auto rows = tx.query("SELECT user_id, created_ms, last_ms FROM sessions WHERE token_hash = ?", {hash});
  if (rows.empty()) throw Refusal(401, "unknown access token");
  const int64_t t = now();
  if (rows[0].i(2) < t - cfg_.sessionIdleSeconds * 1000 || rows[0].i(1) < t - cfg_.sessionMaxSeconds * 1000) {
    tx.exec("DELETE FROM sessions WHERE token_hash = ?", {hash});
    throw Refusal(401, "session expired");
  }
  // The last use is written at most every 30 s, to spare the database.
  if (rows[0].i(2) < t - 30000) tx.exec("UPDATE sessions SET last_ms = ? WHERE token_hash = ?", {t, hash});
  return {rows[0].i(0), hash};
}

// Tests whether a TCP connect to ip:port succeeds within listenCheckTimeoutMs. Numeric host and
// service flags rule out a name lookup. A non-blocking connect either finishes at once or is
// waited on with poll, and SO_ERROR then gives the outcome; every failure path returns false.
bool Service::reachable(const std::string& ip, int port) const {
  addrinfo hints{}, *res = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  if (getaddrinfo(ip.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return false;
  bool ok = false;
  int fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    int rc = connect(fd, res->ai_addr, res->ai_addrlen);
    if (rc == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(cfg_.listenCheckTimeoutMs)) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    close(fd);
  }
  freeaddrinfo(res);
  return ok;
}

// The trivial query makes a failing database surface as 500 or 503 through the route wrapper
// instead of a false "ok".
Answer Service::health(const Input&, const Caller&) {
  storage_->run([](Tx& tx) { tx.query("SELECT 1"); });
  Answer a;
  a.records.push_back({{"status", "ok"}, {"backend", storage_->name()}});
  return a;
}

// Runs as one transaction. Unstarted matches (state 0) past matchRoomTtlSeconds are set to state 2
// rather than deleted, and queue entries are kept 60 s longer than matchTimeoutMs.
void Service::housekeeping() {
  const int64_t t = now();
  storage_->run([&](Tx& tx) {
    tx.exec("DELETE FROM sessions WHERE last_ms < ? OR created_ms < ?",
            {t - cfg_.sessionIdleSeconds * 1000, t - cfg_.sessionMaxSeconds * 1000});
    tx.exec("DELETE FROM login_failures WHERE window_ms < ?", {t - cfg_.loginWindowSeconds * 1000});
    tx.exec("DELETE FROM rooms WHERE renewed_ms < ?", {t - cfg_.roomTtlSeconds * 1000});
    tx.exec("UPDATE matches SET state = 2 WHERE state = 0 AND created_ms < ?",
            {t - cfg_.matchRoomTtlSeconds * 1000});
    tx.exec("DELETE FROM match_queue WHERE seen_ms < ?", {t - cfg_.matchTimeoutMs - 60000});
  });
}

void Service::mount(httplib::Server& server) {
  using Handler = Answer (Service::*)(const Input&, const Caller&);
  const std::vector<std::pair<std::string, Handler>> routes = {
      {"/users/checkaccount", &Service::checkAccount}, {"/users/add", &Service::addUser},
      {"/auth/login", &Service::login},                {"/users/edit", &Service::editUser},
      {"/rooms/index", &Service::roomIndex},           {"/rooms/info", &Service::roomInfo},
      {"/rooms/edit", &Service::roomEdit},             {"/rooms/start", &Service::roomStart},
      {"/rooms/delete", &Service::roomDelete},         {"/matchings/match", &Service::match},
      {"/matchings/start", &Service::matchStart},      {"/matchings/leave", &Service::matchLeave},
      {"/matchings/kick", &Service::matchKick},        {"/matchings/delete", &Service::matchDelete},
      {"/results/add", &Service::addResult},           {"/health", &Service::health},
  };
  auto callerOf = [this](const httplib::Request& req) {
    Caller c{Unmapped(req.remote_addr)};
    if (std::find(cfg_.trustedProxies.begin(), cfg_.trustedProxies.end(), c.ip) != cfg_.trustedProxies.end()) {
      // The proxy appends the address it saw last.
      std::string fwd = req.get_header_value("X-Forwarded-For");
      auto comma = fwd.rfind(',');
      std::string last = fwd.substr(comma == std::string::npos ? 0 : comma + 1);
      last.erase(0, last.find_first_not_of(' '));
      if (!last.empty()) c.ip = Unmapped(last);
    }
    return c;
  };
  for (const auto& [path, method] : routes) {
    // path and method are copied into the closure because the loop's structured bindings do not
    // outlive the iteration.
    auto handler = [this, path = path, method = method, callerOf](const httplib::Request& req,
                                                                   httplib::Response& res) {
      const auto start = std::chrono::steady_clock::now();
      Caller caller = callerOf(req);
      Answer a;
      std::string why;
      // Input is built inside the try so malformed parameters also become a 400. A StorageError
      // maps to 503 when the database is unavailable and to 500 otherwise.
      try {
        Input in(RequestParams(req));
        a = (this->*method)(in, caller);
      } catch (const BadRequest& e) {
        a = Answer(400);
        why = e.what();
      } catch (const Refusal& e) {
        a = Answer(e.status);
        why = e.what();
      } catch (const StorageError& e) {
        a = Answer(e.unavailable ? 503 : 500);
        why = e.what();
      } catch (const std::exception& e) {
        a = Answer(500);
        why = e.what();
      }
      res.status = a.status;
      if (a.plain) {
        res.set_content(a.text, "text/plain; charset=utf-8");
      } else {
        res.set_content(FormatRecords(a.records), "text/plain; charset=utf-8");
      }
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      char msText[32];
      std::snprintf(msText, sizeof msText, "%.2f", ms);
      // Server errors log as Error, refusals and bad requests as Info, and successes as Debug; the
      // field list is built only when that level is enabled.
      LogLevel level = a.status >= 500 ? LogLevel::Error : (a.status >= 400 ? LogLevel::Info : LogLevel::Debug);
      if (LogEnabled(level)) {
        Log(level, "request", {{"method", req.method}, {"path", path}, {"status", std::to_string(a.status)},
                               {"ms", msText}, {"ip", caller.ip}, {"why", why}});
      }
    };
    // Each route answers both GET and POST with the same handler.
    server.Get(path, handler);
    server.Post(path, handler);
  }
  server.Get("/patchversion_webt.txt", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::to_string(cfg_.clientVersion), "text/plain");
  });
  // Echoes the caller's address after trusted-proxy handling.
  server.Get("/ipcheck.php", [callerOf](const httplib::Request& req, httplib::Response& res) {
    res.set_content(callerOf(req).ip, "text/plain");
  });
}

}  // namespace matchd

/*
 * Starts the matchmaking service binary as a child process for tests and talks to it over HTTP.
 * TestDatabase prepares a scratch SQLite file, or empties the PostgreSQL schema named by
 * MATCHD_TEST_DB, and its URL is handed to Service. Service spawns the binary, learns its port
 * from the first matching line on its stdout, and sends form posts whose replies are parsed into
 * records. Admin runs the same binary's admin mode through a shell. Listener and ClosedPort supply
 * loopback ports that do or do not accept connections. The scratch folder is removed when the
 * TestDatabase is destroyed, so a Service on it should be stopped first.
 */
#include "MatchdHarness.h"

#include <httplib.h>
#ifdef MATCHD_WITH_POSTGRES
#include <pqxx/pqxx>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Declared here so that posix_spawn hands the test's own environment to the child.
extern char** environ;

namespace matchd_test {

namespace {

// When the file cannot be opened, nothing is copied and the result is empty; dump relies on this
// for a write-ahead log that may not exist.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// mkdtemp replaces the X's in the array itself and creates the folder, so the array now holds the
// new path.
std::string MakeTempDir() {
  char tmpl[] = "/tmp/matchd-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// A failed transport leaves status 0 and no records. A body that ParseRecords rejects sets status
// -1, which keeps a malformed reply apart from any HTTP status. The raw body is kept either way
// for failure messages.
Reply ToReply(const httplib::Result& r) {
  Reply reply;
  if (!r) return reply;
  reply.status = r->status;
  reply.body = r->body;
  if (!matchd::ParseRecords(r->body, reply.records)) reply.status = -1;
  return reply;
}

}  // namespace

TestDatabase::TestDatabase() {
  // The folder is made even for PostgreSQL, so the destructor always has a path to remove.
  dir_ = MakeTempDir();
  const char* pg = std::getenv("MATCHD_TEST_DB");
  if (pg && *pg) {
#ifdef MATCHD_WITH_POSTGRES
    url_ = pg;
    postgres_ = true;
    pqxx::connection c(url_);
    pqxx::work w(c);
    // Dropping and recreating the public schema removes every table an earlier test left behind.
    w.exec("DROP SCHEMA public CASCADE");
    w.exec("CREATE SCHEMA public");
    w.commit();
    return;
#else
    throw std::runtime_error("MATCHD_TEST_DB is set but this build has no PostgreSQL backend");
#endif
  }
  // The seven-character "sqlite:" prefix is what dump strips off with substr(7).
  url_ = "sqlite:" + dir_ + "/matchd.sqlite";
}

TestDatabase::~TestDatabase() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string TestDatabase::dump() const {
  if (!postgres_) {
    std::string path = url_.substr(7);
    // Recent commits can still sit in the write-ahead log rather than the main file. Without it, a
    // search of the dump could miss fresh writes.
    return ReadAll(path) + ReadAll(path + "-wal");
  }
  std::string out;
#ifdef MATCHD_WITH_POSTGRES
  pqxx::connection c(url_);
  pqxx::work w(c);
  for (const char* table : {"users", "sessions", "login_failures", "reports"}) {
    // Each row is rendered as one text value, so a substring search covers every column.
    for (const auto& row : w.exec(std::string("SELECT t::text FROM ") + table + " t")) out += row[0].c_str();
  }
#endif
  return out;
}

Service::Service(const std::string& dbUrl, const std::vector<std::string>& settings) {
  // Together with the process id, this gives every Service in one test run its own log file.
  static int counter = 0;
  logPath_ = std::filesystem::temp_directory_path() /
             ("matchd-log-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".txt");
  // Port 0 lets the system pick a free port; the service prints the one it got.
  std::vector<std::string> args = {MATCHD_BINARY, "--db", dbUrl, "--http", "--address", "127.0.0.1",
                                   "--port", "0", "--log-level", "debug"};
  for (const char* s : {"argon2_memory_kib=1024", "argon2_iterations=1", "match_fill_wait_ms=1000",
                        "match_timeout_ms=3000", "match_poll_ms=50", "report_wait_ms=1000",
                        "listen_check_timeout_ms=300", "threads=32", "registrations_per_address=1000"}) {
    args.push_back("--set");
    args.push_back(s);
  }
  for (const auto& s : settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  int out[2];
  // Stdout goes to the pipe so the port line can be read here, while stderr goes to the log file.
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addopen(&fa, 2, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start the service");
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end is closed so that fgets sees end of file if the child exits before
  // printing a port, instead of waiting forever.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[256];
  // Earlier stdout lines are skipped; reading stops at the first line that matches.
  while (fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "listening on port %d", &port_) == 1) break;
  }
  fclose(f);
  // port_ stays 0 when the child closed stdout without the line. The child is stopped and its log
  // goes into the exception.
  if (port_ <= 0) {
    stop();
    throw std::runtime_error("the service did not start: " + log());
  }
}

Service::~Service() {
  stop();
  std::remove(logPath_.c_str());
}

std::string Service::log() const { return ReadAll(logPath_); }

int Service::stop() {
  // pid_ is reset to -1 below, so a second call, such as the destructor's after an explicit stop,
  // does nothing and returns -1.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // A normal exit returns its code. A death by signal follows the shell's rule, so SIGKILL (9)
  // gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Reply Service::call(const std::string& path, const Fields& fields) const {
  // A fresh client per call shares no connection between the threads that matchAll runs. The
  // 60-second read timeout outlasts the service's match waits.
  httplib::Client cli("127.0.0.1", port_);
  cli.set_read_timeout(60, 0);
  httplib::Params params;
  for (const auto& [k, v] : fields) params.emplace(k, v);
  return ToReply(cli.Post(path.c_str(), params));
}

Reply Service::callRaw(const std::string& path, const std::string& body) const {
  httplib::Client cli("127.0.0.1", port_);
  cli.set_read_timeout(60, 0);
  // The body is sent exactly as given, so bad percent escapes and repeated keys reach the service
  // unchanged.
  return ToReply(cli.Post(path.c_str(), body, "application/x-www-form-urlencoded"));
}

std::string Admin(const std::string& dbUrl, const std::string& args, int* exitCode) {
  // The URL is single-quoted for the shell, while args stays unquoted and splits into words.
  // Stderr is merged into the returned text.
  std::string cmd = std::string(MATCHD_BINARY) + " --db '" + dbUrl + "' --admin " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  int status = p ? pclose(p) : -1;
  // -1 stands for a failed popen or a child that did not exit normally.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Listener::Listener() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The backlog of 512 lets many reachability checks from the service queue at once.
  listen(fd_, 512);
  socklen_t len = sizeof a;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([fd = fd_] {
    // Each connection is closed as soon as it is accepted. The loop ends when accept fails, which
    // the destructor's shutdown brings about.
    for (int c; (c = accept(fd, nullptr, nullptr)) >= 0;) close(c);
  });
}

Listener::~Listener() {
  // shutdown wakes the blocked accept so the join can return. The descriptor is closed only after
  // the thread is done with it.
  shutdown(fd_, SHUT_RDWR);
  acceptor_.join();
  close(fd_);
}

int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);  // bound, never listening: nothing answers on it
  return ntohs(a.sin_port);
}

}  // namespace matchd_test

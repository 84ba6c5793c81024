// Load benchmark of vellmora-matchd: simulated clients register, log in,
// list (and open) rooms and matchmake in games of two to four, against one or
// more service processes on one database. Prints requests per second and
// latency percentiles per phase.
//
//   vm_bench_matchd [--clients 1000] [--concurrency 32] [--processes 1] [--pin]
//                   [--db URL] [--set KEY=VALUE]...
//
// Without --db the database is a fresh SQLite file; tests/server/pg_cluster.sh
// runs it on a throwaway PostgreSQL cluster (--db "$MATCHD_TEST_DB").
// --pin puts service process k on processor k and the clients on the others.
#include "MatchdHarness.h"

#include <httplib.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace matchd_test;
using Clock = std::chrono::steady_clock;

namespace {

// Filled by main from argv; the defaults match the usage line, and any value below 1 makes main
// return 2.
struct Options {
  int clients = 1000;
  int concurrency = 32;
  int processes = 1;
  bool pin = false;
  std::string db;
  std::vector<std::string> settings;
};

// The token stays empty until the login phase stores the access_token from its reply; the rooms
// and match phases send whatever it holds.
struct Client {
  std::string account, password, token;
};

// ms holds one latency per timed request, not per client, so a rooms phase records five or six per
// client; failures counts clients whose step returned false.
struct PhaseResult {
  std::string name;
  std::vector<double> ms;
  double seconds = 0;
  int failures = 0;
};

// Takes the vector by value so sorting leaves the caller's order alone; the index is floor(p * n)
// capped at n - 1, e.g. 200 values at p = 0.99 give index 198. An empty vector gives 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[k];
}

// Pid 0 makes sched_setaffinity act on the calling thread; its result is not checked.
void SetCpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Allows processors reserved through ncpu - 1, or every processor when reserved is at least ncpu:
// ncpu 8, reserved 2 allows 2..7; ncpu 2, reserved 4 allows 0 and 1.
void SetAllCpusBut(int ncpu, int reserved) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = 0; c < ncpu; ++c) {
    if (c >= reserved || reserved >= ncpu) CPU_SET(c, &set);
  }
  sched_setaffinity(0, sizeof set, &set);
}

// run calls the phases in an order each relies on: login needs the accounts made by register, and
// rooms and match need the tokens from login.
class Bench {
public:
  Bench(const Options& o, std::vector<std::unique_ptr<Service>>& services) : o_(o), services_(services) {
    clients_.resize(o.clients);
    for (int k = 0; k < o.clients; ++k) {
      clients_[k].account = "bench" + std::to_string(k) + "@example.jp";
      clients_[k].password = "pass" + std::to_string(100000 + k);
    }
  }

  // Runs step(client index, http client of its service) for every client,
  // concurrency at a time; the clients go round the services like a load
  // balancer would send them.
  PhaseResult phase(const std::string& name, int requestsPerClient,
                    const std::function<bool(int, httplib::Client&, std::vector<double>&)>& step) {
    // Each worker claims client indices from a shared atomic counter and sends client k through
    // its own connection to service k % services, so one client's phases all reach the same
    // service.
    PhaseResult r;
    r.name = name;
    std::atomic<int> next{0};
    std::mutex mutex;
    auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < o_.concurrency; ++w) {
      workers.emplace_back([&, w] {
        std::vector<std::unique_ptr<httplib::Client>> conns;
        for (auto& s : services_) {
          conns.push_back(std::make_unique<httplib::Client>("127.0.0.1", s->port()));
          conns.back()->set_keep_alive(true);
          conns.back()->set_tcp_nodelay(true);
          // Leaves each request 120 seconds, longer than the 30000 ms match timeout main passes to
          // the services.
          conns.back()->set_read_timeout(120, 0);
        }
        std::vector<double> local;
        int failures = 0;
        // next++ hands back the old value, so each index below clients goes to exactly one worker,
        // and every worker stops once the counter passes the end.
        for (int k; (k = next++) < o_.clients;) {
          if (!step(k, *conns[k % conns.size()], local)) ++failures;
        }
        // Each worker merges its latencies once, under the lock, after all its clients are done,
        // rather than once per request.
        std::lock_guard lock(mutex);
        r.ms.insert(r.ms.end(), local.begin(), local.end());
        r.failures += failures;
      });
    }
    for (auto& t : workers) t.join();
    // Wall time of the whole phase, connection setup included; main divides request counts by it.
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    (void)requestsPerClient;
    return r;
  }

  // The latency is recorded before the status check, so failed requests count too; a missing
  // response or a status other than okStatus returns false, and only the first five failures of
  // the whole run are printed. The body is copied only on success.
  static bool Timed(std::vector<double>& ms, const std::function<httplib::Result()>& f, int okStatus,
                    std::string* body = nullptr) {
    auto t0 = Clock::now();
    auto res = f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!res || res->status != okStatus) {
      static std::atomic<int> shown{0};
      if (shown++ < 5) std::fprintf(stderr, "failed: %s\n", res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
      return false;
    }
    if (body) *body = res->body;
    return true;
  }

  // Reads the key from the first record only; a body that fails to parse or holds no records
  // yields an empty string.
  static std::string Value(const std::string& body, const std::string& key) {
    std::vector<matchd::Record> records;
    if (!matchd::ParseRecords(body, records) || records.empty()) return {};
    return matchd::Lookup(records[0], key);
  }

  std::vector<PhaseResult> run() {
    std::vector<PhaseResult> out;
    // Display names repeat every 100000 clients, while accounts stay distinct.
    out.push_back(phase("register", 1, [&](int k, httplib::Client& c, std::vector<double>& ms) {
      const Client& cl = clients_[k];
      return Timed(ms, [&] {
        return c.Post("/users/add", httplib::Params{{"name", "B" + std::to_string(k % 100000)},
                                                     {"account", cl.account}, {"password", cl.password}});
      }, 200);
    }));
    out.push_back(phase("login", 1, [&](int k, httplib::Client& c, std::vector<double>& ms) {
      Client& cl = clients_[k];
      std::string body;
      bool ok = Timed(ms, [&] {
        return c.Post("/auth/login", httplib::Params{{"account", cl.account}, {"password", cl.password}});
      }, 200, &body);
      // Runs even when login failed, leaving an empty token for that client's later requests.
      cl.token = Value(body, "access_token");
      return ok;
    }));
    // Every tenth client opens a room; everyone looks at the list five times.
    out.push_back(phase("rooms", 6, [&](int k, httplib::Client& c, std::vector<double>& ms) {
      const Client& cl = clients_[k];
      bool ok = true;
      // Clients 0, 10, 20 and so on also open a room, so 1000 clients make 100 + 5000 = 5100 timed
      // requests in this phase.
      if (k % 10 == 0) {
        ok = Timed(ms, [&] {
          return c.Post("/rooms/edit", httplib::Params{{"access_token", cl.token}, {"room_id", "0"}, {"count", "1"},
                                                       {"name", "room " + std::to_string(k)}, {"private_flag", "0"},
                                                       {"players", "4"}});
        }, 200);
      }
      for (int j = 0; j < 5; ++j)
        ok &= Timed(ms, [&] { return c.Post("/rooms/index", httplib::Params{{"access_token", cl.token}}); }, 200);
      return ok;
    }));
    // host_port is the port of game_; since this request can wait for other players, main leaves
    // this phase out of its p50 and p99.
    out.push_back(phase("match", 1, [&](int k, httplib::Client& c, std::vector<double>& ms) {
      const Client& cl = clients_[k];
      return Timed(ms, [&] {
        return c.Post("/matchings/match", httplib::Params{{"access_token", cl.token},
                                                          {"host_port", std::to_string(game_.port())},
                                                          {"client", "0"}, {"match_limit", "0"}, {"crc", "10473"},
                                                          {"force_host", "0"}});
      }, 200);
    }));
    return out;
  }

private:
  const Options& o_;
  std::vector<std::unique_ptr<Service>>& services_;
  std::vector<Client> clients_;
  Listener game_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    auto value = [&] {
      // A flag given as the last argument prints the message and exits with 2; otherwise k moves
      // past the value so the loop does not read it as a flag.
      if (k + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return std::string(argv[++k]);
    };
    // atoi turns a non-number into 0, which the check after the loop rejects with 2.
    if (a == "--clients") o.clients = std::atoi(value().c_str());
    else if (a == "--concurrency") o.concurrency = std::atoi(value().c_str());
    else if (a == "--processes") o.processes = std::atoi(value().c_str());
    else if (a == "--pin") o.pin = true;
    else if (a == "--db") o.db = value();
    else if (a == "--set") o.settings.push_back(value());
    else {
      std::fprintf(stderr, "usage: vm_bench_matchd [--clients N] [--concurrency N] [--processes N] [--pin] "
                           "[--db URL] [--set KEY=VALUE]...\n");
      // Any unknown argument prints the usage line; only --help returns 0.
      return a == "--help" ? 0 : 2;
    }
  }
  if (o.clients < 1 || o.concurrency < 1 || o.processes < 1) return 2;

  // Owns the fresh SQLite database and lives until main returns, so the services built on its URL
  // keep it for the whole run.
  std::unique_ptr<TestDatabase> fresh;
  if (o.db.empty()) {
    fresh = std::make_unique<TestDatabase>();
    o.db = fresh->url();
  }
  // Quiet logs, threads for every worker's connection and waiting request,
  // a short fill wait; cheaper password hashing unless --set says otherwise.
  std::vector<std::string> settings = {"log_level=warn", "threads=" + std::to_string(o.concurrency + 16),
                                       "match_fill_wait_ms=500", "match_timeout_ms=30000",
                                       "registrations_per_address=1000000",
                                       "db_pool=" + std::to_string(std::min(o.concurrency, 32))};
  // Values from --set are appended after the defaults.
  settings.insert(settings.end(), o.settings.begin(), o.settings.end());

  const int ncpu = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<Service>> services;
  for (int p = 0; p < o.processes; ++p) {
    // With --pin, the thread creating service p is first pinned to processor p % ncpu.
    if (o.pin) SetCpu(p % ncpu);
    services.push_back(std::make_unique<Service>(o.db, settings));
  }
  // The main thread is then allowed only the processors left after the services' ones; the worker
  // threads started by phase are created later and take this mask from it.
  if (o.pin) SetAllCpusBut(ncpu, o.processes);

  // Only reports whether any --set key starts with argon2_; the values are not read.
  std::string argonNote = "argon2 1 MiB x1 (test cost)";
  for (const auto& s : o.settings) {
    if (s.rfind("argon2_", 0) == 0) argonNote = "argon2 as set";
  }
  // The backend shown comes only from the URL prefix: anything not starting with sqlite: is
  // printed as postgresql.
  std::printf("backend=%s processes=%d clients=%d concurrency=%d pin=%s %s\n",
              o.db.rfind("sqlite:", 0) == 0 ? "sqlite" : "postgresql", o.processes, o.clients, o.concurrency,
              o.pin ? "yes" : "no", argonNote.c_str());
  Bench bench(o, services);
  auto phases = bench.run();
  std::printf("%-10s %9s %8s %9s %8s %8s %8s\n", "phase", "requests", "seconds", "req/s", "p50 ms", "p99 ms",
              "failed");
  size_t total = 0;
  double seconds = 0;
  std::vector<double> quick;
  for (const auto& p : phases) {
    // req/s divides the phase's recorded requests by its wall time, e.g. 5100 requests in 2.00 s
    // print as 2550.
    std::printf("%-10s %9zu %8.2f %9.0f %8.2f %8.2f %8d\n", p.name.c_str(), p.ms.size(), p.seconds,
                static_cast<double>(p.ms.size()) / p.seconds, Percentile(p.ms, 0.5), Percentile(p.ms, 0.99),
                p.failures);
    total += p.ms.size();
    seconds += p.seconds;
    // quick gathers every latency except those of the match phase, while total and seconds below
    // include all phases.
    if (p.name != "match") quick.insert(quick.end(), p.ms.begin(), p.ms.end());
  }
  std::printf("%-10s %9zu %8.2f %9.0f %8.2f %8.2f   (match waits for other players: not in p50/p99)\n", "all",
              total, seconds, static_cast<double>(total) / seconds, Percentile(quick, 0.5), Percentile(quick, 0.99));
  return 0;
}

/*
 * Builds a Config from a config file and command-line flags, routing every setting through a
 * single table of named setters. ReadConfigFile and the --set and named flags all end up in Set,
 * which checks the key and hands the value to its setter for parsing and range checking. ParseArgs
 * reads any --config files before applying any other flag, so flags take precedence. Every error
 * is a std::runtime_error; file errors carry the path and line number.
 */
#include "server/Config.h"

#include "server/Input.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace matchd {

namespace {

// Strips spaces, tabs and carriage returns, so files with CRLF line endings parse as well.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Both bounds are inclusive: a port of "70000" exceeds 65535 and throws "bad number: 70000".
template <class T>
void SetNumber(T& field, const std::string& v, int64_t lo, int64_t hi) {
  int64_t n;
  if (!ParseInteger(v, n) || n < lo || n > hi) throw std::runtime_error("bad number: " + v);
  field = static_cast<T>(n);
}

// Any word outside these eight throws, rather than being read as false.
bool Flag(const std::string& v) {
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  throw std::runtime_error("bad switch: " + v);
}

using Setter = std::function<void(Config&, const std::string&)>;

// Captures a pointer to the member together with its bounds, so one setter type serves fields of
// any numeric type.
template <class T>
Setter Number(T Config::*field, int64_t lo, int64_t hi) {
  return [=](Config& c, const std::string& v) { SetNumber(c.*field, v, lo, hi); };
}

const std::map<std::string, Setter>& Setters() {
  // Keys stay in std::map order, which is also the alphabetical order Usage lists them in;
  // trusted_proxy appends rather than replaces, so repeating it collects several entries.
  static const std::map<std::string, Setter> s = {
      {"address", [](Config& c, const std::string& v) { c.address = v; }},
      {"port", Number(&Config::port, 0, 65535)},
      {"http", [](Config& c, const std::string& v) { c.plainHttp = Flag(v); }},
      {"cert", [](Config& c, const std::string& v) { c.certFile = v; }},
      {"key", [](Config& c, const std::string& v) { c.keyFile = v; }},
      {"db", [](Config& c, const std::string& v) { c.db = v; }},
      {"log_level", [](Config& c, const std::string& v) {
         // Any other level is rejected before logLevel is touched.
         if (v != "debug" && v != "info" && v != "warn" && v != "error") throw std::runtime_error("bad log level");
         c.logLevel = v;
       }},
      {"threads", Number(&Config::threads, 1, 4096)},
      {"db_pool", Number(&Config::dbPool, 1, 1000)},
      {"trusted_proxy", [](Config& c, const std::string& v) { c.trustedProxies.push_back(v); }},
      {"session_idle_seconds", Number(&Config::sessionIdleSeconds, 1, 1 << 30)},
      {"session_max_seconds", Number(&Config::sessionMaxSeconds, 1, 1 << 30)},
      {"login_max_failures_account", Number(&Config::loginMaxFailuresAccount, 1, 1 << 30)},
      {"login_max_failures_address", Number(&Config::loginMaxFailuresAddress, 1, 1 << 30)},
      {"registrations_per_address", Number(&Config::registrationsPerAddress, 1, 1 << 30)},
      {"login_window_seconds", Number(&Config::loginWindowSeconds, 1, 1 << 30)},
      {"argon2_memory_kib", Number(&Config::argon2MemoryKib, 8, 1 << 22)},
      {"argon2_iterations", Number(&Config::argon2Iterations, 1, 100)},
      {"hash_concurrency", Number(&Config::hashConcurrency, 0, 1024)},
      {"room_ttl_seconds", Number(&Config::roomTtlSeconds, 1, 1 << 30)},
      {"default_game_port", Number(&Config::defaultGamePort, 1, 65535)},
      {"crc", Number(&Config::crc, 10000, 99999)},
      {"client_version", Number(&Config::clientVersion, 0, 1 << 30)},
      {"match_fill_wait_ms", Number(&Config::matchFillWaitMs, 0, 1 << 30)},
      {"match_timeout_ms", Number(&Config::matchTimeoutMs, 100, 1 << 30)},
      {"match_poll_ms", Number(&Config::matchPollMs, 5, 60000)},
      {"match_room_ttl_seconds", Number(&Config::matchRoomTtlSeconds, 1, 1 << 30)},
      {"listen_check_timeout_ms", Number(&Config::listenCheckTimeoutMs, 10, 60000)},
      {"rank_spread", Number(&Config::rankSpread, 0, 100)},
      {"rank_spread_grow_ms", Number(&Config::rankSpreadGrowMs, 1, 1 << 30)},
      {"timer_player", Number(&Config::timerPlayer, 1, 1 << 30)},
      {"timer_window", Number(&Config::timerWindow, 1, 1 << 30)},
      {"timer_adddraw", Number(&Config::timerAddDraw, 0, 1 << 30)},
      {"timer_adddialog", Number(&Config::timerAddDialog, 0, 1 << 30)},
      {"report_wait_ms", Number(&Config::reportWaitMs, 0, 600000)},
      {"supply_file", [](Config& c, const std::string& v) { c.supplyFile = v; }},
      {"day_offset_hours", Number(&Config::dayOffsetHours, -23, 23)},
  };
  return s;
}

// Throws for a key missing from the table; otherwise the setter's own exceptions pass through.
void Set(Config& cfg, const std::string& key, const std::string& value) {
  auto it = Setters().find(key);
  if (it == Setters().end()) throw std::runtime_error("unknown setting: " + key);
  it->second(cfg, value);
}

}  // namespace

std::string Usage() {
  std::string u =
      "usage: vellmora-matchd [--config FILE] [--db URL] [--address ADDR] [--port N]\n"
      "                       [--http | --cert FILE --key FILE] [--log-level LEVEL] [--set KEY=VALUE]...\n"
      "       vellmora-matchd --db URL --admin users|games|remove-user ID-OR-ACCOUNT\n"
      "  --db sqlite:PATH | postgresql://USER@HOST:PORT/DB   (default sqlite:matchd.sqlite)\n"
      "  --http            plain HTTP (for a machine of one's own or behind a TLS proxy)\n"
      "  --set KEY=VALUE   any setting of the config file\n"
      "settings:";
  // Appends every key of the setter table, so a newly added setting shows up here without further
  // changes.
  for (const auto& [key, setter] : Setters()) u += " " + key;
  return u + "\n";
}

void ReadConfigFile(const std::string& path, Config& cfg) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the config file " + path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A # starts a comment anywhere on the line, so a value cannot contain #.
    auto hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    auto eq = line.find('=');
    try {
      if (eq == std::string::npos) throw std::runtime_error("expected key = value");
      // Key and value are trimmed here, but the text passed with --set is not trimmed.
      Set(cfg, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    } catch (const std::exception& e) {
      // Prefixes the path and line number to the error, for example "matchd.conf:3: bad number:
      // 70000".
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

void ParseArgs(int argc, char** argv, Config& cfg) {
  // The config file first, so that flags override it wherever they stand.
  for (int k = 1; k + 1 < argc; ++k) {
    // Files are read in the order they appear, so a later --config overrides an earlier one. A bad
    // file throws before --help is reached.
    if (std::string(argv[k]) == "--config") ReadConfigFile(argv[k + 1], cfg);
  }
  // Shorthand flags mapped to their setting names, which then go through Set like any other
  // setting.
  static const std::map<std::string, std::string> flags = {
      {"--db", "db"}, {"--address", "address"}, {"--port", "port"}, {"--cert", "cert"},
      {"--key", "key"}, {"--log-level", "log_level"}};
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    // Consumes the next argument by advancing k, so the main loop skips over the value.
    auto value = [&]() -> std::string {
      if (k + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++k];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    } else if (a == "--config") {
      // Already read in the first pass; only the path is skipped here.
      value();
    } else if (a == "--http") {
      cfg.plainHttp = true;
    } else if (a == "--set") {
      std::string kv = value();
      auto eq = kv.find('=');
      if (eq == std::string::npos) throw std::runtime_error("--set needs KEY=VALUE");
      Set(cfg, kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--admin") {
      // Every following argument that does not start with - is collected as an argument of the
      // admin command.
      cfg.admin = value();
      while (k + 1 < argc && argv[k + 1][0] != '-') cfg.adminArgs.push_back(argv[++k]);
    } else if (auto it = flags.find(a); it != flags.end()) {
      // The http key from a file or --set can switch plain HTTP off, while --http can only switch
      // it on.
      Set(cfg, it->second, value());
    } else {
      throw std::runtime_error("unknown argument: " + a);
    }
  }
}

}  // namespace matchd

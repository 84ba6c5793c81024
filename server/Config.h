// The service's settings: defaults, then the config file, then the flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace matchd {

struct Config {
  std::string address = "0.0.0.0";
  int port = 8443;
  bool plainHttp = false;
  std::string certFile, keyFile;
  std::string db = "sqlite:matchd.sqlite";
  std::string logLevel = "info";
  int threads = 256;         // request threads (a waiting matchmaking request holds one)
  int dbPool = 8;            // PostgreSQL connections per process
  std::vector<std::string> trustedProxies;  // X-Forwarded-For is read only from these

  int64_t sessionIdleSeconds = 3600;
  int64_t sessionMaxSeconds = 7 * 24 * 3600;
  int loginMaxFailuresAccount = 5;
  int loginMaxFailuresAddress = 30;
  int64_t loginWindowSeconds = 900;
  int registrationsPerAddress = 20;  // new accounts per address within the login window
  uint32_t argon2MemoryKib = 19456;
  uint32_t argon2Iterations = 2;
  unsigned hashConcurrency = 0;  // 0: the number of processors

  int64_t roomTtlSeconds = 180;
  int defaultGamePort = 12900;

  int crc = 10473;
  int clientVersion = 1047;
  int64_t matchFillWaitMs = 20000;   // wait for four players before starting with fewer
  int64_t matchTimeoutMs = 60000;    // give up and answer "nobody found"
  int64_t matchPollMs = 200;
  int64_t matchRoomTtlSeconds = 300; // a match not started by then is closed
  int64_t listenCheckTimeoutMs = 1500;
  int rankSpread = 1;                // ranks apart that may meet at once
  int64_t rankSpreadGrowMs = 10000;  // one more rank apart per this much waiting
  int timerPlayer = 3600, timerWindow = 3000, timerAddDraw = 1800, timerAddDialog = 1200;
  int64_t reportWaitMs = 10000;      // the host's report waits this long for the others'

  std::string supplyFile;  // empty: the built-in supply sets
  int dayOffsetHours = 0;  // the service's day starts at this offset from UTC midnight

  std::string admin;                 // admin command, empty to serve
  std::vector<std::string> adminArgs;
};

// Reads "key = value" lines ("#" starts a comment) into cfg. Throws
// std::runtime_error with the line number for an unknown key or bad value.
void ReadConfigFile(const std::string& path, Config& cfg);
// Applies the command line; "--help" prints the usage and exits.
void ParseArgs(int argc, char** argv, Config& cfg);
std::string Usage();

}  // namespace matchd

#pragma once
// Replays (--replay FILE...): recorded games played again headless, as a
// spectator that decides for nobody and applies the recorded records in their
// order. Each file ends with the line its game ended with:
// "game_end checksum=<hex> rounds=<n> winner=<player> desyncs=<n>".
#include <cstdio>
#include <string>
#include <vector>

// 0 when every file played to its end; -1 when one could not be read or
// stalled (its line says why on `err`).
int RunReplays(const std::vector<std::string>& files, const std::string& dataDir, std::FILE* out, std::FILE* err);

struct AppOptions;
int RunReplaysFromOptions(const AppOptions& options);

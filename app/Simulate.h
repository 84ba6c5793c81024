#pragma once
// Headless simulations (--simulate N): complete offline games between
// computer players through the same lobby, relay and engine as real games.
// The local-only lobby's host connects to itself through an in-process
// transport; every seat, the host's own included, is a computer player; the
// frames are not paced and the computer players act without delays.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rules/CardData.h"
#include "rules/GameStats.h"

struct SimulationOptions {
    int games = 1;
    int players = 4;                       // 1..4
    int seed = 1;                          // game g is played with seed + g (16 bits)
    int supplySet = 0;                     // 0: the lobby's default set
    std::vector<std::string> profiles;     // per seat 1..4, repeated when shorter; empty: COM_LEVEL's
    std::vector<int> lookahead;            // per seat 1..4 (1 on, 0 off), repeated; empty: CPU_LOOKAHEAD's
    int roundCap = 150;                    // a game still running after this round is stalled
    // Plain data folder (CardDataMaster.csv, SupplyDataBase.csv,
    // AICharacters/*.csv); "" reads what the application loaded from the
    // archives.
    std::string dataDir;
    bool printGames = true;                // one line per game
    std::string replayDir;                 // "": no replays; else DIR/game_<seed>.replay per game
    // Games played at a time, each on its own thread with its own game
    // object; 0: one per core. The lines and the results do not depend on it.
    int jobs = 1;
    // Keep, per game, what it applied and who sat where (SimulatedGame::stats),
    // for the balance report. Off, a game costs what it always did.
    bool collectStats = false;
};

// What a game applied (purchases, backings, card uses per seat) and its
// seats and market, kept when the options ask for it.
struct SimulatedGameStats {
    GameStats applied;
    int position[GameStats::SEATS] = {};        // per seat: 1 took the first turn, 2 the next, ...
    std::string profile[GameStats::SEATS];      // per seat: the computer player's profile
    int market[10] = {};                        // the market card ids of the game
};

struct SimulatedGame {
    int seed = 0;
    int rounds = 0;
    int turns = 0;                         // player turns taken
    int winner = 0;                        // player number, 0 none
    int points[4] = {};
    std::uint32_t checksum = 0;
    int desyncs = 0;
    int dropped = 0;                       // records refused where they were applied
    bool stalled = false;
    long long frames = 0;
    long long events = 0;                  // main-queue records taken
    std::shared_ptr<const SimulatedGameStats> stats;   // with collectStats, once the game has begun
};

struct SimulationReport {
    std::vector<SimulatedGame> games;
    int wins[4] = {};
    int stalled = 0;
    int desyncs = 0;
    int dropped = 0;
    double seconds = 0;
    long long turns = 0;
    long long frames = 0;
    double RoundsAverage() const;
    double GamesPerSecond() const;
    double MicrosPerPlayerTurn() const;
};

// Runs the games. The world, the queues and the rules' screen interface are
// left as a fresh process has them (no network, no players). 0; -1 with a
// message on `err` when the set-up failed (data, profiles).
int RunSimulation(const SimulationOptions& options, SimulationReport* report, std::FILE* out, std::FILE* err);

// The command line's --simulate: the options of the run, the lines on
// standard output, errors on standard error. 0, or -1 when it could not run
// (or a game stalled).
struct AppOptions;
int RunSimulationFromOptions(const AppOptions& options);

// The options of --simulate (and of --balance) from the command line's.
SimulationOptions SimulationOptionsFrom(const AppOptions& options);

// Loads the card master, the supply sets and the profiles the games need
// (from `dataDir` when it is not empty). 0, or -1 with a message on `err`.
int LoadSimulationData(const SimulationOptions& options, std::FILE* err);

// The tables the games of a run are played with: read and checked once, in a
// game of their own, from the application's tables or from the plain folder,
// with the folder the profiles are read from. 0, or -1 with a message on `err`.
struct SimulationData {
    CardTable cards;
    SupplyTable sets;
    std::string profileFolder;
};
int LoadSimulationTables(const SimulationOptions& options, SimulationData* data, std::FILE* err);

// One frame of a game without a screen: the world's update (lobby, battle,
// computer players, network service), the view queues emptied (nobody draws
// them) and the ageing of the main queues.
void HeadlessGameFrame();

// Splits "A,B,C" into names (empty entries dropped).
std::vector<std::string> SplitProfileList(const std::string& text);

#pragma once
// The balance report of the computer players' games (--balance N): N
// simulated games on every supply set (or one, --set K) through the
// simulation runner, then per set and over all sets the win rates by turn
// order, by profile and by backed princess, and per card how often it was
// bought and used and how its buyers fared. The figures come from what each
// game applied (rules/GameStats.h) and from its result; the report depends on
// the games only, never on how many ran at a time.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Simulate.h"

// One line of the turn-order, profile or princess table: `seats` seat-games
// of which `wins` won.
struct BalanceWinRow {
    std::string key;
    int seats = 0;
    int wins = 0;
};

// One card in the supply over `games` games.
struct BalanceCardRow {
    int id = 0;
    int games = 0;          // games with the card in the supply
    int gamesBought = 0;    // games in which at least one seat bought it
    int gamesUsed = 0;      // games in which at least one seat used it
    long long copies = 0;   // copies bought
    int buyers = 0;         // seat-games that bought it at least once
    int buyerWins = 0;      // of those, the ones that won
};

// One princess: backed in `backed` games (one seat at most a game), won `wins` of them.
struct BalancePrincessRow {
    int id = 0;
    int backed = 0;
    int wins = 0;
};

// The figures of one supply set, or of all of them (set 0).
struct BalanceTable {
    int set = 0;
    std::string name;
    int players = 0;
    int games = 0;
    int stalls = 0;
    int desyncs = 0;
    int dropped = 0;                          // records refused where they were applied
    long long rounds = 0;                     // summed over the games
    std::vector<BalanceWinRow> positions;     // 1st .. Pth: seats = games
    std::vector<BalanceWinRow> profiles;      // by name, in name order
    std::vector<BalancePrincessRow> princesses;   // P01 .. P06, P07_SORREL
    BalanceWinRow noPrincess;                 // seat-games that backed none
    std::vector<BalanceCardRow> cards;        // the market cards of the games and the two rare cards, by id
    double RoundsAverage() const { return games > 0 ? static_cast<double>(rounds) / games : 0; }
};

struct BalanceReport {
    std::vector<BalanceTable> sets;
    BalanceTable total;
};

// The figures of games played with collectStats: those of one set, or of
// all sets (set 0), where each card counts the games that had it in the supply.
BalanceTable TallyBalanceSet(int set, const std::string& name, int players, const std::vector<SimulatedGame>& games);

// Plays options.games games on every set (only `onlySet` when it is not 0)
// through RunSimulation: set K's games take the seeds from seed + (K-1) * games
// on, so a set's figures are the same alone and in a full run. Progress lines
// go to `progress` (may be null). 0, or -1 with a message on `err`.
int RunBalance(const SimulationOptions& options, int onlySet, BalanceReport* report, std::FILE* err,
               std::FILE* progress);

// The report as plain aligned text, and as CSV (a header, then one row per
// set and position, profile, princess and card; the total's rows with set 0).
std::string FormatBalanceReport(const BalanceReport& report);
std::string FormatBalanceCsv(const BalanceReport& report);

// The command line's --balance N and --balance-csv FILE.
struct BalanceCommand {
    int games = 0;          // 0: no balance run
    std::string csvPath;
};
// Reads the option at argv[*i] if it is one of the two, moving *i past its
// value: 1 taken, 0 not a balance option, -1 bad (the message on *error).
int ParseBalanceOption(int argc, char** argv, int* i, BalanceCommand* command, std::string* error);
// Whether the balance command goes with the other options: "" or what is wrong.
struct AppOptions;
std::string CheckBalanceCommand(const BalanceCommand& command, const AppOptions& options);
// Runs it: the report on standard output, the CSV file when asked, progress
// and the run time on standard error. 0, or -1 when it could not run.
int RunBalanceFromOptions(const AppOptions& options, const BalanceCommand& command);

// The balance report of simulated games: what the games applied reaches the
// figures, the figures agree with each other, the report does not depend on
// the number of jobs, and the command line's balance options are checked.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/BalanceReport.h"
#include "app/GameApp.h"
#include "rules/World.h"

namespace {

// Serves both as the supply set of the simulated games and as the one set RunBalance reports. The
// set number counts from 1, so the SupplyTable lookup below uses kSet - 1.
constexpr int kSet = 13;   // every attack

// The same seed, four players and two alternating profiles every time, so runs that differ only in
// jobs describe the same games.
SimulationOptions Options(int games, int jobs) {
    SimulationOptions o;
    o.games = games;
    o.players = 4;
    o.seed = 900;
    o.profiles = {"02_Royalmaid", "01_Mopsy"};
    o.dataDir = std::string(VM_SOURCE_DIR) + "/data";
    o.jobs = jobs;
    return o;
}

// Clears the card and supply tables a run leaves in the global World, so the next run does not
// start with them already filled.
void ForgetTables() {
    World().CardData.clear();
    World().SupplyDataBase.clear();
}

BalanceReport Balance(int jobs) {
    BalanceReport r;
    EXPECT_EQ(RunBalance(Options(4, jobs), kSet, &r, stderr, nullptr), 0);
    ForgetTables();
    return r;
}

// A count of a subset must stay between 0 and the count of the whole.
void ExpectShare(long long part, long long whole, const std::string& what) {
    EXPECT_GE(part, 0) << what;
    EXPECT_LE(part, whole) << what;
}

// Cross-checks one table. Position, profile and princess rows must each add their wins up to the
// decided games, which are games minus stalls. Profile and princess seats must each add up to
// games times players. For example, 4 games with 4 players and no stalls give 16 seats and 4 wins.
void ExpectConsistent(const BalanceTable& t, const std::string& name) {
    const int seatGames = t.games * t.players;
    const int decided = t.games - t.stalls;
    int wins = 0;
    for (const BalanceWinRow& r : t.positions) {
        // Every game fills every position, so each position row counts one seat per game.
        EXPECT_EQ(r.seats, t.games) << name << " " << r.key;
        ExpectShare(r.wins, r.seats, name + " position " + r.key);
        wins += r.wins;
    }
    EXPECT_EQ(wins, decided) << name;
    int seats = 0;
    wins = 0;
    for (const BalanceWinRow& r : t.profiles) {
        ExpectShare(r.wins, r.seats, name + " profile " + r.key);
        seats += r.seats;
        wins += r.wins;
    }
    EXPECT_EQ(seats, seatGames) << name;
    EXPECT_EQ(wins, decided) << name;
    // The seats without a princess start both sums, so together with the backed seats they must
    // cover every seat.
    seats = t.noPrincess.seats;
    wins = t.noPrincess.wins;
    for (const BalancePrincessRow& r : t.princesses) {
        ExpectShare(r.backed, t.games, name + " princess backed");   // one pile each: one seat a game
        ExpectShare(r.wins, r.backed, name + " princess wins");
        seats += r.backed;
        wins += r.wins;
    }
    EXPECT_EQ(seats, seatGames) << name;
    EXPECT_EQ(wins, decided) << name;
    // Every card row covers all games. Buyers can number no fewer than the games the card was
    // bought in and no more than its copies, and buyer wins cannot exceed buyers.
    for (const BalanceCardRow& r : t.cards) {
        const std::string card = name + " card " + std::to_string(r.id);
        EXPECT_EQ(r.games, t.games) << card;
        ExpectShare(r.gamesBought, r.games, card + " bought");
        ExpectShare(r.gamesUsed, r.games, card + " used");
        ExpectShare(r.gamesBought, r.buyers, card + " buyers");
        ExpectShare(r.buyers, r.copies, card + " copies");
        ExpectShare(r.buyers, seatGames, card + " buyer seats");
        ExpectShare(r.buyerWins, r.buyers, card + " buyer wins");
    }
}

}  // namespace

TEST(BalanceReport, GamesNoteWhatTheyApplied) {
    SimulationOptions o = Options(4, 1);
    o.supplySet = kSet;
    // Without collectStats the games carry no stats, and the loop asserts that they do.
    o.collectStats = true;
    SimulationReport r;
    ASSERT_EQ(RunSimulation(o, &r, nullptr, stderr), 0);
    ForgetTables();
    SupplyTable sets;
    std::string error;
    ASSERT_EQ(ReadSupplySets(o.dataDir + "/SupplyDataBase.csv", sets, &error), 0) << error;
    // at() throws if the file has fewer sets than kSet. The played market must equal this set's
    // card list, in order.
    const SupplySet& set = sets.at(kSet - 1);
    long long bought = 0, used = 0;
    for (const SimulatedGame& g : r.games) {
        ASSERT_TRUE(g.stats) << g.seed;
        const SimulatedGameStats& s = *g.stats;
        // Each seat has its own place in the turn order, and its profile.
        std::set<int> positions(std::begin(s.position), std::end(s.position));
        EXPECT_EQ(positions, (std::set<int>{1, 2, 3, 4})) << g.seed;
        // Profiles alternate by seat: seats 0 and 2 get the first one, seats 1 and 3 the second.
        for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(s.profile[seat], o.profiles[static_cast<std::size_t>(seat % 2)]);
        EXPECT_TRUE(std::equal(std::begin(s.market), std::end(s.market), std::begin(set.Card))) << g.seed;
        // One purchase a turn at most (free gains are not purchases); only princesses are backed.
        long long purchases = 0;
        for (int seat = 0; seat < 4; ++seat) {
            for (int id = 0; id < CARDID::MAX; ++id) {
                purchases += s.applied.Bought[seat][id];
                used += s.applied.Used[seat][id];
            }
            const int backed = s.applied.Backed[seat];
            EXPECT_TRUE(backed == 0 || (backed >= CARDID::P01_SELVETTA && backed <= CARDID::P06_NELLANDVANE) ||
                        backed == CARDID::P07_SORREL)
                << backed;
            // Backing a princess counts as a purchase, so a turn's single purchase is either a
            // bought card or a backing.
            purchases += backed != 0;
        }
        EXPECT_GT(purchases, 0);
        // The purchases of all four seats together stay within g.turns, one per turn at most.
        EXPECT_LE(purchases, g.turns) << g.seed;
        bought += purchases;
    }
    EXPECT_GT(used, bought);   // every seat uses its villages from the first turn on
}

TEST(BalanceReport, FiguresAgreeAndDoNotDependOnJobs) {
    const BalanceReport one = Balance(1);
    const BalanceReport two = Balance(2);
    ASSERT_EQ(one.sets.size(), 1u);
    EXPECT_EQ(one.sets[0].set, kSet);
    EXPECT_EQ(one.sets[0].games, 4);
    EXPECT_EQ(one.sets[0].positions.size(), 4u);
    EXPECT_EQ(one.sets[0].cards.size(), 12u);   // the ten market cards and the two rare ones
    ExpectConsistent(one.sets[0], "set");
    ExpectConsistent(one.total, "total");
    // The text and the CSV must be byte-identical for one and two jobs, so splitting the games
    // across jobs may change neither a figure nor the order of the rows.
    EXPECT_EQ(FormatBalanceReport(one), FormatBalanceReport(two));
    EXPECT_EQ(FormatBalanceCsv(one), FormatBalanceCsv(two));
}

TEST(BalanceReport, SetOutOfRangeStopsBeforeAnyGame) {
    BalanceReport r;
    // 99 is past the set table, so the run returns -1 and leaves sets empty.
    EXPECT_EQ(RunBalance(Options(1, 1), 99, &r, stderr, nullptr), -1);
    ForgetTables();
    EXPECT_TRUE(r.sets.empty());
}

TEST(BalanceReport, CommandLineOptions) {
    // The value of taken is the parser's return: the number of arguments consumed after the
    // option, 0 for an option it leaves alone, and -1 for an error. After a successful call, i is
    // the index of the last consumed argument.
    struct Case {
        std::vector<std::string> args;
        int taken;          // of the first argument
        int games;
        const char* csv;
    };
    const Case cases[] = {
        {{"--balance", "12"}, 1, 12, ""},
        {{"--balance-csv", "out.csv"}, 1, 0, "out.csv"},
        {{"--simulate", "3"}, 0, 0, ""},
        {{"--balance"}, -1, 0, ""},
        {{"--balance", "0"}, -1, 0, ""},
        {{"--balance", "-3"}, -1, 0, ""},
        {{"--balance", "7x"}, -1, 0, ""},
        {{"--balance", ""}, -1, 0, ""},
        {{"--balance", "99999999999"}, -1, 0, ""},
        {{"--balance-csv"}, -1, 0, ""},
        {{"--balance-csv", ""}, -1, 0, ""},
    };
    for (const Case& c : cases) {
        // argv[0] is a program name, so options start at index 1, as they do in main.
        std::vector<std::string> words = {"vellmora"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // These pointers point into words, which is not resized afterwards and outlives every use
        // of argv.
        for (std::string& w : words) argv.push_back(w.data());
        int i = 1;
        BalanceCommand command;
        std::string error;
        const std::string line = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(ParseBalanceOption(static_cast<int>(argv.size()), argv.data(), &i, &command, &error), c.taken)
            << line;
        // An error message is set exactly when the parse fails.
        EXPECT_EQ(error.empty(), c.taken >= 0) << line;
        if (c.taken >= 0) {
            EXPECT_EQ(i, 1 + c.taken) << line;
        }
        // Failed or untaken options leave games at 0 and csvPath empty.
        EXPECT_EQ(command.games, c.games) << line;
        EXPECT_EQ(command.csvPath, c.csv) << line;
    }

    // What goes with --balance.
    BalanceCommand balance;
    balance.games = 5;
    BalanceCommand csvOnly;
    csvOnly.csvPath = "out.csv";
    AppOptions plain, simulate, offline, replay;
    simulate.simulate = 3;
    offline.offlinePlayers = 2;
    replay.replays = {"a.replay"};
    // A games count alone is accepted, and so is --simulate with an empty command. A CSV path
    // without a games count, or a games count together with --simulate, offline players or
    // replays, yields an error text.
    EXPECT_EQ(CheckBalanceCommand(balance, plain), "");
    EXPECT_EQ(CheckBalanceCommand(BalanceCommand{}, simulate), "");
    EXPECT_NE(CheckBalanceCommand(csvOnly, plain), "");
    EXPECT_NE(CheckBalanceCommand(balance, simulate), "");
    EXPECT_NE(CheckBalanceCommand(balance, offline), "");
    EXPECT_NE(CheckBalanceCommand(balance, replay), "");
}

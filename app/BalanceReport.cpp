/*
 * Runs simulated games for each supply set, tallies them into BalanceTable figures, and prints
 * those as aligned text or CSV. RunBalance loads the tables once to learn how many sets there are.
 * It then runs RunSimulation for each set with that set's own seed and tallies each set through
 * TallyBalanceSet. Finally it moves every game into one list and tallies that list as set 0. The
 * formatters only read the finished BalanceReport and compute rates from the stored counts at
 * print time, so a row with no whole prints "-" in text and an empty field in CSV. The
 * command-line functions parse the options, check them against the other options, and then drive
 * the run.
 */
#include "app/BalanceReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "rules/CardData.h"

namespace {

// The princesses in the order of their supply piles.
constexpr int kPrincessIds[PRINCESS_MAXSIZE] = {CARDID::P01_SELVETTA,  CARDID::P02_TAMSIEL,     CARDID::P03_PIPOLIN,
                                                CARDID::P04_YARROWEN,  CARDID::P05_ODESTINE,    CARDID::P06_NELLANDVANE,
                                                CARDID::P07_SORREL};
// Always in the market deck, whatever the set.
constexpr int kRareIds[] = {CARDID::R01_TOBBELIN, CARDID::R02_CROWN};

// Appends printf-formatted text, however long.
template <class... Args>
void Appendf(std::string* out, const char* fmt, Args... args) {
    // A first call with no buffer returns the length the text needs, without the terminating NUL;
    // a result of 0 or below (empty text or a format error) appends nothing.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return;
    const std::size_t at = out->size();
    // One extra byte is reserved because snprintf always writes a terminating NUL; the resize
    // after it drops that byte again. Example: out "ab" and n 3: size 6, text at 2..4, NUL at 5,
    // then size 5.
    out->resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out->data() + at, static_cast<std::size_t>(n) + 1, fmt, args...);
    out->resize(at + static_cast<std::size_t>(n));
}

// part / whole, or -1 when there is no whole.
double Rate(long long part, long long whole) {
    // A real rate of non-negative counts is never negative, so -1 cannot be mistaken for one;
    // callers print it as a missing value.
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : -1;
}

// A rate for the text ("-" without a whole) and for the CSV ("" without one).
std::string RateText(double rate, const char* fmt = "%.3f") {
    // Example: Rate(3, 0) gives -1 and prints "-"; Rate(1, 4) prints "0.250".
    if (rate < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, rate);
    return buf;
}
// The CSV uses four decimals and leaves the field empty instead of "-".
std::string RateCsv(double rate) { return rate < 0 ? std::string() : RateText(rate, "%.4f"); }

// Falls back to "card<id>" when the card has no identifier or an empty one, e.g. "card42".
std::string CardName(int id) {
    const char* name = CardIdentifier(id);
    return (name && *name) ? name : "card" + std::to_string(id);
}

// Positions outside 1..4 print "?"; TallyBalanceSet asks only for 1..players.
const char* PositionName(int position) {
    static const char* const kNames[] = {"1st", "2nd", "3rd", "4th"};
    return position >= 1 && position <= 4 ? kNames[position - 1] : "?";
}

// The cards of a game's supply the card table follows: its market cards and the rare ones.
std::set<int> SupplyCards(const SimulatedGameStats& s) {
    // The rare cards are counted in every game even when no seat touched them; market entries that
    // IsMarketCardId rejects are skipped, and duplicates collapse in the set.
    std::set<int> ids(std::begin(kRareIds), std::end(kRareIds));
    for (int id : s.market)
        if (IsMarketCardId(id)) ids.insert(id);
    return ids;
}

// For each supply card of one game: games counts the game once, gamesBought and gamesUsed count it
// once if any seat bought or used the card, copies sums over seats, and buyers and buyerWins count
// per seat. Example: seats 0 and 1 buy 2 and 1 copies and seat 1 is winnerSeat: copies +3, buyers
// +2, buyerWins +1, gamesBought +1.
void TallyCards(const SimulatedGameStats& s, int players, int winnerSeat, std::map<int, BalanceCardRow>* cards) {
    for (int id : SupplyCards(s)) {
        BalanceCardRow& row = (*cards)[id];
        row.id = id;
        ++row.games;
        bool bought = false, used = false;
        for (int seat = 0; seat < players; ++seat) {
            const int copies = s.applied.Bought[seat][id];
            // Use is checked before the skip below, so a seat that used a card it did not buy
            // still marks the game as used.
            used = used || s.applied.Used[seat][id] > 0;
            if (copies == 0) continue;
            bought = true;
            row.copies += copies;
            ++row.buyers;
            if (seat == winnerSeat) ++row.buyerWins;
        }
        row.gamesBought += bought;
        row.gamesUsed += used;
    }
}

}  // namespace

BalanceTable TallyBalanceSet(int set, const std::string& name, int players, const std::vector<SimulatedGame>& games) {
    // Keeps seat loops inside the stats arrays; a value of 0 or less becomes 1.
    players = std::clamp(players, 1, GameStats::SEATS);
    BalanceTable t;
    t.set = set;
    t.name = name;
    t.players = players;
    t.games = static_cast<int>(games.size());
    // Every game has one seat in each turn position, so each position row starts with seats equal
    // to the number of games and only its wins are counted below.
    for (int k = 1; k <= players; ++k) t.positions.push_back({PositionName(k), t.games, 0});
    // Princess rows are made up front in supply order, so every princess is listed, even one never
    // backed.
    for (int id : kPrincessIds) t.princesses.push_back({id, 0, 0});
    t.noPrincess.key = "none";
    std::map<std::string, BalanceWinRow> profiles;
    std::map<int, BalanceCardRow> cards;
    for (const SimulatedGame& g : games) {
        t.rounds += g.rounds;
        t.stalls += g.stalled;
        t.desyncs += g.desyncs;
        t.dropped += g.dropped;
        // Games without collected stats still add to rounds, stalls, desyncs and dropped, but to
        // none of the per-seat tables.
        const SimulatedGameStats* s = g.stats.get();
        if (s == nullptr) continue;
        // winner is 1-based; a winner outside 1..players matches no seat, so it adds to no
        // position, profile win or buyer win.
        const int winnerSeat = g.winner - 1;   // -1: nobody (a stalled game)
        if (winnerSeat >= 0 && winnerSeat < players) {
            // The winner's turn position is looked up from its seat, since seat number and turn
            // order need not match; a position outside 1..players is ignored.
            const int position = s->position[winnerSeat];
            if (position >= 1 && position <= players) ++t.positions[static_cast<std::size_t>(position - 1)].wins;
        }
        for (int seat = 0; seat < players; ++seat) {
            const bool won = seat == winnerSeat;
            // std::map keeps the profiles sorted by name, the order they are copied out in at the
            // end.
            BalanceWinRow& profile = profiles[s->profile[seat]];
            profile.key = s->profile[seat];
            ++profile.seats;
            profile.wins += won;
            // Any backed id not found among the princess rows is counted in noPrincess.
            const int backed = s->applied.Backed[seat];
            const auto it = std::find_if(t.princesses.begin(), t.princesses.end(),
                                         [&](const BalancePrincessRow& r) { return r.id == backed; });
            if (it != t.princesses.end()) {
                ++it->backed;
                it->wins += won;
            } else {
                ++t.noPrincess.seats;
                t.noPrincess.wins += won;
            }
        }
        TallyCards(*s, players, winnerSeat, &cards);
    }
    // Both maps iterate in key order, so profiles come out by name and cards by id.
    for (auto& [key, row] : profiles) t.profiles.push_back(row);
    for (auto& [id, row] : cards) t.cards.push_back(row);
    return t;
}

int RunBalance(const SimulationOptions& options, int onlySet, BalanceReport* report, std::FILE* err,
               std::FILE* progress) {
    *report = BalanceReport{};
    // The tables are loaded here with the chosen set only to learn the set count and the set
    // names.
    SimulationOptions probe = options;
    probe.supplySet = onlySet;
    SimulationData data;
    if (LoadSimulationTables(probe, &data, err) != 0) return -1;
    const int count = static_cast<int>(data.sets.size());
    if (count == 0) {
        std::fprintf(err, "balance: no supply sets\n");
        return -1;
    }
    // onlySet 0 means all sets 1..count; otherwise only that one set. Example: onlySet 0 with 5
    // sets runs 1 to 5; onlySet 3 runs only set 3.
    const int first = onlySet > 0 ? onlySet : 1;
    const int last = onlySet > 0 ? onlySet : count;
    std::vector<SimulatedGame> all;
    for (int set = first; set <= last; ++set) {
        SimulationOptions o = options;
        o.supplySet = set;
        // Each set's seeds start where the previous set's games end, kept to 16 bits, so a set
        // gives the same games alone or in a full run. Example: seed 100 and 50 games: set 1
        // starts at 100 and set 3 at 200; 65500 + 100 wraps to 64.
        o.seed = static_cast<int>(
            (static_cast<long long>(options.seed) + static_cast<long long>(set - 1) * options.games) & 0xFFFF);
        // Stats collection is needed, because TallyBalanceSet skips the per-seat tables of games
        // without stats.
        o.printGames = false;
        o.collectStats = true;
        SimulationReport r;
        if (RunSimulation(o, &r, nullptr, err) != 0) return -1;
        report->sets.push_back(
            TallyBalanceSet(set, data.sets[static_cast<std::size_t>(set - 1)].Name, o.players, r.games));
        if (progress)
            std::fprintf(progress, "balance: set %d done (%d of %d), %.1f s\n", set, set - first + 1, last - first + 1,
                         r.seconds);
        // The games are moved into the list for the total; r is not used after this.
        all.insert(all.end(), std::make_move_iterator(r.games.begin()), std::make_move_iterator(r.games.end()));
    }
    // Over all sets: each card with the games that had it in the supply.
    report->total = TallyBalanceSet(0, "all sets", options.players, all);
    return 0;
}

// --- text ---

namespace {

// The header and row formats share their column widths, so the columns line up.
void WinTable(const char* title, const std::vector<BalanceWinRow>& rows, std::string* out) {
    Appendf(out, "  %-18s %7s %7s %9s\n", title, "seats", "wins", "win_rate");
    for (const BalanceWinRow& r : rows)
        Appendf(out, "  %-18s %7d %7d %9s\n", r.key.c_str(), r.seats, r.wins, RateText(Rate(r.wins, r.seats)).c_str());
}

void PrincessTable(const BalanceTable& t, std::string* out) {
    Appendf(out, "  %-18s %7s %9s %7s %9s\n", "princess", "backed", "of_games", "wins", "win_rate");
    // of_games is the share of all games in which a seat backed this princess; win_rate is the
    // share of her backed seat-games that won.
    for (const BalancePrincessRow& r : t.princesses)
        Appendf(out, "  %-18s %7d %9s %7d %9s\n", CardName(r.id).c_str(), r.backed,
                RateText(Rate(r.backed, t.games)).c_str(), r.wins, RateText(Rate(r.wins, r.backed)).c_str());
    // The none row counts seat-games, not games, so its of_games column is left blank.
    Appendf(out, "  %-18s %7d %9s %7d %9s   (seat-games)\n", "(none)", t.noPrincess.seats, "", t.noPrincess.wins,
            RateText(Rate(t.noPrincess.wins, t.noPrincess.seats)).c_str());
}

void PrintCards(const std::vector<BalanceCardRow>& rows, std::string* out) {
    Appendf(out, "  %-18s %6s %7s %7s %7s %7s %7s %10s\n", "card", "games", "bought", "used", "copies", "buyers",
            "b_wins", "buyer_rate");
    for (const BalanceCardRow& r : rows)
        Appendf(out, "  %-18s %6d %7s %7s %7s %7d %7d %10s\n", CardName(r.id).c_str(), r.games,
                RateText(Rate(r.gamesBought, r.games)).c_str(), RateText(Rate(r.gamesUsed, r.games)).c_str(),
                RateText(Rate(r.copies, r.games), "%.2f").c_str(), r.buyers, r.buyerWins,
                RateText(Rate(r.buyerWins, r.buyers)).c_str());
}

void Section(const BalanceTable& t, std::string* out) {
    Appendf(out, "games=%d rounds_avg=%.1f stalls=%d desyncs=%d dropped=%d\n", t.games, t.RoundsAverage(), t.stalls,
            t.desyncs, t.dropped);
    // A copy is relabelled so the table reads "position 1st" without changing t.
    std::vector<BalanceWinRow> positions = t.positions;
    for (BalanceWinRow& r : positions) r.key = "position " + r.key;
    WinTable("turn order", positions, out);
    WinTable("profile", t.profiles, out);
    PrincessTable(t, out);
}

// Most bought first; equal shares by id.
std::vector<BalanceCardRow> ByBoughtShare(std::vector<BalanceCardRow> rows) {
    // stable_sort keeps the incoming id order among equal shares. Shares are compared by
    // cross-multiplying in long long, which avoids division and a zero games count. Example: 3 of
    // 4 against 5 of 8: 3*8 = 24 > 5*4 = 20, so the first goes ahead.
    std::stable_sort(rows.begin(), rows.end(), [](const BalanceCardRow& a, const BalanceCardRow& b) {
        return static_cast<long long>(a.gamesBought) * b.games > static_cast<long long>(b.gamesBought) * a.games;
    });
    return rows;
}

}  // namespace

std::string FormatBalanceReport(const BalanceReport& report) {
    std::string out;
    // players comes from the total, which was tallied with the options' player count.
    Appendf(&out, "balance sets=%zu players=%d\n", report.sets.size(), report.total.players);
    Appendf(&out,
            "(rates 0..1; bought/used: share of the games in which some seat bought/used the card; copies: copies\n"
            " bought a game; buyers: seat-games that bought it, b_wins of them won; princess of_games: share of\n"
            " the games in which a seat backed her, win_rate: share of those that seat won)\n");
    for (const BalanceTable& t : report.sets) {
        Appendf(&out, "\n== set %d %s: ", t.set, t.name.c_str());
        Section(t, &out);
        PrintCards(t.cards, &out);
    }
    const BalanceTable& t = report.total;
    Appendf(&out, "\n== total over %zu sets: ", report.sets.size());
    Section(t, &out);
    // The first-player rate is position 1st's wins over all games; with no position rows it prints
    // "-".
    Appendf(&out, "  first_player_win_rate=%s stalls=%d\n",
            t.positions.empty() ? "-" : RateText(Rate(t.positions[0].wins, t.games)).c_str(), t.stalls);
    Appendf(&out, "  cards in the supply of the sets played, most bought first:\n");
    // Only the total's cards are sorted by bought share; each set's cards stay in id order.
    PrintCards(ByBoughtShare(t.cards), &out);
    return out;
}

std::string FormatBalanceCsv(const BalanceReport& report) {
    // Every row has the same thirteen columns; each section fills its own columns and leaves the
    // rest empty.
    std::string out =
        "section,set,key,games,seats,wins,win_rate,share,used_share,copies_avg,games_bought,games_used,copies\n";
    std::vector<const BalanceTable*> tables;
    for (const BalanceTable& t : report.sets) tables.push_back(&t);
    // The total goes last, with set 0.
    tables.push_back(&report.total);
    for (const BalanceTable* t : tables) {
        for (std::size_t k = 0; k < t->positions.size(); ++k) {
            const BalanceWinRow& r = t->positions[k];
            Appendf(&out, "position,%d,%zu,%d,%d,%d,%s,,,,,,\n", t->set, k + 1, t->games, r.seats, r.wins,
                    RateCsv(Rate(r.wins, r.seats)).c_str());
        }
        for (const BalanceWinRow& r : t->profiles)
            Appendf(&out, "profile,%d,%s,%d,%d,%d,%s,,,,,,\n", t->set, r.key.c_str(), t->games, r.seats, r.wins,
                    RateCsv(Rate(r.wins, r.seats)).c_str());
        // For princesses, seats holds backed, win_rate is wins over backed, and share is backed
        // over games.
        for (const BalancePrincessRow& r : t->princesses)
            Appendf(&out, "princess,%d,%s,%d,%d,%d,%s,%s,,,,,\n", t->set, CardName(r.id).c_str(), t->games, r.backed,
                    r.wins, RateCsv(Rate(r.wins, r.backed)).c_str(), RateCsv(Rate(r.backed, t->games)).c_str());
        Appendf(&out, "princess,%d,none,%d,%d,%d,%s,,,,,,\n", t->set, t->games, t->noPrincess.seats, t->noPrincess.wins,
                RateCsv(Rate(t->noPrincess.wins, t->noPrincess.seats)).c_str());
        // For cards, seats holds buyers and wins holds buyerWins, so win_rate is the buyers' win
        // rate; share and used_share are gamesBought and gamesUsed over games.
        for (const BalanceCardRow& r : t->cards)
            Appendf(&out, "card,%d,%s,%d,%d,%d,%s,%s,%s,%s,%d,%d,%lld\n", t->set, CardName(r.id).c_str(), r.games,
                    r.buyers, r.buyerWins, RateCsv(Rate(r.buyerWins, r.buyers)).c_str(),
                    RateCsv(Rate(r.gamesBought, r.games)).c_str(), RateCsv(Rate(r.gamesUsed, r.games)).c_str(),
                    RateCsv(Rate(r.copies, r.games)).c_str(), r.gamesBought, r.gamesUsed, r.copies);
    }
    return out;
}

// --- command line ---

int ParseBalanceOption(int argc, char** argv, int* i, BalanceCommand* command, std::string* error) {
    // Returns 0 without moving *i for any other option, so the caller can try its other parsers.
    const std::string a = argv[*i];
    if (a != "--balance" && a != "--balance-csv") return 0;
    // The value must be the next argument; *i moves past it only when it exists.
    if (*i + 1 >= argc) {
        *error = a + (a == "--balance" ? " needs a number" : " needs a file");
        return -1;
    }
    const char* value = argv[++*i];
    if (a == "--balance-csv") {
        if (*value == '\0') {
            *error = "--balance-csv needs a file";
            return -1;
        }
        command->csvPath = value;
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value, &end, 10);
    // The whole string must be a base-10 number. Empty text, trailing characters such as "10x", an
    // overflow reported through errno, or a value outside 1..1000000 are refused. The range check
    // also keeps the value within int.
    if (*value == '\0' || *end != '\0' || errno != 0 || n < 1 || n > 1000000) {
        *error = "--balance needs a number of games per set from 1 to 1000000";
        return -1;
    }
    command->games = static_cast<int>(n);
    return 1;
}

std::string CheckBalanceCommand(const BalanceCommand& command, const AppOptions& o) {
    // Without --balance nothing is wrong, unless a CSV file was asked for; the CSV needs --balance
    // to have anything to write.
    if (command.games == 0) return command.csvPath.empty() ? std::string() : "--balance-csv needs --balance N";
    if (o.simulate > 0) return "choose one of --simulate and --balance";
    if (!o.replays.empty()) return "--replay plays recorded games; drop --balance";
    if (o.offlinePlayers > 0 || o.host || !o.join.empty())
        return "--balance plays its own games; drop --offline, --host and --join";
    return std::string();
}

int RunBalanceFromOptions(const AppOptions& options, const BalanceCommand& command) {
    SimulationOptions o = SimulationOptionsFrom(options);
    o.games = command.games;
    const long long start = plat::GetNowMicro();
    // The CSV file is opened first, so that a path that cannot be written
    // stops the run before its games.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> csv(nullptr, &std::fclose);
    if (!command.csvPath.empty()) {
        csv.reset(std::fopen(command.csvPath.c_str(), "wb"));
        if (!csv) {
            std::fprintf(stderr, "balance: cannot write %s: %s\n", command.csvPath.c_str(), std::strerror(errno));
            return -1;
        }
    }
    BalanceReport report;
    // The set comes from --set, where 0 means every set; errors and progress both go to standard
    // error.
    if (RunBalance(o, options.supplySet, &report, stderr, stderr) != 0) return -1;
    const std::string text = FormatBalanceReport(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (csv) {
        const std::string rows = FormatBalanceCsv(report);
        const bool written = std::fwrite(rows.data(), 1, rows.size(), csv.get()) == rows.size();
        // release hands the file to fclose here so the deleter does not close it a second time. A
        // failed close counts as a write failure too, since buffered bytes are written out there.
        if (std::fclose(csv.release()) != 0 || !written) {
            std::fprintf(stderr, "balance: cannot write %s: %s\n", command.csvPath.c_str(), std::strerror(errno));
            return -1;
        }
    }
    // The time covers the whole run: opening the file, the games and the formatting.
    std::fprintf(stderr, "balance: %d games in %.1f s\n", report.total.games,
                 static_cast<double>(plat::GetNowMicro() - start) / 1e6);
    return 0;
}

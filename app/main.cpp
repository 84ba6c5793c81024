// Vellmora PC: one executable for the game, headless runs and tests.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/BalanceReport.h"
#include "app/GameApp.h"
#include "app/ProgressRecorder.h"
#include "app/Replay.h"
#include "app/Simulate.h"
#include "app/ScriptedSeat.h"

namespace {

// Prints only the usage text to stdout; main does all parsing.
void PrintHelp() {
    std::printf(
        "Usage: vellmora [options]\n"
        "  --dir DIR          game folder: settings, save file, Log/, ScreenShot/, UserBGM/ (default: the current\n"
        "                     directory; an installed game: $XDG_DATA_HOME/vellmora or ~/.local/share/vellmora)\n"
        "  --headless         no window, no audio; frames are not paced\n"
        "  --frames N         exit with code 0 after N frames\n"
        "  --screenshot-at N  take a screenshot at frame N (may be given several times, one file each)\n"
        "  --press F:KEYS     press keys at frame F through the input layer, e.g. 60:ctrl+pgup, 90:sysrq\n"
        "  --input FILE       play an input script: keys, mouse moves, clicks and the wheel at given frames\n"
        "                     (see README: input scripts)\n"
        "  --offline P        play a local-only game: the local player and P - 1 computer seats\n"
        "  --host             host a lobby on UsingPortNumber (or --port N); start when --players P are ready\n"
        "  --join ADDR:PORT   join a hosted lobby\n"
        "  --actions FILE     a script plays the local seat (see README: action scripts)\n"
        "  --service URL      the matching service of Internet play (default: the SERVICE_URL setting)\n"
        "  --account MAIL     the service account; --password-file FILE holds its password (first line)\n"
        "  --create-account NAME  create the account with this player name when it is not registered yet\n"
        "  --rank-match       log in and play a rank match (with --autoplay or --actions)\n"
        "  --room NAME        log in and host a free room registered at the service under NAME\n"
        "  --join-room NAME   log in and join the free room NAME from the service's room list\n"
        "  --autoplay         a computer player plays the local seat (on screen or headless)\n"
        "  --turn-limit S     host with a limit of S seconds (0..600, 0 = none) per decision of a person: when\n"
        "                     it runs out, the computer player makes that decision (the TURN_LIMIT setting)\n"
        "  --allow-rejoin     host letting a player whose machine was lost come back to the seat later\n"
        "                     (the ALLOW_REJOIN setting)\n"
        "  --speed N          tests: run N times 60 frames a second (1..100, default 1); on screen only every\n"
        "                     Nth frame is drawn\n"
        "  --simulate N       play N headless games between computer players and print one line per game and a\n"
        "                     summary; with --players P (default 4), --seed S, --set K (supply set) and\n"
        "                     --profiles A,B,... (computer-player profiles per seat, repeated); --data DIR reads\n"
        "                     CardDataMaster.csv, SupplyDataBase.csv and AICharacters/ from a plain folder\n"
        "  --balance N        play N headless games on every supply set (only set K with --set K) and print a\n"
        "                     balance report per set and over all sets: win rates by turn order, profile and\n"
        "                     backed princess, and per card how often it was bought and used and how its buyers\n"
        "                     fared; --players, --seed, --profiles, --data and --jobs as for --simulate\n"
        "  --balance-csv FILE with --balance: also write the report's rows as CSV to FILE\n"
        "  --lookahead 1,0,.. with --simulate or --balance: per seat (repeated) whether the computer player tries\n"
        "                     its purchases on copies of the game first (default: the CPU_LOOKAHEAD setting)\n"
        "  --seed S           also fixes the seed of every game this machine hosts (offline included)\n"
        "  --set K            with --host: the lobby's supply set K (as picked on the lobby screen)\n"
        "  --replay-dir DIR   with --simulate: write a replay of every game into DIR (game_<seed>.replay)\n"
        "  --jobs N           with --simulate or --balance: play N games at a time on N threads (default: one\n"
        "                     per core); the lines are the same, in the same order, whatever N is\n"
        "  --replay FILE...   play recorded games headless (the .replay beside a battle log) and print the\n"
        "                     game_end line each ended with; --data DIR reads plain data files\n"
        "  --stats            print the frame count and mean/p99/max frame work time (microseconds), the\n"
        "                     cost of showing a bare frame on this window (present_floor_us, 0 headless)\n"
        "                     and the network counters at exit\n"
        "  --help             show this help\n");
}

// Accepts a decimal number of zero or more; null, empty text, trailing characters ("12x") and
// negatives give false and leave *out untouched. strtoll skips leading whitespace, so " 5" is
// taken.
bool ParseCount(const char* text, long long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (*end != '\0' || v < 0) return false;
    *out = v;
    return true;
}

}  // namespace

// A run without a window that plays its own games (--simulate, --balance,
// --replay): 0 when it succeeded, 1 when not. With plain data files nothing of
// the library is needed.
static int RunHeadless(AppOptions opt, const std::function<int(const AppOptions&)>& run) {
    // Forced on even without --headless, and stored in App before anything runs, so the shared
    // game code sees these options.
    opt.headless = true;
    App().Options = opt;
    ProgressRecorder().Enabled = false;   // these games are not the player's
    // With --data the games read plain files, so the library is never started and the run's result
    // is only mapped to 0 or 1.
    if (!opt.simulateData.empty()) return run(opt) == 0 ? 0 : 1;
    // A startup failure gives 255, the same code as main's windowed path.
    if (App().Startup() != 0) {
        std::fprintf(stderr, "vellmora: the game library could not start\n");
        return 255;
    }
    // The run happens between Startup and Shutdown, and Shutdown receives its result as 0 or 1;
    // RunHeadless itself returns 0 here.
    App().Shutdown(run(opt) == 0 ? 0 : 1);
    return 0;
}

// Every argument is parsed and checked before anything starts: bad input ends with 2, --help with
// 0. Then the option conflicts are checked, and the first run that applies is taken: balance,
// replay, simulation, then the game.
int main(int argc, char** argv) {
    AppOptions opt;
    BalanceCommand balance;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value by advancing i, so the loop skips it; with
        // none left it exits the process with 2 from inside the lambda.
        auto need = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vellmora: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        // Returns at once: options before it were parsed, those after it are never looked at.
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--dir") {
            opt.dir = need("a folder");
        } else if (a == "--headless") {
            opt.headless = true;
        } else if (a == "--frames") {
            if (!ParseCount(need("a number"), &opt.frames)) {
                std::fprintf(stderr, "vellmora: --frames needs a non-negative number\n");
                return 2;
            }
        } else if (a == "--screenshot-at") {
            long long at = -1;
            if (!ParseCount(need("a number"), &at)) {
                std::fprintf(stderr, "vellmora: --screenshot-at needs a non-negative number\n");
                return 2;
            }
            // Each --screenshot-at appends one frame, so several may be given; duplicates are
            // kept.
            opt.screenshotsAt.push_back(at);
        } else if (a == "--press") {
            ScriptedPress press;
            std::string error;
            if (!ParseScriptedPress(need("FRAME:KEY[+KEY...]"), &press, &error)) {
                std::fprintf(stderr, "vellmora: --press: %s\n", error.c_str());
                return 2;
            }
            opt.presses.push_back(press);
        } else if (a == "--input") {
            // Read here so that a bad line stops the run before the window opens.
            if (!opt.input.lines.empty() || !opt.input.name.empty()) {
                std::fprintf(stderr, "vellmora: --input can be given once\n");
                return 2;
            }
            std::string error;
            if (!LoadInputScript(need("a file"), &opt.input, &error)) {
                std::fprintf(stderr, "vellmora: --input: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--offline" || a == "--players" || a == "--port") {
            long long n = 0;
            if (!ParseCount(need("a number"), &n)) {
                std::fprintf(stderr, "vellmora: %s needs a non-negative number\n", a.c_str());
                return 2;
            }
            // The range is checked per option after the common parse: --offline 0 or --players 5
            // fail, as does --port 70000; the conditional assignment below then picks the field,
            // so one statement serves all three options.
            if ((a == "--offline" || a == "--players") && (n < 1 || n > 4)) {
                std::fprintf(stderr, "vellmora: %s needs 1 to 4 players\n", a.c_str());
                return 2;
            }
            if (a == "--port" && (n < 1 || n > 65535)) {
                std::fprintf(stderr, "vellmora: --port needs 1 to 65535\n");
                return 2;
            }
            (a == "--offline" ? opt.offlinePlayers : a == "--players" ? opt.players : opt.port) = static_cast<int>(n);
        } else if (a == "--host") {
            opt.host = true;
        } else if (a == "--join") {
            opt.join = need("ADDR:PORT");
        } else if (a == "--actions") {
            // Read here so that a bad line stops the run before any game starts.
            const std::string given = need("a file");
            script::ActionScript parsed;
            std::string error;
            // The parsed script only validates the file; it is then dropped and only the path is
            // kept.
            if (script::LoadActionScript(given, &parsed, &error) != 0) {
                std::fprintf(stderr, "vellmora: --actions: %s\n", error.c_str());
                return 2;
            }
            // Absolute: --dir changes the working folder before the game reads it again.
            std::error_code ec;
            const auto absolute = std::filesystem::absolute(given, ec);
            // If the path cannot be made absolute, the path as given is stored.
            opt.actions = ec ? given : absolute.string();
        } else if (a == "--service") {
            opt.serviceUrl = need("a URL");
        } else if (a == "--create-account") {
            opt.createAccount = need("a player name");
        } else if (a == "--account") {
            opt.account = need("a mail address");
        } else if (a == "--password-file") {
            const std::string given = need("a file");
            std::error_code ec;
            const auto absolute = std::filesystem::absolute(given, ec);
            // As with --actions, the password file's path is stored absolute when possible, else
            // as given.
            opt.passwordFile = ec ? given : absolute.string();
        } else if (a == "--rank-match") {
            opt.rankMatch = true;
        } else if (a == "--room") {
            opt.room = need("a room name");
        } else if (a == "--join-room") {
            opt.joinRoom = need("a room name");
        } else if (a == "--autoplay") {
            opt.autoplay = true;
        } else if (a == "--allow-rejoin") {
            opt.allowRejoin = true;
        } else if (a == "--turn-limit") {
            long long n = 0;
            // Negatives already fail in ParseCount, so the accepted range is 0..600.
            if (!ParseCount(need("a number"), &n) || n > 600) {
                std::fprintf(stderr, "vellmora: --turn-limit needs a number of seconds from 0 to 600\n");
                return 2;
            }
            opt.turnLimit = static_cast<int>(n);
        } else if (a == "--speed") {
            long long n = 0;
            if (!ParseCount(need("a number"), &n) || n < 1 || n > 100) {
                std::fprintf(stderr, "vellmora: --speed needs a number from 1 to 100\n");
                return 2;
            }
            opt.speed = static_cast<int>(n);
        } else if (a == "--simulate" || a == "--seed" || a == "--set") {
            long long n = 0;
            // The upper bound keeps the cast to int exact; --seed and --set accept 0, while
            // --simulate needs at least 1.
            if (!ParseCount(need("a number"), &n) || n > 0x7fffffff || (a == "--simulate" && n < 1)) {
                std::fprintf(stderr, "vellmora: %s needs a %s number\n", a.c_str(), a == "--simulate" ? "positive" : "non-negative");
                return 2;
            }
            (a == "--simulate" ? opt.simulate : a == "--seed" ? opt.seed : opt.supplySet) = static_cast<int>(n);
            // A separate flag, because a seed of 0 is a valid choice and cannot itself mark that
            // no seed was given.
            if (a == "--seed") opt.seedGiven = true;
        } else if (a == "--profiles") {
            opt.profiles = need("A,B,...");
        } else if (a == "--lookahead") {
            opt.lookahead = need("1,0,...");
            // Each item must be exactly "0" or "1" and the list must not be empty: "1,0" passes,
            // "1,2" fails. The text is stored before the check, but a failure exits anyway.
            const std::vector<std::string> seats = SplitProfileList(opt.lookahead);
            if (seats.empty() || std::any_of(seats.begin(), seats.end(), [](const std::string& v) { return v != "0" && v != "1"; })) {
                std::fprintf(stderr, "vellmora: --lookahead needs a list of 1 and 0, one per seat (e.g. 1,0)\n");
                return 2;
            }
        } else if (a == "--data") {
            opt.simulateData = need("a folder");
        } else if (a == "--jobs") {
            long long n = 0;
            if (!ParseCount(need("a number"), &n) || n < 1 || n > 256) {
                std::fprintf(stderr, "vellmora: --jobs needs a number from 1 to 256\n");
                return 2;
            }
            opt.jobs = static_cast<int>(n);
        } else if (a == "--replay-dir") {
            opt.replayDir = need("a folder");
        } else if (a == "--replay") {
            // After the required first file, arguments up to the next one starting with '-' are
            // taken too: "--replay a.replay b.replay --stats" gives two files, and a file name
            // starting with '-' ends the list.
            opt.replays.push_back(need("a file"));
            // Further files follow until the next option.
            while (i + 1 < argc && argv[i + 1][0] != '-') opt.replays.emplace_back(argv[++i]);
        } else if (a == "--stats") {
            opt.stats = true;
        } else if (std::string error; const int taken = ParseBalanceOption(argc, argv, &i, &balance, &error)) {
            if (taken < 0) {
                std::fprintf(stderr, "vellmora: %s\n", error.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "vellmora: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
    }

    // Counts the chosen play modes by adding the bools as integers; --players and --port only tune
    // a mode and are not counted.
    const int modes = (opt.offlinePlayers > 0) + opt.host + !opt.join.empty() + opt.rankMatch + !opt.room.empty() +
                      !opt.joinRoom.empty();
    // Checked before the mode conflict, so a command with both problems reports this one.
    if (opt.autoplay && !opt.actions.empty()) {
        std::fprintf(stderr, "vellmora: choose one of --actions and --autoplay\n");
        return 2;
    }
    if (modes > 1) {
        std::fprintf(stderr, "vellmora: choose one of --offline, --host, --join, --rank-match, --room and --join-room\n");
        return 2;
    }
    // Internet play needs both the account and the password file; either one alone fails.
    if (opt.Internet() && (opt.account.empty() || opt.passwordFile.empty())) {
        std::fprintf(stderr, "vellmora: --rank-match, --room and --join-room need --account and --password-file\n");
        return 2;
    }

    // The balance options are checked against all other options; a non-empty text is the error to
    // print.
    if (const std::string wrong = CheckBalanceCommand(balance, opt); !wrong.empty()) {
        std::fprintf(stderr, "vellmora: %s\n", wrong.c_str());
        return 2;
    }
    // Balance runs first, so when it is given the replay and simulation checks below are never
    // reached. The lambda captures balance by reference, and RunHeadless calls it before main
    // returns.
    if (balance.games > 0)
        return RunHeadless(opt, [&balance](const AppOptions& o) { return RunBalanceFromOptions(o, balance); });
    if (!opt.replays.empty()) {
        // Replays combine with no play mode and no --simulate; each such mix ends with 2.
        if (modes > 0 || opt.simulate > 0) {
            std::fprintf(stderr, "vellmora: --replay plays recorded games; drop --simulate, --offline, --host and --join\n");
            return 2;
        }
        return RunHeadless(opt, &RunReplaysFromOptions);
    }
    if (opt.simulate > 0) {
        // A simulation plays its own seats, so any play mode alongside it ends with 2.
        if (modes > 0) {
            std::fprintf(stderr, "vellmora: --simulate plays its own games; drop --offline, --host and --join\n");
            return 2;
        }
        return RunHeadless(opt, &RunSimulationFromOptions);
    }

    // Otherwise the game itself runs, in a window or with --headless: the options are copied into
    // the app, a library startup failure gives 255, and Run's result becomes the exit code.
    GameApp& app = App();
    app.Options = opt;
    if (app.Startup() != 0) {
        std::fprintf(stderr, "vellmora: the game library could not start\n");
        return 255;
    }
    return app.Run();
}

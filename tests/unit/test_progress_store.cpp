// The progress store: what one run writes the next run reads, a damaged,
// locked or newer database is kept aside and a fresh one started, and the
// figures of the records screen (categories, play style) from a few games.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "record/ProgressStore.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty directory under /tmp and a database path inside it, so tests never
// share files.
class ProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X with a unique name and creates the directory; it returns null
        // on failure, which stops the test.
        char tmpl[] = "/tmp/vm_progress_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / CProgressStore::kFileName).string();
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The databases beside this one whose name starts with `prefix` (their
    // journals aside).
    std::vector<fs::path> Aside(const std::string& prefix) const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // rfind at position 0 matches only at the start, making this a starts-with test;
            // journal files are skipped.
            if (name.rfind(prefix, 0) == 0 && name.find("-journal") == std::string::npos) out.push_back(e.path());
        }
        return out;
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::string path_;
};

// Builds a four-seat game where only mode, place, points, rounds and the points of the three
// stretches vary; an offline game has one human, any other mode three.
GameRow Game(int mode, int place, int points, int rounds, int early, int middle, int late) {
    GameRow g;
    g.PlayedAt = "2026-12-14 10:00";
    g.Mode = mode;
    g.Seats = 4;
    g.Humans = mode == GAMEMODE::OFFLINE ? 1 : 3;
    g.SupplySet = 2;
    g.SupplyName = "基本セット";
    g.Place = place;
    g.Points = points;
    g.Princess = 3;
    g.Rounds = rounds;
    g.CoinAverage = 150;
    g.DeckCount = 20;
    g.PhasePoints[0] = early;
    g.PhasePoints[1] = middle;
    g.PhasePoints[2] = late;
    g.BattleLog = "Log/BattleLog_20261214_01.txt";
    return g;
}

TEST_F(ProgressStoreTest, ProgressAndGamesLastIntoTheNextRun) {
    ProgressValues p;
    p.ExperienceTotal = 1234;
    for (int i = 0; i < 7; ++i) p.Support[i] = 20 + i;
    p.FinishedScenarios.set(0);
    p.FinishedScenarios.set(41);
    p.TitlePrefix = 2;
    p.TitleSuffix = 5;
    p.LastFinishDay = 20435;
    {
        CProgressStore store;
        std::string notice;
        ASSERT_EQ(store.Open(path_, &notice), 0);
        // An empty notice means nothing was kept aside.
        EXPECT_TRUE(notice.empty());
        GameRow a = Game(GAMEMODE::OFFLINE, 1, 24, 14, 10, 14, 0);
        a.CardUses = {{12, 3}, {20, 1}};
        // AddGame also takes the progress, which is what the second run loads.
        ASSERT_EQ(store.AddGame(&a, p), 0);
        GameRow b = Game(GAMEMODE::LAN, 3, 11, 20, 2, 4, 5);
        b.Princess = 48;
        b.CardUses = {{12, 2}, {31, 4}};
        ASSERT_EQ(store.AddGame(&b, p), 0);
        EXPECT_GT(b.Id, a.Id);
    }
    CProgressStore store;
    std::string notice;
    ASSERT_EQ(store.Open(path_, &notice), 0);
    EXPECT_TRUE(notice.empty());
    ProgressValues q;
    ASSERT_EQ(store.Load(&q), 0);
    EXPECT_EQ(q.ExperienceTotal, 1234);
    // The seven supports 20 to 26: 20*7 plus 0+1+...+6=21, which is 161.
    EXPECT_EQ(q.SupportSum, 20 * 7 + 21);
    EXPECT_EQ(q.Support[6], 26);
    EXPECT_EQ(q.FinishedScenarios, p.FinishedScenarios);
    EXPECT_EQ(q.TitlePrefix, 2);
    EXPECT_EQ(q.TitleSuffix, 5);
    EXPECT_EQ(q.LastFinishDay, 20435);

    const RecordStatistics& st = q.Stats;
    EXPECT_EQ(st.Categories[GAMEMODE::OFFLINE].Games, 1);
    EXPECT_EQ(st.Categories[GAMEMODE::OFFLINE].Places[0], 1);
    EXPECT_EQ(st.Categories[GAMEMODE::LAN].Places[2], 1);
    // The single LAN game was built with three humans in four seats and is expected to give 2.
    EXPECT_EQ(st.Categories[GAMEMODE::LAN].Sums[RecordStatistics::Category::SUM_OPPONENTS], 2);
    EXPECT_EQ(st.Categories[GAMEMODE::INTERNET_RANKED].Games, 0);
    // Card uses over all games, most used first.
    ASSERT_EQ(st.CardUsage.size(), 3u);
    // Card 12 was used 3 times in the first game and 2 in the second, 5 in all; card 31 four
    // times; card 20, used once, comes last.
    EXPECT_EQ(st.CardUsage[0], (std::pair<int, int>{12, 5}));
    EXPECT_EQ(st.CardUsage[1], (std::pair<int, int>{31, 4}));

    std::vector<GameRow> recent;
    ASSERT_EQ(store.RecentGames(20, &recent), 0);
    ASSERT_EQ(recent.size(), 2u);
    // Newest game first: the LAN game was added second.
    EXPECT_EQ(recent[0].Mode, GAMEMODE::LAN);
    EXPECT_EQ(recent[0].Place, 3);
    EXPECT_EQ(recent[1].SupplyName, "基本セット");
    EXPECT_EQ(recent[1].BattleLog, "Log/BattleLog_20261214_01.txt");
    // Princess 3 and princess 48 each appear in exactly one game.
    EXPECT_EQ(store.FavouritePrincess(), 48) << "a tie goes to the princess of the latest game";

    // A title change alone is written too.
    q.TitlePrefix = 7;
    // Only TitlePrefix differs from what was loaded; the reload must show it while the game
    // statistics stay as they were.
    ASSERT_EQ(store.SaveProgress(q), 0);
    ProgressValues r;
    ASSERT_EQ(store.Load(&r), 0);
    EXPECT_EQ(r.TitlePrefix, 7);
    EXPECT_EQ(r.Stats.Categories[GAMEMODE::OFFLINE].Games, 1);
}

// A database that cannot be used is kept under a new name and a fresh one
// starts; the notice names the file kept.
TEST_F(ProgressStoreTest, UnusableDatabaseIsKeptAsideAndAFreshOneStarts) {
    struct Case {
        const char* name;
        const char* suffix;
        std::function<void(const std::string&)> spoil;
    };
    // 4096 bytes of one repeated value, which SQLite does not accept as a database.
    const std::string garbage(4096, '\x5a');
    const std::vector<Case> cases = {
        {"not a database", ".damaged-", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << garbage; }},
        {"newer schema", ".newer-",
         [](const std::string& p) {
             {
                 // Opened in its own block so the store has closed the file before SQLite opens it
                 // directly.
                 CProgressStore s;
                 ASSERT_EQ(s.Open(p, nullptr), 0);
             }
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
             sqlite3_stmt* st = nullptr;
             // Raises the stored schema version past any the store knows, so the next Open must
             // treat the file as newer.
             ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE schema_version SET version = 99", -1, &st, nullptr), SQLITE_OK);
             ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
             sqlite3_finalize(st);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the directory so Aside finds only the copy kept in this case.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        c.spoil(path_);
        const std::string before = Slurp(path_);
        CProgressStore store;
        std::string notice;
        ASSERT_EQ(store.Open(path_, &notice), 0);
        const auto kept = Aside(std::string(CProgressStore::kFileName) + c.suffix);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(Slurp(kept[0]), before) << "the old file is kept as it was";
        EXPECT_NE(notice.find(kept[0].filename().string()), std::string::npos) << notice;
        ProgressValues p;
        // A nonzero value before Load, so the 0 after it shows Load overwrote it from the fresh
        // database.
        p.ExperienceTotal = 99;
        ASSERT_EQ(store.Load(&p), 0);
        EXPECT_EQ(p.ExperienceTotal, 0);
        GameRow g = Game(GAMEMODE::OFFLINE, 2, 10, 10, 5, 5, 0);
        EXPECT_EQ(store.AddGame(&g, p), 0) << "the fresh database takes games";
    }
}

TEST_F(ProgressStoreTest, DatabaseLockedByAnotherProgramIsKeptAside) {
    {
        CProgressStore first;
        ProgressValues p;
        p.ExperienceTotal = 500;
        ASSERT_EQ(first.Open(path_, nullptr), 0);
        ASSERT_EQ(first.SaveProgress(p), 0);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // The exclusive transaction with an uncommitted update holds the database until the ROLLBACK
    // below, while the store opens it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE progress SET experience = 501;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    CProgressStore store;
    std::string notice;
    ASSERT_EQ(store.Open(path_, &notice), 0);
    // The notice must carry this text when the file is held by another program.
    EXPECT_NE(notice.find("使用中"), std::string::npos) << notice;
    const auto kept = Aside(std::string(CProgressStore::kFileName) + ".locked-");
    ASSERT_EQ(kept.size(), 1u);
    ProgressValues p;
    ASSERT_EQ(store.Load(&p), 0);
    EXPECT_EQ(p.ExperienceTotal, 0);
    // The other program still has its data, under the name kept.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    CProgressStore old;
    ASSERT_EQ(old.Open(kept[0].string(), nullptr), 0);
    ProgressValues o;
    ASSERT_EQ(old.Load(&o), 0);
    EXPECT_EQ(o.ExperienceTotal, 500);
}

// Play style from where the points were gained: rounds 1..8, 9..16, 17 on.
TEST_F(ProgressStoreTest, PlayStyleFollowsWhereThePointsCame) {
    struct Case {
        const char* name;
        std::vector<GameRow> games;
        int style;
    };
    // Each game is Game(mode, place, points, rounds, early, middle, late); style 0, 1 or 2 stands
    // for early, middle or late points.
    const std::vector<Case> cases = {
        {"early points", {Game(0, 1, 22, 12, 16, 6, 0), Game(0, 2, 18, 10, 12, 6, 0)}, 0},
        {"middle points", {Game(0, 1, 22, 16, 4, 18, 0), Game(0, 2, 20, 18, 6, 12, 2)}, 1},
        // A late stretch only counts over the games that reached it: one long
        // game that scored late makes a late player even beside short games.
        {"late points", {Game(0, 1, 30, 24, 5, 8, 17), Game(0, 3, 8, 10, 6, 2, 0)}, 2},
        {"even early and middle is not fast", {Game(0, 1, 20, 16, 10, 10, 0)}, 1},
        {"no games", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Removes the previous case's database; the error code keeps a missing file from throwing
        // in the first case.
        fs::remove(path_, ec);
        CProgressStore store;
        ASSERT_EQ(store.Open(path_, nullptr), 0);
        ProgressValues p;
        // g is a copy, so AddGame may set its Id without changing the case's games.
        for (GameRow g : c.games) ASSERT_EQ(store.AddGame(&g, p), 0);
        RecordStatistics st;
        ASSERT_EQ(store.Statistics(&st), 0);
        // On failure the message shows the text of the style found.
        EXPECT_EQ(PlayStyleOf(st.Style), c.style) << PlayStyleText(PlayStyleOf(st.Style));
    }
}

TEST(ProgressFigures, AveragePlacingOfACategory) {
    RecordStatistics::Category none{};
    // A category without games gives 0.0 instead of dividing by zero.
    EXPECT_EQ(AveragePlacing(none), 0.0);
    RecordStatistics::Category c{};
    c.Games = 4;
    // Places is indexed by place minus one: two first places, one second, one fourth.
    c.Places[0] = 2;
    c.Places[3] = 1;
    c.Places[1] = 1;
    // Places 1, 1, 2 and 4 sum to 8 over 4 games, an average of 2.0.
    EXPECT_DOUBLE_EQ(AveragePlacing(c), (1 + 1 + 2 + 4) / 4.0);
}

}  // namespace

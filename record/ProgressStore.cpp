/*
 * Keeps player progress and finished-game history in an SQLite file. Open must succeed before any
 * other call, and every method returns -1 (or 0 for FavouritePrincess) without a database. Open
 * runs OpenFile and then Prepare, which locks the file, checks integrity and brings the schema up
 * to kSchemaVersion in one transaction. If that fails, the file is renamed aside and a fresh one
 * is created. SaveProgress and AddGame each write inside a BEGIN IMMEDIATE transaction. Load reads
 * the single progress row, the support points and the finished scenarios, then fills aggregates
 * through Statistics.
 */
#include "record/ProgressStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace {

// Returned by Prepare for a database written by a newer program.
constexpr int kNewerSchema = -2;
// How long SQLite waits on another connection's lock before returning SQLITE_BUSY.
constexpr int kBusyMillis = 300;

// One prepared statement; finalized with the object.
class Stmt {
public:
    // A failed prepare leaves s_ null, and every later call checks for that.
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return s_ != nullptr; }
    // Binding is skipped on a null statement, so chains can be written unconditionally. The
    // failure then surfaces at Step as the connection's error code.
    Stmt& Bind(int i, long long v) {
        if (s_) sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& Bind(int i, const std::string& v) {
        if (s_) sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step() { return s_ ? sqlite3_step(s_) : sqlite3_errcode(db_); }
    // True only when the statement finished. A statement that still returns rows counts as
    // failure.
    bool Run() { return Step() == SQLITE_DONE; }
    int Int(int col) const { return sqlite3_column_int(s_, col); }
    long long Int64(int col) const { return sqlite3_column_int64(s_, col); }
    // Copies the text, because SQLite's pointer stays valid only until the next step or reset.
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(s_, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    // Required between runs of a reused insert. Bindings are cleared too, so every run must bind
    // all parameters again.
    void Reset() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// The steps that bring a database from version n - 1 to n (index n - 1).
const char* const kMigrations[] = {
    // 1: the first layout.
    "CREATE TABLE progress(id INTEGER PRIMARY KEY CHECK(id = 1),"
    " experience INTEGER NOT NULL DEFAULT 0, title_prefix INTEGER NOT NULL DEFAULT 0,"
    " title_suffix INTEGER NOT NULL DEFAULT 0, last_finish_day INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO progress(id) VALUES(1);"
    "CREATE TABLE support(princess INTEGER PRIMARY KEY CHECK(princess BETWEEN 1 AND 7),"
    " points INTEGER NOT NULL);"
    "CREATE TABLE finished_scenarios(scenario INTEGER PRIMARY KEY);"
    "CREATE TABLE games(id INTEGER PRIMARY KEY AUTOINCREMENT, played_at TEXT NOT NULL,"
    " mode INTEGER NOT NULL, seats INTEGER NOT NULL, humans INTEGER NOT NULL,"
    " supply_set INTEGER NOT NULL, supply_name TEXT NOT NULL, place INTEGER NOT NULL,"
    " points INTEGER NOT NULL, princess INTEGER NOT NULL, rounds INTEGER NOT NULL,"
    " coin_average INTEGER NOT NULL, deck_count INTEGER NOT NULL, points_early INTEGER NOT NULL,"
    " points_middle INTEGER NOT NULL, points_late INTEGER NOT NULL, battle_log TEXT NOT NULL);"
    "CREATE TABLE card_uses(game INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE,"
    " card INTEGER NOT NULL, uses INTEGER NOT NULL, PRIMARY KEY(game, card));",
};
// Each schema version needs exactly one migration entry, so raising kSchemaVersion without adding
// a step does not compile.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == CProgressStore::kSchemaVersion);

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

CProgressStore::~CProgressStore() { Close(); }

void CProgressStore::Close() {
    // Also used after a failed sqlite3_open_v2, which can still hand back a handle that must be
    // released.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Always returns false, so callers can write `return Fail(...)`. Int-returning callers pair it
// with -1 through the comma operator.
bool CProgressStore::Fail(const char* what) {
    error_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
    return false;
}

// Every statement of `sql` in turn, each prepared and stepped to its end.
bool CProgressStore::Exec(const char* sql) {
    // sqlite3_prepare_v2 compiles one statement and reports where the next one starts. The loop
    // therefore runs multi-statement scripts such as a migration. Any rows produced are discarded.
    const char* rest = sql;
    while (rest && *rest) {
        sqlite3_stmt* s = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, rest, -1, &s, &tail) != SQLITE_OK) return Fail("prepare");
        int rc = SQLITE_DONE;
        // Text holding only whitespace or comments prepares to a null statement, which counts as
        // done.
        if (s) {
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            }
            sqlite3_finalize(s);
        }
        if (rc != SQLITE_DONE) return Fail("step");
        rest = tail;
    }
    return true;
}

int CProgressStore::OpenFile(const std::string& path) {
    Close();
    // Creates the file when it is missing, so a first run starts from an empty database at version
    // 0.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Fail("open");
        Close();
        return rc;
    }
    sqlite3_busy_timeout(db_, kBusyMillis);
    return SQLITE_OK;
}

int CProgressStore::Prepare() {
    // Taking the write lock at once shows a database another program holds.
    Stmt begin(db_, "BEGIN IMMEDIATE");
    // If BEGIN could not be prepared while the connection reports no error, SQLITE_OK is turned
    // into SQLITE_ERROR, so Open never mistakes that failure for success.
    int rc = begin.Ok() ? begin.Step() : sqlite3_errcode(db_);
    if (rc != SQLITE_DONE) {
        Fail("lock");
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    // Every failure after BEGIN rolls back, so a failed check or migration leaves the file as it
    // was.
    auto abandon = [this](int code) {
        Exec("ROLLBACK");
        return code;
    };
    {
        // Fails unless the first row is exactly "ok".
        Stmt check(db_, "PRAGMA quick_check");
        if (!check.Ok() || check.Step() != SQLITE_ROW || check.Text(0) != "ok") {
            Fail("integrity");
            return abandon(SQLITE_CORRUPT);
        }
    }
    // Created inside the locked transaction, so two programs cannot both create it.
    if (!Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) return abandon(SQLITE_ERROR);
    int version = 0;
    {
        // COALESCE gives 0 for an empty table, which is the case for a freshly created file and
        // makes Migrate run every step.
        Stmt v(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (!v.Ok() || v.Step() != SQLITE_ROW) {
            Fail("version");
            return abandon(SQLITE_CORRUPT);
        }
        version = v.Int(0);
    }
    if (version > kSchemaVersion) {
        error_ = "written by a newer version (" + std::to_string(version) + ")";
        return abandon(kNewerSchema);
    }
    // Any migration failure is reported as SQLITE_CORRUPT, so Open sets the file aside as damaged.
    if (version < kSchemaVersion && Migrate(version) != 0) return abandon(SQLITE_CORRUPT);
    if (!Exec("COMMIT")) return abandon(SQLITE_ERROR);
    Exec("PRAGMA foreign_keys = ON");
    return SQLITE_OK;
}

int CProgressStore::Migrate(int from) {
    // Runs steps from + 1 through kSchemaVersion. From 0 with kSchemaVersion 1, only
    // kMigrations[0] runs.
    for (int v = from + 1; v <= kSchemaVersion; ++v)
        if (!Exec(kMigrations[v - 1])) return -1;
    // Keeps the version table at a single row holding the new version.
    if (!Exec("DELETE FROM schema_version")) return -1;
    Stmt set(db_, "INSERT INTO schema_version(version) VALUES(?)");
    return set.Bind(1, kSchemaVersion).Run() ? 0 : (Fail("version"), -1);
}

int CProgressStore::RenameAside(const char* why, std::string* aside) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Produces path + "." + why + "-" + stamp, e.g. "progress.db.damaged-<stamp>". A name already
    // taken gets "-2", "-3" and so on, up to 999.
    std::string target = path_ + "." + why + "-" + stamp;
    for (int i = 2; Exists(target) && i < 1000; ++i) target = path_ + "." + why + "-" + stamp + "-" + std::to_string(i);
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        error_ = "cannot rename " + path_ + " aside";
        return -1;
    }
    // A journal left beside it belongs to the old file, never to the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (Exists(path_ + suffix)) std::rename((path_ + suffix).c_str(), (target + suffix).c_str());
    *aside = target;
    return 0;
}

// Returns 0 both for a normal open and for a fresh start after setting the old file aside. In the
// second case, *notice explains what happened. It returns -1 only when no usable database is open,
// and progress then goes unsaved.
int CProgressStore::Open(const std::string& path, std::string* notice) {
    path_ = path;
    error_.clear();
    int rc = OpenFile(path);
    if (rc == SQLITE_OK) rc = Prepare();
    if (rc == SQLITE_OK) return 0;

    // The failure code decides the suffix of the renamed file and the wording of the notice.
    const bool locked = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    const bool newer = rc == kNewerSchema;
    const char* why = locked ? "locked" : newer ? "newer" : "damaged";
    const std::string cause = error_;
    Close();
    std::string aside;
    // A missing file means the open itself failed. Nothing can be set aside, so no new file is
    // tried either.
    if (!Exists(path) || RenameAside(why, &aside) != 0) {
        if (notice)
            *notice = "戦績データを開けませんでした。\n今回の進行は保存されません。\n(" + path + ": " + cause + ")";
        return -1;
    }
    // The path is free again after the rename, so this creates an empty database and migrates it
    // from version 0.
    rc = OpenFile(path);
    if (rc == SQLITE_OK) rc = Prepare();
    if (rc != SQLITE_OK) {
        Close();
        if (notice) *notice = "戦績データを作れませんでした。\n今回の進行は保存されません。\n(" + path + ": " + error_ + ")";
        return -1;
    }
    if (notice) {
        const char* what = locked ? "他のプログラムが使用中の" : newer ? "新しい版のものだった" : "壊れていた";
        *notice = std::string("戦績データが") + what + "ため、新しく記録を始めます。\n元のファイルは次の名前で残してあります。\n" +
                  aside + "\n(" + cause + ")";
    }
    // Reports why the old file was set aside rather than the fresh open's empty error.
    error_ = cause;
    return 0;
}

int CProgressStore::Load(ProgressValues* out) {
    if (!db_) return -1;
    {
        Stmt s(db_, "SELECT experience, title_prefix, title_suffix, last_finish_day FROM progress WHERE id = 1");
        if (!s.Ok()) return Fail("load"), -1;
        // Without the progress row, the four values in *out are left as the caller set them.
        if (s.Step() == SQLITE_ROW) {
            out->ExperienceTotal = s.Int(0);
            out->TitlePrefix = s.Int(1);
            out->TitleSuffix = s.Int(2);
            out->LastFinishDay = s.Int(3);
        }
    }
    {
        Stmt s(db_, "SELECT princess, points FROM support");
        if (!s.Ok()) return Fail("load"), -1;
        int sum = 0;
        // Princesses without a row stay 0. Rows outside 1..7 are skipped, so SupportSum adds only
        // the seven stored slots.
        for (int& v : out->Support) v = 0;
        while (s.Step() == SQLITE_ROW) {
            const int p = s.Int(0);
            if (p >= 1 && p <= 7) out->Support[p - 1] = s.Int(1);
        }
        for (int v : out->Support) sum += v;
        out->SupportSum = sum;
    }
    {
        Stmt s(db_, "SELECT scenario FROM finished_scenarios");
        if (!s.Ok()) return Fail("load"), -1;
        // Scenario numbers outside the bitset's range are skipped.
        out->FinishedScenarios.reset();
        while (s.Step() == SQLITE_ROW) {
            const int i = s.Int(0);
            if (i >= 0 && i < static_cast<int>(out->FinishedScenarios.size())) out->FinishedScenarios.set(i);
        }
    }
    // The result of Load is the result of the statistics query, which also resets out->Stats
    // first.
    return Statistics(&out->Stats);
}

namespace {

// Expects to run inside the caller's transaction, so any false return is rolled back with the
// other writes.
bool WriteProgressRows(sqlite3* db, const ProgressValues& p) {
    Stmt up(db, "UPDATE progress SET experience = ?, title_prefix = ?, title_suffix = ?, last_finish_day = ? WHERE id = 1");
    if (!up.Bind(1, p.ExperienceTotal).Bind(2, p.TitlePrefix).Bind(3, p.TitleSuffix).Bind(4, p.LastFinishDay).Run())
        return false;
    Stmt sup(db, "INSERT OR REPLACE INTO support(princess, points) VALUES(?, ?)");
    // Writes all seven princesses every time, replacing any existing row for each one.
    for (int i = 0; i < 7; ++i) {
        if (!sup.Bind(1, i + 1).Bind(2, p.Support[i]).Run()) return false;
        sup.Reset();
    }
    // Rewrites the finished set completely, so a bit cleared in p also disappears from the table.
    Stmt clear(db, "DELETE FROM finished_scenarios");
    if (!clear.Run()) return false;
    Stmt fin(db, "INSERT INTO finished_scenarios(scenario) VALUES(?)");
    for (std::size_t i = 0; i < p.FinishedScenarios.size(); ++i) {
        if (!p.FinishedScenarios.test(i)) continue;
        if (!fin.Bind(1, static_cast<long long>(i)).Run()) return false;
        fin.Reset();
    }
    return true;
}

}  // namespace

int CProgressStore::SaveProgress(const ProgressValues& p) {
    if (!db_) return -1;
    // BEGIN IMMEDIATE waits up to kBusyMillis for another writer and then fails without changing
    // anything.
    if (!Exec("BEGIN IMMEDIATE")) return -1;
    if (!WriteProgressRows(db_, p)) {
        Fail("save progress");
        Exec("ROLLBACK");
        return -1;
    }
    // A failed COMMIT is rolled back and reported as -1.
    return Exec("COMMIT") ? 0 : (Exec("ROLLBACK"), -1);
}

int CProgressStore::AddGame(GameRow* g, const ProgressValues& p) {
    if (!db_) return -1;
    // Inserts the game, its card uses and the progress rows in one transaction, so a failure in
    // any of them keeps none.
    if (!Exec("BEGIN IMMEDIATE")) return -1;
    auto fail = [this](const char* what) {
        Fail(what);
        Exec("ROLLBACK");
        return -1;
    };
    Stmt ins(db_,
             "INSERT INTO games(played_at, mode, seats, humans, supply_set, supply_name, place, points, princess,"
             " rounds, coin_average, deck_count, points_early, points_middle, points_late, battle_log)"
             " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ins.Bind(1, g->PlayedAt).Bind(2, g->Mode).Bind(3, g->Seats).Bind(4, g->Humans).Bind(5, g->SupplySet);
    ins.Bind(6, g->SupplyName).Bind(7, g->Place).Bind(8, g->Points).Bind(9, g->Princess).Bind(10, g->Rounds);
    ins.Bind(11, g->CoinAverage).Bind(12, g->DeckCount);
    // PhasePoints fill parameters 13 onward, one per PLAYPHASE. The column list holds the three
    // phase columns before battle_log at 16.
    for (int i = 0; i < PLAYPHASE::COUNT; ++i) ins.Bind(13 + i, g->PhasePoints[i]);
    ins.Bind(16, g->BattleLog);
    if (!ins.Run()) return fail("add game");
    // Hands the new row id back to the caller and links the card-use rows to the game.
    g->Id = sqlite3_last_insert_rowid(db_);
    Stmt use(db_, "INSERT OR REPLACE INTO card_uses(game, card, uses) VALUES(?, ?, ?)");
    for (const auto& [card, uses] : g->CardUses) {
        // Cards with no positive use count get no row.
        if (uses <= 0) continue;
        if (!use.Bind(1, g->Id).Bind(2, card).Bind(3, uses).Run()) return fail("add card uses");
        use.Reset();
    }
    if (!WriteProgressRows(db_, p)) return fail("save progress");
    return Exec("COMMIT") ? 0 : (Exec("ROLLBACK"), -1);
}

int CProgressStore::Statistics(RecordStatistics* out) {
    *out = RecordStatistics{};
    if (!db_) return -1;
    {
        // Computes one row per mode. Comparisons count as 1 in SUM, so SUM(place = 1) is the
        // number of wins. The last column counts the non-local human seats of each game, never
        // below 0.
        Stmt s(db_,
               "SELECT mode, COUNT(*), SUM(place = 1), SUM(place = 2), SUM(place = 3), SUM(place = 4), SUM(points),"
               " SUM(rounds), SUM(coin_average), SUM(deck_count), SUM(MAX(humans - 1, 0)) FROM games GROUP BY mode");
        if (!s.Ok()) return Fail("statistics"), -1;
        while (s.Step() == SQLITE_ROW) {
            const int mode = s.Int(0);
            // Modes outside 0..GAMEMODE::COUNT - 1 are skipped.
            if (mode < 0 || mode >= GAMEMODE::COUNT) continue;
            RecordStatistics::Category& c = out->Categories[mode];
            c.Games = s.Int(1);
            for (int i = 0; i < 4; ++i) c.Places[i] = s.Int(2 + i);
            // Sums in column order: points, rounds, coin average, deck count, then other humans.
            for (int i = 0; i < 5; ++i) c.Sums[i] = s.Int(6 + i);
        }
    }
    {
        // A stretch counts for the games that reached its first round.
        Stmt s(db_,
               "SELECT SUM(points_early), COUNT(*), SUM(CASE WHEN rounds >= ? THEN points_middle ELSE 0 END),"
               " SUM(rounds >= ?), SUM(CASE WHEN rounds >= ? THEN points_late ELSE 0 END), SUM(rounds >= ?) FROM games");
        // The early stretch counts every game. The middle and late stretches count only games with
        // at least PLAYPHASE::kFirstRoundOf[1] or [2] rounds, so a short game does not pull their
        // averages down.
        s.Bind(1, PLAYPHASE::kFirstRoundOf[1]).Bind(2, PLAYPHASE::kFirstRoundOf[1]);
        s.Bind(3, PLAYPHASE::kFirstRoundOf[2]).Bind(4, PLAYPHASE::kFirstRoundOf[2]);
        if (!s.Ok() || s.Step() != SQLITE_ROW) return Fail("play style"), -1;
        // Each pair is (point total, game count). On an empty table, SUM yields NULL, which reads
        // as 0.
        for (int i = 0; i < PLAYPHASE::COUNT; ++i) out->Style[i] = {s.Int(2 * i), s.Int(2 * i + 1)};
    }
    {
        // Returns cards by total uses across all games, most used first, with ties in card-id
        // order.
        Stmt s(db_, "SELECT card, SUM(uses) FROM card_uses GROUP BY card ORDER BY SUM(uses) DESC, card");
        if (!s.Ok()) return Fail("card uses"), -1;
        while (s.Step() == SQLITE_ROW) out->CardUsage.emplace_back(s.Int(0), s.Int(1));
    }
    return 0;
}

int CProgressStore::RecentGames(int limit, std::vector<GameRow>* out) {
    out->clear();
    if (!db_) return -1;
    // Returns the newest games first, ordered by id.
    Stmt s(db_,
           "SELECT id, played_at, mode, seats, humans, supply_set, supply_name, place, points, princess, rounds,"
           " coin_average, deck_count, points_early, points_middle, points_late, battle_log"
           " FROM games ORDER BY id DESC LIMIT ?");
    if (!s.Ok()) return Fail("recent games"), -1;
    // SQLite treats a negative LIMIT as no limit.
    s.Bind(1, limit);
    while (s.Step() == SQLITE_ROW) {
        GameRow g;
        g.Id = s.Int64(0);
        g.PlayedAt = s.Text(1);
        g.Mode = s.Int(2);
        g.Seats = s.Int(3);
        g.Humans = s.Int(4);
        g.SupplySet = s.Int(5);
        g.SupplyName = s.Text(6);
        g.Place = s.Int(7);
        g.Points = s.Int(8);
        g.Princess = s.Int(9);
        g.Rounds = s.Int(10);
        g.CoinAverage = s.Int(11);
        g.DeckCount = s.Int(12);
        for (int i = 0; i < PLAYPHASE::COUNT; ++i) g.PhasePoints[i] = s.Int(13 + i);
        g.BattleLog = s.Text(16);
        out->push_back(std::move(g));
    }
    return 0;
}

int CProgressStore::FavouritePrincess() {
    if (!db_) return 0;
    Stmt s(db_,
           "SELECT princess FROM games WHERE princess > 0 GROUP BY princess ORDER BY COUNT(*) DESC, MAX(id) DESC"
           " LIMIT 1");
    // Picks the princess backed in the most games. On a tie, the one whose latest game is newest
    // wins. Returns 0 when no game has a princess.
    return s.Ok() && s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

double AveragePlacing(const RecordStatistics::Category& c) {
    // Example: one win and one third place give (1 + 3) / 2 = 2.0. Games without any play give
    // 0.0.
    if (c.Games <= 0) return 0.0;
    return (1.0 * c.Places[0] + 2.0 * c.Places[1] + 3.0 * c.Places[2] + 4.0 * c.Places[3]) / c.Games;
}

int PlayStyleOf(const RecordStatistics::StylePair pairs[PLAYPHASE::COUNT]) {
    double a[PLAYPHASE::COUNT];
    for (int i = 0; i < PLAYPHASE::COUNT; ++i)
        a[i] = pairs[i].Count > 0 ? static_cast<double>(pairs[i].Total) / pairs[i].Count : 0.0;
    // The first stretch wins only by a strict margin over both others. Ties go to the later
    // stretch. Averages {10, 10, 5} give 1.
    if (a[0] > a[1] && a[0] > a[2]) return 0;
    if (a[1] > a[2]) return 1;
    return 2;
}

const char* PlayStyleText(int style) {
    switch (style) {
    case 0: return "速攻型";
    case 1: return "中速型";
    // Any style other than 0 or 1 gives the third text.
    default: return "追い込み型";
    }
}

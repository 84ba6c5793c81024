#pragma once
// The player's progress that lasts from one run to the next: a SQLite
// database in the game folder beside the save file. It keeps the experience
// total, the princesses' support points, the finished campaign scenarios and
// the day of the last finish, the chosen title, one row per finished game and
// how often each card was used in it.
//
// The schema is created and brought up to date by the code (table
// schema_version). Every statement is prepared with bound values. A database
// that is damaged, of an unknown newer version or locked by another program
// is renamed aside (the old file is kept, with a suffix that tells why and
// when) and a fresh one is started; Open reports that in its notice.
#include <string>
#include <utility>
#include <vector>

#include "app/SaveData.h"

struct sqlite3;

// How a game was played; also the category of the records screen.
namespace GAMEMODE {
enum : int { OFFLINE = 0, LAN = 1, INTERNET_FREE = 2, INTERNET_RANKED = 3, COUNT = 4 };
}  // namespace GAMEMODE

// Rounds 1..8, 9..16 and 17 on: the three stretches of a game whose points
// tell the play style.
namespace PLAYPHASE {
constexpr int COUNT = 3;
constexpr int kFirstRoundOf[COUNT] = {1, 9, 17};
// The stretch of a round (0..2).
inline int Of(int round) { return round >= 17 ? 2 : round >= 9 ? 1 : 0; }
}  // namespace PLAYPHASE

// One finished game, as seen by this machine's player.
struct GameRow {
    long long Id = 0;                // assigned by the store
    std::string PlayedAt;            // "YYYY-MM-DD HH:MM" (local time)
    int Mode = GAMEMODE::OFFLINE;
    int Seats = 0;                   // players in the game
    int Humans = 0;                  // of them not computer players
    int SupplySet = 0;
    std::string SupplyName;          // UTF-8
    int Place = 0;                   // 1..4
    int Points = 0;                  // succession points at the end
    int Princess = 0;                // card id of the backed princess, 0 none
    int Rounds = 0;
    int CoinAverage = 0;             // coins per card x 100 at the end
    int DeckCount = 0;               // cards owned at the end
    int PhasePoints[PLAYPHASE::COUNT] = {};  // points gained in each stretch
    std::string BattleLog;           // the battle log file, relative to the game folder
    std::vector<std::pair<int, int>> CardUses;  // (card id, uses) of this player
};

class CProgressStore {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "MopsyProgress.db";

    CProgressStore() = default;
    ~CProgressStore();
    CProgressStore(const CProgressStore&) = delete;
    CProgressStore& operator=(const CProgressStore&) = delete;

    // Opens (or creates) the database at `path`. 0 when a usable database is
    // open: the old one, or a fresh one after the old was renamed aside, in
    // which case *notice (UTF-8) says what happened and where the old file
    // went. -1 when not even a fresh database could be made (*notice says why;
    // the game then keeps its progress for the run only).
    int Open(const std::string& path, std::string* notice);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& LastError() const { return error_; }

    // Fills experience, support points and their sum, finished scenarios,
    // the last finish day, the chosen title and the statistics block. 0 or -1.
    int Load(ProgressValues* out);
    // Writes the progress values (not the games). 0 or -1.
    int SaveProgress(const ProgressValues& p);
    // One transaction: the game, its card uses and the progress values. 0 or -1.
    int AddGame(GameRow* game, const ProgressValues& p);
    // The statistics block: per mode the games, places and sums, the
    // play-style pairs and the card uses over all games.
    int Statistics(RecordStatistics* out);
    // The last `limit` games, newest first (card uses not filled).
    int RecentGames(int limit, std::vector<GameRow>* out);
    // The princess (card id) backed in most games, 0 when none was.
    int FavouritePrincess();

private:
    int OpenFile(const std::string& path);
    int Prepare();          // lock check, integrity, schema; 0, or the SQLite code of the failure
    int Migrate(int from);
    bool Exec(const char* sql);
    int RenameAside(const char* why, std::string* aside);
    bool Fail(const char* what);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string error_;
};

// The average placing of a category (0 when it has no game).
double AveragePlacing(const RecordStatistics::Category& c);
// 0 "速攻型" when the first stretch scores best, else 1 "中速型" when the
// second beats the third, else 2 "追い込み型".
int PlayStyleOf(const RecordStatistics::StylePair pairs[PLAYPHASE::COUNT]);
const char* PlayStyleText(int style);

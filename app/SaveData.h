#pragma once
// The save data: the account record (the only part written to the save file),
// the progress values of the run, the four player result records of the
// current game, the last matchmaking result with the game id, the game record
// and the room list of the matching service. One static object, created zero.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The account record, byte for byte as in "MopsyMemory.dat": 32-bit
// little-endian integers, zero-terminated CP932 texts in fixed fields.
struct AccountRecord {
    std::int32_t AccountPresent;   // 1 once an account was registered or entered
    char PlayerName[32];           // display name (CP932)
    char Account[128];             // mail address (CP932)
    char Password[32];             // kept in memory only; the file gets zeros
    std::int32_t UserId;           // "user_id"
    std::int32_t rank_id;
    char rank_name[16];            // CP932
    std::int32_t exp;              // rate numerator at the last login
    std::int32_t wins;
    std::int32_t next_exp;         // rate denominator at the last login
    std::int32_t demotion_count;
    char title[64];                // CP932; the service's "null" is stored as "無名の従者"
    std::int32_t AskGuestRole;     // 1 when the last matchmaking found our port unreachable
};
static_assert(sizeof(AccountRecord) == 304, "the save file is exactly 304 bytes");
static_assert(offsetof(AccountRecord, PlayerName) == 4);
static_assert(offsetof(AccountRecord, Account) == 36);
static_assert(offsetof(AccountRecord, Password) == 164);
static_assert(offsetof(AccountRecord, UserId) == 196);
static_assert(offsetof(AccountRecord, rank_id) == 200);
static_assert(offsetof(AccountRecord, rank_name) == 204);
static_assert(offsetof(AccountRecord, exp) == 220);
static_assert(offsetof(AccountRecord, wins) == 224);
static_assert(offsetof(AccountRecord, next_exp) == 228);
static_assert(offsetof(AccountRecord, demotion_count) == 232);
static_assert(offsetof(AccountRecord, title) == 236);
static_assert(offsetof(AccountRecord, AskGuestRole) == 300);

// Statistics block read by the records screen, filled from the progress
// store (record/ProgressStore.h); zero and empty without one.
struct RecordStatistics {
    // Categories: offline against computers, local network, Internet free
    // room, Internet ranked (GAMEMODE in record/ProgressStore.h).
    struct Category {
        int Games;
        int Places[4];             // first .. fourth places
        // Sums shown as averages over Games: SUM_POINTS .. SUM_HUMANS.
        enum : int { SUM_POINTS = 0, SUM_ROUNDS = 1, SUM_COIN_X100 = 2, SUM_DECK = 3, SUM_OPPONENTS = 4 };
        int Sums[5];
    };
    // Points gained in rounds 1..8, 9..16 and 17 on (Total) over the games
    // that reached that stretch (Count).
    struct StylePair {
        int Total;
        int Count;
    };
    Category Categories[4];
    StylePair Style[3];
    std::vector<std::pair<int, int>> CardUsage;  // (card id, use count)
};

// Progress values: kept in the progress store between runs.
struct ProgressValues {
    int ExperienceTotal = 0;
    int Support[7] = {};           // princesses P01..P07
    int SupportSum = 0;
    std::bitset<256> FinishedScenarios;  // by campaign master index
    int TitlePrefix = 0, TitleSuffix = 0;  // 0: "無名の" and "従者"
    int LastFinishDay = 0;
    int CurrentRank = 0;
    int CurrentRateNumerator = 0;
    int CurrentRateDenominator = 0;
    int CurrentWins = 0;
    int CurrentDemotionCount = 0;
    RecordStatistics Stats{};
};

// Statistics over a player's Hand, Used, Deck, Discard and kept cards.
struct PileStatistics {
    int deck_count = 0;
    int action_count = 0;          // type 0x10
    int attack_count = 0;          // type 0x20
    int defense_count = 0;         // type 0x40
    int field_count = 0;           // type 0x2
    int inheritance_count = 0;     // type 0x4
    int curse_count = 0;           // type 0x8
    int coin_average = 0;          // sum of positive value 11 x 100 / deck_count
    int inner_inheritance_point = 0;
};

// Result record of one seat (record k is player number k + 1). Field names
// are the keys of the result report.
struct PlayerResultRecord {
    int card_set_id = 0;
    int user_id = 0;
    int rank = 0;                  // 1..4; 0 for a computer player
    int order = 0;
    int princess = 0;
    std::vector<int> supply, deck, territory, outside, looted;
    // At backing a princess.
    int sup_deck_count = 0, sup_action_count = 0, sup_attack_count = 0, sup_defense_count = 0;
    int sup_field_count = 0, sup_inheritance_count = 0, sup_curse_count = 0, sup_coin_average = 0;
    int sup_inner_inheritance_point = 0;
    int sup_points = 0;            // succession points at backing (not reported)
    // At the end of the game.
    int end_deck_count = 0, end_action_count = 0, end_attack_count = 0, end_defense_count = 0;
    int end_field_count = 0, end_inheritance_count = 0, end_curse_count = 0, end_coin_average = 0;
    int end_inner_inheritance_point = 0, end_inheritance_point = 0;
    // During the game.
    int buy_count = 0, draw_count = 0, reshuffle_count = 0, keep_count = 0;
    int use_attack_count = 0, use_defense_count = 0;
    int buy_inheritance_turn = 0, supporting_turn = 0, coronation_turn = 0, end_turn = 0;
};

// What the last matchmaking returned.
struct MatchRecord {
    int Guest = 0;                 // 1 when the service made this machine a guest
    int MatchId = 0;
    int HostIp[4] = {};
    int HostPort = 0;
    int Remain = 0;
    int CardSetId = 0;
    int Common[10] = {};           // "common1" .. "common10"
    int UsedCount = 0;
    char CardSetName[64] = {};     // CP932
    int Timers[4] = {};            // player, window, add-draw, add-dialog
};

// Game record: header and numbered entries, written out as the battle log
// (record/GameRecord.h). Fixed fields hold CP932.
struct GameRecordHeader {
    char PlayerNames[4][16] = {};  // zero-terminated; an empty name is an empty seat
    char SupplyName[64] = {};      // supply set name
    int Market[10] = {};           // the ten market card ids
    int StartTime = 0;             // seconds, from the run time's clock
};
static_assert(sizeof(GameRecordHeader) == 4 * 16 + 64 + 10 * 4 + 4);
struct GameRecordEntry {
    // 32 turn start; 10001 princess backed; 10002 card laid in the domain;
    // 10003 card kept; 10004 card recalled; 10005 deck card discarded; the
    // effect event's kind for lines of card effects; -1 other lines.
    int Code = -1;
    int CardId = 0;                // 1..999 shown with the line; 0 or -1 none; 9001 in a new round's turn start
    int Player = 0;                // player number of the line
    char Text[64] = {};            // zero-terminated, at most 63 bytes
};
static_assert(sizeof(GameRecordEntry) == 3 * 4 + 64);
struct GameRecord {
    GameRecordHeader Header;
    std::vector<GameRecordEntry> Entries;
};

// Room list of the matching service: one map of key text to value text per room.
struct RoomList {
    bool Valid = false;
    std::vector<std::map<std::string, std::string>> Rooms;
};

constexpr const char* kGameIdNotRegistered = "NOT REGISTERED";
constexpr const char* kSaveFileName = "MopsyMemory.dat";
constexpr std::size_t kSaveFileSize = 304;

class CSaveData {
public:
    AccountRecord Account{};
    ProgressValues Progress{};
    PlayerResultRecord Results[4];
    MatchRecord Match{};
    char GameId[64] = {};
    GameRecord Record;
    RoomList Rooms;

    // The 304 bytes written to the save file (the password field is zero).
    void SerializeAccount(unsigned char out[kSaveFileSize]) const;
    // Writes the save file into dir ("" = the current directory). 0 or -1.
    int WriteSaveFile(const std::string& dir = "");
    void ClearProgress();
    void ResetResultRecords();
};

// The save data of the game bound to this thread (rules/Game.h: a
// simulated game keeps its own), else the player's.
CSaveData& Save();
CSaveData* BindSave(CSaveData* save);

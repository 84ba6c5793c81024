#pragma once
// The game record of the current game (header and numbered entries, kept in
// the save data as Save().Record) and the battle log file written from it at
// the end of every game and whenever an internal error is reported.
//
// Texts given to these functions are UTF-8; the record stores CP932 in its
// fixed fields, cut at character boundaries.
#include <array>
#include <cstddef>
#include <string>

#include "app/SaveData.h"

namespace gamerecord {

// Entry codes. Lines written by card effects carry the effect event's kind.
constexpr int kCodeOther = -1;
constexpr int kCodeTurnStart = 32;          // "%sのターンになりました。"
constexpr int kCodePrincessBacked = 10001;  // "%sを擁立しました！" (card id: the princess)
constexpr int kCodeDomainSet = 10002;       // "%sを直轄地にセットしました。現在の継承点：%d"
constexpr int kCodeKept = 10003;            // "カードをキープしました。"
constexpr int kCodeRecalled = 10004;        // "カードをリコールしました。"
constexpr int kCodeDeckDiscarded = 10005;   // "%sの山札のカードが捨て札になりました。"
// Card id of a turn-start entry that opens a new round (the first player's turn).
constexpr int kNewRoundMark = 9001;

constexpr std::size_t kNameBytes = 16;      // player name field (CP932, terminator included)
constexpr std::size_t kSupplyNameBytes = 64;
constexpr std::size_t kTextBytes = 64;      // entry text field: at most 63 bytes
constexpr int kMaxSeries = 9999;            // highest series number of a day's battle log

}  // namespace gamerecord

// The record of the current game (the save data's).
GameRecord& CurrentRecord();

// Game start: fills the header (names cut to 15 CP932 bytes, the supply set
// name to 63; an empty name is an empty seat and is not printed) and empties
// the entry list. startTime: seconds from the run time's clock. Returns 0.
int RecordGameStart(const std::string& supplyName, const int market[10],
                    const std::array<std::string, 4>& names, int startTime);

// Appends an entry: the text is formatted (at most 1023 bytes) and its CP932
// form cut to 63 bytes without splitting a character. Returns 0, or -1 when
// the format failed (nothing is appended).
int RecordLine(int code, int cardId, int player, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The turn-start line "%sのターンになりました。" (code 32; card id 9001 when
// it opens a new round, else 0).
int RecordTurnStart(int player, const std::string& playerName, bool newRound);

// Switches recording off and on (simulations that need no record); while off,
// RecordLine appends nothing. On by default.
void SetRecordEnabled(bool on);
bool RecordEnabled();

// Name of a card id as printed in the battle log ("[%s] "), UTF-8. Set once
// the card master is loaded; without it, or for an unknown id, the id's
// number is printed.
using CardNameLookup = std::string (*)(int cardId);
void SetCardNameLookup(CardNameLookup lookup);

// The battle log text of a record, dated year/month/day: CP932 with CR LF
// line ends, exactly as written to the file.
std::string BattleLogText(const GameRecord& record, int year, int month, int day);

// "<dir>/BattleLog_YYYYMMDD_NN.txt" for series number i ("%02d", so 100 and
// above print in full).
std::string BattleLogFileName(const std::string& dir, int year, int month, int day, int i);
// The first name of the day's series (i = 1 .. 9999) that does not exist yet;
// -1 when all 9999 exist (nothing is ever overwritten).
int NextBattleLogName(const std::string& dir, int year, int month, int day, std::string* path);

// Writes the current record into the folder "Log" (created when missing),
// dated today. A file that cannot be created shows the warning
// "棋譜を保存できませんでした。\nLogフォルダが存在するかご確認下さい。" and
// returns -1; the game goes on. *writtenPath receives the file name.
int WriteBattleLog(std::string* writtenPath = nullptr);
// The file WriteBattleLog wrote last on this thread ("" before the first).
const std::string& LastBattleLogPath();
// The same into any folder with a given date (tests, tools).
int WriteBattleLogTo(const GameRecord& record, const std::string& dir, int year, int month, int day,
                     std::string* writtenPath = nullptr);

// Reads a battle log file back into a record: the player names, the supply
// set name, the market and every entry with its card (by name, through the
// card name lookup) and its turn starts. The player numbers of the entries
// are not in the file (0). 0, or -1 with *error when the file cannot be read
// or is not a battle log.
int ReadBattleLog(const std::string& path, GameRecord* out, std::string* error);
// The same from the text of a file (CP932, CR LF or LF).
int ParseBattleLog(const std::string& text, GameRecord* out, std::string* error);

// Registers WriteBattleLog as the battle log writer of ReportFatal. Called
// once at start-up.
void InstallBattleLogWriter();

/*
 * Keeps the running game record in the save data, turns it into a CP932 battle log text, writes
 * that text to the first free dated file name, and reads such a file back. RecordGameStart resets
 * the header and entries. RecordLine then appends formatted, length-capped entries while recording
 * is on for the calling thread. BattleLogText renders header and entries, and WriteBattleLogTo
 * picks a name with NextBattleLogName and creates it exclusively. ParseBattleLog reverses the text
 * layout. It maps printed card names back to ids through the same lookup that BattleLogText used
 * to print them.
 */
#include "record/GameRecord.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/ErrorReport.h"
#include "platform/Clock.h"
#include "util/Sjis.h"

namespace {

// Each thread starts with recording on, so switching it off affects only the thread that calls
// SetRecordEnabled.
thread_local bool g_recordEnabled = true;   // a simulation turns it off on its own threads
// Shared by all threads. When it is null, card ids are printed as numbers and no name can be read
// back.
CardNameLookup g_cardName = nullptr;

constexpr const char* kLogFolder = "Log";
// Upper bound of one formatted line. vsnprintf truncates anything longer.
constexpr std::size_t kFormatBytes = 1024;
// A 63-byte CP932 text is at most 63 characters of at most 4 UTF-8 bytes.
constexpr std::size_t kConvertBytes = 256;

// Length of the head of s[0..n) that ends on a UTF-8 character boundary.
std::size_t Utf8Head(const char* s, std::size_t n) {
    // Walks back over trailing continuation bytes (10xxxxxx) to the last lead byte. It keeps that
    // character only if all of its bytes are present. Example: n = 5, s[3] = 0xE3, s[4] = 0x81.
    // Then i stops at 4 and need is 3, but only 2 bytes remain, so the result is 3.
    std::size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    // Only continuation bytes, with no lead byte to judge by: the head is kept whole.
    if (i == 0) return n;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    if (lead < 0x80) return n;
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return n - (i - 1) >= need ? n : i - 1;
}

// Appends a zero-terminated CP932 field (at most size bytes) as it is.
void PutField(std::string* out, const char* field, std::size_t size) {
    // strnlen stops at size, so a field that fills its whole array without a terminator is still
    // read within bounds.
    out->append(field, strnlen(field, size));
}

void PutUtf8(std::string* out, const std::string& utf8) { out->append(sjis::FromUtf8(utf8)); }

void PutCardName(std::string* out, int id) {
    out->push_back('[');
    std::string name;
    if (g_cardName) name = g_cardName(id);
    // No lookup, or an empty name: the id itself is printed, e.g. "[123] ".
    if (name.empty()) name = std::to_string(id);
    PutUtf8(out, name);
    out->append("] ");
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Adapts WriteBattleLog to a no-argument callback. A default argument does not let its address
// serve as a pointer to a function with no parameters.
void WriteCurrentLog() { WriteBattleLog(); }

}  // namespace

GameRecord& CurrentRecord() { return Save().Record; }

void SetRecordEnabled(bool on) { g_recordEnabled = on; }
bool RecordEnabled() { return g_recordEnabled; }
void SetCardNameLookup(CardNameLookup lookup) { g_cardName = lookup; }

int RecordGameStart(const std::string& supplyName, const int market[10],
                    const std::array<std::string, 4>& names, int startTime) {
    GameRecord& rec = CurrentRecord();
    // Clears all header fields from the previous game before the new ones are filled in.
    rec.Header = GameRecordHeader{};
    for (int i = 0; i < 4; ++i)
        sjis::ToField(names[i], rec.Header.PlayerNames[i], sizeof rec.Header.PlayerNames[i]);
    sjis::ToField(supplyName, rec.Header.SupplyName, sizeof rec.Header.SupplyName);
    // A null market leaves the ten entries as the reset header holds them.
    if (market)
        for (int i = 0; i < 10; ++i) rec.Header.Market[i] = market[i];
    rec.Header.StartTime = startTime;
    rec.Entries.clear();
    // Only ever grows the capacity, so a long earlier game's allocation is kept.
    if (rec.Entries.capacity() < 1024) rec.Entries.reserve(1024);
    return 0;
}

int RecordLine(int code, int cardId, int player, const char* fmt, ...) {
    // Counts as success, so callers do not need to check the switch.
    if (!g_recordEnabled) return 0;
    char buf[kFormatBytes];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return -1;
    // vsnprintf returns the full length even when it truncated, so the length is clamped to what
    // the buffer holds, minus the terminator.
    std::size_t len = static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1;
    // Cuts the UTF-8 before conversion, and Utf8Head then backs off so the cut never leaves half a
    // character for sjis::ToField.
    if (len > kConvertBytes) len = kConvertBytes;
    len = Utf8Head(buf, len);
    GameRecordEntry e;
    e.Code = code;
    e.CardId = cardId;
    e.Player = player;
    sjis::ToField(std::string(buf, len), e.Text, sizeof e.Text);
    CurrentRecord().Entries.push_back(e);
    return 0;
}

int RecordTurnStart(int player, const std::string& playerName, bool newRound) {
    return RecordLine(gamerecord::kCodeTurnStart, newRound ? gamerecord::kNewRoundMark : 0, player,
                      "%sのターンになりました。", playerName.c_str());
}

std::string BattleLogText(const GameRecord& record, int year, int month, int day) {
    std::string t;  // CP932 with "\n"; line ends become CR LF at the end
    t.reserve(256 + record.Entries.size() * 96);
    char line[128];
    const GameRecordHeader& h = record.Header;

    std::snprintf(line, sizeof line, "棋譜　%04d年%02d月%02d日\n\n", year, month, day);
    PutUtf8(&t, line);
    PutUtf8(&t, "プレイヤー：\n");
    // An empty first byte marks an empty seat, which prints no line.
    for (const auto& name : h.PlayerNames) {
        if (name[0] == '\0') continue;
        PutUtf8(&t, "　");
        PutField(&t, name, sizeof name);
        t.push_back('\n');
    }
    t.push_back('\n');

    PutUtf8(&t, "使用サプライ：");
    PutField(&t, h.SupplyName, sizeof h.SupplyName);
    t.push_back('\n');
    PutUtf8(&t, "　　");
    // Prints the ten market cards on two lines, breaking after the fifth card (index 4).
    for (int i = 0; i < 10; ++i) {
        PutCardName(&t, h.Market[i]);
        if (i == 4) t.push_back('\n');
    }
    t.append("\n\n");

    int turn = 0;
    for (const GameRecordEntry& e : record.Entries) {
        if (e.Code == gamerecord::kCodeTurnStart) {
            // Only round-opening entries advance the counter. A round of four turns gives one "=
            // Turn NN" banner followed by three dashed separators.
            if (e.CardId == gamerecord::kNewRoundMark) {
                std::snprintf(line, sizeof line,
                              "\n= Turn %02d ====================================================\n\n", ++turn);
                t.append(line);
            } else {
                t.append("--------------------------------------------------------\n");
            }
        }
        // Only ids 1..999 get a card prefix, so the turn-start values 0 and 9001 stored in CardId
        // are never printed as cards.
        if (e.CardId >= 1 && e.CardId <= 999) PutCardName(&t, e.CardId);
        PutField(&t, e.Text, sizeof e.Text);
        t.push_back('\n');
    }

    // Text-mode line ends. A CP932 trail byte is never 0x0A, so every LF is one.
    std::string out;
    out.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string BattleLogFileName(const std::string& dir, int year, int month, int day, int i) {
    char name[64];
    // Fits easily in 64 bytes, since every field prints its full width or more.
    std::snprintf(name, sizeof name, "BattleLog_%04d%02d%02d_%02d.txt", year, month, day, i);
    return dir.empty() ? std::string(name) : dir + "/" + name;
}

int NextBattleLogName(const std::string& dir, int year, int month, int day, std::string* path) {
    for (int i = 1; i <= gamerecord::kMaxSeries; ++i) {
        std::string p = BattleLogFileName(dir, year, month, day, i);
        // Probes names in order with stat. For a day with files _01 to _03, the result is _04.
        // Every call costs one probe per existing file.
        if (!Exists(p)) {
            if (path) *path = std::move(p);
            return 0;
        }
    }
    return -1;
}

int WriteBattleLogTo(const GameRecord& record, const std::string& dir, int year, int month, int day,
                     std::string* writtenPath) {
    if (!dir.empty()) {
        std::error_code ec;
        // Failure is ignored here. A folder that still does not exist makes the exclusive open
        // below fail, which shows the warning.
        std::filesystem::create_directories(dir, ec);
    }
    std::string path;
    std::FILE* f = nullptr;
    // "wx" never replaces a file that appeared since the check.
    if (NextBattleLogName(dir, year, month, day, &path) == 0) f = std::fopen(path.c_str(), "wxb");
    if (!f) {
        WarnBox("棋譜を保存できませんでした。\nLogフォルダが存在するかご確認下さい。");
        return -1;
    }
    // Built only after a file name was secured, so an unwritable folder costs no rendering.
    const std::string text = BattleLogText(record, year, month, day);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        WarnBox("棋譜を保存できませんでした。\nLogフォルダが存在するかご確認下さい。");
        return -1;
    }
    if (writtenPath) *writtenPath = path;
    return 0;
}

namespace {
thread_local std::string g_lastLog;   // the battle log written last on this thread
}  // namespace

// Uses today's date from the platform clock and the save data's record.
int WriteBattleLog(std::string* writtenPath) {
    plat::DateData d{};
    plat::GetDateTime(&d);
    std::string path;
    const int rc = WriteBattleLogTo(CurrentRecord(), kLogFolder, d.Year, d.Mon, d.Day, &path);
    // The last path is updated only on success. On failure, *writtenPath receives the empty path,
    // since WriteBattleLogTo did not set it.
    if (rc == 0) g_lastLog = path;
    if (writtenPath) *writtenPath = path;
    return rc;
}

const std::string& LastBattleLogPath() { return g_lastLog; }

// Calling this again only registers the same writer again.
void InstallBattleLogWriter() { SetBattleLogWriter(&WriteCurrentLog); }

namespace {

// Card names as the battle log prints them, by id (from the card name lookup).
using NameTable = std::vector<std::string>;
// Index 0 stays empty, and ids 1..999 match the range that BattleLogText prints as cards.
NameTable CardNames() {
    NameTable names(1000);
    if (g_cardName)
        for (int id = 1; id < 1000; ++id) names[id] = g_cardName(id);
    return names;
}

// The card id of a name, 0 when none.
int CardIdOfName(const NameTable& names, const std::string& name) {
    // Empty names never match, so a card that was printed as its bare number reads back as 0. With
    // duplicate names, the lowest id wins.
    for (int id = 1; id < static_cast<int>(names.size()); ++id)
        if (!names[id].empty() && names[id] == name) return id;
    return 0;
}

bool StartsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

// "[name] rest": the card id and the rest; 0 and the line as it is otherwise.
int SplitCard(const NameTable& names, const std::string& line, std::string* rest) {
    *rest = line;
    // The line must start with "[" and contain "] ". The bracketed text must also be a known card
    // name, or the line is kept whole as text.
    if (line.empty() || line[0] != '[') return 0;
    const std::size_t close = line.find("] ");
    if (close == std::string::npos) return 0;
    const int id = CardIdOfName(names, line.substr(1, close - 1));
    if (id == 0) return 0;
    *rest = line.substr(close + 2);
    return id;
}

}  // namespace

int ParseBattleLog(const std::string& text, GameRecord* out, std::string* error) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Splits on LF. A trailing CR is dropped so both CR LF and LF files work, and a final line
    // without LF is still taken.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Each line is converted to UTF-8 so that it can be compared against the UTF-8 literals
        // below.
        lines.push_back(sjis::ToUtf8(raw));
        pos = end + 1;
    }
    // The first line must begin with the heading word that BattleLogText writes. Anything else is
    // rejected before any card lookup.
    if (lines.empty() || !StartsWith(lines[0], "棋譜")) {
        if (error) *error = "not a battle log";
        return -1;
    }
    const NameTable names = CardNames();
    GameRecord rec;
    std::size_t i = 1;
    auto skipBlank = [&] {
        while (i < lines.size() && lines[i].empty()) ++i;
    };
    skipBlank();
    if (i < lines.size() && StartsWith(lines[i], "プレイヤー：")) {
        int seat = 0;
        // Takes consecutive indented lines as seats. The indent is removed by the byte length of
        // its UTF-8 form. Only the first four lines are stored, but any further indented lines are
        // still consumed.
        for (++i; i < lines.size() && StartsWith(lines[i], "　"); ++i)
            if (seat < 4) sjis::ToField(lines[i].substr(std::string("　").size()), rec.Header.PlayerNames[seat++], gamerecord::kNameBytes);
    }
    skipBlank();
    if (i < lines.size() && StartsWith(lines[i], "使用サプライ：")) {
        sjis::ToField(lines[i].substr(std::string("使用サプライ：").size()), rec.Header.SupplyName, gamerecord::kSupplyNameBytes);
        int market = 0;
        // Scans every non-empty line after the supply line for bracketed names, up to ten. An
        // unknown name stores 0 but still takes a market slot.
        for (++i; i < lines.size() && !lines[i].empty(); ++i) {
            for (std::size_t at = lines[i].find('['); at != std::string::npos && market < 10; at = lines[i].find('[', at + 1)) {
                const std::size_t close = lines[i].find(']', at);
                if (close == std::string::npos) break;
                rec.Header.Market[market++] = CardIdOfName(names, lines[i].substr(at + 1, close - at - 1));
            }
        }
    }
    int turnStart = 0;   // 1: the next line starts a turn, 2: a turn that opens a round
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        if (StartsWith(line, "= Turn ")) {
            turnStart = 2;
            continue;
        }
        if (StartsWith(line, "--------")) {
            turnStart = 1;
            continue;
        }
        GameRecordEntry e;
        std::string rest;
        // A turn-start line keeps its whole text with no card split, matching the writer, which
        // never prefixes turn starts with a card.
        if (turnStart) {
            e.Code = gamerecord::kCodeTurnStart;
            e.CardId = turnStart == 2 ? gamerecord::kNewRoundMark : 0;
            rest = line;
        } else {
            e.CardId = SplitCard(names, line, &rest);
        }
        turnStart = 0;
        // Player numbers are not in the file.
        e.Player = 0;
        sjis::ToField(rest, e.Text, sizeof e.Text);
        rec.Entries.push_back(e);
    }
    *out = std::move(rec);
    return 0;
}

int ReadBattleLog(const std::string& path, GameRecord* out, std::string* error) {
    // Opened in binary mode, so CR bytes reach ParseBattleLog, which strips them.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + path;
        return -1;
    }
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return ParseBattleLog(text, out, error);
}

/*
 * Reads the card master and the supply sets from their CSV files into the tables the header
 * declares. ReadRows skips two header lines and takes the text encoding from the first one. It
 * converts UTF-8 rows with sjis::FromUtf8, then hands each row to a parse function through a
 * lambda that stores the record it built. A row with too few fields ends the table when it is
 * blank and is an error otherwise, and a bad field stops the read with a "bad cast" message. The
 * Load functions turn any error into a fatal exit, while the Read functions return it.
 */
#include "rules/CardData.h"

#include <climits>
#include <cstdlib>
#include <iterator>

#include "app/ErrorReport.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "util/Csv.h"
#include "util/Sjis.h"

const char* const kCardMasterPath = "Zozerero/Note/CardDataMaster.csv";
const char* const kSupplySetPath = "Zozerero/Note/SupplyDataBase.csv";

namespace {

// Lines are cut to 2047 bytes after the encoding conversion. A longer row loses its last fields
// and may then count as too short.
constexpr std::size_t kMaxLineBytes = 2047;   // longer lines are cut
constexpr std::size_t kCardMasterFields = 15;
constexpr std::size_t kSupplySetFields = 12;
constexpr int kHeaderLines = 2;

// Indexed by card id. Entry 0 is empty, so CardIdentifier(0) and any id outside 0..MAX-1 give "".
const char* const kIdentifiers[CARDID::MAX] = {
    "",                "BLANK",           "P01_SELVETTA",   "P02_TAMSIEL",     "P03_PIPOLIN",    "P04_YARROWEN",
    "P05_ODESTINE",    "P06_NELLANDVANE", "B01_VILLAGE",    "B02_CITY",        "B03_METROPOLIS", "B04_MOPSY",
    "B05_ROYALMAID",   "B06_COUNCILOR",   "B07_DUKE",       "B08_CURSE",       "R01_TOBBELIN",   "R02_CROWN",
    "C01_DONATION",    "C02_HORSE",       "C03_FOUNTAIN",   "C04_DRAFTCARD",   "C05_SWIDDEN",    "C06_TRADINGSHIP",
    "C07_RAM",         "C08_TREASURE",    "C09_SHINOBI",    "C10_LENDER",      "C11_LIBRARY",    "C12_ASTROREADER",
    "C13_CITYDEVELOP", "C14_SUPPLY",      "C15_BANK",       "C16_BROKER",      "C17_VENTURER",   "C18_ALCHEMIST",
    "A01_SCOUT",       "A02_BUYOUT",      "A03_BEAST",      "A04_SOLDIER",     "A05_CHARMER",    "A06_GUARDSMAN",
    "A07_CURSER",      "D01_CASTLEWALL",  "D02_HIDEOUT",    "D03_TALISMAN",    "S01_ROYALCOLONY", "S02_DUCHESS",
    "P07_SORREL",      "C19_FAIRIES",     "C20_PIGEON",     "C21_TAXATION",    "C22_TRADER",     "A08_ARCHER",
    "A09_MAGIKA",      "D04_QUNOICHI",    "C23_PORTTOWN",   "A10_SAMURAI",     "C24_MININGTOWN", "C25_LEAGUE",
    "C26_TALLY",
};


// Leading decimal digits (after blanks and a sign); no digits gives 0.
int LeadingInt(const std::string& s) {
    // strtol stops at the first non-digit, so "12abc" gives 12. Long values beyond the int range
    // are clamped to INT_MAX or INT_MIN.
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Leading hexadecimal digits; no digits gives 0.
int LeadingHex(const std::string& s) {
    // The value is masked to 31 bits, so the result is never negative: "FFFFFFFF" gives
    // 0x7FFFFFFF.
    unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    return static_cast<int>(v & 0x7FFFFFFFul);
}

// csv::StrictInt must accept the whole field within lo..hi. On failure *error names the 1-based
// column, so f[5] is reported as column 6.
bool CastField(const std::vector<std::string>& f, std::size_t column, long lo, long hi, int* out,
               std::string* error) {
    if (csv::StrictInt(f[column], lo, hi, out)) return true;
    if (error)
        *error = "column " + std::to_string(column + 1) + ": \"" + csv::Shown(f[column]) + "\" is not an integer";
    return false;
}

// Reads the rows of an open file. `row` builds one record from a line and
// returns what the Parse*Row functions return.
template <class Row>
int ReadRows(int handle, const std::string& path, Row row, std::string* error) {
    std::string line;
    int lineNo = 0;
    int utf8 = 0;
    // A file with fewer than two lines ends the read with 0 and no rows read.
    for (int k = 0; k < kHeaderLines; ++k) {
        if (plat::FileRead_gets(&line, handle) < 0) {
            plat::FileRead_close(handle);
            return 0;
        }
        ++lineNo;
        // Only the first header line decides the encoding. A result of -1 ends the read with the
        // error DataFileEncoding set, and 1 means every row is converted.
        if (k == 0 && (utf8 = sjis::DataFileEncoding(path, line, error)) < 0) {
            plat::FileRead_close(handle);
            return -1;
        }
    }
    int rc = 0;
    while (plat::FileRead_gets(&line, handle) >= 0) {
        ++lineNo;
        if (utf8 == 1) line = sjis::FromUtf8(line);
        if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
        std::string why;
        int r = row(line, &why);
        if (r == 1) {
            // A blank line ends the table; a row cut short is an error.
            if (line.find_first_not_of(", \t\r") == std::string::npos) break;
            std::vector<std::string> f;
            csv::SplitFields(line, &f);
            // Otherwise the reason names the field count, e.g. "has 9 columns, fewer than a row
            // needs".
            why = "has " + std::to_string(f.size()) + " columns, fewer than a row needs";
            r = -1;
        }
        if (r < 0) {
            // The first bad row stops the read; rows stored before it stay in the table.
            if (error) *error = "bad cast: " + path + " line " + std::to_string(lineNo) + " " + why;
            rc = -1;
            break;
        }
    }
    plat::FileRead_close(handle);
    return rc;
}

int ReadCardMasterHandle(int handle, const std::string& path, CardTable& table, std::string* error) {
    return ReadRows(
        handle, path,
        [&table](const std::string& line, std::string* why) {
            auto card = std::make_shared<CCardData>();
            int r = ParseCardMasterRow(line, card.get(), why);
            // Rows are keyed by id, so a later row with the same id replaces the earlier one.
            if (r == 0) table[card->Id] = std::move(card);
            return r;
        },
        error);
}

int ReadSupplySetsHandle(int handle, const std::string& path, SupplyTable& sets, std::string* error) {
    // Sets are cleared first, so set n is the n-th data row of this read.
    sets.clear();
    return ReadRows(
        handle, path,
        [&sets](const std::string& line, std::string* why) {
            SupplySet set;
            int r = ParseSupplySetRow(line, &set, why);
            if (r == 0) sets.push_back(std::move(set));
            return r;
        },
        error);
}

}  // namespace

const char* CardIdentifier(int id) { return id >= 0 && id < CARDID::MAX ? kIdentifiers[id] : ""; }

int ParseCardMasterRow(const std::string& line, CCardData* out, std::string* error) {
    std::vector<std::string> f;
    csv::SplitFields(line, &f);
    // Too few fields returns 1 before anything else is checked. ReadRows treats that as the end of
    // the table or as an error.
    if (f.size() < kCardMasterFields) return 1;
    CCardData c;
    // The id column is read leniently as leading digits, unlike the strictly checked number
    // columns, and must lie in 1..MAX-1.
    c.Id = LeadingInt(f[0]);
    if (c.Id <= 0 || c.Id >= CARDID::MAX) {
        if (error)
            *error = "column 1: card id \"" + csv::Shown(f[0]) + "\" is not within 1.." + std::to_string(CARDID::MAX - 1);
        return -1;
    }
    c.Name = sjis::ToUtf8(f[1]);
    c.Text = sjis::ToUtf8(f[2]);
    // The type column is hexadecimal: "10" gives 0x10, the ACTION bit.
    c.Type = LeadingHex(f[3]);
    // Columns 4..14 map in order onto these eleven fields, and each must be a whole integer.
    int* const numbers[] = {&c.Image, &c.Cost, &c.Point, &c.Coin, &c.Draw, &c.Link, &c.Interactive,
                            &c.Value11, &c.Value12, &c.ActivationCoin, &c.LinkCost};
    for (std::size_t k = 0; k < std::size(numbers); ++k)
        if (!CastField(f, 4 + k, INT_MIN, INT_MAX, numbers[k], error)) return -1;
    // The image index is checked after all numbers are read, so a bad later column is reported
    // before a bad image.
    if (c.Image < 0 || c.Image >= IMGMAX::CARD) {
        if (error)
            *error = "column 5: image index " + std::to_string(c.Image) + " is not within 0.." +
                     std::to_string(IMGMAX::CARD - 1);
        return -1;
    }
    // E.g. type 0x10, cost 3 and id 18 give (16*100+3)*1000+18 = 1603018.
    c.SortKey = ComputeSortKey(c.Type, c.Cost, c.Id);
    *out = std::move(c);
    return 0;
}

int ParseSupplySetRow(const std::string& line, SupplySet* out, std::string* error) {
    std::vector<std::string> f;
    csv::SplitFields(line, &f);
    if (f.size() < kSupplySetFields) return 1;
    SupplySet s;
    // Column 0 is not read. The name in column 1 is converted to UTF-8 and cut by sjis::CutToBytes
    // to NAME_BYTES - 1.
    s.Name = sjis::CutToBytes(sjis::ToUtf8(f[1]), SupplySet::NAME_BYTES - 1);
    for (int k = 0; k < SupplySet::CARDS; ++k) {
        int id = 0;
        // Columns 2..11 hold the ten ids. A value outside the int16 range fails as a cast before
        // the id range check, and errors name columns 3..12.
        if (!CastField(f, 2 + k, INT16_MIN, INT16_MAX, &id, error)) return -1;
        if (id <= 0 || id >= CARDID::MAX) {
            if (error)
                *error = "column " + std::to_string(3 + k) + ": card id " + std::to_string(id) + " is not within 1.." +
                         std::to_string(CARDID::MAX - 1);
            return -1;
        }
        s.Card[k] = static_cast<std::int16_t>(id);
    }
    *out = std::move(s);
    return 0;
}

int ReadCardMaster(const std::string& path, CardTable& table, std::string* error) {
    int handle = plat::FileRead_open(path);
    // A zero handle means the file could not be opened.
    if (handle == 0) {
        if (error) *error = "File Open ERROR:\n" + path;
        return -1;
    }
    return ReadCardMasterHandle(handle, path, table, error);
}

int ReadSupplySets(const std::string& path, SupplyTable& sets, std::string* error) {
    int handle = plat::FileRead_open(path);
    // Sets are cleared here too, so a failed open leaves an empty table.
    if (handle == 0) {
        sets.clear();
        if (error) *error = "File Open ERROR:\n" + path;
        return -1;
    }
    return ReadSupplySetsHandle(handle, path, sets, error);
}

int CheckSupplySets(const SupplyTable& sets, const CardTable& master, std::string* error) {
    for (std::size_t n = 0; n < sets.size(); ++n)
        for (int k = 0; k < SupplySet::CARDS; ++k) {
            const int id = sets[n].Card[k];
            if (FindCardData(master, id)) continue;
            if (error)
                *error = std::string(kSupplySetPath) + " line " + std::to_string(n + 1 + kHeaderLines) + " column " +
                         std::to_string(k + 3) + ": card " + std::to_string(id) + " is not in the card master";
            return -1;
        }
    return 0;
}

int LoadCardMaster(CardTable& table) {
    // OpenOrDie ends the application when the file cannot be opened, so only an open handle
    // reaches the read.
    int handle = OpenOrDie("%s", kCardMasterPath);
    std::string error;
    if (ReadCardMasterHandle(handle, kCardMasterPath, table, &error) < 0) {
        // The error is written to the log and then passed to FatalExit.
        plat::LogPrintf("%s\n", error.c_str());
        FatalExit("%s", error.c_str());
    }
    return 0;
}

int LoadSupplySets(SupplyTable& sets) {
    int handle = OpenOrDie("%s", kSupplySetPath);
    std::string error;
    if (ReadSupplySetsHandle(handle, kSupplySetPath, sets, &error) < 0) {
        plat::LogPrintf("%s\n", error.c_str());
        FatalExit("%s", error.c_str());
    }
    return 0;
}

CCardData* FindCardData(const CardTable& table, int id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second.get();
}

// A missing id is reported through AssertFailed with these texts.
CCardData* GetCardData(const CardTable& table, int id) {
    auto it = table.find(id);
    if (it == table.end()) AssertFailed("CardData.find(id) != CardData.end()", "CardData", 13);
    return it->second.get();
}

void SortIdsBySortKey(const CardTable& table, std::vector<int>& ids) {
    // Ids missing from the table get keys from 2^40 up, above any int sort key. They therefore
    // sort last, and among themselves by id.
    auto key = [&table](int id) -> long long {
        const CCardData* d = FindCardData(table, id);
        return d ? d->SortKey : (1LL << 40) + id;
    };
    // stable_sort keeps equal keys, such as the same id twice, in their input order.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return key(a) < key(b); });
}

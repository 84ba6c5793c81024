#pragma once
// The card master (one CCardData per card kind) and the named supply sets,
// read from the Shift-JIS data files of the Zozerero archive. The rules never
// hard-code what a card costs or yields: every number comes from here, and
// behaviour the numbers cannot express is keyed on the card id.
//
// The world owns both tables (CardTable, SupplyTable); the functions below
// fill and read tables passed in.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Card classes (type bits, column 3 of the card master, hexadecimal).
namespace CARDTYPE {
enum : int {
    PRINCESS = 0x1,             // princess card
    TERRITORY = 0x2,            // 領地: laid into Dependency
    SUCCESSION = 0x4,           // 継承権: laid into Domain
    CURSE = 0x8,                // counted on its own in pile statistics
    ACTION = 0x10,              // usable in the main phase
    ATTACK = 0x20,
    DEFENCE = 0x40,
    MERCHANT = 0x80,            // counted by the league trigger "商人"
    SCHEME = 0x100,             // "計略"
    MAGIC = 0x200,              // "魔法"
    MILITARY = 0x400,           // "兵力"
    NO_SUPPLY_RETURN = 0x2000,  // the supply card's return step never puts it back
    NO_SHINOBI_COPY = 0x4000,   // the shinobi cannot copy it
    NO_QUNOICHI_COPY = 0x8000,  // the kunoichi cannot copy it from a keep
    MAID = 0x10000,             // "侍女"
    PURGE_ALT = 0x20000,        // may be purged instead of giving its normal effect
    SORT_MASK = 0x7F,           // the class bits that enter the sort key
};
}  // namespace CARDTYPE

// Card ids (column 0). Valid ids are 1..MAX-1; 1 is the blank card shown
// by the card back (the default of an unset market slot).
namespace CARDID {
enum : int {
    NONE = 0,
    BLANK = 1,
    P01_SELVETTA = 2,
    P02_TAMSIEL = 3,
    P03_PIPOLIN = 4,
    P04_YARROWEN = 5,
    P05_ODESTINE = 6,
    P06_NELLANDVANE = 7,
    B01_VILLAGE = 8,
    B02_CITY = 9,
    B03_METROPOLIS = 10,
    B04_MOPSY = 11,
    B05_ROYALMAID = 12,
    B06_COUNCILOR = 13,
    B07_DUKE = 14,
    B08_CURSE = 15,
    R01_TOBBELIN = 16,
    R02_CROWN = 17,
    C01_DONATION = 18,
    C02_HORSE = 19,
    C03_FOUNTAIN = 20,
    C04_DRAFTCARD = 21,
    C05_SWIDDEN = 22,
    C06_TRADINGSHIP = 23,
    C07_RAM = 24,
    C08_TREASURE = 25,
    C09_SHINOBI = 26,
    C10_LENDER = 27,
    C11_LIBRARY = 28,
    C12_ASTROREADER = 29,
    C13_CITYDEVELOP = 30,
    C14_SUPPLY = 31,
    C15_BANK = 32,
    C16_BROKER = 33,
    C17_VENTURER = 34,
    C18_ALCHEMIST = 35,
    A01_SCOUT = 36,
    A02_BUYOUT = 37,
    A03_BEAST = 38,
    A04_SOLDIER = 39,
    A05_CHARMER = 40,
    A06_GUARDSMAN = 41,
    A07_CURSER = 42,
    D01_CASTLEWALL = 43,
    D02_HIDEOUT = 44,
    D03_TALISMAN = 45,
    S01_ROYALCOLONY = 46,
    S02_DUCHESS = 47,
    P07_SORREL = 48,
    C19_FAIRIES = 49,
    C20_PIGEON = 50,
    C21_TAXATION = 51,
    C22_TRADER = 52,
    A08_ARCHER = 53,
    A09_MAGIKA = 54,
    D04_QUNOICHI = 55,
    C23_PORTTOWN = 56,
    A10_SAMURAI = 57,
    C24_MININGTOWN = 58,
    C25_LEAGUE = 59,
    C26_TALLY = 60,
    MAX = 61,
};
}  // namespace CARDID

// The system name of a card id ("C01_DONATION"); "" for an id without one.
// The computer-player profiles use these as key suffixes.
const char* CardIdentifier(int id);

// Picture limits as the rules see them. The screen's image table declares the
// same two names directly in IMGMAX; a direct declaration hides these, so a
// source that sees both headers still finds exactly one of each.
namespace IMGMAX {
namespace cardlimits {
constexpr int CARD = 60;        // card pictures by image index; 0 is the card back
constexpr int PRINCESS = 8;     // large princess pictures, princess numbers 1..7
}  // namespace cardlimits
using namespace cardlimits;
}  // namespace IMGMAX

// Princess supply piles (slots 13..19: ids 2..7 and P07_SORREL).
constexpr int PRINCESS_MAXSIZE = 7;

// Whether an id is a market card (may stand in a supply set / market slot):
// 18..60 except the campaign princess.
inline bool IsMarketCardId(int id) { return id >= CARDID::C01_DONATION && id < CARDID::MAX && id != CARDID::P07_SORREL; }

// One card kind, a row of the card master. Fields in file column order.
struct CCardData {
    int Id = 0;                 // column 0, 1..60
    std::string Name;           // column 1, UTF-8 in memory
    std::string Text;           // column 2, the rules text, UTF-8 in memory
    int Type = 0;               // column 3 (hexadecimal), CARDTYPE bits
    int Image = 0;              // column 4, "Book/Card/c%03d.png", below IMGMAX::CARD
    int Cost = 0;               // column 5, coins to buy it
    int Point = 0;              // column 6, succession points in Dependency/Domain
    int Coin = 0;               // column 7, coins given when used
    int Draw = 0;               // column 8, cards drawn when used
    int Link = 0;               // column 9, links given when used
    int Interactive = 0;        // column 10, non-zero: using it needs a choice
    int Value11 = 0;            // column 11, summed in pile statistics, weighed by the computer players
    int Value12 = 0;            // column 12, read by the computer players
    int ActivationCoin = 0;     // column 13, coins needed for the effect to fire
    int LinkCost = 0;           // column 14, links consumed when used
    int SortKey = 0;            // computed: ((Type & 0x7F) * 100 + Cost) * 1000 + Id

    bool Is(int typeBits) const { return (Type & typeBits) != 0; }
};

// ((type & 0x7F) * 100 + cost) * 1000 + id.
inline int ComputeSortKey(int type, int cost, int id) { return ((type & CARDTYPE::SORT_MASK) * 100 + cost) * 1000 + id; }

// The card master table, id -> record, held by the world for the whole run.
using CardTable = std::map<int, std::shared_ptr<CCardData>>;

// One named supply set: its name and the ten market cards.
struct SupplySet {
    static constexpr int NAME_BYTES = 32;   // Shift-JIS bytes including the terminator
    static constexpr int CARDS = 10;
    std::string Name;                       // UTF-8; its Shift-JIS form is at most 31 bytes
    std::int16_t Card[CARDS] = {};
};
// The supply-set table in file order; set number n (1-based) is element n-1.
using SupplyTable = std::vector<SupplySet>;

// 0 when every card of every set is in the master; otherwise -1 and *error
// names the first set's line and column and the missing card.
int CheckSupplySets(const SupplyTable& sets, const CardTable& master, std::string* error);

// Paths of the two data files inside the archives.
extern const char* const kCardMasterPath;    // "Zozerero/Note/CardDataMaster.csv"
extern const char* const kSupplySetPath;     // "Zozerero/Note/SupplyDataBase.csv"

// Start-up loaders. The file is opened with OpenOrDie ("File Open ERROR:\n%s"
// ends the application). A field that is not a plain decimal integer is a data
// error of the installed files: the load does not complete and the application
// ends with a "bad cast" report naming the file, line and column.
// LoadCardMaster fills `table` (existing entries with other ids are kept);
// LoadSupplySets clears `sets` and reads the file into it. Return 0.
int LoadCardMaster(CardTable& table);
int LoadSupplySets(SupplyTable& sets);
inline int LoadSupplyDataBase(SupplyTable& sets) { return LoadSupplySets(sets); }

// The same reading with the error returned instead: 0, or -1 with *error set
// ("File Open ERROR:\n<path>" or "bad cast: <path> line <n> column <c>: ...").
// `path` goes through the archive-aware reader (an absolute path is a plain file).
// On a data error the rows read before the bad line stay in the table.
int ReadCardMaster(const std::string& path, CardTable& table, std::string* error);
int ReadSupplySets(const std::string& path, SupplyTable& sets, std::string* error);

// Parses one data row (raw Shift-JIS bytes, no line end). 0 = a record was
// built; 1 = too few fields (the table ends here); -1 = a bad field, with
// *error naming the column and the field ("column 6: \"x\" is not an integer").
int ParseCardMasterRow(const std::string& line, CCardData* out, std::string* error);
int ParseSupplySetRow(const std::string& line, SupplySet* out, std::string* error);

// Looks an id up. A missing id is an assertion failure
// ("CardData.find(id) != CardData.end()"); callers only pass ids that exist.
CCardData* GetCardData(const CardTable& table, int id);
// The same without the assertion: nullptr for a missing id.
CCardData* FindCardData(const CardTable& table, int id);

// Orders by ascending sort key (class bits, then cost, then id); equal keys
// keep their order, so every machine sorts a pile alike. `data` maps an
// element to its const CCardData* (or anything with a SortKey).
template <class T, class DataOf>
void SortBySortKey(std::vector<T>& items, DataOf data) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return data(a)->SortKey < data(b)->SortKey; });
}
// Card ids in sort-key order (ids missing from the table go last, by id).
void SortIdsBySortKey(const CardTable& table, std::vector<int>& ids);

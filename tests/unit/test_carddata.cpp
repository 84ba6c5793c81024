// The card master and the supply sets: the shipped data as the game reads it
// from the archives, the row parser's reports for broken files, and the sort
// order of cards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/Config.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "rules/CardData.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder with a data file in it, written in Shift-JIS with CR LF
// like the packed files.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "vm_carddata_XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string Write(const std::string& rel, const std::vector<std::string>& utf8Lines) {
        fs::path p = fs::path(path_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        for (const std::string& l : utf8Lines) out << sjis::FromUtf8(l) << "\r\n";
        return p.string();
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const char* const kHeader1 = "ID,名前,効果テキスト,種別,画像,コスト,継承点,コイン,ドロー,リンク,選択,値11,値12,発動コイン,消費リンク";
const char* const kHeader2 = "id,name,rules,type,image,cost,points,coins,draws,links,interactive,v11,v12,activation,linkcost";
const char* const kVillageRow = "8,農村,リンクを使わずに使える領地。,2,7,0,0,1,0,0,0,1,0,0,0";
const char* const kSetRow = "1,はじめての継承,18,19,20,23,28,30,32,35,43,46";

// Uses the archives of this build, or skips the test when they were not built.
class PackedData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(std::string(VM_BINARY_DIR) + "/Zozerero.dat"))
            GTEST_SKIP() << "asset archives not built (Zozerero.dat missing)";
        saved_ = plat::GetArchiveSettings();
        plat::ArchiveSettings s;
        s.key = kDefaultArchiveKey;
        s.searchDirs = {VM_BINARY_DIR};
        plat::SetArchiveSettings(s);
        std::string error;
        ASSERT_EQ(ReadCardMaster(kCardMasterPath, cards_, &error), 0) << error;
        ASSERT_EQ(ReadSupplySets(kSupplySetPath, sets_, &error), 0) << error;
    }
    void TearDown() override {
        if (!IsSkipped()) plat::SetArchiveSettings(saved_);
    }

    plat::ArchiveSettings saved_;
    CardTable cards_;
    SupplyTable sets_;
};

TEST_F(PackedData, CardMasterHoldsEveryCardWithValidValues) {
    ASSERT_EQ(cards_.size(), std::size_t(CARDID::MAX - 1));
    for (int id = 1; id < CARDID::MAX; ++id) {
        SCOPED_TRACE(CardIdentifier(id));
        const CCardData* c = FindCardData(cards_, id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Id, id);
        EXPECT_FALSE(c->Name.empty());
        EXPECT_EQ(c->Name.find("\xEF\xBF\xBD"), std::string::npos) << "name did not convert cleanly: " << c->Name;
        EXPECT_EQ(c->Image, id - 1);  // the picture numbering the asset generator draws
        EXPECT_LT(c->Image, IMGMAX::CARD);
        EXPECT_GE(c->Cost, 0);
        EXPECT_GE(c->Value11, 0);
        EXPECT_GE(c->LinkCost, 0);
        EXPECT_EQ(c->SortKey, ComputeSortKey(c->Type, c->Cost, id));
        // A market card must be usable somewhere: in the main phase (action or
        // territory) or in the buy phase (succession card).
        if (IsMarketCardId(id)) {
            EXPECT_TRUE(c->Is(CARDTYPE::ACTION | CARDTYPE::TERRITORY | CARDTYPE::SUCCESSION));
        }
    }
}

TEST_F(PackedData, CardsMatchWhatTheRulesAndComputerPlayersAssume) {
    auto card = [&](int id) { return *GetCardData(cards_, id); };
    // Princess piles: one type; prices the computer players can reach
    // before the duke's 8 (they back the princess worth most of those they
    // can pay for).
    for (int id : {2, 3, 4, 5, 6, 7, 48}) {
        EXPECT_EQ(card(id).Type, CARDTYPE::PRINCESS) << id;
        EXPECT_GE(card(id).Cost, 5) << id;
        EXPECT_LE(card(id).Cost, 7) << id;
    }
    // Basic piles: the buy thresholds and point estimates of the computer players.
    struct Basic { int id, type, cost, points; };
    const Basic basics[] = {
        {CARDID::B02_CITY, CARDTYPE::TERRITORY, 3, 0},      {CARDID::B03_METROPOLIS, CARDTYPE::TERRITORY, 6, 0},
        {CARDID::B05_ROYALMAID, CARDTYPE::SUCCESSION, 3, 2}, {CARDID::B06_COUNCILOR, CARDTYPE::SUCCESSION, 5, 3},
        {CARDID::B07_DUKE, CARDTYPE::SUCCESSION, 8, 6},     {CARDID::R01_TOBBELIN, CARDTYPE::SUCCESSION, -1, 3},
        {CARDID::R02_CROWN, CARDTYPE::SUCCESSION, -1, 4},
    };
    for (const Basic& b : basics) {
        SCOPED_TRACE(CardIdentifier(b.id));
        EXPECT_TRUE(card(b.id).Is(b.type));
        if (b.cost >= 0) {
            EXPECT_EQ(card(b.id).Cost, b.cost);
        }
        EXPECT_EQ(card(b.id).Point, b.points);
    }
    // Territories cost no link; the curse is exactly class 0x8 (never usable).
    for (int id : {8, 9, 10}) EXPECT_EQ(card(id).LinkCost, 0) << id;
    EXPECT_EQ(card(CARDID::B08_CURSE).Type, CARDTYPE::CURSE);
    // The effect code splits cards by the interactive flag: these run their
    // rule for computer players too and must not be interactive.
    for (int id : {22, 27, 31, 32, 33, 19, 35, 56}) EXPECT_EQ(card(id).Interactive, 0) << CardIdentifier(id);
    for (int id : {18, 20, 21, 23, 24, 25, 26, 28, 29, 30, 34, 49, 50, 51, 52, 58, 59, 60})
        EXPECT_NE(card(id).Interactive, 0) << CardIdentifier(id);
    // Copy and return exclusions: the copying cards never copy themselves.
    EXPECT_TRUE(card(CARDID::C14_SUPPLY).Is(CARDTYPE::NO_SUPPLY_RETURN));
    for (int id : {CARDID::C09_SHINOBI, CARDID::D04_QUNOICHI}) {
        EXPECT_TRUE(card(id).Is(CARDTYPE::NO_SHINOBI_COPY)) << id;
        EXPECT_TRUE(card(id).Is(CARDTYPE::NO_QUNOICHI_COPY)) << id;
    }
    // The curser is the card with the purge alternative, usable with no link left.
    EXPECT_TRUE(card(CARDID::A07_CURSER).Is(CARDTYPE::PURGE_ALT));
    EXPECT_EQ(card(CARDID::A07_CURSER).LinkCost, 0);
    // Defence cards are played as actions in their owner's turn.
    for (int id : {43, 44, 45, 55}) EXPECT_EQ(card(id).Type & 0x50, 0x50) << id;
    for (int id = 36; id <= 42; ++id) EXPECT_TRUE(card(id).Is(CARDTYPE::ATTACK)) << id;
}

TEST_F(PackedData, SupplySetsReferenceOnlyMarketCardsAndCoverThemAll) {
    ASSERT_GE(sets_.size(), std::size_t(12));
    std::set<int> seen;
    for (const SupplySet& s : sets_) {
        SCOPED_TRACE(s.Name);
        EXPECT_FALSE(s.Name.empty());
        EXPECT_LE(sjis::ByteLength(s.Name), std::size_t(SupplySet::NAME_BYTES - 1));
        std::set<int> inSet;
        for (int k = 0; k < SupplySet::CARDS; ++k) {
            EXPECT_TRUE(IsMarketCardId(s.Card[k])) << s.Card[k];
            EXPECT_NE(FindCardData(cards_, s.Card[k]), nullptr);
            inSet.insert(s.Card[k]);
        }
        EXPECT_EQ(inSet.size(), std::size_t(SupplySet::CARDS)) << "a card twice in one set";
        seen.insert(inSet.begin(), inSet.end());
    }
    for (int id = 1; id < CARDID::MAX; ++id) {
        if (IsMarketCardId(id)) {
            EXPECT_TRUE(seen.count(id)) << CardIdentifier(id) << " is in no supply set";
        }
    }
}

TEST_F(PackedData, StartUpLoadersFillTheWorldTables) {
    CardTable cards;
    SupplyTable sets(3);  // reloading replaces what was there
    EXPECT_EQ(LoadCardMaster(cards), 0);
    EXPECT_EQ(LoadSupplySets(sets), 0);
    EXPECT_EQ(cards.size(), cards_.size());
    ASSERT_EQ(sets.size(), sets_.size());
    EXPECT_EQ(sets[0].Name, sets_[0].Name);
    EXPECT_EQ(GetCardData(cards, CARDID::B01_VILLAGE)->Name, "農村");
}

// ---- reading and its reports ----------------------------------------------------

struct BadRow {
    const char* row;
    const char* report;   // expected in the error after "line 4 "
};

class CardMasterErrors : public ::testing::TestWithParam<BadRow> {};

TEST_P(CardMasterErrors, ReportsFileLineAndColumnAndKeepsEarlierRows) {
    ScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = dir.Write("CardDataMaster.csv", {kHeader1, kHeader2, kVillageRow, GetParam().row, kVillageRow});
    CardTable table;
    std::string error;
    EXPECT_EQ(ReadCardMaster(path, table, &error), -1);
    EXPECT_EQ(error, "bad cast: " + path + " line 4 " + GetParam().report);
    EXPECT_EQ(table.size(), 1u);  // the row before the bad one stays; the load stopped there
    EXPECT_NE(FindCardData(table, CARDID::B01_VILLAGE), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CardMasterErrors,
    ::testing::Values(
        BadRow{"9,都市,,2,8,abc,0,2,0,0,0,2,0,0,0", "column 6: \"abc\" is not an integer"},
        BadRow{"9,都市,,2,8,3,0,2.5,0,0,0,2,0,0,0", "column 8: \"2.5\" is not an integer"},
        BadRow{"9,都市,,2,8,3,0,,0,0,0,2,0,0,0", "column 8: \"\" is not an integer"},
        BadRow{"9,都市,,2, 8,3,0,2,0,0,0,2,0,0,0", "column 5: \" 8\" is not an integer"},
        BadRow{"9,都市,,2,8,3,0,2,0,0,0,2,0,0,1x", "column 15: \"1x\" is not an integer"},
        BadRow{"9,都市,,2,8,3,0,2,0,0,0,2,0,0,99999999999", "column 15: \"99999999999\" is not an integer"},
        BadRow{"9,都市,,2,8,3,0,2,0,0,0,二,0,0,0", "column 12: \"二\" is not an integer"},
        BadRow{"0,都市,,2,8,3,0,2,0,0,0,2,0,0,0", "column 1: card id \"0\" is not within 1..60"},
        BadRow{"61,都市,,2,8,3,0,2,0,0,0,2,0,0,0", "column 1: card id \"61\" is not within 1..60"},
        BadRow{"abc,都市,,2,8,3,0,2,0,0,0,2,0,0,0", "column 1: card id \"abc\" is not within 1..60"},
        BadRow{"9,都市,,2,60,3,0,2,0,0,0,2,0,0,0", "column 5: image index 60 is not within 0..59"},
        BadRow{"9,都市,,2,-1,3,0,2,0,0,0,2,0,0,0", "column 5: image index -1 is not within 0..59"},
        // a row cut short is an error, not the end of the table
        BadRow{"9,都市,,2", "has 4 columns, fewer than a row needs"}));

class SupplySetErrors : public ::testing::TestWithParam<BadRow> {};

TEST_P(SupplySetErrors, ReportsFileLineAndColumn) {
    ScratchDir dir;
    const std::string path = dir.Write("SupplyDataBase.csv", {"no,name", "no,name", kSetRow, GetParam().row});
    SupplyTable sets;
    std::string error;
    EXPECT_EQ(ReadSupplySets(path, sets, &error), -1);
    EXPECT_EQ(error, "bad cast: " + path + " line 4 " + GetParam().report);
    EXPECT_EQ(sets.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SupplySetErrors,
    ::testing::Values(BadRow{"2,x,18,19,20,x,28,30,32,35,43,46", "column 6: \"x\" is not an integer"},
                      BadRow{"2,x,18,19,20,23,28,30,32,35,43,", "column 12: \"\" is not an integer"},
                      BadRow{"2,x,18,19,20,23,28,30,32,35,43,70000", "column 12: \"70000\" is not an integer"},
                      BadRow{"2,x,18,19,20,0,28,30,32,35,43,46", "column 6: card id 0 is not within 1..60"},
                      BadRow{"2,x,18,19,20,23,28,30,32,35,43,61", "column 12: card id 61 is not within 1..60"}));

TEST(CardMasterRead, RowsAreParsedAsTheFileSays) {
    ScratchDir dir;
    const std::string path = dir.Write(
        "CardDataMaster.csv",
        {kHeader1, kHeader2,
         // hexadecimal type, leading digits of the id, signed values, an extra column
         "38abc,追い立てられた魔獣,手札5枚以上の対戦相手は…,10020,37,4,-2,+1,2,1,1,3,4,1,1,A03_BEAST",
         kVillageRow,
         // a blank line ends the table even with rows after it
         ",,,", "10,大都市,,2,9,6,0,3,0,0,0,3,0,0,0"});
    CardTable table;
    std::string error;
    ASSERT_EQ(ReadCardMaster(path, table, &error), 0) << error;
    ASSERT_EQ(table.size(), 2u);
    const CCardData& c = *GetCardData(table, 38);
    EXPECT_EQ(c.Name, "追い立てられた魔獣");
    EXPECT_EQ(c.Type, 0x10020);
    EXPECT_EQ(c.Image, 37);
    EXPECT_EQ(c.Cost, 4);
    EXPECT_EQ(c.Point, -2);
    EXPECT_EQ(c.Coin, 1);
    EXPECT_EQ(c.Draw, 2);
    EXPECT_EQ(c.Link, 1);
    EXPECT_EQ(c.Interactive, 1);
    EXPECT_EQ(c.Value11, 3);
    EXPECT_EQ(c.Value12, 4);
    EXPECT_EQ(c.ActivationCoin, 1);
    EXPECT_EQ(c.LinkCost, 1);
    EXPECT_EQ(c.SortKey, ComputeSortKey(0x10020, 4, 38));
    EXPECT_EQ(FindCardData(table, 10), nullptr);
}

// Data saved as UTF-8 instead of CP932 is refused at its first line, and a
// supply set naming a card the master lacks is named by line and column.
TEST(CardMasterRead, UnknownEncodingAndUnknownCardsAreNamed) {
    ScratchDir dir;
    const std::string utf8 = dir.Write("CardDataMaster.csv", {});
    {
        std::ofstream out(utf8, std::ios::binary | std::ios::trunc);
        out << "ID,名前,効果テキスト\n" << kHeader2 << "\n" << kVillageRow << "\n";
    }
    CardTable table;
    std::string error;
    // A plain folder's UTF-8 source reads with its names intact; inside the
    // archives (a relative path) UTF-8 is refused.
    ASSERT_EQ(ReadCardMaster(utf8, table, &error), 0) << error;
    EXPECT_EQ(GetCardData(table, CARDID::B01_VILLAGE)->Name, "農村");
    plat::ArchiveSettings saved = plat::GetArchiveSettings(), s = saved;
    s.searchDirs = {dir.Path()};
    plat::SetArchiveSettings(s);
    EXPECT_EQ(ReadCardMaster("CardDataMaster.csv", table, &error), -1);
    plat::SetArchiveSettings(saved);
    EXPECT_NE(error.find("line 1: the file is UTF-8 text"), std::string::npos) << error;

    ASSERT_EQ(ReadCardMaster(dir.Write("m.csv", {kHeader1, kHeader2, kVillageRow}), table, &error), 0) << error;
    SupplyTable sets;
    ASSERT_EQ(ReadSupplySets(dir.Write("s.csv", {"no,name", "no,name", kSetRow}), sets, &error), 0) << error;
    EXPECT_EQ(CheckSupplySets(sets, table, &error), -1);
    EXPECT_NE(error.find("line 3 column 3: card 18 is not in the card master"), std::string::npos) << error;
}

TEST(CardMasterRead, HeaderOnlyAndMissingFiles) {
    ScratchDir dir;
    CardTable table;
    std::string error;
    EXPECT_EQ(ReadCardMaster(dir.Write("a.csv", {kHeader1, kHeader2}), table, &error), 0);
    EXPECT_EQ(ReadCardMaster(dir.Write("b.csv", {kHeader1}), table, &error), 0);
    EXPECT_TRUE(table.empty());

    const std::string missing = dir.Path() + "/none.csv";
    EXPECT_EQ(ReadCardMaster(missing, table, &error), -1);
    EXPECT_EQ(error, "File Open ERROR:\n" + missing);
    SupplyTable sets(2);
    EXPECT_EQ(ReadSupplySets(missing, sets, &error), -1);
    EXPECT_TRUE(sets.empty());
}

TEST(SupplySetRead, NamesAreCutToThirtyOneBytesAtACharacterBoundary) {
    ScratchDir dir;
    const std::string ascii40(40, 'N');
    const std::string kanji20 = "王国王国王国王国王国王国王国王国王国王国";  // 40 Shift-JIS bytes
    const std::string path = dir.Write("SupplyDataBase.csv",
                                       {"h", "h", "1," + ascii40 + ",18,19,20,21,22,23,24,25,26,27",
                                        "2," + kanji20 + ",60,59,58,57,56,55,54,53,52,51", ""});
    SupplyTable sets(5);
    std::string error;
    ASSERT_EQ(ReadSupplySets(path, sets, &error), 0) << error;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Name, ascii40.substr(0, 31));
    EXPECT_EQ(sets[1].Name, kanji20.substr(0, 15 * 3));  // 15 characters = 30 bytes
    EXPECT_EQ(sets[0].Card[0], 18);
    EXPECT_EQ(sets[1].Card[9], 51);
}

// ---- lookups and the sort order -------------------------------------------------

CardTable SmallTable() {
    CardTable t;
    auto add = [&](int id, int type, int cost) {
        auto c = std::make_shared<CCardData>();
        c->Id = id;
        c->Type = type;
        c->Cost = cost;
        c->SortKey = ComputeSortKey(type, cost, id);
        t[id] = c;
    };
    add(38, 0x22, 4);       // territory + attack
    add(18, 0x10, 2);
    add(19, 0x10 | 0x10000 | 0x400, 2);  // class bits above 0x40 do not count
    add(9, 0x2, 3);
    add(8, 0x2, 0);
    add(15, 0x8, 0);
    add(24, 0x10, 1);
    return t;
}

TEST(CardSortKey, OrdersByClassThenCostThenId) {
    EXPECT_EQ(ComputeSortKey(0x22, 4, 38), (34 * 100 + 4) * 1000 + 38);
    EXPECT_EQ(ComputeSortKey(0x20022, 4, 38), ComputeSortKey(0x22, 4, 38));
    const CardTable t = SmallTable();
    std::vector<int> ids = {38, 19, 99, 15, 18, 9, 24, 8};
    SortIdsBySortKey(t, ids);
    EXPECT_EQ(ids, (std::vector<int>{8, 9, 15, 24, 18, 19, 38, 99}));
}

TEST(CardSortKey, EqualKeysKeepTheirOrder) {
    const CardTable t = SmallTable();
    struct Item { const CCardData* data; int serial; };
    std::vector<Item> pile = {{GetCardData(t, 18), 5}, {GetCardData(t, 8), 1}, {GetCardData(t, 18), 2},
                              {GetCardData(t, 8), 9},  {GetCardData(t, 18), 3}};
    SortBySortKey(pile, [](const Item& i) { return i.data; });
    std::vector<int> serials;
    for (const Item& i : pile) serials.push_back(i.serial);
    EXPECT_EQ(serials, (std::vector<int>{1, 9, 5, 2, 3}));
}

TEST(CardLookup, MissingIdIsAnAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CardTable t = SmallTable();
    EXPECT_EQ(GetCardData(t, 9)->Cost, 3);
    EXPECT_EQ(FindCardData(t, 10), nullptr);
    EXPECT_DEATH(GetCardData(t, 10), "CardData\\.find\\(id\\) != CardData\\.end\\(\\), file CardData, line 13");
}

bool BoxToStderr(const std::string& title, const std::string& text, int) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    return false;
}

TEST(CardLoaders, BrokenInstalledDataEndsTheApplicationWithTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir dir;
    dir.Write("Zozerero/Note/CardDataMaster.csv", {kHeader1, kHeader2, "9,都市,,2,8,3,0,2,0,0,0,two,0,0,0"});
    const plat::ArchiveSettings saved = plat::GetArchiveSettings();
    plat::ArchiveSettings s;
    s.searchDirs = {dir.Path()};
    plat::SetArchiveSettings(s);
    CardTable table;
    SupplyTable sets;
    EXPECT_EXIT(
        {
            plat::SetMessageBoxHook(BoxToStderr);
            LoadCardMaster(table);
        },
        ::testing::ExitedWithCode(255),
        "bad cast: Zozerero/Note/CardDataMaster\\.csv line 3 column 12: \"two\" is not an integer");
    EXPECT_EXIT(
        {
            plat::SetMessageBoxHook(BoxToStderr);
            LoadSupplySets(sets);
        },
        ::testing::ExitedWithCode(255), "File Open ERROR:\nZozerero/Note/SupplyDataBase\\.csv");
    plat::SetArchiveSettings(saved);
}

}  // namespace

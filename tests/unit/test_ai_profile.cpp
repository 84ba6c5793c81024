// Computer-player profiles: the file format, its errors, the key vocabulary,
// the shipped profiles and PickBest.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ai/Intelligence.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "rules/CardData.h"
#include "rules/GamePlayer.h"

namespace {

// Writes the given text to a fresh file in the system temp folder and deletes it when the object
// dies. The process id plus the static counter keep names apart across parallel test processes and
// within one run. Binary mode leaves the newlines exactly as written.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& text) {
        static int n = 0;
        path = (std::filesystem::temp_directory_path() / ("vm_ai_profile_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(++n) + ".csv"))
                   .string();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// Filled by the message-box hook in the fatal-report test: how many boxes were raised and the text
// of the last one.
int g_boxes = 0;
std::string g_lastBox;
bool CountBox(const std::string&, const std::string& text, int) {
    ++g_boxes;
    g_lastBox = text;
    return false;
}

const char* const kHeader = "key,v1,v2\nkey,v1,v2\n";

}  // namespace

// The two header rows are skipped. A row with a fourth column still counts, a row with an empty
// key is passed over, and a repeated key keeps its first weights. The two-field village row ends
// the table, so the city row after it is never read. That leaves two entries: the donation row and
// the curse row.
TEST(AiProfile, ReadsRowsUntilAShortRow) {
    TempFile f(std::string(kHeader) +
               "Buy_C01_DONATION,120,2,a comment column\n"
               ",5,5\n"                      // no key: skipped
               "Buy_C01_DONATION,1,1\n"      // duplicate: the first row wins
               "Like_B08_CURSE,-300,0\n"
               "Like_B01_VILLAGE,30\n"       // two fields: the table ends
               "Like_B02_CITY,90,0\n");
    CIntelligence::Table table;
    std::string error;
    ASSERT_EQ(CIntelligence::ReadProfileFile(f.path, &table, &error), 0) << error;
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table["Buy_C01_DONATION"], std::make_pair(120, 2));
    EXPECT_EQ(table["Like_B08_CURSE"], std::make_pair(-300, 0));
    EXPECT_EQ(table.count("Like_B02_CITY"), 0u);
}

TEST(AiProfile, BadWeightNamesFileAndLine) {
    for (const char* bad : {"Sec_Duke_PR,5x,0\n", "Sec_Duke_PR,5,\n", "Sec_Duke_PR, 5,0\n", "Sec_Duke_PR,99999999999,0\n"}) {
        TempFile f(std::string(kHeader) + "Sec_City_PR,1,2\n" + bad);
        CIntelligence::Table table;
        std::string error;
        EXPECT_EQ(CIntelligence::ReadProfileFile(f.path, &table, &error), -1) << bad;
        EXPECT_NE(error.find("bad cast"), std::string::npos) << error;
        EXPECT_NE(error.find(f.path + " line 4"), std::string::npos) << error;
    }
}

// Weights beyond the allowed range are clamped to plus or minus one million rather than refused,
// and the next row is read normally.
TEST(AiProfile, ExtremeValuesAreBroughtIntoRangeAndUtf8IsRefused) {
    TempFile f(std::string(kHeader) + "Buy_C01_DONATION,2000000000,-2000000000\nLike_B08_CURSE,-300,0\n");
    CIntelligence::Table table;
    std::string error;
    ASSERT_EQ(CIntelligence::ReadProfileFile(f.path, &table, &error), 0) << error;
    EXPECT_EQ(table["Buy_C01_DONATION"], std::make_pair(1000000, -1000000));
    EXPECT_EQ(table["Like_B08_CURSE"], std::make_pair(-300, 0));

    // A first header row holding non-ASCII UTF-8 text is refused with a line-1 error when the file
    // is found by bare name through the archive search folders. The saved settings are put back
    // before the check, so later tests search as before.
    TempFile u("キー,値1,値2\nkey,value1,value2\nLike_B08_CURSE,-300,0\n");
    const std::string folder = u.path.substr(0, u.path.rfind('/'));
    const std::string name = u.path.substr(folder.size() + 1);
    plat::ArchiveSettings saved = plat::GetArchiveSettings(), s = saved;
    s.searchDirs = {folder};
    plat::SetArchiveSettings(s);
    EXPECT_EQ(CIntelligence::ReadProfileFile(name, &table, &error), -1);  // as installed data
    plat::SetArchiveSettings(saved);
    EXPECT_NE(error.find("line 1: the file is UTF-8 text"), std::string::npos) << error;
}

// A file with only the headers gives an empty table, and so does a missing file. Each time
// LoadProfile returns -1 and raises exactly one message box, whose text carries the failed
// condition. Clearing the overrides and cache at the end keeps this folder out of later tests.
TEST(AiProfile, EmptyProfileIsTheFatalReport) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("vm_ai_prof_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/OnlyHeaders.csv", std::ios::binary) << kHeader;
    plat::SetMessageBoxHook(&CountBox);
    g_boxes = 0;
    CIntelligence::SetProfileFolder(dir + "/");
    CGamePlayer owner;
    CIntelligence ai(&owner);
    EXPECT_EQ(ai.LoadProfile("OnlyHeaders"), -1);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_NE(g_lastBox.find("!AI_Character_Data.empty()"), std::string::npos);
    g_boxes = 0;
    EXPECT_EQ(ai.LoadProfile("Missing"), -1);   // a missing file yields no entries either
    EXPECT_EQ(g_boxes, 1);
    CIntelligence::ClearOverrides();
    CIntelligence::ClearProfileCache();
    plat::SetMessageBoxHook(nullptr);
    std::filesystem::remove_all(dir);
}

// Princess ids are looked up under their bare id key, so their Like_ entry is ignored. Ids without
// an entry, and the counter index 6 here, read 0. An empty BuyKey means that card has no Buy_
// entry at all.
TEST(AiProfile, KeyVocabulary) {
    CGamePlayer owner;
    CIntelligence ai(&owner);
    CIntelligence::Table t;
    t["P06_NELLANDVANE"] = {40, 0};
    t["Like_P06_NELLANDVANE"] = {999, 0};   // never consulted
    t["Like_C01_DONATION"] = {60, 0};
    t["Buy_C01_DONATION"] = {120, 2};
    t["Buy_R02_CROWN"] = {800, 0};
    t["Like_Counter_Royal"] = {90, 0};
    ASSERT_EQ(ai.UseProfile(t), 0);
    EXPECT_EQ(ai.Like(CARDID::P06_NELLANDVANE), 40);
    EXPECT_EQ(ai.Like(CARDID::C01_DONATION), 60);
    EXPECT_EQ(ai.Like(1), 0);
    EXPECT_EQ(ai.Like(61), 0);
    EXPECT_EQ(ai.BuyWeight(CARDID::C01_DONATION), 120);
    EXPECT_EQ(ai.BuyLimit(CARDID::C01_DONATION), 2);
    EXPECT_EQ(ai.BuyWeight(CARDID::R02_CROWN), 800);
    EXPECT_EQ(ai.CounterLike(TOKEN::ROYAL), 90);
    EXPECT_EQ(ai.CounterLike(6), 0);
    EXPECT_EQ(CIntelligence::BuyKey(CARDID::P07_SORREL), "");
    EXPECT_EQ(CIntelligence::BuyKey(CARDID::B07_DUKE), "");
    EXPECT_EQ(CIntelligence::LikeKey(CARDID::C26_TALLY), "Like_C26_TALLY");
    // A missing key reads 0 and is added as (0, 0).
    EXPECT_EQ(ai.Weight("Sec_Unknown"), 0);
    EXPECT_EQ(ai.AI_Character_Data.count("Sec_Unknown"), 1u);
    // Level 0 maps to the Mopsy profile and level 2 to the Royalmaid profile.
    EXPECT_STREQ(CIntelligence::ProfileForLevel(0), "01_Mopsy");
    EXPECT_STREQ(CIntelligence::ProfileForLevel(2), "02_Royalmaid");
}

// Both shipped profiles read and carry every key of the vocabulary.
TEST(AiProfile, ShippedProfilesHaveEveryKey) {
    // Named keys every shipped profile must carry, on top of the per-card Like_ keys and the Buy_
    // keys checked in the loop below.
    const char* named[] = {"Main_Link_PR", "Main_NoLink_PR", "Main_DisableCard", "Main_ActionCard_PR",
                           "Use_DropVillageToFountain", "Use_CityDevelop_City", "Use_CityDevelop_Metro", "Use_CrownCard",
                           "Sec_Duke_PR", "Sec_Royalmaid_PR", "Sec_Counciler_PR", "Sec_Princess_PR",
                           "Sec_AllowNonVillage01", "Sec_AllowNonVillage02", "Sec_AllowNonVillage03", "Sec_Metropolis_PR",
                           "Sec_City_PR", "Sec_CityAfterPrincess_PR", "Sec_StartBuyingMaid", "Sec_Patient_NoLink",
                           "Sec_ActionAfterPrincess_PR", "Sec_Randamizer_Range", "Sec_Confuse", "Like_Counter_Score",
                           "Like_Counter_Mine", "Like_Counter_Coin", "Like_Counter_Debt", "Like_Counter_Nellvane",
                           "Like_Counter_Royal"};
    for (const char* name : {"01_Mopsy", "02_Royalmaid"}) {
        CIntelligence::Table t;
        std::string error;
        const std::string path = std::string(VM_SOURCE_DIR) + "/data/AICharacters/" + name + ".csv";
        ASSERT_EQ(CIntelligence::ReadProfileFile(path, &t, &error), 0) << error;
        for (const char* key : named) EXPECT_EQ(t.count(key), 1u) << name << " " << key;
        // Starts at id 2. Buy_ keys are required only for cards whose BuyKey is not empty.
        for (int id = 2; id < CARDID::MAX; ++id) {
            EXPECT_EQ(t.count(CIntelligence::LikeKey(id)), 1u) << name << " " << CIntelligence::LikeKey(id);
            const std::string buy = CIntelligence::BuyKey(id);
            if (!buy.empty()) {
                EXPECT_EQ(t.count(buy), 1u) << name << " " << buy;
            }
        }
    }
}

// PickBest returns the index of the highest score, taking the later index on a tie. Negative
// scores are never chosen, so an empty or all-negative list gives -1 with best set to 0. For
// example, {3, 7, 7, 2} gives index 2 with 7.
TEST(AiProfile, PickBest) {
    struct Case {
        std::vector<int> scores;
        int index, best;
    } cases[] = {
        {{}, -1, 0},
        {{-1, -5}, -1, 0},
        {{0}, 0, 0},
        {{3, 7, 7, 2}, 2, 7},        // the later index wins a tie
        {{-1, 0, -3, 0}, 3, 0},
        {{5, -10000, 4}, 0, 5},
    };
    for (const Case& c : cases) {
        // Seeded with -99 so the check shows that best is written even when -1 comes back.
        int best = -99;
        EXPECT_EQ(CIntelligence::PickBest(c.scores.data(), static_cast<int>(c.scores.size()), &best), c.index);
        EXPECT_EQ(best, c.best);
    }
}

// Players that read the same profile read one table; a player that writes
// into its own (a lookup of a key the profile lacks) gets a copy, and the
// others, the cache and a later reader never see the write.
TEST(AiProfile, ReadersShareOneTableAndAWriterCopiesIt) {
    // The cache is cleared first, so the first LoadProfile reads the file and the next ones take
    // the cached table.
    const std::string dir = (std::filesystem::temp_directory_path() / ("vm_ai_share_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Shared.csv", std::ios::binary) << kHeader << "Buy_C01_DONATION,120,2\nSec_City_PR,7,3\n";
    CIntelligence::ClearProfileCache();
    CIntelligence::SetProfileFolder(dir + "/");
    CGamePlayer owner[3];
    CIntelligence a(&owner[0]), b(&owner[1]);
    ASSERT_EQ(a.LoadProfile("Shared"), 0);
    ASSERT_EQ(b.LoadProfile("Shared"), 0);
    EXPECT_TRUE(a.AI_Character_Data.Shares(&b.AI_Character_Data.Get()));
    EXPECT_EQ(b.BuyWeight(CARDID::C01_DONATION), 120);
    EXPECT_EQ(b.W(AIKEY::SEC_CITY_PR), 7);
    EXPECT_EQ(b.L(AIKEY::SEC_CITY_PR), 3);

    // Looking up an unknown key writes a (0, 0) entry, which makes a copy its own table first. The
    // key then shows in a but not in b, and a known weight still reads 7.
    EXPECT_EQ(a.Weight("Sec_Unknown"), 0);   // added to a's own copy
    EXPECT_EQ(a.AI_Character_Data.count("Sec_Unknown"), 1u);
    EXPECT_EQ(a.Weight("Sec_City_PR"), 7);
    EXPECT_EQ(b.AI_Character_Data.count("Sec_Unknown"), 0u);
    CIntelligence c(&owner[2]);
    // A later reader gets the cached table untouched: it shares b's table and holds only the two
    // file rows.
    ASSERT_EQ(c.LoadProfile("Shared"), 0);
    EXPECT_EQ(c.AI_Character_Data.count("Sec_Unknown"), 0u);
    EXPECT_TRUE(c.AI_Character_Data.Shares(&b.AI_Character_Data.Get()));
    EXPECT_EQ(c.AI_Character_Data.size(), 2u);

    CIntelligence::ClearOverrides();
    CIntelligence::ClearProfileCache();
    std::filesystem::remove_all(dir);
}

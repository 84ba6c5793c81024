// The campaign master, the scenario of the day and the top screen's figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/SaveData.h"
#include "campaign/CampaignMaster.h"
#include "util/Sjis.h"

namespace {

// A CP932 master file from UTF-8 lines, removed with the object.
struct MasterFile {
    std::string path;
    // A per-process counter gives each instance a new temporary file name, so files in one test
    // never collide. Each line is converted to CP932 and ended with CR LF.
    explicit MasterFile(std::initializer_list<const char*> lines) {
        static int n = 0;
        path = (std::filesystem::temp_directory_path() / ("vm_campaign_" + std::to_string(++n) + ".csv")).string();
        std::ofstream out(path, std::ios::binary);
        for (const char* l : lines) out << sjis::FromUtf8(l) << "\r\n";
    }
    // The file is removed when the object is destroyed; a failed removal is ignored.
    ~MasterFile() { std::remove(path.c_str()); }
};

// Builds n records whose ids run up from 100, leaving every other field at its default; Master(3)
// gives ids 100, 101 and 102.
ScenarioTable Master(int n) {
    ScenarioTable t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)].ScenarioId = 100 + i;
    return t;
}

}  // namespace

TEST(CampaignMaster, ReadsRowsSkipsIncompleteOnesAndNamesBadCasts) {
    // A row with an empty first or second column is skipped, an empty memo is kept, and the blank
    // line ends the reading. That is why only ids 101 and 104 are read and row 5 is not.
    MasterFile f({"番号,ID,カード,メモ,値,前,後", "1,101,2,メモ,0,白百合の,近衛騎士", ",102,3,x,0,a,b", "3,,3,x,0,a,b",
                  "4,104,5,,7,霧深き,薬師", "", "5,105,6,x,0,after,blank"});
    ScenarioTable t;
    std::string error;
    ASSERT_EQ(ReadScenarioMaster(f.path, t, &error), 0) << error;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].ScenarioId, 101);
    EXPECT_EQ(t[0].TitleFirst, "白百合の");
    EXPECT_EQ(t[0].TitleSecond, "近衛騎士");
    EXPECT_EQ(t[1].Value4, 7);
    // The award text wraps each part of the title in brackets and appends a fixed sentence.
    EXPECT_EQ(AwardText(t[0]), "[白百合の][近衛騎士]の称号を手に入れました。");

    struct Bad {
        const char* row;
        const char* report;
    } cases[] = {{"1,10x,2,m,0,a,b", "line 2 column 2: \"10x\" is not an integer"},
                 {"1,101,2,m,v,a,b", "line 2 column 5: \"v\" is not an integer"},
                 {"1,99,2,m,0,a,b", "line 2 column 2: scenario id 99 is below 100"},
                 {"1,101,2", "line 2 has 3 columns"}};
    for (const Bad& b : cases) {
        MasterFile bad({"h", b.row});
        EXPECT_EQ(ReadScenarioMaster(bad.path, t, &error), -1) << b.row;
        EXPECT_NE(error.find(b.report), std::string::npos) << error;
    }
    EXPECT_EQ(ReadScenarioMaster("/nonexistent/campaign_master.csv", t, &error), -1);
}

TEST(CampaignMaster, TheSeedWrapsAndTruncatesLikeThirtyTwoBitArithmetic) {
    EXPECT_EQ(ScenarioSeed(0, 0), 0);
    // With both inputs equal to 1, each product is just its multiplier, so the seed is the sum of
    // the two remainders.
    EXPECT_EQ(ScenarioSeed(1, 1), 26861 % 4211 + 740923 % 8053);
    // 100000 × 26861 wraps past 2^31 to a negative product: a negative remainder.
    const int wrapped = static_cast<int>(static_cast<unsigned>(100000u * 26861u));
    EXPECT_LT(wrapped, 0);
    EXPECT_EQ(ScenarioSeed(100000, 0), wrapped % 4211);
}

TEST(CampaignMaster, TheDaysOfferIsFixedUnfinishedFirstAndAnyWhenAllAreDone) {
    const ScenarioTable t = Master(7);
    std::bitset<256> finished;
    const int day = LocalDayNumber(std::time(nullptr));
    // With false as the last argument, only unfinished scenarios are offered, and the result is -1
    // once none are left. The finished bits are indexed by position in the table.
    const int a = ChooseScenario(t, finished, 0, day, false);
    ASSERT_GE(a, 0);
    EXPECT_EQ(ChooseScenario(t, finished, 0, day, false), a);  // the same player, the same day
    finished.set(static_cast<std::size_t>(a));
    const int b = ChooseScenario(t, finished, 0, day, false);
    EXPECT_NE(b, a);
    finished.set();
    finished.reset(3);
    EXPECT_EQ(ChooseScenario(t, finished, 0, day, false), 3);  // the one left
    finished.set(3);
    EXPECT_EQ(ChooseScenario(t, finished, 0, day, false), -1);
    // With true, a scenario is offered even when all are finished; an empty table still gives -1.
    const int any = ChooseScenario(t, finished, 0, day, true);
    EXPECT_GE(any, 0);
    EXPECT_LT(any, 7);
    EXPECT_EQ(ChooseScenario(ScenarioTable{}, finished, 0, day, true), -1);
}

TEST(CampaignMaster, DayNumbersFinishingAndTopScreenFigures) {
    std::tm t{};
    t.tm_year = 100;  // 2000-01-02 noon, local time
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 12;
    // A tm_isdst of -1 lets mktime decide on daylight saving, and noon keeps the time well away
    // from midnight.
    t.tm_isdst = -1;
    EXPECT_EQ(LocalDayNumber(std::mktime(&t)), 1);
    t.tm_year = 126;  // 2026-12-14
    t.tm_mon = 11;
    t.tm_mday = 14;
    EXPECT_EQ(LocalDayNumber(std::mktime(&t)), 9844);

    ProgressValues p;
    const ScenarioTable master = Master(3);
    // Sets the scenario's finished bit and stores the day. Index 3 lies outside a three-record
    // table, so that call returns -1 and leaves LastFinishDay unchanged.
    EXPECT_EQ(FinishScenario(p, master, 2, 9844), 0);
    EXPECT_TRUE(p.FinishedScenarios.test(2));
    EXPECT_EQ(p.LastFinishDay, 9844);
    EXPECT_EQ(FinishScenario(p, master, 3, 1), -1);
    EXPECT_EQ(p.LastFinishDay, 9844);

    // The support figures of the seven princesses add up to 120 here, so 30 shows as 25% and 90 as
    // 75%. With all figures at zero, the rate shows as 0%.
    p.Support[0] = 30;
    p.Support[6] = 90;
    EXPECT_EQ(PrincessFigureText(p, 1), "セルヴェッタ\n戦力ポイント: 30\n支持率: 25％");
    EXPECT_EQ(PrincessFigureText(p, 7), "ソレル\n戦力ポイント: 90\n支持率: 75％");
    EXPECT_EQ(PrincessFigureText(ProgressValues{}, 3), "ピポリン\n戦力ポイント: 0\n支持率: 0％");

    // A shown figure above the saved one steps down toward it, equal figures stay as they are, and
    // a figure below the saved one jumps straight to it. For example, 700 against 100 gives 500,
    // and 50 gives 100.
    struct Step {
        int shown, saved, next;
    } steps[] = {{110, 100, 109}, {111, 100, 106}, {700, 100, 500}, {300, 100, 280}, {105, 100, 104},
                 {100, 100, 100}, {50, 100, 100}};
    for (const Step& s : steps) EXPECT_EQ(RunDownCounter(s.shown, s.saved), s.next) << s.shown;
}

// The shipped master reads and every scenario has its own id and a title.
TEST(CampaignMaster, TheShippedMasterIsWhole) {
    ScenarioTable t;
    std::string error;
    ASSERT_EQ(ReadScenarioMaster(VM_SOURCE_DIR "/data/campaign_master.csv", t, &error), 0) << error;
    ASSERT_GE(t.size(), 7u);
    std::set<int> ids;
    for (const ScenarioRecord& s : t) {
        // insert() returns false in .second for an id that has already been seen.
        EXPECT_TRUE(ids.insert(s.ScenarioId).second) << s.ScenarioId;
        EXPECT_FALSE(s.TitleFirst.empty());
        EXPECT_FALSE(s.TitleSecond.empty());
        EXPECT_GT(s.CardId, 0);
    }
}

// Scenario scripts: reading, the checks before a scenario plays, and every
// shipped script against the campaign master.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/CampaignMaster.h"
#include "campaign/ScenarioScript.h"
#include "util/Sjis.h"

namespace {

struct ScriptFile {
    std::string path;
    explicit ScriptFile(std::initializer_list<const char*> lines) {
        static int n = 0;
        path = (std::filesystem::temp_directory_path() / ("vm_script_" + std::to_string(++n) + ".csv")).string();
        std::ofstream out(path, std::ios::binary);
        for (const char* l : lines) out << sjis::FromUtf8(l) << "\r\n";
    }
    ~ScriptFile() { std::remove(path.c_str()); }
};

}  // namespace

TEST(ScenarioScript, RowsBecomeCommandsAndAShortRowEndsTheScript) {
    ScriptFile f({"ID,命令,X,Y,Z,テキスト", "1,--------------------,,,,見出し", "2,BEGIN,101,,,", "3,CHANGE_BG,4,255,128,",
                  "4,TALK,1,0,0,こんにちは、旅の方。", "5,CHANGE_BG,4,0,0,", "6,CHANGE_BG,2,0,0,", "7,talk,1,0,0,x",
                  "8,FINISH,0,0", "9,TALK,1,0,0,never read"});
    ScriptList s;
    std::vector<int> backgrounds;
    std::string error;
    ASSERT_EQ(ReadScript(f.path, s, &backgrounds, &error), 0) << error;
    ASSERT_EQ(s.size(), 7u);  // the five-field row ends the script
    EXPECT_EQ(s[0].Code, SCRIPT::COMMENT);
    EXPECT_EQ(s[1].Code, SCRIPT::BEGIN);
    EXPECT_EQ(s[1].X, 101);
    EXPECT_EQ(s[2].Y, 255);
    EXPECT_EQ(s[3].Text, "こんにちは、旅の方。");  // a comma in the text stays
    EXPECT_EQ(s[6].Code, SCRIPT::COMMENT);        // names are exact
    EXPECT_EQ(backgrounds, (std::vector<int>{4, 2}));
    EXPECT_EQ(FirstMissingId(s), 0);
    EXPECT_EQ(FindBegin(s, 101), 1);
    EXPECT_EQ(FindBegin(s, 102), -1);

    ScriptFile bad({"h", "1,WAIT,6O,0,0,"});
    EXPECT_EQ(ReadScript(bad.path, s, nullptr, &error), -1);
    EXPECT_NE(error.find("line 2 column 3: \"6O\" is not an integer"), std::string::npos) << error;

    ScriptFile gap({"h", "1,OPEN,0,0,0,", "2,OPEN,0,0,0,", "4,OPEN,0,0,0,"});
    ASSERT_EQ(ReadScript(gap.path, s, nullptr, &error), 0);
    EXPECT_EQ(FirstMissingId(s), 3);
    EXPECT_EQ(MissingIdMessage(3), "IDに抜けがあります\n3がありません");
    EXPECT_EQ(UnknownScenarioMessage(102), "モプシーが知らないシナリオをでっちあげました(102)");
    EXPECT_EQ(ScriptPath(101), "Zozerero/campaign01.csv");
    EXPECT_EQ(ScriptPath(299), "Zozerero/campaign02.csv");
}

// No player meets a script error: every scenario of the shipped master has
// its file, ids without gaps, its BEGIN row, and runs to a FINISH through
// commands that make sense, without meeting another BEGIN.
TEST(ScenarioScript, EveryShippedScenarioPlaysToItsFinish) {
    ScenarioTable master;
    std::string error;
    ASSERT_EQ(ReadScenarioMaster(VM_SOURCE_DIR "/data/campaign_master.csv", master, &error), 0) << error;
    for (const ScenarioRecord& m : master) {
        SCOPED_TRACE(m.ScenarioId);
        const std::string file = std::string(VM_SOURCE_DIR "/data/") + ScriptPath(m.ScenarioId).substr(9);
        ScriptList s;
        std::vector<int> backgrounds;
        ASSERT_EQ(ReadScript(file, s, &backgrounds, &error), 0) << error;
        EXPECT_EQ(FirstMissingId(s), 0);
        const int begin = FindBegin(s, m.ScenarioId);
        ASSERT_GE(begin, 0);
        bool finished = false;
        for (std::size_t i = static_cast<std::size_t>(begin) + 1; i < s.size() && !finished; ++i) {
            const ScriptLine& l = s[i];
            SCOPED_TRACE(l.Id);
            EXPECT_NE(l.Code, SCRIPT::BEGIN);
            EXPECT_NE(l.Code, SCRIPT::JUMP);  // the shipped scenarios run straight
            if (l.Code == SCRIPT::SET_CHARACTER || l.Code == SCRIPT::INIT_CHARACTER || l.Code == SCRIPT::DEL_CHARACTER) {
                EXPECT_GE(l.X, 1);
                EXPECT_LE(l.X, 6);
            }
            if (l.Code == SCRIPT::TALK) {
                EXPECT_FALSE(l.Text.empty());
                EXPECT_LE(sjis::ByteLength(l.Text), 127u);
            }
            if (l.Code == SCRIPT::CHANGE_BG) {
                EXPECT_LT(l.X, SCRIPT::kBackgrounds);
            }
            if (l.Code == SCRIPT::FINISH) finished = true;
        }
        EXPECT_TRUE(finished);
    }
}

// Scenario scripts: reading, the checks before a scenario plays, and every
// shipped script against the campaign master.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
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
// its file, ids without gaps and its BEGIN row, and a walk from BEGIN that
// follows its JUMPs reaches a FINISH of the same scenario through commands the
// scene can show: characters in real slots, a speaker who stands on the
// screen, texts that fit the message board, nobody talking on a black screen.
// Across the scenarios every command is used at least once.
TEST(ScenarioScript, EveryShippedScenarioPlaysToItsFinish) {
    ScenarioTable master;
    std::string error;
    ASSERT_EQ(ReadScenarioMaster(VM_SOURCE_DIR "/data/campaign_master.csv", master, &error), 0) << error;
    ASSERT_FALSE(master.empty());
    const auto inRange = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // Texts go to the screen in CP932: a character it lacks would show as "?".
    const auto expectShownWhole = [](const std::string& text) {
        EXPECT_EQ(text.find('?'), std::string::npos) << "a character CP932 lacks: " << text;
    };
    std::set<int> commandsUsed;
    for (const ScenarioRecord& m : master) {
        SCOPED_TRACE("scenario " + std::to_string(m.ScenarioId));
        const std::string file = std::string(VM_SOURCE_DIR "/data/") + ScriptPath(m.ScenarioId).substr(9);
        ScriptList s;
        ASSERT_EQ(ReadScript(file, s, nullptr, &error), 0) << error;
        ASSERT_EQ(FirstMissingId(s), 0);
        const int begin = FindBegin(s, m.ScenarioId);
        ASSERT_GE(begin, 0) << "no BEGIN row";
        commandsUsed.insert(SCRIPT::BEGIN);
        const int rows = static_cast<int>(s.size());
        const auto row = [&s](int index) -> const ScriptLine& { return s[static_cast<std::size_t>(index)]; };
        int finish = begin + 1;
        while (finish < rows && row(finish).Code != SCRIPT::FINISH) ++finish;
        ASSERT_LT(finish, rows) << "no FINISH after the BEGIN row";
        EXPECT_TRUE(inRange(finish - begin + 1, 40, 120)) << "rows from BEGIN to FINISH: " << finish - begin + 1;

        int onScreen[7] = {-1, -1, -1, -1, -1, -1, -1};  // character id by slot, -1 none
        bool black = false, finished = false;
        std::set<int> speakers;
        int i = begin + 1;
        for (int steps = 0; steps < 1000 && !finished; ++steps) {  // a JUMP loop fails instead of hanging
            ASSERT_TRUE(inRange(i, begin + 1, finish)) << "the walk left the scenario at index " << i;
            const ScriptLine& l = row(i);
            SCOPED_TRACE("line " + std::to_string(l.Id));
            commandsUsed.insert(l.Code);
            const bool slotOk = inRange(l.X, 1, 6);
            int next = i + 1;
            switch (l.Code) {
            case SCRIPT::BEGIN:
                FAIL() << "the walk meets another BEGIN";
            case SCRIPT::SET_CHARACTER:
            case SCRIPT::INIT_CHARACTER:
                EXPECT_TRUE(slotOk) << "slot " << l.X;
                EXPECT_TRUE(inRange(l.Y, 0, 12) && l.Y != 7) << "character " << l.Y;
                EXPECT_TRUE(inRange(l.Z, 1, 3)) << "expression " << l.Z;
                if (slotOk) onScreen[l.X] = l.Y;
                break;
            case SCRIPT::DEL_CHARACTER:
                EXPECT_TRUE(slotOk) << "slot " << l.X;
                if (slotOk) onScreen[l.X] = -1;
                break;
            case SCRIPT::TALK: {
                EXPECT_FALSE(black) << "a line spoken on a black screen";
                EXPECT_TRUE(l.X == 0 || (slotOk && onScreen[l.X] >= 0)) << "speaker slot " << l.X << " is empty";
                if (slotOk && onScreen[l.X] >= 0) speakers.insert(onScreen[l.X]);
                EXPECT_FALSE(l.Text.empty());
                expectShownWhole(l.Text);
                int lines = 0;
                for (std::size_t from = 0, to = 0; from <= l.Text.size(); from = to + 1, ++lines) {
                    to = std::min(l.Text.find('%', from), l.Text.size());
                    const std::string line = l.Text.substr(from, to - from);
                    EXPECT_LE(sjis::ByteLength(line), 48u) << "too wide for the board: " << line;
                }
                EXPECT_LE(lines, 3) << "more lines than the board holds: " << l.Text;
                break;
            }
            case SCRIPT::JUMP:
                EXPECT_TRUE(inRange(l.X, row(begin).Id + 1, row(finish).Id))
                    << "JUMP to " << l.X << " outside the scenario";
                next = l.X - 1;  // ids are 1, 2, 3, ... so id X is at index X - 1
                break;
            case SCRIPT::CHANGE_BG:
                EXPECT_TRUE(inRange(l.X, 0, SCRIPT::kBackgrounds - 1) && l.X != 4) << "background " << l.X;
                break;
            case SCRIPT::CHANGE_LOC:
                EXPECT_TRUE(inRange(l.X, 0, 29)) << "location " << l.X;
                break;
            case SCRIPT::CHANGE_CARD:
                EXPECT_LE(sjis::ByteLength(l.Text), 127u) << l.Text;
                expectShownWhole(l.Text);
                break;
            case SCRIPT::BLACKOUT:
                EXPECT_TRUE(inRange(l.X, 1, 3)) << "blackout mode " << l.X;
                if (l.X == 2) black = true;
                if (l.X == 3) black = false;
                break;
            case SCRIPT::FINISH:
                EXPECT_FALSE(black) << "the scenario ends on a black screen";
                finished = true;
                break;
            default:
                break;
            }
            i = next;
        }
        EXPECT_TRUE(finished) << "no FINISH within 1000 steps";
        EXPECT_GE(speakers.size(), 3u) << "fewer than three characters speak";
    }
    for (int code = SCRIPT::SET_CHARACTER; code <= SCRIPT::SHAKE; ++code)
        EXPECT_EQ(commandsUsed.count(code), 1u) << "no scenario uses command " << code;
}

// The scenario player: the frame rule (a wait counter or a click), the
// commands' effects on the stage, the checks before a scenario starts, the
// errors a damaged script meets during play, and every shipped scenario
// clicked through to its finish.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign/CampaignObjects.h"
#include "campaign/Cast.h"
#include "campaign/ScenarioPlayer.h"
#include "util/Sjis.h"

namespace {

// Records what the script asks of the screen.
struct FakeStage : IStoryStage {
    int character[7] = {-1, -1, -1, -1, -1, -1, -1};
    int expression[7] = {};
    bool lit[7] = {};
    std::vector<std::string> log;
    std::string caption, error;
    int finished = 0;
    bool board = false;

    bool SetCharacter(int slot, int c, int e) override {
        const bool changed = character[slot] != c;
        character[slot] = c;
        expression[slot] = e;
        log.push_back("set " + std::to_string(slot));
        return changed;
    }
    void RemoveCharacter(int slot, bool) override { character[slot] = -1; }
    void Highlight(int slot, bool on) override { lit[slot] = on; }
    void ShowBoard(bool shown) override { board = shown; }
    void Flash() override { log.push_back("flash"); }
    void ChangeBackground(int n, int, int) override {
        // a background is loaded before the script plays, never when it is shown
        const bool ready = std::count(preloaded.begin(), preloaded.end(), n) == 1;
        log.push_back((ready ? "bg " : "late bg ") + std::to_string(n));
    }
    void PreloadBackgrounds(const std::vector<int>& numbers) override { preloaded = numbers; }
    std::vector<int> preloaded;
    void ChangeLocation(int n) override { log.push_back("loc " + std::to_string(n)); }
    void ChangeCaption(const std::string& t) override { caption = t; }
    void Blackout(int mode) override { log.push_back("black " + std::to_string(mode)); }
    void Shake() override { log.push_back("shake"); }
    void TalkChanged(const std::string& t, int) override {
        if (!t.empty()) log.push_back("talk " + t);
    }
    void ClickSound() override {}
    void Finished() override { ++finished; }
    void ScriptError(const std::string& m) override { error = m; }
};

// A campaign file with one scenario (id 101) in a folder of its own.
struct ScriptDir {
    std::string dir;
    explicit ScriptDir(std::initializer_list<const char*> rows) {
        static int n = 0;
        dir = (std::filesystem::temp_directory_path() / ("vm_play_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(++n)))
                  .string();
        std::filesystem::create_directories(dir);
        std::ofstream out(dir + "/campaign01.csv", std::ios::binary);
        out << sjis::FromUtf8("ID,命令,X,Y,Z,テキスト") << "\r\n";
        for (const char* r : rows) out << sjis::FromUtf8(r) << "\r\n";
    }
    ~ScriptDir() { std::filesystem::remove_all(dir); }
};

ScenarioTable OneScenario(int id = 101) {
    ScenarioRecord r;
    r.Number = 1;
    r.ScenarioId = id;
    r.TitleFirst = "白百合の";
    r.TitleSecond = "近衛騎士";
    return {r};
}

struct Player {
    FakeStage stage;
    CScenarioPlayer p{stage};
    std::string error;
    int Start(const ScriptDir& d, const ScenarioTable& m = OneScenario()) {
        p.ScriptFolder = d.dir;
        return p.Start(m, 0, nullptr, &error);
    }
    // Frames until the player waits for a click (at most `limit`).
    int RunUntilClick(int limit = 1000) {
        int frames = 0;
        while (p.Running() && !p.WaitsForClick() && frames < limit) {
            p.Frame(false);
            ++frames;
        }
        return frames;
    }
    const ScriptLine& Line() const { return p.Commands[static_cast<std::size_t>(p.LineIndex)]; }
};

}  // namespace

TEST(ScenarioPlayer, WaitsAndClicksFollowTheFrameRule) {
    ScriptDir d({"1,BEGIN,101,0,0,", "2,SET_CHARACTER,1,1,1,", "3,SET_CHARACTER,1,1,2,", "4,TALK,1,0,0,はじめまして",
                 "5,WAIT,0,0,0,", "6,WAIT,60,0,0,", "7,OPEN,0,0,0,", "8,FINISH,0,0,0,"});
    Player t;
    ASSERT_EQ(t.Start(d), 0) << t.error;
    EXPECT_EQ(t.Line().Id, 2);
    EXPECT_EQ(t.p.WaitCounter, 20);            // a new character fades in for 20 frames
    EXPECT_EQ(t.RunUntilClick(), 21);          // 20 frames, then the same character: 1 frame
    EXPECT_EQ(t.stage.expression[1], 2);
    EXPECT_EQ(t.Line().Id, 4);                 // TALK waits for a click
    EXPECT_EQ(t.p.TalkText, "はじめまして");
    EXPECT_TRUE(t.stage.lit[1]);
    for (int i = 0; i < 100; ++i) t.p.Frame(false);
    EXPECT_EQ(t.Line().Id, 4);
    t.p.Frame(true);
    EXPECT_EQ(t.Line().Id, 5);                 // WAIT 0 waits for a click too
    EXPECT_TRUE(t.p.TalkText.empty());
    t.p.Frame(false);
    EXPECT_EQ(t.Line().Id, 5);
    t.p.Frame(true);
    EXPECT_EQ(t.Line().Id, 6);
    for (int i = 0; i < 59; ++i) t.p.Frame(true);   // clicks do not hurry a wait
    EXPECT_EQ(t.Line().Id, 6);
    t.p.Frame(false);                          // WAIT 60 goes on after one second
    EXPECT_EQ(t.Line().Id, 7);
    EXPECT_TRUE(t.stage.board);
    EXPECT_EQ(t.RunUntilClick(), 30);
    EXPECT_EQ(t.stage.finished, 1);
    EXPECT_FALSE(t.p.Running());
    EXPECT_FALSE(t.stage.board);
    EXPECT_EQ(t.stage.character[1], -1);       // FINISH removes everyone
}

TEST(ScenarioPlayer, JumpsCommentsAndCommands) {
    ScriptDir d({"1,--------------------,0,0,0,見出し", "2,BEGIN,101,0,0,", "3,JUMP,10,0,0,", "4,TALK,0,0,0,飛ばされる",
                 "5,FINISH,0,0,0,", "6,,0,0,0,", "7,,0,0,0,", "8,,0,0,0,", "9,,0,0,0,",
                 "10,CHANGE_BG,7,0xFF8040,60,", "11,CHANGE_LOC,2,0,0,", "12,CHANGE_CARD,0,0,0,第一話　白百合の誓い",
                 "13,BLACKOUT,2,0,0,", "14,SHAKE,0,0,0,", "15,FLASH,0,0,0,", "16,DEL_CHARACTER,1,1,0,",
                 "17,INIT_CHARACTER,2,9,3,", "18,TALK,2,0,0,着いたよ", "19,FINISH,0,0,0,"});
    Player t;
    // "0xFF8040" is not a decimal integer: the file is refused with its place
    ASSERT_EQ(t.Start(d), -1);
    EXPECT_NE(t.error.find("line 11 column 4"), std::string::npos) << t.error;

    ScriptDir ok({"1,--------------------,0,0,0,見出し", "2,BEGIN,101,0,0,", "3,JUMP,10,0,0,", "4,TALK,0,0,0,飛ばされる",
                  "5,FINISH,0,0,0,", "6,,0,0,0,", "7,,0,0,0,", "8,,0,0,0,", "9,,0,0,0,",
                  "10,CHANGE_BG,7,16744512,60,", "11,CHANGE_LOC,2,0,0,", "12,CHANGE_CARD,0,0,0,第一話　白百合の誓い",
                  "13,BLACKOUT,2,0,0,", "14,SHAKE,0,0,0,", "15,FLASH,0,0,0,", "16,DEL_CHARACTER,1,1,0,",
                  "17,INIT_CHARACTER,2,9,3,", "18,TALK,2,0,0,着いたよ", "19,FINISH,0,0,0,"});
    ASSERT_EQ(t.Start(ok), 0) << t.error;
    EXPECT_EQ(t.Line().Id, 10);                // JUMP 10 continues with the record of id 10
    EXPECT_EQ(t.RunUntilClick(), 1 + 30 + 1 + 1 + 1 + 20 + 1 + 1);
    EXPECT_EQ(t.Line().Id, 18);
    EXPECT_EQ(t.stage.caption, "第一話　白百合の誓い");
    EXPECT_EQ(t.stage.character[2], 9);
    EXPECT_TRUE(t.stage.lit[2]);
    EXPECT_EQ(t.stage.log, (std::vector<std::string>{"bg 7", "loc 2", "black 2", "shake", "flash", "set 2",
                                                     "talk 着いたよ"}));
}

TEST(ScenarioPlayer, DamagedScriptsStopWithAMessageInsteadOfEndingTheGame) {
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        std::string message;   // at Start (start: true) or during play
        bool atStart;
    };
    const std::vector<Case> cases = {
        {"gap", {"1,BEGIN,101,0,0,", "2,TALK,0,0,0,a", "4,FINISH,0,0,0,"}, "IDに抜けがあります\n3がありません", true},
        {"no begin", {"1,BEGIN,102,0,0,", "2,FINISH,0,0,0,"}, "モプシーが知らないシナリオをでっちあげました(101)", true},
        {"begin again", {"1,BEGIN,101,0,0,", "2,WAIT,1,0,0,", "3,BEGIN,102,0,0,"}, "モプシーが同じ話をしようとしました", false},
        {"jump to itself", {"1,BEGIN,101,0,0,", "2,WAIT,1,0,0,", "3,JUMP,3,0,0,"}, "モプシーが同じところを回っています(3)", false},
        {"jump outside", {"1,BEGIN,101,0,0,", "2,WAIT,1,0,0,", "3,JUMP,0,0,0,"}, "モプシーが知らない行に飛ぼうとしました(0)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(c.rows.begin(), c.rows.end());
        ScriptDir d({});
        {
            std::ofstream out(d.dir + "/campaign01.csv", std::ios::binary | std::ios::app);
            for (const std::string& r : rows) out << sjis::FromUtf8(r) << "\r\n";
        }
        Player t;
        const int rc = t.Start(d);
        if (c.atStart) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(t.error, c.message);
        } else {
            ASSERT_EQ(rc, 0) << t.error;
            t.RunUntilClick();
            EXPECT_EQ(t.stage.error, c.message);
        }
        EXPECT_FALSE(t.p.Running());
        EXPECT_EQ(t.stage.finished, 0);
    }
    Player t;
    ScriptDir d({"1,BEGIN,101,0,0,"});
    EXPECT_EQ(t.Start(d, {}), -1);             // no such master record
    EXPECT_EQ(t.error, "NewSID<(int)ScenarioMaster.size()");
    EXPECT_EQ(t.Start(d, OneScenario(42)), -1);
    EXPECT_EQ(t.error, "NewSID>=100");
}

// Each scenario of the shipped master, played as a player would: every line
// that waits for a click gets one, and the scenario reaches its finish.
TEST(ScenarioPlayer, EveryShippedScenarioClicksThroughToItsFinish) {
    ScenarioTable master;
    std::string error;
    ASSERT_EQ(ReadScenarioMaster(VM_SOURCE_DIR "/data/campaign_master.csv", master, &error), 0) << error;
    ASSERT_FALSE(master.empty());
    for (std::size_t i = 0; i < master.size(); ++i) {
        SCOPED_TRACE(master[i].ScenarioId);
        FakeStage stage;
        CScenarioPlayer p(stage);
        p.ScriptFolder = VM_SOURCE_DIR "/data";
        std::vector<int> backgrounds;
        ASSERT_EQ(p.Start(master, static_cast<int>(i), &backgrounds, &error), 0) << error;
        EXPECT_FALSE(backgrounds.empty());
        EXPECT_EQ(stage.preloaded, backgrounds);
        int frames = 0, clicks = 0;
        while (p.Running() && frames < 60 * 60 * 30) {
            const bool click = p.WaitsForClick();
            clicks += click;
            p.Frame(click);
            ++frames;
        }
        EXPECT_EQ(stage.finished, 1);
        EXPECT_EQ(stage.error, "");
        EXPECT_GE(clicks, 3);
        for (const std::string& l : stage.log) EXPECT_NE(l.rfind("late bg", 0), 0u) << l;
    }
}

TEST(ScenarioPlayer, TalkTextIsRevealedLineByLine) {
    // two lines of 10 and 4 full-width characters (20 and 8 bytes), 200 and 80 pixels
    const std::vector<std::pair<int, int>> lines = {{20, 200}, {8, 80}, {8, 80}, {8, 80}};
    EXPECT_TRUE(RevealedWidths(lines, 0).empty());
    EXPECT_EQ(RevealedWidths(lines, 1), (std::vector<int>{40}));             // two characters a frame
    EXPECT_EQ(RevealedWidths(lines, 5), (std::vector<int>{200}));
    EXPECT_EQ(RevealedWidths(lines, 12), (std::vector<int>{240}));           // n + 2: the second line waits
    EXPECT_EQ(RevealedWidths(lines, 13), (std::vector<int>{240, 40}));
    // the fourth line would start below the board: never drawn
    EXPECT_EQ(RevealedWidths(lines, 100).size(), 3u);
}

TEST(CampaignCharacter, SettingTheSameCharacterLeavesTheSlotAndFadesFollowTheCounter) {
    OCCharacter c(221, false);
    EXPECT_EQ(c.Message(0, 1, 1), 1);
    EXPECT_EQ(c.Expression, ExpressionPicture(1, 1));
    EXPECT_EQ(c.Expression, 0);
    EXPECT_TRUE(c.Highlighted);
    for (int i = 0; i < 25; ++i) c.Move();
    c.Message(2, 0, 0);
    EXPECT_EQ(c.Message(0, 1, 3), 0);          // same character: unchanged, only the face
    EXPECT_EQ(c.Expression, 2);
    EXPECT_EQ(c.FadeCounter, 25);
    EXPECT_FALSE(c.Highlighted);
    c.Message(1, 0, 0);                        // fades out over 20 frames
    EXPECT_EQ(c.FadeCounter, 20);
    for (int i = 0; i < 21; ++i) c.Move();
    EXPECT_LT(c.FadeCounter, 0);
    EXPECT_EQ(c.Message(0, 1, 1), 1);          // gone: setting it again fades it in anew
    c.Message(1, 1, 0);                        // at once
    EXPECT_EQ(c.FadeCounter, 0);
    // the cast's overlays: ids 1..6 and 8..12 have three each, none shared
    std::vector<int> seen;
    for (int who : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12})
        for (int e = 1; e <= 3; ++e) {
            const int face = ExpressionPicture(who, e);
            EXPECT_GE(face, 0);
            EXPECT_LT(face, kExpressionPictures);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), face), 0) << who << "/" << e;
            seen.push_back(face);
            EXPECT_STRNE(CastName(who), "");
        }
}

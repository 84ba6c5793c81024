// The opponent panels, the tutorial with its data file and the battle log
// view of the game screen, run headless against a hand-made world.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "display/GradText.h"
#include "platform/FileReader.h"
#include "platform/Font.h"
#include "platform/InputDevice.h"
#include "platform/System.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/Tutorial.h"
#include "rules/World.h"
#include "screen/BattleLogView.h"
#include "screen/scGameHelp.h"
#include "screen/scGamePlayer.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// Texts of every message box raised during a test, collected by CaptureBox. SetUp clears it, and
// the full-table view test expects it to stay empty, so any message box a view opens shows up as a
// failure there.
std::vector<std::string> g_boxes;
// Message box hook that ignores its first and last arguments, records only the text and returns
// true.
bool CaptureBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// Fixture that resets the shared world, the four message queues, the input state and the saved
// game record both before and after each test, so nothing carries over between tests through these
// singletons; TearDown also deletes every file that WriteCp932 wrote.
class ScreenPanels : public ::testing::Test {
protected:
    // The headless library is prepared once for the whole suite, not once per test.
    static void SetUpTestSuite() { EnsureHeadlessLibrary(); }

    void SetUp() override {
        g_boxes.clear();
        // Installed before any view runs, so a message box is captured instead of shown; TearDown
        // removes the hook again with nullptr.
        plat::SetMessageBoxHook(&CaptureBox);
        World().Reset();
        // The four queues are cleared one index at a time, 0 to 3.
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();
        Save().Record = GameRecord{};
    }
    void TearDown() override {
        World().Reset();
        for (int q = 0; q < 4; ++q) Queues().Clear(q);
        Input().Reset();
        Save().Record = GameRecord{};
        plat::SetMessageBoxHook(nullptr);
        // fs::remove returns false for a path that is already gone, so a file deleted by the test
        // itself does not make TearDown throw.
        for (const std::string& f : files_) fs::remove(f);
    }

    // A CP932 file in the temporary folder from UTF-8 lines.
    std::string WriteCp932(const std::string& name, const std::vector<std::string>& lines) {
        // Names get a "vm_panels_" prefix in the system temporary folder; each test uses its own
        // name, so tests do not share a file.
        const std::string path = (fs::temp_directory_path() / ("vm_panels_" + name)).string();
        // Binary mode keeps the "\r\n" endings exactly as written on every platform.
        std::ofstream out(path, std::ios::binary);
        // Each UTF-8 line goes through sjis::FromUtf8 and gets a CRLF ending, the last line
        // included.
        for (const std::string& l : lines) out << sjis::FromUtf8(l) << "\r\n";
        files_.push_back(path);
        return path;
    }

    // One frame of mouse input as the input state reports it.
    static void Mouse(int x, int y, int primaryHold = 0, bool click = false) {
        CInputState& in = Input();
        // Consumed starts each frame false, so after Move it shows whether the view under test
        // claimed the input.
        in.Consumed = false;
        in.MouseX = x;
        in.MouseY = y;
        in.PrimaryHold = primaryHold;
        in.PrimaryClick = click;
        // The wheel is zeroed here, so a test that needs a wheel step sets Input().Wheel after
        // calling Mouse.
        in.Wheel = 0;
    }

    // Players 1..n, a battle with the given market, player 1 local and current.
    CBattle& StartGame(int players, const std::vector<int>& market) {
        CWorld& w = World();
        // Players are named P1 to Pn and get the numbers 1 to n.
        for (int n = 1; n <= players; ++n) w.AddPlayer("P" + std::to_string(n), n, 0, false);
        w.PlayerCount = players;
        // State 2 is the running game; the battle log tests set 0 for the title, where the log
        // closes itself.
        w.State = 2;
        w.Battle = std::make_unique<CBattle>(1, nullptr);
        CBattle& b = *w.Battle;
        // The market has ten slots; a missing entry k becomes 18 + k, so an empty list gives ids
        // 18 to 27, the same list the first target button case passes in full.
        for (int k = 0; k < 10; ++k) b.MarketIds[k] = k < static_cast<int>(market.size()) ? market[k] : 18 + k;
        b.State = 1;
        b.LocalPlayerNumber = 1;
        b.LocalPlayer = w.FindPlayerD("test", __LINE__, 1);
        b.CurrentPlayerNumber = 1;
        // Player 1 is both local and current, so panels for seats 2 and up show players whose turn
        // it is not, until a test moves the current player.
        b.CurrentPlayer = b.LocalPlayer;
        return b;
    }

    // Builds a page with only text, wait flag and balloon centre set; the default centre (560,
    // 250) is the one the row parsing test uses.
    static TutorialPage Page(const std::string& text, int wait, int bx = 560, int by = 250) {
        TutorialPage p;
        p.Text = text;
        p.Wait = wait;
        p.BalloonX = bx;
        p.BalloonY = by;
        return p;
    }

    // Paths written by WriteCp932, deleted in TearDown.
    std::vector<std::string> files_;
};

// The two header lines of the tutorial file, Japanese and English names of the same thirteen
// columns in the order ParseTutorialRow reads them; ReadTutorial skips both.
const char* const kHeader1 = "ページ,案内役,マーカー,本文,待機,吹き出しX,吹き出しY,矢印,矢印X,矢印Y,図,図X,図Y";
const char* const kHeader2 = "page,guide,marker,text,wait,bx,by,arrow,ax,ay,picture,px,py";

// ---------------------------------------------------------------------------
// The tutorial file

TEST_F(ScreenPanels, TutorialRowsAreParsedSkippedOrEndTheTable) {
    // Return codes as the cases use them: 0 for a page read, 2 for a row skipped, 1 for the end of
    // the table, -1 for a field that is not an integer.
    struct Case {
        const char* line;
        int rc;
    };
    // Thirteen fields make a page and extra fields are allowed even when they are not integers; a
    // missing page number skips the row; twelve fields or an empty line end the table; a bad or
    // empty number in any integer column is an error.
    const Case cases[] = {
        {"3,2,1,一行目%二行目,1,560,250,1,512,465,14,600,450", 0},
        {"3,2,1,本文,1,560,250,1,512,465,14,600,450,extra,fields", 0},
        {",2,1,本文,1,560,250,1,512,465,14,600,450", 2},      // no page number: skipped
        {"3,2,1,本文,1,560,250,1,512,465,14,600", 1},         // 12 fields: the end
        {"", 1},
        {"3,2,1,本文,1,560,250,1,512,465,14,600,x450", -1},
        {"3,2,1,本文,yes,560,250,1,512,465,14,600,450", -1},
        {"3,2,1,本文,1,560,250,1,512,465,14,600,", -1},       // an empty number
        {"p3,2,1,本文,1,560,250,1,512,465,14,600,450", -1},
    };
    for (const Case& c : cases) {
        TutorialPage p;
        std::string why;
        // Rows are converted to CP932 first, as the parser sees them when reading the file.
        EXPECT_EQ(ParseTutorialRow(sjis::FromUtf8(c.line), &p, &why), c.rc) << c.line;
        if (c.rc < 0) {
            // Every error reason contains the phrase "is not an integer".
            EXPECT_NE(why.find("is not an integer"), std::string::npos) << why;
        }
    }
    TutorialPage p;
    // A null reason pointer is accepted on a row that parses.
    ASSERT_EQ(ParseTutorialRow(sjis::FromUtf8(cases[0].line), &p, nullptr), 0);
    EXPECT_EQ(p.Page, 3);
    EXPECT_EQ(p.Guide, 2);
    EXPECT_EQ(p.Marker, 1);
    // The "%" stays in the text; breaking lines there is the tutorial view's job, not the
    // parser's.
    EXPECT_EQ(p.Text, "一行目%二行目");
    EXPECT_EQ(p.Wait, 1);
    EXPECT_EQ(p.BalloonX, 560);
    EXPECT_EQ(p.BalloonY, 250);
    EXPECT_EQ(p.Arrow, 1);
    EXPECT_EQ(p.ArrowX, 512);
    EXPECT_EQ(p.ArrowY, 465);
    EXPECT_EQ(p.Picture, 14);
    EXPECT_EQ(p.PictureX, 600);
    EXPECT_EQ(p.PictureY, 450);
    // Without the two optional trailing integers the marker position is 0.
    EXPECT_EQ(p.MarkerX, 0);
    EXPECT_EQ(p.MarkerY, 0);
    // Two more integers place the page's marker; other trailing fields do not.
    ASSERT_EQ(ParseTutorialRow(sjis::FromUtf8("3,2,1,本文,1,560,250,1,512,465,14,600,450,700,90"), &p, nullptr), 0);
    EXPECT_EQ(p.MarkerX, 700);
    EXPECT_EQ(p.MarkerY, 90);
    // p still holds 700 and 90 from the row before, so this shows the parser resets the marker
    // position when the trailing fields are not integers rather than keeping the old values.
    ASSERT_EQ(ParseTutorialRow(sjis::FromUtf8(cases[1].line), &p, nullptr), 0);
    EXPECT_EQ(p.MarkerX, 0);
}

TEST_F(ScreenPanels, TutorialFileSkipsHeaderAndBlankPagesAndStopsAtAShortLine) {
    // Two headers, page 1, a row with no page number that is skipped, page 2, then "end,,," with
    // four fields ends the table, so the page-3 row after it is never read.
    const std::string path = WriteCp932(
        "tutorial_ok.csv", {kHeader1, kHeader2, "1,1,0,はじめ%まして%よろしく,0,560,250,0,0,0,0,0,0",
                            ",0,0,飛ばす行,0,0,0,0,0,0,0,0,0", "2,0,2,二ページ目,1,500,200,1,10,20,15,600,450",
                            "end,,,", "3,0,0,読まれない,0,0,0,0,0,0,0,0,0"});
    std::vector<TutorialPage> pages;
    std::string error;
    // Zero is returned even though the table ended before the last line.
    ASSERT_EQ(ReadTutorial(path, pages, &error), 0) << error;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Text, "はじめ%まして%よろしく");
    EXPECT_EQ(pages[1].Page, 2);
    EXPECT_EQ(pages[1].Wait, 1);

    // The tutorial view breaks the page text at every "%".
    World().Tutorial = pages;
    OTutorial t;
    // Message 108 is the help button; one Move opens page 0 and builds its text.
    Queues().Post(108);
    t.Move();
    ASSERT_EQ(t.GradTexts.size(), 1u);
    // Two "%" marks give three lines.
    ASSERT_EQ(t.GradTexts[0]->Lines.size(), 3u);
    EXPECT_EQ(t.GradTexts[0]->Lines[1]->Text, "まして");
    // The third line sits exactly two line heights below the first.
    EXPECT_EQ(t.GradTexts[0]->Lines[2]->Y - t.GradTexts[0]->Lines[0]->Y,
              2 * t.GradTexts[0]->LineHeight);
}

TEST_F(ScreenPanels, TutorialFileWithABadNumberNamesFileAndLine) {
    const std::string path = WriteCp932(
        "tutorial_bad.csv", {kHeader1, kHeader2, "1,1,0,よい行,0,560,250,0,0,0,0,0,0",
                             ",0,0,飛ばす行,0,0,0,0,0,0,0,0,0", "2,1,0,悪い行,0,56O,250,0,0,0,0,0,0",
                             "3,1,0,その後,0,560,250,0,0,0,0,0,0"});
    std::vector<TutorialPage> pages;
    std::string error;
    EXPECT_EQ(ReadTutorial(path, pages, &error), -1);
    EXPECT_EQ(error.rfind("bad cast: " + path + " line 5 column 6", 0), 0u) << error;
    ASSERT_EQ(pages.size(), 1u);  // the pages before the bad line stay

    pages.clear();
    // A file that cannot be opened also gives -1, with a message that is exactly the open error
    // followed by the path.
    EXPECT_EQ(ReadTutorial(path + ".missing", pages, &error), -1);
    EXPECT_EQ(error, "File Open ERROR:\n" + path + ".missing");
}

// The shipped pages: they load completely, use every field, and every text
// fits the speech balloon in the tutorial's font.
TEST_F(ScreenPanels, ShippedTutorialLoadsAndFitsTheBalloon) {
    // The shipped file is read as raw bytes and rewritten through WriteCp932, which converts from
    // UTF-8, so the source copy is taken as UTF-8 text.
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/data/Tutorial.csv", std::ios::binary);
    ASSERT_TRUE(in) << "data/Tutorial.csv";
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The trailing CR is dropped so WriteCp932 does not write it twice before its own CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const std::string path = WriteCp932("tutorial_shipped.csv", lines);
    std::vector<TutorialPage> pages;
    std::string error;
    ASSERT_EQ(ReadTutorial(path, pages, &error), 0) << error;
    // Two fewer than the lines read, for the two headers: the shipped file has no skipped rows, no
    // end row and no blank lines.
    EXPECT_EQ(pages.size(), lines.size() - 2) << "every page line is read";
    EXPECT_GE(pages.size(), 12u);

    // Records which guides 0 to 2, markers 0 to 3 and optional parts appear on any page; checked
    // together after the loop.
    bool guide[3] = {}, marker[4] = {}, wait = false, arrow = false, picture = false;
    for (const TutorialPage& p : pages) {
        // The bounds checks keep a bad value from indexing past the arrays; the range itself is
        // tested just below.
        if (p.Guide >= 0 && p.Guide < 3) guide[p.Guide] = true;
        if (p.Marker >= 0 && p.Marker < 4) marker[p.Marker] = true;
        wait |= p.Wait != 0;
        arrow |= p.Arrow != 0;
        picture |= p.Picture != 0;
        // Picture 0 means none; any other picture must be in 14 to 19.
        EXPECT_TRUE(p.Picture == 0 || (p.Picture >= 14 && p.Picture <= 19)) << p.Page;
        EXPECT_TRUE(p.Guide >= 0 && p.Guide <= 2 && p.Marker >= 0 && p.Marker <= 3) << p.Page;
        // A marker circles what its page explains, not one fixed spot.
        EXPECT_TRUE(p.Marker == 0 || p.MarkerX != 0 || p.MarkerY != 0) << p.Page;
        // The balloon stays in one place, so the click that turns a page
        // lands on the balloon again instead of closing the tutorial.
        EXPECT_EQ(p.BalloonX, pages.front().BalloonX) << p.Page;
        EXPECT_EQ(p.BalloonY, pages.front().BalloonY) << p.Page;
        if (p.Arrow) {
            // The arrow (60 x 60) keeps off the page text and out from under the guide (240 x 380 at (225, 345)).
            const bool onText = std::abs(p.ArrowX - p.BalloonX) < 190 + 30 && std::abs(p.ArrowY - p.BalloonY) < 70 + 30;
            // Checked only when Guide is above 0; the guide half-sizes 120 and 190 plus 30 mean
            // the arrow centre must be at least 150 across or 220 down from (225, 345), so (512,
            // 465) is 287 across and passes.
            const bool underGuide = p.Guide > 0 && std::abs(p.ArrowX - 225) < 120 + 30 && std::abs(p.ArrowY - 345) < 190 + 30;
            EXPECT_FALSE(onText) << p.Page;
            EXPECT_FALSE(underGuide) << p.Page;
        }
    }
    // Every guide from 1, every marker from 1 and each optional part must be used on some page;
    // guide 0 and marker 0 are not required.
    EXPECT_TRUE(guide[1] && guide[2] && marker[1] && marker[2] && marker[3] && wait && arrow && picture);
    EXPECT_EQ(pages.back().Wait, 0) << "the last page closes on Next anyway";
    EXPECT_EQ(pages.front().Wait, 0);

    // The balloon (420 x 180) takes text from x - 190 to x + 190 and y - 70 to y + 70.
    plat::ArchiveSettings saved = plat::GetArchiveSettings();
    plat::ArchiveSettings s;
    s.key = "qalvintesur";
    s.searchDirs = {VM_BINARY_DIR};
    plat::SetArchiveSettings(s);
    // A zero return means the font was added; the font file lives in the built archives that these
    // settings point at.
    const bool haveFont = plat::AddFontFile("Baggage/Font/yasashisa.ttf", "07やさしさゴシック") == 0;
    if (haveFont) {
        // The world's load at game start finds the same pages in the archive.
        std::vector<TutorialPage> packed;
        // LoadTutorial reads the packed copy; it must return 0, give the same page count and raise
        // no message box.
        EXPECT_EQ(LoadTutorial(packed), 0);
        EXPECT_EQ(packed.size(), pages.size());
        EXPECT_TRUE(g_boxes.empty());
    }
    plat::SetArchiveSettings(saved);
    // GTEST_SKIP returns from the test, so the font checks below run only when the font was added.
    if (!haveFont) GTEST_SKIP() << "the archives with the tutorial font were not built";
    const int font = plat::CreateFontHandle("07やさしさゴシック", 16, 4, plat::kFontAntialiasEdge);
    ASSERT_GT(font, 0);
    for (const TutorialPage& p : pages) {
        // Each page text is laid out as the balloon does it, 20 pixels per line.
        const CGradText text(20, p.Text, font, 0, 0, 0);
        // The balloon's text area is 140 high, so a page may have at most seven lines of 20, and
        // no line may be wider than 380.
        EXPECT_LE(static_cast<int>(text.Lines.size()) * 20, 140) << "page " << p.Page;
        for (const auto& l : text.Lines) EXPECT_LE(l->Width, 380) << "page " << p.Page << ": " << l->Text;
    }
    plat::DeleteFontHandle(font);
}

// ---------------------------------------------------------------------------
// The tutorial view

TEST_F(ScreenPanels, TutorialWaitPageClosesOnNextAndReopensOnTheFollowingPage) {
    // The middle page is the waiting one, and it has two lines.
    World().Tutorial = {Page("一", 0), Page("二%やってみよう", 1), Page("三", 0)};
    OTutorial t;
    // Without the help button the tutorial stays hidden and leaves the input to the game.
    t.Move();
    EXPECT_EQ(t.Visible, 0);
    EXPECT_FALSE(Input().Consumed);

    // Opening starts at page 0 as long as no page was shown yet.
    Queues().Post(108);
    Mouse(10, 10);
    t.Move();
    EXPECT_EQ(t.Visible, 1);
    EXPECT_EQ(t.CurrentHelp, 0) << "a page that was never shown is not skipped";
    EXPECT_TRUE(Input().Consumed) << "the game below gets no input";

    // Message 110 is Next.
    Queues().Post(110);
    Mouse(10, 10);
    t.Move();
    EXPECT_EQ(t.CurrentHelp, 1);
    EXPECT_EQ(t.Visible, 1);

    Queues().Post(110);  // Next on the waiting page: the player is to try it
    Mouse(10, 10);
    t.Move();
    EXPECT_EQ(t.Visible, 0);
    EXPECT_EQ(t.CurrentHelp, 1);
    // Frame tracks the fade; once the view is hidden it counts down.
    const int shown = t.Frame;
    Mouse(10, 10);
    t.Move();
    EXPECT_LT(t.Frame, shown) << "fades out";
    EXPECT_FALSE(Input().Consumed);

    Queues().Post(108);  // the help button again
    Mouse(10, 10);
    t.Move();
    EXPECT_EQ(t.Visible, 1);
    // Reopening after a waiting page starts on the page that follows it.
    EXPECT_EQ(t.CurrentHelp, 2);

    // Message 111 is Back; three steps from page 2 stop at page 0.
    Queues().Post(111);
    Mouse(10, 10);
    t.Move();
    EXPECT_EQ(t.CurrentHelp, 1);
    Queues().Post(111);
    t.Move();
    Queues().Post(111);
    t.Move();
    EXPECT_EQ(t.CurrentHelp, 0) << "not below the first page";
    // Every message the tutorial reads is taken off the main queue, none left behind.
    EXPECT_TRUE(Queues().Empty(kMainQueue));
}

TEST_F(ScreenPanels, TutorialClicksTurnPagesOnTheBalloonAndCloseElsewhere) {
    // All balloons at (560, 250); with the 420 by 180 balloon its area spans x 350 to 770 and y
    // 160 to 340, so (700, 300) lies inside.
    World().Tutorial = {Page("一", 0, 560, 250), Page("二", 0, 560, 250), Page("三", 0, 560, 250)};
    OTutorial t;
    Queues().Post(108);
    Mouse(700, 300);
    t.Move();
    ASSERT_EQ(t.Visible, 1);

    // The page index is read again one frame after the click.
    Mouse(700, 300, 0, true);  // inside the balloon's area: next page
    t.Move();
    EXPECT_EQ(t.Visible, 1);
    Mouse(700, 300);
    t.Move();
    EXPECT_EQ(t.CurrentHelp, 1);

    // The right arrow key, pressed and then held.
    Mouse(700, 300);
    // A hold count of 1 is the press frame; the page turns once even though the key stays in the
    // state for only one Move.
    Input().KeyHold[plat::key::Right] = 1;
    t.Move();
    Input().KeyHold[plat::key::Right] = 0;
    Mouse(700, 300);
    t.Move();
    EXPECT_EQ(t.CurrentHelp, 2);

    // (300, 560) is outside the balloon's area, so the click closes the tutorial.
    Mouse(300, 560, 0, true);  // far from the balloon and the buttons
    t.Move();
    EXPECT_EQ(t.Visible, 0);
    EXPECT_TRUE(Input().Consumed) << "the closing click does not reach the game";
    EXPECT_TRUE(Queues().Empty(kMainQueue));

    // An empty table: the help button does nothing.
    World().Tutorial.clear();
    OTutorial empty;
    Queues().Post(108);
    Mouse(700, 300);
    empty.Move();
    EXPECT_EQ(empty.Visible, 0);
    EXPECT_FALSE(Input().Consumed);
}

// ---------------------------------------------------------------------------
// Opponent panels

TEST_F(ScreenPanels, TargetButtonOnlyWithBuyoutInTheMarketAndOnlyWhileArmed) {
    {
        // A market without the buyout card gives the panel no target button at all.
        StartGame(2, {18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
        // The second argument is the seat the panel shows, as the click below posts 2 and the
        // reveal test treats seat 2 as its own; the panel starts at x 1152 and y 97.
        OPlayerS panel(1, 2, 1152, 97);
        EXPECT_EQ(panel.TargetButton, nullptr);
        // The world is reset so the second game starts without the first game's players.
        World().Reset();
    }
    // The buyout card sits in the last market slot.
    StartGame(3, {18, 19, 20, 21, 22, 23, 24, 25, 26, CARDID::A02_BUYOUT});
    OPlayerS panel(1, 2, 1152, 97);
    ASSERT_NE(panel.TargetButton, nullptr);
    EXPECT_EQ(panel.TargetButton->CommandKind, EVKIND::EFFECT37_BUTTON);

    // Not armed: the button stays away and a click where it would be posts nothing.
    for (int f = 0; f < 30; ++f) {
        Mouse(0, 0);
        panel.Move();
    }
    EXPECT_EQ(panel.TargetCounter, 0);
    const int bx = panel.TargetButtonX();
    // A press and release where the button would be posts nothing while unarmed.
    Mouse(bx, 97, 1);
    panel.Move();
    Mouse(bx, 97, 0, true);
    panel.Move();
    EXPECT_FALSE(Queues().Contains(EVKIND::EFFECT37_BUTTON));

    // The local player's buyout flag brings it in; a click posts 112 for this seat.
    World().FindPlayerD("test", __LINE__, 1)->Ability |= ABILITY::BUYOUT;
    // Twenty-five frames with the ability bring the counter to 20, where it stops; the full-table
    // test also treats 20 as armed.
    for (int f = 0; f < 25; ++f) {
        Mouse(0, 0);
        panel.Move();
    }
    EXPECT_EQ(panel.TargetCounter, 20);
    // The button position is read again because it has moved in.
    const int x = panel.TargetButtonX();
    Mouse(x, 97, 1);
    panel.Move();
    Mouse(x, 97, 0, true);
    panel.Move();
    EvPack ev;
    // Take removes the event from the main queue; Value[0] holds the panel's seat.
    ASSERT_TRUE(Queues().Take(kMainQueue, EVKIND::EFFECT37_BUTTON, &ev));
    EXPECT_EQ(ev.Value[0], 2);
}

TEST_F(ScreenPanels, PanelAtRestKeepsItsIconsOffScreenUntilTheMouseComesNear) {
    StartGame(2, {});
    OPlayerS panel(1, 2, 1152, 97);
    // Show starts the panel at frame -6.
    panel.Show();
    EXPECT_EQ(panel.Frame, -6);
    for (int f = 0; f < 40; ++f) {
        Mouse(400, 300);
        panel.Move();
    }
    // With the mouse far off the panel rests at x 954 and its hand icon lies past x 1024.
    EXPECT_DOUBLE_EQ(panel.X, 954);
    EXPECT_GT(panel.HandIconX - 28, 1024) << "the hand icon rests beyond the edge";
    // The mouse near the panel pulls it in by 60 to x 894, with the hand icon fully at or left of
    // 1024.
    for (int f = 0; f < 20; ++f) {
        Mouse(950, 100);
        panel.Move();
    }
    EXPECT_DOUBLE_EQ(panel.X, 894);
    EXPECT_LE(panel.HandIconX + 28, 1024);

    // The player's turn brings it out too.
    World().Battle->CurrentPlayerNumber = 2;
    World().Battle->CurrentPlayer = World().FindPlayerD("test", __LINE__, 2);
    for (int f = 0; f < 20; ++f) {
        Mouse(400, 300);
        panel.Move();
    }
    EXPECT_DOUBLE_EQ(panel.X, 894);

    // A re-seating slides the panel over 20 frames.
    panel.Message(7, 237, 0);
    for (int f = 0; f < 10; ++f) panel.Move();
    EXPECT_GT(panel.Y, 97);
    EXPECT_LT(panel.Y, 237);
    for (int f = 0; f < 10; ++f) panel.Move();
    EXPECT_DOUBLE_EQ(panel.Y, 237);
}

TEST_F(ScreenPanels, PanelCollectsRevealedCardsForItsOwnSeatOnly) {
    StartGame(3, {});
    OPlayerS panel(1, 2, 1152, 97);
    // Posts a reveal event on the view queue: seat in Value[0], card images from Value[1] on, and
    // the text stored in the fixed field by sjis::ToField.
    auto post = [](int player, const char* text, std::vector<int> images) {
        EvPack ev;
        ev.Kind = EVKIND::VIEW_ACTION_WINDOW;
        ev.Value[0] = player;
        for (std::size_t i = 0; i < images.size(); ++i) ev.Value[1 + i] = images[i];
        sjis::ToField(text, ev.Text, sizeof ev.Text);
        Queues().PostRecord(kViewQueue, ev);
    };
    for (int f = 0; f < 25; ++f) {  // in place at the right edge
        Mouse(0, 0);
        panel.Move();
    }
    post(2, "山札の上を公開しました", {5, 6});
    Mouse(0, 0);
    panel.Move();
    // The panel takes its own seat's event and opens with those cards.
    EXPECT_TRUE(panel.Revealed.Open);
    EXPECT_EQ(panel.Revealed.Cards, (std::vector<int>{5, 6}));

    post(2, "山札の上を公開しました", {7});  // the same text again: appended
    panel.Move();
    EXPECT_EQ(panel.Revealed.Cards, (std::vector<int>{5, 6, 7}));
    post(2, "手札を公開しました", {8});
    panel.Move();
    post(2, "手札を公開しました", {9});  // the hand is shown afresh each time
    panel.Move();
    EXPECT_EQ(panel.Revealed.Cards, (std::vector<int>{9}));

    // An event for seat 3 stays on the view queue for that seat's panel.
    post(3, "山札の上を公開しました", {4});  // another seat's: left for its panel
    panel.Move();
    EXPECT_FALSE(Queues().Empty(kViewQueue));
    // The unclaimed event is cleared so it does not sit in front of the next post.
    Queues().Clear(kViewQueue);

    // A text longer than 28 bytes breaks after its 14th double-byte character.
    post(2, "とてもながいおしらせのぶんしょうがここにあります", {1});
    panel.Move();
    ASSERT_NE(panel.Revealed.Text, nullptr);
    ASSERT_EQ(panel.Revealed.Text->Lines.size(), 2u);
    // Fourteen double-byte characters fill exactly the first 28 bytes.
    EXPECT_EQ(panel.Revealed.Text->Lines[0]->Text, "とてもながいおしらせのぶんし");

    // A click on the panel (away from its icons) closes it.
    Mouse(880, 120, 0, true);
    panel.Move();
    EXPECT_FALSE(panel.Revealed.Open);
    // Revealed.Counter reads 20 right after the click that closes it.
    EXPECT_EQ(panel.Revealed.Counter, 20);
}

// Every view of this file over a full table, moved and drawn for many frames
// while the mouse sweeps the panels, clicks, holds the secondary button and
// scrolls: the game state is exactly what it was, and the only commands they
// post are their own.
TEST_F(ScreenPanels, ViewsNeverChangeTheGame) {
    CWorld& w = World();
    // Every card id from 1 to below MAX gets data with image id - 1; ids 1 to 7 and 48 are
    // princesses, the rest actions.
    w.CardData.clear();
    for (int id = 1; id < CARDID::MAX; ++id) {
        auto d = std::make_shared<CCardData>();
        d->Id = id;
        d->Name = "card" + std::to_string(id);
        d->Type = id <= 7 || id == 48 ? CARDTYPE::PRINCESS : CARDTYPE::ACTION;
        d->Image = id - 1;
        w.CardData[id] = d;
    }
    // Four players with the buyout card in the market, so the panels have target buttons.
    CBattle& b = StartGame(4, {18, 19, 20, 21, 22, 23, 24, 25, 26, CARDID::A02_BUYOUT});
    for (int n = 1; n <= 4; ++n) {
        CGamePlayer* p = w.FindPlayerD("test", __LINE__, n);
        // Player n gets 4 + n hand cards, seven deck cards with every second one known, and 3n
        // discards.
        for (int k = 0; k < 4 + n; ++k) p->Hand.push_back(b.CreateCard(18 + k));
        for (int k = 0; k < 7; ++k) {
            p->Deck.push_back(b.CreateCard(20 + k));
            if (k % 2) p->Deck.back()->Status |= CARDSTATUS::KNOWN;
        }
        for (int k = 0; k < 3 * n; ++k) p->Discard.push_back(b.CreateCard(30 + k));
        // Seats 2 to 4 also get a princess, two dependencies, a kept card, a domain card, three
        // counters and points, with seat 4 at -4.
        if (n >= 2) {
            p->Princess = b.CreateCard(n == 3 ? CARDID::P06_NELLANDVANE : CARDID::P01_SELVETTA);
            p->Dependency.push_back(b.CreateCard(CARDID::S01_ROYALCOLONY));
            p->Dependency.back()->Counter = 9;
            p->Dependency.push_back(b.CreateCard(CARDID::B02_CITY));
            // The kept card is owned by the Exiled pile's shared pointer; the city holds only a
            // raw pointer to it.
            CardPtr kept = b.CreateCard(CARDID::D01_CASTLEWALL);
            p->Dependency.back()->Keep = kept.get();
            kept->Status |= CARDSTATUS::KEPT;
            p->Exiled.push_back(kept);
            p->Domain.push_back(b.CreateCard(CARDID::B06_COUNCILOR));
            p->Counter[TOKEN::SCORE] = 8;
            p->Counter[TOKEN::TWINS] = 3;
            p->Counter[TOKEN::COIN] = 2;
            p->CounterKinds = 3;
            p->Points = n == 4 ? -4 : 23;
        }
    }
    // Player 1's buyout ability arms the target buttons.
    w.FindPlayerD("test", __LINE__, 1)->Ability |= ABILITY::BUYOUT;
    b.CurrentPlayerNumber = 3;
    b.CurrentPlayer = w.FindPlayerD("test", __LINE__, 3);
    b.Coins = 7;
    // The first page uses a guide, a marker, an arrow and a picture so those drawing paths run
    // too.
    w.Tutorial = {Page("一%二", 0), Page("三", 1), Page("四", 0)};
    w.Tutorial[0].Guide = 2;
    w.Tutorial[0].Marker = 3;
    w.Tutorial[0].Arrow = 1;
    w.Tutorial[0].Picture = 14;
    // Sixty record entries: every fourth a turn start, every sixteenth also a new round mark, the
    // rest card lines with ids 18 to 27.
    for (int i = 0; i < 60; ++i) {
        GameRecordEntry e;
        e.Code = i % 4 == 0 ? gamerecord::kCodeTurnStart : -1;
        e.CardId = i % 4 == 0 ? (i % 16 == 0 ? gamerecord::kNewRoundMark : 0) : 18 + i % 10;
        sjis::ToField("カードを手札から使用しました。", e.Text, sizeof e.Text);
        Save().Record.Entries.push_back(e);
    }
    // Checksum and the sizes of piles 0 to 6 of every player are taken before the views run and
    // compared at the end.
    const std::uint32_t before = w.Checksum();
    std::vector<std::size_t> sizes;
    for (const PlayerPtr& p : w.Players)
        for (int code : {0, 1, 2, 3, 4, 5, 6}) sizes.push_back(p->PileOf(code).size());

    CDisplayObject root;
    // Panels for seats 2 to 4 at y 97, 237 and 377 under tags 601 to 603, with the chat window at
    // 1000 and the tutorial at 1100.
    for (int i = 0; i < 3; ++i) root.AddChild(std::make_shared<OPlayerS>(i + 1, i + 2, 1152, 97 + 140 * i), 601 + i);
    root.AddChild(std::make_shared<OChatWindow>(), 1000);
    root.AddChild(std::make_shared<OTutorial>(), 1100);
    root.ShowTag(2);
    UBattleLog log;
    bool peeked = false, stripped = false, revealed = false, tutorial = false, scrolled = false, armed = false;
    for (int f = 0; f < 900; ++f) {
        // The mouse sweeps x 700 to 1023 in steps of 7 and y 20 to 459 in steps of 13; the primary
        // button is held on frames where f % 9 is 3 and clicked on the next frame, giving
        // press-then-release pairs.
        Mouse(700 + (f * 7) % 324, 20 + (f * 13) % 440, f % 9 == 3 ? 1 : 0, f % 9 == 4);
        Input().SecondaryHold = f % 5 == 0 ? 1 : 0;
        Input().Wheel = f % 31 == 0 ? -1 : 0;
        // The tutorial opens at frame 50; the log toggles at frames 120 and 480.
        if (f == 50) Queues().Post(108);
        if (f == 120 || f == 480) log.Message(2, 0, 0);
        // At frames 0, 97, 194 and so on a reveal is posted for seat 2 + f % 3, so seats 2, 3 and
        // 4 take turns.
        if (f % 97 == 0) {
            EvPack ev;
            ev.Kind = EVKIND::VIEW_ACTION_WINDOW;
            ev.Value[0] = 2 + f % 3;
            ev.Value[1] = 20;
            sjis::ToField("山札の上を公開しました", ev.Text, sizeof ev.Text);
            Queues().PostRecord(kViewQueue, ev);
        }
        log.Move();
        root.MoveTree();
        root.DrawTree();
        log.Draw();
        // Commands the views may post; anything else would be a game change.
        while (const EvPack* front = Queues().Front(kMainQueue)) {
            EXPECT_TRUE(front->Kind == 110 || front->Kind == 111 || front->Kind == 112 || front->Kind == 113 ||
                        front->Kind == 108)
                << front->Kind;
            // Take removes the front event, so the loop ends once the main queue is empty.
            Queues().Take(kMainQueue, front->Kind, nullptr);
        }
        // A reveal still pending is cleared on the frame before the next one is posted, so
        // unclaimed events do not pile up.
        if (Queues().Front(kViewQueue) && f % 97 == 96) Queues().Clear(kViewQueue);
        for (int d = 601; d <= 603; ++d) {
            const auto* panel = dynamic_cast<const OPlayerS*>(root.FindChild(d));
            ASSERT_NE(panel, nullptr);
            peeked |= panel->PeekOpen[0] || panel->PeekOpen[1] || panel->PeekOpen[2];
            stripped |= panel->StripOpen;
            revealed |= panel->Revealed.Open;
            armed |= panel->TargetCounter == 20;
        }
        tutorial |= dynamic_cast<const OTutorial*>(root.FindChild(1100))->Visible != 0;
        // ScrollY below kTop means the log scrolled down at least once.
        scrolled |= log.ScrollY < UBattleLog::kTop;
    }
    // Each behaviour had to happen at least once, or the run did not exercise it.
    EXPECT_TRUE(peeked && stripped && revealed && tutorial && scrolled && armed)
        << peeked << stripped << revealed << tutorial << scrolled << armed;
    EXPECT_EQ(w.Checksum(), before);
    std::vector<std::size_t> after;
    for (const PlayerPtr& p : w.Players)
        for (int code : {0, 1, 2, 3, 4, 5, 6}) after.push_back(p->PileOf(code).size());
    EXPECT_EQ(after, sizes);
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

// ---------------------------------------------------------------------------
// Battle log view

TEST_F(ScreenPanels, BattleLogOpensAtTheLatestTurn) {
    World().State = 2;
    GameRecord& rec = Save().Record;
    rec.Entries.clear();
    // Adds one turn-start entry followed by the given number of plain entries.
    auto turn = [&rec](int lines) {
        rec.Entries.push_back(GameRecordEntry{gamerecord::kCodeTurnStart, 0, 1, {}});
        for (int i = 0; i < lines; ++i) rec.Entries.push_back(GameRecordEntry{});
    };
    for (int t = 0; t < 10; ++t) turn(5);
    // A long last turn: its start comes to the top.
    turn(40);
    UBattleLog log;
    log.Message(1, 0, 0);
    // Worked: 40 lines of 20 is 800, plus 20 for the turn line and 12 for its bar gives 832.
    const int lastTurnHeight = 40 * 20 + 20 + 12;   // forty lines and the turn line with its bar
    // The view scrolls so the last turn's start is at the top: kTop minus everything above those
    // 832 pixels.
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop - (log.ContentHeight() - lastTurnHeight));
    // A short last turn: as far down as the view goes.
    turn(2);
    // Closing and reopening places the view again for the longer record.
    log.Message(0, 0, 0);
    log.Message(1, 0, 0);
    EXPECT_DOUBLE_EQ(log.ScrollY, log.BottomLimit());
    EXPECT_LT(log.ScrollY, UBattleLog::kTop);
    // Cleared here as well so the record is empty when the test ends.
    rec.Entries.clear();
}

TEST_F(ScreenPanels, BattleLogOpensClosesAndScrollsWithinItsLimits) {
    World().State = 2;  // a game is running
    UBattleLog log;
    // Message 1 opens, 0 closes, 2 toggles.
    log.Message(1, 0, 0);
    EXPECT_TRUE(log.Open);
    log.Message(2, 0, 0);
    EXPECT_FALSE(log.Open);
    log.Message(2, 0, 0);
    EXPECT_TRUE(log.Open);
    log.Message(0, 0, 0);
    EXPECT_FALSE(log.Open);
    Mouse(300, 300);
    log.Move();
    EXPECT_FALSE(Input().Consumed) << "a closed log lets the game have the input";

    // A short record cannot scroll at all.
    GameRecord& rec = Save().Record;
    for (int i = 0; i < 3; ++i) rec.Entries.push_back(GameRecordEntry{});
    log.Message(1, 0, 0);
    Mouse(300, 300);
    Input().KeyHold[plat::key::End] = 1;
    log.Move();
    Input().KeyHold[plat::key::End] = 0;
    // Three entries fit the view, so End leaves the position at kTop; an open log consumes the
    // input.
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop);
    EXPECT_TRUE(Input().Consumed);

    // A long one scrolls from 40 down to 300 - height.
    for (int i = 0; i < 200; ++i) {
        GameRecordEntry e;
        // Every tenth entry a turn start, every fortieth also a new round, and card 20 on every
        // third of the others.
        e.Code = i % 10 == 0 ? gamerecord::kCodeTurnStart : -1;
        e.CardId = i % 10 == 0 ? (i % 40 == 0 ? gamerecord::kNewRoundMark : 0) : (i % 3 == 0 ? 20 : 0);
        rec.Entries.push_back(e);
    }
    const double bottom = 300.0 - log.ContentHeight();
    ASSERT_LT(bottom, 0);
    EXPECT_DOUBLE_EQ(log.BottomLimit(), bottom);

    Mouse(300, 300);
    Input().Wheel = -1;  // one notch towards the end
    log.Move();
    // One notch moves 50; the next frame moves 45, so from a top of 40 the view goes to -10 and
    // then -55.
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop - 50);
    Mouse(300, 300);
    log.Move();
    EXPECT_NEAR(log.ScrollY, UBattleLog::kTop - 50 - 45, 1e-9) << "the speed decays by 0.9";

    Mouse(300, 300);
    // End jumps straight to the bottom limit.
    Input().KeyHold[plat::key::End] = 1;
    log.Move();
    Input().KeyHold[plat::key::End] = 0;
    EXPECT_DOUBLE_EQ(log.ScrollY, bottom);
    for (int f = 0; f < 5; ++f) {
        Mouse(300, 300);
        // Down is held over five frames with a rising hold count.
        Input().KeyHold[plat::key::Down] = f + 1;
        log.Move();
    }
    Input().KeyHold[plat::key::Down] = 0;
    EXPECT_DOUBLE_EQ(log.ScrollY, bottom) << "not past the end";

    Mouse(300, 300);
    Input().KeyHold[plat::key::Home] = 1;
    log.Move();
    Input().KeyHold[plat::key::Home] = 0;
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop);
    Mouse(300, 300);
    // A positive wheel moves towards the top and stops at kTop.
    Input().Wheel = 3;
    log.Move();
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop) << "not past the top";

    // Dragging moves the page with the mouse.
    Mouse(300, 300, 1);
    log.Move();
    Mouse(300, 260, 2);
    log.Move();
    EXPECT_DOUBLE_EQ(log.ScrollY, UBattleLog::kTop - 40);

    // Back at the title the log closes by itself and gives the input back.
    World().State = 0;
    Mouse(300, 300);
    log.Move();
    EXPECT_FALSE(log.Open);
    EXPECT_FALSE(Input().Consumed);
}

TEST_F(ScreenPanels, BattleLogCloseButtonPostsTheToggle) {
    World().State = 2;
    UBattleLog log;
    log.Message(1, 0, 0);
    // Holding the button at (1000, 20) posts nothing; only the release click does.
    Mouse(1000, 20, 1);
    log.Move();
    EXPECT_FALSE(Queues().Contains(113));
    Mouse(1000, 20, 0, true);
    log.Move();
    EXPECT_TRUE(Queues().Contains(113));
    // Posting 113 leaves the log open; the toggle itself is the scene's.
    EXPECT_TRUE(log.Open) << "the scene toggles it on 113";

    // B (which the scene cannot read while the log holds the keyboard) and Esc ask for the toggle too.
    for (int key : {plat::key::B, plat::key::Escape}) {
        Queues().Clear(kMainQueue);
        Mouse(500, 300);
        Input().KeyHold[key] = 1;
        log.Move();
        Input().KeyHold[key] = 0;
        EXPECT_TRUE(Queues().Contains(113)) << key;
    }

    // A press elsewhere released on the button does nothing.
    Queues().Clear(kMainQueue);
    // A press started away from the button and released on it does not count.
    Mouse(500, 300, 1);
    log.Move();
    Mouse(1000, 20, 0, true);
    log.Move();
    EXPECT_FALSE(Queues().Contains(113));
}

TEST_F(ScreenPanels, BattleLogListsTheSeatsInTurnOrder) {
    StartGame(3, {});
    // Orders 3, 1 and 2 for players 1 to 3 put player 2 first and player 1 last.
    World().FindPlayerD("test", __LINE__, 1)->Order = 3;
    World().FindPlayerD("test", __LINE__, 2)->Order = 1;
    World().FindPlayerD("test", __LINE__, 3)->Order = 2;
    GameRecordHeader& h = Save().Record.Header;
    sjis::ToField("アリス", h.PlayerNames[0], sizeof h.PlayerNames[0]);
    sjis::ToField("ボブ", h.PlayerNames[1], sizeof h.PlayerNames[1]);
    sjis::ToField("キャロル", h.PlayerNames[2], sizeof h.PlayerNames[2]);
    // "NONE" marks an empty fourth seat.
    sjis::ToField("NONE", h.PlayerNames[3], sizeof h.PlayerNames[3]);
    UBattleLog log;
    log.Message(2, 0, 0);
    ASSERT_EQ(log.Seats.size(), 3u) << "an empty seat prints no line";
    EXPECT_EQ(log.Seats[0].Name, "ボブ");
    EXPECT_EQ(log.Seats[0].PlayerNumber, 2);
    EXPECT_EQ(log.Seats[2].Name, "アリス");
    EXPECT_EQ(log.Seats[2].Order, 3);
    log.Draw();  // headless: drawing reads everything without failing
}

}  // namespace

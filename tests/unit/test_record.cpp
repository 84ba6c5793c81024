// The game records: the action log (message strip, card row, per-player
// histories) and the game record with its battle log file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ErrorReport.h"
#include "platform/System.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// Texts of the message boxes caught while the hook is installed; SetUp clears it, and the tests
// expect either no entry or exactly one warning.
std::vector<std::string> g_boxes;
// Keeps only the box text; the title and the int argument are ignored.
bool CatchBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// Card-name lookup installed by the fixture; any id not listed gets an empty name, and the
// expected log then shows the bare number, as with [99].
std::string NameOf(int id) {
    switch (id) {
        case 1: return "村落";
        case 2: return "都市";
        case 11: return "寄付";
        case 12: return "早馬";
        case 37: return "買収";
        default: return "";
    }
}

// Reads raw bytes so the Shift-JIS text is compared unaltered; a missing file gives an empty
// string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own fresh directory plus the box hook and name lookup; TearDown resets both
// hooks to null so the plain TEST cases below run without them.
class BattleLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of tmpl,
        // which data() gives since C++17.
        std::string tmpl = (fs::temp_directory_path() / "vm_record_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        g_boxes.clear();
        plat::SetMessageBoxHook(&CatchBox);
        SetCardNameLookup(&NameOf);
    }
    void TearDown() override {
        plat::SetMessageBoxHook(nullptr);
        SetCardNameLookup(nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// A three-player game of two rounds.
GameRecord& FixtureRecord() {
    // The tenth id, 99, has no name in NameOf.
    const int market[10] = {11, 12, 37, 11, 12, 37, 11, 12, 37, 99};
    // The third seat is empty; the expected log lists only three players, so empty seats are
    // skipped.
    RecordGameStart("はじめての継承", market, {"アリス", "ボブ", "", "モプシー"}, 1234);
    // A true flag starts a round: each such start opens a "= Turn NN =" heading, numbered 01, 02
    // in order.
    RecordTurnStart(1, "アリス", true);
    // The second argument is the card id: 2 prints as the "[都市]" prefix, while 0 and -1 print no
    // prefix.
    RecordLine(10001, 2, 1, "%sを擁立しました！", "姫");
    RecordLine(-1, 0, 1, "%sは%sを%sしました。", "アリス", "村落", "購入");
    RecordTurnStart(2, "ボブ", false);
    RecordLine(41, 11, 2, "カードを%d枚ドローしました。", 2);
    // A turn with no lines still logs its turn line; no dashed separator comes before a round
    // heading, only between turns inside a round.
    RecordTurnStart(4, "モプシー", false);
    RecordTurnStart(1, "アリス", true);
    RecordLine(10003, -1, 1, "カードをキープしました。");
    // RecordGameStart empties the entries, so each call rebuilds the same record from scratch.
    return CurrentRecord();
}

// ---------------------------------------------------------------------------
// Game record and battle log

TEST_F(BattleLogFile, BattleLogTextIsShiftJisWithCrLfExactly) {
    const GameRecord& rec = FixtureRecord();
    const std::string expectedUtf8 =
        "棋譜　2024年03月05日\r\n"
        "\r\n"
        "プレイヤー：\r\n"
        "　アリス\r\n"
        "　ボブ\r\n"
        "　モプシー\r\n"
        "\r\n"
        "使用サプライ：はじめての継承\r\n"
        "　　[寄付] [早馬] [買収] [寄付] [早馬] \r\n"
        "[買収] [寄付] [早馬] [買収] [99] \r\n"
        "\r\n"
        "\r\n"
        "= Turn 01 ====================================================\r\n"
        "\r\n"
        "アリスのターンになりました。\r\n"
        "[都市] 姫を擁立しました！\r\n"
        "アリスは村落を購入しました。\r\n"
        "--------------------------------------------------------\r\n"
        "ボブのターンになりました。\r\n"
        "[寄付] カードを2枚ドローしました。\r\n"
        "--------------------------------------------------------\r\n"
        "モプシーのターンになりました。\r\n"
        "\r\n"
        "= Turn 02 ====================================================\r\n"
        "\r\n"
        "アリスのターンになりました。\r\n"
        "カードをキープしました。\r\n";
    // The date is passed in, so the header and the file name do not depend on the clock.
    const std::string text = BattleLogText(rec, 2024, 3, 5);
    // The expectation is written in UTF-8 and converted, so the comparison is on the exact encoded
    // bytes.
    EXPECT_EQ(text, sjis::FromUtf8(expectedUtf8));
    // CP932 bytes of "棋譜", not UTF-8.
    EXPECT_EQ(text.substr(0, 4), std::string("\x8A\xFB\x95\x88"));
    // Every LF is preceded by CR.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }

    std::string path;
    // Returns 0 on success and reports the chosen file through the last argument.
    ASSERT_EQ(WriteBattleLogTo(rec, dir_.string(), 2024, 3, 5, &path), 0);
    EXPECT_EQ(fs::path(path).filename(), "BattleLog_20240305_01.txt");
    EXPECT_EQ(ReadFile(path), text);
}

// A written battle log reads back into the record it came from, as far as
// the file holds it: entries, cards by name, turn and round starts, header.
TEST_F(BattleLogFile, BattleLogFileReadsBackIntoItsRecord) {
    // A copy, so later calls that restart the current record cannot change what is compared.
    const GameRecord rec = FixtureRecord();
    std::string path;
    ASSERT_EQ(WriteBattleLogTo(rec, dir_.string(), 2024, 3, 5, &path), 0);
    GameRecord back;
    std::string error;
    ASSERT_EQ(ReadBattleLog(path, &back, &error), 0) << error;
    ASSERT_EQ(back.Entries.size(), rec.Entries.size());
    for (std::size_t i = 0; i < rec.Entries.size(); ++i) {
        SCOPED_TRACE(i);
        const GameRecordEntry& a = rec.Entries[i];
        const GameRecordEntry& b = back.Entries[i];
        // Only whether an entry is a turn start survives the file, not its other codes.
        EXPECT_EQ(b.Code == gamerecord::kCodeTurnStart, a.Code == gamerecord::kCodeTurnStart);
        // Ids 1 to 999 and the round mark read back as written; any other id reads back as 0, e.g.
        // the -1 of the last fixture line.
        EXPECT_EQ(b.CardId, (a.CardId >= 1 && a.CardId <= 999) || a.CardId == gamerecord::kNewRoundMark ? a.CardId : 0);
        EXPECT_STREQ(b.Text, a.Text);
    }
    // Names of the seats taken, in order; the supply; the market by name (an unknown id reads as none).
    EXPECT_EQ(sjis::FromField(back.Header.PlayerNames[0], 16), "アリス");
    // モプシー sat at index 3 but reads back at index 2, because the file keeps only the taken seats,
    // in order.
    EXPECT_EQ(sjis::FromField(back.Header.PlayerNames[2], 16), "モプシー");
    EXPECT_EQ(sjis::FromField(back.Header.SupplyName, 64), "はじめての継承");
    // 99 had no name in the file, so it reads back as 0.
    const int market[10] = {11, 12, 37, 11, 12, 37, 11, 12, 37, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(back.Header.Market[i], market[i]) << i;

    // Anything else is refused with a reason.
    const fs::path other = dir_ / "other.txt";
    // The temporary stream writes and closes at the end of the statement, before the read.
    std::ofstream(other) << "hello\n";
    EXPECT_EQ(ReadBattleLog(other.string(), &back, &error), -1);
    EXPECT_EQ(ReadBattleLog((dir_ / "missing.txt").string(), &back, &error), -1);
    // Only the error text of the last refusal is checked.
    EXPECT_FALSE(error.empty());
}

TEST_F(BattleLogFile, BattleLogNamesFollowTheDaySeries) {
    const std::string d = dir_.string();
    // Numbers are padded to at least two digits; 123 keeps all three.
    EXPECT_EQ(fs::path(BattleLogFileName(d, 2024, 3, 5, 7)).filename(), "BattleLog_20240305_07.txt");
    EXPECT_EQ(fs::path(BattleLogFileName(d, 2024, 12, 31, 123)).filename(), "BattleLog_20241231_123.txt");

    // Two games ending on the same day, then one on the next day.
    const GameRecord& rec = FixtureRecord();
    std::string a, b, c;
    // The same record is written three times; only the date and the free number pick the name.
    ASSERT_EQ(WriteBattleLogTo(rec, d, 2024, 3, 5, &a), 0);
    ASSERT_EQ(WriteBattleLogTo(rec, d, 2024, 3, 5, &b), 0);
    ASSERT_EQ(WriteBattleLogTo(rec, d, 2024, 3, 6, &c), 0);
    EXPECT_EQ(fs::path(a).filename(), "BattleLog_20240305_01.txt");
    EXPECT_EQ(fs::path(b).filename(), "BattleLog_20240305_02.txt");
    EXPECT_EQ(fs::path(c).filename(), "BattleLog_20240306_01.txt");

    // The first free number is taken, also below existing ones.
    fs::remove(a);
    std::string next;
    // After _01 is removed while _02 still exists, the lowest free number, 01, is chosen again.
    ASSERT_EQ(NextBattleLogName(d, 2024, 3, 5, &next), 0);
    EXPECT_EQ(fs::path(next).filename(), "BattleLog_20240305_01.txt");
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(BattleLogFile, FullSeriesWarnsAndOverwritesNothing) {
    const std::string d = dir_.string();
    // Fills every number of the series for one day with a one-byte file.
    for (int i = 1; i <= gamerecord::kMaxSeries; ++i) std::ofstream(BattleLogFileName(d, 2024, 3, 5, i)).put('x');
    std::string path;
    EXPECT_EQ(NextBattleLogName(d, 2024, 3, 5, &path), -1);
    EXPECT_EQ(WriteBattleLogTo(FixtureRecord(), d, 2024, 3, 5, &path), -1);
    // Of the two failed calls, exactly one shows the warning box.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "棋譜を保存できませんでした。\nLogフォルダが存在するかご確認下さい。");
    // The last file of the series keeps its byte, and no file past it is created.
    EXPECT_EQ(ReadFile(BattleLogFileName(d, 2024, 3, 5, 9999)), "x");
    EXPECT_FALSE(fs::exists(BattleLogFileName(d, 2024, 3, 5, 10000)));
}

TEST_F(BattleLogFile, UnwritableFolderWarnsAndTheGameGoesOn) {
    const fs::path blocker = dir_ / "Log";
    std::ofstream(blocker).put('x');  // a file where the folder should be
    // A file blocks the folder path; the call returns -1 after warning instead of stopping the
    // game.
    EXPECT_EQ(WriteBattleLogTo(FixtureRecord(), blocker.string(), 2024, 3, 5), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "棋譜を保存できませんでした。\nLogフォルダが存在するかご確認下さい。");
}

TEST_F(BattleLogFile, ReportFatalWritesTheBattleLogIntoLogFolder) {
    FixtureRecord();
    const fs::path old = fs::current_path();
    // Working from dir_ puts the relative Log folder inside the temporary directory, where
    // ReportFatal creates it.
    fs::current_path(dir_);
    InstallBattleLogWriter();
    ReportFatal("CBattle::AddCoin", 12, "モプシーがコインを落としました。");
    // The writer is removed before the directory changes back, so no later report writes into
    // dir_.
    SetBattleLogWriter(nullptr);
    fs::current_path(old);
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(dir_ / "Log")) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::string name = logs[0].filename().string();
    // rfind with position 0 is a starts-with test; the date between prefix and suffix is not
    // checked.
    EXPECT_EQ(name.rfind("BattleLog_", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 7), "_01.txt");
    EXPECT_EQ(ReadFile(logs[0]).find(sjis::FromUtf8("カードをキープしました。\r\n")) != std::string::npos, true);
}

// Entry texts are cut to 63 CP932 bytes at most, at character boundaries: 40 kana take 80 bytes
// and keep 62, since 63 would split a character; "a" plus kana keeps 1 + 31 × 2 = 63.
TEST(GameRecord, TextsAreBoundedWithoutSplittingCharacters) {
    struct Case {
        std::string text;
        std::size_t bytes;  // CP932 bytes kept
    };
    const std::string ascii100(100, 'a');
    std::string kana40;
    for (int i = 0; i < 40; ++i) kana40 += "あ";
    const std::string oddCut = "a" + kana40;  // 1 + 80 bytes: the cut falls inside a character
    const Case cases[] = {
        {"カードをキープしました。", 24},
        {ascii100, 63},
        {kana40, 62},
        {oddCut, 63},
    };
    // A null market and an empty seat list are accepted.
    RecordGameStart("", nullptr, {}, 0);
    for (const Case& c : cases) {
        // The text goes in as a "%s" argument, so it is never parsed as a format.
        ASSERT_EQ(RecordLine(-1, 0, 1, "%s", c.text.c_str()), 0);
        const GameRecordEntry& e = CurrentRecord().Entries.back();
        const std::string kept = sjis::FromField(e.Text, sizeof e.Text);
        EXPECT_EQ(sjis::ByteLength(kept), c.bytes) << c.text;
        EXPECT_EQ(c.text.rfind(kept, 0), 0u) << "not a head of " << c.text;
    }

    // Header fields: names 15 bytes, supply name 63 bytes, at character boundaries.
    RecordGameStart(kana40, nullptr, {"あいうえおかきく", "", "", ""}, 0);
    const GameRecordHeader& h = CurrentRecord().Header;
    EXPECT_EQ(sjis::FromField(h.PlayerNames[0], 16), "あいうえおかき");
    EXPECT_EQ(sjis::ByteLength(sjis::FromField(h.SupplyName, 64)), 62u);
    EXPECT_TRUE(CurrentRecord().Entries.empty());
}

TEST(GameRecord, TurnStartsCarryTheRoundMarkAndRecordingCanBeSwitchedOff) {
    RecordGameStart("x", nullptr, {}, 0);
    RecordTurnStart(3, "ボブ", false);
    RecordTurnStart(1, "アリス", true);
    // While recording is off, lines are dropped, which leaves only the two turn starts.
    SetRecordEnabled(false);
    RecordLine(-1, 0, 1, "skipped");
    SetRecordEnabled(true);
    const auto& es = CurrentRecord().Entries;
    ASSERT_EQ(es.size(), 2u);
    // A turn start without the round flag has card id 0; with the flag, the card id is 9001, as
    // es[1] shows.
    EXPECT_EQ(es[0].Code, 32);
    EXPECT_EQ(es[0].CardId, 0);
    EXPECT_EQ(es[0].Player, 3);
    EXPECT_EQ(sjis::FromField(es[0].Text, 64), "ボブのターンになりました。");
    EXPECT_EQ(es[1].CardId, 9001);
}

// ---------------------------------------------------------------------------
// Action log

TEST(ActionLog, RowIsHandedToTheHistoryOfThePlayerWhoseTurnEnded) {
    CActionLog log;
    log.Reset();
    // AddCard takes the slot, the image, the player and an action: 1 for bought, 2 for used; 3 is
    // refused.
    log.NewTurn(1);
    log.AddCard(8, 1, 1, 1, 101);   // bought
    log.AddCard(1, 11, 1, 2, 102);  // used
    // Each NewTurn hands the row to the player whose turn just ended (Histories index player − 1)
    // and empties the row.
    log.NewTurn(2);
    ASSERT_EQ(log.Histories[0].size(), 2u);
    EXPECT_EQ(log.Histories[0][0].Image, 1);
    EXPECT_EQ(log.Histories[0][1].Serial, 102);
    EXPECT_TRUE(log.Row.empty());

    log.AddCard(2, 12, 2, 2);
    // The row goes to the turn owner, player 2, even though player 3 laid this card.
    log.AddCard(3, 40, 3, 2);       // a defence laid by player 3 during player 2's turn
    log.NewTurn(3);
    ASSERT_EQ(log.Histories[1].size(), 2u);
    EXPECT_EQ(log.Histories[1][1].Player, 3);
    EXPECT_TRUE(log.Histories[2].empty());

    // Ending player 3's turn with an empty row leaves its history empty.
    log.NewTurn(1);                 // player 3 did nothing: its history is empty
    EXPECT_TRUE(log.Histories[2].empty());
    EXPECT_EQ(log.Histories[0].size(), 2u);  // player 1 keeps the last turn until the next ends
    log.AddCard(0, 2, 1, 1);
    log.NewTurn(2);
    ASSERT_EQ(log.Histories[0].size(), 1u);  // replaced, not appended
    EXPECT_EQ(log.Histories[0][0].Image, 2);

    log.Log("x");
    // Reset clears the row, messages, histories and LastUsedCard together.
    log.Reset();
    EXPECT_TRUE(log.Row.empty() && log.Messages.empty());
    for (const auto& h : log.Histories) EXPECT_TRUE(h.empty());
    EXPECT_EQ(log.LastUsedCard, 0);
}

TEST(ActionLog, RowLayoutAndStartPositions) {
    CActionLog log;
    log.NewTurn(1);
    log.AddCard(8, 1, 1, 1);
    const ActionLogCard& first = log.Row[0];
    // Row positions are stored relative to the row centre, so adding kRowCentreX/Y gives the
    // screen point.
    EXPECT_EQ(CActionLog::kRowCentreX + first.X, 314);  // slot 8's screen position
    EXPECT_EQ(CActionLog::kRowCentreY + first.Y, 143);
    EXPECT_EQ(first.TargetX, 0);
    // TargetOffset is the first card's TargetX minus 54: with one card, 0 − 54.
    EXPECT_EQ(log.TargetOffset, -54);

    log.AddCard(15, 5, 1, 1);  // a princess pile has no fixed position
    EXPECT_EQ(log.Row[1].X, -1);
    EXPECT_EQ(log.Row[1].Y, -270);

    // Cards of player 3 start at this screen point.
    log.SetPlayerOrigin(3, 1000, 100);
    log.AddCard(3, 12, 3, 2);
    EXPECT_EQ(CActionLog::kRowCentreX + log.Row[2].X, 1000);
    EXPECT_EQ(CActionLog::kRowCentreY + log.Row[2].Y, 100);
    // Only the card with action 2 updates LastUsedCard.
    EXPECT_EQ(log.LastUsedCard, 12);
    log.AddCard(0, 13, 0, 2);  // no owner: off the bottom right of the screen
    EXPECT_GT(CActionLog::kRowCentreX + log.Row[3].X, 1024);
    EXPECT_GT(CActionLog::kRowCentreY + log.Row[3].Y, 600);
    EXPECT_EQ(log.AddCard(0, 1, 1, 3), -1);

    // Up to ten cards the row grows by 45 each; from then on it is squeezed into 450.
    struct Case { int n, spacing; };
    // The tested spacings, 40 for 11 cards and 37 for 12, equal 450 / n rounded down, so the span
    // (n − 1) × spacing stays within 450.
    for (Case c : {Case{1, 45}, Case{4, 45}, Case{10, 45}, Case{11, 40}, Case{12, 37}}) {
        CActionLog row;
        for (int i = 0; i < c.n; ++i) row.AddCard(0, 1, 1, 1);
        // Integer division truncates toward zero: 12 cards give −(11 × 37) / 2 = −203.
        const int firstX = -(c.n - 1) * c.spacing / 2;
        EXPECT_EQ(row.Row.front().TargetX, firstX) << c.n;
        if (c.n > 1) {
            EXPECT_EQ(row.Row[1].TargetX - row.Row[0].TargetX, c.spacing) << c.n;
        }
        EXPECT_LE(row.Row.back().TargetX - row.Row.front().TargetX, 450);
        EXPECT_EQ(row.TargetOffset, firstX - 54);
        EXPECT_EQ(row.RowAlpha, 0);
    }

    // Cards ease to their places, and the one under the point is found there.
    for (int f = 0; f < 200; ++f) log.Update(1);
    EXPECT_NEAR(log.Row[0].X, log.Row[0].TargetX, 0.05);
    EXPECT_NEAR(log.Row[0].Y, 0, 0.05);
    EXPECT_NEAR(log.RowOffset, log.TargetOffset, 0.05);
    EXPECT_EQ(log.RowDrawAlpha(), 255);
    int cx = 0, cy = 0;
    const int x0 = CActionLog::kRowCentreX + static_cast<int>(log.Row[0].TargetX);
    // CardAt returns a 1-based card number and fills in the card's centre; the row lies at screen
    // y 422, so 20 above still hits while 40 below misses and returns 0.
    EXPECT_EQ(log.CardAt(x0 + 5, 422 - 20, &cx, &cy), 1);
    EXPECT_EQ(cx, x0);
    EXPECT_EQ(cy, 422);
    EXPECT_EQ(log.CardAt(x0, 422 + 40), 0);
}

TEST(ActionLog, StripDrainsFasterWithABacklog) {
    struct Case { std::size_t waiting; int step; };
    // From these cases, 1–2 waiting lines drain by 1, 3–5 by 2, 6–10 by 4, and 11 or more by 8.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{5, 2}, Case{6, 4}, Case{10, 4}, Case{11, 8}, Case{12, 8}})
        EXPECT_EQ(CActionLog::DrainStep(c.waiting), c.step) << c.waiting;

    CActionLog log;
    // This first update sets speed 1, so the lines logged after it live 80 frames.
    log.Update(1);
    for (int i = 0; i < 12; ++i) log.Log("line %d", i);
    log.Update(1);
    // Twelve lines are waiting, so the first loses 8 frames in one update.
    EXPECT_EQ(log.Messages.front().Time, 80 - 8);

    // One line at "ふつう" stays 80 frames; its alpha fades over the second half.
    CActionLog one;
    one.Update(1);
    one.Log("%sは%sをキープしました...", "アリス", "村落");
    EXPECT_EQ(one.MessageAlpha(), 255);
    for (int f = 0; f < 60; ++f) one.Update(1);
    // Twenty frames are left, so the alpha is 255 × 20 / 40 = 127.
    EXPECT_EQ(one.MessageAlpha(), 255 * 20 / 40);
    for (int f = 0; f < 19; ++f) one.Update(1);
    ASSERT_EQ(one.Messages.size(), 1u);
    one.Update(1);
    EXPECT_TRUE(one.Messages.empty());

    // The speed setting applies to lines added after the next update.
    one.Update(0);
    one.Log("a");
    one.Update(2);
    one.Log("b");
    EXPECT_EQ(one.Messages[0].Time, 200 - 1);
    EXPECT_EQ(one.Messages[1].Time, 50);
    EXPECT_NE(one.Messages[0].Serial, one.Messages[1].Serial);
}

TEST(ActionLog, MessageAndHintTextsAreBounded) {
    std::string kana100;
    for (int i = 0; i < 100; ++i) kana100 += "あ";
    CActionLog log;
    log.Log("%s", kana100.c_str());
    EXPECT_EQ(sjis::ByteLength(log.Messages.back().Text), 126u);  // 127 bytes would split a character
    log.LogText(std::string(300, 'z'));
    EXPECT_EQ(log.Messages.back().Text, std::string(127, 'z'));

    log.SetHint("%s", kana100.c_str());
    std::string hint;
    ASSERT_TRUE(log.TakeHint(&hint));
    // Hints are cut to 62 bytes for kana, since 63 would split a character.
    EXPECT_EQ(sjis::ByteLength(hint), 62u);
    EXPECT_FALSE(log.TakeHint(&hint));  // one frame only

    int bx = 0, by = 0;
    CActionLog::PlaceHintBox(100, 100, 50, &bx, &by);
    // A box away from the edges sits 3 pixels up and left of the point.
    EXPECT_EQ(bx, 97);
    EXPECT_EQ(by, 97);
    CActionLog::PlaceHintBox(1010, 599, 50, &bx, &by);
    // Near the right and bottom edges the box is pulled back onto the screen.
    EXPECT_EQ(bx, 1021 - 50);
    EXPECT_EQ(by, 581);

    // In quiet mode Log adds nothing, so the two earlier lines remain.
    log.SetQuiet(true);
    log.Log("dropped");
    EXPECT_EQ(log.Messages.size(), 2u);
}

}  // namespace

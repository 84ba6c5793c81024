// The save data: the 304-byte account record on disk and the record resets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/SaveData.h"
#include "platform/System.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// Holds the text of every message box that CatchBox intercepts. Only the warning test clears it
// before use.
std::vector<std::string> g_boxes;
bool CatchBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// Reads a little-endian 32-bit int whatever the host byte order. The top byte is widened to
// unsigned before the shift by 24, and all-0xFF bytes come back as -1.
std::int32_t IntAt(const std::string& b, std::size_t off) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + off);
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Each test gets its own fresh folder from mkdtemp. TearDown removes it through the error_code
// overload, so a failed removal does not throw.
class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vm_save_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// Fixed layout: ints at 0, 196, 200, 220, 224, 228, 232 and 300, text fields at 4, 36, 204 and
// 236, and the 32-byte password field at 164 to 195. The file totals 304 bytes.
TEST_F(SaveDataTest, AccountRecordIsWrittenAs304BytesWithoutThePassword) {
    CSaveData s;
    AccountRecord& a = s.Account;
    a.AccountPresent = 1;
    sjis::ToField("モプシー", a.PlayerName, sizeof a.PlayerName);
    sjis::ToField("mopsy@example.com", a.Account, sizeof a.Account);
    sjis::ToField("hunter2secret", a.Password, sizeof a.Password);
    a.UserId = 4711;
    a.rank_id = 3;
    sjis::ToField("騎士", a.rank_name, sizeof a.rank_name);
    a.exp = 150;
    a.wins = 12;
    a.next_exp = 300;
    a.demotion_count = -1;
    sjis::ToField("無名の従者", a.title, sizeof a.title);
    a.AskGuestRole = 1;

    ASSERT_EQ(s.WriteSaveFile(dir_.string()), 0);
    std::ifstream in(dir_ / "MopsyMemory.dat", std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 304u);

    EXPECT_EQ(IntAt(b, 0), 1);
    EXPECT_EQ(b.substr(4, 9), std::string("\x83\x82\x83\x76\x83\x56\x81\x5B\0", 9));
    EXPECT_EQ(std::string(b.c_str() + 36), "mopsy@example.com");
    // The password field is written as zeros, and its text appears nowhere in the file. The
    // in-memory record keeps its value.
    EXPECT_EQ(b.substr(164, 32), std::string(32, '\0'));
    EXPECT_EQ(b.find("hunter2"), std::string::npos);
    EXPECT_STREQ(a.Password, "hunter2secret");  // still in memory
    EXPECT_EQ(IntAt(b, 196), 4711);
    EXPECT_EQ(IntAt(b, 200), 3);
    EXPECT_EQ(sjis::FromField(b.data() + 204, 16), "騎士");
    EXPECT_EQ(IntAt(b, 220), 150);
    EXPECT_EQ(IntAt(b, 224), 12);
    EXPECT_EQ(IntAt(b, 228), 300);
    EXPECT_EQ(IntAt(b, 232), -1);
    EXPECT_EQ(sjis::FromField(b.data() + 236, 64), "無名の従者");
    EXPECT_EQ(IntAt(b, 300), 1);
}

// A second write replaces the whole file and leaves no temporary file; when
// the new file cannot be put in place the old one stays whole.
TEST_F(SaveDataTest, SaveFileIsReplacedWholeOrNotAtAll) {
    // After two writes, only the final file remains in the folder, with no temporary file left
    // behind, and it holds the second UserId.
    CSaveData s;
    s.Account.UserId = 1;
    ASSERT_EQ(s.WriteSaveFile(dir_.string()), 0);
    s.Account.UserId = 2;
    ASSERT_EQ(s.WriteSaveFile(dir_.string()), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"MopsyMemory.dat"});
    auto read = [&] {
        std::ifstream in(dir_ / "MopsyMemory.dat", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(IntAt(read(), 196), 2);

    // A folder in the way of the temporary file: the write fails, the file stays.
    fs::create_directory(dir_ / "MopsyMemory.dat.tmp");
    fs::create_directory(dir_ / "MopsyMemory.dat.tmp" / "x");
    plat::SetMessageBoxHook(&CatchBox);
    s.Account.UserId = 3;
    EXPECT_EQ(s.WriteSaveFile(dir_.string()), -1);
    plat::SetMessageBoxHook(nullptr);
    const std::string kept = read();
    EXPECT_EQ(kept.size(), 304u);
    EXPECT_EQ(IntAt(kept, 196), 2);
}

TEST_F(SaveDataTest, UnwritableFolderWarnsWithTheFileName) {
    g_boxes.clear();
    plat::SetMessageBoxHook(&CatchBox);
    CSaveData s;
    // Two missing folder levels make the write fail. Exactly one warning appears, ending with the
    // full path of the file that could not be written.
    const std::string missing = (dir_ / "no" / "such").string();
    EXPECT_EQ(s.WriteSaveFile(missing), -1);
    plat::SetMessageBoxHook(nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "データの保存に失敗しました。\nゲームをProgram Files以下に保存していないかご確認下さい。\n(" +
                              missing + "/MopsyMemory.dat)");
}

TEST(SaveData, ResetEmptiesEveryResultRecord) {
    CSaveData s;
    for (PlayerResultRecord& r : s.Results) {
        r.rank = 2;
        r.deck = {1, 2, 3};
        r.looted = {7};
        r.supply = {4};
        r.territory = {5};
        r.outside = {6};
        r.buy_inheritance_turn = 3;
        r.end_inheritance_point = 20;
    }
    // ResetResultRecords zeroes each record's rank, turn and points, and empties all five card
    // lists.
    s.ResetResultRecords();
    for (const PlayerResultRecord& r : s.Results) {
        EXPECT_EQ(r.rank, 0);
        EXPECT_TRUE(r.deck.empty() && r.looted.empty() && r.supply.empty() && r.territory.empty() &&
                    r.outside.empty());
        EXPECT_EQ(r.buy_inheritance_turn, 0);
        EXPECT_EQ(r.end_inheritance_point, 0);
    }

    s.Account.UserId = 9;
    s.Progress.ExperienceTotal = 500;
    s.Progress.FinishedScenarios.set(4);
    s.Progress.Stats.CardUsage.push_back({3, 4});
    // ClearProgress resets experience, finished scenarios and the card-usage stats, but leaves
    // Account untouched.
    s.ClearProgress();
    EXPECT_EQ(s.Progress.ExperienceTotal, 0);
    EXPECT_TRUE(s.Progress.FinishedScenarios.none());
    EXPECT_TRUE(s.Progress.Stats.CardUsage.empty());
    EXPECT_EQ(s.Account.UserId, 9);  // the account is not progress
}

}  // namespace

// The settings file: INI reading and writing, replacement by the default file,
// the profile name and the volumes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/IniFile.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so CR LF line ends and CP932 bytes come back unchanged for byte-exact
// comparisons; a missing file gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    // The parent folders are created first because the default file sits under Baggage/Misc, which
    // a fresh temporary folder lacks.
    fs::create_directories(p.parent_path());
    // Truncation replaces any earlier content, so each case starts from exactly the text it
    // writes.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Builds CP932 INI text with CR LF line ends from UTF-8 lines.
std::string IniText(std::initializer_list<const char*> lines) {
    std::string s;
    // Each line is converted on its own and ends in CR LF, so an empty entry becomes a blank line;
    // {"[A]", "x=1"} gives "[A]\r\nx=1\r\n".
    for (const char* l : lines) s += sjis::FromUtf8(l) + "\r\n";
    return s;
}

// Texts of the message boxes raised through the hook, in order; SetUp clears it so counts are per
// test.
std::vector<std::string> g_boxes;
bool CatchBox(const std::string&, const std::string& text, int) {
    g_boxes.push_back(text);
    return true;
}

// A temporary game folder that the archive reader searches.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the trailing X characters to make a unique folder for each test.
        char tmpl[] = "/tmp/vm_config_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The archive settings are saved before being changed so TearDown can put them back for
        // later tests.
        savedArchive_ = plat::GetArchiveSettings();
        plat::ArchiveSettings s = savedArchive_;
        // Only the temporary folder is searched, so the default file is found there and nowhere
        // else.
        s.searchDirs = {dir_.string()};
        plat::SetArchiveSettings(s);
        g_boxes.clear();
        // Routes message boxes to CatchBox so tests can count and read them.
        plat::SetMessageBoxHook(&CatchBox);
    }
    void TearDown() override {
        plat::SetMessageBoxHook(nullptr);
        plat::SetArchiveSettings(savedArchive_);
        std::error_code ec;
        // The error_code overload keeps a failed delete from throwing during teardown.
        fs::remove_all(dir_, ec);
    }

    void WriteDefault(const std::string& text) { WriteAll(dir_ / "Baggage/Misc/DefaultSetting.ini", text); }
    void WriteUser(const std::string& text) { WriteAll(UserIni(), text); }
    fs::path UserIni() const { return dir_ / "Vellmorapc.ini"; }

    fs::path dir_;
    plat::ArchiveSettings savedArchive_;
};

// A version-107 default; the tests treat 107 as current, since a user file carrying it is kept
// while 106 and 105 are replaced.
const std::string kDefault = IniText({"[MISC]", "IniVersionData=107", "WindowSize=2", "[USER]",
                                      "PROFILE_NAME=モプシー", "[OPTION]", "PLAY_BGM=3", "PLAY_SE=5"});

TEST_F(ConfigTest, MissingIniIsCreatedFromTheDefaultFile) {
    WriteDefault(kDefault);
    CConfig c;
    ASSERT_EQ(c.LoadConfig(dir_.string()), 0);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(ReadAll(UserIni()), kDefault);
    EXPECT_EQ(c.IniFilePath, (dir_ / "Vellmorapc.ini").string());
    EXPECT_STREQ(c.ProfileName, "モプシー");
    EXPECT_EQ(c.WindowSize, 2);
    EXPECT_EQ(c.PLAY_BGM, 3);
    // The volume is two to the level: PLAY_BGM=3 gives 8 and PLAY_SE=5 gives 32.
    EXPECT_EQ(c.BgmVolume, 8);
    EXPECT_EQ(c.SeVolume, 32);
    // Keys the file lacks take their defaults.
    EXPECT_EQ(c.UsingPortNumber, 12900);
    EXPECT_EQ(c.USE_PAD, 1);
    EXPECT_EQ(c.ArchiveKey, "qalvintesur");
    // Entry 13 points at PLAY_BGM with default 6, the value PLAY_BGM falls back to when no file
    // can be read.
    ASSERT_EQ(c.Table.size(), 22u);
    EXPECT_STREQ(c.Table.front().key, "UsingPortNumber");
    EXPECT_STREQ(c.Table.back().key, "BGM_LOOPPLAY");
    EXPECT_EQ(c.Table[13].value, &c.PLAY_BGM);
    EXPECT_EQ(c.Table[13].defaultValue, 6);
}

TEST_F(ConfigTest, OtherVersionIsReplacedAndTheCurrentOneKept) {
    WriteDefault(kDefault);
    // Version 106 differs from the default's 107, so the user file is replaced and PLAY_BGM comes
    // from the default (3) rather than 1.
    WriteUser(IniText({"[MISC]", "IniVersionData=106", "[OPTION]", "PLAY_BGM=1"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.PLAY_BGM, 3);

    WriteUser(IniText({"[MISC]", "IniVersionData=107", "[OPTION]", "PLAY_BGM=1"}));
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.PLAY_BGM, 1);
}

TEST_F(ConfigTest, IniWithoutVersionIsReplacedAtEveryStart) {
    // A default file without the version replaces the user's file every time.
    WriteDefault(IniText({"[OPTION]", "PLAY_SE=4"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.PLAY_SE, 4);
    ASSERT_EQ(ini::WriteString(UserIni().string(), "OPTION", "PLAY_SE", "1"), 0);
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.PLAY_SE, 4);
}

TEST_F(ConfigTest, FailedReplacementWarnsAndFallsBackToDefaults) {
    // With no default file the replacement fails: one box, yet the existing user file still gives
    // PLAY_BGM=2 and the keys it lacks take their table defaults.
    WriteUser(IniText({"[OPTION]", "PLAY_BGM=2"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "コンフィグファイルの更新に失敗しました。");
    EXPECT_EQ(c.PLAY_BGM, 2);  // the old file is still read key by key
    EXPECT_EQ(c.PLAY_SE, 7);
    EXPECT_STREQ(c.ProfileName, "名無し");
}

TEST_F(ConfigTest, VolumesAreTwoToTheLevel) {
    struct Case {
        int level, volume;
    } cases[] = {{8, 256}, {0, 0}, {1, 2}, {-3, 0}, {40, 0x7FFFFFFF}};
    CConfig c;
    for (const Case& k : cases) {
        c.PLAY_BGM = k.level;
        c.PLAY_SE = k.level;
        c.ApplyVolumes();
        EXPECT_EQ(c.BgmVolume, k.volume) << k.level;
        EXPECT_EQ(c.SeVolume, k.volume) << k.level;
    }
    // LoadConfig applies the volumes itself, so PLAY_BGM=8 yields 256 with no ApplyVolumes call.
    WriteDefault(IniText({"[MISC]", "IniVersionData=107", "[OPTION]", "PLAY_BGM=8", "PLAY_SE=0"}));
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.BgmVolume, 256);
    EXPECT_EQ(c.SeVolume, 0);
}

// Each half-width katakana counts as one character, like a full-width one: ﾓ ﾌ ﾟ ｼ ｰ メ イ are the
// seven kept.
TEST_F(ConfigTest, ProfileNameKeepsSevenCharacters) {
    struct Case {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"あいうえおabcdeか", "あいうえおab"},
        {"abcdefghij", "abcdefg"},
        {"ﾓﾌﾟｼｰメイド長", "ﾓﾌﾟｼｰメイ"},
        {"短い", "短い"},
    };
    for (const Case& k : cases) {
        WriteUser(IniText({"[MISC]", "IniVersionData=107", "[USER]"}) + "PROFILE_NAME=" + sjis::FromUtf8(k.stored) +
                  "\r\n");
        CConfig c;
        c.LoadConfig(dir_.string());
        EXPECT_STREQ(c.ProfileName, k.kept) << k.stored;
    }
}

TEST_F(ConfigTest, SaveWritesEverySettingAndNeverTheVersion) {
    // The comment line, the unknown key and the blank line are all expected to survive a save.
    WriteUser(IniText({"; my settings", "[MISC]", "IniVersionData=107", "Unknown=keep me", "", "[OPTION]",
                       "PLAY_BGM=6"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    c.PLAY_BGM = 8;
    c.UsingPortNumber = 13000;
    c.InvertLeftRight = 1;
    std::snprintf(c.ProfileName, sizeof c.ProfileName, "%s", "名無しさん");
    ASSERT_EQ(c.SaveConfig(), 0);

    const std::string disk = ReadAll(UserIni());
    EXPECT_NE(disk.find("PROFILE_NAME=\x96\xBC\x96\xB3\x82\xB5\x82\xB3\x82\xF1\r\n"), std::string::npos);
    EXPECT_NE(disk.find("; my settings\r\n"), std::string::npos);
    EXPECT_NE(disk.find("Unknown=keep me\r\n"), std::string::npos);
    // The blank line is written as "\r\n\r\n", so "\n\n" could only come from a bare LF.
    EXPECT_EQ(disk.find("\n\n"), std::string::npos);  // CR LF only
    EXPECT_NE(disk.find("PLAY_BGM=8\r\n"), std::string::npos);

    CConfig d;
    d.LoadConfig(dir_.string());
    EXPECT_STREQ(d.ProfileName, "名無しさん");
    // Round trip: each table value read back from the saved file equals the one saved.
    for (std::size_t i = 0; i < c.Table.size(); ++i) EXPECT_EQ(*d.Table[i].value, *c.Table[i].value) << i;

    // The version comes only from the default file.
    WriteUser(IniText({"[OPTION]", "PLAY_BGM=6"}));
    // A fresh CConfig with only the path set saves every setting, yet no version key appears.
    CConfig e;
    e.IniFilePath = UserIni().string();
    ASSERT_EQ(e.SaveConfig(), 0);
    EXPECT_EQ(ReadAll(UserIni()).find("IniVersionData"), std::string::npos);
}

TEST_F(ConfigTest, LookaheadSwitchIsOnOnlyAtOneAndSaved) {
    // Only exactly 1 turns the switch on; 7, -1, non-numbers and an absent key all read as 0.
    for (const auto& [text, want] : {std::pair{"CPU_LOOKAHEAD=1", 1}, {"CPU_LOOKAHEAD=7", 0}, {"CPU_LOOKAHEAD=-1", 0},
                                     {"CPU_LOOKAHEAD=x", 0}, {"", 0}}) {
        WriteUser(IniText({"[MISC]", "IniVersionData=107", "[OPTION]", text}));
        CConfig c;
        c.LoadConfig(dir_.string());
        EXPECT_EQ(c.CPU_LOOKAHEAD, want) << text;
    }
    CConfig c;
    c.LoadConfig(dir_.string());
    c.CPU_LOOKAHEAD = 1;
    ASSERT_EQ(c.SaveConfig(), 0);
    // The fallback 5 passed to ReadInt shows the key was written, not defaulted.
    EXPECT_EQ(ini::ReadInt(UserIni().string(), "OPTION", "CPU_LOOKAHEAD", 5), 1);
}

TEST_F(ConfigTest, DisableUpnpAndArchiveKey) {
    WriteUser(IniText({"[MISC]", "IniVersionData=107", "[USER]", "USE_UPNP=1", "[ASSET]", "ArchiveKey=otherkey"}));
    EXPECT_EQ(ReadArchiveKey(UserIni().string()), "otherkey");
    // A missing file gives the same built-in key that LoadConfig uses when [ASSET] lacks one.
    EXPECT_EQ(ReadArchiveKey((dir_ / "missing.ini").string()), "qalvintesur");
    CConfig c;
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.USE_UPNP, 1);
    EXPECT_EQ(c.ArchiveKey, "otherkey");
    // DisableUpnp clears both the field and the key in the file.
    ASSERT_EQ(c.DisableUpnp(), 0);
    EXPECT_EQ(c.USE_UPNP, 0);
    EXPECT_EQ(ini::ReadInt(UserIni().string(), "USER", "USE_UPNP", 5), 0);
}

// Bad values never reach the program: each takes its setting's default.
TEST_F(ConfigTest, BadValuesTakeTheirDefaults) {
    struct Case {
        const char* line;
        // A member pointer lets one loop check a different field in each case.
        int CConfig::*field;
        int want;
    } cases[] = {
        {"WindowSize=9", &CConfig::WindowSize, 0},       {"WindowSize=12", &CConfig::WindowSize, 0},
        {"WindowSize=-5", &CConfig::WindowSize, 0},      {"WindowSize=8", &CConfig::WindowSize, 8},
        {"UsingPortNumber=0", &CConfig::UsingPortNumber, 12900},
        {"UsingPortNumber=70000", &CConfig::UsingPortNumber, 12900},
        {"UsingPortNumber=-1", &CConfig::UsingPortNumber, 12900},
        {"UsingPortNumber=x", &CConfig::UsingPortNumber, 12900},
        {"UsingPortNumber=65535", &CConfig::UsingPortNumber, 65535},
        {"PLAY_BGM=999", &CConfig::PLAY_BGM, 6},         {"PLAY_SE=\x01\x02garbage", &CConfig::PLAY_SE, 7},
        {"COM_LEVEL=3", &CConfig::COM_LEVEL, 0},         {"USE_PAD=2", &CConfig::USE_PAD, 1},
        {"AreaSelectMode=2", &CConfig::AreaSelectMode, 2},
    };
    for (const Case& k : cases) {
        // Every key is looked for in its own section; one file per case.
        std::string section = "OPTION";
        // rfind with position 0 is a starts-with test, choosing the section in which LoadConfig
        // reads that key.
        if (std::string(k.line).rfind("WindowSize", 0) == 0) section = "MISC";
        if (std::string(k.line).rfind("UsingPort", 0) == 0) section = "USER";
        if (std::string(k.line).rfind("AreaSelect", 0) == 0) section = "INPUT";
        // Each case writes a whole file carrying version 107, so it is read rather than replaced.
        WriteUser(IniText({"[MISC]", "IniVersionData=107"}) + "[" + section + "]\r\n" + k.line + "\r\n");
        CConfig c;
        ASSERT_EQ(c.LoadConfig(dir_.string()), 0);
        EXPECT_EQ(c.*k.field, k.want) << k.line;
    }
    // An empty name is the default name, not an empty seat.
    WriteUser(IniText({"[MISC]", "IniVersionData=107", "[USER]", "PROFILE_NAME=", "PROFILE_NAME=later"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    EXPECT_STREQ(c.ProfileName, "名無し");
}

TEST_F(ConfigTest, ASettingsFileThatIsAFolderGivesDefaults) {
    WriteDefault(kDefault);
    // A folder at the settings path makes both the read and the replacement fail: one box and
    // table defaults, yet LoadConfig still returns 0.
    fs::create_directories(UserIni());
    CConfig c;
    EXPECT_EQ(c.LoadConfig(dir_.string()), 0);
    EXPECT_EQ(c.PLAY_BGM, 6);
    EXPECT_STREQ(c.ProfileName, "名無し");
    EXPECT_EQ(g_boxes.size(), 1u);  // the replacement could not be written
}

TEST_F(ConfigTest, AReplacedFileOfAnotherVersionIsKeptBeside) {
    WriteDefault(kDefault);
    const std::string old = IniText({"[MISC]", "IniVersionData=105", "[OPTION]", "PLAY_BGM=1"});
    WriteUser(old);
    CConfig c;
    c.LoadConfig(dir_.string());
    EXPECT_EQ(c.PLAY_BGM, 3);
    // The replaced file is kept byte for byte under its name plus its old version and .bak.
    EXPECT_EQ(ReadAll(dir_ / "Vellmorapc.ini.105.bak"), old);
}

TEST_F(ConfigTest, TheArchiveKeyIsWrittenOnlyWhenChanged) {
    WriteUser(IniText({"[MISC]", "IniVersionData=107"}));
    CConfig c;
    c.LoadConfig(dir_.string());
    ASSERT_EQ(c.SaveConfig(), 0);
    // A key left at its default is not written; after it changes, SaveConfig writes it and it
    // reads back.
    EXPECT_EQ(ReadAll(UserIni()).find("ArchiveKey"), std::string::npos);
    c.ArchiveKey = "mine";
    ASSERT_EQ(c.SaveConfig(), 0);
    EXPECT_EQ(ReadArchiveKey(UserIni().string()), "mine");
}

TEST(IniFile, ReadsLikeAPrivateProfile) {
    CIniFile f;
    // Exercises a leading BOM, a lone CR as a line end, spaces around the equals sign, quotes, a ;
    // comment line and a duplicate key differing only in case.
    f.Parse("\xEF\xBB\xBF[Sec]\rKey = 12abc\r\nkey=99\n; Skip=1\nName=\"quoted\" \n[Other]\nNum=x1\nNeg=-5\nBig=99999999999\n"
            "Jp=" + sjis::FromUtf8("日本語") + "\n");
    EXPECT_EQ(f.GetInt("sec", "KEY", 0), 12);  // names ignore case, the first key wins
    EXPECT_EQ(f.GetString("SEC", "name", ""), "quoted");
    EXPECT_FALSE(f.Has("Sec", "Skip"));
    EXPECT_EQ(f.GetInt("Other", "Num", 7), 7);  // not a number: the default
    EXPECT_EQ(f.GetInt("Other", "Neg", 0), -5);
    // A number too large for int is clamped to the largest int.
    EXPECT_EQ(f.GetInt("Other", "Big", 0), 0x7FFFFFFF);
    EXPECT_EQ(f.GetInt("Other", "Key", 3), 3);  // other section
    EXPECT_EQ(f.GetString("Other", "Jp", ""), "日本語");
    // Each of these characters takes two bytes in CP932, so a 5-byte limit keeps two (4 bytes); a
    // third would need 6.
    EXPECT_EQ(f.GetString("Other", "Jp", "", 5), "日本");  // byte limit at a character boundary
    EXPECT_EQ(f.GetString("None", "x", "既定"), "既定");
}

TEST(IniFile, WritesOnlyTheKeyItChanges) {
    CIniFile f;
    f.Parse("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // A new key goes after the section's last key line and before the blank line that separates
    // sections.
    f.SetInt("A", "z", 3);       // new key after the section's last line
    f.SetString("b", "Y", "v");  // existing key, name kept as given
    // A line break inside a value is written as a space so it cannot start a new line.
    f.SetString("C", "w", "line\nbreak");
    EXPECT_EQ(f.Serialize(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\nY=v\r\n[C]\r\nw=line break\r\n");
}

TEST(IniFile, MutatedFilesNeverBreakTheReader) {
    const std::string base = "[OPTION]\r\nPLAY_BGM=6\r\n[USER]\r\nPROFILE_NAME=" + sjis::FromUtf8("名無し") + "\r\n";
    // The fixed seed makes the 2000 mutated texts the same on every run.
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        std::string text = base;
        // Four random bytes are overwritten per round; parsing must not fail, the name must stay
        // within 31 bytes and a key set afterwards must survive serialising and parsing again.
        for (int m = 0; m < 4; ++m) text[rng() % text.size()] = static_cast<char>(rng() % 256);
        CIniFile f;
        f.Parse(text);
        f.GetInt("OPTION", "PLAY_BGM", 0);
        EXPECT_LE(sjis::ByteLength(f.GetString("USER", "PROFILE_NAME", "", 31)), 31u);
        f.SetInt("OPTION", "PLAY_SE", 7);
        CIniFile g;
        g.Parse(f.Serialize());
        EXPECT_EQ(g.GetInt("OPTION", "PLAY_SE", 0), f.GetInt("OPTION", "PLAY_SE", 0));
    }
}

}  // namespace

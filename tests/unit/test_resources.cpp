// The image and sound tables: image sets, number drawing, effect play rules,
// the music fade and the user's music folder.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/Config.h"
#include "app/Image2.h"
#include "app/Sound2.h"
#include "platform/FileReader.h"
#include "platform/Graphics.h"
#include "platform/Sound.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace fs = std::filesystem;

namespace {

struct Box {
    std::string title, text;
};
std::vector<Box> g_boxes;

// Installed through plat::SetMessageBoxHook, so no box waits for a click; it records title and
// text and ignores the int argument.
bool CaptureBox(const std::string& title, const std::string& text, int) {
    g_boxes.push_back({title, text});
    return true;
}

// Searches only the text of each captured box, not its title; true as soon as one box holds the
// given part.
bool BoxContains(const std::string& part) {
    for (const Box& b : g_boxes) {
        if (b.text.find(part) != std::string::npos) return true;
    }
    return false;
}

// A 1 x 1 RGBA PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
    0x56, 0xc7, 0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A temporary game folder that the archive-aware reader searches.
class AssetFolder {
public:
    // mkdtemp replaces the XXXXXX in place, so on success tmpl holds the created path; on failure
    // dir_ is empty. The previous archive settings are kept for the destructor, and the new ones
    // differ only in having this folder as the sole search directory.
    AssetFolder() {
        std::string tmpl = ::testing::TempDir() + "vm_res_XXXXXX";
        dir_ = mkdtemp(tmpl.data()) ? tmpl : "";
        saved_ = plat::GetArchiveSettings();
        plat::ArchiveSettings s = saved_;
        s.searchDirs = {dir_};
        plat::SetArchiveSettings(s);
    }
    // Settings are restored before the folder is removed. The error_code overload of remove_all
    // keeps a failed removal from throwing out of the destructor.
    ~AssetFolder() {
        plat::SetArchiveSettings(saved_);
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Parent directories are created first, so nested paths such as "Book/Battle/b00.png" work.
    // The ofstream is a temporary and closes at the end of the statement, so the file is complete
    // before the next line. A size of 0 leaves an empty file, as the music tests use.
    void Write(const std::string& rel, const void* data, std::size_t size) const {
        fs::path p = fs::path(dir_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void Png(const std::string& rel) const { Write(rel, kPng, sizeof kPng); }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    plat::ArchiveSettings saved_;
};

// The AssetFolder member is built before SetUp and destroyed after TearDown, so each test has a
// fresh, empty search folder, and the images are released before that folder is deleted.
class ResourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureHeadlessLibrary();
    }
    // Boxes are captured rather than shown, and every image plus the market callback is reset.
    // This keeps one test's handles or provider from leaking into the next.
    void SetUp() override {
        g_boxes.clear();
        plat::SetMessageBoxHook(&CaptureBox);
        plat::SetLogFile(::testing::TempDir() + "resources_log.txt");   // missing pictures are logged
        Images().ReleaseAll();
        Images().MarketProvider = nullptr;
    }
    void TearDown() override {
        Images().ReleaseAll();
        Images().MarketProvider = nullptr;
        plat::SetLogFile("");
        plat::SetMessageBoxHook(nullptr);
    }
    AssetFolder assets_;
};

// ---- image sets ----

TEST_F(ResourceTest, GameSetLoadsOnceKeepsHandlesAndReleasesEverything) {
    // Thirteen pictures are written: twelve the game set picks up and pw02, which only
    // LoadPrincessPicture loads. b01 is left out on purpose.
    for (const char* f : {"Book/Battle/b00.png", "Book/Battle/b119.png", "Book/Help/h00.png",
                          "Book/Princess/pm03.png", "Book/Campaign/cm04.png", "Book/Card/c000.png",
                          "Book/CardMini/c016.png", "Book/CardMed/c047.png", "Book/Card/c030.png",
                          "Book/Card/c031.png", "Book/Battle/league00.png", "Book/Battle/league04.png",
                          "Book/Princess/pw02.png"})
        assets_.Png(f);
    CImage& img = Images();
    // The market offers cards 30 to 39 with league index 31 among them. That is what lets Card[30]
    // and the League pictures load below. Returning 0 reports success to the loader.
    img.MarketProvider = [](MarketPictures* m) {
        m->ImageIndices = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
        m->LeagueImageIndex = 31;
        return 0;
    };
    // Taken after writing but before loading, so differences in GraphCount count only handles this
    // test creates.
    const int baseline = plat::GraphCount();

    ASSERT_EQ(img.LoadImageSet(2), 0);
    const int b0 = img.Battle[0];
    EXPECT_NE(b0, 0);
    EXPECT_NE(img.Battle[119], 0);
    // A missing file leaves its slot 0 and shows no box; the empty-box check further down confirms
    // that.
    EXPECT_EQ(img.Battle[1], 0);          // missing file: no handle
    EXPECT_NE(img.Help[0], 0);
    EXPECT_NE(img.PrincessMini[3], 0);
    EXPECT_NE(img.Campaign[4], 0);
    EXPECT_NE(img.Card[0], 0);
    EXPECT_NE(img.CardMini[16], 0);
    EXPECT_NE(img.CardMed[47], 0);
    EXPECT_NE(img.Card[30], 0);
    EXPECT_NE(img.League[0], 0);
    EXPECT_NE(img.League[4], 0);
    ASSERT_EQ(img.LoadPrincessPicture(2), 0);
    const int loaded = plat::GraphCount();
    // 12 handles from set 2 plus 1 from the princess picture gives 13.
    EXPECT_EQ(loaded - baseline, 13);
    EXPECT_TRUE(g_boxes.empty());

    // Loading a loaded set again returns -1, shows exactly one box and creates no handle; the
    // existing Battle[0] handle is kept.
    EXPECT_EQ(img.LoadImageSet(2), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "シーンは既に読み込まれています : 2");
    EXPECT_EQ(img.Battle[0], b0);
    EXPECT_EQ(plat::GraphCount(), loaded);

    // Releasing set 2 also frees PrincessLarge[2], which was loaded separately, since GraphCount
    // returns to the baseline and the Groups container ends up empty.
    EXPECT_EQ(img.ReleaseImageSet(2), 0);
    EXPECT_EQ(plat::GraphCount(), baseline);
    EXPECT_EQ(img.Loaded[2], 0);
    for (int h : {img.Battle[0], img.Campaign[4], img.Card[0], img.Card[30], img.League[0], img.PrincessLarge[2]})
        EXPECT_EQ(h, 0);
    EXPECT_TRUE(img.Groups.empty());
}

// Card 31 is absent from the offered indices, so league00 is not loaded even though the file
// exists.
TEST_F(ResourceTest, LeaguePicturesOnlyWithTheLeagueCardAndNoBattleIsReported) {
    assets_.Png("Book/Battle/league00.png");
    CImage& img = Images();
    MarketPictures market;
    market.ImageIndices = {30, 32};
    market.LeagueImageIndex = 31;
    EXPECT_EQ(img.sub_LoadCardGraph(&market), 0);
    EXPECT_EQ(img.League[0], 0);

    // The game set without a battle: reported, and the set still releases.
    EXPECT_EQ(img.LoadImageSet(2), -1);
    EXPECT_TRUE(BoxContains("モプシーが準備を怠りました。"));
    EXPECT_TRUE(BoxContains("CImage::sub_LoadCardGraph"));
    EXPECT_EQ(img.ReleaseImageSet(2), 0);
    EXPECT_EQ(img.Loaded[2], 0);
}

// bg04 comes with set 1. Background 10 is asked for while set 3 is the newest, is read from the
// Zozerero folder rather than Book, and belongs to set 3.
TEST_F(ResourceTest, BackgroundsGoWithTheSetThatAskedForThem) {
    assets_.Png("Book/Background/bg04.png");
    assets_.Png("Zozerero/Background/bg10.png");
    assets_.Png("Book/Background/bg10.png");     // not the one number 10 uses
    CImage& img = Images();
    const int baseline = plat::GraphCount();
    ASSERT_EQ(img.LoadImageSet(1), 0);
    EXPECT_NE(img.Background[4], 0);
    ASSERT_EQ(img.LoadImageSet(3), 0);
    EXPECT_EQ(img.LoadBackground(10), 0);          // asked for while set 3 is the newest
    const int bg10 = img.Background[10];
    EXPECT_NE(bg10, 0);
    // A second request for a loaded background returns 0 without a new handle. That is why the
    // count rises by exactly 2 (bg04 and bg10).
    EXPECT_EQ(img.LoadBackground(10), 0);          // once
    EXPECT_EQ(img.Background[10], bg10);
    EXPECT_EQ(plat::GraphCount(), baseline + 2);

    // Releasing set 3 frees only the background it asked for; bg04 lasts until set 1 goes.
    img.ReleaseImageSet(3);
    EXPECT_EQ(img.Background[10], 0);
    EXPECT_NE(img.Background[4], 0);
    img.ReleaseImageSet(1);
    EXPECT_EQ(img.Background[4], 0);
    EXPECT_EQ(plat::GraphCount(), baseline);
}

// Only u03 and e09 exist, so the other slots stay 0. The two fonts under Baggage/Font are never
// written, so each gives a box, yet the call still returns 0.
TEST_F(ResourceTest, CommonImagesLoadWhatExistsAndWarnAboutFonts) {
    assets_.Png("Book/ui/u03.png");
    assets_.Png("Book/Effects/e09.png");
    CImage& img = Images();
    EXPECT_EQ(img.LoadCommonImages(), 0);
    EXPECT_NE(img.UI[3], 0);
    EXPECT_EQ(img.UI[0], 0);
    EXPECT_NE(img.Effect[9], 0);
    EXPECT_TRUE(BoxContains("フォントデータの読み込みに失敗しました：\nBaggage/Font/ume-ugo4.ttf"));
    EXPECT_TRUE(BoxContains("フォントデータの読み込みに失敗しました：\nBaggage/Font/yasashisa.ttf"));
}

using ResourceDeathTest = ResourceTest;
// The threadsafe style re-runs the test binary for the child, which matters with the hooks and
// globals set up here. The child must exit with code 255; the empty pattern accepts any output.
TEST_F(ResourceDeathTest, SetAboveSixEndsTheApplication) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Images().LoadImageSet(7), ::testing::ExitedWithCode(255), "");
}

// ---- number and text drawing ----

struct DigitCall {
    // Each field is a parameter of the drawer as called. The defaulted operator== lets whole
    // vectors of calls be compared.
    int x, y, strip, digit;
    bool centred;
    bool operator==(const DigitCall&) const = default;
};
// gtest finds this by argument lookup and uses it to print calls in failure messages.
void PrintTo(const DigitCall& c, std::ostream* os) {
    *os << "(" << c.x << "," << c.y << " strip " << c.strip << " digit " << c.digit << (c.centred ? " centred)" : ")");
}
std::vector<DigitCall> g_digits;
// Installed with SetDigitDrawer, so drawing functions report each digit here instead of drawing
// it.
void RecordDigit(int x, int y, int strip, int digit, bool centred) { g_digits.push_back({x, y, strip, digit, centred}); }

// Worked numbers from the cases. 42 in 3 digits at x 100, step 10, gives 0,4,2 at 100,110,120.
// Right aligned, the units digit sits at 100 - 10 = 90. 1234 in 2 digits keeps only 3 and 4.
// Centred 123 with spacing 0 uses 23, so the first digit is at 500 - 23 = 477. For 45 the digits
// are 27 apart and start at 500 - 27/2 = 487.
TEST(NumberDrawing, DigitPositions) {
    SetDigitDrawer(&RecordDigit);
    struct Case {
        const char* name;
        std::function<int()> draw;
        std::vector<DigitCall> want;
    };
    const std::vector<Case> cases = {
        {"left aligned, leading zeros", [] { return DrawNumber(100, 50, 1, 42, 3, 10, false); },
         {{100, 50, 1, 0, false}, {110, 50, 1, 4, false}, {120, 50, 1, 2, false}}},
        {"right aligned: units at x - spacing", [] { return DrawNumber(100, 50, 1, 42, 3, 10, true); },
         {{70, 50, 1, 0, false}, {80, 50, 1, 4, false}, {90, 50, 1, 2, false}}},
        {"higher digits dropped", [] { return DrawDigits(0, 4, 1234, 2, 7, 6, false); },
         {{0, 7, 4, 3, false}, {6, 7, 4, 4, false}}},
        {"centred, default spacing 23", [] { return DrawNumberCentred(0, 123, 500, 300, 0); },
         {{477, 300, 0, 1, true}, {500, 300, 0, 2, true}, {523, 300, 0, 3, true}}},
        {"centred, even count: integer division", [] { return DrawNumber(9, 45, 500, 20, 0); },
         {{487, 20, 9, 4, true}, {514, 20, 9, 5, true}}},
        {"zero is one digit", [] { return DrawNumberCentred(7, 0, 10, 10, 0); }, {{10, 10, 7, 0, true}}},
    };
    // The case name is streamed into each expectation so a failure says which case broke.
    for (const Case& c : cases) {
        g_digits.clear();
        EXPECT_EQ(c.draw(), 0) << c.name;
        EXPECT_EQ(g_digits, c.want) << c.name;
    }
    // Nothing drawn for what cannot be drawn.
    g_digits.clear();
    // Each of these three calls returns -1, and the empty check shows none of them reached the
    // drawer; the first has a negative value, the last a digit count of 0.
    EXPECT_EQ(DrawNumberCentred(0, -5, 0, 0, 0), -1);
    EXPECT_EQ(DrawNumber(0, 0, 10, 5, 1, 0, false), -1);
    EXPECT_EQ(DrawNumber(0, 0, 0, 5, 0, 0, false), -1);
    EXPECT_TRUE(g_digits.empty());
    // Restores the default drawer so later tests do not write into g_digits.
    SetDigitDrawer(nullptr);
}

// "あ" is 3 bytes in UTF-8. Within 256 bytes, 85 whole characters take 255 bytes, since 86 would
// need 258. With a leading "x", 1 + 84 × 3 = 253, because 85 more would reach 256. Short results
// come back unchanged.
TEST(TextDrawing, FormatStopsAtAWholeCharacterWithin256Bytes) {
    std::string kana;
    for (int i = 0; i < 100; ++i) kana += "あ";
    std::string cut = FormatText256("%s", kana.c_str());
    EXPECT_EQ(cut.size(), 255u);                  // 85 whole characters
    EXPECT_EQ(cut, kana.substr(0, 255));
    EXPECT_EQ(FormatText256("x%s", kana.c_str()).size(), 253u);   // "x" + 84 characters
    EXPECT_EQ(FormatText256("%d:%s", 7, "ok"), "7:ok");
}

// ---- sounds ----

// A sound backend that remembers what was asked of it; the test decides which
// handles are playing.
struct FakeAudio {
    // Handles start at 1 so that 0 can stand for a failed load, as Load and LoadStream return.
    int next = 1;
    std::map<int, std::string> paths;
    std::map<int, bool> playing;
    std::map<int, int> volume;
    std::vector<std::string> log;     // "play <name> <type>", "stop <name>", "vol <name>"
    // Any path containing one of these substrings fails to load, in both Load and LoadStream.
    std::vector<std::string> missing;

    // Gives the file stem of a loaded handle. It gives "?" for a handle never loaded or already
    // deleted.
    std::string Name(int h) const {
        auto it = paths.find(h);
        if (it == paths.end()) return "?";
        return fs::path(it->second).stem().string();
    }
};
// The backend lambdas capture nothing and reach the fake through this pointer. SoundTest sets it
// in SetUp and clears it in TearDown.
FakeAudio* g_audio = nullptr;

SoundBackend FakeBackend() {
    SoundBackend b;
    b.Load = [](const std::string& path, int) {
        for (const std::string& m : g_audio->missing)
            if (path.find(m) != std::string::npos) return 0;
        int h = g_audio->next++;
        g_audio->paths[h] = path;
        return h;
    };
    // Only the path is forgotten, so later log lines for this handle name it "?".
    b.Delete = [](int h) {
        g_audio->paths.erase(h);
        return 0;
    };
    // Logs the play type and marks the handle playing; the third argument is ignored.
    b.Play = [](int h, int type, bool) {
        g_audio->log.push_back("play " + g_audio->Name(h) + " " + std::to_string(type));
        g_audio->playing[h] = true;
        return 0;
    };
    b.Stop = [](int h) {
        g_audio->log.push_back("stop " + g_audio->Name(h));
        g_audio->playing[h] = false;
        return 0;
    };
    // operator[] inserts false for an unknown handle, so anything not marked reads as stopped.
    b.IsPlaying = [](int h) { return g_audio->playing[h]; };
    b.SetVolume = [](int h, int v) {
        g_audio->log.push_back("vol " + g_audio->Name(h));
        g_audio->volume[h] = v;
        return 0;
    };
    b.SetLoopPos = [](int, int) { return 0; };
    // The attempt is logged before the missing check, so a stream that fails still leaves a
    // "stream" line.
    b.LoadStream = [](const std::string& path) {
        g_audio->log.push_back("stream " + fs::path(path).stem().string());
        for (const std::string& m : g_audio->missing)
            if (path.find(m) != std::string::npos) return 0;
        int h = g_audio->next++;
        g_audio->paths[h] = path;
        return h;
    };
    return b;
}

class SoundTest : public ::testing::Test {
protected:
    // Three config values are saved, then effects are set to 128, music to 64 and looping off. The
    // fake backend is installed before LoadSounds so loading goes through it. The log is cleared
    // so each test sees only its own calls.
    void SetUp() override {
        g_audio = &audio_;
        g_boxes.clear();
        plat::SetMessageBoxHook(&CaptureBox);
        saved_ = {Cfg().SeVolume, Cfg().BgmVolume, Cfg().BGM_LOOPPLAY};
        Cfg().SeVolume = 128;
        Cfg().BgmVolume = 64;
        Cfg().BGM_LOOPPLAY = 0;
        snd_.Backend = FakeBackend();
        ASSERT_EQ(snd_.LoadSounds(), 0);
        audio_.log.clear();
    }
    void TearDown() override {
        snd_.ReleaseSounds();
        Cfg().SeVolume = saved_[0];
        Cfg().BgmVolume = saved_[1];
        Cfg().BGM_LOOPPLAY = saved_[2];
        plat::SetMessageBoxHook(nullptr);
        g_audio = nullptr;
    }
    // Marks the effect's handle as playing without a Play call, to set up the "already playing"
    // cases.
    void SetPlaying(int effect) { audio_.playing[snd_.Effect[effect].Handle] = true; }

    FakeAudio audio_;
    CSound snd_;
    std::vector<int> saved_;
};

TEST_F(SoundTest, EffectFlagsWhileTheEffectIsPlaying) {
    using L = std::vector<std::string>;
    const std::string back = std::to_string(plat::kPlayBack);
    struct Case {
        int index;
        bool playing;
        double factor;
        bool forced;
        L want;
    };
    const std::vector<Case> cases = {
        {SE::CARD, false, -1, false, {"play card " + back}},
        {SE::CARD, true, -1, false, {}},                          // queued
        {SE::CARD, true, -1, true, {"play card " + back}},        // forced cuts in
        {SE::CURSE, true, 0.5, false, {}},                        // never restarted while playing
        {SE::BUY, true, -1, false, {"vol Buy", "play Buy " + back}},
        {SE::DECIDE, true, -1, false, {"play decide " + back}},
        {SE::BELL, false, 0.5, false, {"vol bell", "play bell " + back}},
    };
    // Log, queue and playing marks are reset for each case, so no case depends on another.
    for (const Case& c : cases) {
        audio_.log.clear();
        snd_.Queue.clear();
        audio_.playing.clear();
        if (c.playing) SetPlaying(c.index);
        snd_.Play(c.index, c.factor, c.forced);
        EXPECT_EQ(audio_.log, c.want) << snd_.Effect[c.index].Name;
    }
    // BELL was played with factor 0.5 at effect volume 128: 0.5 × 128 × 1.0 = 64.
    EXPECT_EQ(audio_.volume[snd_.Effect[SE::BELL].Handle], 64);   // 0.5 x 128 x 1.0
    EXPECT_TRUE(g_boxes.empty());

    // 0 and 21 lie just outside the effect numbers the cases accept; each returns -1 with a box
    // naming CSound::Play.
    for (int bad : {0, 21}) {
        g_boxes.clear();
        EXPECT_EQ(snd_.Play(bad), -1);
        EXPECT_TRUE(BoxContains("モプシーが唐突に発声練習を始めました。"));
        EXPECT_TRUE(BoxContains("CSound::Play"));
    }
}

// Both plays come while CARD is marked playing, so both wait in the queue. Updating frame by frame
// shows them leaving at kQueueDelay and 2 × kQueueDelay. The third delay's worth of frames checks
// nothing else plays and the queue empties.
TEST_F(SoundTest, QueuedCardSoundsPlayOneDelayApart) {
    SetPlaying(SE::CARD);
    snd_.Play(SE::CARD);
    snd_.Play(SE::CARD);
    ASSERT_EQ(snd_.Queue.size(), 2u);
    std::vector<int> playedAt;
    for (int f = 1; f <= 3 * CSound::kQueueDelay; ++f) {
        audio_.log.clear();
        snd_.UpdateSound();
        if (!audio_.log.empty()) playedAt.push_back(f);
    }
    EXPECT_EQ(playedAt, (std::vector<int>{CSound::kQueueDelay, 2 * CSound::kQueueDelay}));
    EXPECT_TRUE(snd_.Queue.empty());
}

// With looping off, TROOPS still plays as a loop while MENU plays once; with looping on,
// TOWNSFLOWER loops. Repeating MENU while it plays adds no play line. StopBGM(-1) stops every
// track.
TEST_F(SoundTest, MusicLoopsFadesAndStops) {
    const std::string loop = std::to_string(plat::kPlayLoop), back = std::to_string(plat::kPlayBack);
    snd_.PlayBGM(BGM::TROOPS);
    snd_.PlayBGM(BGM::MENU);
    snd_.PlayBGM(BGM::MENU);                      // already playing: nothing
    Cfg().BGM_LOOPPLAY = 1;
    snd_.PlayBGM(BGM::TOWNSFLOWER);
    std::vector<std::string> plays;
    for (const std::string& s : audio_.log)
        if (s.rfind("play", 0) == 0) plays.push_back(s);
    EXPECT_EQ(plays, (std::vector<std::string>{"play ThemeofTroops " + loop, "play MainThemeMenu " + back,
                                               "play townsflower " + loop}));
    snd_.StopBGM(-1);
    for (int i = 0; i < CSound::kTrackCount; ++i) EXPECT_EQ(snd_.Playing[i], 0) << i;

    // The coronation fades to silence in about 1400 frames.
    snd_.PlayBGM(BGM::CORONATION);
    snd_.FadeOutBGM();
    const int h = snd_.Music[BGM::CORONATION].Handle;
    int frames = 0;
    // The 5000-frame cap ends the loop if the fade never stops the track.
    while (snd_.Playing[BGM::CORONATION] && frames < 5000) {
        snd_.UpdateSound();
        ++frames;
        if (frames == 35) {
            // 64 / 1.9 is about 33.7, so by frame 35 the volume must be below roughly half of the
            // starting 64.
            EXPECT_LT(audio_.volume[h], 64 / 1.9);   // about halved after 35 frames
        }
    }
    EXPECT_EQ(frames, 1396);
    EXPECT_FALSE(snd_.Fading);
    EXPECT_FALSE(audio_.playing[h]);
    EXPECT_EQ(audio_.volume[h], 0);

    // 6 is refused by PlayBGM and -2 by StopBGM, where -1 means every track; both return -1 with
    // the same box.
    for (int bad : {6, -2}) {
        g_boxes.clear();
        EXPECT_EQ(bad == 6 ? snd_.PlayBGM(bad) : snd_.StopBGM(bad), -1);
        EXPECT_TRUE(BoxContains("モプシーが歌声を披露しました。"));
    }
}

TEST_F(SoundTest, UserMusicInOrderAndOneAfterAnother) {
    AssetFolder game;
    for (const char* f : {"UserBGM/b.ogg", "UserBGM/c.MP3", "UserBGM/a.wav", "UserBGM/a.ogg", "UserBGM/note.txt",
                          "UserBGM/song.ogg.bak"})
        game.Write(f, "", 0);
    ASSERT_EQ(snd_.ScanUserMusic(game.Dir()), 0);
    // Names are sorted within each kind, .ogg files come before .MP3 and .wav, and paths stay
    // relative to the game folder.
    EXPECT_EQ(snd_.UserMusic,
              (std::vector<std::string>{"UserBGM/a.ogg", "UserBGM/b.ogg", "UserBGM/c.MP3", "UserBGM/a.wav"}));

    snd_.PlayBGM(BGM::USER);
    int h = snd_.Music[BGM::USER].Handle;
    EXPECT_EQ(audio_.paths[h], game.Dir() + "/UserBGM/a.ogg");
    // While the handle still reads as playing, UpdateSound keeps the same file. Once it ends, the
    // next file in the list (b) takes over.
    snd_.UpdateSound();                           // still playing
    EXPECT_EQ(snd_.Music[BGM::USER].Handle, h);
    audio_.playing[h] = false;                    // the file ended
    snd_.UpdateSound();
    EXPECT_EQ(audio_.Name(snd_.Music[BGM::USER].Handle), "b");

    // Looping music stays on its file.
    snd_.StopBGM(BGM::USER);
    Cfg().BGM_LOOPPLAY = 1;
    audio_.log.clear();
    // Playing again resumes at b, the file reached before the stop, and with looping on the handle
    // stays on that file after it ends.
    snd_.PlayBGM(BGM::USER);
    h = snd_.Music[BGM::USER].Handle;
    EXPECT_NE(std::find(audio_.log.begin(), audio_.log.end(), "play b " + std::to_string(plat::kPlayLoop)),
              audio_.log.end());
    audio_.playing[h] = false;
    snd_.UpdateSound();
    EXPECT_EQ(snd_.Music[BGM::USER].Handle, h);

    // No folder: no music, and the user track plays nothing.
    ASSERT_EQ(snd_.ScanUserMusic(game.Dir() + "/nowhere"), 0);
    EXPECT_TRUE(snd_.UserMusic.empty());
}

// With files of the player's own, the title and game music requests play them
// (streamed) on the user track; the end-of-game and campaign music stay. A
// file that cannot be played is dropped, and with none left the built-in
// track plays.
TEST_F(SoundTest, UserMusicTakesTheTitleAndGameMusic) {
    AssetFolder game;
    for (const char* f : {"UserBGM/a.ogg", "UserBGM/b.ogg"}) game.Write(f, "", 0);
    ASSERT_EQ(snd_.ScanUserMusic(game.Dir()), 0);
    const int menu = snd_.Music[BGM::MENU].Handle;

    struct Case {
        int request;
        int track;
    };
    // MENU, TROOPS and USER go to the user track, while TOWNSFLOWER and CORONATION keep their own.
    for (const Case c : {Case{BGM::MENU, BGM::USER}, Case{BGM::TROOPS, BGM::USER}, Case{BGM::USER, BGM::USER},
                         Case{BGM::TOWNSFLOWER, BGM::TOWNSFLOWER}, Case{BGM::CORONATION, BGM::CORONATION}})
        EXPECT_EQ(snd_.TrackFor(c.request), c.track) << c.request;

    // MENU's built-in handle, captured before, is never started. The user file is opened through
    // LoadStream, as the "stream a" line shows.
    snd_.PlayBGM(BGM::MENU);
    EXPECT_TRUE(snd_.Playing[BGM::USER]);
    EXPECT_FALSE(snd_.Playing[BGM::MENU]);
    EXPECT_FALSE(audio_.playing[menu]);
    EXPECT_NE(std::find(audio_.log.begin(), audio_.log.end(), "stream a"), audio_.log.end());
    const int user = snd_.Music[BGM::USER].Handle;
    snd_.PlayBGM(BGM::TROOPS);                    // the game goes on with the same file
    EXPECT_EQ(snd_.Music[BGM::USER].Handle, user);
    snd_.StopBGM(BGM::TROOPS);                    // stopping the game music stops the user's
    EXPECT_FALSE(snd_.Playing[BGM::USER]);
    EXPECT_FALSE(audio_.playing[user]);

    // The first file cannot be played: skipped (and logged), the next one plays.
    audio_.missing = {"a.ogg"};
    snd_.PlayBGM(BGM::MENU);
    EXPECT_EQ(audio_.Name(snd_.Music[BGM::USER].Handle), "b");
    EXPECT_EQ(snd_.UserMusic, std::vector<std::string>{"UserBGM/b.ogg"});

    // When the last file fails too, the built-in music of the screen plays.
    snd_.StopBGM(-1);
    // Both files fail, so the list empties and PlayBGM falls back to MENU's own handle.
    audio_.missing = {"a.ogg", "b.ogg"};
    snd_.PlayBGM(BGM::MENU);
    EXPECT_TRUE(snd_.UserMusic.empty());
    EXPECT_TRUE(snd_.Playing[BGM::MENU]);
    EXPECT_TRUE(audio_.playing[menu]);
    EXPECT_FALSE(snd_.Playing[BGM::USER]);
}

// A file that fails when the one before it ends: the screen's built-in music
// takes over.
TEST_F(SoundTest, UserMusicFallsBackWhenTheNextFileFails) {
    AssetFolder game;
    for (const char* f : {"UserBGM/a.ogg", "UserBGM/b.ogg"}) game.Write(f, "", 0);
    ASSERT_EQ(snd_.ScanUserMusic(game.Dir()), 0);
    snd_.PlayBGM(BGM::TROOPS);
    const int a = snd_.Music[BGM::USER].Handle;
    // One update while the file plays comes before the end, as in normal play. When it ends, both
    // files fail and TROOPS, the screen that asked, plays its built-in music.
    snd_.UpdateSound();                           // seen playing
    audio_.missing = {"b.ogg", "a.ogg"};
    audio_.playing[a] = false;                    // the file ended
    snd_.UpdateSound();
    EXPECT_TRUE(snd_.Playing[BGM::TROOPS]);
    EXPECT_TRUE(audio_.playing[snd_.Music[BGM::TROOPS].Handle]);
    EXPECT_FALSE(snd_.Playing[BGM::USER]);
}

// No fake backend is installed here, and the empty folder holds no sound file. Loading returns -1
// and leaves every handle 0, and Play and PlayBGM still return 0. 1500 updates after a fade show
// no box.
TEST(SoundFiles, MissingFilesGiveZeroHandlesAndPlayNothing) {
    EnsureHeadlessLibrary();
    AssetFolder empty;
    plat::SetLogFile(::testing::TempDir() + "resources_log.txt");
    plat::SetMessageBoxHook(&CaptureBox);
    g_boxes.clear();
    CSound snd;
    EXPECT_EQ(snd.LoadSounds(), -1);
    for (int i = 1; i <= CSound::kEffectCount; ++i) EXPECT_EQ(snd.Effect[i].Handle, 0);
    EXPECT_EQ(snd.Play(SE::CARD), 0);
    EXPECT_EQ(snd.PlayBGM(BGM::MENU), 0);
    snd.FadeOutBGM();
    for (int f = 0; f < 1500; ++f) snd.UpdateSound();
    EXPECT_TRUE(g_boxes.empty());
    plat::SetLogFile("");
    plat::SetMessageBoxHook(nullptr);
}

}  // namespace

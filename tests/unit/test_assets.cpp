// The packed asset archives: every picture of the catalog is in them and
// decodes to its catalog size, the fonts and sounds are there, data files come
// out as CP932 with CR LF, and the key really protects the entries. Skipped
// when the archives were not built (VM_BUILD_ASSETS=OFF).
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Image2.h"
#include "platform/FileReader.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "util/Sjis.h"

namespace fs = std::filesystem;

namespace {

// The key SetUp installs before every test; WrongKeyCannotOpenAnEntry later swaps it for a
// different string and then for an empty one, and expects reads to fail with both.
constexpr const char* kGameKey = "qalvintesur";  // the game's archive key
// SetUp skips the test when any of these four .dat files is missing from the build directory. A
// catalog path whose first directory matches one of these names is read through the archives, not
// from the loose asset tree.
const char* const kArchives[] = {"Book", "Baggage", "Zozerero", "JukeBox"};

// One expected picture: the path handed to plat::ReadFileBytes, and the width and height its
// decode must report.
struct Picture {
    std::string path;
    int width = 0, height = 0;
};

// Splits on every separator and knows nothing of quoting, so empty fields keep their places and
// there is always one more field than separators; for example "a,,b" gives "a", "" and "b", and an
// empty string gives one empty field.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Expands the catalog rows (a path with one %0Nd directive and a number range,
// or a single path) into one picture per file.
std::vector<Picture> CatalogPictures() {
    // If the catalog cannot be opened, the loop reads nothing and an empty list comes back, which
    // the size check in the first test then rejects.
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/tools/catalog.csv");
    std::vector<Picture> out;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Dropping a trailing CR lets CR LF rows split exactly like LF rows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and # lines are dropped before the header check, so the first other line is
        // the one taken as the header.
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> f = Split(line, ',');
        // Fields 0 to 4 are used as path, range start, range end, width and height. A short row is
        // reported but does not stop the remaining rows from being read.
        if (f.size() < 7) {
            ADD_FAILURE() << "short catalog row: " << line;
            continue;
        }
        // std::stoi throws on a non-numeric size; gtest reports that as an error in the calling
        // test.
        const int w = std::stoi(f[3]), h = std::stoi(f[4]);
        // An empty range start marks a single-file row, whose path is used exactly as written.
        if (f[1].empty()) {
            out.push_back({f[0], w, h});
            continue;
        }
        // The digit count is the text between % and the next d: for %03d that is "03", which stoi
        // turns into 3.
        const std::size_t pct = f[0].find('%');
        const std::size_t d = f[0].find('d', pct);
        const int digits = std::stoi(f[0].substr(pct + 1, d - pct - 1));
        // The range is inclusive. For example, a path of x%02d.png with range 8 to 10 gives
        // x08.png, x09.png and x10.png.
        for (int n = std::stoi(f[1]); n <= std::stoi(f[2]); ++n) {
            std::string num = std::to_string(n);
            while (int(num.size()) < digits) num = "0" + num;
            out.push_back({f[0].substr(0, pct) + num + f[0].substr(d + 1), w, h});
        }
    }
    return out;
}

// Turns raw bytes into a std::string so they can be compared with == and printed by gtest on
// failure.
std::string Bytes(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

// Each test runs with the game key and with the build directory as the only archive search path.
// TearDown restores the settings saved in SetUp, and it ends the platform only if this fixture
// started it.
class AssetArchives : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* a : kArchives) {
            if (!fs::exists(std::string(VM_BINARY_DIR) + "/" + a + ".dat"))
                GTEST_SKIP() << "asset archives not built (" << a << ".dat missing)";
        }
        // The settings are saved before the key changes, so TearDown can write back the settings
        // that were in force before the test.
        saved_ = plat::GetArchiveSettings();
        UseKey(kGameKey);
    }
    void TearDown() override {
        // A platform that was already running before the test is left running.
        if (startedHere_) plat::End();
        plat::SetArchiveSettings(saved_);
    }
    // This replaces the whole settings value, so every key change also resets the search path to
    // the build directory alone.
    void UseKey(const std::string& key) {
        plat::ArchiveSettings s;
        s.key = key;
        s.searchDirs = {VM_BINARY_DIR};
        plat::SetArchiveSettings(s);
    }
    // Decoding pictures needs the platform started. The early return means a platform that is
    // already up is never initialised a second time.
    void StartHeadless() {
        if (plat::Started()) return;
        plat::InitOptions opt;
        opt.headless = true;
        ASSERT_EQ(plat::Init(opt), 0);
        startedHere_ = true;
    }

    plat::ArchiveSettings saved_;
    bool startedHere_ = false;
};

TEST_F(AssetArchives, EveryCatalogPictureDecodesToItsSize) {
    StartHeadless();
    const std::vector<Picture> pictures = CatalogPictures();
    // More than 500 entries shows that the catalog opened and its ranges were expanded.
    ASSERT_GT(pictures.size(), 500u);
    // Faults are collected instead of asserted one by one, so a single run lists every bad
    // picture; the message prints only the first 20.
    std::vector<std::string> faults;
    for (const Picture& p : pictures) {
        std::vector<unsigned char> bytes;
        // Pictures outside the four archives (the desktop icons) stay loose in the asset tree.
        const std::string top = p.path.substr(0, p.path.find('/'));
        const bool packed = std::find(std::begin(kArchives), std::end(kArchives), top) != std::end(kArchives);
        const std::string where = packed ? p.path : std::string(VM_BINARY_DIR) + "/assets/" + p.path;
        if (!plat::ReadFileBytes(where, &bytes)) {
            faults.push_back(p.path + ": not in the archives");
            continue;
        }
        // A handle of zero or less means the bytes did not decode.
        const int h = plat::LoadGraphFromMemory(bytes.data(), bytes.size());
        int w = 0, hh = 0;
        if (h <= 0 || plat::GetGraphSize(h, &w, &hh) != 0) {
            faults.push_back(p.path + ": does not decode");
            continue;
        }
        // Width and height must both match the catalog exactly; a mismatch is reported as the
        // decoded size followed by the expected size.
        if (w != p.width || hh != p.height)
            faults.push_back(p.path + ": " + std::to_string(w) + "x" + std::to_string(hh) + " instead of " +
                             std::to_string(p.width) + "x" + std::to_string(p.height));
        plat::DeleteGraph(h);
    }
    std::ostringstream msg;
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) msg << faults[i] << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faulty pictures:\n" << msg.str();
}

// Every picture the screens load (common images, the six image sets, every
// background, all card pictures in three sizes, the large princess pictures
// and the league options) gets a handle from the real archives: no screen
// ever draws a blank where it expects a picture.
TEST_F(AssetArchives, EveryPictureTheScreensLoadIsThere) {
    StartHeadless();
    // The vector is static so that the captureless hook lambda can reach it. Clearing it first
    // keeps an earlier run in the same process from leaving texts behind.
    static std::vector<std::string> boxes;
    boxes.clear();
    // The hook records every message box text and returns true. Any box raised during loading
    // therefore fails the check further down.
    plat::SetMessageBoxHook([](const std::string&, const std::string& text, int) {
        boxes.push_back(text);
        return true;
    });
    CImage& img = Images();
    img.ReleaseAll();
    // Hands the loader a fixed list of ten indices, so the pictures it loads for these do not
    // depend on other state.
    img.MarketProvider = [](MarketPictures* m) {
        m->ImageIndices = {17, 18, 19, 20, 21, 22, 23, 24, 25, 58};
        m->LeagueImageIndex = 58;
        return 0;
    };
    EXPECT_EQ(img.LoadCommonImages(), 0);
    for (int set : {1, 2, 3, 4, 6}) EXPECT_EQ(img.LoadImageSet(set), 0) << "set " << set;
    for (int bg = 0; bg < 20; ++bg) EXPECT_EQ(img.LoadBackground(bg), 0) << "background " << bg;
    // The return values of the card and princess loads are ignored here; the handle tables checked
    // below decide whether these loads passed. Princess numbering starts at 1.
    for (int card = 0; card < IMGMAX::CARD; ++card) img.LoadCardPicture(card);
    for (int p = 1; p < IMGMAX::PRINCESS; ++p) img.LoadPrincessPicture(p);

    // A handle table and the inclusive index range that must be filled; a handle of 0 counts as
    // missing.
    struct Group {
        const char* name;
        const int* handles;
        int first, last;
    };
    const Group groups[] = {
        {"u", img.UI, 0, 14}, {"dl", img.Dialog, 0, 19}, {"bm", img.ButtonBase, 0, 9},
        {"bh", img.ButtonHighlight, 0, 9}, {"e", img.Effect, 0, 9}, {"t", img.Title, 0, 29},
        {"tm", img.TitleMenu, 0, 9}, {"lb", img.Lobby, 0, 39}, {"b", img.Battle, 0, 119},
        {"h", img.Help, 0, 19}, {"p", img.Princess, 0, 7}, {"pm", img.PrincessMini, 0, 7},
        {"pn", img.PrincessName, 0, 7}, {"cb", img.CounterIcon, 0, 7}, {"cm", img.Token, 0, 7},
        {"c (cut-in)", img.EffectCut, 0, 9}, {"league", img.League, 0, 4}, {"cfg c", img.ConfigControl, 0, 16},
        {"cfg", img.Config, 0, 22}, {"campaign cm", img.Campaign, 0, 19}, {"ev", img.CampaignEvent, 0, 4},
        {"character", img.Character, 0, 12}, {"face", img.CharacterFace, 0, 38}, {"l", img.Letter, 0, 29},
        {"r", img.Record, 0, 27}, {"bg", img.Background, 0, 19}, {"Card", img.Card, 0, IMGMAX::CARD - 1},
        {"CardMini", img.CardMini, 0, IMGMAX::CARD - 1}, {"CardMed", img.CardMed, 0, IMGMAX::CARD - 1},
        {"pw", img.PrincessLarge, 1, IMGMAX::PRINCESS - 1},
    };
    std::vector<std::string> missing;
    for (const Group& g : groups)
        for (int n = g.first; n <= g.last; ++n)
            if (g.handles[n] == 0) missing.push_back(std::string(g.name) + " " + std::to_string(n));
    // Every one of the ten digits in each strip needs a handle. A strip with several missing
    // digits is listed once for each missing digit.
    for (int strip = 0; strip < IMGMAX::DIGITSTRIP; ++strip)
        for (int d = 0; d < 10; ++d)
            if (img.Numbers[strip][d] == 0) missing.push_back("digit strip " + std::to_string(strip));
    std::ostringstream msg;
    for (std::size_t i = 0; i < missing.size() && i < 20; ++i) msg << missing[i] << "\n";
    EXPECT_TRUE(missing.empty()) << missing.size() << " pictures missing:\n" << msg.str();
    // The streamed boxes.front() is evaluated only when the expectation fails, which means boxes
    // is non-empty at that point.
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Resets the global image state, the provider and the hook, so later tests start without them.
    img.ReleaseAll();
    img.MarketProvider = nullptr;
    plat::SetMessageBoxHook(nullptr);
}

// Only raw bytes are read here, so the platform is never started.
TEST_F(AssetArchives, FontsSoundsAndMusicArePresent) {
    struct Expect {
        std::string path;
        std::string magic;  // first bytes of the file
    };
    // TrueType files begin with the bytes 00 01 00 00. The string is built with an explicit length
    // because it contains NUL bytes.
    std::vector<Expect> files = {{"Baggage/Font/ume-ugo4.ttf", std::string("\0\1\0\0", 4)},
                                 {"Baggage/Font/yasashisa.ttf", std::string("\0\1\0\0", 4)}};
    for (const char* se : {"screenshot", "card", "nextturn", "pick", "recruit", "shuffle", "selecta", "selectb", "window",
                           "chime", "ButtonPush", "Buy", "beep", "coronation", "accession", "spell", "decide", "cancel",
                           "bell", "curse"})
        files.push_back({std::string("JukeBox/se/") + se + ".wav", "RIFF"});
    for (const char* bgm : {"MainThemeMenu", "ThemeofTroops", "townsflower", "Coronation"})
        files.push_back({std::string("JukeBox/bgm/") + bgm + ".ogg", "OggS"});
    for (const Expect& e : files) {
        std::vector<unsigned char> bytes;
        // ASSERT stops the test at the first file that cannot be read, before its magic is
        // compared.
        ASSERT_TRUE(plat::ReadFileBytes(e.path, &bytes)) << e.path;
        EXPECT_EQ(Bytes(bytes).substr(0, e.magic.size()), e.magic) << e.path;
    }
}

TEST_F(AssetArchives, DataFilesComeOutAsCp932WithCrLf) {
    // Source (UTF-8, under data/) and the archive path the game reads.
    const std::pair<const char*, const char*> kData[] = {
        {"DefaultSetting.ini", "Baggage/Misc/DefaultSetting.ini"},
        {"CardDataMaster.csv", "Zozerero/Note/CardDataMaster.csv"},
        {"SupplyDataBase.csv", "Zozerero/Note/SupplyDataBase.csv"},
        {"Tutorial.csv", "Zozerero/Note/Tutorial.csv"},
        {"campaign_master.csv", "Zozerero/campaign_master.csv"},
    };
    int checked = 0;
    for (const auto& [source, dest] : kData) {
        std::ifstream in(std::string(VM_SOURCE_DIR) + "/data/" + source, std::ios::binary);
        // A source file that is absent is skipped; if every one is absent, the test is skipped at
        // the end.
        if (!in) continue;
        std::ostringstream s;
        s << in.rdbuf();
        std::string utf8 = s.str(), lf;
        // A UTF-8 byte order mark is removed so it never reaches the expected bytes.
        if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
        // Normalises line ends to LF: in CR LF the CR is dropped, and a lone CR becomes LF. For
        // example, a CR LF b CR c gives a LF b LF c.
        for (std::size_t i = 0; i < utf8.size(); ++i)
            if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) lf += utf8[i] == '\r' ? '\n' : utf8[i];
        std::string expected;
        // After conversion to CP932, every LF gets a CR in front of it, so the archive copy must
        // use CR LF throughout.
        for (char c : sjis::FromUtf8(lf)) {
            if (c == '\n') expected += '\r';
            expected += c;
        }
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(plat::ReadFileBytes(dest, &bytes)) << dest;
        EXPECT_EQ(Bytes(bytes), expected) << dest;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no data files in the source tree yet";
}

TEST_F(AssetArchives, WrongKeyCannotOpenAnEntry) {
    std::vector<unsigned char> bytes;
    // The read with the right key succeeds first, which shows that the later failures come from
    // the key alone and not from a missing entry.
    ASSERT_TRUE(plat::ReadFileBytes("Book/ui/u00.png", &bytes));
    UseKey("not-the-key");
    EXPECT_TRUE(plat::FileExistsAnywhere("Book/ui/u00.png"));  // the entry is there...
    bytes.clear();
    EXPECT_FALSE(plat::ReadFileBytes("Book/ui/u00.png", &bytes));  // ...but cannot be read
    // An empty key must fail as well.
    UseKey("");
    EXPECT_FALSE(plat::ReadFileBytes("Book/ui/u00.png", &bytes));
}

}  // namespace

// The image and font table, and the number and text drawing helpers.
#include "app/Image2.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/ErrorReport.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/System.h"

namespace {

// Aliases under which LoadCommonImages registers the two shipped font files; MakeFont then asks
// for these families by these names.
constexpr const char* kFontGothic = "ＭＳ ゴシック";
constexpr const char* kFontSoft = "07やさしさゴシック";
// The screens' plain fonts use the library's default family.
constexpr const char* kFontDefault = "";
// Thickness passed to every MakeFont call in this file.
constexpr int kFontThick = 4;

// One digit strip: a single image cut into ten pictures of w by h, digits 0 to 9 from the left.
// Its position in kDigitStrips is the row of Numbers and of kDigitSpacing it fills.
struct DigitStrip {
    const char* path;
    int w, h;
};
constexpr DigitStrip kDigitStrips[IMGMAX::DIGITSTRIP] = {
    {"Book/Numbers/numbers_coinbig.png", 32, 48},
    {"Book/Numbers/numbers_coinsmall.png", 15, 19},
    {"Book/Numbers/numbers_emboss.png", 32, 32},
    {"Book/Numbers/numbers_whitesmall.png", 16, 22},
    {"Book/Numbers/numbers_whitetiny.png", 8, 12},
    {"Book/Numbers/numbers_crown.png", 40, 50},
    {"Book/Numbers/numbers_coinred.png", 32, 48},
    {"Book/Numbers/numbers_fpstiny.png", 4, 6},
    {"Book/Numbers/numbers_blueshiny.png", 38, 38},
    {"Book/Numbers/numbers_timer.png", 35, 42},
};

// `format` must take exactly one int conversion. A path longer than 127 bytes is cut by snprintf.
std::string PathOf(const char* format, int number) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, number);
    return buf;
}

}  // namespace

// Function-local static: built on the first call and kept until the process exits, so every caller
// shares the one table.
CImage& Images() {
    static CImage images;
    return images;
}

// ---- loading helpers ----

int CImage::LoadGroupFile(int set, const char* path, int* slot) {
    // A slot that already holds a picture keeps it; the group still owns it
    // from now on, so nothing leaks and nothing is deleted twice.
    if (*slot == 0) *slot = plat::LoadGraph(path);
    // The group is recorded even when loading failed. Releasing skips 0 handles, so an empty slot
    // costs nothing.
    Groups.push_back({set, slot, 1});
    return *slot != 0 ? 0 : -1;
}

// Loads slots[first..last] inclusive and keeps any slot that already holds a handle. For example,
// first = last = 22 records one group of one handle starting at slots + 22. It goes on past a
// failure and returns -1 if any slot is still 0.
int CImage::LoadGroup(int set, const char* format, int* slots, int first, int last) {
    int result = 0;
    for (int i = first; i <= last; ++i) {
        if (slots[i] == 0) slots[i] = plat::LoadGraph(PathOf(format, i));
        if (slots[i] == 0) result = -1;
    }
    Groups.push_back({set, slots + first, last - first + 1});
    return result;
}

// Deletes whatever the slot held before, so remaking a font does not leak. A failed creation
// leaves 0, which draws with the default font. The slot is listed under `set` and freed when that
// set is released.
int CImage::MakeFont(int set, int* slot, const char* name, int size, int thick, int type) {
    DeleteFont(slot);
    int h = plat::CreateFontHandle(name, size, thick, type);
    *slot = h > 0 ? h : 0;
    setFonts_[set].push_back(slot);
    return *slot != 0 ? 0 : -1;
}

// Only positive handles go to the library. The slot is zeroed either way, so deleting twice is
// harmless.
void CImage::DeleteFont(int* slot) {
    if (*slot > 0) plat::DeleteFontHandle(*slot);
    *slot = 0;
}

// Set 0 is never pushed to loadOrder_. With no numbered set loaded, the owner falls back to the
// common set.
int CImage::ActiveSet() const {
    return loadOrder_.empty() ? 0 : loadOrder_.back();
}

// ---- common images ----

int CImage::LoadCommonImages() {
    // The flag is set before anything loads, so a second call returns at once.
    if (Loaded[0]) return 0;
    Loaded[0] = 1;
    // The two families the screens ask for by name are shipped as files and
    // registered under those names for this process.
    struct FontFile {
        const char* path;
        const char* alias;
    };
    const FontFile files[] = {
        {"Baggage/Font/ume-ugo4.ttf", kFontGothic},
        {"Baggage/Font/yasashisa.ttf", kFontSoft},
    };
    // A font file that fails only warns. Fonts asked for by that name may then fail in MakeFont
    // and stay 0.
    for (const FontFile& f : files) {
        if (plat::AddFontFile(f.path, f.alias) != 0) WarnBox("フォントデータの読み込みに失敗しました：\n%s", f.path);
    }

    for (int f = 0; f < IMGMAX::DIGITSTRIP; ++f) {
        const DigitStrip& s = kDigitStrips[f];
        // Splits the strip into 10 pictures across one row, straight into Numbers[f]. The group of
        // 10 lets releasing set 0 delete them.
        plat::LoadDivGraph(s.path, 10, 10, 1, s.w, s.h, Numbers[f]);
        Groups.push_back({0, Numbers[f], 10});
    }
    LoadGroup(0, "Book/ui/u%02d.png", UI, 0, 14);
    LoadGroup(0, "Book/ui/dl%02d.png", Dialog, 0, 19);
    LoadGroup(0, "Book/ui/bm%02d.png", ButtonBase, 0, 9);
    LoadGroup(0, "Book/ui/bh%02d.png", ButtonHighlight, 0, 9);
    LoadGroup(0, "Book/Effects/e%02d.png", Effect, 0, 9);

    MakeFont(0, &FontSmallEdge, kFontGothic, 10, kFontThick, plat::kFontEdge);
    MakeFont(0, &FontDialog, kFontSoft, 16, kFontThick, plat::kFontAntialiasEdge);
    MakeFont(0, &FontMessage, kFontSoft, 10, kFontThick, plat::kFontAntialiasEdge);
    return 0;
}

// ---- sets ----

int CImage::LoadImageSet(int n) {
    // A set already loaded returns whatever WarnBox returns. Set 0 goes to LoadCommonImages and is
    // not added to loadOrder_.
    if (n < 0 || n >= IMGMAX::SET) FatalExit("不正なシーンナンバーです : %d", n);
    if (Loaded[n]) return WarnBox("シーンは既に読み込まれています : %d", n);
    if (n == 0) return LoadCommonImages();
    Loaded[n] = 1;
    // loadOrder_ keeps sets oldest first. ActiveSet reads its last entry to choose the owner of
    // backgrounds loaded without a set.
    loadOrder_.push_back(n);

    const int aa = plat::kFontAntialiasEdge;
    int result = 0;
    switch (n) {
    case 1:
        LoadGroup(1, "Book/Title/t%02d.png", Title, 0, 29);
        LoadGroup(1, "Book/Title/tm%02d.png", TitleMenu, 0, 9);
        LoadGroup(1, "Book/Title/lb%02d.png", Lobby, 0, 39);
        LoadGroup(1, "Book/CardMed/c%03d.png", CardMed, 0, IMGMAX::CARD - 1);
        // Background 4 is owned by the title set, unless an earlier caller already loaded it.
        LoadBackground(4, 1);
        MakeFont(1, &TitleFont16, kFontDefault, 16, kFontThick, aa);
        MakeFont(1, &TitleFont30, kFontDefault, 30, kFontThick, aa);
        MakeFont(1, &TitleFontSoft11, kFontSoft, 11, kFontThick, aa);
        MakeFont(1, &TitleFont18, kFontDefault, 18, kFontThick, aa);
        break;
    case 2:
        LoadGroup(2, "Book/Battle/b%02d.png", Battle, 0, 119);
        LoadGroup(2, "Book/Help/h%02d.png", Help, 0, 19);
        LoadGroup(2, "Book/Princess/p%02d.png", Princess, 0, 7);
        LoadGroup(2, "Book/Princess/pm%02d.png", PrincessMini, 0, 7);
        LoadGroup(2, "Book/Princess/pn%02d.png", PrincessName, 0, 7);
        LoadGroup(2, "Book/Battle/cb%02d.png", CounterIcon, 0, 7);
        LoadGroup(2, "Book/Battle/cm%02d.png", Token, 0, 7);
        LoadGroup(2, "Book/Effects/c%02d.png", EffectCut, 0, 9);
        // Campaign[4] is also in set 4, as are Lobby 30..31 and Title 4 and 11 in set 1. A shared
        // slot is deleted and zeroed by whichever set is released first. The other set's group
        // then finds 0 and skips it.
        LoadGroup(2, "Book/Campaign/cm%02d.png", Campaign, 4, 4);
        MakeFont(2, &BattleFont18, kFontSoft, 18, kFontThick, aa);
        // Only the card pictures decide this set's result; a failed LoadGroup above does not.
        result = sub_LoadCardGraph();
        break;
    case 3:
        LoadGroup(3, "Book/Title/cfg/c%02d.png", ConfigControl, 0, 16);
        LoadGroup(3, "Book/Title/cfg/cfg%02d.png", Config, 0, 21);
        // Config[22] comes from another folder and forms its own group of one.
        LoadGroup(3, "Baggage/Misc/cfg%02d.png", Config, 22, 22);
        break;
    case 4:
        LoadGroup(4, "Book/Campaign/cm%02d.png", Campaign, 0, 19);
        LoadGroup(4, "Book/Campaign/ev%02d.png", CampaignEvent, 0, 4);
        LoadGroup(4, "Book/Campaign/Character/p%02d.png", Character, 0, 12);
        LoadGroup(4, "Book/Campaign/Character/pf%02d.png", CharacterFace, 0, 38);
        LoadGroup(4, "Zozerero/l%02d.png", Letter, 0, 29);
        LoadGroup(4, "Book/Title/lb%02d.png", Lobby, 30, 31);
        LoadGroup(4, "Book/Title/t%02d.png", Title, 4, 4);
        LoadGroup(4, "Book/Title/t%02d.png", Title, 11, 11);
        LoadGroup(4, "Book/Card/c%03d.png", Card, 0, 0);
        MakeFont(4, &CampaignFont28, kFontDefault, 28, kFontThick, aa);
        MakeFont(4, &CampaignFont11, kFontDefault, 11, kFontThick, aa);
        break;
    case 6:
        LoadGroup(6, "Book/Title/rcd/r%02d.png", Record, 0, 30);
        MakeFont(6, &RecordFont24, kFontSoft, 24, kFontThick, aa);
        break;
    default:
        break;                    // set 5 holds nothing
    }
    return result;
}

// Walks Groups and deletes every handle of set n, then its fonts. A set with nothing loaded is
// released harmlessly.
int CImage::ReleaseImageSet(int n) {
    if (n < 0 || n >= IMGMAX::SET) FatalExit("不正なシーンナンバーです : %d", n);
    auto it = Groups.begin();
    while (it != Groups.end()) {
        if (it->Set != n) {
            ++it;
            continue;
        }
        for (int i = 0; i < it->Count; ++i) {
            if (it->First[i] != 0) plat::DeleteGraph(it->First[i]);
            it->First[i] = 0;
        }
        // erase returns the next element, so the iterator is not advanced here.
        it = Groups.erase(it);
    }
    for (int* slot : setFonts_[n]) DeleteFont(slot);
    setFonts_[n].clear();
    if (n == 2) {
        // Card pictures belong to no group. They are freed only here, with the game set, and in
        // ReleaseAll.
        ReleaseCardPictures();
        TokenLabel.clear();
    }
    Loaded[n] = 0;
    // Removes every occurrence of n, so ActiveSet no longer picks this set.
    loadOrder_.erase(std::remove(loadOrder_.begin(), loadOrder_.end(), n), loadOrder_.end());
    return 0;
}

void CImage::ReleaseCardPictures() {
    for (int* table : {Card, CardMini, CardMed}) {
        for (int i = 0; i < IMGMAX::CARD; ++i) {
            if (table[i] != 0) plat::DeleteGraph(table[i]);
            table[i] = 0;
        }
    }
    for (int& h : PrincessLarge) {
        if (h != 0) plat::DeleteGraph(h);
        h = 0;
    }
}

void CImage::ReleaseAll() {
    // Highest set first, the common set last. Handles shared between sets are deleted once,
    // because each release zeroes what it deletes.
    for (int n = IMGMAX::SET - 1; n >= 0; --n) ReleaseImageSet(n);
    ReleaseCardPictures();
    // Backgrounds were already freed through their groups above. This loop frees only whatever was
    // left.
    for (int& h : Background) {
        if (h != 0) plat::DeleteGraph(h);
        h = 0;
    }
}

// ---- on demand ----

int CImage::LoadBackground(int number, int set) {
    // Numbers come from scenario scripts too: a bad one is logged, not fatal.
    if (number < 0 || number >= IMGMAX::BACKGROUND) {
        plat::LogPrintf("Warning: background number out of range: %d\n", number);
        return -1;
    }
    // A loaded background keeps its first owner; a later call with another set does not add a
    // group.
    if (Background[number] != 0) return 0;
    const char* format = number == 10 ? "Zozerero/Background/bg%02d.png" : "Book/Background/bg%02d.png";
    // Any `set` outside 0..SET-1, such as the default -1, means the set loaded most recently that
    // is still loaded.
    int owner = set >= 0 && set < IMGMAX::SET ? set : ActiveSet();
    return LoadGroupFile(owner, PathOf(format, number).c_str(), &Background[number]);
}

int CImage::LoadCardPicture(int ImageIndex) {
    VM_ASSERT(ImageIndex>=0&&ImageIndex<IMGMAX::CARD);
    // Each of the three sizes is loaded only when its slot is empty. The result is -1 when any of
    // them is still 0 afterwards.
    if (Card[ImageIndex] == 0) Card[ImageIndex] = plat::LoadGraph(PathOf("Book/Card/c%03d.png", ImageIndex));
    if (CardMini[ImageIndex] == 0) CardMini[ImageIndex] = plat::LoadGraph(PathOf("Book/CardMini/c%03d.png", ImageIndex));
    if (CardMed[ImageIndex] == 0) CardMed[ImageIndex] = plat::LoadGraph(PathOf("Book/CardMed/c%03d.png", ImageIndex));
    return Card[ImageIndex] && CardMini[ImageIndex] && CardMed[ImageIndex] ? 0 : -1;
}

int CImage::LoadPrincessPicture(int PrincessNumber) {
    VM_ASSERT(PrincessNumber<IMGMAX::PRINCESS&&PrincessNumber>0);
    // Loading the same princess twice is treated as an assertion failure rather than reusing the
    // handle.
    if (PrincessLarge[PrincessNumber] != 0) AssertFailed("princessw[PrincessNumber]==0", __FILE__, __LINE__);
    PrincessLarge[PrincessNumber] = plat::LoadGraph(PathOf("Book/Princess/pw%02d.png", PrincessNumber));
    return PrincessLarge[PrincessNumber] != 0 ? 0 : -1;
}

int CImage::sub_LoadCardGraph(const MarketPictures* market) {
    MarketPictures fromBattle;
    // With no market given, the rules must supply one through MarketProvider. A missing provider
    // or a nonzero return is fatal.
    if (market == nullptr) {
        if (!MarketProvider || MarketProvider(&fromBattle) != 0)
            return ReportFatal("CImage::sub_LoadCardGraph", __LINE__, "モプシーが準備を怠りました。");
        market = &fromBattle;
    }
    // The pictures every game shows, then the market's.
    for (int i = 0; i <= 16; ++i) LoadCardPicture(i);
    LoadCardPicture(47);
    bool league = false;
    // Out-of-range indices are logged and skipped. Because negatives are skipped, a
    // LeagueImageIndex of -1 never turns on the league pictures.
    for (int index : market->ImageIndices) {
        if (index < 0 || index >= IMGMAX::CARD) {
            plat::LogPrintf("Warning: card picture out of range: %d\n", index);
            continue;
        }
        LoadCardPicture(index);
        if (index == market->LeagueImageIndex) league = true;
    }
    if (league) LoadGroup(2, "Book/Battle/league%02d.png", League, 0, 4);
    // TokenLabel must still be empty here; the game screen builds the labels only after this load.
    VM_ASSERT(TokenLabel.empty());
    return 0;
}

// ---- number drawing ----

const int kDigitSpacing[IMGMAX::DIGITSTRIP] = {23, 10, 17, 11, 6, 20, 23, 5, 22, 27};

namespace {
// Replaced through SetDigitDrawer; every number helper below draws each digit through it.
DigitDrawer g_digitDrawer = &DrawDigitDefault;

// Returns 1 for 0. For 1234 the loop divides three times and returns 4.
int DigitCount(int value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// The digit of value at position k, counted from the units (k = 0).
int DigitAt(int value, int k) {
    // DigitAt(1234, 2): 1234 becomes 123, then 12, and 12 % 10 gives 2.
    for (int i = 0; i < k; ++i) value /= 10;
    return value % 10;
}
}  // namespace

void SetDigitDrawer(DigitDrawer drawer) { g_digitDrawer = drawer ? drawer : &DrawDigitDefault; }

// A digit whose picture is not loaded is skipped. The centred form is a rotation draw at scale 1
// and angle 0.
void DrawDigitDefault(int x, int y, int strip, int digit, bool centred) {
    int h = Images().Numbers[strip][digit];
    if (h == 0) return;
    if (centred)
        plat::DrawRotaGraph(x, y, 1.0, 0.0, h, true);
    else
        plat::DrawGraph(x, y, h, true);
}

int DrawNumber(int x, int y, int font, int value, int digits, int spacing, bool rightAligned) {
    if (font < 0 || font >= IMGMAX::DIGITSTRIP || value < 0 || digits < 1) return -1;
    if (spacing == 0) spacing = kDigitSpacing[font];
    // Asking for more than 10 digits draws 10.
    digits = std::min(digits, 10);        // an int has at most 10 digits
    // Right-aligned with x = 100, spacing 10 and 3 digits: left is 70, so digits start at 70, 80
    // and 90, and the units land at x - spacing. Value 5 draws 0, 0, 5; value 12345 draws 3, 4, 5.
    int left = rightAligned ? x - spacing * digits : x;
    // Most significant first; i counts the digits from the left.
    for (int i = 0; i < digits; ++i) g_digitDrawer(left + spacing * i, y, font, DigitAt(value, digits - 1 - i), false);
    return 0;
}

int DrawNumberCentred(int font, int value, int x, int y, int spacing) {
    if (font < 0 || font >= IMGMAX::DIGITSTRIP || value < 0) return -1;
    if (spacing == 0) spacing = kDigitSpacing[font];
    int digits = DigitCount(value);
    // Value 123 with spacing 20 gives centres at x-20, x and x+20. Two digits with spacing 23 give
    // x-11 and x+12, because the division truncates.
    int first = x - spacing * (digits - 1) / 2;
    for (int i = 0; i < digits; ++i) g_digitDrawer(first + spacing * i, y, font, DigitAt(value, digits - 1 - i), true);
    return 0;
}

int DrawNumber(int strip, int value, int x, int y, int spacing) {
    return DrawNumberCentred(strip, value, x, y, spacing);
}

// Reorders the arguments into the top-left form of DrawNumber.
int DrawDigits(int x, int strip, int value, int count, int y, int spacing, bool fromRight) {
    return DrawNumber(x, y, strip, value, count, spacing, fromRight);
}

// ---- text and images ----

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back to the first byte of the character that the cut falls into;
    // that character does not fit whole.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

namespace {
constexpr std::size_t kTextLimit = 256;

// Formats into a generous buffer, then keeps what a 256-byte buffer holds
// (255 bytes and the terminator) without cutting a character.
std::string FormatBounded(const char* fmt, va_list args) {
    char buf[1024];
    // vsnprintf returns the full length even when it truncated, so len is clamped to the 1023
    // bytes actually written.
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    // A formatting error yields an empty text.
    if (n < 0) return std::string();
    std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1);
    return CutUtf8(std::string(buf, len), kTextLimit - 1);
}
}  // namespace

std::string FormatText256(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatBounded(fmt, args);
    va_end(args);
    return text;
}

int DrawTextAligned(int x, int y, plat::Color colour, plat::Color edgeColour, int font, int alignment,
                    const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatBounded(fmt, args);
    va_end(args);
    // Empty text draws nothing and returns 0.
    if (text.empty()) return 0;
    if (alignment != 0) {
        int w = plat::GetDrawStringWidth(text, font);
        // Alignment 1 moves x left by the whole width. Any other nonzero value moves it by half,
        // so a width of 41 centred moves it by 20.
        x -= alignment == 1 ? w : w / 2;
    }
    return plat::DrawString(x, y, text, colour, font, edgeColour);
}

int DrawImageTransformed(int image, int cx, int cy, double sx, double sy, double angle, int flag) {
    // A 0 handle draws nothing and returns 0, matching the table's rule that missing pictures are
    // skipped.
    if (image == 0) return 0;
    return plat::DrawRotaGraph3(cx, cy, sx, sy, angle, image, flag != 0);
}

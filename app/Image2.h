#pragma once
// The image and font table (CImage) and the number and text drawing helpers.
// Images are loaded in numbered sets, one per screen, and released with the
// screen; a few are loaded on demand. Every handle is an int, 0 = not loaded,
// and drawing a 0 handle draws nothing, so a missing picture never stops the game.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Sound2.h"          // the sound table lives beside the image table
#include "platform/Graphics.h"

class CGradText;

namespace IMGMAX {
constexpr int CARD = 60;          // card pictures by image index
constexpr int PRINCESS = 8;       // large princess pictures, princess numbers 1..7
constexpr int BACKGROUND = 32;    // backgrounds by number
constexpr int SET = 7;            // set numbers 0 (common) .. 6
constexpr int DIGITSTRIP = 10;    // digit strips
}  // namespace IMGMAX

// Digit strips, in load order (the "font" argument of the number drawing).
namespace DIGITS {
enum {
    COINBIG = 0, COINSMALL, EMBOSS, WHITESMALL, WHITETINY,
    CROWN, COINRED, FPSTINY, BLUESHINY, TIMER
};
}

// What the card pictures of a game need to know about its battle: the image
// indices of the ten market cards and the image index of the league card
// (-1 when the card master has none).
struct MarketPictures {
    std::vector<int> ImageIndices;
    int LeagueImageIndex = -1;
};
// Filled by the rules while a battle exists: returns 0 and fills the record,
// or -1 when there is no battle.
using MarketPictureProvider = std::function<int(MarketPictures*)>;

class CImage {
public:
    // One block of consecutive handles loaded for a set; releasing the set
    // deletes every handle of its groups.
    struct HandleGroup {
        int Set;
        int* First;
        int Count;
    };

    unsigned char Loaded[IMGMAX::SET] = {};     // 1..6 used
    std::vector<HandleGroup> Groups;

    // Common images (set 0), kept until exit.
    int Numbers[IMGMAX::DIGITSTRIP][10] = {};   // [strip][digit]
    int UI[15] = {};                  // Book/ui/u%02d.png
    int Dialog[20] = {};              // Book/ui/dl%02d.png, the dialog frame parts
    int ButtonBase[10] = {};          // Book/ui/bm%02d.png
    int ButtonHighlight[10] = {};     // Book/ui/bh%02d.png
    int Effect[10] = {};              // Book/Effects/e%02d.png, particles and glows

    // Set 1, title.
    int Title[30] = {};               // Book/Title/t%02d.png
    int TitleMenu[10] = {};           // Book/Title/tm%02d.png
    int Lobby[40] = {};               // Book/Title/lb%02d.png

    // Set 2, game.
    int Battle[120] = {};             // Book/Battle/b%02d.png
    int Help[20] = {};                // Book/Help/h%02d.png
    int Princess[8] = {};             // Book/Princess/p%02d.png
    int PrincessMini[8] = {};         // Book/Princess/pm%02d.png
    int PrincessName[8] = {};         // Book/Princess/pn%02d.png
    int CounterIcon[8] = {};          // Book/Battle/cb%02d.png
    int Token[8] = {};                // Book/Battle/cm%02d.png
    int EffectCut[10] = {};           // Book/Effects/c%02d.png, cut-in bands
    int League[5] = {};               // Book/Battle/league%02d.png, when the league card is in the market

    // Set 3, configuration screen.
    int ConfigControl[17] = {};       // Book/Title/cfg/c%02d.png
    int Config[23] = {};              // Book/Title/cfg/cfg%02d.png 0..21, Baggage/Misc/cfg22.png

    // Set 4, campaign (Campaign[4] is also part of the game set).
    int Campaign[20] = {};            // Book/Campaign/cm%02d.png
    int CampaignEvent[5] = {};        // Book/Campaign/ev%02d.png
    int Character[13] = {};           // Book/Campaign/Character/p%02d.png
    int CharacterFace[39] = {};       // Book/Campaign/Character/pf%02d.png
    int Letter[30] = {};              // Zozerero/l%02d.png

    // Set 6, records screen.
    int Record[31] = {};              // Book/Title/rcd/r%02d.png

    // On demand.
    int Background[IMGMAX::BACKGROUND] = {};
    int Card[IMGMAX::CARD] = {};      // Book/Card/c%03d.png (picture 0 is the card back)
    int CardMini[IMGMAX::CARD] = {};  // Book/CardMini/c%03d.png
    int CardMed[IMGMAX::CARD] = {};   // Book/CardMed/c%03d.png (all of them with the title set)
    int PrincessLarge[IMGMAX::PRINCESS] = {};   // Book/Princess/pw%02d.png, 1..7

    // Fonts (0 = the library's default font when a font cannot be made).
    int FontSmallEdge = 0;            // "ＭＳ ゴシック" 10, edge: card names on the table
    int FontDialog = 0;               // "07やさしさゴシック" 16: dialog titles and texts
    int FontMessage = 0;              // "07やさしさゴシック" 10: messages and logs
    int TitleFont16 = 0, TitleFont30 = 0, TitleFontSoft11 = 0, TitleFont18 = 0;
    int BattleFont18 = 0;             // "07やさしさゴシック" 18
    int CampaignFont28 = 0, CampaignFont11 = 0;
    int RecordFont24 = 0;             // "07やさしさゴシック" 24

    plat::Color ColorWhite = plat::GetColor(255, 255, 255);
    plat::Color ColorDark = plat::GetColor(33, 33, 33);

    // Counter labels of the game screen, one gradient text per counter kind.
    // The game screen builds them once the card pictures are loaded; they are
    // dropped with the game set.
    std::vector<std::shared_ptr<CGradText>> TokenLabel;

    // Set by the rules: the market of the running battle.
    MarketPictureProvider MarketProvider;

    // Start-up: the two font files, the common images and the common fonts.
    int LoadCommonImages();
    int LoadImageSet(int n);
    int ReleaseImageSet(int n);
    // Loads a background once; it is released with `set` (-1: the set loaded
    // most recently that is still loaded).
    int LoadBackground(int number, int set = -1);
    // The three sizes of one card picture, each loaded once.
    int LoadCardPicture(int ImageIndex);
    int LoadPrincessPicture(int PrincessNumber);
    // The game's card pictures: the fixed ones, the market's (from `market`, or
    // from MarketProvider when null) and the league pictures when needed.
    int sub_LoadCardGraph(const MarketPictures* market = nullptr);
    // Everything, fonts included (shutdown and tests).
    void ReleaseAll();

private:
    int LoadGroup(int set, const char* format, int* slots, int first, int last);
    int LoadGroupFile(int set, const char* path, int* slot);
    int MakeFont(int set, int* slot, const char* name, int size, int thick, int type);
    void DeleteFont(int* slot);
    void ReleaseCardPictures();
    int ActiveSet() const;

    std::vector<int*> setFonts_[IMGMAX::SET];
    std::vector<int> loadOrder_;      // loaded sets, oldest first
};
CImage& Images();

// ---- Number drawing with the digit strips ----
// Default distance between digit origins of each strip.
extern const int kDigitSpacing[IMGMAX::DIGITSTRIP];

// Draws one digit picture: top-left at (x, y), or centred on it. Replaceable so
// that tests can see where digits land.
using DigitDrawer = void (*)(int x, int y, int strip, int digit, bool centred);
void SetDigitDrawer(DigitDrawer drawer);      // nullptr restores the default
void DrawDigitDefault(int x, int y, int strip, int digit, bool centred);

// A negative value, an unknown strip or a digit count below 1 draws nothing and
// returns -1. A spacing of 0 takes the strip's default.
//
// Exactly `digits` digits (leading zeros, higher digits dropped), top-left
// corners: from x rightwards, or right-aligned with the units digit at x - spacing.
int DrawNumber(int x, int y, int font, int value, int digits, int spacing, bool rightAligned);
// The value's own digits centred on x, each picture centred on its point; the
// first one at x - spacing * (digits - 1) / 2.
int DrawNumberCentred(int font, int value, int x, int y, int spacing);
// The same two services in the argument order the screens use.
int DrawNumber(int strip, int value, int x, int y, int spacing);            // = DrawNumberCentred
int DrawDigits(int x, int strip, int value, int count, int y, int spacing, bool fromRight);  // = top-left form

// ---- Text and images ----
// printf into a 256-byte buffer: at most 255 bytes, cut back to a whole UTF-8 character.
std::string FormatText256(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
// alignment 0: left end at x; 1: right end at x; otherwise centred on x.
int DrawTextAligned(int x, int y, plat::Color colour, plat::Color edgeColour, int font, int alignment,
                    const char* fmt, ...) __attribute__((format(printf, 7, 8)));
// The image scaled by (sx, sy) and rotated by angle (radians) about its centre,
// which is put at (cx, cy). flag: use the image's transparency.
int DrawImageTransformed(int image, int cx, int cy, double sx, double sy, double angle, int flag);

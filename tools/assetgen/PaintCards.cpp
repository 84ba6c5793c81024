// Card pictures in three sizes. A card shows its name, cost, values and rules
// text in a frame coloured by its class; picture 0 is the card back.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// light colours the art window and dark the frame and bands.
struct ClassLook {
    RGBA light, dark;
    std::string name;
};

ClassLook ClassOf(const CardInfo& c) {
    // The order of the tests is the precedence. An identifier beginning with "R0" wins over any
    // type bit. After that come bit 0x1, then 0x8, 0x4, 0x2, 0x20, 0x40 and 0x10, so a card with
    // both 0x20 and 0x40 takes the 0x20 colours.
    const unsigned t = c.type;
    if (c.identifier.rfind("R0", 0) == 0) return {Hex(0xFFE9A3), Hex(0xA87018), "レア"};
    if (t & 0x1) return {Hex(0xF6B6D2), Hex(0xA83A6A), "姫"};
    if (t & 0x8) return {Hex(0xB08AD0), Hex(0x3A1A4A), "呪い"};
    if (t & 0x4) return {Hex(0xD8B0F0), Hex(0x5A2A8A), "継承権"};
    if (t & 0x2) return {Hex(0xA8E0A0), Hex(0x2A6A3A), "領地"};
    if (t & 0x20) return {Hex(0xF4A0A0), Hex(0x8E1E2A), "攻撃"};
    if (t & 0x40) return {Hex(0xA8D8E8), Hex(0x1E5A7A), "防衛"};
    if (t & 0x10) return {Hex(0xA8C0F4), Hex(0x1E3478), "行動"};
    return {Hex(0xD0D4DC), Hex(0x4A505C), "カード"};
}

std::string TypeLine(const CardInfo& c) {
    const unsigned t = c.type;
    std::string s;
    // Parts are joined with a separator only between entries, never before the first.
    auto add = [&](const char* part) {
        if (!s.empty()) s += "・";
        s += part;
    };
    // Main types are always listed in bit order 0x1 through 0x40, whatever order the bits came in.
    if (t & 0x1) add("姫");
    if (t & 0x2) add("領地");
    if (t & 0x4) add("継承権");
    if (t & 0x8) add("呪い");
    if (t & 0x10) add("行動");
    if (t & 0x20) add("攻撃");
    if (t & 0x40) add("防衛");
    std::string sub;
    auto addSub = [&](const char* part) {
        if (!sub.empty()) sub += "・";
        sub += part;
    };
    // Sub-types follow their own fixed order: 0x10000, 0x400, 0x80, 0x200, 0x100. That is not bit
    // order.
    if (t & 0x10000) addSub("侍女");
    if (t & 0x400) addSub("兵力");
    if (t & 0x80) addSub("商人");
    if (t & 0x200) addSub("魔法");
    if (t & 0x100) addSub("計略");
    // With type 0x410, for example, the result is the 0x10 word, then the slash divider, then the
    // 0x400 word.
    if (!sub.empty()) s += " ／ " + sub;
    return s.empty() ? "カード" : s;
}

// ---- motifs of the card art ---------------------------------------------------

enum class Motif { kPrincess, kMaid, kDuchess, kHouse, kHouses, kCastle, kScroll, kCrown, kSkull, kGem, kCoin, kCoins, kDrop,
                   // The motifs DrawMotif can draw for card art.
                   kBook, kStar, kShip, kEye, kSword, kSwords, kShield, kHeart, kFlame, kFeather, kHorseshoe,
                   // one picture per market card wherever the meaning allows, so
                   // that the ten market piles tell apart at the mini size
                   kRam, kBow, kClaws, kPentagram, kCrate, kTaxStamp, kTally, kMoneyBag, kAnchor, kShuriken, kPickaxe,
                   kWitchHat, kWall, kChest, kCompass, kFairy, kNightEye, kGuard, kRoyalCastle, kGrowingTown, kSeal,
                   kLoan, kScales, kRoyalCoin };

Motif MotifOf(const CardInfo& c) {
    // Three tests run in turn: an identifier beginning with 'P' is a princess, then a
    // three-character prefix match in the table, then a fallback on type bits.
    const std::string& id = c.identifier;
    static const std::pair<const char*, Motif> kTable[] = {
        {"B01", Motif::kHouse},    {"B02", Motif::kHouses},   {"B03", Motif::kCastle},     {"B04", Motif::kMaid},
        {"B05", Motif::kMaid},     {"B06", Motif::kScroll},   {"B07", Motif::kCrown},      {"B08", Motif::kSkull},
        {"R01", Motif::kSeal},     {"R02", Motif::kCrown},    {"C01", Motif::kCoin},       {"C02", Motif::kHorseshoe},
        {"C03", Motif::kDrop},     {"C04", Motif::kScroll},   {"C05", Motif::kFlame},      {"C06", Motif::kShip},
        {"C07", Motif::kRam},      {"C08", Motif::kChest},    {"C09", Motif::kShuriken},   {"C10", Motif::kLoan},
        {"C11", Motif::kBook},     {"C12", Motif::kStar},     {"C13", Motif::kGrowingTown}, {"C14", Motif::kCrate},
        {"C15", Motif::kCoins},    {"C16", Motif::kRoyalCoin},     {"C17", Motif::kCompass},    {"C18", Motif::kDrop},
        {"C19", Motif::kFairy},    {"C20", Motif::kFeather},  {"C21", Motif::kTaxStamp},   {"C22", Motif::kScales},
        {"C23", Motif::kAnchor},   {"C24", Motif::kPickaxe},  {"C25", Motif::kShield},     {"C26", Motif::kTally},
        {"A01", Motif::kEye},      {"A02", Motif::kMoneyBag}, {"A03", Motif::kClaws},      {"A04", Motif::kSword},
        {"A05", Motif::kHeart},    {"A06", Motif::kGuard},    {"A07", Motif::kPentagram},  {"A08", Motif::kBow},
        {"A09", Motif::kWitchHat}, {"A10", Motif::kSwords},   {"D01", Motif::kWall},       {"D02", Motif::kHouse},
        {"D03", Motif::kGem},      {"D04", Motif::kNightEye}, {"S01", Motif::kRoyalCastle}, {"S02", Motif::kDuchess},
    };
    // This test comes before the table so that every 'P' identifier is a princess whatever
    // follows.
    if (!id.empty() && id[0] == 'P') return Motif::kPrincess;
    // Only the first three characters are compared, so any suffix after the prefix (such as
    // "_ALCHEMIST" on C18) does not matter. Several prefixes share a motif, such as B04/B05 and
    // C03/C18.
    for (const auto& [prefix, m] : kTable)
        if (id.compare(0, 3, prefix) == 0) return m;
    // The fallback for unlisted identifiers mirrors part of ClassOf's bit order. Anything with
    // none of those bits gets the star.
    const unsigned t = c.type;
    if (t & 0x1) return Motif::kPrincess;
    if (t & 0x8) return Motif::kSkull;
    if (t & 0x4) return Motif::kCrown;
    if (t & 0x2) return Motif::kHouses;
    if (t & 0x20) return Motif::kSword;
    if (t & 0x40) return Motif::kShield;
    return Motif::kStar;
}

int PrincessNumberOf(const std::string& id) {
    // The two characters after 'P' are read with atoi and clamped to 1..7. "P03" gives 3, "P9x"
    // gives 9 which is clamped to 7, and non-digits give 0 which becomes 1. Identifiers shorter
    // than three characters or not starting with 'P' give 1.
    if (id.size() >= 3 && id[0] == 'P') return std::clamp(std::atoi(id.substr(1, 2).c_str()), 1, 7);
    return 1;
}

void MiniFigure(double cx, double cy, double s, RGBA hair, RGBA dress, bool crown) {
    // Every part scales from the head radius r = 0.2s. The head centre is 0.18s above cy and the
    // dress reaches 0.48s below it.
    const double r = s * 0.2;
    const double hy = cy - s * 0.18;
    Fill(Path{{cx - r * 0.8, hy + r * 1.2}, {cx + r * 0.8, hy + r * 1.2}, {cx + r * 2.0, cy + s * 0.48}, {cx - r * 2.0, cy + s * 0.48}},
         Vertical(hy, Lighten(dress, 0.2), cy + s * 0.5, Darken(dress, 0.3)));
    // The hair disc is larger than the face and drawn first, so it frames the face. The fringe
    // triangle drawn after the face covers its top.
    Fill(Ellipse(cx, hy - r * 0.1, r * 1.25, r * 1.25), Solid(hair));
    Fill(Ellipse(cx, hy + r * 0.1, r * 0.95, r), Solid(Hex(0xFBE2CF)));
    Fill(Path{{cx - r * 1.05, hy - r * 0.1}, {cx + r * 1.05, hy - r * 0.1}, {cx, hy - r * 1.25}}, Solid(hair));
    Fill(Ellipse(cx - r * 0.35, hy + r * 0.15, r * 0.12, r * 0.18), Solid(Hex(0x2A1A30)));
    Fill(Ellipse(cx + r * 0.35, hy + r * 0.15, r * 0.12, r * 0.18), Solid(Hex(0x2A1A30)));
    // The crown rests on the top of the hair, 1.1r above the head centre.
    if (crown) Crown(cx, hy - r * 1.1, r * 1.2, r * 0.7, pal::kGoldLight, Hex(0xC08020));
}

// s is the size of the box the motif fills. Most cases stay within about ±0.4s of (cx, cy), so the
// art window can size s from its own dimensions.
void DrawMotif(Motif m, const CardInfo& c, double cx, double cy, double s) {
    switch (m) {
    case Motif::kPrincess: {
        PrincessBust(cx, cy, s, PrincessNumberOf(c.identifier));
        break;
    }
    // The white rounded rectangle over the dark dress is the apron.
    case Motif::kMaid: MiniFigure(cx, cy, s, Hex(0x8A5A3A), Hex(0x2A2A34), false); Fill(RoundRect(cx - s * 0.12, cy + s * 0.05, s * 0.24, s * 0.4, 3), Solid(pal::kWhite)); break;
    case Motif::kDuchess: MiniFigure(cx, cy, s, Hex(0xE8C890), Hex(0x8A2A6A), true); break;
    case Motif::kHouse:
        Fill(RectPath(cx - s * 0.3, cy - s * 0.05, s * 0.6, s * 0.4), Vertical(cy, Hex(0xF0E4CC), cy + s * 0.4, Hex(0xC8B890)), 1, true);
        Fill(Path{{cx - s * 0.4, cy - s * 0.03}, {cx, cy - s * 0.38}, {cx + s * 0.4, cy - s * 0.03}}, Solid(Hex(0xB84A3A)));
        Fill(RectPath(cx - s * 0.07, cy + s * 0.15, s * 0.14, s * 0.2), Solid(Hex(0x6A4A2A)), 1, true);
        break;
    case Motif::kHouses:
        for (int k = -1; k <= 1; ++k) {
            double x = cx + k * s * 0.28, y = cy + (k == 0 ? -s * 0.05 : s * 0.08), q = s * (k == 0 ? 0.5 : 0.38);
            Fill(RectPath(x - q * 0.5, y - q * 0.1, q, q * 0.6), Vertical(y, Hex(0xF0E4CC), y + q, Hex(0xC8B890)), 1, true);
            Fill(Path{{x - q * 0.62, y - q * 0.08}, {x, y - q * 0.6}, {x + q * 0.62, y - q * 0.08}}, Solid(Hex(k == 0 ? 0x3A5AA0 : 0xB84A3A)));
        }
        break;
    case Motif::kCastle: Castle(cx, cy, s * 0.8, s * 0.7, Hex(0xD8DCE8)); break;
    case Motif::kScroll: Scroll(cx, cy, s * 0.6, s * 0.55); break;
    case Motif::kCrown: Crown(cx, cy, s * 0.75, s * 0.5, pal::kGoldLight, Hex(0xC08020)); break;
    // Several cases draw a soft glow first so the motif stands out from the art window's light
    // background.
    case Motif::kSkull: Glow(cx, cy, s * 0.5, s * 0.5, RGBA{160, 80, 220, 120}); Skull(cx, cy, s * 0.8); break;
    case Motif::kGem: Glow(cx, cy, s * 0.4, s * 0.4, RGBA{255, 255, 255, 90}); Jewel(cx, cy, s * 0.22, Hex(0x4AC0E0)); break;
    case Motif::kCoin: Coin(cx, cy, s * 0.3, true); break;
    case Motif::kCoins:
        Coin(cx - s * 0.18, cy + s * 0.12, s * 0.22, true);
        Coin(cx + s * 0.18, cy + s * 0.1, s * 0.22, true);
        Coin(cx, cy - s * 0.12, s * 0.22, true);
        break;
    // This one identifier is matched exactly and gets a purple drop; every other drop is blue.
    case Motif::kDrop: Drop(cx, cy, s * 0.7, c.identifier == "C18_ALCHEMIST" ? Hex(0xA04AD0) : Hex(0x3A8AE0)); break;
    case Motif::kBook: Book(cx, cy, s * 0.5, s * 0.62, Hex(0x8A2A2A)); break;
    case Motif::kStar: Glow(cx, cy, s * 0.5, s * 0.5, RGBA{255, 240, 180, 110}); Fill(Star(cx, cy, s * 0.36, s * 0.15, 5), Radial(cx, cy, s * 0.36, pal::kWhite, pal::kGold), 2); break;
    case Motif::kShip: Ship(cx, cy, s * 0.8); break;
    case Motif::kEye: Eye(cx, cy, s * 0.7, Hex(0x3AA06A)); break;
    case Motif::kSword: Sword(cx, cy, s * 0.8, 0.5, Hex(0xE0E6F0)); break;
    case Motif::kSwords: Sword(cx, cy, s * 0.8, 0.6, Hex(0xE0E6F0)); Sword(cx, cy, s * 0.8, -0.6, Hex(0xE0E6F0)); break;
    case Motif::kShield: Shield(cx, cy, s * 0.55, s * 0.66, Hex(0x2E5AA0), pal::kGold); break;
    case Motif::kHeart: Glow(cx, cy, s * 0.45, s * 0.45, RGBA{255, 160, 200, 110}); Fill(Heart(cx, cy, s * 0.32), Radial(cx, cy - s * 0.1, s * 0.4, Hex(0xFFC0D8), Hex(0xE04880)), 2); break;
    case Motif::kFlame:
        Glow(cx, cy + s * 0.05, s * 0.42, s * 0.42, RGBA{255, 150, 60, 110});
        // The flame is two drops, the smaller yellow one 0.1s lower and inside the larger red one.
        Drop(cx, cy, s * 0.62, Hex(0xE8501E));
        Drop(cx, cy + s * 0.1, s * 0.36, Hex(0xFFD050));
        break;
    case Motif::kFeather: {
        // The feather is an ellipse turned by -0.8 rad, and the quill line drawn after it follows
        // the same diagonal.
        Path f = Rotate(Ellipse(cx, cy, s * 0.4, s * 0.13), cx, cy, -0.8);
        Fill(f, Vertical(cy - s * 0.3, pal::kWhite, cy + s * 0.3, Hex(0xC8D0E8)), 2);
        Line(cx - s * 0.3, cy + s * 0.3, cx + s * 0.26, cy - s * 0.26, std::max(1.0, s * 0.02), Hex(0x8A90A8));
        break;
    }
    case Motif::kRam: {
        // a capped log on two wheels
        const double lw = s * 0.7, lh = s * 0.2, ly = cy - s * 0.08;
        Fill(RoundRect(cx - lw / 2, ly - lh / 2, lw, lh, lh / 2), Vertical(ly - lh / 2, Hex(0xB07A48), ly + lh / 2, Hex(0x6A4424)));
        // The metal cap sits on the log's right end and is 1.3 times the log's height.
        Fill(RoundRect(cx + lw / 2 - s * 0.12, ly - lh * 0.65, s * 0.16, lh * 1.3, s * 0.04), Vertical(ly - lh, Hex(0xE0E6F0), ly + lh, Hex(0x7A8498)));
        for (int k = -1; k <= 1; k += 2) {
            // The wheels are at ±0.2s under the log, each with a lighter hub.
            Fill(Ellipse(cx + k * s * 0.2, cy + s * 0.2, s * 0.11, s * 0.11), Solid(Hex(0x4A3020)));
            Fill(Ellipse(cx + k * s * 0.2, cy + s * 0.2, s * 0.04, s * 0.04), Solid(Hex(0xC8A060)));
        }
        break;
    }
    case Motif::kBow: {
        Path arc;
        for (int i = 0; i <= 20; ++i) {
            // The arc spans ±0.42π around angle 0, so the bow bulges to the right. The string
            // joins its two ends, and the arrow shaft and head cross it pointing right.
            const double a = -kPi * 0.42 + kPi * 0.84 * i / 20;
            arc.push_back({cx - s * 0.12 + std::cos(a) * s * 0.3, cy + std::sin(a) * s * 0.36});
        }
        Stroke(arc, std::max(1.5, s * 0.06), Vertical(cy - s * 0.4, Hex(0xC08850), cy + s * 0.4, Hex(0x6A4424)), false);
        Line(arc.front().x, arc.front().y, arc.back().x, arc.back().y, std::max(1.0, s * 0.015), Hex(0xF0E8D8));
        Line(cx - s * 0.3, cy, cx + s * 0.32, cy, std::max(1.0, s * 0.03), Hex(0x8A6A48));
        Fill(Path{{cx + s * 0.4, cy}, {cx + s * 0.28, cy - s * 0.06}, {cx + s * 0.28, cy + s * 0.06}}, Solid(Hex(0xD0D8E8)));
        break;
    }
    case Motif::kClaws:
        Glow(cx, cy, s * 0.45, s * 0.45, RGBA{255, 120, 80, 90});
        // Three slashes are drawn, each shifted 0.14s sideways and bent at the middle point.
        for (int k = -1; k <= 1; ++k)
            Stroke(Path{{cx - s * 0.22 + k * s * 0.14, cy - s * 0.3}, {cx - s * 0.02 + k * s * 0.14, cy}, {cx + s * 0.14 + k * s * 0.14, cy + s * 0.3}},
                   std::max(1.5, s * 0.07), Solid(Hex(0xB0202A)), false);
        break;
    case Motif::kPentagram: {
        Glow(cx, cy, s * 0.45, s * 0.45, RGBA{170, 90, 230, 120});
        Path st;
        for (int i = 0; i < 5; ++i) {
            // Each step turns 4π/5 (144°), visiting every second corner of a pentagon. Stroking
            // the five points as a closed path then draws the five-pointed star.
            const double a = -kPi / 2 + i * 4 * kPi / 5;
            st.push_back({cx + std::cos(a) * s * 0.32, cy + std::sin(a) * s * 0.32});
        }
        Stroke(st, std::max(1.2, s * 0.035), Solid(Hex(0x5A1A8A)), true);
        Stroke(Ellipse(cx, cy, s * 0.36, s * 0.36), std::max(1.2, s * 0.03), Solid(Hex(0x5A1A8A)));
        break;
    }
    case Motif::kCrate: {
        // The whole crate is shifted 0.04s down. The two diagonals join opposite corners of its
        // face, and the pale ellipse lies on its top edge.
        const double b = s * 0.5;
        Fill(RectPath(cx - b / 2, cy - b / 2 + s * 0.04, b, b), Vertical(cy - b / 2, Hex(0xC89858), cy + b / 2, Hex(0x8A5E30)), 1, true);
        Stroke(RectPath(cx - b / 2, cy - b / 2 + s * 0.04, b, b), std::max(1.0, s * 0.03), Solid(Hex(0x5A3A1A)));
        Line(cx - b / 2, cy - b / 2 + s * 0.04, cx + b / 2, cy + b / 2 + s * 0.04, std::max(1.0, s * 0.03), Hex(0x5A3A1A));
        Line(cx + b / 2, cy - b / 2 + s * 0.04, cx - b / 2, cy + b / 2 + s * 0.04, std::max(1.0, s * 0.03), Hex(0x5A3A1A));
        Fill(Ellipse(cx, cy - b / 2 - s * 0.02, b * 0.35, s * 0.08), Solid(Hex(0xE8D8B0)));
        break;
    }
    case Motif::kTaxStamp: {
        Fill(Ellipse(cx, cy, s * 0.3, s * 0.3), Solid(Hex(0xF8EEDC)));
        Stroke(Ellipse(cx, cy, s * 0.3, s * 0.3), std::max(1.5, s * 0.05), Solid(Hex(0xC02830)));
        TextStyle st;
        st.family = kGothic;
        st.bold = true;
        st.size = int(s * 0.36);
        st.color = Hex(0xC02830);
        // TextAt centres the single glyph in the red-rimmed disc.
        TextAt(cx, cy, "税", st);
        break;
    }
    case Motif::kTally:
        for (int k = -1; k <= 1; k += 2) {
            // Two boards lean ±0.12 rad about their own centres, and the four lines drawn next
            // cross both.
            Path bar = Rotate(RoundRect(cx + k * s * 0.08 - s * 0.07, cy - s * 0.32, s * 0.14, s * 0.64, s * 0.03), cx + k * s * 0.08, cy, k * 0.12);
            Fill(bar, Horizontal(cx - s * 0.2, Hex(0xD8B078), cx + s * 0.2, Hex(0x9A7040)));
        }
        for (int k = 0; k < 4; ++k) Line(cx - s * 0.2, cy - s * 0.2 + k * s * 0.13, cx + s * 0.2, cy - s * 0.2 + k * s * 0.13, std::max(1.0, s * 0.02), Hex(0x5A3A1A));
        break;
    case Motif::kMoneyBag:
        Fill(Ellipse(cx, cy + s * 0.08, s * 0.28, s * 0.26), Vertical(cy - s * 0.2, Hex(0xC8A060), cy + s * 0.34, Hex(0x8A6030)), 2);
        // The neck of the bag is a trapezoid narrowing downward; the line under it is the tie.
        Fill(Path{{cx - s * 0.12, cy - s * 0.22}, {cx + s * 0.12, cy - s * 0.22}, {cx + s * 0.05, cy - s * 0.12}, {cx - s * 0.05, cy - s * 0.12}},
             Solid(Hex(0xA07840)));
        Line(cx - s * 0.07, cy - s * 0.13, cx + s * 0.07, cy - s * 0.13, std::max(1.0, s * 0.03), Hex(0x5A3A1A));
        Coin(cx + s * 0.2, cy + s * 0.22, s * 0.13, true);
        break;
    case Motif::kAnchor: {
        const RGBA ink = Hex(0x2A3A5A);
        const double wdt = std::max(1.5, s * 0.06);
        Stroke(Ellipse(cx, cy - s * 0.3, s * 0.07, s * 0.07), wdt * 0.8, Solid(ink));
        Line(cx, cy - s * 0.23, cx, cy + s * 0.3, wdt, ink);
        Line(cx - s * 0.16, cy - s * 0.14, cx + s * 0.16, cy - s * 0.14, wdt, ink);
        Path arc;
        for (int i = 0; i <= 16; ++i) {
            // The angle runs from 0.15π to 0.85π, where sin is positive, so the arc hangs below
            // the crossbar as the anchor's flukes.
            const double a = kPi * 0.15 + kPi * 0.7 * i / 16;
            arc.push_back({cx + std::cos(a) * s * 0.3, cy + s * 0.02 + std::sin(a) * s * 0.28});
        }
        Stroke(arc, wdt, Solid(ink), false);
        break;
    }
    case Motif::kShuriken: {
        // The four-point star is turned by π/4 so its blades point diagonally.
        Fill(Star(cx, cy, s * 0.36, s * 0.1, 4, kPi / 4), Vertical(cy - s * 0.36, Hex(0xB8C0D0), cy + s * 0.36, Hex(0x4A5060)), 2);
        Fill(Ellipse(cx, cy, s * 0.06, s * 0.06), Solid(Hex(0x202028)));
        break;
    }
    case Motif::kPickaxe: {
        Line(cx - s * 0.22, cy + s * 0.3, cx + s * 0.12, cy - s * 0.18, std::max(1.5, s * 0.06), Hex(0x8A5A30));
        Path head;
        for (int i = 0; i <= 16; ++i) {
            // The head is an arc of 0.9π, rotated by a further 0.6 rad so it crosses the handle's
            // top.
            const double a = kPi * 1.05 + kPi * 0.9 * i / 16;
            head.push_back({cx + s * 0.1 + std::cos(a + 0.6) * s * 0.32, cy - s * 0.04 + std::sin(a + 0.6) * s * 0.26});
        }
        Stroke(head, std::max(2.0, s * 0.08), Vertical(cy - s * 0.3, Hex(0xE0E6F0), cy + s * 0.1, Hex(0x7A8498)), false);
        Glow(cx + s * 0.22, cy + s * 0.22, s * 0.12, s * 0.12, RGBA{120, 220, 255, 160});
        Fill(Star(cx + s * 0.22, cy + s * 0.22, s * 0.09, s * 0.04, 4), Solid(Hex(0x7AD0F0)));
        break;
    }
    case Motif::kWitchHat:
        Glow(cx, cy, s * 0.42, s * 0.42, RGBA{255, 240, 180, 90});
        Fill(Ellipse(cx, cy + s * 0.2, s * 0.36, s * 0.08), Solid(Hex(0x3A1A5A)));
        Fill(Path{{cx - s * 0.2, cy + s * 0.19}, {cx + s * 0.08, cy - s * 0.36}, {cx + s * 0.2, cy + s * 0.19}}, Vertical(cy - s * 0.36, Hex(0x7A4AB0), cy + s * 0.2, Hex(0x3A1A5A)));
        Fill(RectPath(cx - s * 0.19, cy + s * 0.1, s * 0.38, s * 0.06), Solid(pal::kGold), 1, true);
        Fill(Star(cx + s * 0.26, cy - s * 0.2, s * 0.09, s * 0.04, 5), Solid(pal::kGoldLight));
        break;
    case Motif::kWall: {
        // Four merlons ww/7 wide start at 0, 2/7, 4/7 and 6/7 of the width (steps of ww/3.5), so
        // the last one ends exactly at the wall's right edge.
        const double ww = s * 0.7, wh = s * 0.42, top = cy - wh / 2 + s * 0.06;
        Fill(RectPath(cx - ww / 2, top, ww, wh), Vertical(top, Hex(0xD8D0C0), top + wh, Hex(0x9A9080)), 1, true);
        for (int k = 0; k < 4; ++k) Fill(RectPath(cx - ww / 2 + k * ww / 3.5, top - s * 0.1, ww / 7, s * 0.1), Solid(Hex(0xC8C0B0)), 1, true);
        // The two mortar lines split the wall into three courses of wh/3.
        for (int r = 1; r < 3; ++r) Line(cx - ww / 2, top + r * wh / 3, cx + ww / 2, top + r * wh / 3, 1, Hex(0x7A7060));
        for (int r = 0; r < 3; ++r)
            for (int k = 1; k < 4; ++k) {
                // Vertical joints fall at quarter widths, and odd courses are offset half a brick
                // by (r % 2) · 0.5, which gives the running bond.
                const double x = cx - ww / 2 + (k + (r % 2) * 0.5) * ww / 4;
                Line(x, top + r * wh / 3, x, top + (r + 1) * wh / 3, 1, Hex(0x7A7060));
            }
        break;
    }
    case Motif::kChest: {
        const double bw = s * 0.6, bh = s * 0.34, top = cy - s * 0.02;
        Fill(RectPath(cx - bw / 2, top, bw, bh), Vertical(top, Hex(0xA06A38), top + bh, Hex(0x6A4020)), 1, true);
        // The lid is a rounded band 0.18s above the box. The gold strip and lock drawn next cover
        // the seam between them.
        Fill(RoundRect(cx - bw / 2, top - s * 0.18, bw, s * 0.2, s * 0.08), Vertical(top - s * 0.18, Hex(0xB87A40), top, Hex(0x7A4A24)));
        Fill(RectPath(cx - bw / 2, top - s * 0.02, bw, s * 0.05), Solid(pal::kGold), 1, true);
        Fill(RectPath(cx - s * 0.05, top - s * 0.04, s * 0.1, s * 0.12), Solid(pal::kGoldLight), 1, true);
        Coin(cx - s * 0.2, top + bh + s * 0.02, s * 0.08, false);
        Coin(cx + s * 0.24, top + bh, s * 0.07, false);
        break;
    }
    case Motif::kCompass:
        Fill(Ellipse(cx, cy, s * 0.34, s * 0.34), Radial(cx, cy, s * 0.34, Hex(0xFFF8E0), Hex(0xD8C090)), 2);
        Stroke(Ellipse(cx, cy, s * 0.34, s * 0.34), std::max(1.5, s * 0.05), Solid(pal::kGoldDark));
        Fill(Star(cx, cy, s * 0.3, s * 0.07, 4), Solid(Hex(0x3A4A6A)));
        Fill(Path{{cx, cy - s * 0.3}, {cx - s * 0.07, cy}, {cx + s * 0.07, cy}}, Solid(Hex(0xC02830)));
        break;
    case Motif::kFairy:
        Glow(cx, cy, s * 0.45, s * 0.45, RGBA{255, 230, 140, 120});
        for (int k = -1; k <= 1; k += 2) {
            // Upper and lower wings are mirrored for k = -1 and +1, and each pair is tilted
            // opposite ways.
            Fill(Rotate(Ellipse(cx + k * s * 0.16, cy - s * 0.08, s * 0.16, s * 0.09), cx + k * s * 0.16, cy - s * 0.08, -k * 0.5),
                 Solid(RGBA{140, 200, 255, 220}));
            Fill(Rotate(Ellipse(cx + k * s * 0.13, cy + s * 0.1, s * 0.11, s * 0.06), cx + k * s * 0.13, cy + s * 0.1, k * 0.5),
                 Solid(RGBA{140, 200, 255, 190}));
        }
        Fill(Ellipse(cx, cy + s * 0.05, s * 0.06, s * 0.15), Solid(Hex(0x6AC080)));
        Fill(Ellipse(cx, cy - s * 0.14, s * 0.08, s * 0.08), Solid(Hex(0xFBE2CF)));
        Coin(cx + s * 0.25, cy + s * 0.24, s * 0.1, false);
        break;
    case Motif::kNightEye:
        Glow(cx, cy, s * 0.45, s * 0.35, RGBA{150, 90, 200, 110});
        Eye(cx, cy, s * 0.7, Hex(0x8A3AC0));
        break;
    case Motif::kGuard:
        Shield(cx - s * 0.06, cy + s * 0.02, s * 0.48, s * 0.58, Hex(0xA02A3A), pal::kGold);
        Sword(cx + s * 0.12, cy, s * 0.8, 0.5, Hex(0xE0E6F0));
        break;
    case Motif::kRoyalCastle:
        Castle(cx, cy + s * 0.08, s * 0.75, s * 0.6, Hex(0xD8D0F0));
        Crown(cx, cy - s * 0.28, s * 0.3, s * 0.18, pal::kGoldLight, Hex(0xC08020));
        break;
    case Motif::kGrowingTown:
        // Only k = -1 and 0 are drawn, which leaves the right side free for the arrow.
        for (int k = -1; k <= 0; ++k) {
            double x = cx - s * 0.08 + k * s * 0.22, y = cy + s * 0.1, q = s * 0.38;
            Fill(RectPath(x - q * 0.5, y - q * 0.1, q, q * 0.6), Vertical(y, Hex(0xF0E4CC), y + q, Hex(0xC8B890)), 1, true);
            Fill(Path{{x - q * 0.62, y - q * 0.08}, {x, y - q * 0.6}, {x + q * 0.62, y - q * 0.08}}, Solid(Hex(k == 0 ? 0x3A5AA0 : 0xB84A3A)));
        }
        // an arrow rising beside the houses
        Fill(RectPath(cx + s * 0.22, cy - s * 0.05, s * 0.1, s * 0.32), Solid(Hex(0x2E9A4A)), 1, true);
        Fill(Path{{cx + s * 0.27, cy - s * 0.3}, {cx + s * 0.13, cy - s * 0.04}, {cx + s * 0.41, cy - s * 0.04}}, Solid(Hex(0x2E9A4A)));
        break;
    case Motif::kSeal:
        Scroll(cx - s * 0.04, cy - s * 0.02, s * 0.56, s * 0.5);
        Fill(Ellipse(cx + s * 0.18, cy + s * 0.2, s * 0.11, s * 0.11), Solid(Hex(0xB0202A)));
        Fill(Star(cx + s * 0.18, cy + s * 0.2, s * 0.06, s * 0.025, 5), Solid(Hex(0xE86A6A)));
        break;
    case Motif::kLoan:
        Scroll(cx - s * 0.08, cy - s * 0.04, s * 0.5, s * 0.46);
        Coin(cx + s * 0.17, cy + s * 0.17, s * 0.17, true);
        break;
    case Motif::kScales: {
        const RGBA metal = Hex(0xB08A3A);
        const double wdt = std::max(1.2, s * 0.035);
        Line(cx, cy - s * 0.3, cx, cy + s * 0.26, wdt, metal);
        Fill(RectPath(cx - s * 0.14, cy + s * 0.24, s * 0.28, s * 0.06), Solid(metal), 1, true);
        Line(cx - s * 0.3, cy - s * 0.2, cx + s * 0.3, cy - s * 0.2, wdt, metal);
        for (int k = -1; k <= 1; k += 2) {
            const double x = cx + k * s * 0.3;
            Line(x, cy - s * 0.2, x - s * 0.1, cy + s * 0.04, std::max(1.0, wdt * 0.5), metal);
            Line(x, cy - s * 0.2, x + s * 0.1, cy + s * 0.04, std::max(1.0, wdt * 0.5), metal);
            Fill(Path{{x - s * 0.13, cy + s * 0.04}, {x + s * 0.13, cy + s * 0.04}, {x + s * 0.07, cy + s * 0.1}, {x - s * 0.07, cy + s * 0.1}},
                 Vertical(cy, Hex(0xE8C870), cy + s * 0.1, Hex(0x9A7020)));
        }
        Coin(cx - s * 0.3, cy - s * 0.01, s * 0.07, false);
        Fill(Ellipse(cx, cy - s * 0.31, s * 0.04, s * 0.04), Solid(metal));
        break;
    }
    case Motif::kRoyalCoin:
        Coin(cx, cy + s * 0.06, s * 0.27, true);
        Crown(cx, cy - s * 0.26, s * 0.3, s * 0.17, pal::kGoldLight, Hex(0xC08020));
        break;
    case Motif::kHorseshoe: {
        Path u;
        for (int i = 0; i <= 20; ++i) {
            // The arc covers 1.8π from 0.1π. After adding π/2 and negating y, the missing 0.2π
            // falls around the top, so the shoe opens upward.
            double a = kPi * 0.1 + kPi * 1.8 * i / 20;
            u.push_back({cx + std::cos(a + kPi / 2) * s * 0.28, cy - std::sin(a + kPi / 2) * s * 0.28});
        }
        Stroke(u, s * 0.12, Vertical(cy - s * 0.3, Hex(0xE0E6F0), cy + s * 0.3, Hex(0x7A8498)), false);
        break;
    }
    }
}

// ---- card parts ------------------------------------------------------------------

void CostCoin(double cx, double cy, double r, int cost) {
    // The number's size is 1.45 times the coin radius. A negative cost is shown as "?".
    Coin(cx, cy, r, false);
    TextStyle st;
    st.family = kGothic;
    st.bold = true;
    st.size = int(r * 1.45);
    st.color = Hex(0x3A2206);
    st.edge = Hex(0xFFF2C0);
    st.edgeSize = 1;
    TextAt(cx, cy + r * 0.04, cost >= 0 ? std::to_string(cost) : "?", st);
}

void CardFrame(double w, double h, double r, const ClassLook& cl) {
    // The body is a gradient of the dark class colour. The gold rim's width grows with the card
    // width (w/90, at least 1.2), and a dark hairline closes the outer edge.
    Fill(RoundRect(0.5, 0.5, w - 1, h - 1, r), Vertical(0, Lighten(cl.dark, 0.25), h, Darken(cl.dark, 0.35)), 1, true);
    Stroke(RoundRect(1, 1, w - 2, h - 2, r), std::max(1.2, w / 90), Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
    Stroke(RoundRect(0.5, 0.5, w - 1, h - 1, r), 1, Solid(Hex(0x14100C)));
}

void ArtWindow(double x, double y, double w, double h, double r, const ClassLook& cl) {
    // The light centre of the radial fill sits at 40% of the height, a little above middle, behind
    // where motifs are drawn.
    Fill(RoundRect(x, y, w, h, r), Radial(x + w / 2, y + h * 0.4, std::max(w, h) * 0.75, Lighten(cl.light, 0.45), cl.light), 4);
    Stroke(RoundRect(x, y, w, h, r), std::max(1.0, w / 100), Solid(Darken(cl.dark, 0.3)));
}

// One fixed value as text plus the colour that marks its kind.
struct ValueChip {
    std::string text;
    RGBA color;
};

std::vector<ValueChip> ValueChips(const CardInfo& c, bool shortForm) {
    std::vector<ValueChip> v;
    // Zero values are skipped, and the order is always coins, draws, links, points. Only coins
    // check the sign; a negative coin value keeps the minus from to_string.
    if (c.coins) v.push_back({(c.coins > 0 ? "+" : "") + std::to_string(c.coins) + (shortForm ? "金" : " コイン"), Hex(0xB07810)});
    if (c.draws) v.push_back({"+" + std::to_string(c.draws) + (shortForm ? "引" : " ドロー"), Hex(0x2E5AA0)});
    if (c.links) v.push_back({"+" + std::to_string(c.links) + (shortForm ? "連" : " リンク"), Hex(0x2A7A4A)});
    if (c.points) v.push_back({(shortForm ? "継" : "継承点 ") + std::to_string(c.points), Hex(0x6A2A8A)});
    return v;
}

void CardBack(double w, double h) {
    // The corner radius is 6% of the width but never under 3 px.
    const double r = std::max(3.0, w * 0.06);
    Fill(RoundRect(0.5, 0.5, w - 1, h - 1, r), Radial(w / 2, h / 2, h * 0.6, Hex(0x3A5AB8), Hex(0x0E1638)), 5, true);
    Stroke(RoundRect(w * 0.06, w * 0.06, w * 0.88, h - w * 0.12, r * 0.7), std::max(1.0, w / 60), Solid(pal::kGold));
    Stroke(RoundRect(w * 0.11, w * 0.11, w * 0.78, h - w * 0.22, r * 0.5), std::max(1.0, w / 120), Solid(WithAlpha(pal::kGoldLight, 170)));
    // a lattice of small diamonds
    const double step = std::max(6.0, w / 8);
    for (double y = w * 0.2; y < h - w * 0.15; y += step)
        for (double x = w * 0.2 + (int(y / step) % 2) * step / 2; x < w * 0.82; x += step)
            Fill(Star(x, y, step * 0.16, step * 0.06, 4), Solid(WithAlpha(pal::kGoldLight, 60)));
    Fill(Ellipse(w / 2, h / 2, w * 0.26, w * 0.26), Radial(w / 2, h / 2, w * 0.26, Hex(0x4A6AC8), Hex(0x18244E)), 3);
    Stroke(Ellipse(w / 2, h / 2, w * 0.26, w * 0.26), std::max(1.0, w / 70), Solid(pal::kGold));
    Crown(w / 2, h / 2 - w * 0.04, w * 0.28, w * 0.16, pal::kGoldLight, Hex(0xC08020));
    // The title is written only on backs at least 80 px wide.
    if (w >= 80) {
        TextStyle st;
        st.family = kGothic;
        st.bold = true;
        st.size = int(w * 0.11);
        st.color = pal::kGoldLight;
        st.edge = Hex(0x0A1028);
        TextAt(w / 2, h / 2 + w * 0.13, "Vellmora", st);
    }
    Stroke(RoundRect(0.5, 0.5, w - 1, h - 1, r), 1, Solid(Hex(0x0A0E20)));
}

// Wraps text into at most maxLines lines of width w; a cut text ends in "…".
std::vector<std::string> ClampLines(const std::string& text, int w, std::size_t maxLines, const TextStyle& st) {
    std::vector<std::string> lines = Wrap(text, w, st);
    if (lines.size() <= maxLines) return lines;
    lines.resize(maxLines);
    // The last line is cut one character at a time rather than by bytes. If nothing is left that
    // fits, the line becomes only "…".
    std::vector<std::string> ch = SplitChars(lines.back());
    auto joined = [&ch] {
        std::string s;
        for (const std::string& c : ch) s += c;
        return s + "…";
    };
    while (!ch.empty() && TextWidth(joined(), st) > w) ch.pop_back();
    lines.back() = joined();
    return lines;
}

void PaintCard(const CatalogItem& it, const PaintContext& ctx) {
    // Any size argument other than "mini" or "medium" falls through to the large layout.
    const std::string size = Arg(it, 0, "large");
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x14100C));
    // Picture numbers of 0 or below draw the back and skip all card data.
    if (it.number <= 0) {
        CardBack(w, h);
        return;
    }
    // Without a card source, a default CardInfo is drawn.
    const CardInfo c = ctx.cards ? ctx.cards->ForImage(it.number) : CardInfo{};
    const ClassLook cl = ClassOf(c);
    const Motif motif = MotifOf(c);
    TextStyle name;
    name.bold = true;
    name.color = pal::kInk;

    if (size == "mini") {
        CardFrame(w, h, 4, cl);
        ArtWindow(3, 12, w - 6, h - 22, 3, cl);
        // The motif box is 1.05 times the smaller side of the art window, so the art slightly
        // overfills the window.
        DrawMotif(motif, c, w / 2, 12 + (h - 22) / 2, std::min(w - 6, h - 22) * 1.05);
        // name strip at the top, cost at the bottom left, points at the bottom right
        Fill(RoundRect(2, 2, w - 4, 10, 2), Solid(RGBA{250, 244, 226, 235}));
        name.size = 9;
        std::string shortName = c.name;
        // The name is trimmed one character per pass, rebuilding the string each time, until it
        // fits w - 6. Unlike ClampLines, no "…" is added.
        while (TextWidth(shortName, name) > w - 6 && !shortName.empty()) {
            std::vector<std::string> ch = SplitChars(shortName);
            ch.pop_back();
            shortName.clear();
            for (auto& s : ch) shortName += s;
        }
        // The clip keeps any leftover overhang inside the name strip.
        Clip(2, 2, int(w) - 2, 12);
        Text(w / 2, 2 + (10 - LineHeight(name)) / 2.0, shortName, name, kCenter);
        NoClip();
        // The coin is shown when a cost exists, or for a card not taken from master data, where a
        // negative cost shows "?".
        if (c.cost >= 0 || !c.fromMaster) CostCoin(8, h - 8, 6.5, c.cost);
        // the fixed values as small coloured pills from the right edge:
        // gold coins, blue draws, green links, purple succession points
        struct Pill {
            std::string text;
            RGBA color;
        };
        std::vector<Pill> pills;
        // The same values and order as ValueChips, but without unit words, to fit the mini size.
        if (c.coins) pills.push_back({(c.coins > 0 ? "+" : "") + std::to_string(c.coins), Hex(0xB07810)});
        if (c.draws) pills.push_back({"+" + std::to_string(c.draws), Hex(0x2E5AA0)});
        if (c.links) pills.push_back({"+" + std::to_string(c.links), Hex(0x2A7A4A)});
        if (c.points) pills.push_back({std::to_string(c.points), Hex(0x6A2A8A)});
        TextStyle pt;
        pt.family = kGothic;
        pt.bold = true;
        pt.size = 10;
        pt.color = pal::kWhite;
        auto pillsWidth = [&] {
            double sum = 0;
            // Each pill counts its text plus 4 px of padding plus a 1-pixel gap.
            for (const Pill& p : pills) sum += TextWidth(p.text, pt) + 4 + 1;
            return sum;
        };
        // Side by side when they fit right of the cost coin, else stacked up
        // the right edge; the text stays at 10 pixels either way.
        const bool stacked = pillsWidth() > w - 17;
        double right = w - 2, bottom = h - 2;
        // Pills are placed in reverse, so the last one (points) takes the bottom-right corner and
        // earlier ones step left, or up when stacked.
        for (auto k = pills.rbegin(); k != pills.rend(); ++k) {
            const double pw = TextWidth(k->text, pt) + 4, ph = 11;
            const double top = bottom - ph;
            Fill(RoundRect(right - pw, top, pw, ph, 3), Vertical(top, Lighten(k->color, 0.2), bottom, Darken(k->color, 0.15)));
            Stroke(RoundRect(right - pw, top, pw, ph, 3), 1, Solid(WithAlpha(Darken(k->color, 0.5), 200)));
            // pt is shared by all pills, so the edge colour must be reset for each one before its
            // text is drawn.
            pt.edge = Darken(k->color, 0.55);
            Text(right - pw / 2, top + (ph - LineHeight(pt)) / 2.0, k->text, pt, kCenter);
            if (stacked) bottom -= ph + 1;
            else right -= pw + 1;
        }
        return;
    }

    if (size == "medium") {
        CardFrame(w, h, 7, cl);
        // name plate; the name fills the plate right of the cost coin
        Fill(RoundRect(4, 3, w - 8, 17, 4), Vertical(3, Hex(0xFBF4E2), 20, Hex(0xE6D6AE)));
        Stroke(RoundRect(4, 3, w - 8, 17, 4), 1, Solid(Darken(cl.dark, 0.2)));
        // The name starts at 21, just right of the coin (centre 11, radius 9).
        double nameLeft = 21, nameRight = w - 5;
        name.size = 12;
        name.size = FitSize(c.name, name, int(nameRight - nameLeft), 7);
        // A long name takes the whole plate; the cost coin then moves down
        // onto the corner of the picture.
        const bool longName = name.size < 9 || TextWidth(c.name, name) > nameRight - nameLeft;
        if (longName) {
            nameLeft = 6;
            name.size = 12;
            name.size = FitSize(c.name, name, int(nameRight - nameLeft), 7);
        }
        Clip(int(nameLeft), 3, int(nameRight), 20);
        Text((nameLeft + nameRight) / 2, 3 + (17 - LineHeight(name)) / 2.0, c.name, name, kCenter);
        NoClip();
        ArtWindow(5, 22, w - 10, 54, 4, cl);
        DrawMotif(motif, c, w / 2, 49, 56);
        if (longName) CostCoin(12, 32, 8.5, c.cost);
        else CostCoin(11, 12, 9, c.cost);
        // class band and values
        Fill(RectPath(5, 78, w - 10, 11), Solid(WithAlpha(Darken(cl.dark, 0.3), 220)), 1, false);
        TextStyle tl;
        tl.size = 9;
        tl.color = pal::kWhite;
        // The class line shrinks from 9 px to fit w - 12, with 6 as the last argument.
        tl.size = FitSize(TypeLine(c), tl, int(w - 12), 6);
        Text(w / 2, 78 + (11 - LineHeight(tl)) / 2.0, TypeLine(c), tl, kCenter);
        // The value box runs from y = 90 to 5 px above the bottom.
        const double boxY = 90, boxH = h - 95;
        Fill(RoundRect(5, boxY, w - 10, boxH, 4), Vertical(boxY, Hex(0xFBF4E2), h, Hex(0xE6D6AE)));
        std::vector<ValueChip> chips = ValueChips(c, false);
        TextStyle vs;
        vs.bold = true;
        vs.size = 11;
        if (chips.empty()) {
            // No fixed values: the opening of the rules text, two lines at most.
            vs.bold = false;
            vs.color = Hex(0x4A3A2A);
            vs.size = 9;
            // The text falls back in turn to the rules, then the type line for master-data cards,
            // then the card number.
            const std::string text = !c.rules.empty() ? c.rules : c.fromMaster ? TypeLine(c) : "No." + std::to_string(c.id);
            std::vector<std::string> lines = ClampLines(text, int(w - 14), 2, vs);
            const double lh = LineHeight(vs);
            // The lines are centred vertically as a block.
            double y = boxY + (boxH - lh * double(lines.size())) / 2;
            for (const std::string& l : lines) {
                Text(w / 2, y, l, vs, kCenter);
                y += lh;
            }
        } else {
            // One value: one large line; two: one line each; more: two columns.
            const std::size_t cols = chips.size() > 2 ? 2 : 1;
            const std::size_t rows = (chips.size() + cols - 1) / cols;
            // Rows share the box height less 1 px. Once there is more than one row the text starts
            // at 10 px instead of 11.
            const double rowH = (boxH - 1) / double(rows);
            if (rows > 1) vs.size = 10;
            for (std::size_t k = 0; k < chips.size(); ++k) {
                const double colW = (w - 12) / double(cols);
                const double cx = 6 + colW * (double(k % cols) + 0.5);
                const double y = boxY + 0.5 + rowH * double(k / cols);
                TextStyle one = vs;
                one.color = chips[k].color;
                // Each chip shrinks separately to fit its column less 2 px.
                one.size = FitSize(chips[k].text, one, int(colW - 2), 7);
                Text(cx, y + (rowH - LineHeight(one)) / 2, chips[k].text, one, kCenter);
            }
        }
        return;
    }

    // large
    CardFrame(w, h, 12, cl);
    Fill(RoundRect(10, 7, w - 20, 30, 6), Vertical(7, Hex(0xFBF4E2), 37, Hex(0xE6D6AE)));
    Stroke(RoundRect(10, 7, w - 20, 30, 6), 1.2, Solid(Darken(cl.dark, 0.2)));
    // The name is fitted to w - 66 and centred 14 px right of middle, which keeps it clear of the
    // cost coin at (22, 22).
    name.size = 20;
    name.size = FitSize(c.name, name, int(w - 66), 9);
    Text(w / 2 + 14, 7 + (30 - LineHeight(name)) / 2.0, c.name, name, kCenter);
    CostCoin(22, 22, 17, c.cost);
    ArtWindow(12, 42, w - 24, 106, 6, cl);
    DrawMotif(motif, c, w / 2, 95, 110);
    // class band
    Fill(RoundRect(12, 151, w - 24, 18, 4), Solid(WithAlpha(Darken(cl.dark, 0.35), 230)));
    TextStyle tl;
    tl.size = 13;
    tl.bold = true;
    tl.color = pal::kWhite;
    tl.size = FitSize(TypeLine(c), tl, int(w - 30), 8);
    Text(w / 2, 151 + (18 - LineHeight(tl)) / 2.0, TypeLine(c), tl, kCenter);
    // values
    std::vector<ValueChip> chips = ValueChips(c, false);
    double x = 13;
    // Chips run left to right from x = 13, each its text plus 12 wide with 4-pixel gaps. The first
    // chip that would pass w - 12 ends the loop, so it and every later chip are dropped.
    for (const ValueChip& ch : chips) {
        TextStyle vs;
        vs.bold = true;
        vs.size = 12;
        vs.color = pal::kWhite;
        vs.edge = Darken(ch.color, 0.5);
        const double cw = TextWidth(ch.text, vs) + 12;
        if (x + cw > w - 12) break;
        Fill(RoundRect(x, 172, cw, 20, 10), Vertical(172, Lighten(ch.color, 0.25), 192, ch.color));
        Text(x + cw / 2, 172 + (20 - LineHeight(vs)) / 2.0, ch.text, vs, kCenter);
        x += cw + 4;
    }
    // rules text
    const double ry = chips.empty() ? 174 : 196;
    Fill(RoundRect(12, ry, w - 24, h - ry - 16, 6), Vertical(ry, Hex(0xFBF4E2), h - 16, Hex(0xE6D6AE)));
    Stroke(RoundRect(12, ry, w - 24, h - ry - 16, 6), 1, Solid(WithAlpha(Darken(cl.dark, 0.2), 180)));
    TextStyle rs;
    rs.size = 13;
    rs.color = pal::kInk;
    std::string rules = c.rules;
    // The same fallback as the medium card, with a space after "No.".
    if (rules.empty()) rules = c.fromMaster ? TypeLine(c) : "No. " + std::to_string(c.id);
    TextBox(18, ry + 3, w - 36, h - ry - 22, rules, rs, kCenter, true, 8);
    // footer
    TextStyle ft;
    ft.size = 10;
    ft.color = RGBA{255, 250, 235, 220};
    Text(w - 14, h - 14, "No. " + std::to_string(c.id), ft, kRight);
}

// Pictures of the in-game tutorial: small diagrams on a parchment panel.
void MockCard(double x, double y, double w, double h, RGBA light, RGBA dark, const std::string& name, int cost) {
    Fill(RoundRect(x, y, w, h, 6), Vertical(y, Lighten(dark, 0.25), y + h, Darken(dark, 0.3)));
    Stroke(RoundRect(x, y, w, h, 6), 1.5, Solid(pal::kGold));
    Fill(RoundRect(x + 4, y + 4, w - 8, h * 0.16, 3), Solid(Hex(0xFBF4E2)));
    Fill(RoundRect(x + 5, y + h * 0.24, w - 10, h * 0.42, 3), Solid(light));
    Fill(RoundRect(x + 5, y + h * 0.7, w - 10, h * 0.25, 3), Solid(Hex(0xFBF4E2)));
    TextStyle st;
    st.size = int(h * 0.13);
    st.bold = true;
    st.color = pal::kInk;
    st.size = FitSize(name, st, int(w - 26), 7);
    TextAt(x + w / 2 + 6, y + 4 + h * 0.08, name, st);
    // In these diagrams a negative cost hides the coin altogether, where CostCoin itself would
    // print "?".
    if (cost >= 0) CostCoin(x + 9, y + 10, 8, cost);
}

void PaintTutorialPicture(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0xA88A4C));
    Panel(1, 1, w - 3, h - 4, 12, SchemeByName("cream"), true);
    TextStyle title;
    title.size = 18;
    title.bold = true;
    title.color = pal::kInk;
    title.edge = RGBA{255, 250, 235, 200};
    Text(w / 2, 8, it.label, title, kCenter);
    Line(w * 0.2, 32, w * 0.8, 32, 1.2, WithAlpha(pal::kGoldDark, 200));
    TextStyle note;
    note.size = 12;
    note.bold = true;
    note.color = Hex(0x8E1E2A);
    // cy is the middle of the area below the title rule at y = 32: its top 36 plus half of the
    // remaining height.
    const double cy = 36 + (h - 44) / 2;
    auto arrow = [&](double x1, double y1, double x2, double y2) {
        Line(x1, y1, x2, y2, 2, Hex(0x8E1E2A));
        // The head is two 9-pixel sides set ±0.45 rad back from the line's direction at its end.
        double a = std::atan2(y2 - y1, x2 - x1);
        Fill(Path{{x2, y2}, {x2 - 9 * std::cos(a - 0.45), y2 - 9 * std::sin(a - 0.45)}, {x2 - 9 * std::cos(a + 0.45), y2 - 9 * std::sin(a + 0.45)}},
             Solid(Hex(0x8E1E2A)));
    };
    // Picture numbers 14–18 have their own diagrams; every other number gets the row of turn
    // phases.
    switch (it.number) {
    case 14:
        MockCard(w / 2 - 45, 42, 90, 124, Hex(0xA8C0F4), Hex(0x1E3478), "カード名", 3);
        arrow(60, 52, w / 2 - 38, 52);
        Text(56, 45, "コスト", note, kRight);
        arrow(w - 66, 52, w / 2 + 30, 52);
        Text(w - 62, 45, "名前", note, kLeft);
        arrow(w - 66, 150, w / 2 + 36, 146);
        Text(w - 62, 143, "効果", note, kLeft);
        break;
    case 15:
        MockCard(40, 56, 70, 96, Hex(0xA8C0F4), Hex(0x1E3478), "カードA", -1);
        MockCard(w - 110, 56, 70, 96, Hex(0xA8C0F4), Hex(0x1E3478), "カードB", -1);
        // Three rings 24 px apart overlap, drawn between the two mock cards.
        for (int k = 0; k < 3; ++k) Stroke(Ellipse(w / 2 - 24 + k * 24, cy + 6, 14, 8), 4, Solid(pal::kGoldDark));
        Text(w / 2, h - 32, "リンクが残っていれば次のカードを使える", note, kCenter);
        break;
    case 16:
        Glow(w / 2, cy, 70, 60, RGBA{255, 230, 150, 160});
        Crown(w / 2, cy - 8, 90, 56, pal::kGoldLight, Hex(0xC08020));
        Text(w / 2, h - 32, "20点で戴冠式、30点で即位", note, kCenter);
        break;
    case 17:
        for (int k = 0; k < 16; ++k) {
            // The 16 rays reach 80 px across and 60 px down, so the burst is an ellipse around the
            // crown.
            double a = 2 * kPi * k / 16;
            Line(w / 2, cy, w / 2 + std::cos(a) * 80, cy + std::sin(a) * 60, 3, RGBA{255, 210, 120, 150});
        }
        Crown(w / 2, cy, 100, 62, pal::kGoldLight, Hex(0xC08020));
        break;
    case 18:
        MiniFigure(w / 2 - 40, cy + 4, 120, Hex(0xF4D060), Hex(0xC8283A), true);
        CostCoin(w / 2 + 60, cy, 24, 6);
        Text(w / 2 + 60, cy + 30, "6コインで擁立", note, kCenter);
        break;
    default: {
        const char* phases[4] = {"メイン", "購入", "片付け", "次の人へ"};
        for (int k = 0; k < 4; ++k) {
            // Each box takes a quarter of w - 40 less 14 px. The 12-pixel arrow, from 1 to 13 px
            // past a box's right edge, fits in that gap; the last box has no arrow.
            double x = 20 + k * (w - 40) / 4.0, bw = (w - 40) / 4.0 - 14;
            Fill(RoundRect(x, cy - 18, bw, 36, 8), Vertical(cy - 18, Hex(0x6A8EE0), cy + 18, Hex(0x1E3478)));
            TextStyle ps;
            ps.size = 13;
            ps.bold = true;
            ps.color = pal::kWhite;
            ps.size = FitSize(phases[k], ps, int(bw - 6), 8);
            TextAt(x + bw / 2, cy, phases[k], ps);
            if (k < 3) arrow(x + bw + 1, cy, x + bw + 13, cy);
        }
        break;
    }
    }
}

}  // namespace

void RegisterCardPainters(PainterTable& t) {
    // These keys are the painter names that look up each function in the table.
    t["card"] = PaintCard;
    t["tutorialpic"] = PaintTutorialPicture;
}

}  // namespace assetgen

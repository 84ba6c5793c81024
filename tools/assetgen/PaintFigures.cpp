// Figures: the princesses' portraits, the campaign's characters and their
// expression overlays. Every figure is built from the same parts (hair,
// dress, head, face, headwear) in the colours of its character.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

enum Hair { kLong = 0, kBob = 1, kTwinTails = 2, kBun = 3, kShort = 4 };
enum Headwear {
    kNone = 0, kTiara = 1, kMaidCap = 2, kWitchHat = 3, kHat = 4, kHelmet = 5,
    kVeil = 6, kRibbon = 7, kWreath = 8, kCirclet = 9, kPlume = 10
};
enum Outfit { kGown = 0, kMaid = 1, kRobe = 2, kArmor = 3, kCoat = 4 };

struct Look {
    RGBA hair, dress, trim, eyes;
    RGBA skin = Hex(0xFBE2CF);
    int hairStyle = kLong;
    int headwear = kTiara;
    int outfit = kGown;
    bool beard = false;
};

Look PrincessLook(int n) {
    Look l;
    switch (n) {
    // Each princess has her own colours, hair and headwear, so that even the
    // head alone (all the opponent plate shows) tells them apart.
    case 1: l = {Hex(0xF4D060), Hex(0xC8283A), Hex(0xFFE38A), Hex(0x3A7AD0)}; l.hairStyle = kLong; l.headwear = kTiara; break;
    case 2: l = {Hex(0xC8C0E0), Hex(0x2E4AA0), Hex(0xE0E8FF), Hex(0x6A4AC0)}; l.hairStyle = kBun; l.headwear = kVeil; break;
    case 3: l = {Hex(0xF49AC0), Hex(0xF0A030), Hex(0xFFF4C0), Hex(0xD04A80)}; l.hairStyle = kTwinTails; l.headwear = kRibbon; break;
    case 4: l = {Hex(0x5AB070), Hex(0x2E7A48), Hex(0xE0F0C0), Hex(0x3A8A40)}; l.hairStyle = kBob; l.headwear = kWreath; break;
    case 5: l = {Hex(0x2A2438), Hex(0x6A3C9A), Hex(0xD8C0FF), Hex(0xA04AD0)}; l.hairStyle = kLong; l.headwear = kCirclet; break;
    case 6: l = {Hex(0xF4F0F8), Hex(0xE07FA8), Hex(0xFFFFFF), Hex(0xD04A70)}; l.hairStyle = kBob; l.headwear = kRibbon; break;
    case 7: l = {Hex(0xC83A2A), Hex(0x2A1A3A), Hex(0xE0B040), Hex(0xE07A20)}; l.hairStyle = kShort; l.headwear = kPlume; break;
    default: l = {Hex(0x303040), Hex(0x303040), Hex(0x505060), Hex(0x303040)}; l.skin = Hex(0x303040); break;
    }
    return l;
}

// The twin's sister (drawn beside the princess of number 6).
Look TwinLook() {
    Look l{Hex(0x2A3A7A), Hex(0x6AB0E8), Hex(0xFFFFFF), Hex(0x3A6AD0)};
    l.hairStyle = kBob;
    l.headwear = kTiara;
    return l;
}

Look CharacterLook(int n) {
    if (n >= 1 && n <= 7) return PrincessLook(n);
    Look l;
    switch (n) {
    case 0: l = {Hex(0x8A5A3A), Hex(0x2A2A34), Hex(0xFFFFFF), Hex(0x8A5A2A)}; l.hairStyle = kBob; l.headwear = kMaidCap; l.outfit = kMaid; break;
    case 8: l = {Hex(0xB8B8C0), Hex(0x3A2A4A), Hex(0xE0C060), Hex(0x4A4A60)}; l.hairStyle = kShort; l.headwear = kNone; l.outfit = kRobe; l.beard = true; break;
    case 9: l = {Hex(0x5A4030), Hex(0x9AA4B8), Hex(0x2A4AA0), Hex(0x3A5A80)}; l.hairStyle = kShort; l.headwear = kNone; l.outfit = kArmor; break;
    case 10: l = {Hex(0xA06A3A), Hex(0x3A7A4A), Hex(0xE8C070), Hex(0x5A7A3A)}; l.hairStyle = kShort; l.headwear = kHat; l.outfit = kCoat; break;
    case 11: l = {Hex(0x6A2A8A), Hex(0x3A1A5A), Hex(0xC090F0), Hex(0xA040C0)}; l.hairStyle = kLong; l.headwear = kWitchHat; l.outfit = kRobe; break;
    default: l = {Hex(0xE8C890), Hex(0x8A2A6A), Hex(0xF0D0F0), Hex(0x8A3A8A)}; l.hairStyle = kBun; l.headwear = kTiara; l.outfit = kGown; break;
    }
    return l;
}

// Eyes, brows and mouth. expression: 0 calm, 1 happy, 2 troubled.
void Face(double cx, double cy, double r, const Look& l, int expression) {
    const double ex = r * 0.36, ey = cy + r * 0.12, ew = r * 0.2, eh = r * 0.26;
    if (r < 8) {
        // too small for eyes with whites and lashes: two dark eyes and blush
        for (int side = -1; side <= 1; side += 2) {
            const double x = cx + side * ex;
            Fill(Ellipse(x, ey + eh * 0.1, ew * 0.55, eh * 0.7), Solid(Darken(l.eyes, 0.55)));
            Fill(Ellipse(x + side * r * 0.12, ey + eh * 1.1, ew * 0.8, eh * 0.3), Solid(RGBA{255, 120, 140, 70}));
        }
        return;
    }
    for (int side = -1; side <= 1; side += 2) {
        const double x = cx + side * ex;
        if (expression == 1) {
            Stroke(Path{{x - ew, ey + eh * 0.2}, {x, ey - eh * 0.45}, {x + ew, ey + eh * 0.2}}, std::max(1.5, r * 0.07),
                   Solid(Hex(0x2A1A20)), false);
        } else {
            Fill(Ellipse(x, ey, ew, eh), Solid(pal::kWhite));
            Fill(Ellipse(x, ey + eh * 0.1, ew * 0.82, eh * 0.85), Vertical(ey - eh, Darken(l.eyes, 0.35), ey + eh, Lighten(l.eyes, 0.35)), 2);
            Fill(Ellipse(x, ey + eh * 0.15, ew * 0.38, eh * 0.42), Solid(Hex(0x141018)));
            Fill(Ellipse(x - ew * 0.3, ey - eh * 0.3, ew * 0.28, eh * 0.22), Solid(pal::kWhite));
            Stroke(Path{{x - ew * 1.15, ey - eh * 0.55}, {x, ey - eh * 1.05}, {x + ew * 1.15, ey - eh * 0.55}}, std::max(1.5, r * 0.06),
                   Solid(Hex(0x2A1A20)), false);
        }
        // brows
        const double by = ey - eh * (expression == 2 ? 1.5 : 1.6);
        const double tilt = expression == 2 ? -side * r * 0.07 : 0;
        Line(x - ew * 0.9, by + tilt, x + ew * 0.9, by - tilt, std::max(1.0, r * 0.04), WithAlpha(Darken(l.hair, 0.4), 220));
        // blush
        Fill(Ellipse(x + side * r * 0.12, ey + eh * 1.1, ew * 0.8, eh * 0.3), Solid(RGBA{255, 120, 140, 70}));
    }
    const double my = cy + r * 0.6;
    if (expression == 1) {
        Path m{{cx - r * 0.14, my - r * 0.04}, {cx + r * 0.14, my - r * 0.04}, {cx, my + r * 0.12}};
        Fill(m, Solid(Hex(0xC84A5A)));
    } else if (expression == 2) {
        Fill(Ellipse(cx, my, r * 0.06, r * 0.08), Solid(Hex(0xA83A4A)));
    } else {
        Stroke(Path{{cx - r * 0.1, my - r * 0.02}, {cx, my + r * 0.04}, {cx + r * 0.1, my - r * 0.02}}, std::max(1.0, r * 0.04),
               Solid(Hex(0xA83A4A)), false);
    }
}

// One figure: head of radius r centred on (cx, hy), body down to `bottom`.
void Figure(double cx, double hy, double r, double bottom, const Look& l, bool face, int expression) {
    const double shoulderY = hy + r * 1.45, waistY = hy + r * 3.1;
    const RGBA hairDark = Darken(l.hair, 0.3);
    // hair behind
    if (l.hairStyle == kLong) {
        Fill(RoundRect(cx - r * 1.2, hy - r * 0.9, r * 2.4, std::min(bottom - hy, r * 4.2), r * 0.9), Vertical(hy, l.hair, hy + r * 4, hairDark));
    } else if (l.hairStyle == kTwinTails) {
        for (int side = -1; side <= 1; side += 2)
            Fill(Ellipse(cx + side * r * 1.25, hy + r * 1.3, r * 0.45, r * 1.6), Vertical(hy, l.hair, hy + r * 3, hairDark));
    } else if (l.hairStyle == kBob) {
        Fill(RoundRect(cx - r * 1.18, hy - r * 0.9, r * 2.36, r * 2.2, r * 0.8), Vertical(hy, l.hair, hy + r * 1.4, hairDark));
    } else if (l.hairStyle == kBun) {
        Fill(Ellipse(cx, hy - r * 1.05, r * 0.55, r * 0.45), Vertical(hy - r * 1.5, l.hair, hy - r * 0.6, hairDark));
        Fill(RoundRect(cx - r * 1.1, hy - r * 0.9, r * 2.2, r * 1.9, r * 0.8), Vertical(hy, l.hair, hy + r * 1.2, hairDark));
    }
    if (l.headwear == kWitchHat) {
        // the cape-like hat brim falls behind the shoulders
    }
    // dress: a bell from the shoulders to the hem
    Path bell;
    const double hem = bottom, hw = std::min(r * 2.9, (bottom - shoulderY) * 0.75);
    bell.push_back({cx - r * 0.85, shoulderY});
    bell.push_back({cx + r * 0.85, shoulderY});
    bell.push_back({cx + r * 0.75, waistY});
    for (int i = 0; i <= 16; ++i) {
        double t = double(i) / 16;
        double x = cx + hw - 2 * hw * t;
        bell.push_back({x, hem - std::sin(t * kPi) * r * 0.15});
    }
    bell.push_back({cx - r * 0.75, waistY});
    RGBA dress = l.dress;
    if (l.outfit == kArmor) dress = Hex(0x2A4AA0);
    FillAround(bell, Pt{cx, (waistY + hem) / 2}, Vertical(shoulderY, Lighten(dress, 0.15), hem, Darken(dress, 0.35)), 2);
    // folds
    for (int k = -2; k <= 2; ++k)
        Line(cx + k * hw * 0.28 * 0.4, waistY + r * 0.3, cx + k * hw * 0.32, hem - r * 0.2, std::max(1.0, r * 0.04), WithAlpha(Darken(dress, 0.4), 90));
    Stroke(Path{{cx - hw, hem - 1}, {cx + hw, hem - 1}}, std::max(2.0, r * 0.1), Solid(l.trim), false);
    // bodice and outfit details
    if (l.outfit == kArmor) {
        Fill(RoundRect(cx - r * 0.95, shoulderY - r * 0.1, r * 1.9, waistY - shoulderY + r * 0.3, r * 0.35),
             Horizontal(cx - r, Hex(0x7A8498), cx + r, Hex(0xE0E6F0)));
        for (int side = -1; side <= 1; side += 2) Fill(Ellipse(cx + side * r * 0.95, shoulderY + r * 0.1, r * 0.45, r * 0.32), Solid(Hex(0xB0B8C8)));
        Fill(Star(cx, shoulderY + r * 0.8, r * 0.3, r * 0.12, 4), Solid(pal::kGold));
    } else {
        RGBA bod = l.outfit == kMaid ? Hex(0x2A2A34) : Darken(l.dress, 0.1);
        Fill(RoundRect(cx - r * 0.8, shoulderY - r * 0.05, r * 1.6, waistY - shoulderY + r * 0.2, r * 0.3), Vertical(shoulderY, Lighten(bod, 0.1), waistY, bod));
        for (int side = -1; side <= 1; side += 2)
            Fill(Ellipse(cx + side * r * 0.95, shoulderY + r * 0.2, r * 0.45, r * 0.38), Vertical(shoulderY - r * 0.2, Lighten(l.dress, 0.3), shoulderY + r * 0.6, l.dress));
        if (l.outfit == kMaid) {
            Fill(RoundRect(cx - r * 0.65, waistY - r * 0.2, r * 1.3, (hem - waistY) * 0.8, r * 0.25), Solid(Hex(0xFAFAFA)));
            Stroke(RoundRect(cx - r * 0.65, waistY - r * 0.2, r * 1.3, (hem - waistY) * 0.8, r * 0.25), 1.5, Solid(Hex(0xC8C8D0)));
            Fill(Path{{cx - r * 0.4, shoulderY}, {cx + r * 0.4, shoulderY}, {cx, shoulderY + r * 0.5}}, Solid(pal::kWhite));
        } else if (l.outfit == kCoat) {
            Line(cx, shoulderY, cx, hem, std::max(2.0, r * 0.08), Darken(l.dress, 0.5));
            for (int k = 0; k < 4; ++k) Fill(Ellipse(cx + r * 0.15, shoulderY + r * 0.4 + k * r * 0.5, r * 0.07, r * 0.07), Solid(pal::kGold));
        } else {
            Fill(Path{{cx - r * 0.55, shoulderY}, {cx + r * 0.55, shoulderY}, {cx, shoulderY + r * 0.9}}, Solid(l.trim));
        }
        Fill(RectPath(cx - r * 0.78, waistY - r * 0.12, r * 1.56, r * 0.22), Solid(l.trim), 1, true);
    }
    // arms and hands
    for (int side = -1; side <= 1; side += 2) {
        Path arm = RoundRect(cx + side * r * 1.05 - r * 0.2, shoulderY + r * 0.3, r * 0.4, r * 1.8, r * 0.2);
        arm = Rotate(arm, cx + side * r * 1.05, shoulderY + r * 0.3, -side * 0.18);
        Fill(arm, Vertical(shoulderY, Lighten(l.outfit == kArmor ? Hex(0xB0B8C8) : l.dress, 0.1), shoulderY + r * 2, Darken(l.dress, 0.2)));
        Fill(Ellipse(cx + side * r * 0.78, shoulderY + r * 2.1, r * 0.22, r * 0.2), Solid(l.skin));
    }
    // neck and head
    Fill(RectPath(cx - r * 0.22, hy + r * 0.8, r * 0.44, r * 0.7), Solid(Darken(l.skin, 0.08)), 1, true);
    Fill(Ellipse(cx, hy, r * 0.98, r * 1.05), Radial(cx, hy + r * 0.2, r * 1.1, l.skin, Darken(l.skin, 0.08)), 3);
    // fringe: a cap over the top of the head and a row of locks
    Path cap;
    for (int i = 0; i <= 24; ++i) {
        double a = kPi + kPi * i / 24;
        cap.push_back({cx + std::cos(a) * r * 1.08, hy - r * 0.05 + std::sin(a) * r * 1.12});
    }
    if (l.hairStyle != kShort || true) Fill(cap, Vertical(hy - r * 1.1, Lighten(l.hair, 0.15), hy, l.hair));
    const int locks = 5;
    for (int k = 0; k < locks; ++k) {
        double x0 = cx - r * 1.0 + k * (2.0 * r / locks), x1 = x0 + 2.0 * r / locks;
        double tip = hy + r * (k == 0 || k == locks - 1 ? 0.55 : 0.1 + 0.12 * (k % 2));
        Fill(Path{{x0, hy - r * 0.1}, {x1, hy - r * 0.1}, {(x0 + x1) / 2 + r * 0.06, tip}}, Solid(l.hair));
    }
    // side locks beside the face
    if (l.hairStyle == kLong || l.hairStyle == kBob || l.hairStyle == kTwinTails || l.hairStyle == kBun) {
        for (int side = -1; side <= 1; side += 2)
            Fill(RoundRect(cx + side * r * 0.98 - r * 0.16, hy - r * 0.3, r * 0.32, r * 1.3, r * 0.16), Vertical(hy, l.hair, hy + r, hairDark));
    }
    // shine on the hair
    Stroke(Path{{cx - r * 0.6, hy - r * 0.7}, {cx - r * 0.2, hy - r * 0.88}, {cx + r * 0.2, hy - r * 0.85}}, std::max(1.5, r * 0.07),
           Solid(RGBA{255, 255, 255, 90}), false);
    if (l.beard) Fill(Path{{cx - r * 0.6, hy + r * 0.4}, {cx + r * 0.6, hy + r * 0.4}, {cx, hy + r * 1.6}}, Solid(l.hair));
    if (face) Face(cx, hy, r, l, expression);
    // headwear
    switch (l.headwear) {
    case kTiara: Crown(cx, hy - r * 1.0, r * 0.9, r * 0.5, pal::kGoldLight, Hex(0xC08020)); break;
    case kMaidCap:
        Fill(RoundRect(cx - r * 0.8, hy - r * 1.12, r * 1.6, r * 0.34, r * 0.17), Solid(pal::kWhite));
        for (int k = 0; k < 6; ++k) Fill(Ellipse(cx - r * 0.7 + k * r * 0.28, hy - r * 1.14, r * 0.13, r * 0.1), Solid(pal::kWhite));
        break;
    case kWitchHat:
        Fill(Ellipse(cx, hy - r * 0.75, r * 1.7, r * 0.32), Solid(Darken(l.dress, 0.2)));
        Fill(Path{{cx - r * 0.8, hy - r * 0.8}, {cx + r * 0.3, hy - r * 2.9}, {cx + r * 0.8, hy - r * 0.8}}, Vertical(hy - r * 3, l.dress, hy - r, Darken(l.dress, 0.3)));
        Fill(RectPath(cx - r * 0.78, hy - r * 1.05, r * 1.56, r * 0.2), Solid(l.trim), 1, true);
        break;
    case kHat:
        Fill(Ellipse(cx, hy - r * 0.85, r * 1.4, r * 0.25), Solid(Hex(0x5A3A1E)));
        Fill(RoundRect(cx - r * 0.75, hy - r * 1.6, r * 1.5, r * 0.8, r * 0.2), Solid(Hex(0x6A4A2A)));
        Fill(RectPath(cx - r * 0.75, hy - r * 1.0, r * 1.5, r * 0.14), Solid(l.trim), 1, true);
        break;
    case kVeil:
        // a sheer veil falling from a small tiara to the shoulders
        for (int side = -1; side <= 1; side += 2)
            Fill(Path{{cx + side * r * 0.5, hy - r * 1.0}, {cx + side * r * 1.35, hy - r * 0.2}, {cx + side * r * 1.5, hy + r * 1.6},
                      {cx + side * r * 1.05, hy + r * 1.5}, {cx + side * r * 0.95, hy - r * 0.3}},
                 Vertical(hy - r, RGBA{255, 255, 255, 190}, hy + r * 1.6, RGBA{235, 240, 255, 60}));
        Crown(cx, hy - r * 1.0, r * 0.6, r * 0.34, pal::kGoldLight, Hex(0xC08020));
        break;
    case kRibbon:
        // a big bow on top of the head
        for (int side = -1; side <= 1; side += 2)
            Fill(Path{{cx, hy - r * 1.05}, {cx + side * r * 0.85, hy - r * 1.55}, {cx + side * r * 0.95, hy - r * 0.75}},
                 Vertical(hy - r * 1.6, Lighten(l.eyes, 0.35), hy - r * 0.7, l.eyes));
        Fill(Ellipse(cx, hy - r * 1.07, r * 0.2, r * 0.18), Solid(Darken(l.eyes, 0.15)));
        break;
    case kWreath:
        // a circlet of leaves with small flowers
        for (int k = 0; k < 9; ++k) {
            const double a = kPi * (1.1 + 0.8 * k / 8.0);
            const double x = cx + std::cos(a) * r * 0.98, y = hy - r * 0.2 + std::sin(a) * r * 0.85;
            Fill(Rotate(Ellipse(x, y, r * 0.2, r * 0.1), x, y, a + kPi / 2), Solid(Hex(k % 2 ? 0x3A9A4A : 0x6AC060)));
        }
        for (int k = 0; k < 3; ++k) {
            const double a = kPi * (1.25 + 0.25 * k);
            const double x = cx + std::cos(a) * r * 0.98, y = hy - r * 0.2 + std::sin(a) * r * 0.85;
            Fill(Star(x, y, r * 0.17, r * 0.08, 5), Solid(k == 1 ? pal::kWhite : Hex(0xFFD860)));
        }
        break;
    case kCirclet:
        // a thin gold band across the brow with a violet gem
        Stroke(Path{{cx - r * 0.98, hy - r * 0.2}, {cx - r * 0.5, hy - r * 0.5}, {cx, hy - r * 0.58}, {cx + r * 0.5, hy - r * 0.5},
                    {cx + r * 0.98, hy - r * 0.2}},
               std::max(1.5, r * 0.09), Solid(pal::kGold), false);
        Jewel(cx, hy - r * 0.58, r * 0.16, l.eyes);
        break;
    case kPlume:
        // a small hat tilted to one side with a long feather
        Fill(Rotate(Ellipse(cx + r * 0.3, hy - r * 0.95, r * 0.95, r * 0.22), cx + r * 0.3, hy - r * 0.95, 0.15), Solid(Darken(l.dress, 0.1)));
        Fill(Rotate(RoundRect(cx - r * 0.25, hy - r * 1.55, r * 1.1, r * 0.6, r * 0.2), cx + r * 0.3, hy - r * 1.2, 0.15),
             Vertical(hy - r * 1.6, Lighten(l.dress, 0.25), hy - r * 0.9, l.dress));
        Fill(Rotate(Ellipse(cx + r * 1.05, hy - r * 1.5, r * 0.75, r * 0.17), cx + r * 1.05, hy - r * 1.5, -0.4),
             Horizontal(cx + r * 0.35, pal::kWhite, cx + r * 1.8, l.trim));
        break;
    default: break;
    }
}

// The princess's initial in a gold medallion.
void Medallion(double cx, double cy, double r, const std::string& initial, RGBA c) {
    Fill(Ellipse(cx, cy + 1.5, r, r), Solid(RGBA{0, 0, 0, 80}));
    Fill(Ellipse(cx, cy, r, r), Radial(cx, cy - r * 0.3, r * 1.2, pal::kGoldLight, pal::kGoldDark), 3);
    Fill(Ellipse(cx, cy, r * 0.8, r * 0.8), Vertical(cy - r, Lighten(c, 0.2), cy + r, Darken(c, 0.35)), 2);
    TextStyle st;
    st.size = int(r * 1.15);
    st.bold = true;
    st.color = pal::kWhite;
    st.edge = Darken(c, 0.7);
    st.edgeSize = 2;
    TextAt(cx, cy, initial, st);
}

// ---- painters ---------------------------------------------------------------------

void PaintPortrait(const CatalogItem& it, const PaintContext&) {
    const std::string kind = Arg(it, 0, "full");
    const int n = std::clamp(it.number >= 0 ? it.number : std::atoi(Arg(it, 1, "0").c_str()), 0, 7);
    const double w = it.width, h = it.height;
    const Look l = PrincessLook(n);
    const bool twins = n == 6;
    Matte(it, Darken(l.dress, 0.5));
    if (kind == "full") {
        // an oval frame with the bust and the name plate
        Fill(RoundRect(2, 2, w - 4, h - 4, 20), Vertical(0, Lighten(l.dress, 0.55), h, Darken(l.dress, 0.3)), 1, true);
        Glow(w / 2, h * 0.4, w * 0.5, h * 0.35, RGBA{255, 255, 255, 90});
        Clip(6, 6, int(w) - 6, int(h) - 6);
        if (n == 0) {
            Figure(w / 2, h * 0.36, w * 0.17, h * 1.05, l, false, 0);
            TextStyle q;
            q.size = int(w * 0.3);
            q.bold = true;
            q.color = pal::kWhite;
            q.edge = Hex(0x202030);
            q.edgeSize = 3;
            TextAt(w / 2, h * 0.4, "？", q);
        } else if (twins) {
            Figure(w * 0.33, h * 0.36, w * 0.13, h * 1.05, l, true, 1);
            Figure(w * 0.67, h * 0.38, w * 0.13, h * 1.05, TwinLook(), true, 0);
        } else {
            Figure(w / 2, h * 0.36, w * 0.18, h * 1.05, l, true, 0);
        }
        NoClip();
        GoldFrame(2, 2, w - 4, h - 4, 20, 6);
        TextStyle st;
        st.size = int(w * 0.1);
        st.bold = true;
        st.color = pal::kWhite;
        st.bottom = pal::kGoldLight;
        st.edge = Darken(l.dress, 0.7);
        st.edgeSize = 2;
        const double ph = st.size * 1.5;
        Fill(RoundRect(w * 0.1, h - ph - 14, w * 0.8, ph, ph / 2), Vertical(h - ph - 14, Darken(l.dress, 0.1), h - 14, Darken(l.dress, 0.5)));
        Stroke(RoundRect(w * 0.1, h - ph - 14, w * 0.8, ph, ph / 2), 2, Solid(pal::kGold));
        st.size = FitSize(it.label, st, int(w * 0.74), 8);
        TextAt(w / 2, h - ph / 2 - 14, it.label, st);
        if (n > 0) {
            std::vector<std::string> chars = SplitChars(it.label);
            if (!chars.empty()) Medallion(w * 0.15, w * 0.15, w * 0.09, chars[0], l.dress);
        }
        return;
    }
    if (kind == "small") {
        // The opponent plate shows this picture through a window 56 pixels wide
        // left of its deck column, and only its top 63 rows: a head-and-shoulders
        // portrait on the princess's colour in that corner; the rest of the
        // picture slides in from behind the column.
        Fill(RoundRect(0, 0, w, h, 6), Vertical(0, Lighten(l.dress, 0.5), 70, Darken(l.dress, 0.2)), 1, true);
        Glow(28, 30, 34, 30, RGBA{255, 255, 255, 90});
        Clip(0, 0, int(w), int(h));
        if (n == 0) {
            Figure(28, 36, 17, h + 40, l, false, 0);
        } else if (twins) {
            Figure(42, 40, 12, h + 40, TwinLook(), true, 0);
            Figure(18, 38, 12, h + 40, l, true, 1);
        } else {
            Figure(28, 36, 17, h + 40, l, true, 0);
        }
        NoClip();
        Stroke(RoundRect(0.5, 0.5, w - 1, h - 1, 6), 1, Solid(WithAlpha(Darken(l.dress, 0.5), 200)));
        return;
    }
    // large transparent figure of the princess field: the head sits high, above
    // the princess card that the field draws over the chest
    const double r = twins ? w * 0.08 : w * 0.15;
    const double hy = h * 0.125;
    Glow(w / 2, hy + r * 2, w * 0.5, h * 0.45, WithAlpha(Lighten(l.dress, 0.6), 70));
    if (n == 0) {
        Figure(w / 2, hy, r, h - 2, l, false, 0);
    } else if (twins) {
        // both heads stay on screen: the picture's left part lies off the edge
        Figure(w / 2 + 2, hy + r * 0.15, r, h - 2, TwinLook(), true, 0);
        Figure(w / 2 - 92, hy, r, h - 2, l, true, 1);
    } else {
        Figure(w / 2, hy, r, h - 2, l, true, 0);
    }
}

void PaintCharacter(const CatalogItem& it, const PaintContext&) {
    // Standalone pictures name their character in the style ("character:0")
    // and show a face; the campaign's characters take it from their number
    // and leave the face to the expression overlay.
    const bool standalone = !it.args.empty() && !it.args[0].empty();
    const int n = standalone ? std::atoi(it.args[0].c_str()) : std::max(0, it.number);
    const bool icon = Arg(it, 1, "") == "icon";
    const double w = it.width, h = it.height;
    const Look l = CharacterLook(n);
    Matte(it, Darken(l.dress, 0.5));
    if (icon) {
        Fill(Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2), Radial(w / 2, h / 2, w / 2, Hex(0xE8F0FF), Hex(0x8AA0D8)), 4);
        Clip(0, 0, int(w), int(h));
        Figure(w / 2, h * 0.42, w * 0.22, h * 1.6, l, true, 1);
        NoClip();
        Stroke(Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2), 3, Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
        return;
    }
    // campaign characters: the head centre is 140 px above the picture centre
    const double r = standalone ? w * 0.17 : 42;
    // (the tutorial guide leaves room above her head for the exclamation
    // mark drawn at its top left)
    const double hy = standalone ? h * 0.3 : h / 2 - 140;
    Figure(w / 2, hy, r, h - 4, l, standalone, standalone ? 1 : 0);
    if (n == 6 && !standalone) {
        // the twin stands slightly behind
    }
}

void PaintFace(const CatalogItem& it, const PaintContext&) {
    const int i = std::max(0, it.number);
    const int who = std::min(12, i / 3), expression = i % 3;
    const Look l = CharacterLook(who);
    Matte(it, Hex(0x2A1A20));
    // drawn over a head of radius 42 centred in the picture
    Face(it.width / 2.0, it.height / 2.0, 42, l, expression);
}

}  // namespace

void PrincessBust(double cx, double cy, double s, int n) {
    n = std::clamp(n, 1, 7);
    Clip(int(cx - s / 2), int(cy - s / 2), int(cx + s / 2 + 1), int(cy + s / 2 + 1));
    const double bottom = cy + s * 0.6;
    if (n == 6) {
        const double r = s * 0.13;
        Figure(cx + s * 0.19, cy - s * 0.13, r, bottom, TwinLook(), true, 0);
        Figure(cx - s * 0.19, cy - s * 0.15, r, bottom, PrincessLook(6), true, 1);
    } else {
        Figure(cx, cy - s * 0.12, s * 0.17, bottom, PrincessLook(n), true, 0);
    }
    NoClip();
}

void RegisterFigurePainters(PainterTable& t) {
    t["portrait"] = PaintPortrait;
    t["character"] = PaintCharacter;
    t["face"] = PaintFace;
}

}  // namespace assetgen

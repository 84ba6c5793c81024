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

enum Hair { kLong = 0, kBob = 1, kTwinTails = 2, kBun = 3, kShort = 4, kCropped = 5 };
enum Headwear {
    kNone = 0, kTiara = 1, kMaidCap = 2, kWitchHat = 3, kHat = 4, kHelmet = 5,
    kVeil = 6, kRibbon = 7, kWreath = 8, kCirclet = 9, kPlume = 10, kCap = 11, kBrimHat = 12
};
enum Outfit { kGown = 0, kMaid = 1, kRobe = 2, kArmor = 3, kCoat = 4, kCloak = 5 };

struct Look {
    RGBA hair, dress, trim, eyes;
    RGBA skin = Hex(0xFBE2CF);
    int hairStyle = kLong;
    int headwear = kTiara;
    int outfit = kGown;
    bool beard = false;
    // expression overlays: men get plainer eyes, heavy lids narrow the eyes
    // (age or a shrewd look)
    bool man = false;
    double lids = 0;
    double skirt = 2.9;  // half width of the hem, in head radii at most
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

// Mopsy, the maid who tells the story and guides the tutorial.
Look MaidLook() {
    Look l{Hex(0x8A5A3A), Hex(0x2A2A34), Hex(0xFFFFFF), Hex(0x8A5A2A)};
    l.hairStyle = kBob;
    l.headwear = kMaidCap;
    l.outfit = kMaid;
    return l;
}

// The campaign's cast by the character id of the scripts.
Look CampaignLook(int id) {
    if (id >= 1 && id <= 6) return PrincessLook(id);
    if (id == 7 || id == 8) return PrincessLook(7);  // 7 is a spare drawn like Sorel
    if (id == 9) return MaidLook();
    // the characters outside the princesses' court
    struct Row {
        int id;
        std::uint32_t hair, dress, trim, eyes, skin;
        int hairStyle, headwear, outfit;
        bool beard, man;
        double lids;
    };
    static const Row kRows[] = {
        // the hooded stranger: a grey-brown cloak, the face in shadow
        {0, 0x2A2420, 0x6E6052, 0x4A3C30, 0x303030, 0xFBE2CF, kShort, kNone, kCloak, false, false, 0},
        // the old chancellor: white beard, wine-red robe, velvet cap, heavy lids
        {10, 0xE4E2DE, 0x6A1E34, 0xE2B84A, 0x4A5A70, 0xF2D6C2, kCropped, kCap, kRobe, true, true, 0.35},
        // the knight commander: short dark hair, steel and a blue tabard
        {11, 0x4A3424, 0x2A4AA0, 0xE2B84A, 0x3A5A80, 0xF4D4BC, kCropped, kNone, kArmor, false, true, 0},
        // the merchant guild mistress: coat and hat, a sharp eye
        {12, 0x9A3E22, 0x1E5A5E, 0xE2B84A, 0xB07A20, 0xFBE2CF, kBun, kBrimHat, kCoat, false, false, 0.25},
    };
    const Row* row = &kRows[3];
    for (const Row& r : kRows)
        if (r.id == id) row = &r;
    Look l{Hex(row->hair), Hex(row->dress), Hex(row->trim), Hex(row->eyes)};
    l.skin = Hex(row->skin);
    l.hairStyle = row->hairStyle;
    l.headwear = row->headwear;
    l.outfit = row->outfit;
    l.beard = row->beard;
    l.man = row->man;
    l.lids = row->lids;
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

// The hooded stranger: a long cloak and a deep hood whose opening is all
// shadow; only the chin catches a little light.
void HoodedFigure(double cx, double hy, double r, double bottom, const Look& l) {
    const double shoulderY = hy + r * 1.45;
    const RGBA cloth = l.dress, dark = Darken(l.dress, 0.5);
    Path cloak{{cx - r * 0.9, hy + r * 0.7}, {cx + r * 0.9, hy + r * 0.7}, {cx + r * 1.55, shoulderY + r * 0.35},
               {cx + r * 2.5, bottom}, {cx - r * 2.5, bottom}, {cx - r * 1.55, shoulderY + r * 0.35}};
    FillAround(cloak, Pt{cx, (shoulderY + bottom) / 2}, Vertical(hy, Lighten(cloth, 0.1), bottom, Darken(cloth, 0.45)), 2);
    for (int k = -3; k <= 3; ++k)
        if (k != 0)
            Line(cx + k * r * 0.35, shoulderY + r * 0.9, cx + k * r * 0.72, bottom - r * 0.15, std::max(1.0, r * 0.05), WithAlpha(dark, 110));
    Line(cx, hy + r * 1.6, cx, bottom, std::max(1.5, r * 0.05), dark);
    Stroke(Path{{cx - r * 2.5, bottom - 1}, {cx + r * 2.5, bottom - 1}}, std::max(2.0, r * 0.08), Solid(l.trim), false);
    // a traveller's satchel strap across the chest
    Line(cx - r * 1.2, shoulderY + r * 0.1, cx + r * 1.1, shoulderY + r * 2.6, std::max(2.0, r * 0.16), Hex(0x4A3424));
    Line(cx - r * 1.2, shoulderY + r * 0.1, cx + r * 1.1, shoulderY + r * 2.6, std::max(1.0, r * 0.04), Hex(0x7A5A3C));
    Fill(RoundRect(cx + r * 0.75, shoulderY + r * 2.3, r * 0.85, r * 0.7, r * 0.15), Vertical(shoulderY + r * 2.3, Hex(0x6A4A30), shoulderY + r * 3.0, Hex(0x3A2818)));
    Fill(RoundRect(cx + r * 0.75, shoulderY + r * 2.3, r * 0.85, r * 0.3, r * 0.12), Solid(Hex(0x7A5A3C)));
    // the hood: its back, the peak, the shadowed opening and the rim
    const Paint hoodPaint = Vertical(hy - r * 1.5, Lighten(cloth, 0.15), hy + r * 1.3, Darken(cloth, 0.2));
    Fill(Ellipse(cx, hy + r * 0.05, r * 1.32, r * 1.38), hoodPaint, 3);
    Fill(Path{{cx - r * 0.6, hy - r * 1.1}, {cx + r * 0.15, hy - r * 1.72}, {cx + r * 0.6, hy - r * 1.1}}, hoodPaint);
    Fill(Ellipse(cx, hy + r * 0.12, r * 0.84, r * 0.98),
         VerticalStops(hy - r * 0.86, hy + r * 1.1, {{0, Hex(0x060505)}, {0.55, Hex(0x120E0C)}, {1, Hex(0x5A463C)}}), 4);
    Stroke(Ellipse(cx, hy + r * 0.12, r * 0.88, r * 1.02), std::max(2.0, r * 0.1), Vertical(hy - r, Lighten(cloth, 0.3), hy + r, cloth));
    Fill(Ellipse(cx, hy + r * 1.5, r * 0.14, r * 0.14), Radial(cx - r * 0.04, hy + r * 1.46, r * 0.18, pal::kGoldLight, pal::kGoldDark), 2);
}

// The knight's cape, falling behind him from the shoulders.
void Cape(double cx, double shoulderY, double r, double bottom) {
    Path cape{{cx - r * 0.9, shoulderY - r * 0.15}, {cx + r * 0.9, shoulderY - r * 0.15}, {cx + r * 1.95, bottom - r * 0.5},
              {cx + r * 1.0, bottom - r * 0.2}, {cx, bottom - r * 0.35}, {cx - r * 1.0, bottom - r * 0.2}, {cx - r * 1.95, bottom - r * 0.5}};
    FillAround(cape, Pt{cx, (shoulderY + bottom) / 2}, Vertical(shoulderY, Hex(0xB02A34), bottom, Hex(0x4A0E16)), 2);
}

// The knight's legs: steel greaves with knee cops, boots, a tabard over the
// thighs and a sword at the hip.
void KnightLegs(double cx, double waistY, double r, double bottom, const Look& l) {
    const RGBA steel = Hex(0xC4CCD8), steelDark = Hex(0x687286);
    const double knee = waistY + (bottom - waistY) * 0.5;
    for (int side = -1; side <= 1; side += 2) {
        const double x = cx + side * r * 0.4;
        Fill(RoundRect(x - r * 0.28, waistY, r * 0.56, bottom - waistY - r * 0.3, r * 0.2), Horizontal(x - r * 0.28, steelDark, x + r * 0.28, steel));
        Fill(Ellipse(x, knee, r * 0.33, r * 0.25), Radial(x - r * 0.1, knee - r * 0.08, r * 0.4, Lighten(steel, 0.5), steelDark), 2);
        Fill(RoundRect(x - r * 0.34 + side * r * 0.06, bottom - r * 0.6, r * 0.68, r * 0.58, r * 0.2), Vertical(bottom - r * 0.6, Hex(0x5A3A24), bottom, Hex(0x24160C)));
    }
    // the scabbard hangs at the left hip, the hilt above the belt
    const double sx = cx - r * 1.05;
    Fill(Rotate(RoundRect(sx - r * 0.1, waistY, r * 0.2, r * 3.2, r * 0.1), sx, waistY, 0.12), Vertical(waistY, Hex(0x3A2A30), waistY + r * 3.2, Hex(0x1A1218)));
    Line(sx + r * 0.02, waistY - r * 0.55, sx, waistY + r * 0.05, std::max(2.0, r * 0.1), Hex(0x4A3020));
    Line(sx - r * 0.28, waistY + r * 0.02, sx + r * 0.28, waistY - r * 0.04, std::max(2.0, r * 0.1), pal::kGold);
    Fill(Ellipse(sx + r * 0.03, waistY - r * 0.6, r * 0.1, r * 0.1), Solid(pal::kGold));
    const double tb = waistY + (bottom - waistY) * 0.4;
    Path tab{{cx - r * 0.78, waistY - r * 0.1}, {cx + r * 0.78, waistY - r * 0.1}, {cx + r * 0.62, tb}, {cx, tb + r * 0.35}, {cx - r * 0.62, tb}};
    FillAround(tab, Pt{cx, (waistY + tb) / 2}, Vertical(waistY, Lighten(l.dress, 0.1), tb, Darken(l.dress, 0.35)));
    Stroke(tab, std::max(1.5, r * 0.07), Solid(l.trim));
    Fill(Star(cx, (waistY + tb) / 2 + r * 0.1, r * 0.34, r * 0.13, 4), Solid(l.trim));
}

// Fills the part of the ellipse above the line y = cut (a heavy upper lid).
void FillAbove(double cx, double cy, double rx, double ry, double cut, RGBA c) {
    Path p;
    const int n = 48;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        const Pt q0{cx + std::cos(a0) * rx, cy + std::sin(a0) * ry}, q1{cx + std::cos(a1) * rx, cy + std::sin(a1) * ry};
        if (q0.y <= cut) p.push_back(q0);
        if ((q0.y <= cut) != (q1.y <= cut)) {
            const double t = (cut - q0.y) / (q1.y - q0.y);
            p.push_back({q0.x + (q1.x - q0.x) * t, cut});
        }
    }
    if (p.size() >= 3) Fill(p, Solid(c));
}

// One figure: head of radius r centred on (cx, hy), body down to `bottom`.
void Figure(double cx, double hy, double r, double bottom, const Look& l, bool face, int expression) {
    if (l.outfit == kCloak) {
        HoodedFigure(cx, hy, r, bottom, l);
        return;
    }
    const double shoulderY = hy + r * 1.45, waistY = hy + r * 3.1;
    const RGBA hairDark = Darken(l.hair, 0.3);
    if (l.outfit == kArmor) Cape(cx, shoulderY, r, bottom);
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
    // the lower body: a bell-shaped skirt or robe, or the knight's legs
    const double hem = bottom;
    double hw = std::min(r * l.skirt, (bottom - shoulderY) * 0.75);
    if (l.outfit == kRobe) hw = std::min(r * 1.9, hw);
    if (l.outfit == kCoat) hw = std::min(r * 2.3, hw);
    const RGBA dress = l.outfit == kCoat ? Hex(0x3A2A2A) : l.dress;
    if (l.outfit == kArmor) {
        KnightLegs(cx, waistY, r, bottom, l);
    } else {
        Path bell;
        bell.push_back({cx - r * 0.85, shoulderY});
        bell.push_back({cx + r * 0.85, shoulderY});
        bell.push_back({cx + r * 0.75, waistY});
        for (int i = 0; i <= 16; ++i) {
            double t = double(i) / 16;
            double x = cx + hw - 2 * hw * t;
            bell.push_back({x, hem - std::sin(t * kPi) * r * 0.15});
        }
        bell.push_back({cx - r * 0.75, waistY});
        FillAround(bell, Pt{cx, (waistY + hem) / 2}, Vertical(shoulderY, Lighten(dress, 0.15), hem, Darken(dress, 0.35)), 2);
        // folds
        for (int k = -2; k <= 2; ++k)
            Line(cx + k * hw * 0.28 * 0.4, waistY + r * 0.3, cx + k * hw * 0.32, hem - r * 0.2, std::max(1.0, r * 0.04), WithAlpha(Darken(dress, 0.4), 90));
        Stroke(Path{{cx - hw, hem - 1}, {cx + hw, hem - 1}}, std::max(2.0, r * 0.1), Solid(l.trim), false);
    }
    // bodice and outfit details
    if (l.outfit == kArmor) {
        const RGBA steel = Hex(0xC4CCD8), steelDark = Hex(0x687286);
        Fill(RoundRect(cx - r * 0.42, hy + r * 0.9, r * 0.84, r * 0.65, r * 0.15), Horizontal(cx - r * 0.42, steelDark, cx + r * 0.42, steel));
        Path chest{{cx - r * 0.9, shoulderY - r * 0.05}, {cx + r * 0.9, shoulderY - r * 0.05}, {cx + r * 0.85, waistY - r * 0.3},
                   {cx + r * 0.6, waistY + r * 0.1}, {cx - r * 0.6, waistY + r * 0.1}, {cx - r * 0.85, waistY - r * 0.3}};
        FillAround(chest, Pt{cx, (shoulderY + waistY) / 2}, Horizontal(cx - r, Hex(0x7A8498), cx + r, Hex(0xE6EAF2)), 2);
        Stroke(chest, std::max(1.0, r * 0.04), Solid(steelDark));
        Line(cx, shoulderY + r * 0.15, cx, waistY - r * 0.1, std::max(1.5, r * 0.05), RGBA{255, 255, 255, 120});
        Fill(Star(cx, shoulderY + r * 0.8, r * 0.3, r * 0.12, 4), Solid(pal::kGold));
        Fill(RectPath(cx - r * 0.72, waistY - r * 0.14, r * 1.44, r * 0.24), Solid(Hex(0x4A3020)), 1, true);
        Fill(RoundRect(cx - r * 0.14, waistY - r * 0.17, r * 0.28, r * 0.3, r * 0.05), Solid(pal::kGold));
    } else if (l.outfit == kRobe) {
        // the robe's gold front band, a fur collar and the chain of office
        Fill(RectPath(cx - r * 0.16, shoulderY, r * 0.32, hem - shoulderY - r * 0.1), Vertical(shoulderY, l.trim, hem, Darken(l.trim, 0.35)), 1, true);
        for (int side = -1; side <= 1; side += 2)
            Fill(Ellipse(cx + side * r * 0.55, shoulderY + r * 0.1, r * 0.65, r * 0.3), Vertical(shoulderY - r * 0.2, Hex(0xF4EEE4), shoulderY + r * 0.4, Hex(0xC8BCA8)));
        Path chain;
        for (int k = 0; k <= 12; ++k) {
            const double t = k / 12.0, a = kPi * (0.15 + 0.7 * t);
            chain.push_back({cx + std::cos(a) * r * 0.85, shoulderY + std::sin(a) * r * 1.05});
        }
        Stroke(chain, std::max(1.5, r * 0.07), Solid(pal::kGold), false);
        Fill(Ellipse(cx, shoulderY + r * 1.1, r * 0.22, r * 0.22), Radial(cx - r * 0.06, shoulderY + r * 1.04, r * 0.26, pal::kGoldLight, pal::kGoldDark), 2);
        Fill(Ellipse(cx, shoulderY + r * 1.1, r * 0.1, r * 0.1), Solid(Hex(0xB8323A)));
    } else if (l.outfit == kCoat) {
        // a cream blouse under a long coat with gold lapels and buttons
        Fill(RoundRect(cx - r * 0.6, shoulderY - r * 0.05, r * 1.2, waistY - shoulderY + r * 0.2, r * 0.25), Vertical(shoulderY, Hex(0xFFF6E4), waistY, Hex(0xE8D8BC)));
        for (int side = -1; side <= 1; side += 2) {
            Path panel{{cx + side * r * 0.85, shoulderY - r * 0.05}, {cx + side * r * 0.3, shoulderY - r * 0.05}, {cx + side * r * 0.22, waistY},
                       {cx + side * r * 0.4, hem - r * 0.3}, {cx + side * hw * 0.92, hem - r * 0.1}, {cx + side * r * 0.85, waistY - r * 0.2}};
            FillAround(panel, Pt{cx + side * r * 0.6, (shoulderY + hem) / 2}, Vertical(shoulderY, Lighten(l.dress, 0.15), hem, Darken(l.dress, 0.35)), 2);
            Fill(Path{{cx + side * r * 0.3, shoulderY - r * 0.05}, {cx + side * r * 0.75, shoulderY}, {cx + side * r * 0.3, shoulderY + r * 0.95}}, Solid(l.trim));
            for (int k = 0; k < 3; ++k) Fill(Ellipse(cx + side * r * 0.36, shoulderY + r * 1.05 + k * r * 0.42, r * 0.07, r * 0.07), Solid(pal::kGold));
        }
        Fill(Path{{cx - r * 0.2, shoulderY}, {cx + r * 0.2, shoulderY}, {cx, shoulderY + r * 0.35}}, Solid(Hex(0xB8323A)));
        Fill(RectPath(cx - r * 0.82, waistY - r * 0.1, r * 1.64, r * 0.2), Solid(Hex(0x4A3020)), 1, true);
        Fill(RoundRect(cx - r * 0.12, waistY - r * 0.13, r * 0.24, r * 0.26, r * 0.05), Solid(pal::kGold));
    } else {
        RGBA bod = l.outfit == kMaid ? Hex(0x2A2A34) : Darken(l.dress, 0.1);
        Fill(RoundRect(cx - r * 0.8, shoulderY - r * 0.05, r * 1.6, waistY - shoulderY + r * 0.2, r * 0.3), Vertical(shoulderY, Lighten(bod, 0.1), waistY, bod));
        for (int side = -1; side <= 1; side += 2)
            Fill(Ellipse(cx + side * r * 0.95, shoulderY + r * 0.2, r * 0.45, r * 0.38), Vertical(shoulderY - r * 0.2, Lighten(l.dress, 0.3), shoulderY + r * 0.6, l.dress));
        if (l.outfit == kMaid) {
            Fill(RoundRect(cx - r * 0.65, waistY - r * 0.2, r * 1.3, (hem - waistY) * 0.8, r * 0.25), Solid(Hex(0xFAFAFA)));
            Stroke(RoundRect(cx - r * 0.65, waistY - r * 0.2, r * 1.3, (hem - waistY) * 0.8, r * 0.25), 1.5, Solid(Hex(0xC8C8D0)));
            Fill(Path{{cx - r * 0.4, shoulderY}, {cx + r * 0.4, shoulderY}, {cx, shoulderY + r * 0.5}}, Solid(pal::kWhite));
        } else {
            Fill(Path{{cx - r * 0.55, shoulderY}, {cx + r * 0.55, shoulderY}, {cx, shoulderY + r * 0.9}}, Solid(l.trim));
        }
        Fill(RectPath(cx - r * 0.78, waistY - r * 0.12, r * 1.56, r * 0.22), Solid(l.trim), 1, true);
    }
    // shoulders, arms and hands
    const RGBA sleeve = l.outfit == kArmor ? Hex(0xB0B8C8) : l.dress;
    for (int side = -1; side <= 1; side += 2) {
        if (l.outfit == kArmor) {
            Fill(Ellipse(cx + side * r * 1.0, shoulderY + r * 0.12, r * 0.5, r * 0.36), Radial(cx + side * r * 0.9, shoulderY, r * 0.6, Hex(0xF0F2F6), Hex(0x7A8498)), 2);
            Fill(Ellipse(cx + side * r * 1.06, shoulderY + r * 0.44, r * 0.42, r * 0.2), Radial(cx + side * r * 0.96, shoulderY + r * 0.38, r * 0.5, Hex(0xE0E4EC), Hex(0x6A7488)), 2);
        } else if (l.outfit == kCoat) {
            Fill(Ellipse(cx + side * r * 0.95, shoulderY + r * 0.2, r * 0.45, r * 0.38), Vertical(shoulderY - r * 0.2, Lighten(sleeve, 0.3), shoulderY + r * 0.6, sleeve));
        }
        Path arm = RoundRect(cx + side * r * 1.05 - r * 0.2, shoulderY + r * 0.3, r * 0.4, r * 1.8, r * 0.2);
        arm = Rotate(arm, cx + side * r * 1.05, shoulderY + r * 0.3, -side * 0.18);
        if (l.outfit == kRobe) {
            // wide sleeves opening towards the cuffs
            Path s{{cx + side * r * 0.7, shoulderY - r * 0.05}, {cx + side * r * 1.15, shoulderY + r * 0.1}, {cx + side * r * 1.3, shoulderY + r * 2.0},
                   {cx + side * r * 0.55, shoulderY + r * 2.15}};
            FillAround(s, Pt{cx + side * r * 0.95, shoulderY + r * 1.1}, Vertical(shoulderY, Lighten(sleeve, 0.12), shoulderY + r * 2.1, Darken(sleeve, 0.25)));
            Line(cx + side * r * 0.55, shoulderY + r * 2.12, cx + side * r * 1.3, shoulderY + r * 1.97, std::max(1.5, r * 0.08), l.trim);
        } else {
            Fill(arm, Vertical(shoulderY, Lighten(sleeve, 0.1), shoulderY + r * 2, Darken(l.outfit == kArmor ? Hex(0x8A94A8) : l.dress, 0.2)));
        }
        const RGBA hand = l.outfit == kArmor ? Hex(0x8A94A8) : l.skin;
        Fill(Ellipse(cx + side * r * 0.78, shoulderY + r * 2.1, r * 0.22, r * 0.2), Solid(hand));
    }
    // neck, ears and head
    Fill(RectPath(cx - r * 0.22, hy + r * 0.8, r * 0.44, r * 0.7), Solid(Darken(l.skin, 0.08)), 1, true);
    if (l.man)
        for (int side = -1; side <= 1; side += 2) Fill(Ellipse(cx + side * r * 0.96, hy + r * 0.14, r * 0.15, r * 0.24), Solid(Darken(l.skin, 0.06)));
    Fill(Ellipse(cx, hy, r * 0.98, r * 1.05), Radial(cx, hy + r * 0.2, r * 1.1, l.skin, Darken(l.skin, 0.08)), 3);
    if (l.hairStyle == kCropped) {
        // short men's hair: a close cap, short locks swept to one side and sideburns
        Path cap;
        for (int i = 0; i <= 24; ++i) {
            double a = kPi + kPi * i / 24;
            cap.push_back({cx + std::cos(a) * r * 1.04, hy - r * 0.22 + std::sin(a) * r * 0.98});
        }
        Fill(cap, Vertical(hy - r * 1.2, Lighten(l.hair, 0.15), hy - r * 0.2, l.hair));
        const int locks = 6;
        for (int k = 0; k < locks; ++k) {
            double x0 = cx - r * 1.02 + k * (2.04 * r / locks), x1 = x0 + 2.04 * r / locks;
            double tip = hy - r * (k == 0 || k == locks - 1 ? 0.0 : 0.3 - 0.06 * (k % 2));
            Fill(Path{{x0, hy - r * 0.3}, {x1, hy - r * 0.3}, {x1 + r * 0.1, tip}}, Solid(l.hair));
        }
        for (int side = -1; side <= 1; side += 2)
            Fill(Path{{cx + side * r * 0.98, hy - r * 0.4}, {cx + side * r * 0.8, hy - r * 0.4}, {cx + side * r * 0.86, hy + r * 0.12}}, Solid(l.hair));
    } else {
        // fringe: a cap over the top of the head and a row of locks
        Path cap;
        for (int i = 0; i <= 24; ++i) {
            double a = kPi + kPi * i / 24;
            cap.push_back({cx + std::cos(a) * r * 1.08, hy - r * 0.05 + std::sin(a) * r * 1.12});
        }
        Fill(cap, Vertical(hy - r * 1.1, Lighten(l.hair, 0.15), hy, l.hair));
        const int locks = 5;
        for (int k = 0; k < locks; ++k) {
            double x0 = cx - r * 1.0 + k * (2.0 * r / locks), x1 = x0 + 2.0 * r / locks;
            double tip = hy + r * (k == 0 || k == locks - 1 ? 0.55 : 0.1 + 0.12 * (k % 2));
            Fill(Path{{x0, hy - r * 0.1}, {x1, hy - r * 0.1}, {(x0 + x1) / 2 + r * 0.06, tip}}, Solid(l.hair));
        }
    }
    // side locks beside the face
    if (l.hairStyle == kLong || l.hairStyle == kBob || l.hairStyle == kTwinTails || l.hairStyle == kBun) {
        for (int side = -1; side <= 1; side += 2)
            Fill(RoundRect(cx + side * r * 0.98 - r * 0.16, hy - r * 0.3, r * 0.32, r * 1.3, r * 0.16), Vertical(hy, l.hair, hy + r, hairDark));
    }
    // shine on the hair
    Stroke(Path{{cx - r * 0.6, hy - r * 0.7}, {cx - r * 0.2, hy - r * 0.88}, {cx + r * 0.2, hy - r * 0.85}}, std::max(1.5, r * 0.07),
           Solid(RGBA{255, 255, 255, 90}), false);
    if (l.beard) {
        // a long beard from the cheeks down to the chest, and a moustache
        // above the mouth (the expression overlay draws the mouth over it)
        const Paint beard = Vertical(hy + r * 0.2, l.hair, hy + r * 2.3, Darken(l.hair, 0.18));
        for (int side = -1; side <= 1; side += 2)
            Fill(RoundRect(cx + side * r * 0.86 - r * 0.13, hy - r * 0.2, r * 0.26, r * 0.9, r * 0.12), beard);
        Fill(Ellipse(cx, hy + r * 0.92, r * 0.82, r * 0.62), beard, 2);
        Fill(Path{{cx - r * 0.62, hy + r * 1.1}, {cx + r * 0.62, hy + r * 1.1}, {cx, hy + r * 2.3}}, beard);
        for (int k = -2; k <= 2; ++k)
            Line(cx + k * r * 0.2, hy + r * 1.0, cx + k * r * 0.1, hy + r * 1.8 - std::abs(k) * r * 0.25, std::max(1.0, r * 0.03), WithAlpha(Darken(l.hair, 0.3), 120));
        Fill(Ellipse(cx, hy + r * 0.68, r * 0.3, r * 0.12), Solid(l.skin));
        for (int side = -1; side <= 1; side += 2)
            Fill(Rotate(Ellipse(cx + side * r * 0.22, hy + r * 0.5, r * 0.26, r * 0.1), cx + side * r * 0.22, hy + r * 0.5, -side * 0.25), Solid(Darken(l.hair, 0.05)));
    }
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
    case kCap:
        // the chancellor's soft velvet cap with a gold band
        Fill(Ellipse(cx, hy - r * 0.98, r * 0.92, r * 0.42), Vertical(hy - r * 1.4, Lighten(l.dress, 0.2), hy - r * 0.56, Darken(l.dress, 0.25)), 2);
        Fill(RoundRect(cx - r * 0.9, hy - r * 0.78, r * 1.8, r * 0.2, r * 0.1), Vertical(hy - r * 0.78, pal::kGoldLight, hy - r * 0.58, pal::kGoldDark));
        break;
    case kBrimHat: {
        // a wide-brimmed hat worn at a slant, with a band and a short feather
        const RGBA felt = Darken(l.dress, 0.3);
        const double tilt = -0.1;
        Fill(Rotate(Ellipse(cx, hy - r * 0.82, r * 1.55, r * 0.28), cx, hy - r * 0.82, tilt), Vertical(hy - r * 1.1, Lighten(felt, 0.2), hy - r * 0.54, Darken(felt, 0.3)), 2);
        Fill(Rotate(RoundRect(cx - r * 0.7, hy - r * 1.62, r * 1.4, r * 0.85, r * 0.3), cx, hy - r * 1.2, tilt), Vertical(hy - r * 1.62, Lighten(felt, 0.25), hy - r * 0.8, felt));
        Fill(Rotate(RectPath(cx - r * 0.7, hy - r * 1.06, r * 1.4, r * 0.2), cx, hy - r * 0.96, tilt), Solid(l.trim), 1, true);
        Fill(Rotate(Ellipse(cx + r * 0.78, hy - r * 1.42, r * 0.62, r * 0.13), cx + r * 0.78, hy - r * 1.42, -0.7),
             Horizontal(cx + r * 0.3, Hex(0xB8323A), cx + r * 1.2, Hex(0xF0C0A0)));
        break;
    }
    default: break;
    }
}

// The expression overlay of a campaign character: eyes, brows, mouth, blush
// and a sweat drop, all inside the head of radius r centred on (cx, cy), so
// that the overlay never spills over the head's outline. expression: 0
// neutral, 1 happy, 2 troubled.
void Expression(double cx, double cy, double r, const Look& l, int expression) {
    const double ex = r * 0.36, ey = cy + r * 0.12, ew = r * 0.2, eh = r * (l.man ? 0.21 : 0.26);
    const RGBA ink = Hex(0x2A1A20), brow = WithAlpha(Darken(l.hair, 0.45), 235);
    const double line = std::max(1.5, r * 0.07);
    const std::uint8_t blush = expression == 1 ? 125 : (l.man || expression == 2) ? 0 : 55;
    for (int side = -1; side <= 1; side += 2) {
        const double x = cx + side * ex;
        if (expression == 1) {
            // closed, smiling eyes: arcs bulging upwards
            Path arc;
            for (int i = 0; i <= 14; ++i) {
                const double a = kPi + kPi * i / 14.0;
                arc.push_back({x + std::cos(a) * ew * 1.05, ey + eh * 0.3 + std::sin(a) * eh * 0.8});
            }
            Stroke(arc, line * 1.15, Solid(ink), false);
        } else {
            const double pupil = expression == 2 ? 0.28 : 0.38;
            Fill(Ellipse(x, ey, ew, eh), Solid(pal::kWhite));
            Fill(Ellipse(x, ey + eh * 0.1, ew * 0.82, eh * 0.85), Vertical(ey - eh, Darken(l.eyes, 0.35), ey + eh, Lighten(l.eyes, 0.35)), 2);
            Fill(Ellipse(x, ey + eh * 0.15, ew * pupil, eh * pupil * 1.1), Solid(Hex(0x141018)));
            Fill(Ellipse(x - ew * 0.3, ey - eh * 0.3, ew * 0.28, eh * 0.22), Solid(pal::kWhite));
            if (l.lids > 0) {
                const double cut = ey - eh + 2 * eh * l.lids;
                FillAbove(x, ey, ew * 1.08, eh * 1.08, cut, l.skin);
                Line(x - ew * 1.1, cut + eh * 0.05, x + ew * 1.1, cut - eh * 0.05 * side, line, ink);
            } else {
                Stroke(Path{{x - ew * 1.15, ey - eh * 0.55}, {x, ey - eh * 1.05}, {x + ew * 1.15, ey - eh * 0.55}}, l.man ? line * 0.8 : line,
                       Solid(ink), false);
            }
        }
        // brows: level, raised and arched when happy, inner ends pulled up when troubled
        const double by = ey - eh * (l.man ? 1.75 : 1.6) - (expression == 1 ? r * 0.06 : 0);
        const double inner = x - side * ew * 0.95, outer = x + side * ew * 0.95;
        const double bw = std::max(1.5, r * (l.man ? 0.085 : 0.055));
        if (expression == 2) {
            Stroke(Path{{outer, by + r * 0.05}, {x, by - r * 0.03}, {inner, by - r * 0.13}}, bw * 1.1, Solid(brow), false);
        } else if (expression == 1) {
            Stroke(Path{{outer, by + r * 0.03}, {x, by - r * 0.04}, {inner, by + r * 0.02}}, bw, Solid(brow), false);
        } else {
            Stroke(Path{{outer, by + r * 0.02}, {x, by - r * 0.01}, {inner, by}}, bw, Solid(brow), false);
        }
        if (blush) {
            Fill(Ellipse(x + side * r * 0.1, ey + eh * 1.35, ew * 0.95, eh * 0.32), Solid(RGBA{255, 110, 130, blush}));
            if (expression == 1)
                for (int k = -1; k <= 1; ++k) {
                    const double hx = x + side * r * 0.1 + k * ew * 0.45;
                    Line(hx + ew * 0.12, ey + eh * 1.15, hx - ew * 0.12, ey + eh * 1.55, std::max(1.0, r * 0.025), RGBA{220, 80, 100, 150});
                }
        }
    }
    const double my = cy + r * 0.6;
    if (expression == 1) {
        // an open smile
        Path m;
        m.push_back({cx - r * 0.2, my - r * 0.06});
        m.push_back({cx + r * 0.2, my - r * 0.06});
        for (int i = 1; i < 12; ++i) {
            const double a = kPi * i / 12.0;
            m.push_back({cx + std::cos(a) * r * 0.2, my - r * 0.06 + std::sin(a) * r * 0.22});
        }
        Fill(m, Solid(Hex(0x8A2434)));
        Fill(Ellipse(cx, my + r * 0.08, r * 0.11, r * 0.06), Solid(Hex(0xF08A98)));
        Stroke(m, std::max(1.0, r * 0.03), Solid(ink));
    } else if (expression == 2) {
        // a small wavering mouth
        Path w;
        for (int i = 0; i <= 16; ++i) {
            const double t = i / 16.0;
            w.push_back({cx - r * 0.17 + t * r * 0.34, my + r * 0.03 + std::sin(t * 3 * kPi) * r * 0.035});
        }
        Stroke(w, std::max(1.5, r * 0.045), Solid(Hex(0x8A2A3A)), false);
        // and a sweat drop at the temple
        Drop(cx + r * 0.68, cy - r * 0.22, r * 0.4, Hex(0x6AB8F0));
    } else {
        Stroke(Path{{cx - r * 0.12, my - r * 0.01}, {cx, my + r * 0.045}, {cx + r * 0.12, my - r * 0.01}}, std::max(1.5, r * 0.045),
               Solid(Hex(0xA83A4A)), false);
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

// The campaign's head: radius 42, its centre 140 px above the picture centre
// (the scene draws the expression overlay there).
constexpr double kCastHead = 42;
constexpr double kCastRise = 140;

void PaintCharacter(const CatalogItem& it, const PaintContext&) {
    // Standalone pictures name their look in the style ("character:0" is the
    // maid) and show a face; the campaign's characters take their id from
    // their number and leave the face to the expression overlay.
    const bool standalone = !it.args.empty() && !it.args[0].empty();
    const int n = standalone ? std::atoi(it.args[0].c_str()) : std::max(0, it.number);
    const bool icon = Arg(it, 1, "") == "icon";
    const double w = it.width, h = it.height;
    const Look l = standalone && n == 0 ? MaidLook() : CampaignLook(n);
    Matte(it, Darken(l.dress, 0.5));
    if (icon) {
        Fill(Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2), Radial(w / 2, h / 2, w / 2, Hex(0xE8F0FF), Hex(0x8AA0D8)), 4);
        Clip(0, 0, int(w), int(h));
        Figure(w / 2, h * 0.42, w * 0.22, h * 1.6, l, true, 1);
        NoClip();
        Stroke(Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2), 3, Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
        return;
    }
    if (standalone) {
        // (the tutorial guide leaves room above her head for the exclamation
        // mark drawn at its top left)
        Figure(w / 2, h * 0.3, w * 0.17, h - 4, l, true, 1);
        return;
    }
    // the figures end a little above the picture's bottom: the scene's message
    // board (down to y 568) covers their feet, so no hem peeks out below it
    const double hy = h / 2 - kCastRise, feet = h - 26;
    if (n == 6) {
        // the twins: the sister stands half a step behind, her face drawn
        // here; the princess in front takes the overlay
        Look sister = TwinLook();
        sister.skirt = 1.55;  // her hem stays inside the picture
        Figure(w / 2 + kCastHead * 1.45, hy - 6, kCastHead * 0.95, feet - 10, sister, true, 0);
    }
    Figure(w / 2, hy, kCastHead, feet, l, false, 0);
}

int FaceOwner(int overlay) {
    if (overlay < 18) return overlay / 3 + 1;
    if (overlay < 33) return (overlay - 18) / 3 + 8;
    return -1;
}

void PaintFace(const CatalogItem& it, const PaintContext&) {
    // overlay i belongs to character id i/3 + 1 (ids 1..6) or (i-18)/3 + 8
    // (ids 8..12), expression i % 3; the rest are unused and stay empty
    const int i = std::max(0, it.number), who = FaceOwner(i);
    Matte(it, Hex(0x2A1A20));
    if (who < 0) return;
    Expression(it.width / 2.0, it.height / 2.0, kCastHead, CampaignLook(who), i % 3);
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

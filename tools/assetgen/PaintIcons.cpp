// Small pictures: icons, particles, counter icons and tokens, league emblems,
// ornaments and rank emblems.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

const RGBA kOutline = Hex(0x2A1A08);

// ---- icons ----------------------------------------------------------------------

void PaintIcon(const CatalogItem& it, const PaintContext&) {
    const std::string kind = Arg(it, 0, "star");
    // Every shape below is placed in fractions of s, the shorter side, or of w and h, so each kind
    // scales with the catalogue size. A kind that matches no branch gets only the Matte call.
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, s = std::min(w, h);
    Matte(it, kOutline);
    if (kind == "pointer") {
        Path p{{s * 0.2, s * 0.1}, {s * 0.8, s * 0.6}, {s * 0.52, s * 0.62}, {s * 0.66, s * 0.9}, {s * 0.56, s * 0.94},
               {s * 0.42, s * 0.66}, {s * 0.2, s * 0.84}};
        FillAround(p, Pt{s * 0.38, s * 0.55}, Vertical(0, pal::kWhite, s, Hex(0xC8D4F0)));
        Stroke(p, 1.5, Solid(pal::kNavy));
    } else if (kind == "tick" || kind == "tickbig") {
        // The plain tick sits on a green disc; tickbig has no disc and instead lays a dark 0.22s
        // stroke under a 0.14s light green one, which leaves a dark rim of 0.04s on each side of
        // the check.
        if (kind == "tick") Fill(Ellipse(cx, cy, s * 0.45, s * 0.45), Vertical(0, Hex(0x6CC47E), s, Hex(0x256B37)), 3);
        Path t{{s * 0.18, s * 0.52}, {s * 0.4, s * 0.74}, {s * 0.84, s * 0.22}};
        if (kind == "tickbig") Stroke(t, s * 0.22, Solid(Hex(0x1A2A10)), false);
        Stroke(t, s * (kind == "tick" ? 0.12 : 0.14), Solid(kind == "tick" ? pal::kWhite : Hex(0x7CE07C)), false);
    } else if (kind == "minus") {
        // The bar is at least 6 px thick, so a 20 px high icon gets 6 rather than 2.8.
        const double bw = w * 0.8, bh = std::max(6.0, h * 0.14);
        // A dark plate 2 px larger on every side is filled first, so it shows as a border around
        // the gold bar drawn over it.
        Fill(RoundRect(cx - bw / 2 - 2, cy - bh / 2 - 2, bw + 4, bh + 4, 3), Solid(Hex(0x3A1A4A)));
        Fill(RoundRect(cx - bw / 2, cy - bh / 2, bw, bh, 2), Vertical(cy - bh / 2, pal::kGoldLight, cy + bh / 2, Hex(0xC08020)));
    } else if (kind == "arrowup" || kind == "arrowdown" || kind == "arrowright" || kind == "arrowdownbig") {
        // For arrowdownbig t stays empty and the separate block arrow a is drawn in its place.
        Path t;
        if (kind == "arrowup") t = {{cx, h * 0.12}, {w * 0.9, h * 0.85}, {w * 0.1, h * 0.85}};
        else if (kind == "arrowright") t = {{w * 0.88, cy}, {w * 0.2, h * 0.12}, {w * 0.2, h * 0.88}};
        else if (kind == "arrowdown") t = {{w * 0.1, h * 0.15}, {w * 0.9, h * 0.15}, {cx, h * 0.88}};
        if (kind == "arrowdownbig") {
            Path a{{cx - s * 0.16, s * 0.06}, {cx + s * 0.16, s * 0.06}, {cx + s * 0.16, s * 0.46}, {cx + s * 0.36, s * 0.46},
                   {cx, s * 0.92}, {cx - s * 0.36, s * 0.46}, {cx - s * 0.16, s * 0.46}};
            FillAround(a, Pt{cx, s * 0.5}, Vertical(0, Hex(0xFF8A6A), s, Hex(0xC8202A)));
            Stroke(a, 2.5, Solid(pal::kWhite));
        } else {
            Fill(t, Vertical(0, pal::kGoldLight, h, Hex(0xC08020)));
            Stroke(t, std::max(1.2, s * 0.06), Solid(kOutline));
        }
    } else if (kind == "lock") {
        // The shackle is a full ring centred at 0.38h; the body filled next covers its lower half.
        Stroke(Ellipse(cx, h * 0.38, w * 0.22, h * 0.22), std::max(2.0, s * 0.1), Solid(Hex(0xB0B4C0)), true);
        Fill(RoundRect(w * 0.18, h * 0.42, w * 0.64, h * 0.5, 3), Vertical(h * 0.42, pal::kGoldLight, h, Hex(0xB07818)));
        Stroke(RoundRect(w * 0.18, h * 0.42, w * 0.64, h * 0.5, 3), 1, Solid(kOutline));
        Fill(Ellipse(cx, h * 0.62, s * 0.07, s * 0.07), Solid(kOutline));
    } else if (kind == "star") {
        // The star's centre is lowered by 0.04s so the five-point shape looks balanced in its box.
        Path st = Star(cx, cy + s * 0.04, s * 0.46, s * 0.2, 5);
        Fill(st, Radial(cx, cy, s * 0.5, pal::kGoldLight, Hex(0xD08A10)), 2);
        Stroke(st, std::max(1.0, s * 0.05), Solid(kOutline));
    } else if (kind == "appicon") {
        // Drawn in proportion, so that the desktop icon sizes (16 to 256) match the window's 64.
        const double k = w / 64.0;
        // k scales every fixed size from the 64 px design. At w = 16, k = 0.25, so the corner
        // radius is 3.5 and the frame stroke falls to its 1 px floor; at w = 256, k = 4, the
        // radius is 56 and the stroke 12.
        Fill(RoundRect(2 * k, 2 * k, w - 4 * k, h - 4 * k, 14 * k), Vertical(0, Hex(0x3A5AB8), h, Hex(0x101A44)), 3);
        Stroke(RoundRect(3 * k, 3 * k, w - 6 * k, h - 6 * k, 13 * k), std::max(1.0, 3 * k),
               Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
        Crown(cx, h * 0.36, w * 0.56, h * 0.3, pal::kGoldLight, Hex(0xC08020));
        TextStyle st;
        st.size = int(h * 0.36);
        st.bold = true;
        st.family = kGothic;
        st.color = pal::kWhite;
        st.bottom = pal::kGoldLight;
        st.edge = Hex(0x0A1028);
        // The outline follows the same scale but never drops below 1. At k = 0.25, lround(0.5)
        // rounds away from zero to 1; at k = 4 it is 8.
        st.edgeSize = std::max(1, int(std::lround(2 * k)));
        TextAt(cx, h * 0.72, "V", st);
    } else if (kind == "gem") {
        Jewel(cx, cy, s * 0.3, pal::kSky);
    } else if (kind == "checkbox" || kind == "checked") {
        Fill(RoundRect(2, 2, w - 4, h - 4, 4), Vertical(0, pal::kWhite, h, Hex(0xD0D6E8)));
        Stroke(RoundRect(2.5, 2.5, w - 5, h - 5, 4), 1.5, Solid(pal::kNavy));
        if (kind == "checked")
            Stroke(Path{{w * 0.22, h * 0.52}, {w * 0.42, h * 0.72}, {w * 0.8, h * 0.26}}, s * 0.14, Solid(Hex(0x2A8A3A)), false);
    } else if (kind == "knob" || kind == "knoblit") {
        const bool lit = kind == "knoblit";
        if (lit) Glow(cx, cy, w * 0.5, h * 0.5, RGBA{255, 240, 180, 150});
        // The corner radius of 0.3w is close to half the 0.64w width, which rounds the ends of the
        // knob.
        Fill(RoundRect(w * 0.18, 2, w * 0.64, h - 4, w * 0.3), Vertical(0, lit ? pal::kWhite : pal::kGoldLight, h, lit ? pal::kGold : Hex(0xB07818)));
        Stroke(RoundRect(w * 0.18, 2, w * 0.64, h - 4, w * 0.3), 1.2, Solid(kOutline));
        Line(cx, h * 0.3, cx, h * 0.7, 1, Darken(pal::kGold, 0.4));
    } else if (kind == "chain") {
        // The two rings sit 0.34w apart with radius 0.22w, less than the 0.44w of two radii, so
        // they overlap and read as linked. The gradient spans a fixed 12 px around each centre
        // whatever the icon size.
        for (int k = 0; k < 2; ++k) {
            double x = w * (0.33 + 0.34 * k), y = cy;
            Stroke(Ellipse(x, y, w * 0.22, h * 0.15), std::max(2.0, s * 0.12), Vertical(y - 6, pal::kGoldLight, y + 6, Hex(0xA07010)));
        }
    } else if (kind == "laurel") {
        Fill(Ellipse(cx, cy, s * 0.4, s * 0.4), Radial(cx, cy, s * 0.4, Hex(0x6A3C9A, 220), Hex(0x2A1048, 220)), 3);
        // side takes -1 and then 1, mirroring the leaves about the angle kPi/2. For each side, k =
        // 0..5 steps the offset from 0.5 to 2.6 rad in 0.42 steps. That leaves a 1 rad gap where
        // the two sprays start and about 1.08 rad where they end.
        for (int side = -1; side <= 1; side += 2) {
            for (int k = 0; k < 6; ++k) {
                double a = kPi / 2 + side * (0.5 + k * 0.42);
                double lx = cx + std::cos(a) * s * 0.42, ly = cy + std::sin(a) * s * 0.42;
                // Each leaf is a 16-point ellipse on the ring, turned by a further 1.2 rad in the
                // side's direction so it slants along the wreath.
                Path leaf = Rotate(Ellipse(lx, ly, s * 0.09, s * 0.04, 16), lx, ly, a + side * 1.2);
                Fill(leaf, Solid(Hex(0x58B060)));
            }
        }
        Stroke(Ellipse(cx, cy, s * 0.4, s * 0.4), 1.5, Solid(pal::kGold));
    } else if (kind == "coin") {
        Coin(cx, cy, s * 0.45, false);
    } else if (kind == "marker") {
        Triangle({cx, 1}, {w - 2, h - 2}, {2, h - 2}, Vertical(0, pal::kGoldLight, h, Hex(0xC08020)), kOutline, 1.2);
    } else if (kind == "hand" || kind == "handlit") {
        const bool lit = kind == "handlit";
        // Three cards are turned by -0.35, 0 and 0.35 rad about a pivot near the bottom edge (h *
        // 0.95), which fans them from one point.
        for (int k = -1; k <= 1; ++k) {
            Path c = RoundRect(cx - w * 0.17, h * 0.12, w * 0.34, h * 0.7, 4);
            c = Rotate(c, cx, h * 0.95, k * 0.35);
            Fill(c, Vertical(0, lit ? Hex(0x5A7AD8) : Hex(0x3A5AB8), h, Hex(0x14204A)));
            Stroke(c, 1.2, Solid(pal::kGold));
        }
        // The translucent black disc over the middle of the fan is drawn last, so it darkens all
        // three cards.
        Fill(Ellipse(cx, h * 0.5, w * 0.2, h * 0.2), Solid(RGBA{0, 0, 0, 120}));
    } else if (kind == "fork") {
        Path f{{cx, h * 0.95}, {cx, h * 0.5}, {w * 0.2, h * 0.1}};
        Path g{{cx, h * 0.5}, {w * 0.8, h * 0.1}};
        // The wide dark strokes go first and the narrow gold ones over them, which leaves a dark
        // outline around each prong.
        Stroke(f, s * 0.16, Solid(kOutline), false);
        Stroke(g, s * 0.16, Solid(kOutline), false);
        Stroke(f, s * 0.09, Solid(pal::kGoldLight), false);
        Stroke(g, s * 0.09, Solid(pal::kGoldLight), false);
    } else if (kind == "counters") {
        const RGBA cs[3] = {pal::kPurple, pal::kGold, pal::kRed};
        for (int k = 0; k < 3; ++k) {
            // The three counters step right by 0.2w and up by 0.12h. Each has a darker copy 2 px
            // lower drawn first, which gives it visible thickness.
            double x = w * (0.3 + 0.2 * k), y = h * (0.65 - 0.12 * k);
            Fill(Ellipse(x, y + 2, s * 0.24, s * 0.12), Solid(Darken(cs[k], 0.5)));
            Fill(Ellipse(x, y, s * 0.24, s * 0.12), Vertical(y - 6, Lighten(cs[k], 0.4), y + 6, cs[k]));
            Stroke(Ellipse(x, y, s * 0.24, s * 0.12), 1, Solid(kOutline));
        }
    } else if (kind == "exclaim") {
        // A 12-point star with a short inner radius gives a burst shape behind the mark.
        Fill(Star(cx, cy, s * 0.48, s * 0.3, 12), Vertical(0, Hex(0xFFF2A0), h, Hex(0xF0A020)), 2);
        Stroke(Star(cx, cy, s * 0.48, s * 0.3, 12), 1.5, Solid(kOutline));
        TextStyle st;
        st.size = int(s * 0.5);
        st.bold = true;
        st.color = pal::kRed;
        st.edge = pal::kWhite;
        st.edgeSize = 2;
        TextAt(cx, cy, "！", st);
    }
}

// ---- particles (drawn additively by the game) ------------------------------

void PaintParticle(const CatalogItem& it, const PaintContext&) {
    // Only the kinds named below draw a shape; any other kind gets only the matte.
    const std::string kind = Arg(it, 0, "glow");
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, s = std::min(w, h);
    // The tint is white unless the kind picks another. glow, dot, sparkle and feather keep the
    // white, and coin's tint is used only for the matte, since Coin takes no colour.
    RGBA c = pal::kWhite;
    if (kind == "star" || kind == "coin") c = Hex(0xFFE080);
    if (kind == "petal" || kind == "heart") c = Hex(0xFF9AC8);
    if (kind == "leaf") c = Hex(0x9AE870);
    if (kind == "ring") c = Hex(0xBFD8FF);
    Matte(it, c);
    if (kind == "glow") {
        Glow(cx, cy, s / 2, s / 2, WithAlpha(c, 230));
    } else if (kind == "dot") {
        Glow(cx, cy, s / 2, s / 2, WithAlpha(c, 200));
        Fill(Ellipse(cx, cy, s * 0.12, s * 0.12), Solid(c));
    } else if (kind == "star") {
        Glow(cx, cy, s / 2, s / 2, WithAlpha(c, 110));
        Fill(Star(cx, cy, s * 0.42, s * 0.17, 5), Radial(cx, cy, s * 0.42, pal::kWhite, c), 2);
    } else if (kind == "sparkle") {
        Glow(cx, cy, s * 0.3, s * 0.3, WithAlpha(c, 180));
        // Two thin four-point stars, the second turned by kPi/4, make an eight-ray sparkle whose
        // tips fade to a faint tint.
        Fill(Star(cx, cy, s * 0.5, s * 0.06, 4), Radial(cx, cy, s * 0.5, pal::kWhite, WithAlpha(c, 40)), 3);
        Fill(Star(cx, cy, s * 0.25, s * 0.05, 4, kPi / 4), Radial(cx, cy, s * 0.25, pal::kWhite, WithAlpha(c, 60)), 2);
    } else if (kind == "petal") {
        Path p = Rotate(Ellipse(cx, cy, s * 0.42, s * 0.22), cx, cy, 0.6);
        Fill(p, Radial(cx, cy, s * 0.42, Lighten(c, 0.5), WithAlpha(c, 160)), 3);
    } else if (kind == "heart") {
        Glow(cx, cy, s / 2, s / 2, WithAlpha(c, 90));
        Fill(Heart(cx, cy, s * 0.38), Radial(cx, cy - s * 0.1, s * 0.45, pal::kWhite, c), 3);
    } else if (kind == "ring") {
        // A wide translucent stroke and a thin white one on the same circle give the ring a soft
        // edge and a bright core.
        Stroke(Ellipse(cx, cy, s * 0.38, s * 0.38), s * 0.1, Solid(WithAlpha(c, 140)));
        Stroke(Ellipse(cx, cy, s * 0.38, s * 0.38), s * 0.04, Solid(pal::kWhite));
    } else if (kind == "feather") {
        Path f = Rotate(Ellipse(cx, cy, s * 0.45, s * 0.16), cx, cy, -0.7);
        Fill(f, Radial(cx, cy, s * 0.45, pal::kWhite, WithAlpha(c, 120)), 3);
        // The shaft runs diagonally across the ellipse turned by -0.7 rad, acting as the quill.
        Line(cx - s * 0.32, cy + s * 0.3, cx + s * 0.3, cy - s * 0.28, 1, WithAlpha(Hex(0xC0C8E0), 220));
    } else if (kind == "leaf") {
        Path f = Rotate(Ellipse(cx, cy, s * 0.42, s * 0.2), cx, cy, -0.6);
        Fill(f, Radial(cx, cy, s * 0.42, Lighten(c, 0.4), WithAlpha(Darken(c, 0.3), 200)), 3);
        Line(cx - s * 0.3, cy + s * 0.22, cx + s * 0.3, cy - s * 0.22, 1, WithAlpha(Hex(0xE0FFD0), 200));
    } else if (kind == "coin") {
        Coin(cx, cy, s * 0.42, true);
    }
}

// ---- counters, tokens, league ---------------------------------------------

const RGBA kCounterColors[8] = {Hex(0x8A4CC8), Hex(0x9A6A3A), Hex(0xE2B84A), Hex(0xC83A3A),
                                Hex(0xE07FA8), Hex(0x3A6AD0), Hex(0x6C7280), Hex(0x3AA0A0)};

// kind is expected in 0..7, since the only caller clamps it. Cases 0 to 5 each draw their own
// picture, and the default covers 6 and 7: a gray jewel for 6, a teal one for 7. s is the overall
// size; the caller passes 1.3 times the disc radius.
void CounterSymbol(int kind, double cx, double cy, double s) {
    switch (kind) {
    case 0: Crown(cx, cy, s * 0.8, s * 0.55, pal::kGoldLight, Hex(0xC08020)); break;
    case 1: {  // pickaxe
        Stroke(Path{{cx - s * 0.35, cy + s * 0.35}, {cx + s * 0.2, cy - s * 0.2}}, s * 0.12, Solid(Hex(0x8A5A2A)), false);
        Path head{{cx - s * 0.1, cy - s * 0.42}, {cx + s * 0.45, cy + s * 0.1}, {cx + s * 0.3, cy - s * 0.1}, {cx + s * 0.05, cy - s * 0.3}};
        Fill(head, Solid(Hex(0xC8CCD8)));
        Stroke(head, 1, Solid(Hex(0x303440)));
        break;
    }
    case 2: Coin(cx, cy, s * 0.42, true); break;
    case 3: {  // debt: a sealed note
        Fill(RoundRect(cx - s * 0.35, cy - s * 0.3, s * 0.7, s * 0.6, 3), Solid(pal::kCream));
        Stroke(RoundRect(cx - s * 0.35, cy - s * 0.3, s * 0.7, s * 0.6, 3), 1, Solid(kOutline));
        for (int k = 0; k < 3; ++k) Line(cx - s * 0.25, cy - s * 0.15 + k * s * 0.12, cx + s * 0.2, cy - s * 0.15 + k * s * 0.12, 1, Hex(0x806040));
        Fill(Ellipse(cx + s * 0.22, cy + s * 0.2, s * 0.14, s * 0.14), Solid(pal::kRed));
        break;
    }
    case 4:
        // Two hearts offset by 0.16s to each side overlap in the middle, the lighter one drawn
        // second and on top.
        Fill(Heart(cx - s * 0.16, cy, s * 0.3), Solid(Hex(0xFF7AA8)));
        Fill(Heart(cx + s * 0.16, cy, s * 0.3), Solid(Hex(0xFFB0CC)));
        break;
    case 5: Castle(cx, cy, s * 0.7, s * 0.6, Hex(0xD8E0F8)); break;
    default: Jewel(cx, cy, s * 0.25, kind == 6 ? pal::kGray : Hex(0x3AA0A0)); break;
    }
}

void PaintCounter(const CatalogItem& it, const PaintContext&) {
    // it.number picks both the colour and the symbol; out-of-range numbers are clamped, so 9
    // becomes 7 and -2 becomes 0.
    const int kind = std::clamp(it.number, 0, 7);
    // The radius leaves 1.5 px of margin inside the shorter side: a 48 x 48 counter gets r = 22.5.
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1.5;
    const RGBA c = kCounterColors[kind];
    Matte(it, kOutline);
    Fill(Ellipse(cx, cy, r, r), Vertical(cy - r, Lighten(c, 0.35), cy + r, Darken(c, 0.35)), 3);
    // The gold rim is stroked 1 px inside the disc edge, so the 2 px stroke stays within r.
    Stroke(Ellipse(cx, cy, r - 1, r - 1), 2, Vertical(cy - r, pal::kGoldLight, cy + r, pal::kGoldDark));
    // The value is drawn over the middle: the symbol sits faint behind a dark disc.
    // The value is drawn over the middle in outlined digits, so the symbol
    // can stay bright.
    Glow(cx, cy - r * 0.1, r * 0.7, r * 0.6, RGBA{255, 255, 255, 70});
    // The symbol is raised by 0.02r and sized 1.3r. The faint white glow just before it brightens
    // the area behind it.
    CounterSymbol(kind, cx, cy - r * 0.02, r * 1.3);
}

void PaintToken(const CatalogItem& it, const PaintContext&) {
    // Tokens share the counter palette and the same clamp to 0..7, but draw no symbol, only a
    // tinted disc.
    const int kind = std::clamp(it.number, 0, 7);
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1;
    const RGBA c = kCounterColors[kind];
    Matte(it, Darken(c, 0.6));
    Fill(Ellipse(cx, cy, r, r), Vertical(cy - r, Lighten(c, 0.5), cy + r, Darken(c, 0.3)), 2);
    Stroke(Ellipse(cx, cy, r - 0.5, r - 0.5), 1, Solid(Darken(c, 0.6)));
    // The small white ellipse up and to the left of centre is a fixed highlight on the token.
    Fill(Ellipse(cx - r * 0.3, cy - r * 0.35, r * 0.3, r * 0.2), Solid(RGBA{255, 255, 255, 150}));
}

void PaintLeague(const CatalogItem& it, const PaintContext&) {
    // One colour per league index; it.number is clamped to 0..4, so any number above 4 uses the
    // last colour and the mask picture.
    static const std::uint32_t kColors[5] = {0xE07FA8, 0xB8323A, 0xE2B84A, 0x6A3C9A, 0x3C8A4E};
    const int k = std::clamp(it.number, 0, 4);
    const RGBA c = Hex(kColors[k]);
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    // The panel colours all come from the league colour; the Scheme members go in the order the
    // struct declares them.
    Scheme s{Lighten(c, 0.25), Darken(c, 0.45), pal::kGoldDark, pal::kWhite, Darken(c, 0.7)};
    Panel(1, 1, w - 3, h - 4, 12, s, true);
    // The gold frame is inset 3 px inside the panel's own box, so the panel edge shows around it.
    GoldFrame(4, 4, w - 9, h - 10, 9, 2);
    // The picture is centred at 0.42h so it stays clear of the label drawn at 0.8h.
    const double cx = w / 2, cy = h * 0.42, sz = w * 0.55;
    switch (k) {
    case 0:  // maid: a heart on an apron
        Fill(RoundRect(cx - sz * 0.3, cy - sz * 0.35, sz * 0.6, sz * 0.75, 8), Solid(pal::kWhite));
        Fill(Heart(cx, cy, sz * 0.2), Solid(Hex(0xE04880)));
        break;
    case 1:  // military: crossed swords
        // Two swords through the same centre at +0.6 and -0.6 rad cross in an X.
        Sword(cx, cy, sz, 0.6, Hex(0xE0E6F0));
        Sword(cx, cy, sz, -0.6, Hex(0xE0E6F0));
        break;
    case 2:  // merchant: coins
        // The two coins are offset in opposite directions so they overlap in a small stack.
        Coin(cx - sz * 0.15, cy + sz * 0.1, sz * 0.25, true);
        Coin(cx + sz * 0.15, cy - sz * 0.05, sz * 0.25, true);
        break;
    case 3:  // magic: a star and sparkles
        Fill(Star(cx, cy, sz * 0.38, sz * 0.16, 5), Radial(cx, cy, sz * 0.4, pal::kWhite, Hex(0xC0A0FF)), 2);
        Fill(Star(cx + sz * 0.35, cy - sz * 0.3, sz * 0.1, sz * 0.02, 4), Solid(pal::kWhite));
        break;
    default:  // scheme: a mask
        Fill(Ellipse(cx, cy, sz * 0.4, sz * 0.22), Solid(Hex(0x202030)));
        Fill(Ellipse(cx - sz * 0.16, cy, sz * 0.08, sz * 0.06), Solid(c));
        Fill(Ellipse(cx + sz * 0.16, cy, sz * 0.08, sz * 0.06), Solid(c));
        break;
    }
    TextStyle st;
    st.size = int(h * 0.18);
    st.bold = true;
    st.color = pal::kWhite;
    st.edge = Darken(c, 0.7);
    st.edgeSize = 2;
    TextAt(cx, h * 0.8, it.label, st);
}

// ---- ornaments and emblems --------------------------------------------------

void PaintOrnament(const CatalogItem& it, const PaintContext&) {
    const std::string kind = Arg(it, 0, "corner");
    // Unknown kinds fall through to the last else, so they are drawn as the compass.
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, s = std::min(w, h);
    Matte(it, pal::kGold);
    if (kind == "corner") {
        // Two L-shaped strokes trace the top and left edges. The outer one is inset 3 px and runs
        // the full length; the inner one is inset 9 px and stops at 0.6 of each side, with a jewel
        // where it bends.
        Stroke(Path{{3, h - 3}, {3, 3}, {w - 3, 3}}, 3, Solid(pal::kGold), false);
        Stroke(Path{{9, h * 0.6}, {9, 9}, {w * 0.6, 9}}, 1.5, Solid(pal::kGoldLight), false);
        Jewel(9, 9, s * 0.1, pal::kSky);
        Fill(Ellipse(w * 0.75, 3, 3, 3), Solid(pal::kGoldLight));
        Fill(Ellipse(3, h * 0.75, 3, 3), Solid(pal::kGoldLight));
    } else if (kind == "rule") {
        // The line is drawn in two halves, each fading from transparent at the outer end to full
        // gold at the centre, where the star sits.
        Stroke(Path{{0, cy}, {w, cy}}, 1.5, Horizontal(0, WithAlpha(pal::kGold, 0), cx, pal::kGold), false);
        Stroke(Path{{cx, cy}, {w, cy}}, 1.5, Horizontal(cx, pal::kGold, w, WithAlpha(pal::kGold, 0)), false);
        Fill(Star(cx, cy, h * 0.5, h * 0.2, 4), Solid(pal::kGoldLight));
    } else if (kind == "pillar") {
        Fill(RectPath(w * 0.25, 0, w * 0.5, h), Horizontal(w * 0.25, pal::kGoldDark, w * 0.75, pal::kGoldLight), 1, false);
        Line(w * 0.5, 0, w * 0.5, h, 1, WithAlpha(pal::kWhite, 120));
        // Jewels start 40 px from the top and repeat every 80 px while y < h. A 100 px pillar gets
        // one, at 40; one shorter than 40 px gets none.
        for (double y = 40; y < h; y += 80) Jewel(cx, y, w * 0.3, pal::kSky);
    } else if (kind == "medallion") {
        Stroke(Ellipse(cx, cy, s * 0.44, s * 0.44), s * 0.07, Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
        Stroke(Ellipse(cx, cy, s * 0.36, s * 0.36), 1.5, Solid(pal::kGold));
        // Eight jewels sit on the outer ring at 45 degree steps, alternating sky for even k and
        // red for odd k.
        for (int k = 0; k < 8; ++k) {
            double a = 2 * kPi * k / 8;
            Jewel(cx + std::cos(a) * s * 0.44, cy + std::sin(a) * s * 0.44, s * 0.035, k % 2 ? pal::kRed : pal::kSky);
        }
    } else if (kind == "disc") {
        Fill(Ellipse(cx, cy, s * 0.48, s * 0.48), Radial(cx, cy, s * 0.48, Hex(0x3A5298, 230), Hex(0x101838, 230)), 5);
        Stroke(Ellipse(cx, cy, s * 0.46, s * 0.46), 3, Vertical(0, pal::kGoldLight, h, pal::kGoldDark));
        Fill(Star(cx, cy, s * 0.4, s * 0.12, 8), Solid(WithAlpha(pal::kGold, 90)));
        Stroke(Ellipse(cx, cy, s * 0.3, s * 0.3), 1, Solid(WithAlpha(pal::kGoldLight, 150)));
    } else {  // rose, crest, compass: soft decorations of the game table
        // These three kinds use one pale colour at low alpha so they stay faint on the game table.
        const RGBA soft = RGBA{255, 236, 180, 70};
        if (kind == "rose") {
            for (int k = 0; k < 8; ++k) {
                // Eight 24-point ellipses, each centred 0.24s above the middle, are turned around
                // the centre in 45 degree steps to make the petals.
                Path pet = Rotate(Ellipse(cx, cy - s * 0.24, s * 0.1, s * 0.24, 24), cx, cy, 2 * kPi * k / 8);
                Fill(pet, Solid(soft));
            }
            Stroke(Ellipse(cx, cy, s * 0.46, s * 0.46), 2, Solid(soft));
        } else if (kind == "crest") {
            Path sh{{cx - s * 0.32, cy - s * 0.38}, {cx + s * 0.32, cy - s * 0.38}, {cx + s * 0.32, cy}, {cx, cy + s * 0.42}, {cx - s * 0.32, cy}};
            Fill(sh, Solid(soft));
            Stroke(sh, 3, Solid(WithAlpha(soft, 110)));
            Crown(cx, cy - s * 0.06, s * 0.34, s * 0.22, RGBA{255, 240, 200, 110}, RGBA{230, 200, 140, 110});
        } else {
            // This branch also catches any unknown kind. A long four-point star and a shorter one
            // turned by kPi/4 form the compass points.
            Fill(Star(cx, cy, s * 0.48, s * 0.1, 4), Solid(soft));
            Fill(Star(cx, cy, s * 0.3, s * 0.06, 4, kPi / 4), Solid(soft));
            Stroke(Ellipse(cx, cy, s * 0.36, s * 0.36), 2, Solid(soft));
        }
    }
}

void PaintEmblem(const CatalogItem& it, const PaintContext&) {
    // it.number is floored at 0 and encodes both tier and star count. For n = 7: tier = 7 / 5 = 1,
    // so the second colour pair, and stars = 7 % 5 + 1 = 3. From n = 15 on, the tier stays 3.
    const int n = std::max(0, it.number);
    const int tier = std::min(3, n / 5);
    static const std::uint32_t kTier[4][2] = {{0xE0A070, 0x7A4420}, {0xE8ECF4, 0x7A8090}, {0xFFE38A, 0xA87018}, {0xD8F0FF, 0x5A7AB0}};
    const RGBA light = Hex(kTier[tier][0]), dark = Hex(kTier[tier][1]);
    const double w = it.width, h = it.height, cx = w / 2;
    Matte(it, Darken(dark, 0.4));
    Path sh{{cx - w * 0.36, h * 0.08}, {cx + w * 0.36, h * 0.08}, {cx + w * 0.36, h * 0.45}, {cx, h * 0.86}, {cx - w * 0.36, h * 0.45}};
    // The shield is filled in the tier colours, then a copy scaled to 0.78 about (cx, 0.42h) is
    // filled in blue over it. The shield outline is stroked after both fills.
    FillAround(sh, Pt{cx, h * 0.4}, Vertical(0, light, h * 0.86, dark));
    FillAround(Scale(sh, cx, h * 0.42, 0.78), Pt{cx, h * 0.4}, Vertical(0, Hex(0x2E4A9A), h, Hex(0x101A44)));
    Stroke(sh, 2, Solid(Darken(dark, 0.4)));
    const int stars = n % 5 + 1;
    for (int k = 0; k < stars; ++k) {
        // The stars are centred on cx with a spacing of 0.12w. With 3 stars, k - 1 gives offsets
        // of -1, 0 and 1 spacings; with 4 stars the offsets are -1.5 to 1.5.
        double x = cx + (k - (stars - 1) / 2.0) * w * 0.12;
        Fill(Star(x, h * 0.44, w * 0.06, w * 0.025, 5), Solid(light));
    }
    Crown(cx, h * 0.24, w * 0.3, h * 0.14, light, dark);
    // ribbon with the rank name
    Fill(RoundRect(w * 0.06, h * 0.7, w * 0.88, h * 0.24, 5), Vertical(h * 0.7, Hex(0xC83A3A), h * 0.94, Hex(0x7A1A20)));
    Stroke(RoundRect(w * 0.06, h * 0.7, w * 0.88, h * 0.24, 5), 1, Solid(light));
    TextStyle st;
    st.size = int(h * 0.17);
    st.bold = true;
    st.color = pal::kWhite;
    st.edge = Hex(0x3A0810);
    // st.size, set above to 0.17h, is a member of st as passed to FitSize, which is given the
    // label, a width of 0.82w and 8; the size it returns replaces st.size before the ribbon text
    // is drawn.
    st.size = FitSize(it.label, st, int(w * 0.82), 8);
    TextAt(cx, h * 0.82, it.label, st);
}

void PaintMarker(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, s = std::min(w, h);
    const RGBA c = Hex(0xFF5A4A);
    Matte(it, c);
    Glow(cx, cy, s / 2, s / 2, WithAlpha(c, 70));
    // A wide translucent ring, then a thin near-white ring on the same circle, over a faint glow,
    // mark the spot.
    Stroke(Ellipse(cx, cy, s * 0.38, s * 0.38), 5, Solid(WithAlpha(c, 230)));
    Stroke(Ellipse(cx, cy, s * 0.38, s * 0.38), 1.5, Solid(RGBA{255, 230, 220, 255}));
}

}  // namespace

// Each key is bound to one painter in this file; the catalogue name that selects a painter must
// match these strings exactly.
void RegisterIconPainters(PainterTable& t) {
    t["icon"] = PaintIcon;
    t["particle"] = PaintParticle;
    t["counter"] = PaintCounter;
    t["token"] = PaintToken;
    t["league"] = PaintLeague;
    t["ornament"] = PaintOrnament;
    t["emblem"] = PaintEmblem;
    t["marker"] = PaintMarker;
}

}  // namespace assetgen

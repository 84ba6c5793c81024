// Large pictures: backgrounds, the title picture and logo, effect captions and
// ray bursts, speed lines and the campaign's event pictures.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

// Angles below are in radians, so full turns are 2 * kPi and quarter turns kPi / 2.
constexpr double kPi = 3.14159265358979323846;

// ---- scene pieces -----------------------------------------------------------

void Sky(double w, double h, std::vector<std::pair<double, RGBA>> stops) {
    // Stop positions run from 0 at the top to 1 at the bottom, and VerticalStops lays them out
    // between y 0 and y h, so every Sky call covers the whole picture.
    FillRectV(0, 0, w, h, VerticalStops(0, h, std::move(stops)), 48);
}

// Scatters count stars over the area 0..w by 0..h, drawing from rng, so the same generator state
// gives the same sky. Callers pass a reduced height, such as h * 0.75, to keep stars out of the
// lower part.
void Stars(Rng& rng, double w, double h, int count) {
    for (int i = 0; i < count; ++i) {
        double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
        double r = rng.Uniform(0.6, 1.8);
        int a = rng.Int(90, 240);
        // Only radii above 1.5 in the 0.6..1.8 range become four-point sparkles, with a halo at a
        // third of the star's alpha. The rest are plain dots. For example, r = 1.7 gives a star of
        // outer radius 5.1 inside a glow of radius 6.8.
        if (r > 1.5) {
            Glow(x, y, r * 4, r * 4, RGBA{255, 250, 220, std::uint8_t(a / 3)});
            Fill(Star(x, y, r * 3, r * 0.6, 4), Solid(RGBA{255, 255, 240, std::uint8_t(a)}));
        } else {
            Fill(Ellipse(x, y, r, r, 8), Solid(RGBA{255, 255, 240, std::uint8_t(a)}));
        }
    }
}

// The halo spans three radii and goes down first, so the disc covers its centre. The radial paint
// is centred 0.3 r up and to the left of the disc, so that side is the lightest.
void Moon(double x, double y, double r) {
    Glow(x, y, r * 3, r * 3, RGBA{255, 250, 220, 60});
    Fill(Ellipse(x, y, r, r), Radial(x - r * 0.3, y - r * 0.3, r * 1.3, Hex(0xFFFCE8), Hex(0xE8DDB0)), 4);
}

// A ridge of hills: a polygon along the bottom, filled with a vertical paint.
void Hills(Rng& rng, double w, double h, double baseY, double amp, int bumps, RGBA top, RGBA bottom) {
    // ys holds bumps + 1 control heights, one at each end of every bump. Each lies between baseY -
    // amp and baseY - 0.2 * amp, so a ridge never reaches below 0.2 * amp above baseY. bumps must
    // be at least 1.
    std::vector<double> ys;
    for (int i = 0; i <= bumps; ++i) ys.push_back(baseY - rng.Uniform(0.2, 1.0) * amp);
    const int steps = 64;
    for (int s = 0; s < steps; ++s) {
        double x0 = w * s / steps, x1 = w * (s + 1) / steps;
        // Maps x to a height by easing between the two nearest control heights with smoothstep (f
        // * f * (3 - 2f)), so the slope flattens at each control point. Example: w 1200, bumps 6,
        // x 300 gives t 1.5, i 1, f 0.5, which is the midpoint of ys[1] and ys[2]. At x == w, i is
        // clamped to bumps - 1 with f 1, which yields ys[bumps] and keeps the index in range.
        auto yAt = [&](double x) {
            double t = x / w * bumps;
            int i = std::min(bumps - 1, int(t));
            double f = t - i;
            f = f * f * (3 - 2 * f);
            return ys[std::size_t(i)] + (ys[std::size_t(i) + 1] - ys[std::size_t(i)]) * f;
        };
        double y0 = yAt(x0), y1 = yAt(x1);
        // Each of the 64 strips is a quad from the curve down to the bottom edge. The top colour
        // sits on the curve and the bottom colour sits at h, so the ridge shades towards the
        // bottom whatever baseY is.
        Quad({x0, y0}, {x1, y1}, {x1, h}, {x0, h}, top, top, bottom, bottom);
    }
}

// Four overlapping ellipses scaled by s, in one colour. Translucent colours darken where the lobes
// overlap.
void Cloud(double x, double y, double s, RGBA c) {
    Fill(Ellipse(x, y, s, s * 0.45), Solid(c));
    Fill(Ellipse(x - s * 0.55, y + s * 0.1, s * 0.6, s * 0.35), Solid(c));
    Fill(Ellipse(x + s * 0.6, y + s * 0.08, s * 0.65, s * 0.38), Solid(c));
    Fill(Ellipse(x + s * 0.1, y - s * 0.25, s * 0.55, s * 0.4), Solid(c));
}

// A castle silhouette standing on baseY, centred on cx.
void CastleShape(double cx, double baseY, double s, RGBA c, RGBA window) {
    // Draws one tower centred on x with width tw and height th above baseY. The top is either a
    // pointed roof 1.3 tw high or three merlons 0.2 tw wide at 0, 0.4 and 0.8 tw from the left
    // edge, so the last one ends flush with the right wall.
    auto tower = [&](double x, double tw, double th, bool roof) {
        Fill(RectPath(x - tw / 2, baseY - th, tw, th), Solid(c), 1, true);
        if (roof) Fill(Path{{x - tw * 0.65, baseY - th}, {x, baseY - th - tw * 1.3}, {x + tw * 0.65, baseY - th}}, Solid(c));
        else
            for (int k = 0; k < 3; ++k)
                Fill(RectPath(x - tw / 2 + k * tw * 0.4, baseY - th - tw * 0.18, tw * 0.2, tw * 0.2), Solid(c), 1, true);
        // A fully transparent window colour skips windows here and skips the flag below, which
        // gives a plain silhouette for distant or map castles.
        if (window.a) {
            // Windows are spaced 0.9 tw apart, starting 0.5 tw below the tower top. The loop stops
            // early once a window would come within 0.4 tw of the base. Example: the central tower
            // with tw 0.42 s and th 1.7 s allows int(1.7 / 0.378) = 4 slots.
            for (int k = 0; k < int(th / (tw * 0.9)); ++k) {
                double wy = baseY - th + tw * 0.5 + k * tw * 0.9;
                if (wy > baseY - tw * 0.4) break;
                Fill(RoundRect(x - tw * 0.1, wy, tw * 0.2, tw * 0.32, tw * 0.1), Solid(window), 1, true);
            }
        }
    };
    // The curtain wall goes down before the towers, so they overlap it. The towers are drawn
    // outermost to innermost, and the tallest central tower comes last and stays on top.
    Fill(RectPath(cx - s * 1.1, baseY - s * 0.55, s * 2.2, s * 0.55), Solid(c), 1, true);
    tower(cx - s * 1.0, s * 0.28, s * 0.9, true);
    tower(cx + s * 1.0, s * 0.28, s * 0.9, true);
    tower(cx - s * 0.45, s * 0.32, s * 1.25, false);
    tower(cx + s * 0.45, s * 0.32, s * 1.25, false);
    tower(cx, s * 0.42, s * 1.7, true);
    // The gate is a darkened, rounded arch 0.36 s high in the middle of the wall, drawn over the
    // central tower's base.
    Fill(RoundRect(cx - s * 0.12, baseY - s * 0.36, s * 0.24, s * 0.36, s * 0.12), Solid(Darken(c, 0.5)), 1, true);
    if (window.a) {
        // tip is the apex of the central tower's roof: its top at 1.7 s plus a roof of 1.3 times
        // its 0.42 s width. The pole starts 2 px below that apex so it joins the roof without a
        // gap.
        const double tip = baseY - s * 1.7 - s * 0.42 * 1.3;
        Line(cx, tip + 2, cx, tip - s * 0.3, std::max(1.0, s * 0.02), c);
        Fill(Path{{cx, tip - s * 0.3}, {cx + s * 0.22, tip - s * 0.24}, {cx, tip - s * 0.17}}, Solid(Hex(0xD03040)));
    }
}

// The trunk is 0.6 s tall and the crown is four ellipses around baseY - 0.85 s. The two side lobes
// are darkened by 0.1 and 0.15 and the top lobe is lightened, which shades the crown from one
// fixed angle.
void Tree(double x, double baseY, double s, RGBA leaf) {
    Fill(RectPath(x - s * 0.08, baseY - s * 0.6, s * 0.16, s * 0.6), Solid(Hex(0x5A3A20)), 1, true);
    Fill(Ellipse(x, baseY - s * 0.85, s * 0.45, s * 0.4), Solid(leaf));
    Fill(Ellipse(x - s * 0.25, baseY - s * 0.7, s * 0.3, s * 0.26), Solid(Darken(leaf, 0.1)));
    Fill(Ellipse(x + s * 0.27, baseY - s * 0.72, s * 0.3, s * 0.26), Solid(Darken(leaf, 0.15)));
    Fill(Ellipse(x - s * 0.1, baseY - s * 1.0, s * 0.22, s * 0.16), Solid(Lighten(leaf, 0.15)));
}

// Three stacked triangles, each 0.28 s higher, 0.08 s narrower in half-width and a little lighter
// than the one below. Example: s 100 gives half-widths 36, 28 and 20, with bases at baseY - 15, -
// 43 and - 71.
void Pine(double x, double baseY, double s, RGBA leaf, bool snow) {
    Fill(RectPath(x - s * 0.05, baseY - s * 0.2, s * 0.1, s * 0.2), Solid(Hex(0x4A3020)), 1, true);
    for (int k = 0; k < 3; ++k) {
        double y = baseY - s * 0.15 - k * s * 0.28, hw = s * (0.36 - k * 0.08);
        Fill(Path{{x - hw, y}, {x, y - s * 0.42}, {x + hw, y}}, Solid(Lighten(leaf, k * 0.06)));
        // The snow cap reuses each tier's apex and covers only its upper 0.18 s (0.42 - 0.24), at
        // 45% of the tier's half-width.
        if (snow) Fill(Path{{x - hw * 0.45, y - s * 0.24}, {x, y - s * 0.42}, {x + hw * 0.45, y - s * 0.24}}, Solid(RGBA{250, 252, 255, 230}));
    }
}

// The body is s wide and 0.6 s tall. The roof overhangs to 0.62 s on each side and peaks at 1.05 s
// above baseY. lit chooses the window colour only.
void House(double x, double baseY, double s, RGBA wall, RGBA roof, bool lit) {
    Fill(RectPath(x - s * 0.5, baseY - s * 0.6, s, s * 0.6), Vertical(baseY - s * 0.6, Lighten(wall, 0.1), baseY, Darken(wall, 0.15)), 1, true);
    Fill(Path{{x - s * 0.62, baseY - s * 0.58}, {x, baseY - s * 1.05}, {x + s * 0.62, baseY - s * 0.58}}, Solid(roof));
    Fill(RectPath(x - s * 0.1, baseY - s * 0.3, s * 0.2, s * 0.3), Solid(Darken(wall, 0.5)), 1, true);
    RGBA win = lit ? Hex(0xFFD880) : Hex(0x7090B0);
    Fill(RectPath(x - s * 0.38, baseY - s * 0.45, s * 0.16, s * 0.14), Solid(win), 1, true);
    Fill(RectPath(x + s * 0.22, baseY - s * 0.45, s * 0.16, s * 0.14), Solid(win), 1, true);
}

void Pillar(double x, double top, double bottom, double pw, RGBA c) {
    // The shaft's gradient runs across its width, from darkened on the left to lightened on the
    // right, which gives it a rounded look.
    Fill(RectPath(x - pw / 2, top, pw, bottom - top), Horizontal(x - pw / 2, Darken(c, 0.3), x + pw / 2, Lighten(c, 0.2)), 1, true);
    // The capital and base are 1.4 pw wide and 0.35 pw tall, at the two ends of the shaft. The
    // flutes below are inset by the same 0.35 pw so they start and stop at these blocks.
    Fill(RectPath(x - pw * 0.7, top, pw * 1.4, pw * 0.35), Solid(Lighten(c, 0.1)), 1, true);
    Fill(RectPath(x - pw * 0.7, bottom - pw * 0.35, pw * 1.4, pw * 0.35), Solid(Darken(c, 0.1)), 1, true);
    // The three flutes sit at a quarter, a half and three quarters of the shaft's width.
    for (int k = 1; k < 4; ++k) Line(x - pw / 2 + pw * k / 4, top + pw * 0.35, x - pw / 2 + pw * k / 4, bottom - pw * 0.35, 1, WithAlpha(Darken(c, 0.4), 90));
}

// Four edge bands fade from strength alpha at the border to clear, each 22% of the shorter side
// deep. Example: 1024 by 600 gives bands 132 px deep. Corners are covered by two bands, so they
// come out darker than the edges.
void Vignette(double w, double h, int strength) {
    const RGBA dark{0, 0, 0, std::uint8_t(strength)}, clear{0, 0, 0, 0};
    const double m = std::min(w, h) * 0.22;
    Quad({0, 0}, {w, 0}, {w, m}, {0, m}, dark, dark, clear, clear);
    Quad({0, h - m}, {w, h - m}, {w, h}, {0, h}, clear, clear, dark, dark);
    Quad({0, 0}, {m, 0}, {m, h}, {0, h}, dark, clear, clear, dark);
    Quad({w - m, 0}, {w, 0}, {w, h}, {w - m, h}, clear, dark, dark, clear);
}

void Caption(double w, double h, const std::string& text) {
    // An empty label draws nothing, not even the pill.
    if (text.empty()) return;
    TextStyle st;
    st.size = 18;
    st.color = RGBA{255, 246, 220, 200};
    st.edge = RGBA{20, 16, 30, 255};
    st.edgeSize = 1;
    // The pill is the text width plus 28 px, placed 10 px from the right edge. The text is
    // right-aligned at w - 24, which is 14 px inside the pill's right end, so the padding is equal
    // on both sides.
    const double tw = TextWidth(text, st) + 28;
    Fill(RoundRect(w - tw - 10, h - 34, tw, 26, 13), Solid(RGBA{10, 12, 30, 110}));
    Text(w - 24, h - 31, text, st, kRight);
}

// Lays motifs on a 60 px grid with rows at y 30, 90, 150 and so on. int(y / 60) is 0 for y 30 and
// 1 for y 90, so rows alternately start at x 60 and x 30, which staggers them. The Rng parameter
// goes unused.
void Pattern(Rng&, double w, double h, RGBA c, int kind) {
    for (double y = 30; y < h; y += 60) {
        for (double x = (int(y / 60) % 2 ? 30 : 60); x < w; x += 60) {
            // kind 0 draws a four-point star with a dot 14 px above and below. Any other kind
            // draws a 40 px diamond outline.
            if (kind == 0) {
                Fill(Star(x, y, 9, 3, 4), Solid(c));
                Fill(Ellipse(x, y - 14, 2, 2, 8), Solid(c));
                Fill(Ellipse(x, y + 14, 2, 2, 8), Solid(c));
            } else {
                Stroke(Path{{x, y - 20}, {x + 20, y}, {x, y + 20}, {x - 20, y}}, 1, Solid(c));
            }
        }
    }
}

void TableFrame(double w, double h, RGBA inner, RGBA outer) {
    // The 18 px frame is stroked along a path inset by half its width, so the thick band reaches
    // the outer edge. The two 2 px gold lines mark its inner edge and its outer edge.
    const double b = 18;
    Stroke(RectPath(b / 2, b / 2, w - b, h - b), b, Vertical(0, inner, h, outer));
    Stroke(RectPath(b + 1, b + 1, w - 2 * b - 2, h - 2 * b - 2), 2, Solid(WithAlpha(pal::kGold, 200)));
    Stroke(RectPath(1, 1, w - 2, h - 2), 2, Solid(WithAlpha(pal::kGoldDark, 200)));
}

// ---- backgrounds --------------------------------------------------------------

void PaintBackground(const CatalogItem& it, const PaintContext&) {
    // The first catalog argument chooses the scene, and "velvet" is used when none is given. The
    // Rng is seeded from the item's path, so each asset gets its own but repeatable scatter of
    // random elements.
    const std::string theme = Arg(it, 0, "velvet");
    const double w = it.width, h = it.height;
    Rng rng(it.path);
    // The matte colour is set before any branch. A theme that matches no branch gets only this
    // matte and the caption at the end.
    Matte(it, pal::kNavy);
    if (theme == "velvet" || theme == "felt" || theme == "wine") {
        RGBA centre = Hex(0x2E4C9A), edge = Hex(0x0C1430);
        if (theme == "felt") centre = Hex(0x2E7A4E), edge = Hex(0x0C2A18);
        if (theme == "wine") centre = Hex(0x8A2A3A), edge = Hex(0x2A0810);
        // Radius hypot(w, h) / 2 is half the diagonal, so the radial paint reaches the edge colour
        // exactly at the corners.
        Fill(RectPath(0, 0, w, h), Radial(w / 2, h / 2, std::hypot(w, h) / 2, centre, edge), 10, false);
        // Felt gets a pale motif tint and the other two get light gold, at alpha 22. Only wine
        // switches the pattern to diamonds.
        Pattern(rng, w, h, WithAlpha(theme == "felt" ? Hex(0xA0E0B0) : pal::kGoldLight, 22), theme == "wine" ? 1 : 0);
        // 1200 near-invisible specks with alpha 4..14 give the cloth some texture without showing
        // as dots.
        for (int i = 0; i < 1200; ++i) {
            double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
            Fill(Ellipse(x, y, 0.8, 0.8, 6), Solid(RGBA{255, 255, 255, std::uint8_t(rng.Int(4, 14))}), 1, false);
        }
        TableFrame(w, h, theme == "felt" ? Hex(0x7A5030) : Hex(0x2A1E10), theme == "felt" ? Hex(0x3A2010) : Hex(0x100A04));
        Vignette(w, h, 90);
    } else if (theme == "title") {
        // The backdrop above the title picture: the same sky, without a horizon.
        Sky(w, h, {{0, Hex(0x060A24)}, {0.25, Hex(0x0E1440)}, {0.55, Hex(0x2A2A78)}, {0.8, Hex(0x6A3C84)}, {1, Hex(0x8A4A8A)}});
        // Stars are kept to the upper 80% and the glow motes to the lower 70%. This branch returns
        // at once, so the title backdrop never gets the caption pill.
        Stars(rng, w, h * 0.8, 200);
        for (int i = 0; i < 30; ++i) Glow(rng.Uniform(0, w), rng.Uniform(h * 0.3, h), 6, 6, RGBA{255, 230, 160, 110});
        return;
    } else if (theme == "night" || theme == "nightcastle") {
        Sky(w, h, {{0, Hex(0x060A24)}, {0.5, Hex(0x1A2260)}, {0.8, Hex(0x5A3A80)}, {1, Hex(0xC07090)}});
        Stars(rng, w, h * 0.75, 220);
        Moon(w * 0.8, h * 0.18, 34);
        // The layers are painted back to front: far ridge, then glow and castle, then the near
        // ridge at 0.97 h, which covers the castle's foot.
        Hills(rng, w, h, h * 0.86, 60, 6, Hex(0x1A1838), Hex(0x0A0A1C));
        if (theme != "night") {
            Glow(w / 2, h * 0.72, 300, 140, RGBA{255, 200, 150, 60});
            CastleShape(w / 2, h * 0.84, theme == "title" ? 120 : 100, Hex(0x10122A), Hex(0xFFD070));
        }
        Hills(rng, w, h, h * 0.97, 40, 8, Hex(0x0C0C20), Hex(0x06060E));
        if (theme == "title")
            for (int i = 0; i < 40; ++i) Glow(rng.Uniform(0, w), rng.Uniform(h * 0.4, h), 6, 6, RGBA{255, 230, 160, 120});
    } else if (theme == "town" || theme == "village" || theme == "market" || theme == "harbor") {
        // All four themes share a daytime sky and six clouds. The clouds are inset 60 px from the
        // sides and placed in the top 50..200 px.
        Sky(w, h, {{0, Hex(0x5A9AE8)}, {0.6, Hex(0xBCDCF8)}, {1, Hex(0xF0F4E8)}});
        for (int i = 0; i < 6; ++i) Cloud(rng.Uniform(60, w - 60), rng.Uniform(50, 200), rng.Uniform(40, 80), RGBA{255, 255, 255, 220});
        if (theme == "harbor") {
            // The lower 45% becomes water. The short white streaks below start at 0.58 h, just
            // under the waterline, so none cross into the sky.
            FillRectV(0, h * 0.55, w, h * 0.45, Vertical(h * 0.55, Hex(0x3A80C8), h, Hex(0x12305A)), 16);
            for (int i = 0; i < 60; ++i) {
                double x = rng.Uniform(0, w), y = rng.Uniform(h * 0.58, h);
                Line(x, y, x + rng.Uniform(10, 40), y, 1.5, RGBA{255, 255, 255, 70});
            }
            // Three ships at x 180, 480 and 780, each 30 px lower than the last, so nearer ones
            // sit further down. Each has a trapezoid hull, a main sail reaching 120 px up and a
            // smaller sail on the far side of the mast.
            for (int s = 0; s < 3; ++s) {
                double x = 180 + s * 300, y = h * 0.62 + s * 30;
                Fill(Path{{x - 70, y}, {x + 80, y}, {x + 55, y + 30}, {x - 50, y + 30}}, Solid(Hex(0x5A3A22)));
                Fill(Path{{x, y - 5}, {x, y - 120}, {x + 60, y - 10}}, Solid(Hex(0xF4F0E4)));
                Fill(Path{{x - 4, y - 5}, {x - 4, y - 100}, {x - 55, y - 10}}, Solid(Hex(0xE8E0D0)));
            }
            // A pier across the left 40% of the picture at 0.86 h.
            Fill(RectPath(0, h * 0.86, w * 0.4, 20), Solid(Hex(0x6A4A2A)), 1, true);
        } else {
            Hills(rng, w, h, h * 0.55, 50, 5, Hex(0x7AA86A), Hex(0x4A7A4A));
            // The transparent window colour gives the distant castle no windows and no flag.
            CastleShape(w * 0.78, h * 0.5, 50, Hex(0x8A90A8), RGBA{0, 0, 0, 0});
            Fill(RectPath(0, h * 0.72, w, h * 0.28), Vertical(h * 0.72, Hex(0x9AB870), h, Hex(0x5A7A40)), 1, false);
            if (theme == "village") {
                for (int k = 0; k < 6; ++k) {
                    // Six field strips, each tilted slightly (0.74 h plus 28 px per strip on the
                    // left against 0.72 h plus 24 px per strip on the right). Their two colours
                    // alternate with k % 2.
                    Fill(Path{{0.0, h * 0.74 + k * 28}, {w, h * 0.72 + k * 24}, {w, h * 0.72 + k * 24 + 12}, {0.0, h * 0.74 + k * 28 + 14}},
                         Solid(k % 2 ? Hex(0xD8C060, 160) : Hex(0x88B060, 160)));
                }
                // windmill
                const double mx = w * 0.22, my = h * 0.55;
                Fill(Path{{mx - 22, my + 90}, {mx - 12, my}, {mx + 12, my}, {mx + 22, my + 90}}, Solid(Hex(0xE8DCC8)));
                for (int k = 0; k < 4; ++k) {
                    // Each blade is an 80 px rectangle hanging above the hub, turned about the hub
                    // by a quarter turn per blade plus a 0.3 rad offset, so the sails stand at a
                    // slant.
                    Path blade = Rotate(RectPath(mx - 5, my - 80, 10, 80), mx, my, k * kPi / 2 + 0.3);
                    FillAround(blade, Pt{mx, my}, Solid(Hex(0x8A6A4A)));
                }
                House(w * 0.5, h * 0.72, 90, Hex(0xE8D8B8), Hex(0xB84A3A), false);
                House(w * 0.64, h * 0.74, 70, Hex(0xF0E4CC), Hex(0x6A4A8A), false);
            } else {
                // Houses cycle through five roof colours with k % 5, so the sixth house repeats
                // the first roof.
                static const std::uint32_t roofs[5] = {0xB84A3A, 0x3A5AA0, 0x6A8A3A, 0x8A4A8A, 0xC87A30};
                for (int k = 0; k < 9; ++k) {
                    // Nine houses 115 px apart from x 60, each moved by up to 15 px sideways and
                    // by -10..20 px vertically and given a random size, so the row looks uneven.
                    double x = 60 + k * 115 + rng.Uniform(-15, 15);
                    House(x, h * 0.8 + rng.Uniform(-10, 20), rng.Uniform(80, 120), Hex(0xF0E4CC), Hex(roofs[k % 5]), false);
                }
                if (theme == "market") {
                    for (int k = 0; k < 5; ++k) {
                        // Five stalls 200 px apart. The awning has seven 23 px stripes running
                        // from x - 80 to x + 81, alternating white and the stall's roof colour.
                        double x = 110 + k * 200, y = h * 0.82;
                        Fill(RectPath(x - 70, y, 140, 60), Solid(Hex(0x8A5A30)), 1, true);
                        for (int s = 0; s < 7; ++s)
                            Fill(Path{{x - 80 + s * 23, y - 40}, {x - 57 + s * 23, y - 40}, {x - 57 + s * 23, y}, {x - 80 + s * 23, y}},
                                 Solid(s % 2 ? Hex(0xF4F0E4) : Hex(roofs[k % 5])));
                        // Five round wares 25 px apart on the counter, alternating between two
                        // colours.
                        for (int c = 0; c < 5; ++c) Fill(Ellipse(x - 50 + c * 25, y + 12, 9, 9), Solid(Hex(c % 2 ? 0xE04A3A : 0xF0C030)));
                    }
                }
            }
        }
        // Daytime scenes get a light 40-alpha vignette, against 90 for the cloth themes.
        Vignette(w, h, 40);
    } else if (theme == "forest" || theme == "garden") {
        if (theme == "forest") {
            Sky(w, h, {{0, Hex(0x1E4A30)}, {0.5, Hex(0x3A7A48)}, {1, Hex(0x183820)}});
            // Five light shafts, each 0.06 w wide at the top and 0.1 w at the bottom, slanting
            // right and fading to clear at the bottom edge.
            for (int k = 0; k < 5; ++k)
                Quad({w * (0.1 + k * 0.2), 0}, {w * (0.16 + k * 0.2), 0}, {w * (0.3 + k * 0.2), h}, {w * (0.2 + k * 0.2), h},
                     RGBA{255, 250, 200, 50}, RGBA{255, 250, 200, 50}, RGBA{255, 250, 200, 0}, RGBA{255, 250, 200, 0});
            // Three rows of nine trees, back to front. Each nearer row stands 0.17 h lower, is 20
            // px smaller on average and is darkened less (0.35, 0.23 and then 0.11), so nearer
            // trees are lighter and cover the ones behind.
            for (int layer = 0; layer < 3; ++layer)
                for (int k = 0; k < 9; ++k)
                    Tree(rng.Uniform(0, w), h * (0.6 + layer * 0.17), rng.Uniform(160, 260) - layer * 20,
                         Darken(Hex(0x3A8A4A), 0.35 - layer * 0.12));
            Fill(RectPath(0, h * 0.92, w, h * 0.08), Solid(Hex(0x2A4A20)), 1, false);
        } else {
            Sky(w, h, {{0, Hex(0x6AAAF0)}, {0.5, Hex(0xD0E8FA)}, {1, Hex(0xE8F4E0)}});
            Cloud(w * 0.25, 90, 70, RGBA{255, 255, 255, 220});
            Cloud(w * 0.7, 130, 55, RGBA{255, 255, 255, 200});
            Fill(RectPath(0, h * 0.5, w, h * 0.5), Vertical(h * 0.5, Hex(0x7ABA6A), h, Hex(0x3A7A3A)), 1, false);
            // A row of six rounded hedges every 180 px, starting 20 px off the left edge, sitting
            // on the lawn line at 0.5 h.
            for (int k = 0; k < 6; ++k) Fill(RoundRect(k * 180 - 20, h * 0.46, 150, 70, 30), Solid(Hex(0x3A7A3A)));
            // The path narrows from 0.12 w at the bottom to 0.02 w at 0.6 h to suggest depth, and
            // it ends under the fountain drawn next.
            Fill(Path{{w * 0.44, h}, {w * 0.49, h * 0.6}, {w * 0.51, h * 0.6}, {w * 0.56, h}}, Solid(Hex(0xE8DCC0)));
            Fill(Ellipse(w / 2, h * 0.72, 120, 30), Solid(Hex(0xC8C0B0)));
            // The fountain is a stone rim, a water ellipse inset by 20 px, a 90 px column and 24
            // spray glows spread around its top.
            Fill(Ellipse(w / 2, h * 0.71, 100, 22), Vertical(h * 0.69, Hex(0x9AD0F0), h * 0.74, Hex(0x4A90D0)));
            Fill(RectPath(w / 2 - 8, h * 0.56, 16, 90), Solid(Hex(0xD8D0C0)), 1, true);
            for (int k = 0; k < 24; ++k) Glow(w / 2 + rng.Uniform(-30, 30), h * 0.58 + rng.Uniform(-20, 40), 5, 5, RGBA{220, 240, 255, 160});
            static const std::uint32_t fl[4] = {0xF05A7A, 0xF8D040, 0xFFFFFF, 0xB070F0};
            // 160 flowers over the lower 45%, cycling through four colours with k % 4.
            for (int k = 0; k < 160; ++k) Fill(Ellipse(rng.Uniform(0, w), rng.Uniform(h * 0.55, h), 3.5, 3.5, 8), Solid(Hex(fl[k % 4])));
        }
        Vignette(w, h, 60);
    } else if (theme == "hall" || theme == "throne" || theme == "chapel" || theme == "coronation" || theme == "library") {
        // The default stone wall and ceiling colours are replaced by each theme's own pair. The
        // sky stops then fade from ceiling to wall by 0.7 h and darken further towards the floor.
        RGBA wall = Hex(0x8A7A66), top = Hex(0x3A3026);
        if (theme == "throne") wall = Hex(0x7A2A30), top = Hex(0x2A0A10);
        if (theme == "coronation") wall = Hex(0xC8A060), top = Hex(0x5A4020);
        if (theme == "library") wall = Hex(0x6A4A2E), top = Hex(0x22160C);
        Sky(w, h, {{0, top}, {0.7, wall}, {1, Darken(wall, 0.3)}});
        if (theme == "library") {
            for (int col = 0; col < 6; ++col) {
                // Six bookcases, each 150 px wide and 170 px apart from x 20. Each has six shelves
                // spaced 72 px apart.
                double x0 = 20 + col * 170;
                Fill(RectPath(x0, 40, 150, h - 120), Solid(Hex(0x3A2414)), 1, true);
                for (int row = 0; row < 6; ++row) {
                    double y = 50 + row * 72;
                    double x = x0 + 6;
                    // Books of random width 7..14 px are packed from the left until the running x
                    // reaches 144 px into the case. Heights of 46..62 px are drawn from y + 62 -
                    // bh, so every book stands on the shelf plank at y + 62.
                    while (x < x0 + 144) {
                        double bw = rng.Uniform(7, 14), bh = rng.Uniform(46, 62);
                        static const std::uint32_t bc[6] = {0x8A2A2A, 0x2A4A8A, 0x3A6A3A, 0x8A6A2A, 0x5A3A6A, 0xA08060};
                        Fill(RectPath(x, y + 62 - bh, bw - 1, bh), Solid(Hex(bc[rng.Int(0, 5)])), 1, false);
                        x += bw;
                    }
                    Fill(RectPath(x0, y + 62, 150, 8), Solid(Hex(0x5A3A1E)), 1, false);
                }
            }
            // Three candles 300 px apart near the floor, each a glow, a 30 px stick and a flame
            // ellipse just above it.
            for (int k = 0; k < 3; ++k) {
                double x = 200 + k * 300;
                Glow(x, h - 110, 80, 80, RGBA{255, 200, 100, 90});
                Fill(RectPath(x - 5, h - 110, 10, 30), Solid(Hex(0xF4ECD8)), 1, true);
                Fill(Ellipse(x, h - 116, 4, 8), Solid(Hex(0xFFD060)));
            }
        } else {
            // Six pillars 173 px apart from x 80, running from y 60 down to the floor line at 0.8
            // h.
            for (int k = 0; k < 6; ++k) Pillar(80 + k * 173, 60, h * 0.8, 46, Lighten(wall, 0.15));
            for (int k = 0; k < 5; ++k) {
                // x = 166 + k * 173 falls about halfway between neighbouring pillars (80 + 86.5),
                // so each of the five arched windows sits in a gap.
                double x = 166 + k * 173;
                Fill(RoundRect(x - 40, 120, 80, 200, 40), Vertical(120, Hex(0xCFE4FF, 200), 320, Hex(0x6A8AC8, 200)));
                Stroke(RoundRect(x - 40, 120, 80, 200, 40), 3, Solid(Darken(wall, 0.4)));
            }
            Fill(RectPath(0, h * 0.8, w, h * 0.2), Vertical(h * 0.8, Darken(wall, 0.25), h, Darken(wall, 0.5)), 1, false);
            if (theme == "chapel") {
                const double cx = w / 2, cy = 150, r = 90;
                static const std::uint32_t gl[6] = {0xE04A5A, 0x4A7AE0, 0xF0C040, 0x4AB06A, 0xA060E0, 0xF08A40};
                // A rose window of twelve 30-degree wedges meeting at the centre. The colours
                // cycle through six entries, so opposite wedges match (k and k + 6).
                for (int k = 0; k < 12; ++k) {
                    double a0 = 2 * kPi * k / 12, a1 = 2 * kPi * (k + 1) / 12;
                    Fill(Path{{cx, cy}, {cx + std::cos(a0) * r, cy + std::sin(a0) * r}, {cx + std::cos(a1) * r, cy + std::sin(a1) * r}},
                         Solid(Hex(gl[k % 6], 230)));
                }
                Stroke(Ellipse(cx, cy, r, r), 6, Solid(Darken(wall, 0.5)));
                Glow(cx, cy, r * 1.6, r * 1.6, RGBA{255, 240, 200, 50});
            }
            // carpet in perspective
            RGBA carpet = theme == "chapel" ? Hex(0x6A4A8A) : Hex(0xA82A34);
            // The carpet trapezoid widens from 0.12 w at the floor line to 0.44 w at the bottom
            // edge, which gives the perspective.
            Fill(Path{{w * 0.44, h * 0.8}, {w * 0.56, h * 0.8}, {w * 0.72, h}, {w * 0.28, h}}, Vertical(h * 0.8, carpet, h, Darken(carpet, 0.3)));
            if (theme == "throne" || theme == "coronation") {
                const double cx = w / 2, by = h * 0.8;
                Fill(RectPath(cx - 150, by - 20, 300, 20), Solid(Darken(wall, 0.35)), 1, true);
                // The throne is drawn back, seat, then armrest block, so each layer covers the one
                // before.
                Fill(RoundRect(cx - 55, by - 230, 110, 220, 40), Vertical(by - 230, pal::kGoldLight, by, pal::kGoldDark));
                Fill(RoundRect(cx - 38, by - 200, 76, 150, 30), Solid(Hex(0xA82A34)));
                Fill(RectPath(cx - 70, by - 70, 140, 50), Vertical(by - 70, pal::kGold, by - 20, pal::kGoldDark), 1, true);
                // side takes the values -1 and 1 only, which places one banner 300 px to each side
                // of the throne. Each banner has a notched bottom and a five-point star.
                for (int side = -1; side <= 1; side += 2) {
                    double bx = cx + side * 300;
                    Fill(Path{{bx - 40, 60}, {bx + 40, 60}, {bx + 40, 300}, {bx, 270}, {bx - 40, 300}}, Solid(Hex(0x2A3A8A)));
                    Fill(Star(bx, 150, 22, 9, 5), Solid(pal::kGold));
                }
                if (theme == "coronation") {
                    // Nine beams fan out from a narrow cluster near the top centre. The tops
                    // advance 10 px per beam and the bottoms 50 px, so the beams spread over 400
                    // px at the floor.
                    for (int k = 0; k < 9; ++k)
                        Quad({cx - 40 + k * 10, 0}, {cx - 20 + k * 10, 0}, {cx - 200 + k * 50, h * 0.8}, {cx - 240 + k * 50, h * 0.8},
                             RGBA{255, 250, 220, 60}, RGBA{255, 250, 220, 60}, RGBA{255, 250, 220, 0}, RGBA{255, 250, 220, 0});
                }
            }
        }
        // Interiors get the strongest vignette of all the scenes.
        Vignette(w, h, 110);
    } else if (theme == "snow") {
        Sky(w, h, {{0, Hex(0x9AB4D8)}, {0.6, Hex(0xDCE8F4)}, {1, Hex(0xF4F8FC)}});
        // The back ridge is drawn first, then 14 snowy pines rooted between 0.75 h and 0.95 h,
        // then a near ridge at 0.92 h that buries the lower pines' bases.
        Hills(rng, w, h, h * 0.6, 80, 4, Hex(0xF0F4FA), Hex(0xC8D4E4));
        for (int k = 0; k < 14; ++k) Pine(rng.Uniform(0, w), h * rng.Uniform(0.75, 0.95), rng.Uniform(90, 160), Hex(0x2A5A4A), true);
        Hills(rng, w, h, h * 0.92, 30, 6, Hex(0xFAFCFF), Hex(0xDCE4F0));
        // The snowflakes are drawn last and over the whole picture, so they fall in front of trees
        // and hills.
        for (int k = 0; k < 220; ++k) Fill(Ellipse(rng.Uniform(0, w), rng.Uniform(0, h), 2, 2, 8), Solid(RGBA{255, 255, 255, 200}));
    } else if (theme == "mine") {
        Sky(w, h, {{0, Hex(0x1A120C)}, {0.5, Hex(0x3A2A1C)}, {1, Hex(0x140E08)}});
        for (int k = 0; k < 30; ++k) {
            double x = rng.Uniform(0, w), y = rng.Uniform(0, h), r = rng.Uniform(30, 90);
            // Thirty rock blotches whose red channel varies between 50 and 80, with fixed green
            // and blue.
            Fill(Ellipse(x, y, r, r * 0.7), Solid(RGBA{std::uint8_t(rng.Int(50, 80)), 40, 28, 160}));
        }
        // The tunnel mouth is 0.4 w wide from 0.25 h to the bottom. The three posts at 0.32, 0.50
        // and 0.68 w and the lintel across the top are drawn over it.
        Fill(RoundRect(w * 0.3, h * 0.25, w * 0.4, h * 0.75, 160), Solid(Hex(0x0A0604)));
        for (int k = 0; k < 3; ++k) {
            double x = w * (0.32 + k * 0.18);
            Fill(RectPath(x - 8, h * 0.25, 16, h * 0.75), Solid(Hex(0x6A4A2A)), 1, true);
        }
        Fill(RectPath(w * 0.3, h * 0.25, w * 0.4, 16), Solid(Hex(0x6A4A2A)), 1, true);
        // Two rails run from the bottom edge (0.4 w and 0.6 w) towards 0.47 w and 0.53 w at 0.55
        // h, converging into the tunnel.
        for (int k = 0; k < 2; ++k) Line(w * (0.4 + k * 0.2), h, w * (0.47 + k * 0.06), h * 0.55, 4, Hex(0x8A8A90));
        for (int k = 0; k < 4; ++k) {
            // Four lanterns 260 px apart, alternately at y 200 and y 260.
            double x = 120 + k * 260, y = 200 + (k % 2) * 60;
            Glow(x, y, 90, 90, RGBA{255, 180, 80, 90});
            Fill(RoundRect(x - 10, y - 14, 20, 28, 5), Solid(Hex(0xFFD070)));
        }
        for (int k = 0; k < 40; ++k) Fill(Star(rng.Uniform(0, w), rng.Uniform(0, h), 5, 2, 4), Solid(Hex(0x9AE0FF, 180)));
    } else if (theme == "sunset") {
        Sky(w, h, {{0, Hex(0x3A2A6A)}, {0.35, Hex(0xC05A7A)}, {0.65, Hex(0xF8A050)}, {1, Hex(0xFFE0A0)}});
        // The sun's glow and disc are drawn before the two ridges, so the hills can cross in front
        // of the sun's lower part.
        Glow(w * 0.6, h * 0.66, 160, 160, RGBA{255, 240, 180, 160});
        Fill(Ellipse(w * 0.6, h * 0.66, 56, 56), Solid(Hex(0xFFF0C0)));
        for (int i = 0; i < 5; ++i) Cloud(rng.Uniform(0, w), rng.Uniform(60, 260), rng.Uniform(50, 90), RGBA{255, 200, 190, 110});
        Hills(rng, w, h, h * 0.78, 70, 4, Hex(0x4A2A4A), Hex(0x2A1A2A));
        Hills(rng, w, h, h * 0.92, 40, 7, Hex(0x2A1A28), Hex(0x140A14));
        Tree(w * 0.2, h * 0.86, 180, Hex(0x1A1020));
    } else if (theme == "lobby" || theme == "records" || theme == "campaign") {
        if (theme == "campaign") {
            // The parchment is lighter in the middle and darker towards the edges. The 900 short,
            // almost transparent strokes add fibre texture.
            Fill(RectPath(0, 0, w, h), Radial(w / 2, h / 2, w * 0.6, Hex(0xF6EACC), Hex(0xC8AC78)), 8, false);
            for (int i = 0; i < 900; ++i) {
                double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
                Line(x, y, x + rng.Uniform(4, 20), y + rng.Uniform(-2, 2), 1, RGBA{140, 110, 60, 18});
            }
            // a map: coast, mountains, forests, the capital
            Path coast;
            // The coast has 41 points from top to bottom, swinging ±30 px about 0.62 w in a sine
            // wave plus ±10 px of random jitter.
            for (int k = 0; k <= 40; ++k) coast.push_back({w * 0.62 + std::sin(k * 0.5) * 30 + rng.Uniform(-10, 10), h * k / 40.0});
            Stroke(coast, 3, Solid(Hex(0x6A5030, 160)), false);
            Fill(RectPath(w * 0.7, 0, w * 0.3, h), Solid(Hex(0x6A9AC8, 70)), 1, false);
            for (int k = 0; k < 12; ++k) {
                // Twelve mountain triangles in the upper-left region and thirty forest dots below
                // 0.55 h, both kept west of 0.55 w and 60 px from the edges.
                double x = rng.Uniform(60, w * 0.55), y = rng.Uniform(60, h * 0.45);
                Fill(Path{{x - 24, y + 18}, {x, y - 20}, {x + 24, y + 18}}, Solid(Hex(0x8A6A48, 170)));
            }
            for (int k = 0; k < 30; ++k) Fill(Ellipse(rng.Uniform(60, w * 0.55), rng.Uniform(h * 0.55, h - 60), 9, 9), Solid(Hex(0x5A8A4A, 150)));
            CastleShape(w * 0.42, h * 0.55, 40, Hex(0x5A4030, 200), RGBA{0, 0, 0, 0});
            // A compass rose made of two four-point stars, the second smaller and turned by a
            // quarter of kPi so its points fall between the first star's points.
            Fill(Star(w * 0.85, h * 0.82, 60, 10, 4), Solid(Hex(0x6A5030, 150)));
            Fill(Star(w * 0.85, h * 0.82, 36, 7, 4, kPi / 4), Solid(Hex(0x6A5030, 110)));
            Vignette(w, h, 80);
        } else {
            Sky(w, h, {{0, Hex(0x0E1638)}, {0.5, Hex(0x1E2C66)}, {1, Hex(0x0A1028)}});
            Pattern(rng, w, h, WithAlpha(pal::kGoldLight, 16), 0);
            // A 56 px header band and a 30 px footer band, each edged by a gold rule on its inner
            // side.
            FillRectV(0, 0, w, 56, Vertical(0, Hex(0x2E4482, 230), 56, Hex(0x121C40, 230)), 4);
            Line(0, 56, w, 56, 2, pal::kGold);
            FillRectV(0, h - 30, w, 30, Vertical(h - 30, Hex(0x121C40, 230), h, Hex(0x0A1028, 230)), 4);
            Line(0, h - 30, w, h - 30, 2, pal::kGold);
            if (theme == "lobby") {
                Panel(70, 130, 380, 300, 14, SchemeByName("navy"), true);
                Panel(490, 66, 520, 360, 14, SchemeByName("navy"), true);
                TextStyle st;
                st.size = 16;
                st.bold = true;
                st.color = pal::kGoldLight;
                st.edge = Hex(0x0A1028);
                // the seat / ready button stands at the panel's top left
                // (168..304 x 137..188), the rows start at y 220
                Text(434, 142, "プレイヤー", st, kRight);
                Line(86, 204, 434, 204, 1, WithAlpha(pal::kGold, 130));
                Text(510, 84, "サプライ", st, kLeft);
                // the variant rule switch (128..351 x 447..473) is drawn by the screen
            } else {
                Panel(8, 120, 470, 420, 14, SchemeByName("navy"), true);
                Panel(500, 120, 516, 420, 14, SchemeByName("navy"), true);
            }
            TextStyle tt;
            tt.size = 30;
            tt.bold = true;
            tt.color = pal::kWhite;
            tt.bottom = pal::kGoldLight;
            tt.edge = Hex(0x0A1028);
            tt.edgeSize = 2;
            // The item's label is drawn as a heading at the top right. The return below skips the
            // bottom-right caption, so the label appears only once.
            Text(w - 24, 10, it.label, tt, kRight);
            return;
        }
    }
    // Reached by every theme except title, lobby and records, including campaign and any unknown
    // theme.
    Caption(w, h, it.label);
}

// ---- title ------------------------------------------------------------------

void PaintTitlePicture(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Rng rng(it.path);
    // Like the title backdrop, but its first sky stop has alpha 0 at the top.
    Matte(it, Hex(0x0E1440));
    // The top fades out, so the picture blends into the backdrop above it.
    Sky(w, h, {{0, Hex(0x0E1440, 0)}, {0.2, Hex(0x121848)}, {0.45, Hex(0x2A2A78)}, {0.75, Hex(0x8A4A8A)}, {1, Hex(0xF0A080)}});
    for (int i = 0; i < 160; ++i) {
        // Stars are kept between 0.12 h and 0.6 h, below the faded top and above the hills.
        double x = rng.Uniform(0, w), y = rng.Uniform(h * 0.12, h * 0.6), r = rng.Uniform(0.6, 1.6);
        Fill(Ellipse(x, y, r, r, 8), Solid(RGBA{255, 255, 240, std::uint8_t(rng.Int(90, 230))}));
    }
    Moon(w * 0.84, h * 0.22, 40);
    Glow(w / 2, h * 0.78, 420, 200, RGBA{255, 210, 160, 90});
    // Back to front: far ridge, lit castle with windows and flag, near ridge at 0.96 h, then 60
    // glow motes of random size and alpha over the lower 70%.
    Hills(rng, w, h, h * 0.82, 70, 5, Hex(0x2A2050), Hex(0x141030));
    CastleShape(w / 2, h * 0.86, 110, Hex(0x141232), Hex(0xFFD27A));
    Hills(rng, w, h, h * 0.96, 30, 9, Hex(0x0E0C24), Hex(0x08060E));
    for (int i = 0; i < 60; ++i) {
        double x = rng.Uniform(0, w), y = rng.Uniform(h * 0.3, h);
        Glow(x, y, rng.Uniform(3, 8), rng.Uniform(3, 8), RGBA{255, 230, 160, std::uint8_t(rng.Int(80, 170))});
    }
}

void PaintLogo(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x0A1028));
    // The label is split on '/': the first part is the title and an optional second part is the
    // subtitle, which is empty when there is no slash.
    std::vector<std::string> parts = SplitOn(it.label, '/');
    const std::string title = parts[0], sub = parts.size() > 1 ? parts[1] : "";
    Glow(w / 2, h * 0.42, w * 0.48, h * 0.4, RGBA{255, 220, 140, 70});
    TextStyle st;
    st.family = kGothic;
    st.bold = true;
    // The size starts at 62% of the height and is then shrunk with FitSize so the title fits in w
    // - 40 px, with 20 passed as the lower bound.
    st.size = int(h * 0.62);
    st.color = Hex(0xFFF8D8);
    st.bottom = Hex(0xE0A030);
    st.edge = Hex(0x1A1030);
    st.edgeSize = 4;
    st.size = FitSize(title, st, int(w - 40), 20);
    const int lh = LineHeight(st);
    // The shadow is drawn first, 3 px right and down, using a translucent black style that keeps
    // st's size, family and weight, so the real title drawn next covers all but its offset.
    Text(w / 2 + 3, h * 0.05 + 3, title, TextStyle{st.size, st.family, st.bold, RGBA{0, 0, 0, 110}, {0, 0, 0, 0}, RGBA{0, 0, 0, 110}, 4, false}, kCenter);
    Text(w / 2, h * 0.05, title, st, kCenter);
    // flourish and the Japanese subtitle
    const double ly = h * 0.05 + lh * 0.92;
    Line(w * 0.18, ly, w * 0.42, ly, 2, pal::kGold);
    Line(w * 0.58, ly, w * 0.82, ly, 2, pal::kGold);
    Jewel(w / 2, ly, 7, pal::kRed);
    if (!sub.empty()) {
        TextStyle ss;
        ss.size = int(h * 0.2);
        ss.bold = true;
        ss.color = pal::kWhite;
        ss.bottom = Hex(0xCFE0FF);
        ss.edge = Hex(0x1A1030);
        ss.edgeSize = 2;
        // The subtitle is 20% of the height and starts 8 px below the flourish.
        Text(w / 2, ly + 8, sub, ss, kCenter);
    }
}

// ---- effects ---------------------------------------------------------------------

void PaintRays(const CatalogItem& it, const PaintContext&) {
    const std::string color = Arg(it, 0, "gold");
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2;
    // "purple" and "white" choose their own ray and glow colours. Any other argument, including
    // the default "gold", falls through to the gold pair.
    RGBA c = color == "purple" ? Hex(0xC890FF) : color == "white" ? Hex(0xFFFFFF) : Hex(0xFFD470);
    RGBA base = color == "purple" ? Hex(0x2A1048) : color == "white" ? Hex(0x6A7AB0) : Hex(0x5A3008);
    Matte(it, c);
    // R is half the diagonal, so every ray reaches past the corners.
    const double R = std::hypot(w, h) / 2;
    Fill(Ellipse(cx, cy, R, R * 0.8), Radial(cx, cy, R, WithAlpha(Lighten(base, 0.3), 150), WithAlpha(base, 0)), 8, false);
    const int rays = 28;
    for (int k = 0; k < rays; ++k) {
        // 28 rays, each spanning 0.8 of kPi / 28 (about 5.1 degrees) in a 12.9-degree slot, so
        // about 40% of each turn is lit and the rest shows the background glow.
        double a0 = 2 * kPi * k / rays, a1 = a0 + kPi / rays * 0.8;
        Path tri{{cx, cy}, {cx + std::cos(a0) * R, cy + std::sin(a0) * R}, {cx + std::cos(a1) * R, cy + std::sin(a1) * R}};
        // Each ray fades from alpha 150 at the centre to clear at R, and the bright glow at the
        // centre covers the point where the rays meet.
        FillAround(tri, Pt{cx, cy}, Radial(cx, cy, R, WithAlpha(c, 150), WithAlpha(c, 0)), 4, false);
    }
    Glow(cx, cy, 260, 200, WithAlpha(Lighten(c, 0.5), 200));
}

void PaintCaption(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x2A1030));
    // Heights of 150 px and up get the large layout: a glow, two gold rules at 20% and 80% of the
    // height and jewels at their ends. Shorter captions get only a star at each side.
    const bool big = h >= 150;
    if (big) {
        Glow(w / 2, h / 2, w * 0.5, h * 0.45, RGBA{255, 220, 120, 110});
        Line(w * 0.06, h * 0.2, w * 0.94, h * 0.2, 3, pal::kGold);
        Line(w * 0.06, h * 0.8, w * 0.94, h * 0.8, 3, pal::kGold);
        Jewel(w * 0.06, h * 0.2, 8, pal::kRed);
        Jewel(w * 0.94, h * 0.2, 8, pal::kRed);
        Jewel(w * 0.06, h * 0.8, 8, pal::kRed);
        Jewel(w * 0.94, h * 0.8, 8, pal::kRed);
    } else {
        Fill(Star(w * 0.05, h / 2, 12, 4, 4), Solid(pal::kGoldLight));
        Fill(Star(w * 0.95, h / 2, 12, 4, 4), Solid(pal::kGoldLight));
    }
    TextStyle st;
    st.bold = true;
    // The text starts at 50% (large) or 66% (small) of the height and is then fitted to 84% of the
    // width, with 12 passed as the lower bound.
    st.size = int(h * (big ? 0.5 : 0.66));
    st.color = Hex(0xFFFCE8);
    st.bottom = Hex(0xF0A020);
    st.edge = Hex(0x2A1030);
    st.edgeSize = big ? 5 : 3;
    st.size = FitSize(it.label, st, int(w * 0.84), 12);
    // The text is centred vertically with the fitted style's line height. Example: h 200 with a 90
    // px line gives y 55.
    const double y = (h - LineHeight(st)) / 2;
    // A translucent black shadow 4 px right and down, using st's size, family, weight and edge
    // size, drawn before the real text.
    Text(w / 2 + 4, y + 4, it.label, TextStyle{st.size, st.family, st.bold, RGBA{0, 0, 0, 120}, {0, 0, 0, 0}, RGBA{0, 0, 0, 120}, st.edgeSize, false}, kCenter);
    Text(w / 2, y, it.label, st, kCenter);
}

void PaintSpeedLines(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Rng rng(it.path);
    Matte(it, pal::kWhite);
    for (int k = 0; k < 90; ++k) {
        // x starts as far as 100 px left of the picture, so some lines enter from beyond the left
        // edge.
        double y = rng.Uniform(0, h), len = rng.Uniform(120, 500), x = rng.Uniform(-100, w);
        // Each line fades from clear at its left end to alpha 200 at its right end, so the streaks
        // brighten towards the leading edge.
        Stroke(Path{{x, y}, {x + len, y}}, rng.Uniform(1, 4), Horizontal(x, RGBA{255, 255, 255, 0}, x + len, RGBA{255, 255, 255, 200}), false);
    }
}

void PaintEventPicture(const CatalogItem& it, const PaintContext&) {
    const std::string kind = Arg(it, 0, "scene");
    const double w = it.width, h = it.height;
    Rng rng(it.path);
    Matte(it, pal::kGoldDark);
    if (kind == "curtain") {
        // Sixteen folds. Each is split into two half-width quads whose colours are a at the fold's
        // edges and b at its centre, so every fold is shaded as a ridge.
        for (int k = 0; k < 16; ++k) {
            double x0 = w * k / 16, x1 = w * (k + 1) / 16;
            RGBA a = Hex(0x8A1420), b = Hex(0xD0404A);
            Quad({x0, 0}, {(x0 + x1) / 2, 0}, {(x0 + x1) / 2, h}, {x0, h}, a, b, b, a);
            Quad({(x0 + x1) / 2, 0}, {x1, 0}, {x1, h}, {(x0 + x1) / 2, h}, b, a, a, b);
        }
        Fill(RectPath(0, 0, w, 40), Vertical(0, pal::kGoldLight, 40, pal::kGoldDark), 1, false);
        // Gold fringe triangles every 16 px hang 18 px below the 40 px pelmet. The return skips
        // the frame and ribbon that every other kind gets.
        for (double x = 8; x < w; x += 16) Fill(Path{{x - 6, 40}, {x + 6, 40}, {x, 58}}, Solid(pal::kGold));
        return;
    }
    // a framed illustration with a title ribbon
    const int n = std::max(1, it.number);
    std::vector<std::pair<double, RGBA>> sky[4] = {
        {{0, Hex(0x7AB0F0)}, {1, Hex(0xF0F4E0)}}, {{0, Hex(0x4A1A2A)}, {1, Hex(0xD06A40)}},
        {{0, Hex(0x2A1A40)}, {1, Hex(0xC08A50)}}, {{0, Hex(0xF0A070)}, {1, Hex(0xFFE8C0)}}};
    Sky(w, h, sky[(n - 1) % 4]);
    if (n == 1) {
        Hills(rng, w, h, h * 0.75, 40, 4, Hex(0x6AA060), Hex(0x3A703A));
        Tree(w * 0.5, h * 0.78, 220, Hex(0x3A8A4A));
        // side takes the values -1 and 1 only, so one figure stands 120 px on each side of the
        // tree. Eight hearts are scattered about the crown.
        for (int side = -1; side <= 1; side += 2) {
            double x = w / 2 + side * 120;
            Fill(Ellipse(x, h * 0.62, 16, 18), Solid(Hex(0x2A2030)));
            Fill(Path{{x - 34, h * 0.9}, {x, h * 0.64}, {x + 34, h * 0.9}}, Solid(Hex(0x2A2030)));
        }
        for (int k = 0; k < 8; ++k) Fill(Heart(w / 2 + rng.Uniform(-60, 60), h * 0.4 + rng.Uniform(-40, 40), 10), Solid(Hex(0xFF8AB0, 200)));
    } else if (n == 2) {
        Fill(Ellipse(w / 2, h * 0.95, w * 0.6, h * 0.25), Solid(Hex(0x5A3020)));
        Glow(w / 2, h * 0.45, 160, 160, RGBA{255, 230, 150, 140});
        for (int side = -1; side <= 1; side += 2) {
            // Two slim blades, each turned 0.7 rad in opposite directions about the glow centre,
            // so they cross at that point.
            Path b = Rotate(RectPath(w / 2 - 5, h * 0.15, 10, h * 0.55), w / 2, h * 0.45, side * 0.7);
            FillAround(b, Pt{w / 2, h * 0.45}, Solid(Hex(0xE0E6F0)));
        }
    } else if (n == 3) {
        // A cloth strip over a table body, six goblets standing on the cloth line at 0.62 h and
        // five bunting triangles 0.2 w wide that alternate two colours from the top edge.
        Fill(RectPath(w * 0.1, h * 0.62, w * 0.8, h * 0.1), Solid(Hex(0xF4ECD8)), 1, true);
        Fill(RectPath(w * 0.1, h * 0.72, w * 0.8, h * 0.22), Solid(Hex(0x8A4A2A)), 1, true);
        for (int k = 0; k < 6; ++k) {
            double x = w * (0.18 + k * 0.13);
            Fill(Path{{x - 12, h * 0.5}, {x + 12, h * 0.5}, {x + 5, h * 0.62}, {x - 5, h * 0.62}}, Solid(pal::kGold));
        }
        for (int k = 0; k < 5; ++k) {
            double x = w * (0.1 + k * 0.2);
            Fill(Path{{x, 0.0}, {x + w * 0.2, 0.0}, {x + w * 0.1, h * 0.18}}, Solid(Hex(k % 2 ? 0xD04050 : 0x3A5AB0)));
        }
    } else {
        // The disc is drawn before the hills, so the ridge covers its lower part. A road narrows
        // towards it and a lone figure stands on the road.
        Fill(Ellipse(w / 2, h * 0.5, 50, 50), Solid(Hex(0xFFF2C8)));
        Hills(rng, w, h, h * 0.62, 50, 4, Hex(0x8A7A5A), Hex(0x5A4A3A));
        Fill(Path{{w * 0.46, h * 0.6}, {w * 0.54, h * 0.6}, {w * 0.8, h}, {w * 0.2, h}}, Solid(Hex(0xD8C8A0)));
        Fill(Ellipse(w * 0.5, h * 0.82, 10, 12), Solid(Hex(0x2A2030)));
        Fill(Path{{w * 0.5 - 16, h * 0.98}, {w * 0.5, h * 0.83}, {w * 0.5 + 16, h * 0.98}}, Solid(Hex(0x2A2030)));
    }
    // The frame and the title ribbon are drawn last, over whichever scene was chosen.
    GoldFrame(0, 0, w, h, 8, 5);
    TextStyle st;
    st.size = 26;
    st.bold = true;
    st.color = pal::kWhite;
    st.bottom = pal::kGoldLight;
    st.edge = Hex(0x2A1030);
    st.edgeSize = 2;
    // The ribbon is the label width plus 60 px, centred, 38 px tall and ending 14 px above the
    // bottom. The text starts 3 px below the ribbon's top.
    const double tw = TextWidth(it.label, st) + 60;
    Fill(RoundRect((w - tw) / 2, h - 52, tw, 38, 8), Vertical(h - 52, Hex(0xC83A3A), h - 14, Hex(0x7A1A20)));
    Stroke(RoundRect((w - tw) / 2, h - 52, tw, 38, 8), 1.5, Solid(pal::kGold));
    Text(w / 2, h - 49, it.label, st, kCenter);
}

}  // namespace

// Maps each painter key to its function, then has RegisterFigurePainters add its own entries to
// the same table.
void RegisterScenePainters(PainterTable& t) {
    t["bg"] = PaintBackground;
    t["titlepic"] = PaintTitlePicture;
    t["logo"] = PaintLogo;
    t["rays"] = PaintRays;
    t["caption"] = PaintCaption;
    t["speedlines"] = PaintSpeedLines;
    t["evpic"] = PaintEventPicture;
    RegisterFigurePainters(t);
}

}  // namespace assetgen

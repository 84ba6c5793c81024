// The campaign's own pictures: the kingdom map behind the top screen and the
// location captions of the story scenes, each with an emblem of its place.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Map ink shared by the outlines of every map piece; callers vary only its opacity through
// WithAlpha.
constexpr RGBA kMapInk = Hex(0x5A4026);

// ---- the kingdom map ----------------------------------------------------------

void Mountain(double x, double baseY, double s) {
    // The base runs from x - 0.9s to x + 0.9s with the peak s above it; for s = 30 that is a
    // 54-pixel base under a 30-pixel peak. The split point mid, 0.1s right of centre, divides the
    // body into a light left face and a darker right face.
    const Pt top{x, baseY - s}, l{x - s * 0.9, baseY}, r{x + s * 0.9, baseY}, mid{x + s * 0.1, baseY};
    Fill(Path{l, top, mid}, Solid(Hex(0xB89870, 230)));
    Fill(Path{top, r, mid}, Solid(Hex(0x8A6A48, 230)));
    // The cap is drawn after both faces so it covers their tops. Its lower edge sits between 0.66s
    // and 0.74s above the base.
    Fill(Path{top, {x - s * 0.28, baseY - s * 0.68}, {x - s * 0.05, baseY - s * 0.74}, {x + s * 0.3, baseY - s * 0.66}}, Solid(Hex(0xF8F2E4, 230)));
    // The outline is left open, so only the two slopes are inked and the base edge stays soft.
    Stroke(Path{l, top, r}, 1.5, Solid(WithAlpha(kMapInk, 200)), false);
}

void MapTree(double x, double baseY, double s) {
    // The trunk rises half of s, and its width never drops below 1 pixel even for small s.
    Line(x, baseY, x, baseY - s * 0.5, std::max(1.0, s * 0.14), Hex(0x6A4A2A, 200));
    // The crown is centred 0.75s above the base, and its gradient spans from 1.2s to 0.3s above
    // the base, so its top is lit and its bottom is shaded.
    Fill(Ellipse(x, baseY - s * 0.75, s * 0.42, s * 0.46), Vertical(baseY - s * 1.2, Hex(0x7AA05A, 230), baseY - s * 0.3, Hex(0x4A7A3A, 230)), 2);
    Stroke(Ellipse(x, baseY - s * 0.75, s * 0.42, s * 0.46), 1, Solid(WithAlpha(Hex(0x3A5A2A), 160)));
}

void MapTown(double x, double y, double s) {
    // Three houses sit 0.55s apart, and the two outer ones are lowered by 0.12s so the middle one
    // stands highest. With s = 20 the houses are at x - 11, x and x + 11, and the outer baselines
    // are 2.4 px lower.
    for (int k = -1; k <= 1; ++k) {
        const double hx = x + k * s * 0.55, by = y + std::abs(k) * s * 0.12;
        // The wall is 0.44s wide and 0.3s tall above by. The roof's eaves at by - 0.28s sit just
        // below the wall top, so the roof overlaps the wall with no gap.
        Fill(RectPath(hx - s * 0.22, by - s * 0.3, s * 0.44, s * 0.3), Solid(Hex(0xE8D8B8, 240)), 1, true);
        Fill(Path{{hx - s * 0.3, by - s * 0.28}, {hx, by - s * 0.58}, {hx + s * 0.3, by - s * 0.28}}, Solid(Hex(0xA8483A, 240)));
        // The outline is stroked after the roof, so the ink line stays visible over the roof's
        // overhang.
        Stroke(RectPath(hx - s * 0.22, by - s * 0.3, s * 0.44, s * 0.3), 1, Solid(WithAlpha(kMapInk, 200)));
    }
}

void MapCastle(double x, double baseY, double s) {
    const RGBA wall = Hex(0xD8C8A8), roof = Hex(0x3A5A9A);
    // Each tower stands on baseY. Its roof is a triangle 1.4 tower-widths wide at the base and 1.4
    // widths tall.
    auto tower = [&](double tx, double tw, double th) {
        Fill(RectPath(tx - tw / 2, baseY - th, tw, th), Vertical(baseY - th, Lighten(wall, 0.2), baseY, Darken(wall, 0.2)), 1, true);
        Fill(Path{{tx - tw * 0.7, baseY - th}, {tx, baseY - th - tw * 1.4}, {tx + tw * 0.7, baseY - th}}, Solid(roof));
        Stroke(RectPath(tx - tw / 2, baseY - th, tw, th), 1, Solid(kMapInk));
    };
    // The curtain wall is drawn first so that the three towers painted next overlap it.
    Fill(RectPath(x - s * 0.9, baseY - s * 0.5, s * 1.8, s * 0.5), Vertical(baseY - s * 0.5, wall, baseY, Darken(wall, 0.2)), 1, true);
    Stroke(RectPath(x - s * 0.9, baseY - s * 0.5, s * 1.8, s * 0.5), 1, Solid(kMapInk));
    tower(x - s * 0.8, s * 0.3, s * 0.85);
    tower(x + s * 0.8, s * 0.3, s * 0.85);
    // The central tower goes last of the three because it is the tallest and widest and should
    // cover the inner edges of its neighbours.
    tower(x, s * 0.42, s * 1.3);
    Fill(RoundRect(x - s * 0.12, baseY - s * 0.32, s * 0.24, s * 0.32, s * 0.12), Solid(Hex(0x4A3020)), 1, true);
    // The flag's foot is the apex of the central tower's roof: the 1.3s tower height plus a roof
    // of 1.4 × 0.42s. For s = 34 that is about 44.2 + 20.0 = 64.2 px above baseY.
    const double tip = baseY - s * 1.3 - s * 0.42 * 1.4;
    Line(x, tip, x, tip - s * 0.35, 1.5, kMapInk);
    // A red pennant hangs from the top of the 0.35s pole and points right, with its tip 0.3s out.
    Fill(Path{{x, tip - s * 0.35}, {x + s * 0.3, tip - s * 0.27}, {x, tip - s * 0.19}}, Solid(Hex(0xC83A3A)));
}

void Compass(double x, double y, double s) {
    // A translucent disc of radius 0.55s sits under the rose.
    Fill(Ellipse(x, y, s * 0.55, s * 0.55), Solid(Hex(0xF4EAD0, 120)));
    Stroke(Ellipse(x, y, s * 0.55, s * 0.55), 1.5, Solid(WithAlpha(kMapInk, 170)));
    // A smaller four-point star turned by π/4 puts faint points between the main ones.
    Fill(Star(x, y, s * 0.75, s * 0.12, 4, kPi / 4), Solid(Hex(0xA88A5A, 200)));
    Fill(Star(x, y, s, s * 0.16, 4), Solid(WithAlpha(kMapInk, 220)));
    // The north point is overdrawn in red, from the tip at y - s down to the star's inner radius.
    Fill(Path{{x, y - s}, {x + s * 0.16, y - s * 0.16}, {x - s * 0.16, y - s * 0.16}}, Solid(Hex(0xC83A3A)));
    TextStyle st;
    // The size is truncated to an integer, so s = 52 gives 16. The letter is placed 1.22s above
    // centre, clear of the north tip.
    st.size = int(s * 0.32);
    st.bold = true;
    st.color = kMapInk;
    TextAt(x, y - s * 1.22, "N", st);
}

void PaintCampaignMap(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    // Every random value on this map comes from this one generator, which is built from the item
    // path. Adding, removing or reordering any draw below shifts every later draw and moves the
    // coast, waves, peaks and trees.
    Rng rng(it.path);
    // parchment with fibres
    Fill(RectPath(0, 0, w, h), Radial(w / 2, h / 2, w * 0.62, Hex(0xF6EACC), Hex(0xCDB180)), 8, false);
    // 900 near-invisible strokes (alpha 18), each 4–20 px long with a slight slope, give the
    // parchment its grain.
    for (int i = 0; i < 900; ++i) {
        const double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
        Line(x, y, x + rng.Uniform(4, 20), y + rng.Uniform(-2, 2), 1, RGBA{140, 110, 60, 18});
    }
    // the sea east of a wandering coast: filled strip by strip so that it
    // meets the coastline exactly
    std::vector<Pt> coast;
    // The coast has n + 1 points from y = 0 to y = h, one every h/48. Each x is 0.7w plus two sine
    // wobbles plus up to ±4 px of jitter; at k = 0 both sines are zero, so the first point lies
    // within 4 px of 0.7w.
    const int n = 48;
    for (int k = 0; k <= n; ++k) {
        const double y = h * k / n;
        coast.push_back({w * 0.7 + std::sin(k * 0.42) * 34 + std::sin(k * 1.3) * 10 + rng.Uniform(-4, 4), y});
    }
    const RGBA seaNear = Hex(0x9EBCC8, 200), seaFar = Hex(0x6E96B0, 215);
    // Strip k spans coast[k] to the right edge at the same y and down to coast[k + 1].
    // Neighbouring strips share their y values exactly, so they tile with no seam. The corner
    // colours run from near-shore to far-sea across each strip.
    for (int k = 0; k < n; ++k)
        Quad(coast[std::size_t(k)], {w, coast[std::size_t(k)].y}, {w, coast[std::size_t(k) + 1].y}, coast[std::size_t(k) + 1], seaNear, seaFar,
             seaFar, seaNear);
    // shallows along the shore and the coastline itself
    Stroke(Translate(coast, 9, 0), 6, Solid(Hex(0xC4DAE0, 150)), false);
    Stroke(coast, 2.5, Solid(WithAlpha(kMapInk, 220)), false);
    for (int i = 0; i < 26; ++i) {
        const double y = rng.Uniform(40, h - 40);
        // The wave's row picks the nearest coast point: int(y / h * n) is clamped to 0..n, so y =
        // h/2 gives index 24. Waves start at least 40 px east of that point.
        const double x = rng.Uniform(coast[std::size_t(std::clamp(int(y / h * n), 0, n))].x + 40, w - 40);
        Path wave;
        // There are nine points 3 px apart, so each wave is 24 px long. The phase k·π/4 reaches 2π
        // at k = 8, which makes each wave exactly one full sine period.
        for (int k = 0; k <= 8; ++k) wave.push_back({x + k * 3.0, y + std::sin(k * kPi / 4) * 2.5});
        Stroke(wave, 1.2, Solid(Hex(0xF4F8FA, 150)), false);
    }
    Ship(w * 0.86, h * 0.3, 46);
    Compass(w * 0.9, h * 0.74, 52);
    // a river from the mountains to the sea, and the roads from the capital
    const Pt capital{w * 0.3, h * 0.5};
    Path river;
    for (int k = 0; k <= 30; ++k) {
        const double t = k / 30.0;
        // The river runs from (0.4w, 0.2h) down to row 0.625h, the row of coast[30] since 30/48 =
        // 0.625, and heads toward that point's x. The sin(t·9)·18 meander adds about 7 px at t =
        // 1, so the mouth lands slightly east of that coast point.
        river.push_back({w * 0.4 + t * (coast[30].x - w * 0.4) + std::sin(t * 9) * 18, h * 0.2 + t * (h * 0.625 - h * 0.2)});
    }
    Stroke(river, 4, Solid(Hex(0x7AA0C0, 200)), false);
    // The fifth town takes its x from coast[36] (row 0.75h) less 30 px, which keeps it just west
    // of the shore wherever the coast wanders.
    const Pt towns[] = {{w * 0.13, h * 0.76}, {w * 0.46, h * 0.74}, {w * 0.6, h * 0.4}, {w * 0.12, h * 0.3}, {coast[36].x - 30, h * 0.78}};
    for (const Pt& t : towns) {
        const double len = std::hypot(t.x - capital.x, t.y - capital.y);
        // Each road is a dashed line: 7-pixel dashes every 14 px, starting 24 px from the capital
        // and stopping before the last 16 px. g is capped at 1 so no dash runs past the town. For
        // a road 100 px long the dashes start at 24, 38, 52, 66 and 80.
        for (double d = 24; d < len - 16; d += 14) {
            const double f = d / len, g = std::min(1.0, (d + 7) / len);
            Line(capital.x + (t.x - capital.x) * f, capital.y + (t.y - capital.y) * f, capital.x + (t.x - capital.x) * g,
                 capital.y + (t.y - capital.y) * g, 2, Hex(0x8A6A48, 170));
        }
    }
    // mountains in the north, drawn back to front
    std::vector<Pt> peaks;
    // Peak positions are drawn first and sizes later in the drawing loop, so the sizes are the
    // draws that follow all 32 position draws.
    for (int k = 0; k < 16; ++k) peaks.push_back({rng.Uniform(w * 0.06, w * 0.6), rng.Uniform(h * 0.1, h * 0.3)});
    // Sorting by y paints higher (farther) peaks first, so nearer peaks lower on the map overlap
    // them.
    std::sort(peaks.begin(), peaks.end(), [](Pt a, Pt b) { return a.y < b.y; });
    for (const Pt& p : peaks) Mountain(p.x, p.y, rng.Uniform(26, 40));
    // forests in the south-west
    std::vector<Pt> trees;
    // Four clumps of nine trees each, 36 in all, scattered ±50 px across and ±22 px down around
    // random centres in the south-west band.
    for (int c = 0; c < 4; ++c) {
        const Pt centre{rng.Uniform(w * 0.08, w * 0.55), rng.Uniform(h * 0.6, h * 0.9)};
        for (int k = 0; k < 9; ++k) trees.push_back({centre.x + rng.Uniform(-50, 50), centre.y + rng.Uniform(-22, 22)});
    }
    // The same back-to-front order as the peaks.
    std::sort(trees.begin(), trees.end(), [](Pt a, Pt b) { return a.y < b.y; });
    for (const Pt& t : trees) MapTree(t.x, t.y, rng.Uniform(16, 22));
    // Towns are painted after the trees and the castle after everything else, so forest and
    // mountains never cover a settlement. The castle's base is 10 px below the point the roads
    // meet.
    for (const Pt& t : towns) MapTown(t.x, t.y, 20);
    MapCastle(capital.x, capital.y + 10, 34);
    // the map's border and a caption like the backgrounds'
    Stroke(RectPath(12, 12, w - 24, h - 24), 3, Solid(WithAlpha(kMapInk, 200)));
    Stroke(RectPath(19, 19, w - 38, h - 38), 1, Solid(WithAlpha(kMapInk, 150)));
    // The corner stars sit at 15.5 px, midway between the 12 px and 19 px border lines.
    for (Pt c : {Pt{15.5, 15.5}, Pt{w - 15.5, 15.5}, Pt{15.5, h - 15.5}, Pt{w - 15.5, h - 15.5}})
        Fill(Star(c.x, c.y, 10, 3, 4), Solid(WithAlpha(kMapInk, 220)));
    // The vignette is four 70-pixel bands that fade from alpha 90 at the edge to 0 inward. In the
    // corners two bands overlap, so the corners come out darkest.
    const RGBA dark{60, 40, 20, 90}, clear{60, 40, 20, 0};
    const double m = 70;
    Quad({0, 0}, {w, 0}, {w, m}, {0, m}, dark, dark, clear, clear);
    Quad({0, h - m}, {w, h - m}, {w, h}, {0, h}, clear, clear, dark, dark);
    Quad({0, 0}, {m, 0}, {m, h}, {0, h}, dark, clear, clear, dark);
    Quad({w - m, 0}, {w, 0}, {w, h}, {w - m, h}, clear, dark, dark, clear);
    // The caption pill exists only for a non-empty label. It is the text width plus 28 wide and
    // ends 30 px from the right edge; the text is right-aligned 14 px inside the pill's right end,
    // which leaves 14 px on the left as well.
    if (!it.label.empty()) {
        TextStyle st;
        st.size = 18;
        st.color = RGBA{255, 246, 220, 230};
        st.edge = RGBA{20, 16, 30, 255};
        const double tw = TextWidth(it.label, st) + 28;
        Fill(RoundRect(w - tw - 30, h - 56, tw, 26, 13), Solid(RGBA{40, 26, 12, 150}));
        Text(w - 44, h - 53, it.label, st, kRight);
    }
}

// ---- location captions ----------------------------------------------------------

enum Glyph {
    // The emblems Emblem can draw; GlyphOf picks one from a place name.
    kGCastle, kGCrown, kGFlower, kGHouse, kGCoin, kGShip, kGWheat, kGPine, kGWaves, kGSnow, kGMine, kGChapel, kGBook,
    kGShield, kGTower, kGWitch, kGMug, kGSwords, kGHill, kGSignpost, kGHidden, kGTomb, kGStars, kGGoblet
};

// The emblem of a place, found from a word of its name (the first match).
Glyph GlyphOf(const std::string& name) {
    // The table is scanned in order and the first word found anywhere in the name wins. An entry
    // earlier in the list therefore takes priority over a later one when a name contains both; a
    // name holding the kGTomb word and the kGCastle word gets kGTomb.
    static const std::pair<const char*, Glyph> kWords[] = {
        {"墓", kGTomb},      {"星", kGStars},    {"魔女", kGWitch},  {"宴", kGGoblet},   {"酒場", kGMug},    {"商人", kGCoin},
        {"市場", kGCoin},    {"港", kGShip},     {"隠れ", kGHidden}, {"森", kGPine},     {"湖", kGWaves},    {"雪", kGSnow},
        {"鉱山", kGMine},    {"礼拝", kGChapel}, {"聖堂", kGChapel}, {"修道", kGChapel}, {"書", kGBook},     {"玉座", kGCrown},
        {"戴冠", kGCrown},   {"庭", kGFlower},   {"砦", kGShield},   {"塔", kGTower},    {"闘技", kGSwords}, {"丘", kGHill},
        {"街道", kGSignpost}, {"農", kGWheat},   {"町", kGHouse},    {"村", kGHouse},    {"王宮", kGCrown},  {"城", kGCastle},
        {"離宮", kGCastle},  {"王都", kGCastle},
    };
    for (const auto& [word, glyph] : kWords)
        if (name.find(word) != std::string::npos) return glyph;
    // A name with none of the listed words, including an empty name, gets the house emblem.
    return kGHouse;
}

// Each case draws within about ±s of (x, y). The shared colours below are defined once so the
// emblems keep one gold and ice palette.
void Emblem(double x, double y, double s, Glyph g) {
    const RGBA gold = pal::kGoldLight, dark = Hex(0x1A2858), ice = Hex(0xD8ECFF);
    const Paint goldPaint = Vertical(y - s, Hex(0xFFF4C8), y + s, pal::kGold);
    switch (g) {
    case kGCastle: Castle(x, y + s * 0.05, s * 1.5, s * 1.3, gold); break;
    case kGCrown: Crown(x, y + s * 0.1, s * 1.5, s * 1.0, Hex(0xFFF4C8), pal::kGold); break;
    case kGFlower:
        for (int k = 0; k < 5; ++k) {
            // Five petals start at the top (-π/2) and step 72°. Each ellipse is rotated about its
            // own centre by the same angle, so its long axis points away from the middle; the gold
            // disc drawn afterwards covers the petals' inner ends.
            const double a = 2 * kPi * k / 5 - kPi / 2, px = x + std::cos(a) * s * 0.45, py = y + std::sin(a) * s * 0.45;
            Fill(Rotate(Ellipse(px, py, s * 0.42, s * 0.26), px, py, a), Solid(Hex(0xF8B8D0)));
        }
        Fill(Ellipse(x, y, s * 0.26, s * 0.26), Solid(gold));
        break;
    case kGHouse:
        Fill(RectPath(x - s * 0.5, y - s * 0.2, s, s * 0.75), goldPaint, 1, true);
        Fill(Path{{x - s * 0.7, y - s * 0.15}, {x, y - s * 0.8}, {x + s * 0.7, y - s * 0.15}}, Solid(pal::kGold));
        Fill(RectPath(x - s * 0.13, y + s * 0.15, s * 0.26, s * 0.4), Solid(dark), 1, false);
        break;
    case kGCoin:
        Coin(x - s * 0.3, y + s * 0.2, s * 0.5, false);
        Coin(x + s * 0.25, y - s * 0.15, s * 0.55, true);
        break;
    case kGShip: Ship(x, y + s * 0.05, s * 1.6); break;
    case kGWheat:
        // three ears of wheat bound together
        for (int k = -1; k <= 1; ++k) {
            // The three ears lean -0.38, 0 and +0.38 rad from upright, and all their stalks meet
            // at one point 0.85s below centre.
            const double a = k * 0.38, tx = x + std::sin(a) * s * 0.75, ty = y - std::cos(a) * s * 0.75 + s * 0.1;
            Line(x, y + s * 0.85, tx, ty + s * 0.3, std::max(1.2, s * 0.08), gold);
            for (int e = 0; e < 3; ++e)
                for (int side = -1; side <= 1; side += 2) {
                    // Along each ear, three pairs of grains are stepped 0.2s apart in the ear's
                    // own direction. The two grains of a pair are mirrored left and right and
                    // tilted 0.45 rad outward.
                    const double gx = tx + side * s * 0.1 - std::sin(a) * e * s * 0.2, gy = ty + e * s * 0.2 * std::cos(a);
                    Fill(Rotate(Ellipse(gx, gy, s * 0.08, s * 0.17), gx, gy, a + side * 0.45), goldPaint);
                }
        }
        // A red tie is drawn last so it crosses all three stalks.
        Line(x - s * 0.22, y + s * 0.42, x + s * 0.22, y + s * 0.42, std::max(1.5, s * 0.12), Hex(0xB8323A));
        break;
    case kGPine:
    // The hidden place reuses the pine and then adds a small house to its right.
    case kGHidden:
        for (int k = 0; k < 3; ++k) {
            // Each tier is 0.42s higher, 0.17s narrower at each side and 0.12 lighter than the one
            // below. At s = 15 the half-widths are 11.25, 8.7 and 6.15 px.
            const double ty = y + s * 0.45 - k * s * 0.42, hw = s * (0.75 - k * 0.17);
            Fill(Path{{x - hw, ty}, {x, ty - s * 0.6}, {x + hw, ty}}, Solid(Lighten(Hex(0x4AA05A), k * 0.12)));
        }
        Fill(RectPath(x - s * 0.1, y + s * 0.45, s * 0.2, s * 0.35), Solid(Hex(0x8A5A30)), 1, true);
        if (g == kGHidden) {
            Fill(RectPath(x + s * 0.35, y + s * 0.25, s * 0.45, s * 0.4), goldPaint, 1, true);
            Fill(Path{{x + s * 0.27, y + s * 0.27}, {x + s * 0.575, y - s * 0.05}, {x + s * 0.88, y + s * 0.27}}, Solid(pal::kGold));
        }
        break;
    case kGWaves:
        for (int k = 0; k < 3; ++k) {
            Path wv;
            // The 17 points span 1.6s, and the phase step of π/4 gives two full sine periods. The
            // three rows are 0.4s apart, and their colour mixes from ice toward blue by 0, 0.4 and
            // 0.8.
            for (int i = 0; i <= 16; ++i) wv.push_back({x - s * 0.8 + i * s * 0.1, y - s * 0.4 + k * s * 0.4 + std::sin(i * kPi / 4) * s * 0.12});
            Stroke(wv, std::max(1.5, s * 0.12), Solid(Mix(ice, Hex(0x7AB8F0), k * 0.4)), false);
        }
        break;
    case kGSnow:
        for (int k = 0; k < 3; ++k) {
            // Three lines through the centre at 90°, 150° and 210° make six arms 60° apart.
            const double a = kPi * k / 3 + kPi / 2, dx = std::cos(a) * s * 0.85, dy = std::sin(a) * s * 0.85;
            Line(x - dx, y - dy, x + dx, y + dy, std::max(1.5, s * 0.1), ice);
            for (int e = -1; e <= 1; e += 2) {
                const double ex = x + e * dx * 0.6, ey = y + e * dy * 0.6;
                for (int t = -1; t <= 1; t += 2) {
                    // Branches sit 0.6 of the way out on each arm and spread ±0.7 rad from the
                    // outward direction. For the negative half (e < 0) the direction is turned by
                    // π so those branches point outward as well.
                    const double b = a + (e > 0 ? 0 : kPi) + t * 0.7;
                    Line(ex, ey, ex + std::cos(b) * s * 0.28, ey + std::sin(b) * s * 0.28, std::max(1.0, s * 0.08), ice);
                }
            }
        }
        break;
    case kGMine:
        // The handle runs diagonally; the curved head drawn next crosses its upper end, and the
        // jewel sits in the space beside them.
        Line(x - s * 0.7, y + s * 0.7, x + s * 0.4, y - s * 0.4, std::max(2.0, s * 0.14), Hex(0xC89A60));
        Stroke(Path{{x - s * 0.1, y - s * 0.75}, {x + s * 0.45, y - s * 0.5}, {x + s * 0.75, y + s * 0.05}}, std::max(2.0, s * 0.16), Solid(Hex(0xD0D8E4)), false);
        Jewel(x - s * 0.35, y - s * 0.25, s * 0.35, Hex(0x6AD0E0));
        break;
    case kGChapel:
        Fill(RectPath(x - s * 0.55, y - s * 0.05, s * 1.1, s * 0.8), goldPaint, 1, true);
        Fill(Path{{x - s * 0.7, y}, {x, y - s * 0.55}, {x + s * 0.7, y}}, Solid(pal::kGold));
        // The two short lines above the roof apex form the small cross on top.
        Line(x, y - s * 0.55, x, y - s * 1.0, std::max(1.5, s * 0.1), gold);
        Line(x - s * 0.18, y - s * 0.82, x + s * 0.18, y - s * 0.82, std::max(1.5, s * 0.1), gold);
        Fill(RoundRect(x - s * 0.15, y + s * 0.25, s * 0.3, s * 0.5, s * 0.15), Solid(dark), 1, true);
        break;
    case kGBook: Book(x, y, s * 1.2, s * 1.5, Hex(0xB8323A)); break;
    case kGShield:
        Shield(x, y, s * 1.3, s * 1.6, Hex(0x3A6AC8), pal::kGold);
        // The star is placed 0.1s above centre on the shield face.
        Fill(Star(x, y - s * 0.1, s * 0.35, s * 0.14, 4), Solid(gold));
        break;
    case kGTower:
        Fill(RectPath(x - s * 0.28, y - s * 0.35, s * 0.56, s * 1.15), goldPaint, 1, true);
        Fill(Path{{x - s * 0.45, y - s * 0.33}, {x, y - s * 1.0}, {x + s * 0.45, y - s * 0.33}}, Solid(Hex(0x6A8AD0)));
        Fill(RoundRect(x - s * 0.08, y - s * 0.15, s * 0.16, s * 0.28, s * 0.08), Solid(dark), 1, true);
        break;
    case kGWitch:
        Fill(Ellipse(x, y + s * 0.5, s * 0.9, s * 0.2), Solid(Hex(0x8A5AC0)));
        // The hat cone leans right, with its tip 0.25s right of centre. The brim drawn before it
        // shows under its base, and the gold band covers the joint.
        Fill(Path{{x - s * 0.5, y + s * 0.5}, {x + s * 0.25, y - s * 0.9}, {x + s * 0.5, y + s * 0.5}}, Vertical(y - s, Hex(0xB08AE0), y + s * 0.5, Hex(0x6A3C9A)));
        Fill(Path{{x - s * 0.44, y + s * 0.36}, {x + s * 0.46, y + s * 0.36}, {x + s * 0.48, y + s * 0.48}, {x - s * 0.47, y + s * 0.48}}, Solid(gold));
        Fill(Star(x + s * 0.62, y - s * 0.55, s * 0.25, s * 0.1, 5), Solid(gold));
        break;
    case kGMug:
        Stroke(Ellipse(x + s * 0.45, y + s * 0.1, s * 0.25, s * 0.3), std::max(1.5, s * 0.12), Solid(pal::kGold));
        Fill(RoundRect(x - s * 0.5, y - s * 0.35, s * 0.9, s * 1.05, s * 0.12), goldPaint);
        for (int k = 0; k < 3; ++k) Fill(Ellipse(x - s * 0.35 + k * s * 0.3, y - s * 0.4, s * 0.22, s * 0.18), Solid(pal::kWhite));
        break;
    case kGSwords:
        Sword(x, y, s * 1.8, 0.6, Hex(0xE0E6F0));
        Sword(x, y, s * 1.8, -0.6, Hex(0xE0E6F0));
        break;
    // This case has its own braces because it declares the local path hill.
    case kGHill: {
        // The sun is drawn before the hill, so the hill covers its lower part.
        Fill(Ellipse(x + s * 0.3, y - s * 0.3, s * 0.32, s * 0.32), Solid(Hex(0xFFD27A)));
        Path hill;
        for (int i = 0; i <= 20; ++i) {
            // t runs from π to 2π, where sin is negative. With y pointing down, the 21 points
            // trace the upper half of an ellipse 0.8s wide and 0.7s tall, based at y + 0.6s.
            const double t = kPi + kPi * i / 20.0;
            hill.push_back({x - s * 0.15 + std::cos(t) * s * 0.8, y + s * 0.6 + std::sin(t) * s * 0.7});
        }
        Fill(hill, Vertical(y - s * 0.1, Hex(0x8AD07A), y + s * 0.6, Hex(0x3A7A3A)));
        Line(x - s * 0.95, y + s * 0.6, x + s * 0.95, y + s * 0.6, std::max(1.0, s * 0.08), Hex(0x3A7A3A));
        break;
    }
    case kGSignpost:
        Line(x, y + s * 0.85, x, y - s * 0.8, std::max(2.0, s * 0.14), Hex(0xC89A60));
        Fill(Path{{x - s * 0.1, y - s * 0.7}, {x + s * 0.55, y - s * 0.7}, {x + s * 0.8, y - s * 0.5}, {x + s * 0.55, y - s * 0.3}, {x - s * 0.1, y - s * 0.3}}, goldPaint);
        Fill(Path{{x + s * 0.1, y - s * 0.15}, {x - s * 0.55, y - s * 0.15}, {x - s * 0.8, y + s * 0.05}, {x - s * 0.55, y + s * 0.25}, {x + s * 0.1, y + s * 0.25}}, goldPaint);
        break;
    case kGTomb:
        Fill(Path{{x - s * 0.5, y + s * 0.75}, {x - s * 0.5, y - s * 0.3}, {x - s * 0.35, y - s * 0.65}, {x, y - s * 0.8}, {x + s * 0.35, y - s * 0.65},
                  {x + s * 0.5, y - s * 0.3}, {x + s * 0.5, y + s * 0.75}},
             Vertical(y - s, Hex(0xE0E4EC), y + s, Hex(0x8A94A8)));
        Line(x, y - s * 0.5, x, y + s * 0.3, std::max(1.5, s * 0.12), pal::kGoldDark);
        Line(x - s * 0.25, y - s * 0.25, x + s * 0.25, y - s * 0.25, std::max(1.5, s * 0.12), pal::kGoldDark);
        break;
    case kGStars:
        // The moon is a light disc partly covered by a dark disc shifted up and to the right,
        // which leaves a crescent on the lower left.
        Fill(Ellipse(x - s * 0.2, y + s * 0.1, s * 0.6, s * 0.6), Solid(Hex(0xFFF0B0)));
        Fill(Ellipse(x + s * 0.05, y - s * 0.05, s * 0.5, s * 0.5), Solid(Hex(0x24346A)));
        Fill(Star(x + s * 0.45, y - s * 0.45, s * 0.32, s * 0.12, 5), Solid(gold));
        Fill(Star(x + s * 0.55, y + s * 0.45, s * 0.2, s * 0.08, 4), Solid(gold));
        break;
    case kGGoblet:
        // The cup body tapers to a point at y + 0.15s; the red band painted next covers its upper
        // part.
        Fill(Path{{x - s * 0.5, y - s * 0.7}, {x + s * 0.5, y - s * 0.7}, {x + s * 0.35, y - s * 0.05}, {x, y + s * 0.15}, {x - s * 0.35, y - s * 0.05}}, goldPaint);
        Fill(Path{{x - s * 0.42, y - s * 0.6}, {x + s * 0.42, y - s * 0.6}, {x + s * 0.36, y - s * 0.35}, {x - s * 0.36, y - s * 0.35}}, Solid(Hex(0xB8323A)));
        Line(x, y + s * 0.1, x, y + s * 0.6, std::max(2.0, s * 0.14), pal::kGold);
        Fill(Ellipse(x, y + s * 0.7, s * 0.4, s * 0.12), Solid(pal::kGold));
        break;
    }
}

// The caption of a place: an emblem and the name on a band that lies on the
// location plate (plate rows 8..69 when in place, the picture at (42, 0)) and
// fades out to the right.
void PaintPlace(const CatalogItem& it, const PaintContext&) {
    // The band is bh = 56 px tall starting 11 px from the top.
    const double w = it.width, h = it.height, top = 11, bh = 56;
    Matte(it, Hex(0x1E2C5C));
    // Horizontal alpha running from 235 at the left to 30 at the right makes the band fade out
    // behind longer names.
    Fill(RoundRect(0, top, w - 2, bh, 12), Horizontal(0, Hex(0x1E2C5C, 235), w, Hex(0x1E2C5C, 30)));
    Line(8, top + 2, w * 0.85, top + 2, 1.5, WithAlpha(pal::kGold, 200));
    Line(8, top + bh - 2, w * 0.85, top + bh - 2, 1.5, WithAlpha(pal::kGoldDark, 200));
    // The medallion is centred 34 px from the left at mid-height. Its shadow disc, 1.5 px lower,
    // is drawn first.
    const double ex = 34, ey = h / 2;
    Fill(Ellipse(ex, ey + 1.5, 25, 25), Solid(RGBA{0, 0, 0, 90}));
    Fill(Ellipse(ex, ey, 25, 25), Radial(ex - 5, ey - 6, 28, Hex(0x3E58A4), Hex(0x141E48)), 3);
    Stroke(Ellipse(ex, ey, 24, 24), 2, Vertical(ey - 24, pal::kGoldLight, ey + 24, pal::kGoldDark));
    // The clip is the square just inside the 24-pixel rim. Emblem parts that reach past it, such
    // as the 27-pixel swords at s = 15, are cut at the medallion.
    Clip(int(ex - 23), int(ey - 23), int(ex + 24), int(ey + 24));
    Emblem(ex, ey, 15, GlyphOf(it.label));
    // Clipping is lifted before the name so the text is not cut to the medallion square.
    NoClip();
    // Everything but the size is fixed here; the size is recomputed on the next line.
    TextStyle st{.size = 24, .bold = true, .color = pal::kWhite, .bottom = pal::kGoldLight, .edge = Hex(0x0A1028), .edgeSize = 2, .shadow = true};
    // FitSize starts from the 24-pixel size and uses the width from the text's left edge at 66 to
    // 8 px short of the right edge, with 12 as its last argument.
    st.size = FitSize(it.label, st, int(w - 74), 12);
    // The top is chosen so the line's height is centred in the picture.
    Text(66, (h - LineHeight(st)) / 2, it.label, st, kLeft);
}

}  // namespace

void RegisterCampaignPainters(PainterTable& t) {
    // These keys are the painter names that look up each function in the table.
    t["campaignmap"] = PaintCampaignMap;
    t["place"] = PaintPlace;
}

}  // namespace assetgen

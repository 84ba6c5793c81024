/*
 * Draws small emblem pictures from the kit's paths, paints, fills and strokes, each into the kit's
 * current draw screen. Every function takes a centre and a size and places its vertices at
 * fractions of that size, so a motif scales with its arguments. Layers go back to front, so each
 * later fill or stroke covers the earlier ones. No function keeps state between calls.
 */
#include "tools/assetgen/Motifs.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void Coin(double cx, double cy, double r, bool symbol) {
    // A translucent black copy offset down-right by 6% and 10% of r is drawn first as a drop
    // shadow, so the body covers all but its edge.
    Fill(Ellipse(cx + r * 0.06, cy + r * 0.1, r, r), Solid(RGBA{0, 0, 0, 70}));
    Fill(Ellipse(cx, cy, r, r), Vertical(cy - r, Hex(0xFFF0A8), cy + r, Hex(0xB07818)), 3);
    // The inner face runs its gradient the opposite way to the rim (dark at the top, light at the
    // bottom), so the two discs read as separate levels.
    Fill(Ellipse(cx, cy, r * 0.78, r * 0.78), Vertical(cy - r, Hex(0xD89A2A), cy + r, Hex(0xFFE38A)), 3);
    // The radius shrinks by 0.6 px to keep the ring on the coin's edge; its width is 8% of r but
    // at least 1 px, so r = 10 gives 1.0, not 0.8.
    Stroke(Ellipse(cx, cy, r - 0.6, r - 0.6), std::max(1.0, r * 0.08), Solid(Hex(0x7A5010)));
    if (symbol) {
        Fill(Star(cx, cy, r * 0.45, r * 0.18, 4), Solid(Hex(0xFFF6C8)));
    }
    Fill(Ellipse(cx - r * 0.3, cy - r * 0.35, r * 0.25, r * 0.14), Solid(RGBA{255, 255, 255, 120}));
}

void Triangle(Pt a, Pt b, Pt c, const Paint& p, RGBA outline, double ow) {
    Path t{a, b, c};
    Fill(t, p);
    // The outline colour is ignored unless ow is positive.
    if (ow > 0) Stroke(t, ow, Solid(outline));
}

void Crown(double cx, double cy, double w, double h, RGBA top, RGBA bottom) {
    const double x0 = cx - w / 2, y0 = cy - h / 2;
    // The band and the spikes share one gradient, so the colour runs unbroken across the join.
    Paint g = Vertical(y0, top, y0 + h, bottom);
    Fill(RectPath(x0, y0 + h * 0.55, w, h * 0.45), g);
    for (int k = 0; k < 3; ++k) {
        // The spike centres fall at 10%, 50% and 90% of the width. Only the middle tip reaches the
        // top edge; the outer tips sit 12% of h lower. Spike bases at 0.6h lie below the band's
        // top at 0.55h, so no gap shows.
        double px = x0 + w * (0.1 + 0.4 * k);
        double tipY = k == 1 ? y0 : y0 + h * 0.12;
        Fill(Path{{px - w * 0.2, y0 + h * 0.6}, {px, tipY}, {px + w * 0.2, y0 + h * 0.6}}, g);
        Fill(Ellipse(px, tipY, w * 0.06, w * 0.06), Solid(Lighten(top, 0.4)));
    }
    // The outline retraces the silhouette, with its middle peak at cx. closed = true joins the
    // last point back to the first along the bottom edge.
    Stroke(Path{{x0, y0 + h}, {x0, y0 + h * 0.55}, {x0 + w * 0.1, y0 + h * 0.12}, {x0 + w * 0.3, y0 + h * 0.55},
                {cx, y0}, {x0 + w * 0.7, y0 + h * 0.55}, {x0 + w * 0.9, y0 + h * 0.12}, {x0 + w, y0 + h * 0.55},
                {x0 + w, y0 + h}},
           std::max(1.0, w / 22), Solid(Darken(bottom, 0.5)), true);
    Fill(Ellipse(cx, y0 + h * 0.78, w * 0.08, h * 0.1), Solid(pal::kRed));
}

void Castle(double cx, double cy, double w, double h, RGBA c) {
    const double x0 = cx - w / 2, y0 = cy - h / 2;
    Paint g = Vertical(y0, Lighten(c, 0.3), y0 + h, Darken(c, 0.2));
    Fill(RectPath(x0 + w * 0.15, y0 + h * 0.4, w * 0.7, h * 0.6), g);
    Fill(RectPath(x0, y0 + h * 0.25, w * 0.28, h * 0.75), g);
    Fill(RectPath(x0 + w * 0.72, y0 + h * 0.25, w * 0.28, h * 0.75), g);
    // The roofs span from 3% outside to 31% of w, wider than the 28% towers, so they overhang both
    // sides.
    Fill(Path{{x0 - w * 0.03, y0 + h * 0.27}, {x0 + w * 0.14, y0}, {x0 + w * 0.31, y0 + h * 0.27}}, g);
    Fill(Path{{x0 + w * 0.69, y0 + h * 0.27}, {x0 + w * 0.86, y0}, {x0 + w * 1.03, y0 + h * 0.27}}, g);
    // The door's corner radius is half its width, which rounds its top into an arch.
    Fill(RoundRect(cx - w * 0.1, y0 + h * 0.65, w * 0.2, h * 0.35, w * 0.1), Solid(Darken(c, 0.6)));
}

void Sword(double cx, double cy, double len, double angle, RGBA blade) {
    // The blade, guard and grip are built around the origin, with the tip pointing up at angle 0.
    Path b{{-len * 0.04, -len * 0.5}, {0, -len * 0.58}, {len * 0.04, -len * 0.5}, {len * 0.04, len * 0.2}, {-len * 0.04, len * 0.2}};
    Path guard = RectPath(-len * 0.16, len * 0.2, len * 0.32, len * 0.06);
    Path grip = RectPath(-len * 0.03, len * 0.26, len * 0.06, len * 0.2);
    // Each part is rotated about the origin before it is moved to (cx, cy); the other order would
    // swing the parts around the screen origin instead.
    for (Path* p : {&b, &guard, &grip}) *p = Translate(Rotate(*p, 0, 0, angle), cx, cy);
    Fill(b, Solid(blade));
    Stroke(b, 1, Solid(Darken(blade, 0.5)));
    Fill(guard, Solid(pal::kGold));
    Fill(grip, Solid(Hex(0x6A4020)));
}

void Shield(double cx, double cy, double w, double h, RGBA face, RGBA rim) {
    Path sh{{cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}, {cx + w / 2, cy}, {cx + w * 0.3, cy + h * 0.32}, {cx, cy + h / 2},
            {cx - w * 0.3, cy + h * 0.32}, {cx - w / 2, cy}};
    // The shield fans out from (cx, cy) that is given here, not from the path's centroid.
    FillAround(sh, Pt{cx, cy}, Vertical(cy - h / 2, Lighten(face, 0.3), cy + h / 2, Darken(face, 0.3)));
    Stroke(sh, std::max(1.5, w * 0.08), Vertical(cy - h / 2, Lighten(rim, 0.4), cy + h / 2, Darken(rim, 0.3)));
    Line(cx, cy - h * 0.4, cx, cy + h * 0.4, std::max(1.0, w * 0.06), WithAlpha(Lighten(rim, 0.3), 200));
    Line(cx - w * 0.4, cy - h * 0.05, cx + w * 0.4, cy - h * 0.05, std::max(1.0, w * 0.06), WithAlpha(Lighten(rim, 0.3), 200));
}

void Scroll(double cx, double cy, double w, double h) {
    Fill(RectPath(cx - w / 2, cy - h / 2, w, h), Vertical(cy - h / 2, Hex(0xFBF3DC), cy + h / 2, Hex(0xE0CC98)), 1, true);
    for (double y : {cy - h / 2, cy + h / 2}) {
        Fill(Ellipse(cx - w / 2, y, h * 0.1, h * 0.1), Solid(Hex(0xC8A868)));
        Fill(Ellipse(cx + w / 2, y, h * 0.1, h * 0.1), Solid(Hex(0xC8A868)));
        // The gradient spans a fixed ±5 px around each roller, whatever h is.
        Fill(RoundRect(cx - w / 2 - 2, y - h * 0.07, w + 4, h * 0.14, h * 0.07), Vertical(y - 5, Hex(0xE8D0A0), y + 5, Hex(0xA88848)));
    }
    for (int k = 0; k < 4; ++k) {
        // The four rule lines are 0.18h apart, starting 0.28h above the centre; h = 100 gives
        // offsets −28, −10, 8 and 26. The last line stops at 0.1w to look like a short final line.
        double y = cy - h * 0.28 + k * h * 0.18;
        Line(cx - w * 0.35, y, cx + w * (k == 3 ? 0.1 : 0.35), y, std::max(1.0, h * 0.04), Hex(0x8A6A40, 200));
    }
}

void Book(double cx, double cy, double w, double h, RGBA cover) {
    Fill(RoundRect(cx - w / 2, cy - h / 2, w, h, 3), Vertical(cy - h / 2, Lighten(cover, 0.2), cy + h / 2, Darken(cover, 0.3)));
    // feather is off for these inner strips, so their edges stay hard.
    Fill(RectPath(cx - w / 2 + w * 0.12, cy - h / 2 + 2, w * 0.84, h - 4), Solid(WithAlpha(Darken(cover, 0.2), 140)), 1, false);
    Fill(RectPath(cx + w / 2 - 4, cy - h / 2 + 3, 3, h - 6), Solid(Hex(0xF4ECD8)), 1, false);
    Fill(Star(cx + w * 0.05, cy, w * 0.2, w * 0.08, 4), Solid(pal::kGold));
}

void Ship(double cx, double cy, double s) {
    Fill(Path{{cx - s * 0.5, cy + s * 0.1}, {cx + s * 0.5, cy + s * 0.1}, {cx + s * 0.35, cy + s * 0.35}, {cx - s * 0.38, cy + s * 0.35}},
         Vertical(cy, Hex(0x8A5A30), cy + s * 0.35, Hex(0x4A2A10)));
    Line(cx, cy + s * 0.1, cx, cy - s * 0.5, std::max(1.0, s * 0.04), Hex(0x4A2A10));
    Fill(Path{{cx + s * 0.03, cy - s * 0.48}, {cx + s * 0.4, cy + s * 0.02}, {cx + s * 0.03, cy + s * 0.02}}, Solid(Hex(0xF8F4E8)));
    Fill(Path{{cx - s * 0.03, cy - s * 0.4}, {cx - s * 0.03, cy + s * 0.02}, {cx - s * 0.32, cy + s * 0.02}}, Solid(Hex(0xECE4D0)));
    Fill(Path{{cx, cy - s * 0.5}, {cx + s * 0.14, cy - s * 0.45}, {cx, cy - s * 0.4}}, Solid(pal::kRed));
}

void Drop(double cx, double cy, double s, RGBA c) {
    // round bottom of radius r at (cx, cy + s*0.15), tip at (cx, cy - s*0.5)
    const double r = s * 0.32, by = cy + s * 0.15, tipY = cy - s * 0.5;
    Path d;
    d.push_back({cx, tipY});
    // The sweep leaves an angle of 2·a0 open around the top, which the tip closes. Here r / (by −
    // tipY) = 0.32 / 0.65 ≈ 0.49, so a0 ≈ 0.51 rad. The min keeps asin inside its domain.
    const double a0 = std::asin(std::min(1.0, r / (by - tipY)));
    for (int i = 0; i <= 30; ++i) {
        double a = -kPi / 2 + a0 + (kPi - 2 * a0) * 0 + (2 * kPi - 2 * a0) * i / 30.0;
        // The sign flips cancel, so each point is (cx + cos(a)·r, by + sin(a)·r). The 31 points
        // sweep 2π − 2·a0 from a0 right of straight up round to a0 left of it.
        d.push_back({cx + std::cos(a + kPi) * r * -1, by + std::sin(a + kPi) * -r});
    }
    // The drop fans out from the circle's centre, and rings = 2 smooths the radial paint.
    FillAround(d, Pt{cx, by}, Radial(cx - r * 0.3, by - r * 0.3, s * 0.7, Lighten(c, 0.55), c), 2);
    Fill(Ellipse(cx - r * 0.35, by - r * 0.25, r * 0.18, r * 0.28), Solid(RGBA{255, 255, 255, 150}));
}

void Eye(double cx, double cy, double s, RGBA iris) {
    Path e;
    for (int i = 0; i < 40; ++i) {
        double t = 2 * kPi * i / 40;
        // The factor 1 − 0.2·cos(2t) is 0.8 at the corners (t = 0, π) and 1.2 at the top and
        // bottom. This pinches the corners into an almond shape.
        e.push_back({cx + std::cos(t) * s * 0.5, cy + std::sin(t) * s * 0.26 * (1 - 0.2 * std::cos(2 * t))});
    }
    Fill(e, Solid(Hex(0xF8F4F0)));
    Fill(Ellipse(cx, cy, s * 0.17, s * 0.17), Radial(cx, cy, s * 0.17, Lighten(iris, 0.3), Darken(iris, 0.3)), 2);
    Fill(Ellipse(cx, cy, s * 0.07, s * 0.07), Solid(Hex(0x101018)));
    // The outline is stroked last, so it covers the iris where the two overlap.
    Stroke(e, std::max(1.0, s * 0.04), Solid(Hex(0x2A1A30)));
}

void Skull(double cx, double cy, double s) {
    Fill(Ellipse(cx, cy - s * 0.08, s * 0.36, s * 0.32), Solid(Hex(0xE8E4DC)));
    // The jaw shares the cranium's colour and overlaps its lower edge, so the two merge into one
    // shape.
    Fill(RoundRect(cx - s * 0.2, cy + s * 0.1, s * 0.4, s * 0.22, s * 0.06), Solid(Hex(0xE8E4DC)));
    Fill(Ellipse(cx - s * 0.13, cy - s * 0.06, s * 0.09, s * 0.1), Solid(Hex(0x2A1030)));
    Fill(Ellipse(cx + s * 0.13, cy - s * 0.06, s * 0.09, s * 0.1), Solid(Hex(0x2A1030)));
    Fill(Path{{cx, cy + s * 0.04}, {cx + s * 0.05, cy + s * 0.12}, {cx - s * 0.05, cy + s * 0.12}}, Solid(Hex(0x2A1030)));
}

}  // namespace assetgen

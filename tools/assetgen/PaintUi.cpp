// Interface pictures: buttons, plates, panels, frames, labels, bands and the
// composite boards of the game screen.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Maps the state argument to an integer: "h" gives 1, "p" gives 2, and anything else, the default
// "n" included, gives 0. The painters below lighten colours for 1 and darken, swap or shift
// content one pixel down for 2.
int StateOf(const std::string& s) { return s == "h" ? 1 : s == "p" ? 2 : 0; }

// The edge thickness is chosen from the size passed here: size 21 gets a 1-pixel edge and size 22
// a 2-pixel one. Callers that change st.size afterwards keep this edge unless they set edgeSize
// again, as FitLabel and PaintLabel do.
TextStyle LabelStyle(int size, RGBA color, RGBA edge, bool bold = true, Family fam = kRound) {
    TextStyle st;
    st.size = size;
    st.color = color;
    st.edge = edge;
    st.edgeSize = size >= 22 ? 2 : 1;
    st.bold = bold;
    st.family = fam;
    return st;
}

// A label fitted into a box, one line, centred.
void FitLabel(double cx, double cy, double maxW, double maxH, const std::string& text, TextStyle st) {
    // The box height caps the requested size and 8 is its floor. A 26 style in a 40-pixel box
    // stays 26, and a 6-pixel box still asks for 8. int(maxH) truncates, so a maxH of 15.9 caps at
    // 15.
    st.size = std::max(8, std::min(st.size, int(maxH)));
    // FitSize may then lower the size to fit maxW, with 8 passed as its floor argument.
    st.size = FitSize(text, st, int(maxW), 8);
    // The edge is only ever raised here, never lowered. A style built at 24 and fitted down to 16
    // keeps its 2-pixel edge, and one built at 20 stays at 1 whatever the fitted size.
    if (st.size >= 22) st.edgeSize = 2;
    TextAt(cx, cy, text, st);
}

// Vertical text: one character per row, centred on cx.
void VerticalLabel(double cx, double top, double h, const std::string& text, TextStyle st) {
    // Each row holds one element of SplitChars' result, not one byte of the string.
    std::vector<std::string> chars = SplitChars(text);
    // Empty text draws nothing, which also avoids laying out a zero-row column.
    if (chars.empty()) return;
    int lh = LineHeight(st);
    // The size drops one point at a time until all rows fit in h, and stops at 8 even if the
    // column is still too tall. Four characters with a line height of 30 need 120 pixels, so in an
    // h of 100 the size shrinks until the line height is 25 or less.
    while (st.size > 8 && lh * int(chars.size()) > h) {
        --st.size;
        lh = LineHeight(st);
    }
    // Centres the column vertically. If the floor of 8 left the column taller than h, the offset
    // is negative and the first row starts above top.
    double y = top + (h - lh * double(chars.size())) / 2;
    for (const std::string& c : chars) {
        // y is the top of the row, as in the other painters here that centre a line by subtracting
        // LineHeight. kCenter centres each character on cx.
        Text(cx, y, c, st, kCenter);
        y += lh;
    }
}

// ---- buttons ------------------------------------------------------------------

void PaintButton(const CatalogItem& it, const PaintContext&) {
    // Argument 0 picks the scheme (default "blue") and argument 1 the state (default "n", which
    // StateOf turns into 0).
    const Scheme s = SchemeByName(Arg(it, 0, "blue"));
    const int state = StateOf(Arg(it, 1, "n"));
    const double w = it.width, h = it.height;
    Matte(it, s.border);
    // The corner radius is a third of the shorter side, capped at 12. A 30-pixel-high button gets
    // 10, and a 60-pixel one gets 12.
    const double r = std::min(12.0, std::min(w, h) / 3);
    Bevel(0, 0, w, h, r, s, state);
    // The label starts at 55% of the height, capped at 26. A 48-pixel button gives int(26.4),
    // capped to 26, so LabelStyle also gives it a 2-pixel edge.
    TextStyle st = LabelStyle(int(std::min(h * 0.55, 26.0)), s.text, s.edge);
    if (state == 1) st.color = Lighten(st.color, 0.1);
    // The pressed state moves every kind of label down by one pixel through dy.
    const double dy = state == 2 ? 1 : 0;
    // Buttons more than 1.6 times taller than wide get stacked characters, sized from the width
    // instead. A 30×80 button qualifies (80 > 48), starts at size int(16.5) = 16 and lays its
    // column from y 6 over 66 pixels.
    if (h > w * 1.6) {
        st.size = int(std::min(w * 0.55, 26.0));
        VerticalLabel(w / 2, 6 + dy, h - 14, it.label, st);
    } else {
        // A label containing '\n' goes through TextBox in a box inset 5 and 3. A single line goes
        // through FitLabel, limited to 62% of the height.
        std::vector<std::string> lines = SplitOn(it.label, '\n');
        if (lines.size() > 1) {
            TextBox(5, 3 + dy, w - 10, h - 8, it.label, st, kCenter, true, 8);
        } else {
            // The single-line label is centred one pixel above the middle, plus the pressed
            // offset.
            FitLabel(w / 2, h / 2 - 1 + dy, w - 12, h * 0.62, it.label, st);
        }
    }
}

void PaintRoundButton(const CatalogItem& it, const PaintContext&) {
    const Scheme s = SchemeByName(Arg(it, 0, "blue"));
    const int state = StateOf(Arg(it, 1, "n"));
    const double w = it.width, h = it.height;
    // The circle uses the shorter side, centred, with a 1.5-pixel margin: a 40×40 item gets r =
    // 18.5.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 1.5;
    Matte(it, pal::kGoldDark);
    RGBA top = s.top, bottom = s.bottom;
    // Both gradient ends are lightened only for state 1; the comma expression is the whole if
    // body.
    if (state == 1) top = Lighten(top, 0.3), bottom = Lighten(bottom, 0.25);
    // All three steps run only for state 2: darken both ends, then swap them so the gradient runs
    // light at the bottom.
    if (state == 2) top = Darken(top, 0.25), bottom = Darken(bottom, 0.1), std::swap(top, bottom);
    // A translucent black circle offset by (0.8, 1.5) is filled first, so the face drawn next
    // covers all but its lower-right rim.
    Fill(Ellipse(cx + 0.8, cy + 1.5, r, r), Solid(RGBA{0, 0, 0, 80}));
    Fill(Ellipse(cx, cy, r, r), Vertical(cy - r, top, cy + r, bottom), 4);
    // gold rim
    Stroke(Ellipse(cx, cy, r - std::max(1.0, r * 0.06), r - std::max(1.0, r * 0.06)), std::max(1.5, r * 0.12),
           Vertical(cy - r, pal::kGoldLight, cy + r, pal::kGoldDark));
    // The white gloss oval on the upper half is left out when the button is pressed.
    if (state != 2) {
        Fill(Ellipse(cx, cy - r * 0.42, r * 0.62, r * 0.36),
             Vertical(cy - r * 0.8, RGBA{255, 255, 255, 120}, cy - r * 0.05, RGBA{255, 255, 255, 10}), 3);
    }
    if (state == 1) Glow(cx, cy, r * 0.9, r * 0.9, RGBA{255, 250, 210, 70});
    // Argument 2 "arrow" replaces the label with a right-pointing triangle: tip at cx + 0.5r, base
    // at cx − 0.3r spanning ±0.45r. The early return skips the text.
    if (Arg(it, 2, "") == "arrow") {  // a symmetric arrow: the button is also drawn mirrored
        const double d = state == 2 ? 1 : 0;
        Path a{{cx + r * 0.5, cy + d}, {cx - r * 0.3, cy - r * 0.45 + d}, {cx - r * 0.3, cy + r * 0.45 + d}};
        // A copy of the triangle, offset by (1, 1.5) in the edge colour at alpha 160, goes under
        // the face.
        Fill(Translate(a, 1, 1.5), Solid(WithAlpha(s.edge, 160)));
        Fill(a, Vertical(cy - r * 0.5, pal::kWhite, cy + r * 0.5, Lighten(s.top, 0.6)));
        Stroke(a, 1.5, Solid(s.edge));
        return;
    }
    // The size shrinks with the number of characters. With r = 20 it is 18 for one character, 14
    // for two and 11 for three or more, since the third assignment overwrites the second.
    TextStyle st = LabelStyle(int(r * 0.9), s.text, s.edge);
    const int chars = int(SplitChars(it.label).size());
    if (chars >= 2) st.size = int(r * 0.72);
    if (chars >= 3) st.size = int(r * 0.58);
    // The label must fit a box 1.6r wide and 1.2r high around the centre.
    FitLabel(cx, cy + (state == 2 ? 1 : 0), r * 1.6, r * 1.2, it.label, st);
}

// ---- glows ---------------------------------------------------------------------

void PaintGlow(const CatalogItem& it, const PaintContext&) {
    // "circle" and "rect" have their own branches; any other value, including the default, draws
    // the rounded outline.
    const std::string shape = Arg(it, 0, "round");
    const double w = it.width, h = it.height;
    // One warm colour is shared by every shape; each layer replaces its alpha through WithAlpha.
    RGBA c = RGBA{255, 244, 200, 230};
    Matte(it, c);
    if (shape == "circle") {
        // A full-size glow is drawn first, then a white glow of half the radius over its centre.
        Glow(w / 2, h / 2, w / 2, h / 2, c);
        Glow(w / 2, h / 2, w / 4, h / 4, RGBA{255, 255, 255, 160});
        return;
    }
    if (shape == "rect") {
        // a soft bar, opaque in the middle, fading at both ends
        Quad({0, 0}, {w * 0.15, 0}, {w * 0.15, h}, {0, h}, WithAlpha(c, 0), WithAlpha(c, 150), WithAlpha(c, 150), WithAlpha(c, 0));
        Quad({w * 0.15, 0}, {w * 0.85, 0}, {w * 0.85, h}, {w * 0.15, h}, WithAlpha(c, 150), WithAlpha(c, 150), WithAlpha(c, 150),
             WithAlpha(c, 150));
        Quad({w * 0.85, 0}, {w, 0}, {w, h}, {w * 0.85, h}, WithAlpha(c, 150), WithAlpha(c, 0), WithAlpha(c, 0), WithAlpha(c, 150));
        // Two near-white lines run from 10% to 90% of the width, just inside the top and bottom
        // edges.
        Line(w * 0.1, 1, w * 0.9, 1, 1.5, RGBA{255, 255, 255, 200});
        Line(w * 0.1, h - 1.5, w * 0.9, h - 1.5, 1.5, RGBA{255, 255, 255, 200});
        return;
    }
    // round: a glowing rounded outline with a soft inner fill
    const double m = std::min(w, h) * 0.12;
    // The inset falls as k grows, so the rings move outward and grow more opaque. With m = 12 the
    // insets are 12, 10, 8, 6, 4 and 2, and the alphas 25, 43, 61, 79, 97 and 115. Each stroke is
    // m/3 wide, so neighbouring rings overlap.
    for (int k = 0; k < 6; ++k) {
        double inset = m * (1 - k / 6.0);
        Stroke(RoundRect(inset, inset, w - 2 * inset, h - 2 * inset, std::min(w, h) / 4), m / 3,
               Solid(WithAlpha(c, 25 + k * 18)));
    }
    // The inner fill sits at the innermost ring's inset but uses a smaller corner radius (a fifth
    // instead of a quarter of the shorter side).
    Fill(RoundRect(m, m, w - 2 * m, h - 2 * m, std::min(w, h) / 5), Solid(WithAlpha(c, 70)));
}

// ---- panels, plates, frames ---------------------------------------------------

void PaintPanel(const CatalogItem& it, const PaintContext&) {
    const Scheme s = SchemeByName(Arg(it, 0, "navy"));
    const double w = it.width, h = it.height;
    Matte(it, s.border);
    // The radius is an eighth of the shorter side, clamped to 4..16: a 100×60 panel gets 7.5.
    const double r = std::clamp(std::min(w, h) / 8, 4.0, 16.0);
    // Panel leaves 1 pixel free at the left and top, 2 at the right and 3 at the bottom.
    Panel(1, 1, w - 3, h - 4, r, s, true);
    // The inner gold frame appears only when both sides are at least 60. Its radius is r − 4, but
    // never below 2.
    if (std::min(w, h) >= 60) {
        GoldFrame(5, 5, w - 11, h - 12, std::max(2.0, r - 4), 2);
    }
    if (!it.label.empty()) {
        // The "cream" and "gold" schemes switch to ink text with a light edge. Argument 0 is read
        // with the same default as at the top.
        const bool light = Arg(it, 0, "navy") == "cream" || Arg(it, 0, "navy") == "gold";
        // The title size is 16% of the height, clamped to 12..26.
        TextStyle st = LabelStyle(int(std::clamp(h * 0.16, 12.0, 26.0)), light ? pal::kInk : pal::kGoldLight,
                                  light ? RGBA{255, 250, 235, 200} : Hex(0x0A1028));
        // Only dark schemes set a bottom colour; light ones keep the TextStyle default.
        if (!light) st.bottom = pal::kGold;
        // Because of the else-if, "small" skips the short-panel branch and always takes the
        // title-and-rule path, even for panels under 120 high.
        if (Arg(it, 1, "") == "small") st.size = 13;   // a small caption over the top of a large panel
        else if (h < 120) {
            // Panels under 120 high hold the whole label in a TextBox and get no rule line. At h =
            // 80 the size is int(28.8), capped to 26.
            st.size = int(std::min(h * 0.36, 26.0));
            TextBox(10, 4, w - 20, h - 12, it.label, st, kCenter, true, 8);
            return;
        }
        // lh is measured before FitSize shrinks the size, so the rule sits one unshrunk line below
        // the title. A shrunk title leaves a wider gap above the rule.
        const int lh = LineHeight(st);
        st.size = FitSize(it.label, st, int(w - 30), 8);
        Text(w / 2, 10, it.label, st, kCenter);
        const double ry = 12 + lh;
        // The rule spans the middle 70% of the width, just below the title.
        Line(w * 0.15, ry, w * 0.85, ry, 1.2, WithAlpha(light ? pal::kGoldDark : pal::kGold, 200));
    }
}

void PaintPlate(const CatalogItem& it, const PaintContext&) {
    const std::string color = Arg(it, 0, "navy");
    const Scheme s = SchemeByName(color);
    const double w = it.width, h = it.height;
    Matte(it, s.border);
    // The radius is h/2.2, capped at 14: a 22-high plate gets 10, which nearly rounds its ends
    // fully.
    const double r = std::min(h / 2.2, 14.0);
    // A dark copy one pixel right and two down is filled first; the face at (0, 0) covers all but
    // its offset edge.
    Fill(RoundRect(1, 2, w - 2, h - 2, r), Solid(RGBA{0, 0, 0, 70}));
    Fill(RoundRect(0, 0, w - 1, h - 2, r), Vertical(0, s.top, h, s.bottom));
    // A gloss covers the top 45% of the inner height. Its radius is r − 2, floored at 0 so small
    // plates do not get a negative radius.
    Fill(RoundRect(2, 2, w - 5, (h - 4) * 0.45, std::max(0.0, r - 2)),
         Vertical(0, RGBA{255, 255, 255, 70}, h * 0.5, RGBA{255, 255, 255, 5}));
    Stroke(RoundRect(0.75, 0.75, w - 2.5, h - 3.5, r), 1.5, Solid(s.border));
    // The faint inner outline is drawn only on plates at least 30 high and 80 wide.
    if (h >= 30 && w >= 80) Stroke(RoundRect(3, 3, w - 7, h - 8, std::max(0.0, r - 3)), 1, Solid(WithAlpha(Lighten(s.border, 0.3), 120)));
    if (!it.label.empty()) {
        TextStyle st = LabelStyle(int(h * 0.58), s.text, s.edge);
        // Both assignments run only for "navy" or "blue"; the comma expression is the whole if
        // body.
        if (color == "navy" || color == "blue") st.color = pal::kWhite, st.bottom = pal::kGoldLight;
        FitLabel(w / 2, h / 2 - 1, w - 14, h * 0.7, it.label, st);
    }
}

// Frames with a transparent middle. Parts top/bottom/middle are the three
// stretchable pieces of the framed dialog window; header/footer are bars.
void FrameRing(double x, double y, double w, double h, double band, double r, const Scheme& s) {
    // A stroke centred band/2 inside the outline, with width band, covers exactly the ring from
    // the outer edge inward. The gradient spans y..y+h of the whole ring, so a clipped piece shows
    // the colours that part of the full ring would have.
    Stroke(RoundRect(x + band / 2, y + band / 2, w - band, h - band, r), band, Vertical(y, s.top, y + h, s.bottom));
    // The outer gold line is inset 1 pixel, with radius r + band/2 − 1 to follow the outer edge of
    // the band.
    Stroke(RoundRect(x + 1, y + 1, w - 2, h - 2, r + band / 2 - 1), 2, Vertical(y, pal::kGoldLight, y + h, pal::kGoldDark));
    // The inner gold line runs along the inner edge of the band. Its radius r − band/2 is floored
    // at 0 for wide bands.
    Stroke(RoundRect(x + band - 1, y + band - 1, w - 2 * band + 2, h - 2 * band + 2, std::max(0.0, r - band / 2)), 2,
           Solid(pal::kGold));
    Stroke(RoundRect(x + band / 2, y + band / 2, w - band, h - band, r), 1, Solid(WithAlpha(pal::kGoldLight, 90)));
}

void PaintFrame(const CatalogItem& it, const PaintContext&) {
    // "input" borrows the navy scheme and adds a dark translucent fill inside the ring.
    const std::string color = Arg(it, 0, "blue");
    const std::string part = Arg(it, 1, "full");
    Scheme s = SchemeByName(color == "input" ? "navy" : color);
    // "blue" only replaces the two gradient ends, while "gold" replaces the whole scheme.
    if (color == "blue") s.top = Hex(0x3C5AAE), s.bottom = Hex(0x141E48);
    if (color == "gold") s = Scheme{pal::kGoldLight, Hex(0xB07A22), pal::kGoldDark, pal::kInk, pal::kGoldLight};
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    // The header and footer bars take 62% of the height. A header sits at the bottom of its item
    // and a footer at the top. At h = 40, bh is 24.8 and a header starts at y 14.2.
    if (part == "header" || part == "footer") {
        const double bh = h * 0.62, y = part == "header" ? h - bh - 1 : 1;
        Fill(RoundRect(2, y, w - 4, bh, bh / 2), Vertical(y, s.top, y + bh, s.bottom));
        Stroke(RoundRect(2.5, y + 0.5, w - 5, bh - 1, bh / 2), 1.5, Vertical(y, pal::kGoldLight, y + bh, pal::kGoldDark));
        // The two gold lines stop 0.6h either side of the centre, leaving a gap for the jewel.
        Line(bh, y + bh / 2, w / 2 - h * 0.6, y + bh / 2, 1, WithAlpha(pal::kGoldLight, 160));
        Line(w / 2 + h * 0.6, y + bh / 2, w - bh, y + bh / 2, 1, WithAlpha(pal::kGoldLight, 160));
        Jewel(w / 2, y + bh / 2, std::min(h * 0.38, 14.0), pal::kSky);
        return;
    }
    // Full frames scale the band from the shorter side, clamped to 4..14: 300×200 gives 14 and
    // 100×80 gives about 5.7. The pieces use a fixed band of 30 and radius 26 so they line up when
    // stacked.
    const double band = part == "full" ? std::clamp(std::min(w, h) / 14, 4.0, 14.0) : 30.0;
    // The radius is 1.6 bands, capped at a quarter of the shorter side: a band of 14 gives 22.4.
    const double r = part == "full" ? std::min(band * 1.6, std::min(w, h) / 4) : 26.0;
    if (color == "input") {
        // The input fill comes before the ring, so the ring covers its edge. It starts at the
        // middle of the band.
        Fill(RoundRect(band * 0.5, band * 0.5, w - band, h - band, r), Solid(RGBA{12, 16, 36, 225}));
    }
    if (part == "full") {
        FrameRing(0, 0, w, h, band, r, s);
        if (w >= 100 && h >= 100) {
            // The corner jewels sit on the inner corners of the band and appear only when both
            // sides are at least 100.
            for (Pt c : {Pt{band, band}, Pt{w - band, band}, Pt{band, h - band}, Pt{w - band, h - band}})
                Jewel(c.x, c.y, band * 0.55, pal::kSky);
        }
        if (!it.label.empty()) {
            // The title tab's text size is w/9, clamped to 12..20.
            TextStyle st = LabelStyle(int(std::clamp(w / 9, 12.0, 20.0)), pal::kWhite, Hex(0x1A1030));
            st.bottom = pal::kGoldLight;
            // The tab is the text width plus 24, capped at the width between the bands.
            double tw = std::min(w - 2 * band, double(TextWidth(it.label, st)) + 24);
            // The tab's gradient is fixed from y 0 to y 30, whatever its height.
            Fill(RoundRect((w - tw) / 2, 0, tw, LineHeight(st) + 6, 8), Vertical(0, s.top, 30, s.bottom));
            Stroke(RoundRect((w - tw) / 2 + 0.5, 0.5, tw - 1, LineHeight(st) + 5, 8), 1.5, Solid(pal::kGold));
            Text(w / 2, 3, it.label, st, kCenter);
        }
        return;
    }
    // top / bottom / middle: pieces of a ring taller than the piece, clipped
    double ry = 0, rh = h;
    // Each piece draws a ring three times its height, or 400 taller for the middle, and clips it.
    // "top" shows the upper third with its corners. "bottom" shifts the ring up by 2h to show the
    // lower third. "middle" extends 200 beyond both ends, so only the straight sides show. At h =
    // 100 the bottom ring spans y −200..100.
    if (part == "top") ry = 0, rh = h * 3;
    if (part == "bottom") ry = -2 * h, rh = h * 3;
    if (part == "middle") ry = -200, rh = h + 400;
    // The clip is lifted right after the ring, so the jewels and tab below are drawn unclipped.
    Clip(0, 0, int(w), int(h));
    FrameRing(0, ry, w, rh, band, r, s);
    NoClip();
    if (part == "top") {
        // A 140-wide tab with a jewel is centred on the top edge. Red jewels sit at band/2 + 2,
        // which is 17, in from the upper corners.
        Fill(RoundRect(w / 2 - 70, 1, 140, 14, 7), Vertical(0, s.top, 16, s.bottom));
        Stroke(RoundRect(w / 2 - 69.5, 1.5, 139, 13, 7), 1.2, Solid(pal::kGold));
        Jewel(w / 2, 8, 6, pal::kSky);
        Jewel(band / 2 + 2, band / 2 + 2, 6, pal::kRed);
        Jewel(w - band / 2 - 2, band / 2 + 2, 6, pal::kRed);
    }
    if (part == "bottom") {
        // Mirrors the top piece's jewels along the lower edge, without the tab.
        Jewel(w / 2, h - band / 2, 7, pal::kSky);
        Jewel(band / 2 + 2, h - band / 2 - 2, 6, pal::kRed);
        Jewel(w - band / 2 - 2, h - band / 2 - 2, 6, pal::kRed);
    }
}

void PaintParchment(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kParchment);
    // The radial fill reaches half the diagonal, so the corners get the outer colour.
    Fill(RectPath(0, 0, w, h), Radial(w / 2, h / 2, std::hypot(w, h) / 2, Hex(0xFBF3DC), Hex(0xDCC697)), 6, false);
    // Each fibre takes four Uniform draws and one Int draw, in a fixed order from the source built
    // from the item path. Reordering the draws changes the pattern.
    Rng rng(it.path);
    // There is one fibre per 900 square pixels, so 300×300 gives 100. Each fibre lies within ±0.3
    // rad of horizontal, is 6–30 long and has alpha 8–22.
    for (int i = 0; i < int(w * h / 900); ++i) {
        double x = rng.Uniform(0, w), y = rng.Uniform(0, h), len = rng.Uniform(6, 30), a = rng.Uniform(-0.3, 0.3);
        Line(x, y, x + std::cos(a) * len, y + std::sin(a) * len, 1, RGBA{150, 120, 70, std::uint8_t(rng.Int(8, 22))});
    }
}

void PaintLabel(const CatalogItem& it, const PaintContext&) {
    const std::string color = Arg(it, 0, "white");
    const std::string align = Arg(it, 1, "center");
    const double w = it.width, h = it.height;
    // The starting size h − 2 is replaced below once the edge is known.
    TextStyle st = LabelStyle(int(h) - 2, pal::kWhite, Hex(0x101830));
    // All three gold assignments run only when the colour is "gold".
    if (color == "gold") st.color = pal::kGoldLight, st.bottom = pal::kGold, st.edge = Hex(0x3A2408);
    if (color == "dark") st.color = pal::kInk, st.edge = RGBA{255, 250, 235, 255};
    // Labels 30 or more high always get a 2-pixel edge.
    if (h >= 30) st.edgeSize = 2;
    // Matte gets the edge colour after all the colour overrides.
    Matte(it, st.edge);
    // The size leaves room for the edge on both sides, floored at 8: h = 30 with edge 2 gives 25.
    st.size = std::max(8, int(h) - 2 * st.edgeSize - 1);
    // This fit uses a floor of 6 and keeps 2 pixels free at each end.
    st.size = FitSize(it.label, st, int(w) - 4, 6);
    const double y = (h - LineHeight(st)) / 2;
    const Align a = align == "left" ? kLeft : align == "right" ? kRight : kCenter;
    // Left and right anchors move in by the edge width, keeping the outline inside the item.
    const double x = a == kLeft ? 2 + st.edgeSize : a == kRight ? w - 2 - st.edgeSize : w / 2;
    Text(x, y, it.label, st, a);
}

void PaintCheckLabel(const CatalogItem& it, const PaintContext&) {
    const double h = it.height;
    Matte(it, Hex(0x101830));
    // The check box is a square of side h − 6 at (3, 3): a 24-high label gets an 18-pixel box.
    const double b = h - 6;
    Fill(RoundRect(3, 3, b, b, 4), Vertical(3, Hex(0xFFFFFF), 3 + b, Hex(0xD8DCEA)));
    Stroke(RoundRect(3.5, 3.5, b - 1, b - 1, 4), 1.5, Solid(pal::kNavy));
    TextStyle st = LabelStyle(int(h) - 5, pal::kWhite, Hex(0x101830));
    // The text starts at b + 12 and may use w − b − 16, leaving 4 pixels on the right.
    st.size = FitSize(it.label, st, int(it.width - b - 16), 8);
    Text(b + 12, (h - LineHeight(st)) / 2, it.label, st, kLeft);
}

// ---- two-choice pictures ------------------------------------------------------

void PaintChoice2(const CatalogItem& it, const PaintContext&) {
    // Argument "h" paints only glows and outlines over each half, with no buttons or text.
    const bool highlight = Arg(it, 0, "n") == "h";
    const double w = it.width, h = it.height;
    // The label is split on '/' and padded with empty strings, so opts[0] and opts[1] always
    // exist. Options past the second are ignored.
    std::vector<std::string> opts = SplitOn(it.label, '/');
    while (opts.size() < 2) opts.push_back("");
    if (highlight) {
        Matte(it, RGBA{255, 240, 190, 255});
        for (int k = 0; k < 2; ++k) {
            double x = k * w / 2;
            Glow(x + w / 4, h / 2, w / 4, h / 2, RGBA{255, 236, 170, 200});
            Stroke(RoundRect(x + 5, 4, w / 2 - 10, h - 8, 10), 2, Solid(RGBA{255, 250, 220, 230}));
        }
        return;
    }
    const Scheme a = SchemeByName("blue"), b = SchemeByName("gray");
    Matte(it, a.border);
    for (int k = 0; k < 2; ++k) {
        double x = k * w / 2 + 4;
        // The left half uses the blue scheme and the right half gray, each inset 4 pixels from its
        // half.
        Bevel(x, 3, w / 2 - 8, h - 6, 10, k == 0 ? a : b, 0);
        TextStyle st = LabelStyle(int(h * 0.5), pal::kWhite, k == 0 ? a.edge : b.edge);
        // Each label is centred in its own half, 20 pixels narrower than the half.
        FitLabel(x + (w / 2 - 8) / 2, h / 2, w / 2 - 20, h * 0.6, opts[std::size_t(k)], st);
    }
}

void PaintPopup2(const CatalogItem& it, const PaintContext&) {
    // atoi gives 0 for non-numeric text, selecting the first row. Any value other than 0 or 1
    // selects no row.
    const int sel = std::atoi(Arg(it, 0, "0").c_str());
    const double w = it.width, h = it.height;
    Matte(it, pal::kGold);
    Panel(1, 1, w - 3, h - 4, 10, SchemeByName("navy"), true);
    std::vector<std::string> opts = SplitOn(it.label, '/');
    while (opts.size() < 2) opts.push_back("");
    // Two rows share h − 16, starting at y 7: h = 100 gives 42-pixel rows at y 7 and 49.
    const double rowH = (h - 16) / 2;
    for (int k = 0; k < 2; ++k) {
        double y = 7 + k * rowH;
        const bool on = k == sel;
        if (on) {
            // The selected row gets a gold bevel in state 1; the other rows get a faint white
            // fill.
            Bevel(8, y + 1, w - 16, rowH - 2, 8, SchemeByName("gold"), 1);
        } else {
            Fill(RoundRect(8, y + 1, w - 16, rowH - 2, 8), Solid(RGBA{255, 255, 255, 18}));
        }
        // Dark text with a gold-light edge goes on the selected row, and light text with a dark
        // edge elsewhere.
        TextStyle st = LabelStyle(int(rowH * 0.5), on ? Hex(0x3A2608) : Hex(0xC8D0E8), on ? pal::kGoldLight : Hex(0x0A1028));
        FitLabel(w / 2, y + rowH / 2, w - 40, rowH * 0.6, opts[std::size_t(k)], st);
        // A four-point star marks the selected row at x 20.
        if (on) Fill(Star(20, y + rowH / 2, 6, 2.5, 4), Solid(Hex(0x6A4010)));
    }
}

void PaintMenu(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x0A1028));
    // a gem and a flourish under the text
    Jewel(26, h / 2, 9, pal::kSky);
    // The flourish runs from x 46 to w − 30, ending at the star centred at w − 24.
    Line(46, h - 14, w - 30, h - 14, 1.5, WithAlpha(pal::kGold, 200));
    Fill(Star(w - 24, h - 14, 6, 2, 4), Solid(pal::kGold));
    TextStyle st = LabelStyle(int(h * 0.52), pal::kWhite, Hex(0x0A1028));
    st.bottom = Hex(0xBFD4FF);
    // A 3-pixel edge overrides the 1 or 2 that LabelStyle chose.
    st.edgeSize = 3;
    st.size = FitSize(it.label, st, int(w - 70), 10);
    // The text is centred in the space above the flourish at y h − 14, then lowered 2 pixels.
    Text(48, (h - 14 - LineHeight(st)) / 2 + 2, it.label, st, kLeft);
}

// ---- bands, sheets, strips ----------------------------------------------------

RGBA BandColor(const std::string& c) {
    if (c == "gold") return pal::kGold;
    if (c == "blue") return pal::kBlue;
    if (c == "pink") return pal::kPink;
    if (c == "green") return pal::kGreen;
    if (c == "purple") return pal::kPurple;
    // Any other name, the default "navy" included, falls through to kNavy.
    return pal::kNavy;
}

void PaintBand(const CatalogItem& it, const PaintContext&) {
    const RGBA c = BandColor(Arg(it, 0, "navy"));
    const double w = it.width, h = it.height;
    Matte(it, c);
    // Bars up to 10 high are a single pill-ended gradient and nothing else.
    if (h <= 10) {  // a thin bar
        Fill(RoundRect(0, 0, w, h, h / 2), Vertical(0, Lighten(c, 0.45), h, Darken(c, 0.2)));
        return;
    }
    // Only widths from 300 up to 999 fade their ends, over 12% each: w = 500 gives fe = 60. Bands
    // 1000 or wider run solid edge to edge.
    const bool fadeEnds = w >= 300 && w < 1000;
    const double fe = fadeEnds ? w * 0.12 : 0;
    const RGBA top = WithAlpha(Lighten(c, 0.15), 225), mid = WithAlpha(c, 235), bot = WithAlpha(Darken(c, 0.35), 225);
    auto column = [&](double x0, double x1, int a0, int a1) {
        // sc scales a colour's own alpha by a/255 with integer division. Top's 225 stays 225 at a
        // = 255 and becomes 0 at a = 0.
        auto sc = [&](RGBA k, int a) { return WithAlpha(k, k.a * a / 255); };
        // Each column has two quads, top→mid over the upper half and mid→bottom over the lower.
        // Left corners use a0 and right corners a1, so alpha ramps across the column.
        Quad({x0, 0}, {x1, 0}, {x1, h * 0.5}, {x0, h * 0.5}, sc(top, a0), sc(top, a1), sc(mid, a1), sc(mid, a0));
        Quad({x0, h * 0.5}, {x1, h * 0.5}, {x1, h}, {x0, h}, sc(mid, a0), sc(mid, a1), sc(bot, a1), sc(bot, a0));
    };
    if (fadeEnds) {
        column(0, fe, 0, 255);
        column(fe, w - fe, 255, 255);
        column(w - fe, w, 255, 0);
    } else {
        column(0, w, 255, 255);
    }
    if (h >= 20) {
        // Gold bands get lighter edge lines, and the other colours get plain gold.
        const RGBA line = Arg(it, 0, "navy") == "gold" ? pal::kGoldLight : pal::kGold;
        // The lines are 3 wide on bands at least 60 high, otherwise 1.5. Their centres sit 1 pixel
        // plus half the width in from each edge.
        const double lw = h >= 60 ? 3 : 1.5;
        for (double y : {lw / 2 + 1, h - lw / 2 - 1}) {
            if (fadeEnds) {
                // With faded ends, each line is shortened by fe/2 at both ends. Its gradient
                // starts transparent at x 0 and reaches full colour at fe.
                Stroke(Path{{fe * 0.5, y}, {w - fe * 0.5, y}}, lw, Horizontal(0, WithAlpha(line, 0), fe, line), false);
            } else {
                Line(0, y, w, y, lw, line);
            }
        }
        // On bands at least 150 high and 1000 wide, a stripe starts every 90 pixels. Each leans
        // h/2 to the right, and starting at −h lets the stripes reach the left edge.
        if (h >= 150 && w >= 1000) {  // cut-in bands: diagonal light stripes
            for (double x = -h; x < w; x += 90) {
                Quad({x, h - 6}, {x + 40, h - 6}, {x + 40 + h * 0.5, 6}, {x + h * 0.5, 6}, RGBA{255, 255, 255, 26},
                     RGBA{255, 255, 255, 26}, RGBA{255, 255, 255, 10}, RGBA{255, 255, 255, 10});
            }
        }
    }
}

void PaintSheet(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kBlack);
    // "page" adds a dim veil, then a framed page inset 40 pixels horizontally and 16 vertically.
    // Any other argument leaves only the darker veil.
    if (Arg(it, 0, "") == "page") {
        Fill(RectPath(0, 0, w, h), Solid(RGBA{0, 0, 0, 150}), 1, false);
        Fill(RoundRect(40, 16, w - 80, h - 32, 12), Radial(w / 2, h / 2, w * 0.6, Hex(0xFBF4E0, 245), Hex(0xE2CFA2, 245)), 6);
        GoldFrame(40, 16, w - 80, h - 32, 12, 3);
        return;
    }
    Fill(RectPath(0, 0, w, h), Solid(RGBA{0, 0, 12, 170}), 1, false);
}

void PaintStrip(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kNavy);
    // nearly opaque: the strip slides over the resource panel and its caption
    Quad({0, 0}, {w, 0}, {w, h / 2}, {0, h / 2}, Hex(0x24346A, 240), Hex(0x24346A, 240), Hex(0x121A3C, 240), Hex(0x121A3C, 240));
    Quad({0, h / 2}, {w, h / 2}, {w, h}, {0, h}, Hex(0x121A3C, 240), Hex(0x121A3C, 240), Hex(0x0A1028, 240), Hex(0x0A1028, 240));
    // A gold line runs along the top, a dark gold one along the bottom, and a faint highlight at y
    // 5.
    Line(0, 1.5, w, 1.5, 2, pal::kGold);
    Line(0, h - 1.5, w, h - 1.5, 2, pal::kGoldDark);
    Line(0, 5, w, 5, 1, WithAlpha(pal::kGoldLight, 80));
}

void PaintStripCap(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    // The radius is min(w, h/2): a 20×60 cap gets 20.
    const double r = std::min(w, h / 2);
    const bool right = Arg(it, 0, "left") == "right";
    // A right cap's shape starts r pixels left of the item, so after clipping only its rounded
    // right end shows. A left cap starts at 0 and spills r past the right edge.
    const double x0 = right ? -r : 0;
    Path p = RoundRect(x0, 0, w + r, h, r);
    // The clip cuts off the overhanging straight part; it is lifted before the jewel.
    Clip(0, 0, int(w), int(h));
    // the same shading as the strip it closes
    Fill(p, VerticalStops(0, h, {{0, Hex(0x24346A, 240)}, {0.5, Hex(0x121A3C, 240)}, {1, Hex(0x0A1028, 240)}}), 3);
    Stroke(RoundRect(x0 + 1, 1, w + r - 2, h - 2, r), 2, Vertical(0, pal::kGold, h, pal::kGoldDark));
    NoClip();
    // The jewel sits 0.8r from the left on both sides, and only on caps at least 30 wide.
    if (w >= 30) Jewel(r * 0.8, h / 2, std::min(10.0, r * 0.35), pal::kSky);
}

void PaintTab(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGold);
    Panel(1, 1, w - 3, h - 4, 10, SchemeByName("navy"), true);
    // The caption stands in a column left of the cards the tab shows, which
    // begin 38 pixels from its left end.
    TextStyle st = LabelStyle(11, pal::kGoldLight, Hex(0x0A1028), true);
    std::vector<std::string> lines = SplitOn(it.label, '\n');
    // Each line must fit in 31 pixels, and the smallest size found is used for all lines.
    for (const std::string& l : lines) st.size = std::min(st.size, FitSize(l, st, 31, 8));
    const double lh = LineHeight(st);
    // The lines are centred as a block within h − 3.
    double y = (h - 3 - lh * double(lines.size())) / 2;
    for (const std::string& l : lines) {
        Text(20, y, l, st, kCenter);
        y += lh;
    }
    // The divider at x 37 separates the caption column from the rest of the tab.
    Line(37, 8, 37, h - 12, 1, WithAlpha(pal::kGold, 160));
}

void PaintViewer(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kNavy);
    // One quad gets four different corner colours and alphas, so the shading varies both ways.
    Quad({0, 0}, {w, 0}, {w, h}, {0, h}, Hex(0x1E2C5C, 225), Hex(0x101838, 200), Hex(0x0A1028, 200), Hex(0x0A1028, 225));
    Line(0, 1.5, w, 1.5, 2, pal::kGold);
    Line(0, h - 1.5, w, h - 1.5, 2, pal::kGoldDark);
    // The inset column is 34 wide starting at x 4; its centre x 21 is where the jewel or the
    // vertical text goes.
    Fill(RoundRect(4, 6, 34, h - 12, 8), Vertical(6, Hex(0x3A5298), h - 6, Hex(0x1A2858)));
    Stroke(RoundRect(4.5, 6.5, 33, h - 13, 8), 1.2, Solid(pal::kGold));
    TextStyle st = LabelStyle(15, pal::kWhite, Hex(0x0A1028), true);
    if (it.label.empty()) Jewel(21, h / 2, 9, pal::kSky);   // a picture drawn mirrored as well: no text
    else VerticalLabel(21, 8, h - 16, it.label, st);
}

void PaintSlot(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, RGBA{230, 236, 255, 255});
    // The corner radius is a ninth of the shorter side.
    const double r = std::min(w, h) / 9;
    Fill(RoundRect(1.5, 1.5, w - 3, h - 3, r), Solid(RGBA{255, 255, 255, 36}));
    // dashed outline
    Path p = RoundRect(1.5, 1.5, w - 3, h - 3, r);
    // acc carries the distance already walked, so the dash pattern continues across vertices
    // instead of restarting at each one.
    double acc = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The modulo pairs the last point with the first, which closes the outline.
        Pt a = p[i], b = p[(i + 1) % p.size()];
        double len = std::hypot(b.x - a.x, b.y - a.y);
        // A dash is a tenth of the shorter side, at least 3: a 60-pixel slot has 6 pixels on and 6
        // off.
        const double dash = std::max(3.0, std::min(w, h) / 10);
        for (double t = 0; t < len; t += 1.0) {
            double pos = acc + t;
            // A step is drawn when its running position falls in the first half of each 2·dash
            // period. With a dash of 6, positions 0–5.x are drawn and 6–11.x are skipped.
            if (std::fmod(pos, dash * 2) < dash) {
                // The final step of a segment is cut at the segment's end so it does not
                // overshoot.
                double t1 = std::min(len, t + 1.0);
                Line(a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len, a.x + (b.x - a.x) * t1 / len,
                     a.y + (b.y - a.y) * t1 / len, 1.6, RGBA{235, 240, 255, 200});
            }
        }
        acc += len;
    }
    // The star appears only on slots at least 40 wide.
    if (w >= 40) Fill(Star(w / 2, h / 2, std::min(w, h) * 0.14, std::min(w, h) * 0.05, 4), Solid(RGBA{235, 240, 255, 90}));
}

void PaintCardGlow(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    const RGBA c{255, 226, 120, 255};
    Matte(it, c);
    // The margin is 7% of the shorter side, at least 3.
    const double m = std::max(3.0, std::min(w, h) * 0.07);
    // The inset shrinks as k grows, so outer rings are more opaque (alpha 30 to 150). The 0.9
    // keeps even the innermost ring slightly inside m.
    for (int k = 0; k < 5; ++k) {
        double inset = m * (1 - k / 5.0) * 0.9;
        Stroke(RoundRect(inset, inset, w - 2 * inset, h - 2 * inset, std::min(w, h) / 9 + 2), m / 2.5,
               Solid(WithAlpha(c, 30 + k * 30)));
    }
    // The bright outline goes down first, and the translucent fill over it tints its inner half.
    Stroke(RoundRect(m, m, w - 2 * m, h - 2 * m, std::min(w, h) / 10), 2, Solid(RGBA{255, 250, 220, 255}));
    Fill(RoundRect(m, m, w - 2 * m, h - 2 * m, std::min(w, h) / 10), Solid(WithAlpha(c, 40)));
}

void PaintGauge(const CatalogItem& it, const PaintContext&) {
    const std::string kind = Arg(it, 0, "fill");
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x101830));
    if (kind == "bar") {  // a vertical bar, stretched by the game
        Fill(RoundRect(0.5, 0.5, w - 1, h - 1, 3), Horizontal(0, pal::kGoldLight, w, pal::kGoldDark));
        Stroke(RoundRect(0.5, 0.5, w - 1, h - 1, 3), 1, Solid(Hex(0x5A3E10)));
        Line(w * 0.35, 3, w * 0.35, h - 3, 1, RGBA{255, 255, 255, 140});
        return;
    }
    // The track and the default fill share a pill trough with radius h/2.
    Fill(RoundRect(0.5, 0.5, w - 1, h - 1, h / 2), Vertical(0, Hex(0x0A0E20), h, Hex(0x2A3050)));
    Stroke(RoundRect(0.5, 0.5, w - 1, h - 1, h / 2), 1.2, Solid(pal::kGold));
    if (kind == "track") {
        // Nine ticks, k = 0..8, are spaced evenly from x 12 to w − 12.
        for (int k = 0; k <= 8; ++k) {
            double x = 12 + (w - 24) * k / 8.0;
            Line(x, h * 0.3, x, h * 0.7, 1, RGBA{200, 210, 240, 140});
        }
        return;
    }
    // The default kind shows a fixed 70% fill.
    Fill(RoundRect(2, 2, (w - 4) * 0.7, h - 4, (h - 4) / 2), Horizontal(2, pal::kPink, w * 0.7, pal::kGoldLight));
}

void PaintStatPanel(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0xA88A4C));
    Panel(1, 1, w - 3, h - 4, 12, SchemeByName("cream"), true);
    // Each '/'-separated row gets an equal share of h − 28, starting at y 14. The max with 1
    // avoids a division by zero when there are no rows.
    std::vector<std::string> rows = SplitOn(it.label, '/');
    const double top = 14, step = (h - 28) / std::max<std::size_t>(1, rows.size());
    // The row text is 70% of the row height, capped at 18.
    TextStyle st = LabelStyle(int(std::min(step * 0.7, 18.0)), pal::kInk, RGBA{255, 250, 235, 200}, true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        double y = top + step * double(i);
        Fill(Star(20, y + step / 2, 5, 2, 4), Solid(pal::kGoldDark));
        Text(32, y + (step - LineHeight(st)) / 2, rows[i], st, kLeft);
        // Separators go between rows only, never after the last.
        if (i + 1 < rows.size()) Line(30, y + step, w - 16, y + step, 1, RGBA{160, 130, 70, 90});
    }
}

void PaintBalloon(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x7088C0));
    // The bottom 24 pixels are left for the tail.
    const double tail = 24;
    // A translucent copy 2 right and 3 down sits under the body.
    Fill(RoundRect(3, 4, w - 6, h - tail - 4, 22), Solid(RGBA{0, 0, 0, 50}));
    Path body = RoundRect(1, 1, w - 6, h - tail - 4, 22);
    Fill(body, Vertical(0, Hex(0xFFFFFF, 245), h - tail, Hex(0xE6EEFF, 245)));
    // The tail's base spans x 50..90 under the body, and its tip at (36, h − 2) leans left.
    Path t{{50, h - tail - 6}, {90, h - tail - 6}, {36, h - 2}};
    Fill(t, Solid(Hex(0xE6EEFF, 245)));
    // The body outline is drawn before the tail sides. The final rectangle then covers that
    // outline where the tail joins, so the tail opens into the body.
    Stroke(body, 2.5, Solid(Hex(0x7088C0)));
    Line(50, h - tail - 4, 36, h - 3, 2.5, Hex(0x7088C0));
    Line(90, h - tail - 4, 36, h - 3, 2.5, Hex(0x7088C0));
    Fill(RectPath(52, h - tail - 9, 36, 6), Solid(Hex(0xE6EEFF, 245)), 1, false);
}

void PaintBoard(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    // A dark copy offset 2 right and 4 down goes under the board.
    Fill(RoundRect(2, 4, w - 4, h - 6, 18), Solid(RGBA{0, 0, 0, 60}));
    Fill(RoundRect(0, 0, w - 2, h - 4, 18), VerticalStops(0, h, {{0, Hex(0x24346A, 225)}, {0.5, Hex(0x141E44, 225)}, {1, Hex(0x0A1028, 235)}}), 4);
    // The outer gold frame is 3 wide, and a second 1.5-wide frame sits 8 pixels inside it.
    GoldFrame(0, 0, w - 2, h - 4, 18, 3);
    GoldFrame(8, 8, w - 18, h - 20, 12, 1.5);
    Jewel(w / 2, 6, 8, pal::kSky);
    Jewel(w / 2, h - 8, 8, pal::kSky);
    Fill(Star(w - 40, h - 34, 10, 4, 4), Solid(WithAlpha(pal::kGoldLight, 180)));
}

void PaintNamePlate(const CatalogItem& it, const PaintContext&) {
    // Eight colours are indexed by the item number.
    static const std::uint32_t kColors[8] = {0x808080, 0xD04060, 0x4070D0, 0xE0A020, 0x30A060, 0x8050C0, 0xE06090, 0x6040A0};
    // Clamping keeps the index inside the table: negative numbers use the first colour and numbers
    // above 7 the last.
    const int n = std::clamp(it.number, 0, 7);
    const RGBA c = Hex(kColors[n]);
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    Fill(RoundRect(0, 0, w - 1, h - 1, h / 2), Horizontal(0, Darken(c, 0.35), w, WithAlpha(Darken(c, 0.6), 120)));
    Stroke(RoundRect(0.75, 0.75, w - 2.5, h - 2.5, h / 2), 1.5, Horizontal(0, pal::kGoldLight, w, WithAlpha(pal::kGoldDark, 100)));
    // The jewel is centred in the left square of side h, and the text starts at h + 4.
    Jewel(h / 2, h / 2, h * 0.22, Lighten(c, 0.2));
    TextStyle st = LabelStyle(int(h * 0.6), pal::kWhite, Darken(c, 0.7));
    st.bottom = Lighten(c, 0.7);
    // The text may use w − h − 14, leaving 10 pixels on the right.
    st.size = FitSize(it.label, st, int(w - h - 14), 8);
    Text(h + 4, (h - LineHeight(st)) / 2, it.label, st, kLeft);
}

void PaintRoundPlate(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGold);
    Panel(1, 1, w - 3, h - 4, 14, SchemeByName("navy"), true);
    // Only the first two captions are drawn; extra ones are ignored.
    std::vector<std::string> caps = SplitOn(it.label, '/');
    TextStyle st = LabelStyle(11, pal::kGoldLight, Hex(0x0A1028), true);
    // Digits of the round and the player are drawn by the game at x -16 of the
    // centre, rows -31 and 0; the phase picture at row +31.
    for (std::size_t i = 0; i < caps.size() && i < 2; ++i) {
        // The rows are centred at h/2 − 31 and h/2: h = 120 gives 29 and 60.
        double cy = h / 2 - 31 + 31.0 * double(i);
        // The dark box spans w/2 − 34..w/2 + 2, and its caption starts right of it at w/2 + 6.
        Fill(RoundRect(w / 2 - 34, cy - 14, 36, 28, 6), Solid(RGBA{0, 0, 0, 90}));
        Text(w / 2 + 6, cy - LineHeight(st) / 2.0, caps[i], st, kLeft);
    }
}

void PaintOppPlate(const CatalogItem& it, const PaintContext&) {
    // Argument "c" marks the current player.
    const bool current = Arg(it, 0, "n") == "c";
    const double w = it.width, h = it.height;
    Matte(it, pal::kGold);
    Scheme s = SchemeByName("navy");
    // Both colours change only for the current plate; the comma expression is the whole if body.
    if (current) s.top = Hex(0x4A3C8A, 240), s.bottom = Hex(0x1E1848, 240);
    // The column 60 pixels wide left of the deck column (centre - 27) is a
    // window: the small princess picture drawn under the plate shows through
    // it, framed by battle image 43, with the Dependency cards over its top.
    const int winL = int(w / 2 - 27 - 29), winR = int(w / 2 - 27 + 29);
    // The glass copy keeps the scheme with alphas lowered to 90 at the top and 40 at the bottom.
    Scheme glass = s;
    glass.top = WithAlpha(s.top, 90);
    glass.bottom = WithAlpha(s.bottom, 40);
    // The panel is drawn three times through three clips: opaque left and right of the window, and
    // glass with the last flag false inside it. Each Clip must come before its Panel, and NoClip
    // ends the sequence.
    Clip(0, 0, winL, int(h));
    Panel(2, 2, w - 5, h - 6, 16, s, true);
    Clip(winR, 0, int(w), int(h));
    Panel(2, 2, w - 5, h - 6, 16, s, true);
    Clip(winL, 0, winR, int(h));
    Panel(2, 2, w - 5, h - 6, 16, glass, false);
    NoClip();
    if (current) {
        // The current plate gets a warm 3-pixel outline inside the panel edge.
        Stroke(RoundRect(3, 3, w - 7, h - 8, 15), 3, Solid(RGBA{255, 226, 120, 230}));
    }
    // wells of the deck and the discard (centre + 31, -32 and +28)
    const double cx = w / 2 + 31, cy = h / 2 - 1;
    for (double dy : {-31.0, 29.0}) {
        Fill(RoundRect(cx - 24, cy + dy - 30, 48, 60, 5), Solid(RGBA{0, 0, 0, 110}));
        Stroke(RoundRect(cx - 23.5, cy + dy - 29.5, 47, 59, 5), 1, Solid(WithAlpha(pal::kGold, 150)));
    }
}

void PaintHandBar(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    // The shape starts at y 10 and runs 30 pixels past the bottom. Clipped to the item, only its
    // top corners show rounded.
    Path p = RoundRect(0, 10, w, h + 30, 30);
    Clip(0, 0, int(w), int(h));
    // The dark copy starts 2 pixels lower than the face.
    Fill(RoundRect(0, 12, w, h + 30, 30), Solid(RGBA{0, 0, 0, 70}));
    Fill(p, VerticalStops(10, h, {{0, Hex(0x2A3C78, 230)}, {0.4, Hex(0x18244E, 235)}, {1, Hex(0x0A1028, 240)}}), 3);
    Stroke(RoundRect(1.5, 11.5, w - 3, h + 30, 29), 3, Vertical(10, pal::kGoldLight, h, pal::kGoldDark));
    Stroke(RoundRect(8, 18, w - 16, h + 30, 24), 1, Solid(WithAlpha(pal::kGold, 140)));
    NoClip();
    // The jewels are drawn after the clip is lifted.
    Jewel(w / 2, 12, 9, pal::kSky);
    Jewel(40, 22, 6, pal::kRed);
    Jewel(w - 40, 22, 6, pal::kRed);
}

void PaintSupplyBoard(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kGoldDark);
    Panel(1, 1, w - 3, h - 4, 18, SchemeByName("felt"), false);
    GoldFrame(1, 1, w - 3, h - 4, 18, 3);
    // Pile positions are screen positions; the board's top-left corner sits at (-5, 16).
    const double ox = 5, oy = -16;
    const double ringX = 143 + ox, ringY = 108 + oy;
    // The oval has radii 112 and 100, with a faint radial fill and a gold outline.
    Fill(Ellipse(ringX, ringY, 112, 100), Radial(ringX, ringY, 112, RGBA{255, 255, 255, 34}, RGBA{255, 255, 255, 8}), 4);
    Stroke(Ellipse(ringX, ringY, 112, 100), 1.5, Solid(WithAlpha(pal::kGold, 150)));
    Stroke(Ellipse(ringX, ringY, 24, 32), 1, Solid(WithAlpha(pal::kGoldLight, 90)));
    // The rectangle is 164×142, its top-left at screen (282, 38).
    Fill(RoundRect(282 + ox, 38 + oy, 164, 142, 10), Solid(RGBA{255, 255, 255, 24}));
    Stroke(RoundRect(282.5 + ox, 38.5 + oy, 163, 141, 10), 1.2, Solid(WithAlpha(pal::kGold, 150)));
    TextStyle st = LabelStyle(11, pal::kGoldLight, Hex(0x0A1028), true);
    // This caption uses board coordinates directly, with no offset.
    Text(ringX + 60, 6, "マーケット", st, kLeft);
    Text(364 + ox, 24 + oy, "基本カード", st, kCenter);
    // slot under the princess market button
    Stroke(Ellipse(509 + ox, 112 + oy, 44, 44), 1.2, Solid(WithAlpha(pal::kGold, 120)));
    Text(509 + ox, 168 + oy, "姫の市場", st, kCenter);
}

void PaintDeckStack(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, Hex(0x0A1028));
    // The loop runs from k = 4 down to 0, so the top card is drawn last. Each deeper card is 0.8
    // pixels further right and 1.6 further down. Only the top card gets the bright gold outline.
    for (int k = 4; k >= 0; --k) {
        double x = 3 + k * 0.8, y = 1 + k * 1.6;
        Fill(RoundRect(x, y, w - 10, h - 10, 6), Vertical(y, Hex(0x2E4A9A), y + h, Hex(0x14204A)));
        Stroke(RoundRect(x + 0.5, y + 0.5, w - 11, h - 11, 6), 1, Solid(k == 0 ? pal::kGold : Hex(0xC8B070, 200)));
    }
}

void PaintTaxMark(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Matte(it, pal::kRed);
    Fill(RoundRect(1, 1, w - 2, h - 2, 5), Solid(RGBA{190, 30, 40, 70}));
    Stroke(RoundRect(1.5, 1.5, w - 3, h - 3, 5), 2, Solid(RGBA{220, 40, 50, 220}));
    // The badge circle, of radius 10 at (w − 12, 12), holds the label centred by TextAt.
    Fill(Ellipse(w - 12, 12, 10, 10), Vertical(2, Hex(0xE04848), 22, Hex(0x901820)));
    TextStyle st = LabelStyle(13, pal::kWhite, Hex(0x500810), true);
    TextAt(w - 12, 12, it.label, st);
}

void PaintDial(const CatalogItem& it, const PaintContext&) {
    // r leaves a 4-pixel margin inside the shorter side.
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 4;
    Matte(it, pal::kGoldDark);
    Fill(Ellipse(cx, cy, r, r), Radial(cx, cy, r, Hex(0x2A3C78, 200), Hex(0x0E1638, 220)), 6);
    Stroke(Ellipse(cx, cy, r - 3, r - 3), 5, Vertical(cy - r, pal::kGoldLight, cy + r, pal::kGoldDark));
    Stroke(Ellipse(cx, cy, r * 0.72, r * 0.72), 1.5, Solid(WithAlpha(pal::kGold, 180)));
    // Twenty-four ticks are spaced 15° apart. Even ticks start at 0.75r and are 2 wide, odd ones
    // start at 0.8r and are 1 wide, and all end at r − 9.
    for (int k = 0; k < 24; ++k) {
        double a = 2 * kPi * k / 24;
        double r0 = k % 2 ? r * 0.8 : r * 0.75;
        Line(cx + std::cos(a) * r0, cy + std::sin(a) * r0, cx + std::cos(a) * (r - 9), cy + std::sin(a) * (r - 9),
             k % 2 ? 1 : 2, WithAlpha(pal::kGoldLight, 200));
    }
    // pointer towards the right (the menu rows)
    Path ptr{{cx + r * 0.95, cy}, {cx + r * 0.2, cy - r * 0.1}, {cx - r * 0.25, cy}, {cx + r * 0.2, cy + r * 0.1}};
    // The pointer runs from its tip at 0.95r right of centre to its tail 0.25r left. FillAround is
    // given the interior point (cx + 0.2r, cy).
    FillAround(ptr, Pt{cx + r * 0.2, cy}, Horizontal(cx - r * 0.25, pal::kGoldDark, cx + r, pal::kGoldLight));
    // The star and the dot go last so they sit over the pointer's pivot.
    Fill(Star(cx, cy, r * 0.22, r * 0.1, 8), Solid(pal::kGold));
    Fill(Ellipse(cx, cy, r * 0.09, r * 0.09), Solid(pal::kSky));
}

void PaintSpinner(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height, cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
    Matte(it, pal::kSky);
    // Eight dots are placed 45° apart on radius r. Size grows by 0.14 per step, the dark halo's
    // alpha rises from 90 to 216 and the light dot's from 90 to 251, so the dots ramp around the
    // ring.
    for (int k = 0; k < 8; ++k) {
        double a = 2 * kPi * k / 8;
        double rr = 1.5 + k * 0.14;
        Fill(Ellipse(cx + std::cos(a) * r, cy + std::sin(a) * r, rr + 0.8, rr + 0.8), Solid(WithAlpha(Hex(0x0A1028), 90 + k * 18)));
        Fill(Ellipse(cx + std::cos(a) * r, cy + std::sin(a) * r, rr, rr), Solid(WithAlpha(Lighten(pal::kSky, 0.5), 90 + k * 23)));
    }
}

}  // namespace

// Binds each painter to its kind name. The painters sit in an anonymous namespace with internal
// linkage, so a new painter can only be reached from other files through an entry here. Each name
// is assigned once; assigning one again would replace the earlier entry.
void RegisterUiPainters(PainterTable& t) {
    t["button"] = PaintButton;
    t["roundbtn"] = PaintRoundButton;
    t["glow"] = PaintGlow;
    t["panel"] = PaintPanel;
    t["plate"] = PaintPlate;
    t["frame"] = PaintFrame;
    t["parchment"] = PaintParchment;
    t["label"] = PaintLabel;
    t["checklabel"] = PaintCheckLabel;
    t["choice2"] = PaintChoice2;
    t["popup2"] = PaintPopup2;
    t["menu"] = PaintMenu;
    t["band"] = PaintBand;
    t["sheet"] = PaintSheet;
    t["strip"] = PaintStrip;
    t["stripcap"] = PaintStripCap;
    t["tab"] = PaintTab;
    t["viewer"] = PaintViewer;
    t["slot"] = PaintSlot;
    t["cardglow"] = PaintCardGlow;
    t["gauge"] = PaintGauge;
    t["statpanel"] = PaintStatPanel;
    t["balloon"] = PaintBalloon;
    t["board"] = PaintBoard;
    t["nameplate"] = PaintNamePlate;
    t["roundplate"] = PaintRoundPlate;
    t["oppplate"] = PaintOppPlate;
    t["handbar"] = PaintHandBar;
    t["supplyboard"] = PaintSupplyBoard;
    t["deckstack"] = PaintDeckStack;
    t["taxmark"] = PaintTaxMark;
    t["dial"] = PaintDial;
    t["spinner"] = PaintSpinner;
}

}  // namespace assetgen

// Digit strips: ten cells 0..9 side by side, each digit centred in its cell.
#include <algorithm>
#include <cmath>

#include "platform/Graphics.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

// A 3 x 5 pixel font for the tiniest strips.
const char* const kPixelDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                      "101101111001001", "111100111001111", "111100111101111", "111001001010010",
                                      "111101111101111", "111101111001111"};

// Draws digit d (0..9) from the 3 x 5 bitmap with its top-left corner at (x, y), filling a scale x
// scale box for every '1' cell, so a glyph covers 3*scale by 5*scale pixels; the colour's alpha is
// applied through the blend mode.
void PixelDigit(int d, int x, int y, int scale, RGBA c) {
    plat::SetDrawBlendMode(plat::kBlendAlpha, c.a);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Each string is read row by row, three characters per row: row 1, col 2 is character
            // 5.
            if (kPixelDigits[d][row * 3 + col] != '1') continue;
            plat::DrawBox(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                          plat::GetColor(c.r, c.g, c.b), true);
        }
    }
    // Restores opaque blending so later drawing is not left at this glyph's alpha.
    plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
}

// Seven-segment digits for the turn timer.
void SegmentDigit(int d, double x0, double y0, double w, double h, RGBA on, RGBA off) {
    // Letters a..g index the seven entries of segs below in order: top, upper right, lower right,
    // bottom, lower left, upper left, middle.
    static const char* const kSegs[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
    // Thickness is never below 3 px; for w = 40 it is 5.2.
    const double t = std::max(3.0, w * 0.13);  // segment thickness
    const double skew = w * 0.12;
    // Shifts x right by the full skew at the top (y = 0), falling to none at the bottom (y = h),
    // so digits lean like italics.
    auto sk = [&](double x, double y) { return Pt{x0 + x + skew * (1 - y / h), y0 + y}; };
    // Hexagonal bar with pointed ends whose tips stop t*0.6 short of the box sides, leaving small
    // gaps where segments meet.
    auto horiz = [&](double y) {
        return Path{sk(t * 0.6, y), sk(t * 1.1, y - t / 2), sk(w - t * 1.1, y - t / 2), sk(w - t * 0.6, y),
                    sk(w - t * 1.1, y + t / 2), sk(t * 1.1, y + t / 2)};
    };
    auto vert = [&](double x, double ya, double yb) {
        return Path{sk(x, ya + t * 0.6), sk(x + t / 2, ya + t * 1.1), sk(x + t / 2, yb - t * 1.1), sk(x, yb - t * 0.6),
                    sk(x - t / 2, yb - t * 1.1), sk(x - t / 2, ya + t * 1.1)};
    };
    // Segment centre lines sit half a thickness inside the w x h box so whole segments stay within
    // it.
    const double top = t / 2, mid = h / 2, bot = h - t / 2, l = t / 2, r = w - t / 2;
    const Path segs[7] = {horiz(top), vert(r, top, mid), vert(r, mid, bot), horiz(bot), vert(l, mid, bot), vert(l, top, mid), horiz(mid)};
    const std::string lit = kSegs[d];
    for (int s = 0; s < 7; ++s) {
        const bool isOn = lit.find(char('a' + s)) != std::string::npos;
        if (isOn) {
            // A lit segment gets a soft 3 px halo at alpha 90, then a gradient from a lighter tint
            // at the digit's top to the full colour at its bottom, spread over the whole digit
            // height.
            Stroke(segs[s], 3, Solid(WithAlpha(on, 90)));
            Fill(segs[s], Vertical(y0, Lighten(on, 0.45), y0 + h, on));
        } else {
            // Unlit segments are only a faint fill, so the whole 8 shape stays visible.
            Fill(segs[s], Solid(off));
        }
    }
}

// Colours for the gradient face (top to bottom), outline colour and thickness, font family, and
// whether to draw the raised two-tone effect.
struct DigitLook {
    RGBA top, bottom, edge;
    int edgeSize;
    Family family;
    bool emboss;
};

// Any variant not matched here, including "white", gets the last look.
DigitLook LookOf(const std::string& v) {
    if (v == "coin" || v == "coinsmall") return {Hex(0xFFF4B0), Hex(0xE89A18), Hex(0x4A2A06), v == "coin" ? 2 : 1, kRound, false};
    if (v == "red") return {Hex(0xFFB0A0), Hex(0xD82020), Hex(0x3A0608), 2, kRound, false};
    if (v == "crown") return {Hex(0xFFF8C8), Hex(0xF0B020), Hex(0x4A1A6A), 3, kRound, false};
    if (v == "blue") return {Hex(0xFFFFFF), Hex(0x4A9AF0), Hex(0x0A1A50), 2, kRound, false};
    if (v == "emboss") return {Hex(0xF2EEE4), Hex(0xB8B0A0), Hex(0x2A2630), 1, kGothic, true};
    return {Hex(0xFFFFFF), Hex(0xE4ECFF), Hex(0x101828), 1, kGothic, false};  // white
}

// Cell width stays fractional and cell edges are truncated per digit: for width 105, cw = 10.5 and
// digit 3 starts at x = 31.
void PaintDigits(const CatalogItem& it, const PaintContext&) {
    const std::string v = Arg(it, 0, "white");
    const double cw = it.width / 10.0, ch = it.height;
    if (v == "fps") {
        Matte(it, pal::kBlack);
        // Scale 1 gives 3 x 5 glyphs at each cell's top-left corner.
        for (int d = 0; d < 10; ++d) PixelDigit(d, int(d * cw), 0, 1, pal::kWhite);
        return;
    }
    if (v == "whitetiny") {
        Matte(it, Hex(0x101828));
        for (int d = 0; d < 10; ++d) {
            const int x = int(d * cw) + 1, y = 1;
            // outline: the glyph drawn around itself in dark, then the glyph
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) PixelDigit(d, x + dx, y + dy, 2, Hex(0x101828));
            // Drawn last, the white glyph covers the centre of the eight dark copies, leaving a 1
            // px dark ring.
            PixelDigit(d, x, y, 2, pal::kWhite);
        }
        return;
    }
    if (v == "timer") {
        Matte(it, Hex(0xFF6A2A));
        for (int d = 0; d < 10; ++d) {
            // Each digit box is 72% of the cell width with 14% margins, and 84% of the height
            // starting at 8%.
            SegmentDigit(d, d * cw + cw * 0.14, ch * 0.08, cw * 0.72, ch * 0.84, Hex(0xFF6A2A), RGBA{255, 120, 60, 28});
        }
        return;
    }
    const DigitLook look = LookOf(v);
    Matte(it, look.edge);
    TextStyle st;
    st.family = look.family;
    st.bold = true;
    st.color = look.top;
    st.bottom = look.bottom;
    st.edge = look.edge;
    st.edgeSize = look.edgeSize;
    // The largest size whose widest digit fits the cell and whose digits fill its height.
    st.size = int(ch * 1.25);
    for (; st.size > 6; --st.size) {
        int widest = 0;
        for (int d = 0; d < 10; ++d) widest = std::max(widest, TextWidth(std::to_string(d), st));
        if (widest + 2 * look.edgeSize <= cw - 1 && LineHeight(st) * 0.74 + 2 * look.edgeSize <= ch) break;
    }
    const int lh = LineHeight(st);
    for (int d = 0; d < 10; ++d) {
        const std::string s = std::to_string(d);
        const double cx = d * cw + cw / 2;
        // digits stand above the baseline: shift the line down so the glyph is centred
        const double y = (ch - lh) / 2 + lh * 0.06;
        // Clipping to the cell keeps outlines and the emboss offsets out of neighbouring cells.
        Clip(int(d * cw), 0, int((d + 1) * cw), int(ch));
        if (look.emboss) {
            TextStyle dark = st, light = st;
            // The shadow and highlight copies drop the gradient and outline, so they are flat dark
            // and white shapes offset down-right and up-left behind the face.
            dark.color = Hex(0x1A1620), dark.bottom = RGBA{0, 0, 0, 0}, dark.edge = RGBA{0, 0, 0, 0};
            light.color = pal::kWhite, light.bottom = RGBA{0, 0, 0, 0}, light.edge = RGBA{0, 0, 0, 0};
            Text(cx + 1.5, y + 1.5, s, dark, kCenter);
            Text(cx - 1, y - 1, s, light, kCenter);
            TextStyle face = st;
            face.edge = RGBA{0, 0, 0, 0};
            Text(cx, y, s, face, kCenter);
        } else {
            Text(cx, y, s, st, kCenter);
            if (v == "blue") {  // a shine across the top half
                // The clip is narrowed to the top 42% of the cell, so the redrawn
                // white-to-pale-blue copy brightens only that band.
                Clip(int(d * cw), 0, int((d + 1) * cw), int(ch * 0.42));
                TextStyle shine = st;
                shine.color = RGBA{255, 255, 255, 255};
                shine.bottom = Hex(0xCFE6FF);
                Text(cx, y, s, shine, kCenter);
            }
        }
        // Clearing the clip after each digit lets the next cell set its own clip, and leaves later
        // drawing unclipped.
        NoClip();
    }
}

}  // namespace

void RegisterDigitPainters(PainterTable& t) { t["digits"] = PaintDigits; }

}  // namespace assetgen

/*
 * Drawing helpers for the picture generator, built on the platform layer: colour arithmetic, path
 * builders, paints (functions from a position to a colour), filled and stroked shapes, text, and
 * composite panels and buttons. Every fill or stroke collects its triangles in one vertex list and
 * sends them in a single DrawPolygon call. A paint is sampled only at triangle vertices, so smooth
 * gradients rely on the extra rings or strips that the fill functions add. A clip rectangle kept
 * in one static record is shared by Clip, NoClip and the banded gradient text, so the text can
 * restore the caller's clip afterwards.
 */
#include "tools/assetgen/Kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/Font.h"
#include "platform/Graphics.h"

namespace assetgen {
namespace detail {
// Declared here so that Text, defined above them, can clip its gradient bands.
void ClipBand(int x1, int y1, int x2, int y2);
void RestoreClip();
}  // namespace detail
}  // namespace assetgen

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest value and clamps it into a byte: 300 gives 255, -4 gives 0, and 12.5 gives
// 13.
std::uint8_t Clamp8(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// An untextured vertex; u and v stay 0 and only the colour is used.
plat::Vertex Vert(double x, double y, RGBA c) {
    plat::Vertex v{};
    v.x = float(x);
    v.y = float(y);
    v.u = 0;
    v.v = 0;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    return v;
}

// Appends one triangle with a colour at each corner; the platform blends between them across the
// face.
void PushTri(std::vector<plat::Vertex>& out, Pt a, RGBA ca, Pt b, RGBA cb, Pt c, RGBA cc) {
    out.push_back(Vert(a.x, a.y, ca));
    out.push_back(Vert(b.x, b.y, cb));
    out.push_back(Vert(c.x, c.y, cc));
}

// Draws any pending triangles in one call and empties the list, so the list can be filled again.
void Flush(std::vector<plat::Vertex>& v) {
    if (!v.empty()) plat::DrawPolygon(v, 0, true);
    v.clear();
}

// Shoelace area whose sign gives the winding: the square (0,0),(1,0),(1,1),(0,1) gives +1.
double SignedArea(const Path& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Pt& u = p[i];
        const Pt& w = p[(i + 1) % p.size()];
        a += u.x * w.y - w.x * u.y;
    }
    return a / 2;
}

// Outward miter offsets of a closed path (length about 1 along the normal).
std::vector<Pt> Miters(const Path& p, bool closed, double orientation) {
    // Each edge's normal is (dy, -dx) divided by the length and times orientation. A zero-length
    // edge copies the previous normal. Each vertex offset is the normalised average of its two
    // edge normals, divided by the cosine of half the angle between them, so the offset line stays
    // one unit from both edges. At a right angle, normals (1,0) and (0,1) give (0.707, 0.707) and
    // k = 1.414, so the offset is (1,1). Turns sharper than 120 degrees cap k at 2.
    const std::size_t n = p.size();
    std::vector<Pt> edgeN;
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        const Pt& a = p[i];
        const Pt& b = p[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y;
        double len = std::hypot(dx, dy);
        if (len < 1e-9) {
            edgeN.push_back(edgeN.empty() ? Pt{0, 0} : edgeN.back());
            continue;
        }
        edgeN.push_back(Pt{dy / len * orientation, -dx / len * orientation});
    }
    std::vector<Pt> m(n);
    for (std::size_t i = 0; i < n; ++i) {
        Pt n0, n1;
        if (closed) {
            n0 = edgeN[(i + edges - 1) % edges];
            n1 = edgeN[i % edges];
        } else {
            // An open path's end vertices have only one edge, so they use that edge's normal
            // unchanged.
            n0 = edgeN[i == 0 ? 0 : i - 1];
            n1 = edgeN[i >= edges ? edges - 1 : i];
        }
        Pt avg{n0.x + n1.x, n0.y + n1.y};
        double len = std::hypot(avg.x, avg.y);
        if (len < 1e-6) {
            m[i] = n1;
            continue;
        }
        avg.x /= len;
        avg.y /= len;
        double cosHalf = avg.x * n1.x + avg.y * n1.y;
        double k = cosHalf > 0.5 ? 1.0 / cosHalf : 2.0;
        m[i] = Pt{avg.x * k, avg.y * k};
    }
    return m;
}

}  // namespace

RGBA Mix(RGBA a, RGBA b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return RGBA{Clamp8(a.r + (b.r - a.r) * t), Clamp8(a.g + (b.g - a.g) * t), Clamp8(a.b + (b.b - a.b) * t),
                Clamp8(a.a + (b.a - a.a) * t)};
}
// Lighten and Darken mix towards white or black but keep the colour's own alpha.
RGBA Lighten(RGBA c, double t) { return Mix(c, RGBA{255, 255, 255, c.a}, t); }
RGBA Darken(RGBA c, double t) { return Mix(c, RGBA{0, 0, 0, c.a}, t); }
RGBA WithAlpha(RGBA c, int a) {
    c.a = Clamp8(a);
    return c;
}

// Converts the colour to hue, saturation and value, turns the hue, and converts it back, so
// saturation and value stay the same. Adding 720 keeps fmod positive for shifts down to -720. Pure
// red turned by 120 gives (0,255,0). A grey has zero saturation and comes back unchanged.
RGBA HueShift(RGBA c, double degrees) {
    double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = mx > 0 ? (mx - mn) / mx : 0, v = mx;
    double d = mx - mn;
    if (d > 1e-9) {
        if (mx == r) h = std::fmod((g - b) / d, 6.0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h *= 60;
    }
    h = std::fmod(h + degrees + 720.0, 360.0);
    double cc = v * s, x = cc * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - cc;
    double rr = 0, gg = 0, bb = 0;
    if (h < 60) rr = cc, gg = x;
    else if (h < 120) rr = x, gg = cc;
    else if (h < 180) gg = cc, bb = x;
    else if (h < 240) gg = x, bb = cc;
    else if (h < 300) rr = x, bb = cc;
    else rr = cc, bb = x;
    return RGBA{Clamp8((rr + m) * 255), Clamp8((gg + m) * 255), Clamp8((bb + m) * 255), c.a};
}

// Any name not listed, a misspelt one included, falls through to the blue scheme.
Scheme SchemeByName(const std::string& name) {
    using namespace pal;
    if (name == "gold") return {kGoldLight, Hex(0xC8922E), kGoldDark, Hex(0x3A2608), kGoldLight};
    if (name == "red") return {Hex(0xE0606A), Hex(0x8E1E2A), Hex(0x5A0E16), kWhite, Hex(0x3A0810)};
    if (name == "green") return {Hex(0x6CC47E), Hex(0x256B37), Hex(0x123F20), kWhite, Hex(0x0C2A14)};
    if (name == "purple") return {Hex(0xA77AD8), Hex(0x4A2378), Hex(0x2A1048), kWhite, Hex(0x1E0A36)};
    if (name == "gray") return {Hex(0xA4A9B4), Hex(0x525866), Hex(0x2E323A), kWhite, Hex(0x1E2026)};
    if (name == "cream") return {kCream, kParchment, Hex(0xA88A4C), kInk, kCream};
    if (name == "navy") return {Hex(0x2E4482, 235), Hex(0x121C40, 235), kGold, kWhite, Hex(0x0A1028)};
    if (name == "dark") return {Hex(0x303036, 220), Hex(0x101014, 220), Hex(0x606070), kWhite, kBlack};
    if (name == "pink") return {Hex(0xF6B6D2), Hex(0xC0507E), Hex(0x6E1E42), kWhite, Hex(0x4A1030)};
    if (name == "felt") return {Hex(0x2C6E4A, 200), Hex(0x153A28, 200), Hex(0xC9A24A), kWhite, kBlack};
    // blue
    return {Hex(0x6A8EE0), Hex(0x1E3478), Hex(0x0E1A44), kWhite, Hex(0x0A1030)};
}

// ---- paths ------------------------------------------------------------------

Path RectPath(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

Path RoundRect(double x, double y, double w, double h, double r) {
    // The radius is clamped to half the smaller side. Each corner arc has seg + 1 points running
    // clockwise on screen from the top right. For r = 12, seg is 8, giving 9 points per corner and
    // 36 in all.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    if (r < 0.5) return RectPath(x, y, w, h);
    int seg = std::max(3, int(r / 1.5));
    Path p;
    auto arc = [&](double cx, double cy, double a0) {
        for (int i = 0; i <= seg; ++i) {
            double a = a0 + kPi / 2 * i / seg;
            p.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
        }
    };
    arc(x + w - r, y + r, -kPi / 2);
    arc(x + w - r, y + h - r, 0);
    arc(x + r, y + h - r, kPi / 2);
    arc(x + r, y + r, kPi);
    return p;
}

Path Ellipse(double cx, double cy, double rx, double ry, int segments) {
    // With no segment count given, it is (rx + ry) * 1.2 clamped to 12..180; rx = ry = 20 gives
    // 48.
    if (segments <= 0) segments = std::clamp(int((rx + ry) * 1.2), 12, 180);
    Path p;
    for (int i = 0; i < segments; ++i) {
        double a = 2 * kPi * i / segments;
        p.push_back({cx + std::cos(a) * rx, cy + std::sin(a) * ry});
    }
    return p;
}

// Gives 2 * points vertices that alternate between the outer and inner radius, starting straight
// up and turned by rotation.
Path Star(double cx, double cy, double rOuter, double rInner, int points, double rotation) {
    Path p;
    for (int i = 0; i < points * 2; ++i) {
        double r = (i % 2 == 0) ? rOuter : rInner;
        double a = rotation - kPi / 2 + kPi * i / points;
        p.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    return p;
}

Path Translate(const Path& p, double dx, double dy) {
    Path q = p;
    for (Pt& v : q) v.x += dx, v.y += dy;
    return q;
}

Path Scale(const Path& p, double cx, double cy, double s) {
    Path q = p;
    for (Pt& v : q) v.x = cx + (v.x - cx) * s, v.y = cy + (v.y - cy) * s;
    return q;
}

Path Rotate(const Path& p, double cx, double cy, double a) {
    Path q = p;
    double c = std::cos(a), s = std::sin(a);
    for (Pt& v : q) {
        double x = v.x - cx, y = v.y - cy;
        v.x = cx + x * c - y * s;
        v.y = cy + x * s + y * c;
    }
    return q;
}

// The average of the vertices, not the area centroid; it serves as the fan centre for Fill.
Pt Centroid(const Path& p) {
    Pt c;
    for (const Pt& v : p) c.x += v.x, c.y += v.y;
    if (!p.empty()) c.x /= double(p.size()), c.y /= double(p.size());
    return c;
}

// ---- paints -----------------------------------------------------------------

Paint Solid(RGBA c) {
    return [c](double, double) { return c; };
}
Paint Vertical(double y0, RGBA c0, double y1, RGBA c1) {
    // The 1e-9 floor avoids a division by zero when y0 equals y1. Because Mix clamps t, colours
    // outside the span stay at the end colours.
    return [=](double, double y) { return Mix(c0, c1, (y - y0) / std::max(1e-9, y1 - y0)); };
}
Paint Horizontal(double x0, RGBA c0, double x1, RGBA c1) {
    return [=](double x, double) { return Mix(c0, c1, (x - x0) / std::max(1e-9, x1 - x0)); };
}
// Stops must be in ascending order of position. Before the first stop the colour is the first
// stop's, after the last it is the last stop's, and an empty list gives a default RGBA.
Paint VerticalStops(double y0, double y1, std::vector<std::pair<double, RGBA>> stops) {
    return [=](double, double y) {
        double t = (y - y0) / std::max(1e-9, y1 - y0);
        if (stops.empty()) return RGBA{};
        if (t <= stops.front().first) return stops.front().second;
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].first) {
                double span = std::max(1e-9, stops[i].first - stops[i - 1].first);
                return Mix(stops[i - 1].second, stops[i].second, (t - stops[i - 1].first) / span);
            }
        }
        return stops.back().second;
    };
}
Paint Radial(double cx, double cy, double r, RGBA inner, RGBA outer) {
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / std::max(1e-9, r)); };
}

// ---- fill and stroke --------------------------------------------------------

void FillAround(const Path& p, Pt c, const Paint& paint, int rings, bool feather) {
    // Fans triangles from c to every edge. rings > 1 splits the fan into concentric scaled copies,
    // so the paint is sampled at more radii. Each edge must be visible from c, or the triangles
    // spill outside the shape. With n = 4, rings = 1 and feather on, it draws 4 + 8 = 12
    // triangles.
    if (p.size() < 3) return;
    rings = std::max(1, rings);
    std::vector<plat::Vertex> v;
    v.reserve(p.size() * 6 * rings + p.size() * 6);
    const std::size_t n = p.size();
    auto at = [&](std::size_t i, double s) { return Pt{c.x + (p[i % n].x - c.x) * s, c.y + (p[i % n].y - c.y) * s}; };
    const RGBA cc = paint(c.x, c.y);
    for (int k = 0; k < rings; ++k) {
        double s0 = double(k) / rings, s1 = double(k + 1) / rings;
        for (std::size_t i = 0; i < n; ++i) {
            Pt b1 = at(i, s1), b2 = at(i + 1, s1);
            RGBA cb1 = paint(b1.x, b1.y), cb2 = paint(b2.x, b2.y);
            if (k == 0) {
                PushTri(v, c, cc, b1, cb1, b2, cb2);
            } else {
                Pt a1 = at(i, s0), a2 = at(i + 1, s0);
                RGBA ca1 = paint(a1.x, a1.y), ca2 = paint(a2.x, a2.y);
                PushTri(v, a1, ca1, b1, cb1, b2, cb2);
                PushTri(v, a1, ca1, b2, cb2, a2, ca2);
            }
        }
    }
    // Feathering adds a one-unit band outside every edge that fades to alpha 0, which softens the
    // edge. The winding sign flips the miters so that they point outward.
    if (feather) {
        double orient = SignedArea(p) >= 0 ? 1.0 : -1.0;
        std::vector<Pt> m = Miters(p, true, orient);
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = (i + 1) % n;
            Pt a = p[i], b = p[j];
            Pt ao{a.x + m[i].x, a.y + m[i].y}, bo{b.x + m[j].x, b.y + m[j].y};
            RGBA ca = paint(a.x, a.y), cb = paint(b.x, b.y);
            PushTri(v, a, ca, ao, WithAlpha(ca, 0), bo, WithAlpha(cb, 0));
            PushTri(v, a, ca, bo, WithAlpha(cb, 0), b, cb);
        }
    }
    Flush(v);
}

void Fill(const Path& p, const Paint& paint, int rings, bool feather) {
    FillAround(p, Centroid(p), paint, rings, feather);
}

// Each segment draws a solid core out to half - 0.5 on each side, plus a one-unit band per side
// fading to transparent. Width 3 gives a core of 1 per side and soft edges out to 2. Width 1 has
// no core and only the fading bands. Widths under 1 also scale alpha down.
void Stroke(const Path& p, double width, const Paint& paint, bool closed) {
    if (p.size() < 2) return;
    const std::size_t n = p.size();
    std::vector<Pt> m = Miters(p, closed, 1.0);
    double half = width / 2;
    double core = std::max(0.0, half - 0.5);
    double alphaScale = width < 1 ? width : 1.0;
    std::vector<plat::Vertex> v;
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
        std::size_t j = (i + 1) % n;
        Pt a = p[i], b = p[j];
        RGBA ca = paint(a.x, a.y), cb = paint(b.x, b.y);
        ca.a = Clamp8(ca.a * alphaScale);
        cb.a = Clamp8(cb.a * alphaScale);
        auto off = [&](Pt q, Pt mm, double d) { return Pt{q.x + mm.x * d, q.y + mm.y * d}; };
        // core band
        if (core > 0) {
            Pt a1 = off(a, m[i], core), a2 = off(a, m[i], -core), b1 = off(b, m[j], core), b2 = off(b, m[j], -core);
            PushTri(v, a1, ca, b1, cb, b2, cb);
            PushTri(v, a1, ca, b2, cb, a2, ca);
        }
        // feathered sides
        for (double side : {1.0, -1.0}) {
            Pt ai = off(a, m[i], side * core), bi = off(b, m[j], side * core);
            Pt ao = off(a, m[i], side * (core + 1.0)), bo = off(b, m[j], side * (core + 1.0));
            PushTri(v, ai, ca, ao, WithAlpha(ca, 0), bo, WithAlpha(cb, 0));
            PushTri(v, ai, ca, bo, WithAlpha(cb, 0), bi, cb);
        }
    }
    Flush(v);
}

void Line(double x1, double y1, double x2, double y2, double width, RGBA c) {
    Stroke(Path{{x1, y1}, {x2, y2}}, width, Solid(c), false);
}

// Fades from inner to transparent along the smoothstep curve 3t² - 2t³ of the normalised distance.
// Eight rings give the fan enough vertices to follow that curve.
void Glow(double cx, double cy, double rx, double ry, RGBA inner) {
    RGBA outer = WithAlpha(inner, 0);
    Path e = Ellipse(cx, cy, rx, ry);
    FillAround(e, Pt{cx, cy},
               [=](double x, double y) {
                   double d = std::hypot((x - cx) / std::max(1e-9, rx), (y - cy) / std::max(1e-9, ry));
                   double t = std::clamp(d, 0.0, 1.0);
                   return Mix(inner, outer, t * t * (3 - 2 * t));
               },
               8, false);
}

// a, b, c and d must go around the quad in order; it is split along the a-c diagonal.
void Quad(Pt a, Pt b, Pt c, Pt d, RGBA ca, RGBA cb, RGBA cc, RGBA cd) {
    std::vector<plat::Vertex> v;
    PushTri(v, a, ca, b, cb, c, cc);
    PushTri(v, a, ca, c, cc, d, cd);
    Flush(v);
}

// ---- text -------------------------------------------------------------------

namespace {

const char* kFamilyNames[2] = {"vm-assetgen-round", "vm-assetgen-gothic"};

int FontFor(const TextStyle& st, bool withEdge) {
    // Caches one handle for each family, size (at least 4), bold flag, edge flag and edge size;
    // handles are kept for the life of the program. st.family indexes kFamilyNames, so it must be
    // 0 or 1.
    static std::map<std::tuple<int, int, bool, bool, int>, int> cache;
    const int size = std::max(4, st.size);
    auto key = std::make_tuple(int(st.family), size, st.bold, withEdge, st.edgeSize);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    int type = withEdge ? plat::kFontAntialiasEdge : plat::kFontAntialias;
    int h = plat::CreateFontHandle(kFamilyNames[st.family], size, st.bold ? 7 : 3, type, std::max(1, st.edgeSize));
    cache[key] = h;
    return h;
}

// Alpha is dropped here; Text applies it through the blend mode instead.
plat::Color ToColor(RGBA c) { return plat::GetColor(c.r, c.g, c.b); }

}  // namespace

// Tries to load both files even when the first fails, and returns -1 if either one fails.
int LoadFonts(const std::string& roundPath, const std::string& gothicPath) {
    int rc = 0;
    if (plat::AddFontFile(roundPath, kFamilyNames[0]) != 0) rc = -1;
    if (plat::AddFontFile(gothicPath, kFamilyNames[1]) != 0) rc = -1;
    return rc;
}

int TextWidth(const std::string& utf8, const TextStyle& st) {
    // An edge colour with alpha above 0 selects the outlined font, so widths match what Text
    // draws.
    int w = plat::GetDrawStringWidth(utf8, FontFor(st, st.edge.a > 0));
    return std::max(0, w);
}

int LineHeight(const TextStyle& st) {
    int h = plat::GetFontLineHeight(FontFor(st, st.edge.a > 0));
    // Falls back to the nominal size when the platform reports no height.
    return h > 0 ? h : st.size;
}

void Text(double x, double y, const std::string& utf8, const TextStyle& st, Align align) {
    if (utf8.empty()) return;
    const bool edge = st.edge.a > 0;
    const int font = FontFor(st, edge);
    const int w = TextWidth(utf8, st);
    const int h = LineHeight(st);
    // x is the left edge, the centre or the right edge, depending on align.
    int left = int(std::lround(align == kLeft ? x : align == kCenter ? x - w / 2.0 : x - w));
    int top = int(std::lround(y));
    if (st.shadow) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, 110);
        plat::DrawString(left + 2, top + 2, utf8, plat::GetColor(10, 8, 20), font, plat::GetColor(10, 8, 20));
    }
    // The first full draw also serves as the gradient's top band, which is why the loop starts at
    // 1.
    plat::SetDrawBlendMode(plat::kBlendAlpha, st.color.a);
    plat::DrawString(left, top, utf8, ToColor(st.color), font, ToColor(st.edge));
    if (st.bottom.a > 0) {
        // Vertical gradient: redraw the same line in bands clipped to the rows,
        // each band a step closer to the bottom colour. The outline is drawn
        // with the same font each time, so the glyphs line up exactly.
        const int bands = std::max(2, h / 2);
        for (int b = 1; b < bands; ++b) {
            int y0 = top + h * b / bands, y1 = top + h * (b + 1) / bands;
            detail::ClipBand(left - 4, y0, left + w + 4, y1);
            RGBA c = Mix(st.color, st.bottom, double(b) / (bands - 1));
            plat::SetDrawBlendMode(plat::kBlendAlpha, st.color.a);
            plat::DrawString(left, top, utf8, ToColor(c), font, ToColor(st.edge));
        }
        detail::RestoreClip();
    }
    // Resets the blend mode to opaque so that later drawing is not left at the text's alpha.
    plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
}

void TextAt(double cx, double cy, const std::string& utf8, const TextStyle& st) {
    // Places the line so that its vertical middle sits at cy.
    Text(cx, cy - LineHeight(st) / 2.0, utf8, st, kCenter);
}

std::vector<std::string> SplitChars(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the UTF-8 sequence. A continuation byte or an invalid
        // lead counts as one byte, and a sequence cut short by the end of the string is shortened:
        // "あa" gives "あ" and "a".
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        len = std::min(len, s.size() - i);
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

// Keeps empty fields: n separators give n + 1 fields, and an empty string gives one empty field.
std::vector<std::string> SplitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::vector<std::string> Wrap(const std::string& utf8, int maxWidth, const TextStyle& st) {
    // Characters that never start a line.
    static const std::string kNoStart = "、。，．）」』！？ー…・：；,.!?)";
    std::vector<std::string> lines;
    for (const std::string& para : SplitOn(utf8, '\n')) {
        std::vector<std::string> chars = SplitChars(para);
        std::string line;
        std::size_t lastBreak = std::string::npos;  // byte position in line after which we may break
        for (const std::string& ch : chars) {
            std::string trial = line + ch;
            // Characters in kNoStart stay on the current line even when it then runs past
            // maxWidth.
            if (!line.empty() && TextWidth(trial, st) > maxWidth && kNoStart.find(ch) == std::string::npos) {
                // lastBreak marks the point after the last space or multi-byte character. Suppose
                // "hello wor" fits and "l" overflows. The break after "hello " sends "worl" to the
                // next line and leaves "hello". A word with no break point is split between
                // characters.
                if (ch.size() == 1 && ch[0] != ' ' && lastBreak != std::string::npos && lastBreak > 0) {
                    // Latin word: move it to the next line whole.
                    std::string head = line.substr(0, lastBreak);
                    std::string tail = line.substr(lastBreak);
                    while (!head.empty() && head.back() == ' ') head.pop_back();
                    lines.push_back(head);
                    line = tail + ch;
                } else {
                    lines.push_back(line);
                    // An overflowing space is dropped rather than starting the new line.
                    line = ch == " " ? std::string() : ch;
                }
                lastBreak = std::string::npos;
                continue;
            }
            line = trial;
            if (ch == " " || ch.size() > 1) lastBreak = line.size();
        }
        lines.push_back(line);
    }
    return lines;
}

int FitSize(const std::string& utf8, TextStyle st, int maxWidth, int minSize) {
    while (st.size > minSize && TextWidth(utf8, st) > maxWidth) --st.size;
    return st.size;
}

int TextBox(double x, double y, double w, double h, const std::string& utf8, TextStyle st, Align align, bool vcenter,
            int minSize) {
    std::vector<std::string> lines;
    int lh = 0;
    // Wraps again at each smaller size, with one unit of slack. At minSize the lines can still
    // overflow the box, and the returned size is the one actually drawn.
    for (;;) {
        lines = Wrap(utf8, int(w), st);
        lh = LineHeight(st);
        bool fits = int(lines.size()) * lh <= h + 1;
        for (const std::string& l : lines) fits = fits && TextWidth(l, st) <= w + 1;
        if (fits || st.size <= minSize) break;
        --st.size;
    }
    double total = double(lines.size()) * lh;
    double top = vcenter ? y + (h - total) / 2 : y;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double tx = align == kLeft ? x : align == kCenter ? x + w / 2 : x + w;
        Text(tx, top + double(i) * lh, lines[i], st, align);
    }
    return st.size;
}

// ---- composite pieces -------------------------------------------------------

void Panel(double x, double y, double w, double h, double r, const Scheme& s, bool glossy) {
    // soft shadow
    for (int k = 3; k >= 1; --k) {
        Fill(RoundRect(x + 1 + k * 0.5, y + 2 + k * 0.5, w - 1, h - 1, r + k), Solid(RGBA{0, 0, 0, std::uint8_t(18 * k)}),
             1, true);
    }
    Fill(RoundRect(x, y, w, h, r), Vertical(y, s.top, y + h, s.bottom), 1, true);
    if (glossy && h > 10) {
        // The gloss covers 42% of the height but is capped at 34 units.
        const double gh = std::min(h * 0.42, 34.0);
        Fill(RoundRect(x + 2, y + 2, w - 4, std::max(2.0, gh), std::max(0.0, r - 2)),
             Vertical(y, RGBA{255, 255, 255, 60}, y + gh, RGBA{255, 255, 255, 0}), 1, true);
    }
    Stroke(RoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r), std::max(1.5, std::min(w, h) / 40.0), Solid(s.border));
    if (w > 16 && h > 16) Stroke(RoundRect(x + 3, y + 3, w - 6, h - 6, std::max(0.0, r - 3)), 1, Solid(WithAlpha(Lighten(s.border, 0.4), 110)));
}

// State 1 lightens the colours and adds a light inner ring. State 2 darkens them, flips the
// gradient and drops the gloss. Any other state draws the scheme as it is.
void Bevel(double x, double y, double w, double h, double r, const Scheme& s, int state) {
    RGBA top = s.top, bottom = s.bottom;
    if (state == 1) top = Lighten(top, 0.25), bottom = Lighten(bottom, 0.2);
    if (state == 2) top = Darken(top, 0.2), bottom = Darken(bottom, 0.15), std::swap(top, bottom);
    Fill(RoundRect(x + 1, y + 2, w - 1, h - 1, r), Solid(RGBA{0, 0, 0, 70}));
    Fill(RoundRect(x, y, w - 1, h - 1, r), Vertical(y, top, y + h, bottom), 1, true);
    if (state != 2) {
        Fill(RoundRect(x + 2, y + 2, w - 5, std::max(2.0, (h - 4) * 0.45), std::max(0.0, r - 2)),
             Vertical(y, RGBA{255, 255, 255, 110}, y + h * 0.5, RGBA{255, 255, 255, 20}), 1, true);
    }
    if (state == 1) Stroke(RoundRect(x + 1.5, y + 1.5, w - 4, h - 4, std::max(0.0, r - 1)), 1.5, Solid(RGBA{255, 250, 220, 200}));
    Stroke(RoundRect(x + 0.5, y + 0.5, w - 2, h - 2, r), 1.5, Solid(s.border));
}

void GoldFrame(double x, double y, double w, double h, double r, double width) {
    // Inset by half the band width so that the band's outer edge meets the rectangle; dark
    // hairlines then trace its outside and inside.
    Stroke(RoundRect(x + width / 2, y + width / 2, w - width, h - width, r), width,
           Vertical(y, pal::kGoldLight, y + h, pal::kGoldDark));
    Stroke(RoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r + width / 2), 1, Solid(WithAlpha(pal::kGoldDark, 220)));
    Stroke(RoundRect(x + width + 0.5, y + width + 0.5, w - 2 * width - 1, h - 2 * width - 1, std::max(0.0, r - width)), 1,
           Solid(WithAlpha(pal::kGoldDark, 200)));
}

}  // namespace assetgen

namespace assetgen {

void Jewel(double cx, double cy, double r, RGBA c) {
    // A four-point gold star sits behind a round gem whose highlight is shifted up and to the
    // left.
    Fill(Star(cx, cy, r * 1.45, r * 0.6, 4), Vertical(cy - r, pal::kGoldLight, cy + r, pal::kGoldDark));
    Fill(Ellipse(cx, cy, r * 0.75, r * 0.75), Radial(cx - r * 0.2, cy - r * 0.2, r, Lighten(c, 0.5), Darken(c, 0.3)), 3);
}

}  // namespace assetgen

namespace assetgen {

namespace {
struct ClipState {
    bool on = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// One static record shared by Clip, NoClip, ClipBand and RestoreClip.
ClipState& CurrentClip() {
    static ClipState c;
    return c;
}
}  // namespace

void Clip(int x1, int y1, int x2, int y2) {
    CurrentClip() = ClipState{true, x1, y1, x2, y2};
    plat::SetDrawArea(x1, y1, x2, y2);
}

void NoClip() {
    CurrentClip().on = false;
    plat::ResetDrawArea();
}

namespace detail {
// Sets the platform clip to the kit clip intersected with a band.
void ClipBand(int x1, int y1, int x2, int y2) {
    const ClipState& c = CurrentClip();
    if (c.on) {
        x1 = std::max(x1, c.x1), y1 = std::max(y1, c.y1), x2 = std::min(x2, c.x2), y2 = std::min(y2, c.y2);
        // An empty intersection collapses to a zero-area region, so the band draws nothing.
        if (x2 <= x1 || y2 <= y1) x2 = x1, y2 = y1;
    }
    plat::SetDrawArea(x1, y1, x2, y2);
}
void RestoreClip() {
    const ClipState& c = CurrentClip();
    if (c.on) plat::SetDrawArea(c.x1, c.y1, c.x2, c.y2);
    else plat::ResetDrawArea();
}
}  // namespace detail

}  // namespace assetgen

namespace assetgen {

// Draws horizontal strips with the paint sampled at each strip's top and bottom: steps = 4 over h
// = 100 gives strips 25 tall.
void FillRectV(double x, double y, double w, double h, const Paint& paint, int steps) {
    steps = std::max(1, steps);
    for (int i = 0; i < steps; ++i) {
        double y0 = y + h * i / steps, y1 = y + h * (i + 1) / steps;
        RGBA a = paint(x, y0), b = paint(x, y1);
        Quad({x, y0}, {x + w, y0}, {x + w, y1}, {x, y1}, a, a, b, b);
    }
}

}  // namespace assetgen

namespace assetgen {

// Samples the parametric heart curve at 64 points, with y flipped for screen coordinates. The
// lowest point, y = -17, lands at cy + s.
Path Heart(double cx, double cy, double s) {
    Path p;
    for (int i = 0; i < 64; ++i) {
        double t = 2 * 3.14159265358979323846 * i / 64;
        double x = 16 * std::pow(std::sin(t), 3);
        double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        p.push_back({cx + x * s / 17, cy - y * s / 17});
    }
    return p;
}

}  // namespace assetgen

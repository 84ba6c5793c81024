#pragma once
// The drawing kit of the asset generator: colours, anti-aliased vector shapes
// (filled and stroked paths with a one-pixel feathered edge, per-vertex
// gradients), and text (outlined, gradient-filled, wrapped by measured width).
// Everything draws into the current draw screen of the platform layer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct RGBA {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr RGBA Hex(std::uint32_t rgb, std::uint8_t a = 255) {
    return RGBA{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), a};
}
RGBA Mix(RGBA a, RGBA b, double t);
RGBA Lighten(RGBA c, double t);     // towards white, t 0..1
RGBA Darken(RGBA c, double t);      // towards black, t 0..1
RGBA WithAlpha(RGBA c, int a);
// Hue rotation in HSV space (degrees), for families of related colours.
RGBA HueShift(RGBA c, double degrees);

// The court palette.
namespace pal {
constexpr RGBA kNavy = Hex(0x1B2A5C);
constexpr RGBA kBlue = Hex(0x2F4FA8);
constexpr RGBA kSky = Hex(0x7FA8E8);
constexpr RGBA kGold = Hex(0xE2B84A);
constexpr RGBA kGoldLight = Hex(0xFFE9A3);
constexpr RGBA kGoldDark = Hex(0x8A6318);
constexpr RGBA kCream = Hex(0xF6ECD2);
constexpr RGBA kParchment = Hex(0xE9D9B0);
constexpr RGBA kInk = Hex(0x2A2230);
constexpr RGBA kRed = Hex(0xB8323A);
constexpr RGBA kGreen = Hex(0x3C8A4E);
constexpr RGBA kPurple = Hex(0x6A3C9A);
constexpr RGBA kPink = Hex(0xE07FA8);
constexpr RGBA kGray = Hex(0x6C7280);
constexpr RGBA kWhite = Hex(0xFFFFFF);
constexpr RGBA kBlack = Hex(0x000000);
}  // namespace pal

// A named colour scheme used by buttons, plates and panels.
struct Scheme {
    RGBA top, bottom, border, text, edge;
};
Scheme SchemeByName(const std::string& name);

struct Pt {
    double x = 0, y = 0;
};
using Path = std::vector<Pt>;

Path RectPath(double x, double y, double w, double h);
Path RoundRect(double x, double y, double w, double h, double r);
Path Ellipse(double cx, double cy, double rx, double ry, int segments = 0);
Path Star(double cx, double cy, double rOuter, double rInner, int points, double rotation = 0);
Path Heart(double cx, double cy, double size);
Path Translate(const Path& p, double dx, double dy);
Path Scale(const Path& p, double cx, double cy, double s);
Path Rotate(const Path& p, double cx, double cy, double radians);
Pt Centroid(const Path& p);

// A colour as a function of the position.
using Paint = std::function<RGBA(double x, double y)>;
Paint Solid(RGBA c);
Paint Vertical(double y0, RGBA c0, double y1, RGBA c1);
Paint Horizontal(double x0, RGBA c0, double x1, RGBA c1);
// Several stops (position 0..1) along y from y0 to y1.
Paint VerticalStops(double y0, double y1, std::vector<std::pair<double, RGBA>> stops);
Paint Radial(double cx, double cy, double r, RGBA inner, RGBA outer);

// Fills a path that is star-shaped around its centroid (convex shapes, stars,
// rounded rectangles, ellipses). rings > 1 subdivides towards the centre so
// that non-linear paints (radial, multi-stop) come out smooth.
void Fill(const Path& p, const Paint& paint, int rings = 1, bool feather = true);
void FillAround(const Path& p, Pt centre, const Paint& paint, int rings = 1, bool feather = true);
// A stroke of the given width along the path (closed or open).
void Stroke(const Path& p, double width, const Paint& paint, bool closed = true);
void Line(double x1, double y1, double x2, double y2, double width, RGBA c);
// A rectangle filled in horizontal strips, for vertical paints with several stops.
void FillRectV(double x, double y, double w, double h, const Paint& paint, int steps = 24);
// A soft glow: a filled ellipse fading from inner to transparent.
void Glow(double cx, double cy, double rx, double ry, RGBA inner);
// A filled quad with one colour per corner (top-left, top-right, bottom-right, bottom-left).
void Quad(Pt a, Pt b, Pt c, Pt d, RGBA ca, RGBA cb, RGBA cc, RGBA cd);

// Text. Families: kRound is the rounded gothic of the game's texts, kGothic the
// plain UI gothic.
enum Family { kRound = 0, kGothic = 1 };
struct TextStyle {
    int size = 16;                  // pixel line height
    Family family = kRound;
    bool bold = false;
    RGBA color = pal::kWhite;
    RGBA bottom{0, 0, 0, 0};        // gradient bottom colour when a > 0
    RGBA edge{0, 0, 0, 0};          // outline colour when a > 0
    int edgeSize = 1;
    bool shadow = false;            // soft dark copy 1..2 px right/down
};
enum Align { kLeft = 0, kCenter = 1, kRight = 2 };

// Registers the two font files. 0 on success.
int LoadFonts(const std::string& roundPath, const std::string& gothicPath);
int TextWidth(const std::string& utf8, const TextStyle& st);
int LineHeight(const TextStyle& st);
// Draws one line; x is the left edge, centre or right edge by align, y the top.
void Text(double x, double y, const std::string& utf8, const TextStyle& st, Align align = kLeft);
// One line centred on (cx, cy).
void TextAt(double cx, double cy, const std::string& utf8, const TextStyle& st);
// Splits text into lines no wider than maxWidth ("\n" always breaks).
std::vector<std::string> Wrap(const std::string& utf8, int maxWidth, const TextStyle& st);
// Wrapped text in a box, the font shrunk (down to minSize) until it fits.
// Returns the size used.
int TextBox(double x, double y, double w, double h, const std::string& utf8, TextStyle st,
            Align align = kCenter, bool vcenter = true, int minSize = 8);
// The largest size (<= st.size) at which one line fits into maxWidth.
int FitSize(const std::string& utf8, TextStyle st, int maxWidth, int minSize = 8);

// UTF-8 helpers.
std::vector<std::string> SplitChars(const std::string& utf8);
std::vector<std::string> SplitOn(const std::string& s, char sep);

// Composite pieces shared by many pictures.
void Panel(double x, double y, double w, double h, double r, const Scheme& s, bool glossy = true);
void Bevel(double x, double y, double w, double h, double r, const Scheme& s, int state);
void GoldFrame(double x, double y, double w, double h, double r, double width);
// Clip rectangle of the kit (x2, y2 excluded). Text drawing keeps it.
void Clip(int x1, int y1, int x2, int y2);
void NoClip();

// A gem set in a four-pointed gold star.
void Jewel(double cx, double cy, double r, RGBA c);

}  // namespace assetgen

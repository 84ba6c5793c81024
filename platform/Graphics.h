#pragma once
// Images and drawing. Handles are ints; 0 means "no image" and every draw on
// 0 does nothing (and returns -1, like any unknown handle). In headless mode
// images are decoded only for their size and every draw is a no-op returning
// 0. Draws honour the blend mode and opacity, the tint and the draw area.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr int kBackBuffer = -1;     // SetDrawScreen target: the window

// kBlendNone ignores the opacity; kBlendAlpha and kBlendAdd scale the source
// by it; kBlendMul multiplies the target by the source colour (opacity unused).
enum BlendMode { kBlendNone = 0, kBlendAlpha = 1, kBlendAdd = 2, kBlendMul = 3 };

using Color = std::uint32_t;        // 0x00RRGGBB
constexpr Color GetColor(int r, int g, int b) {
    return (Color(r & 255) << 16) | (Color(g & 255) << 8) | Color(b & 255);
}

// Loading and creation.
int LoadGraph(const std::string& archivePath);                  // PNG or JPEG; 0 on failure
// On: LoadGraph only checks that the file exists and reads and decodes it
// when the picture is first drawn or measured (a file that turns out not to
// decode then draws nothing). Off (the default): LoadGraph decodes at once.
void SetDeferredImageLoading(bool on);
int LoadGraphFromMemory(const void* data, std::size_t size);    // 0 on failure
// Cuts an image file into count pieces of w x h, xCount per row, into out[0..count).
// Returns 0 on success, -1 on failure (out filled with 0).
int LoadDivGraph(const std::string& archivePath, int count, int xCount, int yCount,
                 int w, int h, int* out);
// Drawable off-screen. withAlpha: keeps an alpha channel and clears to
// transparent black; without it the off-screen is opaque and clears to black.
int MakeScreen(int w, int h, bool withAlpha = true);
int DeleteGraph(int handle);
void DeleteAllGraphs();
int GetGraphSize(int handle, int* w, int* h);
int GraphCount();                                               // live image handles

// Draw target and frame.
// kBackBuffer or an off-screen; also resets the draw area to the whole target.
int SetDrawScreen(int handle);
int GetDrawScreen();
int ClearDrawScreen();
// Shows the back buffer (whatever the draw target is).
int ScreenFlip();
// The cost floor of a frame on this window and renderer: the mean
// microseconds of clearing the back buffer and showing it, over `frames`
// frames (the window shows black meanwhile). 0 without a window.
double MeasurePresentFloor(int frames = 60);
// The same with a picture of the window's size copied whole before showing
// it: the least any frame that shows a picture costs. 0 without a window.
double MeasureCopyFloor(int frames = 60);

// The off-screen whose draws are kept for the frame and drawn again only where
// they changed from the last frame (0: none). The frame ends when the
// off-screen is drawn elsewhere or read; its pixels are those of drawing every
// draw at once. A frame that does not start by clearing it is drawn whole.
// check (tests): each frame is also drawn whole aside and the pixels compared.
int SetRetainedScreen(int handle, bool check = false);
struct RedrawStats {
    long long frames = 0;       // frames of the kept off-screen
    long long whole = 0;        // drawn whole
    long long partial = 0;      // drawn only where they changed
    long long unchanged = 0;    // nothing changed
    long long broken = 0;       // drawn at once: a picture they draw changed within the frame
    long long drawnPixels = 0;  // pixels drawn again in all
    long long skippedPresents = 0;  // frames not shown again: the window showed them already
    long long mismatchFrames = 0;  // checking: frames that differ from the frame drawn whole
    long long mismatchPixels = 0;
};
RedrawStats GetRedrawStats();

// Drawing state.
int SetDrawBlendMode(int mode, int param);                      // param: opacity 0..255
int SetDrawBright(int r, int g, int b);                         // tint, 255/255/255 = none
int SetDrawArea(int x1, int y1, int x2, int y2);                // clip rectangle, x2/y2 excluded
int ResetDrawArea();

// Images. trans: use the image's transparency (false draws it opaque, alpha
// channel ignored, when no blend mode is set); turn: mirror horizontally.
// Angles are radians, clockwise.
int DrawGraph(int x, int y, int handle, bool trans);
int DrawGraphF(float x, float y, int handle, bool trans);
int DrawTurnGraph(int x, int y, int handle, bool trans);
int DrawRotaGraph(int x, int y, double scale, double angle, int handle, bool trans, bool turn = false);
int DrawRotaGraphF(float x, float y, double scale, double angle, int handle, bool trans, bool turn = false);
// Scaled and rotated about the image point (cx, cy), placed at (x, y).
int DrawRotaGraph2(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans, bool turn = false);
// Separate x and y scales, rotated about the image centre placed at (x, y).
// A negative scale mirrors along that axis.
int DrawRotaGraph3(int x, int y, double scaleX, double scaleY, double angle, int handle, bool trans, bool turn = false);
int DrawRotaGraph3F(float x, float y, double scaleX, double scaleY, double angle, int handle, bool trans,
                    bool turn = false);
// Stretched to the rectangle (x1, y1)-(x2, y2), x2/y2 excluded; reversed corners mirror.
int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, bool trans);
// Free quadrilateral: corners top-left, top-right, bottom-right, bottom-left
// (drawn as two triangles).
int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle, bool trans);
int DrawModiGraphF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                   int handle, bool trans);
int DrawRectGraph(int destX, int destY, int srcX, int srcY, int w, int h, int handle, bool trans, bool turn = false);

// On the software renderer, pictures with large opaque or empty parts are
// drawn part by part when that gives the same pixels faster (on by default;
// tests compare with the draw in one piece).
void SetSplitDraws(bool on);

struct Vertex {
    float x, y;                     // screen position
    float u, v;                     // texture coordinate 0..1
    std::uint8_t r, g, b, a;        // per-vertex colour
};
// Textured triangles (vertices.size() a multiple of 3); handle 0 draws
// untextured. Vertex colours are multiplied by the tint and the opacity.
int DrawPolygon(const std::vector<Vertex>& vertices, int handle, bool trans);

// Shapes, in the tinted colour with the current blend mode and opacity.
// DrawBox covers x1..x2-1, y1..y2-1.
int DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill);
int DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness = 1);
int DrawCircle(int x, int y, int r, Color color, bool fill);
int DrawPixel(int x, int y, Color color);

// Saves the area (x1, y1)-(x2, y2) (x2/y2 excluded) of the current draw
// target; "\\" in the path works as "/", and a missing last folder is made.
// PNG is saved without alpha unless withAlpha. JPEG: quality 0..100; the
// progressive flag is accepted but ignored (the encoder writes baseline
// JPEG). Headless, a black picture of the area's size is written.
int SaveDrawScreenToPNG(int x1, int y1, int x2, int y2, const std::string& path, bool withAlpha = false);
int SaveDrawScreenToJPEG(int x1, int y1, int x2, int y2, const std::string& path, int quality, bool progressive);
// Reads back a pixel of the current draw target (tests and tools); 0 when
// headless or outside. On the window's back buffer the read is in real
// window pixels.
Color GetPixel(int x, int y);
Color GetPixelAlpha(int x, int y, int* alpha);

}  // namespace plat

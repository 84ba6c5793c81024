#pragma once
// Gradient texts: a line of text rendered once into two masks and drawn every
// frame filled with a vertical colour gradient, outlined and, if asked,
// shadowed. Dialog titles and bodies, the action log's message strip and the
// counter labels are gradient texts.
//
// The two masks are off-screens the size of the rendered line (outline
// included): the text mask holds the glyphs in white and their outline ring
// in black, the outline mask the glyphs in black and the ring in white, both
// with the silhouette in the alpha channel. The glyphs are drawn from the
// text mask with the gradient as vertex colours; the ring then receives the
// outline colour additively from the outline mask.
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace grad {
// "No colour": no outline, or no shadow.
constexpr plat::Color kNone = 0xFFFFFFFFu;
// The standard text gradient of dialogs and labels.
constexpr plat::Color kTop = plat::GetColor(55, 43, 142);
constexpr plat::Color kBottom = plat::GetColor(32, 31, 39);
constexpr plat::Color kWhite = plat::GetColor(255, 255, 255);
}  // namespace grad

// One pre-rendered line of text.
class CGradString {
public:
    // alignment 0: (x, y) is the left end's top; 1: (x, y) is the centre;
    // 2: (x, y) is the right end's top. font 0 is the library's default font.
    CGradString(int alignment, const std::string& text, int font, double x, double y);
    ~CGradString();
    CGradString(const CGradString&) = delete;
    CGradString& operator=(const CGradString&) = delete;

    // Moves the line with the same alignment rule as the construction.
    void Place(double x, double y);
    // Draws the line at opacity 0..255. top/bottom: gradient colours at the
    // glyphs' top and bottom edges; outline: ring colour (grad::kNone: the
    // ring stays dark); shadow: when not grad::kNone, a dark copy of the
    // silhouette one pixel right and down at 60/255 of the opacity first.
    int DrawGradient(plat::Color top, plat::Color bottom, plat::Color outline, plat::Color shadow, int opacity) const;

    int TextMask = 0;        // image handles; 0 for an empty text
    int OutlineMask = 0;
    int Width = 0;           // glyph width in pixels
    int Height = 0;          // the font's line height
    int Align = 0;           // 0 left, 1 centred, 2 right
    int Length = 0;          // text length in bytes
    double X = 0, Y = 0;     // top-left of the glyphs
    int Edge = 0;            // outline width: the masks reach this far around the glyphs
    std::string Text;        // UTF-8
};

// Several lines: the text is split at every "%", line i placed at y + line
// height x i. Drawn with the standard gradient.
class CGradText {
public:
    CGradText(int lineHeight, const std::string& text, int font, int alignment, double x, double y);

    void Place(double x, double y);
    int Draw(plat::Color outline, plat::Color shadow, int opacity) const;

    std::vector<std::shared_ptr<CGradString>> Lines;
    int LineHeight = 0;
};

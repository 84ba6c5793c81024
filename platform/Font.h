#pragma once
// Fonts. Texts are UTF-8. Font names are family names ("07やさしさゴシック");
// a family is known once its file was registered with AddFontFile, and names
// without a registered file fall back to the first registered family (or,
// when none is registered, to a font of the system so text still shows).
// Fonts measure in every mode, headless included.
#include <string>
#include "platform/Graphics.h"

namespace plat {

// Registers a TrueType file (archive path) for this process under the family
// names found inside the file (every language it carries) and under any
// alias given. 0 on success, -1 on failure. Works before Init.
int AddFontFile(const std::string& archivePath, const std::string& alias = "");
bool FontFamilyKnown(const std::string& name);

enum FontType { kFontNormal = 0, kFontEdge = 1, kFontAntialias = 2, kFontAntialiasEdge = 3 };

// size in pixels (line height), thick 0..9 (>= 6 bold), edge: outline width
// for edge types (at most 8). Returns a font handle (> 0) or -1. Handles end
// with End.
int CreateFontHandle(const std::string& name, int size, int thick, int type = kFontAntialiasEdge, int edgeSize = 1);
int DeleteFontHandle(int font);
void SetDefaultFontSize(int size);
int DefaultFont();                                   // handle of the default font

// font 0 is the default font. The glyphs' top-left is (x, y); an edge font
// draws its outline (in edgeColor, black by default) around them, reaching
// edge pixels further out. "\n" starts a new line. Blend mode, opacity and
// tint apply.
int DrawString(int x, int y, const std::string& text, Color color, int font = 0, Color edgeColor = 0);
int DrawStringF(float x, float y, const std::string& text, Color color, int font = 0, Color edgeColor = 0);
// Width of the glyphs (the outline not counted); the widest line.
int GetDrawStringWidth(const std::string& text, int font = 0);
int GetFontLineHeight(int font = 0);
int GetFontEdgeSize(int font = 0);                   // outline width, 0 for plain fonts
int TextCacheSize();                                 // rendered strings kept (tests)

}  // namespace plat

// Gradient texts.
#include "display/GradText.h"

#include <algorithm>
#include <cstdint>

#include "platform/Font.h"

namespace {

constexpr plat::Color kBlack = plat::GetColor(0, 0, 0);
constexpr plat::Color kShadow = plat::GetColor(30, 30, 30);
constexpr int kShadowOpacity = 60;

// Renders the text into a new transparent off-screen of w x h with the
// glyphs' top-left at (edge, edge). 0 when no off-screen can be made.
int RenderMask(const std::string& text, int font, int w, int h, int edge, plat::Color fill, plat::Color ring) {
    const int mask = plat::MakeScreen(w, h, true);
    if (mask == 0) return 0;
    const int previous = plat::GetDrawScreen();
    plat::SetDrawScreen(mask);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    plat::DrawString(edge, edge, text, fill, font, ring);
    plat::SetDrawScreen(previous);
    return mask;
}

std::uint8_t Channel(plat::Color c, int shift) { return static_cast<std::uint8_t>((c >> shift) & 255); }

// Colour between a and b at t (any real t; channels clamped).
plat::Color Lerp(plat::Color a, plat::Color b, double t) {
    auto mix = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t + 0.5), 0, 255); };
    return plat::GetColor(mix(Channel(a, 16), Channel(b, 16)), mix(Channel(a, 8), Channel(b, 8)),
                          mix(Channel(a, 0), Channel(b, 0)));
}

// Draws the whole image as a quad from (x, y), w x h, with the top edge's
// vertices in colour top and the bottom edge's in bottom. The vertex list is
// kept between calls (drawing is main-thread only).
void DrawQuad(int image, float x, float y, float w, float h, plat::Color top, plat::Color bottom) {
    static std::vector<plat::Vertex> quad(6);
    auto vertex = [](float vx, float vy, float u, float v, plat::Color c) {
        return plat::Vertex{vx, vy, u, v, Channel(c, 16), Channel(c, 8), Channel(c, 0), 255};
    };
    const plat::Vertex tl = vertex(x, y, 0, 0, top);
    const plat::Vertex tr = vertex(x + w, y, 1, 0, top);
    const plat::Vertex br = vertex(x + w, y + h, 1, 1, bottom);
    const plat::Vertex bl = vertex(x, y + h, 0, 1, bottom);
    quad[0] = tl;
    quad[1] = tr;
    quad[2] = br;
    quad[3] = tl;
    quad[4] = br;
    quad[5] = bl;
    plat::DrawPolygon(quad, image, true);
}

}  // namespace

CGradString::CGradString(int alignment, const std::string& text, int font, double x, double y)
    : Align(alignment), Length(static_cast<int>(text.size())), Text(text) {
    Height = std::max(0, plat::GetFontLineHeight(font));
    Edge = std::max(0, plat::GetFontEdgeSize(font));
    if (!text.empty()) {
        Width = std::max(0, plat::GetDrawStringWidth(text, font));
        // A little room for glyphs that overhang their advance.
        const int w = Width + 2 * Edge + 4;
        const int h = Height + 2 * Edge + 2;
        TextMask = RenderMask(text, font, w, h, Edge, grad::kWhite, kBlack);
        OutlineMask = RenderMask(text, font, w, h, Edge, kBlack, grad::kWhite);
    }
    Place(x, y);
}

CGradString::~CGradString() {
    if (TextMask) plat::DeleteGraph(TextMask);
    if (OutlineMask) plat::DeleteGraph(OutlineMask);
}

void CGradString::Place(double x, double y) {
    switch (Align) {
    case 1:
        X = x - Width / 2.0;
        Y = y - Height / 2.0;
        break;
    case 2:
        X = x - Width;
        Y = y;
        break;
    default:
        X = x;
        Y = y;
        break;
    }
}

int CGradString::DrawGradient(plat::Color top, plat::Color bottom, plat::Color outline, plat::Color shadow,
                              int opacity) const {
    opacity = std::clamp(opacity, 0, 255);
    if (TextMask == 0 || opacity == 0) return 0;
    int w = 0, h = 0;
    if (plat::GetGraphSize(TextMask, &w, &h) != 0) return -1;
    const float left = static_cast<float>(static_cast<int>(X) - Edge);
    const float upper = static_cast<float>(static_cast<int>(Y) - Edge);
    // The gradient runs from the glyphs' top edge to their bottom edge; the
    // mask reaches Edge pixels beyond both, so its corners take the colours
    // the gradient has out there.
    const double span = Height > 0 ? Height : 1;
    const plat::Color maskTop = Lerp(top, bottom, -Edge / span);
    const plat::Color maskBottom = Lerp(top, bottom, (h - Edge) / span);

    if (shadow != grad::kNone) {
        plat::SetDrawBlendMode(plat::kBlendAlpha, opacity * kShadowOpacity / 255);
        DrawQuad(OutlineMask, left + 1, upper + 1, static_cast<float>(w), static_cast<float>(h), kShadow, kShadow);
    }
    plat::SetDrawBlendMode(plat::kBlendAlpha, opacity);
    DrawQuad(TextMask, left, upper, static_cast<float>(w), static_cast<float>(h), maskTop, maskBottom);
    if (outline != grad::kNone && Edge > 0) {
        plat::SetDrawBlendMode(plat::kBlendAdd, opacity);
        DrawQuad(OutlineMask, left, upper, static_cast<float>(w), static_cast<float>(h), outline, outline);
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

CGradText::CGradText(int lineHeight, const std::string& text, int font, int alignment, double x, double y)
    : LineHeight(lineHeight) {
    std::size_t start = 0;
    for (int i = 0;; ++i) {
        const std::size_t mark = text.find('%', start);
        const std::string piece = text.substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        Lines.push_back(std::make_shared<CGradString>(alignment, piece, font, x, y + static_cast<double>(lineHeight) * i));
        if (mark == std::string::npos) break;
        start = mark + 1;
    }
}

void CGradText::Place(double x, double y) {
    for (std::size_t i = 0; i < Lines.size(); ++i) Lines[i]->Place(x, y + static_cast<double>(LineHeight) * i);
}

int CGradText::Draw(plat::Color outline, plat::Color shadow, int opacity) const {
    for (const auto& line : Lines) line->DrawGradient(grad::kTop, grad::kBottom, outline, shadow, opacity);
    return 0;
}

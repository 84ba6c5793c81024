// The retained screen: see Retained.h.
#include "platform/sdl/Retained.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/sdl/Backend.h"

namespace plat::detail {
namespace {

enum class Op : Uint8 { Clear, Copy, CopyEx, Geometry, FillRectF, FillRect, DrawRect, Line, LinesF, Point };

// One draw with the whole state it was made with.
struct Cmd {
    Op op = Op::Clear;
    SDL_Texture* tex = nullptr;
    Uint64 version = 0;  // of tex when the draw was made
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 r = 0, g = 0, b = 0, a = 0;  // texture modulation, or the draw colour
    bool clipOn = false;
    SDL_Rect clip{0, 0, 0, 0};
    bool hasSrc = false;
    SDL_Rect src{0, 0, 0, 0};
    SDL_FRect dst{0, 0, 0, 0};  // copies and FillRectF
    SDL_Rect rect{0, 0, 0, 0};  // FillRect and DrawRect; Line: x1, y1, x2, y2; Point: x, y
    double angle = 0.0;
    bool hasCenter = false;
    SDL_FPoint center{0, 0};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    int first = 0, count = 0;            // vertices (Geometry) or points (LinesF) in the list
    int firstIndex = 0, indexCount = 0;  // indices (Geometry)
    SDL_Rect bounds{0, 0, 0, 0};         // the target pixels the draw may change
};

struct DrawList {
    std::vector<Cmd> cmds;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<SDL_FPoint> points;
    void Clear() {
        cmds.clear();
        vertices.clear();
        indices.clear();
        points.clear();
    }
};

struct TexInfo {
    Uint64 version = 0;
    Uint64 usedBy = 0;  // serial of the kept list that draws it
};

struct State {
    SDL_Texture* retained = nullptr;
    int w = 0, h = 0;
    DrawList pending, last;
    bool lastValid = false;  // last holds exactly what the retained screen shows
    bool broken = false;     // this frame is being drawn at once
    bool replaying = false;
    Uint64 serial = 1;
    Uint64 nextVersion = 1;
    std::unordered_map<SDL_Texture*, TexInfo> textures;
    RetainedStats stats;
    bool check = false;                // draw each frame whole beside it and compare
    SDL_Texture* checkTex = nullptr;
    // The window: the last copy of the retained screen into it, and whether
    // anything was drawn into it since it was last shown.
    Cmd windowCopy;
    bool hasWindowCopy = false;
    bool windowDrawn = false;
    bool copySkipped = false;
    bool windowStale = true;  // shown, exposed or resized: show it again
};

State& S() {
    static State s;
    return s;
}

SDL_Renderer* R() { return B().renderer; }

TexInfo& Info(SDL_Texture* t) {
    auto& s = S();
    auto it = s.textures.find(t);
    if (it == s.textures.end()) it = s.textures.emplace(t, TexInfo{s.nextVersion++, 0}).first;
    return it->second;
}

// The draw with the renderer's state as it is now.
Cmd Capture(Op op, SDL_Texture* t) {
    Cmd c;
    c.op = op;
    c.tex = t;
    SDL_Renderer* r = R();
    if (t) {
        SDL_GetTextureBlendMode(t, &c.blend);
        SDL_GetTextureColorMod(t, &c.r, &c.g, &c.b);
        SDL_GetTextureAlphaMod(t, &c.a);
    } else {
        SDL_GetRenderDrawBlendMode(r, &c.blend);
        SDL_GetRenderDrawColor(r, &c.r, &c.g, &c.b, &c.a);
    }
    c.clipOn = SDL_RenderIsClipEnabled(r) == SDL_TRUE;
    if (c.clipOn) SDL_RenderGetClipRect(r, &c.clip);
    return c;
}

SDL_Rect Box(float x0, float y0, float x1, float y1, int margin) {
    const int l = static_cast<int>(std::floor(std::min(x0, x1))) - margin;
    const int t = static_cast<int>(std::floor(std::min(y0, y1))) - margin;
    const int rr = static_cast<int>(std::ceil(std::max(x0, x1))) + margin;
    const int bb = static_cast<int>(std::ceil(std::max(y0, y1))) + margin;
    return SDL_Rect{l, t, rr - l, bb - t};
}

// The box around n points; `at` gives point i (the points of a line, or the
// positions of a draw's vertices, read where they lie).
template <class At>
SDL_Rect PointsBox(int n, int margin, At at) {
    if (n <= 0) return SDL_Rect{0, 0, 0, 0};
    float x0 = at(0).x, x1 = x0, y0 = at(0).y, y1 = y0;
    for (int i = 1; i < n; ++i) {
        const SDL_FPoint p = at(i);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Box(x0, y0, x1, y1, margin);
}

SDL_Rect Bounds(const Cmd& c, const SDL_Vertex* v, const SDL_FPoint* pts) {
    auto& s = S();
    SDL_Rect b{0, 0, s.w, s.h};
    switch (c.op) {
    case Op::Clear: break;
    case Op::Copy: b = Box(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h, 1); break;
    case Op::CopyEx: {
        const float cx = c.hasCenter ? c.center.x : c.dst.w / 2.0f;
        const float cy = c.hasCenter ? c.center.y : c.dst.h / 2.0f;
        const double rad = c.angle * M_PI / 180.0;
        const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
        SDL_FPoint corner[4];
        const float xs[2] = {0.0f, c.dst.w}, ys[2] = {0.0f, c.dst.h};
        for (int i = 0; i < 4; ++i) {
            const float dx = xs[i & 1] - cx, dy = ys[i >> 1] - cy;
            corner[i] = SDL_FPoint{c.dst.x + cx + dx * cs - dy * sn, c.dst.y + cy + dx * sn + dy * cs};
        }
        b = PointsBox(4, 2, [&](int i) { return corner[i]; });
        break;
    }
    case Op::Geometry: b = PointsBox(c.count, 2, [&](int i) { return v[i].position; }); break;
    case Op::FillRectF: b = Box(c.dst.x, c.dst.y, c.dst.x + c.dst.w, c.dst.y + c.dst.h, 1); break;
    case Op::FillRect:
    case Op::DrawRect: b = SDL_Rect{c.rect.x - 1, c.rect.y - 1, c.rect.w + 2, c.rect.h + 2}; break;
    case Op::Line:
        b = Box(static_cast<float>(c.rect.x), static_cast<float>(c.rect.y), static_cast<float>(c.rect.w),
                static_cast<float>(c.rect.h), 2);
        break;
    case Op::LinesF: b = PointsBox(c.count, 2, [&](int i) { return pts[i]; }); break;
    case Op::Point: b = SDL_Rect{c.rect.x - 1, c.rect.y - 1, 3, 3}; break;
    }
    const SDL_Rect screen{0, 0, s.w, s.h};
    SDL_Rect out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&b, &screen, &out)) return SDL_Rect{0, 0, 0, 0};
    if (c.clipOn && c.op != Op::Clear) {
        SDL_Rect in{0, 0, 0, 0};
        if (!SDL_IntersectRect(&out, &c.clip, &in)) return SDL_Rect{0, 0, 0, 0};
        out = in;
    }
    return out;
}

// Draws c; area (when given) limits it to a part of the target.
int Execute(const Cmd& c, const SDL_Vertex* v, const int* idx, const SDL_FPoint* pts, const SDL_Rect* area) {
    SDL_Renderer* r = R();
    SDL_Rect clip = c.clip;
    bool clipOn = c.clipOn && c.op != Op::Clear;
    if (area) {
        if (!SDL_HasIntersection(&c.bounds, area)) return 0;
        if (clipOn) {
            if (!SDL_IntersectRect(&c.clip, area, &clip)) return 0;
        } else {
            clip = *area;
        }
        clipOn = true;
    }
    SDL_RenderSetClipRect(r, clipOn ? &clip : nullptr);
    if (c.tex) {
        SDL_SetTextureBlendMode(c.tex, c.blend);
        SDL_SetTextureColorMod(c.tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(c.tex, c.a);
    } else if (c.op != Op::Geometry) {
        SDL_SetRenderDrawBlendMode(r, c.op == Op::Clear ? SDL_BLENDMODE_NONE : c.blend);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    } else {
        SDL_SetRenderDrawBlendMode(r, c.blend);
    }
    const SDL_Rect* src = c.hasSrc ? &c.src : nullptr;
    switch (c.op) {
    case Op::Clear: return area ? SDL_RenderFillRect(r, area) : SDL_RenderClear(r);
    case Op::Copy: return SDL_RenderCopyF(r, c.tex, src, &c.dst);
    case Op::CopyEx: return SDL_RenderCopyExF(r, c.tex, src, &c.dst, c.angle, c.hasCenter ? &c.center : nullptr, c.flip);
    case Op::Geometry: return SDL_RenderGeometry(r, c.tex, v, c.count, c.indexCount ? idx : nullptr, c.indexCount);
    case Op::FillRectF: return SDL_RenderFillRectF(r, &c.dst);
    case Op::FillRect: return SDL_RenderFillRect(r, &c.rect);
    case Op::DrawRect: return SDL_RenderDrawRect(r, &c.rect);
    case Op::Line: return SDL_RenderDrawLine(r, c.rect.x, c.rect.y, c.rect.w, c.rect.h);
    case Op::LinesF: return SDL_RenderDrawLinesF(r, pts, c.count);
    case Op::Point: return SDL_RenderDrawPoint(r, c.rect.x, c.rect.y);
    }
    return -1;
}

int ExecuteKept(const DrawList& l, const Cmd& c, const SDL_Rect* area) {
    const SDL_Vertex* v = c.op == Op::Geometry ? l.vertices.data() + c.first : nullptr;
    const int* idx = c.op == Op::Geometry && c.indexCount > 0 ? l.indices.data() + c.firstIndex : nullptr;
    const SDL_FPoint* pts = c.op == Op::LinesF ? l.points.data() + c.first : nullptr;
    return Execute(c, v, idx, pts, area);
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Same(const DrawList& la, const Cmd& a, const DrawList& lb, const Cmd& b) {
    if (a.op != b.op || a.tex != b.tex || a.version != b.version || a.blend != b.blend || a.r != b.r ||
        a.g != b.g || a.b != b.b || a.a != b.a || a.clipOn != b.clipOn || a.hasSrc != b.hasSrc ||
        a.hasCenter != b.hasCenter || a.flip != b.flip || a.count != b.count || a.indexCount != b.indexCount)
        return false;
    if (a.clipOn && !SameRect(a.clip, b.clip)) return false;
    if (a.hasSrc && !SameRect(a.src, b.src)) return false;
    if (!SameFRect(a.dst, b.dst) || !SameRect(a.rect, b.rect) || a.angle != b.angle) return false;
    if (a.hasCenter && std::memcmp(&a.center, &b.center, sizeof a.center) != 0) return false;
    const auto n = static_cast<std::size_t>(a.count);
    if (a.op == Op::Geometry) {
        if (n && std::memcmp(la.vertices.data() + a.first, lb.vertices.data() + b.first, n * sizeof(SDL_Vertex)) != 0)
            return false;
        const auto ni = static_cast<std::size_t>(a.indexCount);
        if (ni && std::memcmp(la.indices.data() + a.firstIndex, lb.indices.data() + b.firstIndex, ni * sizeof(int)) != 0)
            return false;
    } else if (a.op == Op::LinesF) {
        if (n && std::memcmp(la.points.data() + a.first, lb.points.data() + b.first, n * sizeof(SDL_FPoint)) != 0)
            return false;
    }
    return true;
}

long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

// The changed areas as rectangles of whole tiles: each changed draw marks the
// tiles it touches, runs of marked tiles in a row become rectangles, and
// rectangles of the same columns in consecutive rows are joined.
// A scaled or turned picture drawn in part may round its sampling otherwise
// than drawn whole, and a sloped line cut by a clip may take other pixels; an
// area never cuts through one.
bool CutSensitive(const Cmd& c) {
    if (c.op == Op::CopyEx || c.op == Op::Line || c.op == Op::LinesF) return true;
    if (c.op != Op::Copy) return false;
    const int sw = c.hasSrc ? c.src.w : -1, sh = c.hasSrc ? c.src.h : -1;
    return c.dst.w != static_cast<float>(sw) || c.dst.h != static_cast<float>(sh);
}

constexpr int kTile = 32;

// The whole tiles a rectangle touches.
SDL_Rect TileSpan(const SDL_Rect& r, int w, int h) {
    const int x0 = r.x / kTile * kTile, y0 = r.y / kTile * kTile;
    const int x1 = std::min((r.x + r.w + kTile - 1) / kTile * kTile, w);
    const int y1 = std::min((r.y + r.h + kTile - 1) / kTile * kTile, h);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

std::vector<SDL_Rect> Tiles(const std::vector<SDL_Rect>& changed, const DrawList& drawn, int w, int h) {
    const int cols = (w + kTile - 1) / kTile, rows = (h + kTile - 1) / kTile;
    std::vector<Uint8> marked(static_cast<std::size_t>(cols) * rows, 0);
    struct Span {
        int x0, x1, y0, y1;  // tiles, inclusive
    };
    auto span = [&](const SDL_Rect& r) {
        return Span{std::clamp(r.x / kTile, 0, cols - 1), std::clamp((r.x + r.w - 1) / kTile, 0, cols - 1),
                    std::clamp(r.y / kTile, 0, rows - 1), std::clamp((r.y + r.h - 1) / kTile, 0, rows - 1)};
    };
    auto at = [&](int x, int y) -> Uint8& { return marked[static_cast<std::size_t>(y) * cols + x]; };
    for (const SDL_Rect& r : changed) {
        const Span sp = span(r);
        for (int y = sp.y0; y <= sp.y1; ++y)
            for (int x = sp.x0; x <= sp.x1; ++x) at(x, y) = 1;
    }
    // Areas grow over the whole of every cut-sensitive draw they touch.
    std::vector<Span> sensitive;
    for (const Cmd& c : drawn.cmds)
        if (c.bounds.w > 0 && c.bounds.h > 0 && CutSensitive(c)) sensitive.push_back(span(c.bounds));
    for (bool grew = true; grew;) {
        grew = false;
        for (const Span& sp : sensitive) {
            int count = 0;
            for (int y = sp.y0; y <= sp.y1; ++y)
                for (int x = sp.x0; x <= sp.x1; ++x) count += at(x, y);
            const int all = (sp.x1 - sp.x0 + 1) * (sp.y1 - sp.y0 + 1);
            if (count == 0 || count == all) continue;
            for (int y = sp.y0; y <= sp.y1; ++y)
                for (int x = sp.x0; x <= sp.x1; ++x) at(x, y) = 1;
            grew = true;
        }
    }
    struct Run {
        int x0, x1, y0, y1;  // tiles, x1 and y1 excluded
    };
    std::vector<Run> open, done, next;
    for (int y = 0; y <= rows; ++y) {
        next.clear();
        for (int x = 0; y < rows && x < cols;) {
            if (!marked[static_cast<std::size_t>(y) * cols + x]) {
                ++x;
                continue;
            }
            int e = x;
            while (e < cols && marked[static_cast<std::size_t>(y) * cols + e]) ++e;
            next.push_back(Run{x, e, y, y + 1});
            x = e;
        }
        for (Run& n : next)
            for (auto it = open.begin(); it != open.end(); ++it)
                if (it->x0 == n.x0 && it->x1 == n.x1) {
                    n.y0 = it->y0;
                    open.erase(it);
                    break;
                }
        done.insert(done.end(), open.begin(), open.end());
        open.swap(next);
    }
    std::vector<SDL_Rect> out;
    out.reserve(done.size());
    for (const Run& r : done) {
        const int x = r.x0 * kTile, y = r.y0 * kTile;
        out.push_back(SDL_Rect{x, y, std::min(r.x1 * kTile, w) - x, std::min(r.y1 * kTile, h) - y});
    }
    return out;
}

// The areas where the draws of b differ from those of a. The lists are
// matched in order (a draw left out or added on one side is skipped), and
// every draw without a partner marks its area: a pixel outside them all is
// covered by matched draws only, the same in the same order.
std::vector<SDL_Rect> Changes(const DrawList& a, const DrawList& b, int w, int h) {
    std::vector<SDL_Rect> out;
    auto add = [&](const SDL_Rect& r) {
        if (r.w > 0 && r.h > 0) out.push_back(r);
    };
    const std::size_t n = a.cmds.size(), m = b.cmds.size();
    constexpr std::size_t kLook = 64;
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (Same(a, a.cmds[i], b, b.cmds[j])) {
            ++i;
            ++j;
            continue;
        }
        // The nearest resumption: draws added in b, or left out of a.
        std::size_t skipB = 0, skipA = 0;
        for (std::size_t k = 1; k <= kLook && j + k < m; ++k)
            if (Same(a, a.cmds[i], b, b.cmds[j + k])) {
                skipB = k;
                break;
            }
        for (std::size_t k = 1; k <= kLook && i + k < n; ++k)
            if (Same(a, a.cmds[i + k], b, b.cmds[j])) {
                skipA = k;
                break;
            }
        if (skipB && (!skipA || skipB <= skipA)) {
            for (std::size_t k = 0; k < skipB; ++k) add(b.cmds[j + k].bounds);
            j += skipB;
        } else if (skipA) {
            for (std::size_t k = 0; k < skipA; ++k) add(a.cmds[i + k].bounds);
            i += skipA;
        } else {
            add(a.cmds[i++].bounds);  // changed in place
            add(b.cmds[j++].bounds);
        }
    }
    for (; i < n; ++i) add(a.cmds[i].bounds);
    for (; j < m; ++j) add(b.cmds[j].bounds);
    if (out.empty()) return out;
    return Tiles(out, b, w, h);
}

// Runs fn with the retained screen as the renderer's target, then puts the
// target and its clip back.
template <class Fn>
void OnRetained(Fn&& fn) {
    auto& s = S();
    SDL_Renderer* r = R();
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    const bool clipOn = SDL_RenderIsClipEnabled(r) == SDL_TRUE;
    SDL_Rect clip{0, 0, 0, 0};
    if (clipOn) SDL_RenderGetClipRect(r, &clip);
    if (previous != s.retained) SDL_SetRenderTarget(r, s.retained);
    s.replaying = true;
    fn();
    s.replaying = false;
    if (previous != s.retained) SDL_SetRenderTarget(r, previous);
    SDL_RenderSetClipRect(r, clipOn ? &clip : nullptr);
}

// The retained screen's pixels changed.
void BumpRetained() {
    auto& s = S();
    if (s.retained) Info(s.retained).version = s.nextVersion++;
}

// A picture the frame draws changes before the frame is finished: what was
// kept is drawn now, and the rest of the frame at once.
void BreakFrame() {
    auto& s = S();
    if (s.pending.cmds.empty()) return;
    OnRetained([&] {
        for (const Cmd& c : s.pending.cmds) ExecuteKept(s.pending, c, nullptr);
    });
    s.pending.Clear();
    ++s.serial;
    s.broken = true;
    s.lastValid = false;
    ++s.stats.brokenFrames;
    BumpRetained();
}

bool Keeping() {
    auto& s = S();
    return s.retained && !s.replaying && SDL_GetRenderTarget(R()) == s.retained;
}

// Keeps c, or draws it at once.
int Submit(Cmd& c, const SDL_Vertex* v = nullptr, const int* idx = nullptr, const SDL_FPoint* pts = nullptr) {
    auto& s = S();
    if (!R()) return 0;
    if (c.tex && c.tex == s.retained && !s.replaying) CommitRetained();  // the frame is used as a picture
    if (Keeping()) {
        if (c.op == Op::Clear && s.broken) {
            // A cleared screen starts a new picture: keeping may start again.
            s.broken = false;
            s.lastValid = false;
        }
        if (!s.broken) {
            DrawList& l = s.pending;
            if (c.tex) {
                TexInfo& ti = Info(c.tex);
                c.version = ti.version;
                ti.usedBy = s.serial;
            }
            if (c.op == Op::Geometry) {
                c.first = static_cast<int>(l.vertices.size());
                l.vertices.insert(l.vertices.end(), v, v + c.count);
                c.firstIndex = static_cast<int>(l.indices.size());
                if (idx && c.indexCount > 0) l.indices.insert(l.indices.end(), idx, idx + c.indexCount);
            } else if (c.op == Op::LinesF) {
                c.first = static_cast<int>(l.points.size());
                l.points.insert(l.points.end(), pts, pts + c.count);
            }
            c.bounds = Bounds(c, v, pts);
            l.cmds.push_back(c);
            return 0;
        }
        BumpRetained();  // drawn at once
    } else if (!s.replaying) {
        if (SDL_Texture* target = SDL_GetRenderTarget(R())) {
            TextureWillChange(target);
        } else {
            // The window. The retained screen copied again as it was last
            // shown, with nothing else drawn, need not be drawn nor shown.
            if (c.tex) c.version = Info(c.tex).version;
            if (c.tex && c.tex == s.retained && (c.op == Op::Copy || c.op == Op::CopyEx)) {
                if (!s.windowStale && !s.windowDrawn && s.hasWindowCopy && Same(s.last, c, s.last, s.windowCopy)) {
                    s.copySkipped = true;
                    return 0;
                }
                s.windowCopy = c;
                s.hasWindowCopy = true;
            }
            s.windowDrawn = true;
        }
    }
    return Execute(c, v, idx, pts, nullptr) == 0 ? 0 : -1;
}

// Draws the frame just finished whole into a second off-screen and counts
// the pixels where the two differ.
void CheckFrame() {
    auto& s = S();
    SDL_Renderer* r = R();
    Uint32 format = 0;
    SDL_QueryTexture(s.retained, &format, nullptr, nullptr, nullptr);
    if (!s.checkTex) {
        s.checkTex = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, s.w, s.h);
        if (!s.checkTex) return;
    }
    std::vector<Uint32> kept(static_cast<std::size_t>(s.w) * s.h), whole(kept.size());
    OnRetained([&] {
        SDL_RenderSetClipRect(r, nullptr);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, kept.data(), s.w * 4);
        SDL_SetRenderTarget(r, s.checkTex);
        for (const Cmd& c : s.last.cmds) ExecuteKept(s.last, c, nullptr);
        SDL_RenderSetClipRect(r, nullptr);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, whole.data(), s.w * 4);
        SDL_SetRenderTarget(r, s.retained);
    });
    long long n = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if ((kept[i] & 0xFFFFFFu) != (whole[i] & 0xFFFFFFu)) ++n;
    if (n > 0) {
        ++s.stats.mismatchFrames;
        s.stats.mismatchPixels += n;
    }
}

}  // namespace

void SetRetainedCheck(bool on) { S().check = on; }

void SetRetainedTexture(SDL_Texture* tex) {
    auto& s = S();
    if (tex == s.retained) return;
    if (s.retained && !s.pending.cmds.empty()) CommitRetained();
    s.retained = tex;
    s.pending.Clear();
    s.last.Clear();
    s.lastValid = false;
    s.broken = false;
    s.w = s.h = 0;
    if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &s.w, &s.h);
}

SDL_Texture* RetainedTexture() { return S().retained; }

void CommitRetained() {
    auto& s = S();
    if (s.broken) {
        s.broken = false;
        s.lastValid = false;
        ++s.stats.frames;
        ++s.serial;
        return;
    }
    if (!s.retained || s.pending.cmds.empty() || s.replaying || !R()) return;
    ++s.stats.frames;
    const bool fromScratch = s.pending.cmds.front().op == Op::Clear;
    const long long whole = static_cast<long long>(s.w) * s.h;
    OnRetained([&] {
        std::vector<SDL_Rect> areas;
        bool all = !fromScratch || !s.lastValid;
        if (!all) {
            areas = Changes(s.last, s.pending, s.w, s.h);
            long long sum = 0;
            for (const SDL_Rect& a : areas) sum += Area(a);
            all = sum * 2 > whole;
            if (!all && areas.empty()) ++s.stats.unchangedFrames;
            if (!all && !areas.empty()) {
                ++s.stats.partialFrames;
                s.stats.drawnPixels += sum;
            }
        }
        if (all || !areas.empty()) BumpRetained();
        if (all) {
            ++s.stats.wholeFrames;
            s.stats.drawnPixels += whole;
            for (const Cmd& c : s.pending.cmds) ExecuteKept(s.pending, c, nullptr);
            return;
        }
        // One pass in the frame's order: each draw within each area it
        // touches (the areas do not overlap), a cut-sensitive draw once over
        // the whole tiles it covers, which the areas hold whole.
        for (const Cmd& c : s.pending.cmds) {
            if (c.bounds.w <= 0 || c.bounds.h <= 0) continue;
            if (CutSensitive(c)) {
                const SDL_Rect span = TileSpan(c.bounds, s.w, s.h);
                for (const SDL_Rect& a : areas)
                    if (SDL_HasIntersection(&span, &a)) {
                        ExecuteKept(s.pending, c, &span);
                        break;
                    }
                continue;
            }
            for (const SDL_Rect& a : areas) ExecuteKept(s.pending, c, &a);
        }
    });
    s.lastValid = fromScratch;
    std::swap(s.last, s.pending);
    s.pending.Clear();
    ++s.serial;
    if (s.check && s.lastValid) CheckFrame();
}

void TextureCreated(SDL_Texture* tex) {
    if (!tex) return;
    auto& s = S();
    s.textures[tex] = TexInfo{s.nextVersion++, 0};
}

void TextureWillChange(SDL_Texture* tex) {
    auto& s = S();
    if (!tex || s.replaying) return;
    if (tex == s.retained) {
        BreakFrame();
        s.lastValid = false;
        return;
    }
    auto it = s.textures.find(tex);
    if (it == s.textures.end()) {
        s.textures.emplace(tex, TexInfo{s.nextVersion++, 0});
        return;
    }
    if (it->second.usedBy == s.serial && !s.pending.cmds.empty()) BreakFrame();
    it->second.version = s.nextVersion++;
}

void TextureGone(SDL_Texture* tex) {
    auto& s = S();
    if (!tex) return;
    if (tex == s.retained) {
        if (s.checkTex) SDL_DestroyTexture(s.checkTex);
        s.checkTex = nullptr;
        s.retained = nullptr;
        s.pending.Clear();
        s.last.Clear();
        s.lastValid = false;
        s.broken = false;
        s.textures.erase(tex);
        return;
    }
    TextureWillChange(tex);
    s.textures.erase(tex);
}

bool PresentSkippable() {
    auto& s = S();
    const bool skip = s.copySkipped && !s.windowDrawn && !s.windowStale;
    s.copySkipped = false;
    if (skip) ++s.stats.skippedPresents;
    return skip;
}

void WindowPresented() {
    auto& s = S();
    s.windowDrawn = false;
    s.copySkipped = false;
    s.windowStale = false;
}

void WindowStale() { S().windowStale = true; }

void RetainedLost() {
    auto& s = S();
    s.lastValid = false;
    BumpRetained();
}

void BeforeReadTarget() {
    if (R() && SDL_GetRenderTarget(R()) == S().retained && S().retained) CommitRetained();
}

RetainedStats& GetRetainedStats() { return S().stats; }

// ---- The renderer calls ----

int RenderCopyF(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst) {
    if (!t || !dst) return -1;
    Cmd c = Capture(Op::Copy, t);
    c.hasSrc = src != nullptr;
    if (src) c.src = *src;
    c.dst = *dst;
    return Submit(c);
}

int RenderCopyExF(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst, double angle, const SDL_FPoint* center,
                  SDL_RendererFlip flip) {
    if (!t || !dst) return -1;
    Cmd c = Capture(Op::CopyEx, t);
    c.hasSrc = src != nullptr;
    if (src) c.src = *src;
    c.dst = *dst;
    c.angle = angle;
    c.hasCenter = center != nullptr;
    if (center) c.center = *center;
    c.flip = flip;
    return Submit(c);
}

int RenderGeometry(SDL_Texture* t, const SDL_Vertex* v, int count, const int* indices, int indexCount) {
    if (!v || count <= 0) return -1;
    Cmd c = Capture(Op::Geometry, t);
    if (!t) SDL_GetRenderDrawBlendMode(R(), &c.blend);
    c.count = count;
    c.indexCount = indices ? std::max(indexCount, 0) : 0;
    return Submit(c, v, indices, nullptr);
}

int RenderFillRectF(const SDL_FRect* r) {
    if (!r) return -1;
    Cmd c = Capture(Op::FillRectF, nullptr);
    c.dst = *r;
    return Submit(c);
}

int RenderFillRect(const SDL_Rect* r) {
    if (!r) return -1;
    Cmd c = Capture(Op::FillRect, nullptr);
    c.rect = *r;
    return Submit(c);
}

int RenderDrawRect(const SDL_Rect* r) {
    if (!r) return -1;
    Cmd c = Capture(Op::DrawRect, nullptr);
    c.rect = *r;
    return Submit(c);
}

int RenderDrawLine(int x1, int y1, int x2, int y2) {
    Cmd c = Capture(Op::Line, nullptr);
    c.rect = SDL_Rect{x1, y1, x2, y2};
    return Submit(c);
}

int RenderDrawLinesF(const SDL_FPoint* pts, int count) {
    if (!pts || count <= 0) return -1;
    Cmd c = Capture(Op::LinesF, nullptr);
    c.count = count;
    return Submit(c, nullptr, nullptr, pts);
}

int RenderDrawPoint(int x, int y) {
    Cmd c = Capture(Op::Point, nullptr);
    c.rect = SDL_Rect{x, y, 0, 0};
    return Submit(c);
}

int RenderClear() {
    Cmd c = Capture(Op::Clear, nullptr);
    return Submit(c);
}

}  // namespace plat::detail

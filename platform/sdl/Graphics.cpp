// Images, off-screens and drawing through SDL_Renderer. Off-screens are
// render-target textures; the back buffer is the window (or, on the software
// canvas, a texture of the graph mode's size). Without a renderer (headless)
// images are known by their size only and every draw does nothing.
#include "platform/Graphics.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"
#include "platform/sdl/Retained.h"

namespace plat {

using detail::B;
using detail::CanDraw;
using detail::Mode;

namespace {

// Degrees per radian; DrawImage takes radians, while SDL rotates in degrees.
constexpr double kRadToDeg = 57.29577951308232;

// Owns one SDL texture. Every Image cut from the same file shares it, and it is destroyed when the
// last such Image is erased.
struct TextureRef {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;     // full texture size
    bool opaque = false;  // no alpha channel: "trans" draws need no blending
    // On the software renderer, a picture with large opaque or empty parts:
    // its opaque parts (copied without blending) and its partly transparent
    // parts (blended); the empty rest is skipped. Empty: drawn in one piece.
    std::vector<SDL_Rect> solidParts, blendParts;
    TextureRef(SDL_Texture* t, int tw, int th, bool op) : tex(t), w(tw), h(th), opaque(op) {}
    // TextureGone is told before the texture is destroyed, matching the TextureCreated call made
    // when it was built.
    ~TextureRef() {
        detail::TextureGone(tex);
        if (tex) SDL_DestroyTexture(tex);
    }
    // Copying is disabled because two copies would destroy the same texture twice.
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;
};

struct Image {
    std::shared_ptr<TextureRef> tex;  // null without a renderer
    // Without a renderer only this rectangle's size is known.
    SDL_Rect src{0, 0, 0, 0};         // this image's part of the texture
    bool screen = false;              // drawable off-screen
    bool alpha = true;                // off-screen keeps an alpha channel
    // Emptied by LoadPending before reading, so a failed load is not retried.
    std::string pending;              // deferred: the file to read at first use
};

struct GraphicsState {
    std::unordered_map<int, Image> images;
    int nextHandle = 1;
    // kBackBuffer, or the handle of an off-screen made by MakeScreen.
    int target = kBackBuffer;
    int blend = kBlendNone;
    // Opacity 0 to 255 for the alpha and add modes; see Opacity.
    int param = 255;
    // Per-channel tint, where 255 leaves a channel unchanged.
    Uint8 br = 255, bg = 255, bb = 255;
    bool clip = false;
    // Kept in target pixels; ApplyTarget applies it again after each change of target.
    SDL_Rect clipRect{0, 0, 0, 0};
    bool deferLoading = false;        // LoadGraph reads and decodes at first use
};

GraphicsState& G() {
    static GraphicsState g;
    return g;
}

// The handle's record as it is, a deferred picture not yet read.
Image* FindStored(int handle) {
    // Handle 0 is never issued, since numbering starts at 1.
    if (handle == 0) return nullptr;
    auto& g = G();
    auto it = g.images.find(handle);
    return it == g.images.end() ? nullptr : &it->second;
}

void LoadPending(Image& img);

// The handle's record, a deferred picture read and decoded first.
const Image* Find(int handle) {
    Image* img = FindStored(handle);
    // Any lookup through Find, including a size query, reads a deferred picture.
    if (img && !img->pending.empty()) LoadPending(*img);
    return img;
}

int AddImage(Image img) {
    auto& g = G();
    int h = g.nextHandle++;
    if (g.nextHandle <= 0) g.nextHandle = 1;
    g.images.emplace(h, std::move(img));
    return h;
}

// Reads the pixel size from a PNG or JPEG header without decoding the image.
bool HeaderImageSize(const unsigned char* d, std::size_t n, int* w, int* h) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // After the signature the first chunk must be IHDR, with width and height stored big-endian at
    // 16 and 20. A zero size or one above 65535 returns false, and the caller then decodes the
    // whole file.
    if (n >= 24 && std::memcmp(d, kPng, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        auto be32 = [](const unsigned char* p) {
            return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        };
        std::uint32_t pw = be32(d + 16), ph = be32(d + 20);
        if (pw == 0 || ph == 0 || pw > 65535 || ph > 65535) return false;
        *w = static_cast<int>(pw);
        *h = static_cast<int>(ph);
        return true;
    }
    // Walks the marker segments after the start marker. Extra 0xFF fill bytes are skipped, markers
    // without a length are stepped over, and every other marker has a 2-byte length that counts
    // itself.
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (d[i] != 0xFF) return false;
            unsigned char m = d[i + 1];
            if (m == 0xFF) {
                ++i;
                continue;
            }
            if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
                i += 2;
                continue;
            }
            std::size_t len = (std::size_t(d[i + 2]) << 8) | d[i + 3];
            if (len < 2) return false;
            // Frame markers run from C0 to CF without C4, C8 and CC. Their header holds length
            // (2), precision (1), height (2) and width (2), hence height at i + 5 and width at i +
            // 7.
            const bool sof = (m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof) {
                if (i + 9 > n) return false;
                int ph = (d[i + 5] << 8) | d[i + 6];
                int pw = (d[i + 7] << 8) | d[i + 8];
                if (pw <= 0 || ph <= 0) return false;
                *w = pw;
                *h = ph;
                return true;
            }
            // For example, a segment at i = 2 with length 16 puts the next marker at 20.
            i += 2 + len;
        }
    }
    return false;
}

// Whether every pixel of an ARGB8888 surface is fully opaque.
bool AllOpaque(SDL_Surface* s) {
    // Surfaces that need locking, such as RLE ones, are locked for direct pixel reads.
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            // In ARGB8888 read as a Uint32, alpha is the top byte.
            if ((row[x] >> 24) != 0xFF) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

// Cleared by SetSplitDraws to make DrawInParts never apply.
bool g_splitDraws = true;

bool SoftwareRenderer() {
    SDL_RendererInfo info{};
    return B().renderer && SDL_GetRendererInfo(B().renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// Cuts an ARGB8888 picture into rows of 16 x 16 tiles and each row into runs
// of tiles that are all opaque, all empty or mixed. Kept only when blending
// every pixel would cost clearly more than drawing the parts.
void SplitByAlpha(SDL_Surface* s, TextureRef* ref) {
    // The caller has already converted the picture to ARGB8888, so each pixel reads as one Uint32.
    constexpr int kTile = 16;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    std::vector<SDL_Rect> solid, blend;
    long long plainArea = 0;  // pixels that need no blending
    for (int ty = 0; ty < s->h; ty += kTile) {
        const int th = std::min(kTile, s->h - ty);
        // Kinds: -1 before the first tile, 0 empty, 1 opaque, 2 mixed.
        int runKind = -1, runStart = 0;
        // Emits the run [runStart, end) with the row's height; empty runs make no rectangle but,
        // like opaque ones, count as pixels needing no blending.
        auto close = [&](int end) {
            if (runKind < 0 || end <= runStart) return;
            const SDL_Rect r{runStart, ty, end - runStart, th};
            if (runKind == 1) solid.push_back(r);
            if (runKind == 2) blend.push_back(r);
            if (runKind != 2) plainArea += static_cast<long long>(r.w) * r.h;
        };
        for (int tx = 0; tx < s->w; tx += kTile) {
            const int tw = std::min(kTile, s->w - tx);
            bool anyOpaque = false, anyEmpty = false, anyPartial = false;
            for (int y = ty; y < ty + th; ++y) {
                const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
                for (int x = tx; x < tx + tw; ++x) {
                    const Uint32 a = row[x] >> 24;
                    anyOpaque |= a == 0xFF;
                    anyEmpty |= a == 0;
                    anyPartial |= a != 0 && a != 0xFF;
                }
            }
            // A tile is mixed if any pixel is partly transparent or if it holds both opaque and
            // empty pixels. Tiles O O E M M in a row give solid [0,32), skip [32,48) and blend
            // [48,80).
            const int kind = anyPartial || (anyOpaque && anyEmpty) ? 2 : anyOpaque ? 1 : 0;
            if (kind != runKind) {
                close(tx);
                runKind = kind;
                runStart = tx;
            }
        }
        close(s->w);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const long long area = static_cast<long long>(s->w) * s->h;
    const std::size_t pieces = solid.size() + blend.size();
    // Kept only when at least a quarter of the pixels need no blending, there are at most 96 parts
    // and the picture covers at least 64 x 64 pixels. For 128 x 128 that means at least 4096 plain
    // pixels.
    if (plainArea * 4 >= area && pieces <= 96 && area >= 64 * 64) {
        ref->solidParts = std::move(solid);
        ref->blendParts = std::move(blend);
    }
}

// Makes a texture of a decoded picture. Pictures without any transparent
// pixel become textures without alpha, which draw without blending.
std::shared_ptr<TextureRef> TextureFromSurface(SDL_Surface* s) {
    // ARGB8888 lets AllOpaque and SplitByAlpha read alpha as the top byte of each pixel.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        LogPrintf("graphics: cannot convert a picture: %s\n", SDL_GetError());
        return nullptr;
    }
    const bool opaque = AllOpaque(argb);
    SDL_Surface* use = argb;
    // An opaque picture becomes an RGB888 texture flagged opaque, so SdlBlend skips blending even
    // for trans draws.
    if (opaque) {
        use = SDL_ConvertSurfaceFormat(argb, SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(argb);
        if (!use) return nullptr;
    }
    // A static texture in the surface's own format, filled once from its pixels.
    SDL_Texture* t = SDL_CreateTexture(B().renderer, use->format->format, SDL_TEXTUREACCESS_STATIC, use->w, use->h);
    if (t && SDL_UpdateTexture(t, nullptr, use->pixels, use->pitch) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    // Ownership: for opaque pictures argb was freed above and use is freed here; otherwise use is
    // argb, freed on failure or after splitting.
    const int w = use->w, h = use->h;
    if (opaque) SDL_FreeSurface(use);
    if (!t) {
        LogPrintf("graphics: texture creation failed: %s\n", SDL_GetError());
        if (!opaque) SDL_FreeSurface(argb);
        return nullptr;
    }
    // Linear filtering smooths scaled and rotated draws.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    detail::TextureCreated(t);
    auto ref = std::make_shared<TextureRef>(t, w, h, opaque);
    // Splitting needs the ARGB surface, so it runs before argb is freed, and only for pictures
    // with transparency on the software renderer.
    if (!opaque && SoftwareRenderer()) SplitByAlpha(argb, ref.get());
    if (!opaque) SDL_FreeSurface(argb);
    return ref;
}

// Loads an image file's bytes into an Image covering the whole picture.
bool LoadImage(const void* data, std::size_t size, Image* out) {
    if (!data || size == 0) return false;
    // Without a renderer only the size is needed: the header is read, and the full decode is used
    // only when the header gives no size. tex stays null.
    if (!CanDraw()) {
        int w = 0, h = 0;
        if (!HeaderImageSize(static_cast<const unsigned char*>(data), size, &w, &h)) {
            SDL_Surface* s = detail::DecodeImage(data, size);
            if (!s) return false;
            w = s->w;
            h = s->h;
            SDL_FreeSurface(s);
        }
        out->src = SDL_Rect{0, 0, w, h};
        return true;
    }
    SDL_Surface* s = detail::DecodeImage(data, size);
    if (!s) return false;
    out->tex = TextureFromSurface(s);
    out->src = SDL_Rect{0, 0, s->w, s->h};
    SDL_FreeSurface(s);
    return out->tex != nullptr;
}

// A deferred picture that fails now keeps its handle and draws nothing.
void LoadPending(Image& img) {
    std::string path;
    // Swapping empties pending first, so a failure leaves the handle with a null texture and is
    // never retried.
    path.swap(img.pending);
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes) || !LoadImage(bytes.data(), bytes.size(), &img))
        LogPrintf("graphics: cannot load image: %s\n", path.c_str());
}

// A null render target in SDL means the window itself; the canvas mode draws into its own back
// buffer texture instead.
SDL_Texture* BackBufferTexture() { return B().mode == Mode::kCanvas ? B().canvasBack : nullptr; }

// Falls back to the graph mode's size when the target handle no longer exists.
void TargetSize(int* w, int* h) {
    auto& g = G();
    if (g.target != kBackBuffer) {
        if (const Image* img = Find(g.target)) {
            *w = img->src.w;
            *h = img->src.h;
            return;
        }
    }
    *w = B().graphW;
    *h = B().graphH;
}

void ApplyClip() {
    auto& g = G();
    if (!CanDraw()) return;
    if (g.clip) {
        SDL_RenderSetClipRect(B().renderer, &g.clipRect);
    } else {
        SDL_RenderSetClipRect(B().renderer, nullptr);
    }
}

int ApplyTarget() {
    auto& g = G();
    if (!CanDraw()) return 0;
    SDL_Texture* t = BackBufferTexture();
    if (g.target != kBackBuffer) {
        const Image* img = Find(g.target);
        // A target that vanished or has no texture falls back to the back buffer and changes the
        // stored target too.
        if (!img || !img->tex) {
            g.target = kBackBuffer;
        } else {
            t = img->tex->tex;
        }
    }
    if (SDL_SetRenderTarget(B().renderer, t) != 0) {
        LogPrintf("graphics: cannot set draw target: %s\n", SDL_GetError());
        return -1;
    }
    // The clip is applied again after every target switch.
    ApplyClip();
    return 0;
}

Uint8 Opacity() {
    auto& g = G();
    // Without blending, draws are fully opaque whatever the parameter says.
    if (g.blend == kBlendNone) return 255;
    return static_cast<Uint8>(std::clamp(g.param, 0, 255));
}

SDL_BlendMode SdlBlend(bool trans, bool opaque = false) {
    switch (G().blend) {
    case kBlendAlpha: return SDL_BLENDMODE_BLEND;
    case kBlendAdd: return SDL_BLENDMODE_ADD;
    case kBlendMul: return SDL_BLENDMODE_MOD;
    // Covers kBlendNone: trans draws blend unless the texture has no alpha, and other draws copy.
    default: return trans && !opaque ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    }
}

// False when the current state draws nothing at all.
bool Visible() {
    auto& g = G();
    // The alpha and add modes with parameter 0 change nothing; none and multiply always draw.
    return g.blend == kBlendNone || g.blend == kBlendMul || Opacity() > 0;
}

// Sets the texture's blend mode, opacity and tint for one draw.
void PrepareTexture(SDL_Texture* t, bool trans, bool opaque = false) {
    auto& g = G();
    SDL_SetTextureBlendMode(t, SdlBlend(trans, opaque));
    SDL_SetTextureColorMod(t, g.br, g.bg, g.bb);
    SDL_SetTextureAlphaMod(t, Opacity());
}

// Shape colour: tinted, with the current opacity.
SDL_Color ShapeColor(Color c) {
    auto& g = G();
    SDL_Color out;
    // For example, red 200 with tint 128 gives 200 * 128 / 255 = 100.
    out.r = static_cast<Uint8>(((c >> 16) & 255) * g.br / 255);
    out.g = static_cast<Uint8>(((c >> 8) & 255) * g.bg / 255);
    out.b = static_cast<Uint8>((c & 255) * g.bb / 255);
    out.a = Opacity();
    return out;
}

void PrepareShape(Color c) {
    SDL_Color col = ShapeColor(c);
    // Shapes pass trans false, so in kBlendNone they overwrite the target, alpha included.
    SDL_SetRenderDrawBlendMode(B().renderer, SdlBlend(false));
    SDL_SetRenderDrawColor(B().renderer, col.r, col.g, col.b, col.a);
}

// An unscaled blended draw of a split picture into an off-screen: its opaque
// parts are copied, its mixed parts blended, its empty parts skipped. The
// pixels are those of the draw in one piece (blending an opaque pixel copies
// it, an empty one leaves the target as it was). False when it does not apply.
bool DrawInParts(const Image& img, const SDL_FRect& dst, bool trans) {
    const TextureRef& ref = *img.tex;
    auto& g = G();
    if (!g_splitDraws || (ref.solidParts.empty() && ref.blendParts.empty())) return false;
    // Applies only to the whole picture drawn into an off-screen; the back buffer and pieces of a
    // sheet draw in one piece.
    if (g.target == kBackBuffer || img.src.x != 0 || img.src.y != 0 || img.src.w != ref.w || img.src.h != ref.h)
        return false;
    if (dst.w != static_cast<float>(img.src.w) || dst.h != static_cast<float>(img.src.h)) return false;
    // Only a plain blend at full opacity with no tint, where copying an opaque part gives the same
    // pixels as blending it.
    if (SdlBlend(trans, ref.opaque) != SDL_BLENDMODE_BLEND || Opacity() != 255 || g.br != 255 || g.bg != 255 ||
        g.bb != 255)
        return false;
    // The renderer places a draw at the truncated corner.
    const float x = static_cast<float>(static_cast<int>(dst.x));
    const float y = static_cast<float>(static_cast<int>(dst.y));
    SDL_Texture* t = ref.tex;
    auto draw = [&](const SDL_Rect& part) {
        const SDL_FRect to{x + part.x, y + part.y, static_cast<float>(part.w), static_cast<float>(part.h)};
        detail::RenderCopyF(t, &part, &to);
    };
    // These blend modes replace the ones PrepareTexture set; every later draw calls PrepareTexture
    // again first.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& part : ref.solidParts) draw(part);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    for (const SDL_Rect& part : ref.blendParts) draw(part);
    return true;
}

// Draws an image into dst (top-left corner and size), rotated by angle
// (radians) about center (relative to dst; null = the middle).
int DrawImage(int handle, const SDL_FRect& dstIn, double angle, const SDL_FPoint* center, bool trans, bool turn,
              bool vturn = false) {
    // Without a renderer an existing handle returns 0 without reading a deferred picture, since
    // FindStored does not load it.
    if (!CanDraw()) return FindStored(handle) ? 0 : -1;
    const Image* img = Find(handle);
    if (!img || !img->tex) return -1;
    if (!Visible()) return 0;
    SDL_FRect dst = dstIn;
    // A negative size moves the corner and mirrors instead; x 100 with width -40 becomes x 60,
    // width 40, turned.
    if (dst.w < 0) {
        dst.x += dst.w;
        dst.w = -dst.w;
        turn = !turn;
    }
    if (dst.h < 0) {
        dst.y += dst.h;
        dst.h = -dst.h;
        vturn = !vturn;
    }
    if (dst.w == 0 || dst.h == 0) return 0;
    SDL_Texture* t = img->tex->tex;
    PrepareTexture(t, trans, img->tex->opaque);
    int rc;
    // The split path is tried only for unrotated, unmirrored draws and falls back to one copy when
    // it does not apply.
    if (angle == 0.0 && !turn && !vturn && DrawInParts(*img, dst, trans)) return 0;
    if (angle == 0.0 && !turn && !vturn) {
        rc = detail::RenderCopyF(t, &img->src, &dst);
    } else {
        int flip = (turn ? SDL_FLIP_HORIZONTAL : 0) | (vturn ? SDL_FLIP_VERTICAL : 0);
        // SDL turns clockwise in degrees about center, relative to dst; a null center means the
        // middle.
        rc = detail::RenderCopyExF(t, &img->src, &dst, angle * kRadToDeg, center,
                               static_cast<SDL_RendererFlip>(flip));
    }
    return rc == 0 ? 0 : -1;
}

// Draws textured or plain triangles with the current blend mode, opacity and tint.
int DrawTriangles(const SDL_Vertex* v, int count, const int* indices, int indexCount, SDL_Texture* t, bool trans) {
    if (!Visible()) return 0;
    if (t) {
        SDL_SetTextureBlendMode(t, SdlBlend(trans));
        // Texture modulation is reset to 255, since callers put tint and opacity into the vertex
        // colours through Modulate or ShapeColor.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    } else {
        SDL_SetRenderDrawBlendMode(B().renderer, SdlBlend(trans));
    }
    return detail::RenderGeometry(t, v, count, indices, indexCount) == 0 ? 0 : -1;
}

SDL_Color Modulate(Uint8 r, Uint8 gg, Uint8 b, Uint8 a) {
    auto& g = G();
    // Alpha is scaled by the current opacity as well as tinted.
    return SDL_Color{static_cast<Uint8>(r * g.br / 255), static_cast<Uint8>(gg * g.bg / 255),
                     static_cast<Uint8>(b * g.bb / 255), static_cast<Uint8>(a * Opacity() / 255)};
}

// Reads an area of the current target as ARGB8888. Null on failure.
SDL_Surface* ReadArea(int x1, int y1, int x2, int y2) {
    int tw = 0, th = 0;
    TargetSize(&tw, &th);
    // Corners are ordered and clamped to the target, with x2 and y2 exclusive; on 640 x 480,
    // (600,-10)-(700,50) becomes (600,0)-(640,50), 40 x 50.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::clamp(x1, 0, tw);
    x2 = std::clamp(x2, 0, tw);
    y1 = std::clamp(y1, 0, th);
    y2 = std::clamp(y2, 0, th);
    if (x2 <= x1 || y2 <= y1) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, x2 - x1, y2 - y1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (!CanDraw()) {
        // Without a renderer the area reads as opaque black of the asked size.
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 255));
        return s;
    }
    SDL_Rect r{x1, y1, x2 - x1, y2 - y1};
    detail::BeforeReadTarget();
    if (SDL_RenderReadPixels(B().renderer, &r, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        LogPrintf("graphics: cannot read the screen: %s\n", SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

// Turns backslashes into slashes and makes the containing directory when stat finds nothing there;
// "shots\\a.png" becomes "shots/a.png" and makes "shots". Only that one level is made.
std::string PrepareSavePath(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    std::size_t slash = p.rfind('/');
    // slash > 0 skips a path like "/a.png", whose directory is the root.
    if (slash != std::string::npos && slash > 0) {
        std::string dir = p.substr(0, slash);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) ::mkdir(dir.c_str(), 0755);
    }
    return p;
}

}  // namespace

namespace detail {

SDL_Surface* DecodeImage(const void* data, std::size_t size) {
    // The size limit fits the int that SDL_RWFromConstMem takes; passing 1 to IMG_Load_RW closes
    // the stream on success and failure.
    if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    if (!s) LogPrintf("graphics: cannot decode image: %s\n", IMG_GetError());
    return s;
}

// Each start resets drawing to the back buffer with no blend, no tint and no clip.
void GraphicsStart() {
    auto& g = G();
    g.target = kBackBuffer;
    g.blend = kBlendNone;
    g.param = 255;
    g.br = g.bg = g.bb = 255;
    g.clip = false;
    if (B().mode == Mode::kCanvas) GraphicsResizeBackBuffer();
    ApplyTarget();
}

void GraphicsEnd() {
    auto& g = G();
    // The window becomes the target before the images are cleared, so the renderer never targets a
    // destroyed texture.
    if (B().renderer) SDL_SetRenderTarget(B().renderer, nullptr);
    g.images.clear();
    g.target = kBackBuffer;
    detail::TextureGone(B().canvasBack);
    if (B().canvasBack) SDL_DestroyTexture(B().canvasBack);
    B().canvasBack = nullptr;
}

void GraphicsResizeBackBuffer() {
    auto& b = B();
    if (b.mode != Mode::kCanvas || !b.renderer) return;
    int w = 0, h = 0;
    if (b.canvasBack) SDL_QueryTexture(b.canvasBack, nullptr, nullptr, &w, &h);
    // Kept as it is while it already matches the graph mode; otherwise it is rebuilt and its old
    // contents are lost.
    if (b.canvasBack && w == b.graphW && h == b.graphH) return;
    // The target is moved off the old back buffer before it is destroyed.
    SDL_SetRenderTarget(b.renderer, nullptr);
    detail::TextureGone(b.canvasBack);
    if (b.canvasBack) SDL_DestroyTexture(b.canvasBack);
    b.canvasBack = SDL_CreateTexture(b.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, b.graphW,
                                     b.graphH);
    if (!b.canvasBack) {
        LogPrintf("graphics: cannot create the canvas back buffer: %s\n", SDL_GetError());
        return;
    }
    SDL_SetTextureScaleMode(b.canvasBack, SDL_ScaleModeLinear);
    detail::TextureCreated(b.canvasBack);
    SDL_SetRenderTarget(b.renderer, b.canvasBack);
    SDL_SetRenderDrawBlendMode(b.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(b.renderer, 0, 0, 0, 255);
    SDL_RenderClear(b.renderer);
    // Restores the game's own target, which may be an off-screen.
    ApplyTarget();
}

int DrawTexture(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, bool trans) {
    if (!CanDraw() || !tex) return 0;
    if (!Visible()) return 0;
    PrepareTexture(tex, trans);
    return detail::RenderCopyF(tex, &src, &dst) == 0 ? 0 : -1;
}

int FillRect(const SDL_FRect& r, Uint8 red, Uint8 green, Uint8 blue) {
    if (!CanDraw() || !Visible()) return 0;
    PrepareShape(GetColor(red, green, blue));
    return detail::RenderFillRectF(&r) == 0 ? 0 : -1;
}

}  // namespace detail

// ---- Loading and creation ----

void SetDeferredImageLoading(bool on) { G().deferLoading = on; }

// Returns 0 on failure, since handles start at 1. In deferred mode only the file's existence is
// checked here.
int LoadGraph(const std::string& archivePath) {
    if (!detail::Started()) return 0;
    if (G().deferLoading) {
        if (!FileExistsAnywhere(archivePath)) {
            LogPrintf("graphics: image not found: %s\n", archivePath.c_str());
            return 0;
        }
        Image img;
        img.pending = archivePath;
        return AddImage(std::move(img));
    }
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(archivePath, &bytes)) {
        LogPrintf("graphics: image not found: %s\n", archivePath.c_str());
        return 0;
    }
    Image img;
    if (!LoadImage(bytes.data(), bytes.size(), &img)) {
        LogPrintf("graphics: cannot load image: %s\n", archivePath.c_str());
        return 0;
    }
    return AddImage(std::move(img));
}

int LoadGraphFromMemory(const void* data, std::size_t size) {
    if (!detail::Started()) return 0;
    Image img;
    if (!LoadImage(data, size, &img)) return 0;
    return AddImage(std::move(img));
}

int LoadDivGraph(const std::string& archivePath, int count, int xCount, int yCount, int w, int h, int* out) {
    if (!out || count <= 0) return -1;
    // Zeroed first, so every failure below leaves out filled with 0.
    std::fill(out, out + count, 0);
    if (!detail::Started() || xCount <= 0 || w <= 0 || h <= 0) return -1;
    // yCount only bounds count; 0 or less leaves the row count unchecked.
    if (yCount > 0 && count > xCount * yCount) return -1;
    std::vector<unsigned char> bytes;
    Image whole;
    if (!ReadFileBytes(archivePath, &bytes) || !LoadImage(bytes.data(), bytes.size(), &whole)) {
        LogPrintf("graphics: cannot load image: %s\n", archivePath.c_str());
        return -1;
    }
    // Rows round up; for count 10, xCount 4 and 32 x 32 pieces, rows is 3 and the picture needs
    // 128 x 96.
    const int rows = (count + xCount - 1) / xCount;
    if (std::min(count, xCount) * w > whole.src.w || rows * h > whole.src.h) {
        LogPrintf("graphics: %s is smaller than its %d pieces\n", archivePath.c_str(), count);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        Image piece;
        piece.tex = whole.tex;
        // Pieces go row by row over one shared texture; with xCount 4 and 32 x 32 pieces, piece 5
        // starts at (32, 32).
        piece.src = SDL_Rect{(i % xCount) * w, (i / xCount) * h, w, h};
        out[i] = AddImage(std::move(piece));
    }
    return 0;
}

int MakeScreen(int w, int h, bool withAlpha) {
    // Each side is limited to 16384 pixels.
    if (!detail::Started() || w <= 0 || h <= 0 || w > 16384 || h > 16384) return 0;
    Image img;
    img.screen = true;
    img.alpha = withAlpha;
    img.src = SDL_Rect{0, 0, w, h};
    if (CanDraw()) {
        SDL_Renderer* r = B().renderer;
        // An alpha off-screen is ARGB8888; without alpha it is RGB888 and flagged opaque.
        SDL_Texture* t = SDL_CreateTexture(r, withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_TARGET, w, h);
        if (!t) {
            LogPrintf("graphics: cannot create a %dx%d off-screen: %s\n", w, h, SDL_GetError());
            return 0;
        }
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        detail::TextureCreated(t);
        img.tex = std::make_shared<TextureRef>(t, w, h, !withAlpha);
        // The new texture is targeted only to clear it, to transparent or opaque black;
        // ApplyTarget then restores the game's target.
        SDL_SetRenderTarget(r, t);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, withAlpha ? 0 : 255);
        SDL_RenderClear(r);
        int handle = AddImage(std::move(img));
        ApplyTarget();
        return handle;
    }
    return AddImage(std::move(img));
}

int DeleteGraph(int handle) {
    auto& g = G();
    auto it = g.images.find(handle);
    if (it == g.images.end()) return -1;
    const bool wasTarget = g.target == handle;
    // Leaves the texture as target before erasing the record, since erasing can destroy the
    // texture when no piece still shares it.
    if (wasTarget && CanDraw()) SDL_SetRenderTarget(B().renderer, BackBufferTexture());
    g.images.erase(it);
    if (wasTarget) {
        g.target = kBackBuffer;
        g.clip = false;
        ApplyTarget();
    }
    return 0;
}

void DeleteAllGraphs() {
    auto& g = G();
    // The window or canvas becomes the target before every texture is released.
    if (CanDraw()) SDL_SetRenderTarget(B().renderer, BackBufferTexture());
    g.images.clear();
    g.target = kBackBuffer;
    g.clip = false;
    ApplyTarget();
}

int GetGraphSize(int handle, int* w, int* h) {
    const Image* img = Find(handle);
    if (!img) return -1;
    if (w) *w = img->src.w;
    if (h) *h = img->src.h;
    return 0;
}

int GraphCount() { return static_cast<int>(G().images.size()); }

// ---- Draw target and frame ----

int SetDrawScreen(int handle) {
    auto& g = G();
    if (handle != kBackBuffer) {
        const Image* img = Find(handle);
        // Only off-screens from MakeScreen can be targets; a deferred picture is read by Find
        // first.
        if (!img || !img->screen) return -1;
    }
    g.target = handle;
    g.clip = false;  // the draw area becomes the whole new target
    return ApplyTarget();
}

int GetDrawScreen() { return G().target; }

int ClearDrawScreen() {
    if (!detail::Started()) return -1;
    if (!CanDraw()) return 0;
    auto& g = G();
    bool transparent = false;
    if (g.target != kBackBuffer) {
        // Off-screens with alpha clear to transparent black; the back buffer and alpha-less
        // off-screens clear to opaque black.
        if (const Image* img = Find(g.target)) transparent = img->alpha;
    }
    SDL_Renderer* r = B().renderer;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, transparent ? 0 : 255);
    return detail::RenderClear() == 0 ? 0 : -1;
}

int ScreenFlip() {
    if (!detail::Started()) return -1;
    auto& b = B();
    // Only a real window presents; the canvas and headless modes return 0.
    if (b.mode != Mode::kWindow || !b.renderer) return 0;
    auto& g = G();
    if (detail::PresentSkippable()) return 0;  // the window already shows this frame
    // Presenting needs the window as target, and an off-screen target is restored afterwards.
    if (g.target != kBackBuffer) SDL_SetRenderTarget(b.renderer, nullptr);
    SDL_RenderPresent(b.renderer);
    detail::WindowPresented();
    if (g.target != kBackBuffer) ApplyTarget();
    return 0;
}

void SetSplitDraws(bool on) { g_splitDraws = on; }

int SetRetainedScreen(int handle, bool check) {
    detail::SetRetainedCheck(check);
    // Handle 0 clears the retained texture; an off-screen without a texture is accepted but sets
    // nothing.
    if (handle == 0) {
        detail::SetRetainedTexture(nullptr);
        return 0;
    }
    const Image* img = Find(handle);
    if (!img || !img->screen) return -1;
    if (img->tex) detail::SetRetainedTexture(img->tex->tex);
    return 0;
}

RedrawStats GetRedrawStats() {
    const detail::RetainedStats& s = detail::GetRetainedStats();
    RedrawStats out;
    out.frames = s.frames;
    out.whole = s.wholeFrames;
    out.partial = s.partialFrames;
    out.unchanged = s.unchangedFrames;
    out.broken = s.brokenFrames;
    out.drawnPixels = s.drawnPixels;
    out.skippedPresents = s.skippedPresents;
    out.mismatchFrames = s.mismatchFrames;
    out.mismatchPixels = s.mismatchPixels;
    return out;
}

namespace {

// The mean microseconds of clearing the window, copying picture (when given)
// over it and showing it. The first frame warms the renderer up and is not
// counted.
double MeasureFrames(int frames, SDL_Texture* picture) {
    SDL_Renderer* r = B().renderer;
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetClipRect(r, nullptr);
    long long total = 0;
    // Runs frames + 1 times and divides by frames.
    for (int i = 0; i <= frames; ++i) {
        const long long start = GetNowMicro();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        if (picture) SDL_RenderCopy(r, picture, nullptr, nullptr);
        SDL_RenderPresent(r);
        if (i > 0) total += GetNowMicro() - start;
    }
    // The measuring frames replaced what the window showed, so WindowStale is called and the
    // game's target restored.
    detail::WindowStale();
    ApplyTarget();
    return static_cast<double>(total) / frames;
}

}  // namespace

double MeasurePresentFloor(int frames) {
    auto& b = B();
    // Returns 0.0 outside a real window and for frames of 0 or less, which also keeps
    // MeasureFrames from dividing by zero.
    if (b.mode != Mode::kWindow || !b.renderer || frames <= 0) return 0.0;
    return MeasureFrames(frames, nullptr);
}

double MeasureCopyFloor(int frames) {
    auto& b = B();
    if (b.mode != Mode::kWindow || !b.renderer || frames <= 0) return 0.0;
    // A picture of the window's size, not one colour.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, b.graphW, b.graphH, 32, SDL_PIXELFORMAT_RGB888);
    if (!s) return 0.0;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        // Each pixel is derived from its coordinates, so the texture varies across the window.
        for (int x = 0; x < s->w; ++x) row[x] = static_cast<Uint32>((x * 7) ^ (y * 13)) * 2654435761u;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(b.renderer, s);
    SDL_FreeSurface(s);
    if (!t) return 0.0;
    // A plain copy, timing the copy without blending.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    const double us = MeasureFrames(frames, t);
    SDL_DestroyTexture(t);
    return us;
}

// ---- Drawing state ----

int SetDrawBlendMode(int mode, int param) {
    auto& g = G();
    // Only modes from kBlendNone to kBlendMul in value are accepted; the parameter is clamped, so
    // 300 becomes 255.
    if (mode < kBlendNone || mode > kBlendMul) return -1;
    g.blend = mode;
    g.param = std::clamp(param, 0, 255);
    return 0;
}

int SetDrawBright(int r, int gg, int b) {
    auto& g = G();
    g.br = static_cast<Uint8>(std::clamp(r, 0, 255));
    g.bg = static_cast<Uint8>(std::clamp(gg, 0, 255));
    g.bb = static_cast<Uint8>(std::clamp(b, 0, 255));
    return 0;
}

int SetDrawArea(int x1, int y1, int x2, int y2) {
    auto& g = G();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    g.clip = true;
    // Corners are ordered and x2, y2 are exclusive; the area lasts until SetDrawScreen,
    // ResetDrawArea or a deletion of the target clears it.
    g.clipRect = SDL_Rect{x1, y1, x2 - x1, y2 - y1};
    ApplyClip();
    return 0;
}

int ResetDrawArea() {
    G().clip = false;
    ApplyClip();
    return 0;
}

// ---- Images ----

int DrawGraph(int x, int y, int handle, bool trans) {
    return DrawGraphF(static_cast<float>(x), static_cast<float>(y), handle, trans);
}

int DrawGraphF(float x, float y, int handle, bool trans) {
    const Image* img = Find(handle);
    if (!img) return -1;
    // Drawn at the image's own size.
    SDL_FRect dst{x, y, static_cast<float>(img->src.w), static_cast<float>(img->src.h)};
    return DrawImage(handle, dst, 0.0, nullptr, trans, false);
}

int DrawTurnGraph(int x, int y, int handle, bool trans) {
    const Image* img = Find(handle);
    if (!img) return -1;
    SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(img->src.w),
                  static_cast<float>(img->src.h)};
    return DrawImage(handle, dst, 0.0, nullptr, trans, true);
}

int DrawRotaGraph(int x, int y, double scale, double angle, int handle, bool trans, bool turn) {
    return DrawRotaGraphF(static_cast<float>(x), static_cast<float>(y), scale, angle, handle, trans, turn);
}

int DrawRotaGraphF(float x, float y, double scale, double angle, int handle, bool trans, bool turn) {
    return DrawRotaGraph3F(x, y, scale, scale, angle, handle, trans, turn);
}

int DrawRotaGraph2(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans, bool turn) {
    const Image* img = Find(handle);
    if (!img) return -1;
    const float s = static_cast<float>(scale);
    // The pivot (cx, cy) in image pixels lands at (x, y). A 64 x 64 image with pivot (16,16) at
    // scale 2 drawn at (100,100) gets dst (68,68,128,128) and center (32,32).
    SDL_FRect dst{x - cx * s, y - cy * s, img->src.w * s, img->src.h * s};
    SDL_FPoint center{cx * s, cy * s};
    // With s = -1, dst becomes (x - cx, y - cy, w, h) and the image is mirrored on both axes, a
    // half turn about the pivot.
    if (s < 0) {  // a negative scale turns the image about the pivot
        dst = SDL_FRect{x + cx * s, y + cy * s, -img->src.w * s, -img->src.h * s};
        center = SDL_FPoint{-cx * s, -cy * s};
        return DrawImage(handle, dst, angle, &center, trans, !turn, true);
    }
    return DrawImage(handle, dst, angle, &center, trans, turn);
}

int DrawRotaGraph3(int x, int y, double scaleX, double scaleY, double angle, int handle, bool trans, bool turn) {
    return DrawRotaGraph3F(static_cast<float>(x), static_cast<float>(y), scaleX, scaleY, angle, handle, trans,
                           turn);
}

int DrawRotaGraph3F(float x, float y, double scaleX, double scaleY, double angle, int handle, bool trans,
                    bool turn) {
    const Image* img = Find(handle);
    if (!img) return -1;
    bool vturn = false;
    // Negative scales become mirroring; a 100 x 50 image at scaleX 2 centred on (320,240) gets dst
    // (220,215,200,100).
    if (scaleX < 0) {
        scaleX = -scaleX;
        turn = !turn;
    }
    if (scaleY < 0) {
        scaleY = -scaleY;
        vturn = true;
    }
    const float w = static_cast<float>(img->src.w * scaleX);
    const float h = static_cast<float>(img->src.h * scaleY);
    SDL_FRect dst{x - w / 2.0f, y - h / 2.0f, w, h};
    return DrawImage(handle, dst, angle, nullptr, trans, turn, vturn);
}

int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, bool trans) {
    // x2 below x1 gives a negative width, which DrawImage turns into a mirrored draw.
    SDL_FRect dst{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                  static_cast<float>(y2 - y1)};
    return DrawImage(handle, dst, 0.0, nullptr, trans, false);
}

int DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle, bool trans) {
    return DrawModiGraphF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                          static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3),
                          static_cast<float>(x4), static_cast<float>(y4), handle, trans);
}

int DrawModiGraphF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                   bool trans) {
    const Image* img = Find(handle);
    if (!img) return -1;
    // Without a renderer this returns 0; with a renderer an image without a texture returns -1.
    if (!CanDraw() || !img->tex) return CanDraw() ? -1 : 0;
    const TextureRef& t = *img->tex;
    // UVs come from the image's part of the full texture, so sheet pieces map correctly; a piece
    // at x 32, width 32 on a 128-wide texture spans u 0.25 to 0.5.
    const float u0 = static_cast<float>(img->src.x) / t.w;
    const float v0 = static_cast<float>(img->src.y) / t.h;
    const float u1 = static_cast<float>(img->src.x + img->src.w) / t.w;
    const float v1 = static_cast<float>(img->src.y + img->src.h) / t.h;
    const SDL_Color c = Modulate(255, 255, 255, 255);
    // Corners 1 to 4 take the image's top-left, top-right, bottom-right and bottom-left, split
    // into triangles 0-1-2 and 0-2-3.
    SDL_Vertex v[4] = {
        {{x1, y1}, c, {u0, v0}},
        {{x2, y2}, c, {u1, v0}},
        {{x3, y3}, c, {u1, v1}},
        {{x4, y4}, c, {u0, v1}},
    };
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    return DrawTriangles(v, 4, kIdx, 6, t.tex, trans);
}

int DrawRectGraph(int destX, int destY, int srcX, int srcY, int w, int h, int handle, bool trans, bool turn) {
    const Image* img = Find(handle);
    if (!img) return -1;
    if (!CanDraw()) return 0;
    if (!img->tex || w <= 0 || h <= 0) return -1;
    // Clip the source rectangle to the image, moving the destination along.
    int sx = srcX, sy = srcY, sw = w, sh = h, dx = destX, dy = destY;
    // A negative source start moves the destination by the same amount; srcX -10 with w 50 draws
    // 40 pixels from source x 0 at destX + 10.
    if (sx < 0) {
        dx -= sx;
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        sh += sy;
        sy = 0;
    }
    // Then clipped at the image's right and bottom edges, relative to its part of the texture.
    sw = std::min(sw, img->src.w - sx);
    sh = std::min(sh, img->src.h - sy);
    if (sw <= 0 || sh <= 0) return 0;
    if (!Visible()) return 0;
    SDL_Rect src{img->src.x + sx, img->src.y + sy, sw, sh};
    SDL_FRect dst{static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(sw), static_cast<float>(sh)};
    SDL_Texture* t = img->tex->tex;
    PrepareTexture(t, trans, img->tex->opaque);
    int rc = turn ? detail::RenderCopyExF(t, &src, &dst, 0.0, nullptr, SDL_FLIP_HORIZONTAL)
                  : detail::RenderCopyF(t, &src, &dst);
    return rc == 0 ? 0 : -1;
}

int DrawPolygon(const std::vector<Vertex>& vertices, int handle, bool trans) {
    // The vertices must form whole triangles, three per triangle.
    if (vertices.empty() || vertices.size() % 3 != 0) return -1;
    const Image* img = nullptr;
    if (handle != 0) {
        img = Find(handle);
        if (!img) return -1;
    }
    if (!CanDraw()) return 0;
    SDL_Texture* tex = nullptr;
    float u0 = 0, v0 = 0, us = 1, vs = 1;
    if (img) {
        if (!img->tex) return -1;
        const TextureRef& t = *img->tex;
        tex = t.tex;
        u0 = static_cast<float>(img->src.x) / t.w;
        v0 = static_cast<float>(img->src.y) / t.h;
        us = static_cast<float>(img->src.w) / t.w;
        vs = static_cast<float>(img->src.h) / t.h;
    }
    std::vector<SDL_Vertex> v(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& s = vertices[i];
        v[i].position = SDL_FPoint{s.x, s.y};
        v[i].color = Modulate(s.r, s.g, s.b, s.a);
        // A vertex's u and v run from 0 to 1 across the image and are mapped into its part of the
        // texture.
        v[i].tex_coord = SDL_FPoint{u0 + s.u * us, v0 + s.v * vs};
    }
    // Untextured polygons always blend, so vertex alpha applies even in kBlendNone.
    return DrawTriangles(v.data(), static_cast<int>(v.size()), nullptr, 0, tex, trans || !tex);
}

// ---- Shapes ----

int DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) {
    if (!CanDraw() || !Visible()) return 0;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // x2 and y2 are exclusive: (10,10)-(20,15) covers 10 x 5 pixels, and a zero side draws
    // nothing.
    if (x1 == x2 || y1 == y2) return 0;
    PrepareShape(color);
    SDL_Rect r{x1, y1, x2 - x1, y2 - y1};
    int rc = fill ? detail::RenderFillRect(&r) : detail::RenderDrawRect(&r);
    return rc == 0 ? 0 : -1;
}

int DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) {
    if (!CanDraw() || !Visible()) return 0;
    if (thickness <= 1) {
        PrepareShape(color);
        return detail::RenderDrawLine(x1, y1, x2, y2) == 0 ? 0 : -1;
    }
    const float dx = static_cast<float>(x2 - x1), dy = static_cast<float>(y2 - y1);
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0.0f) return 0;
    // The unit normal scaled to half the thickness; for (0,0)-(10,0) at thickness 4 it is (0,2),
    // giving the corners (0,2), (10,2), (10,-2) and (0,-2).
    const float nx = -dy / len * thickness / 2.0f, ny = dx / len * thickness / 2.0f;
    const SDL_Color c = ShapeColor(color);
    SDL_Vertex v[4] = {
        {{x1 + nx, y1 + ny}, c, {0, 0}},
        {{x2 + nx, y2 + ny}, c, {0, 0}},
        {{x2 - nx, y2 - ny}, c, {0, 0}},
        {{x1 - nx, y1 - ny}, c, {0, 0}},
    };
    static const int kIdx[6] = {0, 1, 2, 0, 2, 3};
    return DrawTriangles(v, 4, kIdx, 6, nullptr, false);
}

int DrawCircle(int x, int y, int r, Color color, bool fill) {
    if (!CanDraw() || !Visible() || r < 0) return 0;
    // Segments are 2r clamped to 12..180; r 3 gives 12, r 50 gives 100 and r 200 gives 180.
    const int segments = std::clamp(r * 2, 12, 180);
    // A filled circle covers the pixels whose centres lie within r + 0.5.
    const float cx = static_cast<float>(x) + (fill ? 0.5f : 0.0f);
    const float cy = static_cast<float>(y) + (fill ? 0.5f : 0.0f);
    const float rad = fill ? static_cast<float>(r) + 0.5f : static_cast<float>(r);
    if (fill) {
        const SDL_Color c = ShapeColor(color);
        std::vector<SDL_Vertex> v;
        v.reserve(static_cast<std::size_t>(segments) * 3);
        for (int i = 0; i < segments; ++i) {
            // A fan: each segment is one triangle from the centre to two neighbouring rim points.
            const double a0 = 2.0 * M_PI * i / segments, a1 = 2.0 * M_PI * (i + 1) / segments;
            v.push_back({{cx, cy}, c, {0, 0}});
            v.push_back({{cx + rad * static_cast<float>(std::cos(a0)), cy + rad * static_cast<float>(std::sin(a0))},
                         c,
                         {0, 0}});
            v.push_back({{cx + rad * static_cast<float>(std::cos(a1)), cy + rad * static_cast<float>(std::sin(a1))},
                         c,
                         {0, 0}});
        }
        return DrawTriangles(v.data(), static_cast<int>(v.size()), nullptr, 0, nullptr, false);
    }
    // segments + 1 points, so the last point returns to the first and the outline closes.
    std::vector<SDL_FPoint> pts(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double a = 2.0 * M_PI * i / segments;
        pts[static_cast<std::size_t>(i)] =
            SDL_FPoint{cx + rad * static_cast<float>(std::cos(a)), cy + rad * static_cast<float>(std::sin(a))};
    }
    PrepareShape(color);
    return detail::RenderDrawLinesF(pts.data(), static_cast<int>(pts.size())) == 0 ? 0 : -1;
}

int DrawPixel(int x, int y, Color color) {
    if (!CanDraw() || !Visible()) return 0;
    PrepareShape(color);
    return detail::RenderDrawPoint(x, y) == 0 ? 0 : -1;
}

// ---- Saving and reading back ----

int SaveDrawScreenToPNG(int x1, int y1, int x2, int y2, const std::string& path, bool withAlpha) {
    if (!detail::Started()) return -1;
    SDL_Surface* s = ReadArea(x1, y1, x2, y2);
    if (!s) return -1;
    SDL_Surface* out = s;
    if (!withAlpha) {
        // Without alpha the picture is saved as RGB24, which drops the alpha channel.
        out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(s);
        if (!out) return -1;
    }
    const std::string file = PrepareSavePath(path);
    int rc = IMG_SavePNG(out, file.c_str());
    SDL_FreeSurface(out);
    if (rc != 0) {
        LogPrintf("graphics: cannot save %s: %s\n", file.c_str(), IMG_GetError());
        return -1;
    }
    return 0;
}

int SaveDrawScreenToJPEG(int x1, int y1, int x2, int y2, const std::string& path, int quality, bool progressive) {
    if (!detail::Started()) return -1;
    SDL_Surface* s = ReadArea(x1, y1, x2, y2);
    if (!s) return -1;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(s);
    if (!rgb) return -1;
    const std::string file = PrepareSavePath(path);
    // Quality is clamped to 0..100.
    int rc = IMG_SaveJPG(rgb, file.c_str(), std::clamp(quality, 0, 100));
    SDL_FreeSurface(rgb);
    if (rc != 0) {
        LogPrintf("graphics: cannot save %s: %s\n", file.c_str(), IMG_GetError());
        return -1;
    }
    return 0;
}

Color GetPixel(int x, int y) {
    if (!CanDraw()) return 0;
    int tw = 0, th = 0;
    TargetSize(&tw, &th);
    // Points outside the target read as 0, black.
    if (x < 0 || y < 0 || x >= tw || y >= th) return 0;
    Uint32 px = 0;
    SDL_Rect r{x, y, 1, 1};
    detail::BeforeReadTarget();
    if (SDL_RenderReadPixels(B().renderer, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return 0;
    // Alpha is masked off, leaving 0xRRGGBB.
    return px & 0xFFFFFFu;
}

Color GetPixelAlpha(int x, int y, int* alpha) {
    // Set to 0 first, so every early return reports alpha 0.
    if (alpha) *alpha = 0;
    if (!CanDraw()) return 0;
    int tw = 0, th = 0;
    TargetSize(&tw, &th);
    if (x < 0 || y < 0 || x >= tw || y >= th) return 0;
    Uint32 px = 0;
    SDL_Rect r{x, y, 1, 1};
    detail::BeforeReadTarget();
    if (SDL_RenderReadPixels(B().renderer, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return 0;
    if (alpha) *alpha = static_cast<int>(px >> 24);
    return px & 0xFFFFFFu;
}

}  // namespace plat

// Library lifecycle, the window and the message pump.
#include "platform/Window.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"
#include "platform/sdl/Retained.h"

namespace plat {

namespace detail {

// Function-local static: the single Backend is built on the first call. Every file of the platform
// layer therefore shares one window, renderer, mode and graph size, with no dependency on the
// order in which translation units are initialised.
Backend& B() {
    static Backend b;
    return b;
}

// Dialogs count as disabled only when the variable is set to a non-empty value other than "0". So
// "1" or "yes" disable them, while unset, "" or "0" keep them. The variable is read again on every
// call.
bool DialogsDisabled() {
    const char* v = std::getenv("VELLMORA_NO_DIALOGS");
    return v && *v && std::string(v) != "0";
}

}  // namespace detail

using detail::B;
using detail::Mode;

namespace {

// Kept outside the backend so that a title given before the window exists is used when
// CreateWindowAndRenderer builds it.
std::string g_title = "Vellmora PC";
// Set by SetGraphMode and never cleared. Once it is true, Init no longer overwrites graphW/graphH
// with the options' size, so a graph mode chosen before Init wins.
bool g_graphModeSet = false;

// The real window size for the graph mode: graph mode times the extension
// rate, shrunk (keeping the aspect) to the usable desktop area.
void ApplyWindowSize() {
    auto& b = B();
    if (!b.window) return;
    // The logical size lets the renderer scale graph-mode coordinates to whatever size the window
    // ends up with. This is set in fullscreen too, before the windowed check returns.
    if (b.renderer) SDL_RenderSetLogicalSize(b.renderer, b.graphW, b.graphH);
    detail::WindowStale();
    // A fullscreen-desktop window keeps the desktop size, so only windowed mode is resized.
    if (!b.windowed) return;
    // For example, a 640x480 graph mode at rate 1.5 gives 960x720.
    int w = std::max(1, static_cast<int>(b.graphW * b.extendRate));
    int h = std::max(1, static_cast<int>(b.graphH * b.extendRate));
    int display = SDL_GetWindowDisplayIndex(b.window);
    SDL_Rect usable;
    // When the display or its usable bounds cannot be read, the unshrunk size is kept.
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the window frame.
        const int maxW = std::max(320, usable.w - 16);
        const int maxH = std::max(200, usable.h - 48);
        // One factor, the smaller ratio, scales both sides so the aspect is kept. For example,
        // 1280x960 against maxW 1008 and maxH 680 gives f = 680/960 ≈ 0.708: the width becomes 906
        // and the height about 680.
        if (w > maxW || h > maxH) {
            const double f = std::min(static_cast<double>(maxW) / w, static_cast<double>(maxH) / h);
            w = std::max(1, static_cast<int>(w * f));
            h = std::max(1, static_cast<int>(h * f));
        }
    }
    int cw = 0, ch = 0;
    SDL_GetWindowSize(b.window, &cw, &ch);
    // The window is resized and recentred only when its size differs, so repeated calls do not
    // move a window whose size already matches.
    if (cw != w || ch != h) {
        SDL_SetWindowSize(b.window, w, h);
        if (display >= 0) SDL_SetWindowPosition(b.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                                SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

// The renderer asked for by VELLMORA_RENDERER: "software", "accelerated", or
// (unset, "auto") the accelerated one unless its OpenGL driver rasterises on
// the processor.
enum class RendererWish { kAuto, kSoftware, kAccelerated };

// Unset and "auto" both give kAuto, and "opengl" is accepted as a synonym for accelerated. Any
// other text is logged and treated as auto. Matching is case-sensitive.
RendererWish WishedRenderer() {
    const char* v = std::getenv("VELLMORA_RENDERER");
    const std::string w = v ? v : "";
    if (w == "software") return RendererWish::kSoftware;
    if (w == "accelerated" || w == "opengl") return RendererWish::kAccelerated;
    if (!w.empty() && w != "auto") LogPrintf("platform: unknown VELLMORA_RENDERER \"%s\", using auto\n", w.c_str());
    return RendererWish::kAuto;
}

// Whether the renderer is OpenGL on a driver that rasterises on the
// processor (Mesa's llvmpipe, softpipe, swrast).
bool OnSoftwareRasteriser(SDL_Renderer* r) {
    // Every failure along the way answers false, which keeps the accelerated renderer: no renderer
    // info, a renderer that is not OpenGL, no glGetString, or a null string.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return false;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;  // opengl, opengles2
    using GetStringFn = const unsigned char* (*)(unsigned int);
    // glGetString is looked up at run time through SDL's loader rather than called directly.
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* text = getString(0x1F01);  // GL_RENDERER
    if (!text) return false;
    std::string name(reinterpret_cast<const char*>(text));
    LogPrintf("platform: OpenGL driver %s\n", name.c_str());
    // The name is lowered so the search below ignores case; for example "LLVMpipe" matches
    // "llvmpipe".
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

SDL_Renderer* CreateSoftwareRenderer(SDL_Window* w) {
    // The finished frame goes straight to the window system; left to itself
    // SDL may show it through an OpenGL texture, a second pass on a
    // processor-rasterised driver.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

// On a processor-rasterised OpenGL driver SDL's own software renderer draws
// the game's frames faster (fewer passes over the pixels, no texture
// uploads through the driver): it takes over, when it can be had.
void PreferSoftwareOnSoftRasteriser() {
    auto& b = B();
    // The old renderer is destroyed before a new one is made, because SDL refuses a second
    // renderer on the same window.
    if (!OnSoftwareRasteriser(b.renderer)) return;
    SDL_DestroyRenderer(b.renderer);
    b.renderer = CreateSoftwareRenderer(b.window);
    // If the software renderer cannot be made, the accelerated one is tried again. Should that
    // fail too, b.renderer stays null and CreateWindowAndRenderer reports failure.
    if (!b.renderer) b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
}

// Returns 0 or -1. On -1, Init calls End, which destroys any window made here.
int CreateWindowAndRenderer(const InitOptions& opt) {
    auto& b = B();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogPrintf("platform: video start failed: %s\n", SDL_GetError());
        return -1;
    }
    // The window is created hidden so that it is sized and centred before it is first shown.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!b.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The initial size is the bare graph size; ApplyWindowSize below applies the extension rate
    // and the desktop limit.
    b.window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, b.graphW,
                                b.graphH, flags);
    if (!b.window) {
        LogPrintf("platform: window creation failed: %s\n", SDL_GetError());
        return -1;
    }
    const RendererWish wish = WishedRenderer();
    // An explicit software wish skips the accelerated attempt entirely.
    if (wish != RendererWish::kSoftware) {
        b.renderer = SDL_CreateRenderer(b.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!b.renderer) LogPrintf("platform: accelerated renderer unavailable (%s), using software\n", SDL_GetError());
    }
    if (!b.renderer) b.renderer = CreateSoftwareRenderer(b.window);
    // Only the auto wish checks for a processor rasteriser, so "accelerated" keeps the OpenGL
    // renderer even on such a driver.
    if (b.renderer && wish == RendererWish::kAuto) PreferSoftwareOnSoftRasteriser();
    if (!b.renderer) {
        LogPrintf("platform: renderer creation failed: %s\n", SDL_GetError());
        return -1;
    }
    ApplyWindowSize();
    SDL_ShowWindow(b.window);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(b.renderer, &info) == 0) LogPrintf("platform: renderer %s\n", info.name);
    // A failure to load the icon is ignored; the window still opens.
    if (!opt.iconPath.empty()) SetWindowIconFromFile(opt.iconPath);
    b.active = true;
    return 0;
}

int CreateCanvas() {
    auto& b = B();
    // A 1x1 ARGB surface only gives SDL's software renderer a target to bind; canvas mode calls
    // GraphicsResizeBackBuffer when the graph mode changes.
    b.canvasSurface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!b.canvasSurface) return -1;
    b.renderer = SDL_CreateSoftwareRenderer(b.canvasSurface);
    if (!b.renderer) {
        LogPrintf("platform: software canvas failed: %s\n", SDL_GetError());
        return -1;
    }
    return 0;
}

}  // namespace

// When already started, the call returns 0 without applying the new options. Otherwise the start
// order is: SDL core, image and font libraries, the mode's renderer, then graphics, sound, input
// and system services. Any failure runs End and returns -1.
int Init(const InitOptions& opt) {
    auto& b = B();
    if (b.mode != Mode::kNone) return 0;
    GetNowCount();  // anchors the millisecond counter
    if (!g_graphModeSet) {
        b.graphW = std::max(1, opt.width);
        b.graphH = std::max(1, opt.height);
    }
    if (!opt.title.empty()) g_title = opt.title;
    b.closeRequested = false;
    b.windowGone = false;
    b.active = true;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL_Init(0) starts only the core; the video subsystem is started later, and only in window
    // mode, so headless and canvas runs need no display.
    if (SDL_Init(0) != 0) {
        LogPrintf("platform: SDL start failed: %s\n", SDL_GetError());
        return -1;
    }
    b.sdlStarted = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
        LogPrintf("platform: font engine start failed: %s\n", TTF_GetError());
        // End does the cleanup even though mode is still kNone, because sdlStarted is already set.
        End();
        return -1;
    }
    b.ttfStarted = true;

    int rc = 0;
    if (opt.softwareCanvas) {
        b.mode = Mode::kCanvas;
        rc = CreateCanvas();
    } else if (opt.headless) {
        b.mode = Mode::kHeadless;
    } else {
        b.mode = Mode::kWindow;
        rc = CreateWindowAndRenderer(opt);
    }
    if (rc != 0) {
        End();
        return -1;
    }
    // The graphics, sound and input services are started only after the mode's renderer (or its
    // absence) is settled.
    detail::GraphicsStart();
    if (b.mode == Mode::kWindow) {
        // Sound is started only in window mode, and a missing device is not fatal.
        if (detail::SoundStart() != 0) LogPrintf("platform: no audio device, sounds are silent\n");
    }
    detail::InputStart();
    detail::InstallSystemBackend(b.mode == Mode::kWindow);
    return 0;
}

// Returns at once when nothing was started, so a second call does nothing. Services are shut down
// before the renderer and window they use are destroyed, and the libraries are quit last.
void End() {
    auto& b = B();
    if (b.mode == Mode::kNone && !b.sdlStarted) return;
    detail::TextInputEnd();
    detail::FontEnd();
    detail::SoundEnd();
    detail::GraphicsEnd();
    detail::InputEnd();
    if (b.renderer) SDL_DestroyRenderer(b.renderer);
    b.renderer = nullptr;
    if (b.canvasSurface) SDL_FreeSurface(b.canvasSurface);
    b.canvasSurface = nullptr;
    if (b.window) SDL_DestroyWindow(b.window);
    b.window = nullptr;
    if (b.ttfStarted) TTF_Quit();
    b.ttfStarted = false;
    if (b.sdlStarted) {
        IMG_Quit();
        SDL_Quit();
    }
    b.sdlStarted = false;
    b.mode = Mode::kNone;
    // windowGone stays true after End, so ProcessMessage answers false until the next Init clears
    // it.
    b.windowGone = true;
    detail::InstallSystemBackend(false);
}

// Both window-less modes count as headless.
bool Headless() { return B().mode == Mode::kHeadless || B().mode == Mode::kCanvas; }
bool SoftwareCanvas() { return B().mode == Mode::kCanvas; }
bool Started() { return B().mode != Mode::kNone; }

void SetWindowTitle(const std::string& utf8) {
    g_title = utf8;
    if (B().window) SDL_SetWindowTitle(B().window, utf8.c_str());
}

// Returns -1 when the file cannot be read or decoded. Without a window (headless, canvas, or
// before Init) the file is still read, but the call returns 0 without decoding it.
int SetWindowIconFromFile(const std::string& archivePath) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(archivePath, &bytes)) return -1;
    if (!B().window) return 0;
    SDL_Surface* s = detail::DecodeImage(bytes.data(), bytes.size());
    if (!s) return -1;
    SDL_SetWindowIcon(B().window, s);
    SDL_FreeSurface(s);
    return 0;
}

int SetGraphMode(int width, int height, int bits, int hz) {
    // Each side must be 1..16384; a rejected size leaves all state untouched.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
    auto& b = B();
    g_graphModeSet = true;
    b.graphW = width;
    b.graphH = height;
    if (b.mode == Mode::kWindow) ApplyWindowSize();
    if (b.mode == Mode::kCanvas) detail::GraphicsResizeBackBuffer();
    return 0;
}

// Reports the graph-mode size, not the window's real pixel size.
void GetWindowClientSize(int* w, int* h) {
    if (w) *w = B().graphW;
    if (h) *h = B().graphH;
}

// The setting is remembered even without a window, and CreateWindowAndRenderer later picks the
// fullscreen flag from it.
int SetWindowed(bool windowed) {
    auto& b = B();
    b.windowed = windowed;
    if (!b.window) return 0;
    if (SDL_SetWindowFullscreen(b.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        LogPrintf("platform: cannot switch screen mode: %s\n", SDL_GetError());
        return -1;
    }
    ApplyWindowSize();
    return 0;
}

bool IsWindowed() { return B().windowed; }

void SetWindowSizeExtendRate(double rate) {
    // Written as !(rate > 0.0) so that NaN is rejected as well. Out-of-range rates are ignored
    // without any message.
    if (!(rate > 0.0) || rate > 16.0) return;
    B().extendRate = rate;
    ApplyWindowSize();
}

double GetWindowSizeExtendRate() { return B().extendRate; }

// Returns false when not started or after End. In every mode it runs the frame poll first, but
// only window mode pumps SDL events. Each event is handled here and then also passed to input and
// text input.
bool ProcessMessage() {
    auto& b = B();
    if (b.mode == Mode::kNone || b.windowGone) return false;
    RunFramePoll();
    if (b.mode != Mode::kWindow) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // A close only raises a flag, which the caller reads once with TakeCloseRequest.
            b.closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) b.closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) b.active = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) b.active = false;
            detail::WindowStale();  // exposed, resized, shown: show the frame again
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            detail::WindowStale();
            // The renderer may have dropped its textures, so retained resources are told they are
            // lost.
            detail::RetainedLost();
            break;
        default:
            break;
        }
        detail::InputHandleEvent(e);
        detail::TextInputHandleEvent(e);
    }
    return !b.windowGone;
}

// Read-and-clear: each close request is reported only once.
bool TakeCloseRequest() {
    bool r = B().closeRequested;
    B().closeRequested = false;
    return r;
}

bool WindowActive() { return B().active; }

}  // namespace plat

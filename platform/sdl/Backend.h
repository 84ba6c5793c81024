#pragma once
// Internal state shared by the SDL backend's files. Not for the game: only
// platform/sdl/*.cpp include this.
#include <SDL.h>

#include <string>

namespace plat::detail {

enum class Mode {
    kNone,      // not started
    kWindow,    // a real window with a hardware or software renderer
    kHeadless,  // nothing real: draws are no-ops, images known by size only
    kCanvas,    // no window, but a software renderer draws into off-screens
};

struct Backend {
    Mode mode = Mode::kNone;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;   // null when headless
    SDL_Surface* canvasSurface = nullptr;  // the software renderer's own surface (canvas mode)
    SDL_Texture* canvasBack = nullptr;  // the back buffer of the canvas mode
    bool sdlStarted = false;
    bool ttfStarted = false;
    bool audioOpen = false;
    bool controllerStarted = false;

    // Graph mode (what the game asked for) and window facts.
    int graphW = 1024;
    int graphH = 600;
    bool windowed = true;
    double extendRate = 1.0;
    bool closeRequested = false;
    bool active = true;
    bool windowGone = false;

};

Backend& B();
inline bool Started() { return B().mode != Mode::kNone; }
inline bool CanDraw() { return B().renderer != nullptr; }

// Per-file hooks called by the window's lifecycle and message pump.
void GraphicsStart();
void GraphicsEnd();
void GraphicsResizeBackBuffer();        // the graph mode changed (canvas mode)
void FontEnd();
int SoundStart();                       // opens the audio device; -1 = stay silent
void SoundEnd();
void InputStart();
void InputEnd();
void InputHandleEvent(const SDL_Event& e);
void TextInputHandleEvent(const SDL_Event& e);
void TextInputEnd();

// Drawing helpers shared with the fonts and the text input.
// Draws src of tex into dst with the current blend mode, opacity and tint.
int DrawTexture(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, bool trans);
// Fills a rectangle with the current blend mode and opacity.
int FillRect(const SDL_FRect& r, Uint8 red, Uint8 green, Uint8 blue);

// Decodes an image file from memory into a surface (owned by the caller).
SDL_Surface* DecodeImage(const void* data, std::size_t size);

// Environment switch that turns every modal box into a log line.
bool DialogsDisabled();

// Routes the clipboard, boxes and web pages to the window system (or back to
// the core's in-memory clipboard and standard error).
void InstallSystemBackend(bool on);

}  // namespace plat::detail

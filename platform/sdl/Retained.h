#pragma once
// The retained screen: one off-screen (the game's frame) whose draws are kept
// as a list instead of being drawn at once. When the frame is finished (the
// off-screen is shown, read or drawn elsewhere) the list is compared with the
// last frame's, and only the areas where a draw changed, appeared or went away
// are drawn again, every draw of the list clipped to them. A pixel outside
// those areas is covered by the same draws, in the same order, of the same
// pictures as before, so it keeps its value.
//
// Every SDL draw of the backend goes through the Render* functions below.
// They take the renderer state as it is set (texture modulation, draw colour
// and blend mode, clip) and either keep it in the list or draw at once.
//
// A picture's content is part of what a draw compares: each texture has a
// version that changes when the texture is created, drawn into, updated or
// destroyed. A texture that a kept draw uses must keep its content until the
// frame is finished; when it changes before, the kept draws are drawn at once
// and the frame is drawn whole (the next one too).
#include <SDL.h>

namespace plat::detail {

// The off-screen texture whose draws are kept (null: none, every draw at once).
void SetRetainedTexture(SDL_Texture* tex);
SDL_Texture* RetainedTexture();
// Draws what the frame kept, where it changed. Nothing when nothing is kept.
void CommitRetained();
// Texture lifecycle: call after creating, before changing its pixels by other
// means than the Render* functions (update, read into), and before destroying.
void TextureCreated(SDL_Texture* tex);
void TextureWillChange(SDL_Texture* tex);
void TextureGone(SDL_Texture* tex);
// Before reading pixels of the current target.
void BeforeReadTarget();
// The window: true when this frame drew nothing into it and only skipped
// copying the unchanged retained screen (showing it again would change
// nothing); after showing it; when the window system may have lost it
// (exposed, resized, shown something else).
bool PresentSkippable();
void WindowPresented();
void WindowStale();
// The renderer lost the off-screens' pixels: the next frame is drawn whole.
void RetainedLost();

// The renderer calls, kept or drawn.
int RenderCopyF(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst);
int RenderCopyExF(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst, double angle, const SDL_FPoint* center,
                  SDL_RendererFlip flip);
int RenderGeometry(SDL_Texture* t, const SDL_Vertex* v, int count, const int* indices, int indexCount);
int RenderFillRectF(const SDL_FRect* r);
int RenderFillRect(const SDL_Rect* r);
int RenderDrawRect(const SDL_Rect* r);
int RenderDrawLine(int x1, int y1, int x2, int y2);
int RenderDrawLinesF(const SDL_FPoint* pts, int count);
int RenderDrawPoint(int x, int y);
int RenderClear();

// What the last committed frames did (tests and --stats).
struct RetainedStats {
    long long frames = 0;         // commits with draws
    long long wholeFrames = 0;    // drawn whole (first, after a change of picture, large change)
    long long partialFrames = 0;  // drawn only where changed
    long long unchangedFrames = 0;
    long long brokenFrames = 0;   // drawn at once because a picture changed within the frame
    long long drawnPixels = 0;    // pixels of the areas drawn again
    long long skippedPresents = 0; // frames not shown again: nothing changed
    long long mismatchFrames = 0; // checking: frames whose pixels differ from the frame drawn whole
    long long mismatchPixels = 0;
};
// Checking (tests): every frame is also drawn whole into a second off-screen
// and the pixels compared.
void SetRetainedCheck(bool on);
RetainedStats& GetRetainedStats();

}  // namespace plat::detail

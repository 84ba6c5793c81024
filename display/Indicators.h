#pragma once
// Small overlay indicators: the connection mark shown while the game waits
// for another machine or the matching service, and the hint text drawn at the
// mouse.
#include <functional>
#include <string>

#include "display/DisplayObject.h"

// Depths on the overlay root.
constexpr int kConnectingDepth = 9800;
constexpr int kHintDepth = 7900;

// A rotating mark at (889, 11) and a pulsing plate at (959, 9), timed by
// the global frame counter; under them, right-aligned, the caption of what
// is being waited for ("サーバにログイン中です...") when there is one.
class UConnecting : public CDisplayObject {
public:
    explicit UConnecting(std::string caption = "");
    int Draw() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    // What the last Draw showed under the mark ("" when nothing).
    std::string ShownCaption;

    // Shows the indicator on the overlay root with the caption (one that is
    // already there takes the new caption). -1 without an overlay root.
    static int ShowWithCaption(const std::string& caption);

private:
    std::string caption_;
};

// The hint strip at the mouse. A hint shows only in a frame in which it was
// set: Draw takes the text (from Set, or else from the source) and clears it.
class UHint : public CDisplayObject {
public:
    UHint();
    int Draw() override;

    // Sets the hint of the current frame (the last one set wins).
    static void Set(const std::string& utf8);
    // A further supplier of the frame's hint, asked when nothing was Set (the
    // game's action log keeps one): true and the text when a hint is set; it
    // must clear its own hint. An empty function removes it.
    using Source = std::function<bool(std::string* text)>;
    static void SetSource(Source source);
    // Top-left of the box of width w (16 high) for the mouse at (mx, my):
    // 3 pixels left of and above (mx + 4, my - 10), the right edge at most
    // 1021, the top at most 581, left and top at least 3.
    static void PlaceBox(int mx, int my, int w, int* left, int* top);

    // What the last Draw showed ("" when nothing) and where (for checks).
    std::string ShownText;
    int BoxLeft = 0, BoxTop = 0;
};

#pragma once
// Window, frame and library lifecycle. The only place that knows about SDL is
// platform/; everything else talks to these functions.
#include <string>

namespace plat {

struct InitOptions {
    bool headless = false;          // no window, no audio device, draws are no-ops
    // No window and no audio device, but real drawing: a software renderer
    // draws into off-screens and a back buffer of the graph mode's size, so
    // GetPixel and SaveDrawScreenToPNG work (asset tools, pixel tests).
    // Wins over headless.
    bool softwareCanvas = false;
    std::string title = "Vellmora PC";
    std::string iconPath;           // archive path of the window icon (PNG), may be empty
    int width = 1024;               // initial client size
    int height = 600;
};

// Starts the library (video, audio, game controller). 0 on success, -1 on
// failure. The window mode tries an accelerated renderer, then a software
// one. When no audio device opens, sounds stay silent and Init still
// succeeds. Calling Init while started does nothing and returns 0.
int Init(const InitOptions& opt);
// Ends the library (images, fonts, sounds, inputs are released); safe to
// call twice. Registered font files and the archive settings survive.
void End();
bool Headless();                    // true when nothing is shown (headless or canvas)
bool SoftwareCanvas();
bool Started();

void SetWindowTitle(const std::string& utf8);
int SetWindowIconFromFile(const std::string& archivePath);
// Graph mode: the window's client size (drawing and mouse coordinates of the
// back buffer). Colour depth and refresh rate are accepted for completeness;
// the window is always 32-bit. A size larger than the desktop shrinks the
// real window (the picture is scaled into it) but the graph mode stays as
// asked. May be called before Init.
int SetGraphMode(int width, int height, int bits = 32, int hz = 60);
void GetWindowClientSize(int* w, int* h);   // the graph mode
int SetWindowed(bool windowed);
bool IsWindowed();
// The library's own window size extension rate (Ctrl+Home resets it to 1):
// the real window is the graph mode times this rate.
void SetWindowSizeExtendRate(double rate);
double GetWindowSizeExtendRate();

// Pumps window messages. Returns false once the window has gone.
bool ProcessMessage();
// A click on the window's close button is only flagged; the caller decides.
bool TakeCloseRequest();
// Whether the window has the keyboard focus (always true without a window).
bool WindowActive();

}  // namespace plat

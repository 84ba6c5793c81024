#pragma once
// Shared pieces of the unit tests.
#include "platform/Window.h"

// Starts the library without a window and without audio, once per process.
inline void EnsureHeadlessLibrary() {
    if (!plat::Started()) {
        plat::InitOptions opt;
        opt.headless = true;
        plat::Init(opt);
    }
}

// The library restarted on the software canvas (real drawing, no window) for
// the life of the object; a library started before comes back headless.
class CanvasLibrary {
public:
    CanvasLibrary() : restore_(plat::Started()) {
        plat::End();
        plat::InitOptions opt;
        opt.softwareCanvas = true;
        ok_ = plat::Init(opt) == 0;
    }
    ~CanvasLibrary() {
        plat::End();
        if (restore_) EnsureHeadlessLibrary();
    }
    CanvasLibrary(const CanvasLibrary&) = delete;
    CanvasLibrary& operator=(const CanvasLibrary&) = delete;
    bool ok() const { return ok_; }

private:
    bool restore_ = false;
    bool ok_ = false;
};

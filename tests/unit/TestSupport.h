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

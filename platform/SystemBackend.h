#pragma once
// How the system services of System.h reach a window system. The core keeps
// an in-memory clipboard and writes boxes to standard error; the SDL backend
// installs its own functions while a real window exists. Code that must not
// link SDL (the rules, headless tools) gets the core behaviour.
#include <string>

namespace plat {

struct SystemBackend {
    int (*setClipboard)(const std::string& utf8) = nullptr;
    bool (*getClipboard)(std::string* out) = nullptr;
    // Returns false when the box could not be shown (the text then goes to stderr).
    bool (*messageBox)(const std::string& title, const std::string& text, int icon) = nullptr;
    // *yes receives the answer; false when the box could not be shown.
    bool (*yesNoBox)(const std::string& title, const std::string& text, bool* yes) = nullptr;
    int (*openUrl)(const std::string& url) = nullptr;
};

// nullptr restores the core behaviour.
void SetSystemBackend(const SystemBackend* backend);

}  // namespace plat

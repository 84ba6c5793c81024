// Clipboard, message boxes and web pages. Without a window (or when the
// environment variable VELLMORA_NO_DIALOGS is set) nothing modal is shown:
// boxes go to standard error so automated runs never block.
#include "platform/System.h"

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/Backend.h"

namespace plat {

using detail::B;
using detail::Mode;

namespace {

BoxHook g_boxHook = nullptr;

bool RealWindow() { return B().mode == Mode::kWindow && B().window; }

bool ShowBoxes() { return RealWindow() && !detail::DialogsDisabled(); }

void BoxToStderr(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace

int SetClipboardText(const std::string& utf8) {
    if (RealWindow()) return SDL_SetClipboardText(utf8.c_str()) == 0 ? 0 : -1;
    B().clipboard = utf8;
    return 0;
}

std::string GetClipboardText() {
    if (!RealWindow()) return B().clipboard;
    char* t = SDL_GetClipboardText();
    if (!t) return std::string();
    std::string s = t;
    SDL_free(t);
    return s;
}

int MessageBox(const std::string& title, const std::string& text, int icon) {
    if (g_boxHook) {
        g_boxHook(title, text, icon);
        return 0;
    }
    if (!ShowBoxes()) {
        BoxToStderr(title, text);
        return 0;
    }
    Uint32 flags = icon == kIconError     ? SDL_MESSAGEBOX_ERROR
                   : icon == kIconWarning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), B().window) != 0) BoxToStderr(title, text);
    return 0;
}

bool YesNoBox(const std::string& title, const std::string& text) {
    if (g_boxHook) return g_boxHook(title, text, kIconInfo);
    if (!ShowBoxes()) {
        BoxToStderr(title, text + " (no)");
        return false;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = B().window;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    return pressed == 1;
}

void SetMessageBoxHook(BoxHook hook) { g_boxHook = hook; }

int OpenURL(const std::string& url) {
    if (url.empty()) return -1;
    if (!ShowBoxes()) {
        LogPrintf("open URL: %s\n", url.c_str());
        return 0;
    }
    return SDL_OpenURL(url.c_str()) == 0 ? 0 : -1;
}

}  // namespace plat

// The window system's clipboard, message boxes and web pages. Installed as
// the system backend while a real window exists; boxes are not shown when
// the environment variable VELLMORA_NO_DIALOGS is set.
#include <SDL.h>

#include "platform/SystemBackend.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"

namespace plat {
namespace detail {

namespace {

// Boxes and pages need window mode with a live window and dialogs not disabled; otherwise the
// message and yes/no boxes return false without showing anything, and a URL is only logged.
bool ShowBoxes() { return B().mode == Mode::kWindow && B().window && !DialogsDisabled(); }

int SdlSetClipboard(const std::string& utf8) { return SDL_SetClipboardText(utf8.c_str()) == 0 ? 0 : -1; }

// SDL hands back its own copy, which is copied into out and then released with SDL_free; a null
// result returns false and leaves out as it was.
bool SdlGetClipboard(std::string* out) {
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    *out = t;
    SDL_free(t);
    return true;
}

// Error and warning icons map to SDL's matching flags, and any other icon value falls back to
// information; the result is true only when SDL managed to show the box.
bool SdlMessageBox(const std::string& title, const std::string& text, int icon) {
    if (!ShowBoxes()) return false;
    Uint32 flags = icon == kIconError     ? SDL_MESSAGEBOX_ERROR
                   : icon == kIconWarning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(), B().window) == 0;
}

// Yes has id 1 and is the Return default, No has id 0 and is the Escape default; yes is set true
// only for id 1, and stays untouched when the box cannot be shown.
bool SdlYesNoBox(const std::string& title, const std::string& text, bool* yes) {
    if (!ShowBoxes()) return false;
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
    *yes = pressed == 1;
    return true;
}

// With no boxes, the URL is written to the log and 0 is returned as if it had opened.
int SdlOpenUrl(const std::string& url) {
    if (!ShowBoxes()) {
        LogPrintf("open URL: %s\n", url.c_str());
        return 0;
    }
    return SDL_OpenURL(url.c_str()) == 0 ? 0 : -1;
}

}  // namespace

void InstallSystemBackend(bool on) {
    // Filled once on the first call with the SDL functions above; passing false installs null
    // instead.
    static const SystemBackend backend = [] {
        SystemBackend s;
        s.setClipboard = &SdlSetClipboard;
        s.getClipboard = &SdlGetClipboard;
        s.messageBox = &SdlMessageBox;
        s.yesNoBox = &SdlYesNoBox;
        s.openUrl = &SdlOpenUrl;
        return s;
    }();
    SetSystemBackend(on ? &backend : nullptr);
}

}  // namespace detail
}  // namespace plat

// Clipboard, message boxes and web pages, routed to the window system when
// one is installed (see SystemBackend.h). Without one nothing modal is shown:
// boxes go to standard error so automated runs never block.
#include "platform/System.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/SystemBackend.h"

namespace plat {

namespace {

BoxHook g_boxHook = nullptr;
// Atomic so that the poll can be stored on one thread while the frame loop loads it on another.
std::atomic<FramePoll> g_framePoll{nullptr};
SystemBackend g_backend;
bool g_hasBackend = false;
std::mutex g_clipMutex;
std::string g_clipboard;

void BoxToStderr(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace

void SetSystemBackend(const SystemBackend* backend) {
    g_hasBackend = backend != nullptr;
    // The table is copied, so the caller's struct need not outlive the call; each null entry falls
    // back to the core behaviour on its own.
    g_backend = backend ? *backend : SystemBackend{};
}

int SetClipboardText(const std::string& utf8) {
    if (g_hasBackend && g_backend.setClipboard) return g_backend.setClipboard(utf8);
    std::lock_guard<std::mutex> lock(g_clipMutex);
    g_clipboard = utf8;
    return 0;
}

std::string GetClipboardText() {
    std::string s;
    // A missing or failing getter returns the in-memory copy, which holds only text set while no
    // backend setter was installed.
    if (g_hasBackend && g_backend.getClipboard && g_backend.getClipboard(&s)) return s;
    std::lock_guard<std::mutex> lock(g_clipMutex);
    return g_clipboard;
}

int MessageBox(const std::string& title, const std::string& text, int icon) {
    // The hook takes priority over any backend, and its result is ignored here.
    if (g_boxHook) {
        g_boxHook(title, text, icon);
        return 0;
    }
    if (!(g_hasBackend && g_backend.messageBox && g_backend.messageBox(title, text, icon))) BoxToStderr(title, text);
    return 0;
}

bool YesNoBox(const std::string& title, const std::string& text) {
    // The hook always gets kIconInfo, and its result is the answer.
    if (g_boxHook) return g_boxHook(title, text, kIconInfo);
    bool yes = false;
    if (g_hasBackend && g_backend.yesNoBox && g_backend.yesNoBox(title, text, &yes)) return yes;
    // Without a box the answer is no, and " (no)" is appended to the text written to standard
    // error.
    BoxToStderr(title, text + " (no)");
    return false;
}

void SetMessageBoxHook(BoxHook hook) { g_boxHook = hook; }

int OpenURL(const std::string& url) {
    if (url.empty()) return -1;
    if (g_hasBackend && g_backend.openUrl) return g_backend.openUrl(url);
    LogPrintf("open URL: %s\n", url.c_str());
    return 0;
}

void SetFramePoll(FramePoll poll) { g_framePoll.store(poll); }

void RunFramePoll() {
    // Loaded once into a local, so the call uses the poll as it was at that load, even if it is
    // replaced meanwhile.
    if (FramePoll poll = g_framePoll.load()) poll();
}

}  // namespace plat

#pragma once
// Clipboard, message boxes, the library log, web pages, the frame's poll.
#include <string>

namespace plat {

// The system clipboard with a window; an in-memory one otherwise.
int SetClipboardText(const std::string& utf8);
std::string GetClipboardText();

enum BoxIcon { kIconInfo = 0, kIconWarning = 1, kIconError = 2 };
// Shows a modal box. Without a window, or when the environment variable
// VELLMORA_NO_DIALOGS is set (to anything but "0"), the text goes to
// standard error instead. Returns 0.
int MessageBox(const std::string& title, const std::string& text, int icon);
// Yes/No box; without boxes (as above) it answers no. true for yes.
bool YesNoBox(const std::string& title, const std::string& text);
// Test hook: when set, boxes are not shown but handed to the hook (whose
// result is the Yes/No box's answer). nullptr removes it.
using BoxHook = bool (*)(const std::string& title, const std::string& text, int icon);
void SetMessageBoxHook(BoxHook hook);

// The library log: lines go to the log sink (standard error by default, or a
// file when set, appended). No levels; the text is written as given (add
// "\n" yourself). Thread-safe.
void LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SetLogFile(const std::string& path);   // "" = standard error only
void SetLogEnabled(bool on);                // off: nothing is written

// Opens a web page in the default browser (only logged when boxes are off).
int OpenURL(const std::string& url);

// A step run each time the frame pumps the window messages (ProcessMessage).
// The TCP layer installs its poll here once it listens or connects, so that
// queued bytes move every frame while the window layer knows nothing of
// sockets. nullptr removes it.
using FramePoll = void (*)();
void SetFramePoll(FramePoll poll);
void RunFramePoll();

}  // namespace plat

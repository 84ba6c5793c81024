#pragma once
// Keyboard text input (with the IME through the window system's text input).
// Text is UTF-8; the byte limit is counted in Shift-JIS bytes, so a
// double-byte character counts two.
#include <string>

namespace plat {

// maxBytes: limit in Shift-JIS bytes. cancelValid: Escape cancels.
// singleByteOnly: reject double-byte characters. digitsOnly: only 0-9.
// Characters that do not fit are dropped. Keys: Backspace, Delete,
// Left/Right/Home/End move the caret, Ctrl+V pastes, Enter confirms.
int MakeKeyInput(int maxBytes, bool cancelValid, bool singleByteOnly, bool digitsOnly);
int DeleteKeyInput(int handle);
// 0 or -1 deactivates. Activating a confirmed or cancelled input lets it
// edit again.
int SetActiveKeyInput(int handle);
// 0 still editing, 1 confirmed with Enter, 2 cancelled, -1 bad handle.
int CheckKeyInput(int handle);
int SetKeyInputString(int handle, const std::string& utf8);
std::string GetKeyInputString(int handle);
int GetKeyInputCursorPosition(int handle);  // caret, in bytes of the UTF-8 text
// Draws the text (white, black outline) with the blinking caret and the
// IME's composition (underlined) while the input is active.
int DrawKeyInputString(int x, int y, int handle, int font = 0);
// Test hook: feed typed text to the active input; "\n" or "\r" is Enter,
// "\x1b" Escape and "\b" Backspace.
void InjectTextInput(const std::string& utf8);

}  // namespace plat

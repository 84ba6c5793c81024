// Keyboard text input with the window system's input method: typed text
// arrives as text events, the IME's unfinished composition as editing
// events. The byte limit counts Shift-JIS bytes, as the game stores names
// and messages in Shift-JIS.
#include "platform/TextInput.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"
#include "util/Sjis.h"

namespace plat {

using detail::B;
using detail::Mode;

namespace {

// One input field. Its text is kept in UTF-8, but maxBytes is checked against the Shift-JIS byte
// count that Insert computes.
struct KeyInput {
    int maxBytes = 64;
    bool cancelValid = false;
    bool singleByteOnly = false;
    bool digitsOnly = false;
    std::string text;       // UTF-8
    std::size_t caret = 0;  // byte offset in text, on a character boundary
    // Finish sets 1 or 2, and SetActiveKeyInput sets it back to 0.
    int state = 0;          // 0 editing, 1 confirmed, 2 cancelled
};

// Handles start at 1, so an active value of 0 means no input. imeX and imeY hold the last
// candidate-window position, and -1 makes the next draw set it again.
struct TextInputState {
    std::map<int, KeyInput> inputs;
    int nextHandle = 1;
    int active = 0;
    std::string composition;  // the IME's unfinished text
    int compositionCursor = 0;
    int imeX = -1, imeY = -1;
};

TextInputState& T() {
    static TextInputState t;
    return t;
}

KeyInput* Find(int handle) {
    auto& t = T();
    auto it = t.inputs.find(handle);
    return it == t.inputs.end() ? nullptr : &it->second;
}

// An input that is confirmed or cancelled gets no events or injected text until it is made active
// again.
KeyInput* ActiveInput() {
    KeyInput* in = Find(T().active);
    return in && in->state == 0 ? in : nullptr;
}

// A continuation byte or an invalid lead byte counts as one byte, so every scan still moves
// forward; for example, lead 0xE3 gives 3.
std::size_t CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte of the previous character.
std::size_t PrevBoundary(const std::string& s, std::size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
    return pos;
}

// The result is clamped to the size, so a sequence cut short at the end cannot step past the text.
std::size_t NextBoundary(const std::string& s, std::size_t pos) {
    if (pos >= s.size()) return s.size();
    return std::min(s.size(), pos + CharLength(static_cast<unsigned char>(s[pos])));
}

// Inserts typed text at the caret, character by character, dropping what the
// input's options refuse and what would pass the byte limit.
void Insert(KeyInput& in, const std::string& typed) {
    std::size_t i = 0;
    while (i < typed.size()) {
        // Also clamped, so a cut-off trailing sequence takes only the bytes that are left.
        const std::size_t n = std::min(CharLength(static_cast<unsigned char>(typed[i])), typed.size() - i);
        const std::string ch = typed.substr(i, n);
        i += n;
        const unsigned char c0 = static_cast<unsigned char>(ch[0]);
        // Control characters and DEL are never inserted; Return, Escape and Backspace act through
        // key handling or InjectTextInput instead.
        if (c0 < 0x20 || c0 == 0x7F) continue;
        if (in.digitsOnly && !(n == 1 && c0 >= '0' && c0 <= '9')) continue;
        const std::size_t bytes = sjis::ByteLength(ch);
        if (in.singleByteOnly && bytes != 1) continue;
        // The limit is checked per character, so one that does not fit is skipped while later,
        // shorter ones may still go in: with maxBytes 5 and 4 bytes used, a character counted as 2
        // is dropped and an ASCII letter fits.
        if (sjis::ByteLength(in.text) + bytes > static_cast<std::size_t>(std::max(0, in.maxBytes))) continue;
        in.text.insert(in.caret, ch);
        in.caret += ch.size();
    }
}

void Backspace(KeyInput& in) {
    if (in.caret == 0) return;
    const std::size_t p = PrevBoundary(in.text, in.caret);
    in.text.erase(p, in.caret - p);
    in.caret = p;
}

void DeleteForward(KeyInput& in) {
    if (in.caret >= in.text.size()) return;
    in.text.erase(in.caret, NextBoundary(in.text, in.caret) - in.caret);
}

// SDL text input is on only while some input is editing; turning it off also drops any
// half-finished composition. Outside window mode nothing is changed.
void UpdateSystemTextInput() {
    if (B().mode != Mode::kWindow) return;
    if (ActiveInput()) {
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    } else {
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
        T().composition.clear();
    }
}

// ActiveInput no longer returns this input afterwards, so the update below stops system text
// input.
void Finish(KeyInput& in, int state) {
    in.state = state;
    T().composition.clear();
    UpdateSystemTextInput();
}

// One key press on the active input.
void HandleKey(KeyInput& in, SDL_Keycode key, Uint16 mod) {
    switch (key) {
    case SDLK_BACKSPACE: Backspace(in); break;
    case SDLK_DELETE: DeleteForward(in); break;
    // The caret moves by whole UTF-8 characters and stays on a boundary.
    case SDLK_LEFT: in.caret = PrevBoundary(in.text, in.caret); break;
    case SDLK_RIGHT: in.caret = NextBoundary(in.text, in.caret); break;
    case SDLK_HOME: in.caret = 0; break;
    case SDLK_END: in.caret = in.text.size(); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: Finish(in, 1); break;
    case SDLK_ESCAPE:
        // Escape does nothing unless the input allows cancelling.
        if (in.cancelValid) Finish(in, 2);
        break;
    case SDLK_v:
        // The pasted clipboard text goes through Insert, so the same filters and byte limit apply.
        if (mod & KMOD_CTRL) Insert(in, GetClipboardText());
        break;
    default: break;
    }
}

}  // namespace

namespace detail {

void TextInputHandleEvent(const SDL_Event& e) {
    auto& t = T();
    KeyInput* in = ActiveInput();
    if (!in) return;
    switch (e.type) {
    case SDL_TEXTINPUT:
        t.composition.clear();
        Insert(*in, e.text.text);
        break;
    case SDL_TEXTEDITING:
        t.composition = e.edit.text;
        // start is taken as a character index; DrawKeyInputString turns it into a byte offset.
        t.compositionCursor = e.edit.start;
        break;
    case SDL_KEYDOWN:
        // While the IME composes, its keys belong to it.
        if (t.composition.empty()) HandleKey(*in, e.key.keysym.sym, e.key.keysym.mod);
        break;
    default: break;
    }
}

// nextHandle is not reset, so new inputs do not get the handles that were just dropped.
void TextInputEnd() {
    auto& t = T();
    t.inputs.clear();
    t.active = 0;
    t.composition.clear();
    t.imeX = t.imeY = -1;
}

}  // namespace detail

int MakeKeyInput(int maxBytes, bool cancelValid, bool singleByteOnly, bool digitsOnly) {
    if (maxBytes <= 0) return -1;
    auto& t = T();
    KeyInput in;
    in.maxBytes = maxBytes;
    in.cancelValid = cancelValid;
    in.singleByteOnly = singleByteOnly;
    in.digitsOnly = digitsOnly;
    int h = t.nextHandle++;
    // Wraps back to 1 so handles stay positive and 0 can keep meaning none.
    if (t.nextHandle <= 0) t.nextHandle = 1;
    t.inputs.emplace(h, std::move(in));
    return h;
}

int DeleteKeyInput(int handle) {
    auto& t = T();
    if (!t.inputs.erase(handle)) return -1;
    if (t.active == handle) {
        t.active = 0;
        UpdateSystemTextInput();
    }
    return 0;
}

int SetActiveKeyInput(int handle) {
    auto& t = T();
    // A handle of zero or less just clears the active input.
    if (handle <= 0) {
        t.active = 0;
        UpdateSystemTextInput();
        return 0;
    }
    KeyInput* in = Find(handle);
    if (!in) return -1;
    in->state = 0;  // a finished input edits again
    // Any composition belongs to the input that was active before.
    if (t.active != handle) t.composition.clear();
    t.active = handle;
    UpdateSystemTextInput();
    return 0;
}

int CheckKeyInput(int handle) {
    KeyInput* in = Find(handle);
    return in ? in->state : -1;
}

int SetKeyInputString(int handle, const std::string& utf8) {
    KeyInput* in = Find(handle);
    if (!in) return -1;
    // The caret goes to 0 before Insert, so it ends up after the kept text, and the filters and
    // limit apply.
    in->text.clear();
    in->caret = 0;
    Insert(*in, utf8);
    return 0;
}

std::string GetKeyInputString(int handle) {
    KeyInput* in = Find(handle);
    return in ? in->text : std::string();
}

int GetKeyInputCursorPosition(int handle) {
    KeyInput* in = Find(handle);
    return in ? static_cast<int>(in->caret) : -1;
}

int DrawKeyInputString(int x, int y, int handle, int font) {
    auto& t = T();
    KeyInput* in = Find(handle);
    if (!in) return -1;
    // The caret, composition and IME position are drawn only for the active input while it is
    // editing.
    const bool editing = t.active == handle && in->state == 0;
    const Color white = GetColor(255, 255, 255);
    const Color edge = GetColor(0, 0, 0);
    const std::string before = in->text.substr(0, in->caret);
    const std::string after = in->text.substr(in->caret);
    int cx = x + GetDrawStringWidth(before, font);
    const int lineH = std::max(1, GetFontLineHeight(font));
    DrawString(x, y, before, white, font, edge);
    if (editing && !t.composition.empty()) {
        const int cw = GetDrawStringWidth(t.composition, font);
        DrawString(cx, y, t.composition, white, font, edge);
        // The composition is underlined with a one-pixel line along the bottom of the text line.
        DrawBox(cx, y + lineH - 1, cx + cw, y + lineH, white, true);
        DrawString(cx + cw, y, after, white, font, edge);
        // The IME's cursor counts characters.
        std::size_t bytes = 0;
        // Walks whole characters to turn the cursor into bytes: three 3-byte characters with
        // cursor 2 give 6 bytes.
        for (int i = 0; i < t.compositionCursor && bytes < t.composition.size(); ++i) {
            bytes = NextBoundary(t.composition, bytes);
        }
        cx += GetDrawStringWidth(t.composition.substr(0, bytes), font);
    } else {
        DrawString(cx, y, after, white, font, edge);
    }
    if (editing) {
        // The caret blinks, shown for 500 ms and hidden for the next 500 ms.
        if ((GetNowCount() / 500) % 2 == 0) DrawBox(cx, y, cx + 2, y + lineH, white, true);
        // Keep the IME's candidate window next to the text.
        if (B().mode == Mode::kWindow && B().renderer && (t.imeX != cx || t.imeY != y)) {
            t.imeX = cx;
            t.imeY = y;
            int wx = 0, wy = 0;
            // Changes logical coordinates into window coordinates at the bottom of the line, so
            // the candidate window opens below the text.
            SDL_RenderLogicalToWindow(B().renderer, static_cast<float>(cx), static_cast<float>(y + lineH), &wx,
                                      &wy);
            SDL_Rect r{wx, wy, 1, lineH};
            SDL_SetTextInputRect(&r);
        }
    }
    return 0;
}

// Feeds text as if it were typed: CR or LF confirms, ESC cancels when allowed, and backspace
// deletes; runs of other characters are inserted.
void InjectTextInput(const std::string& utf8) {
    KeyInput* in = ActiveInput();
    if (!in) return;
    std::string run;
    auto flush = [&]() {
        if (!run.empty()) Insert(*in, run);
        run.clear();
    };
    for (char c : utf8) {
        // Once the input is confirmed or cancelled, the rest of the text is dropped.
        if (in->state != 0) break;
        switch (c) {
        case '\r':
        case '\n':
            flush();
            Finish(*in, 1);
            break;
        case '\x1b':
            flush();
            if (in->cancelValid) Finish(*in, 2);
            break;
        case '\b':
            flush();
            Backspace(*in);
            break;
        default: run += c; break;
        }
    }
    // A run still pending at the end is inserted only if the input is still editing.
    if (in->state == 0) flush();
}

}  // namespace plat

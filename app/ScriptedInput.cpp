/*
 * Turns command-line key presses and input-script files into input injected through the platform,
 * one frame at a time. ParseScriptedPress and ParseInputScript both use KeyByName to map key names
 * to scan codes. ParseInputScript checks every line's values and ranges, then stable-sorts the
 * lines by frame. FeedScriptedPresses and CInputScriptPlayer::Feed run at the start of each frame:
 * they first let go of what was pressed for a single frame, then press what the current frame asks
 * for. The player also keeps its pending releases, the held mouse buttons and the last logical
 * mouse position, and injects the mouse again whenever any of these or the magnification changes.
 */
#include "app/ScriptedInput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/InputDevice.h"
#include "platform/TextInput.h"

namespace {

// Appended to the parse errors about a missing or unknown command, so the message lists every
// accepted command word.
constexpr const char* kCommands = "(key, down, up, move, click, rclick, press, release, rpress, rrelease, wheel, text)";

// Case-insensitive, because the name is lower-cased first. Named keys are tried first, then
// "f1".."f12", then a single letter or digit. Anything else gives -1, which both parsers report as
// an unknown key.
int KeyByName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, int> named = {
        {"ctrl", plat::key::LControl}, {"alt", plat::key::LAlt}, {"shift", plat::key::LShift},
        {"enter", plat::key::Return}, {"escape", plat::key::Escape}, {"space", plat::key::Space},
        {"home", plat::key::Home}, {"end", plat::key::End}, {"pgup", plat::key::PgUp},
        {"pgdn", plat::key::PgDn}, {"up", plat::key::Up}, {"down", plat::key::Down},
        {"left", plat::key::Left}, {"right", plat::key::Right}, {"sysrq", plat::key::SysRq},
        {"scroll", plat::key::Scroll}, {"backspace", plat::key::Back}, {"delete", plat::key::Delete},
        {"tab", plat::key::Tab},
    };
    if (auto it = named.find(name); it != named.end()) return it->second;
    static const int fkeys[12] = {plat::key::F1, plat::key::F2, plat::key::F3, plat::key::F4,
                                  plat::key::F5, plat::key::F6, plat::key::F7, plat::key::F8,
                                  plat::key::F9, plat::key::F10, plat::key::F11, plat::key::F12};
    if (name.size() >= 2 && name[0] == 'f') {
        int n = std::atoi(name.c_str() + 1);
        // atoi alone would accept "f01" or "f1x". Comparing the number's canonical text rejects
        // them: for "f01", n is 1 but "1" != "01", so the result is -1.
        if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return fkeys[n - 1];
    }
    if (name.size() == 1) {
        // Letters in QWERTY rows, the DirectInput order.
        static const char* rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const int rowStart[3] = {plat::key::Q, plat::key::A, plat::key::Z};
        // A letter's code is its row's start code plus its position in the row. For example, "e"
        // is at position 2 of the first row, giving plat::key::Q + 2. This assumes each row's
        // codes are consecutive.
        for (int r = 0; r < 3; ++r) {
            std::string row = rows[r];
            auto pos = row.find(name[0]);
            if (pos != std::string::npos) return rowStart[r] + static_cast<int>(pos);
        }
        // Digits 1..9 follow D1 in order, so '5' gives D1 + 4. D0 comes after them and is handled
        // on its own.
        if (name[0] >= '1' && name[0] <= '9') return plat::key::D1 + (name[0] - '1');
        if (name[0] == '0') return plat::key::D0;
    }
    return -1;
}

}  // namespace

// For example, "60:ctrl+pgup" gives frame 60 with the codes {LControl, PgUp}. The frame digits
// must end exactly at the colon, and the frame must be 1 or more. *out is written only when the
// whole text parses.
bool ParseScriptedPress(const std::string& text, ScriptedPress* out, std::string* error) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        *error = "expected FRAME:KEY[+KEY...] in \"" + text + "\"";
        return false;
    }
    char* end = nullptr;
    long long frame = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + colon || frame < 1) {
        *error = "bad frame number in \"" + text + "\"";
        return false;
    }
    ScriptedPress press;
    press.frame = frame;
    std::string keys = text.substr(colon + 1);
    std::size_t start = 0;
    // An empty name, as in "60:" or a trailing "+", reaches KeyByName as "" and is reported as an
    // unknown key.
    while (start <= keys.size()) {
        auto plus = keys.find('+', start);
        std::string name = keys.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        int code = KeyByName(name);
        if (code < 0) {
            *error = "unknown key \"" + name + "\"";
            return false;
        }
        press.scanCodes.push_back(code);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    *out = press;
    return true;
}

// Releases run before presses, so a key scripted on two consecutive frames gets an up and then a
// down in the later frame. A key pressed on frame f is released on frame f + 1.
void FeedScriptedPresses(const std::vector<ScriptedPress>& presses, long long frame) {
    for (const ScriptedPress& p : presses) {
        if (p.frame == frame - 1) {
            for (int code : p.scanCodes) plat::InjectKey(code, false);
        }
    }
    for (const ScriptedPress& p : presses) {
        if (p.frame != frame) continue;
        for (int code : p.scanCodes) plat::InjectKey(code, true);
    }
}

// ---------------------------------------------------------------------------
// Input scripts

namespace {

// Splits on spaces, tabs and carriage returns, so lines from CRLF files lose their '\r'. Empty
// words are never produced.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The whole text must be a decimal number within [low, high]. errno catches overflow, and the *end
// check rejects trailing characters such as "12a". *out is left untouched on failure.
bool ParseInt(const std::string& text, long long low, long long high, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// On an unknown name, the codes parsed before it stay in *codes. The caller then drops the whole
// entry.
bool ParseKeys(const std::string& text, std::vector<int>* codes, std::string* bad) {
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        const std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        const int code = KeyByName(name);
        if (code < 0) {
            *bad = name;
            return false;
        }
        codes->push_back(code);
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

}  // namespace

// Line numbers count every line, blank and comment lines included, so messages point into the
// file. Because '#' cuts the line first, a text command cannot type '#'. Nothing is written to
// *out unless every line parses.
bool ParseInputScript(const std::string& text, const std::string& name, InputScript* out, std::string* error) {
    InputScript script;
    script.name = name;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos <= text.size()) {
        const auto newline = text.find('\n', pos);
        std::string line = text.substr(pos, newline == std::string::npos ? std::string::npos : newline - pos);
        // After the last line, pos moves past the end so the loop stops. A text ending in '\n'
        // yields one more empty line, which is skipped.
        pos = newline == std::string::npos ? text.size() + 1 : newline + 1;
        ++lineNumber;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = SplitWords(line);
        if (w.empty()) continue;

        auto fail = [&](const std::string& what) {
            *error = name + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        InputScriptLine entry;
        entry.line = lineNumber;
        long long frame = 0;
        // The frame must be from 1 to 2^40.
        if (!ParseInt(w[0], 1, 1LL << 40, &frame)) return fail("the frame must be a number from 1: \"" + w[0] + "\"");
        entry.frame = frame;
        if (w.size() < 2) return fail(std::string("a command must follow the frame ") + kCommands);
        std::string command = w[1];
        // Command words are matched case-insensitively, while w[1] keeps its original case for
        // messages.
        for (char& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

        if (command == "key" || command == "down" || command == "up") {
            if (w.size() != 3) return fail(command + " needs one key name (keys joined by +)");
            std::string bad;
            if (!ParseKeys(w[2], &entry.scanCodes, &bad)) return fail("unknown key \"" + bad + "\"");
            entry.kind = command == "key" ? InputScriptLine::Key
                       : command == "down" ? InputScriptLine::Down : InputScriptLine::Up;
        } else if (command == "move" || command == "click" || command == "rclick" || command == "press" ||
                   command == "release" || command == "rpress" || command == "rrelease") {
            if (w.size() != 4) return fail(command + " needs X and Y");
            long long x = 0, y = 0;
            // The bounds are the logical screen of 1024 x 600.
            if (!ParseInt(w[2], 0, 1023, &x)) return fail("X must be 0..1023: \"" + w[2] + "\"");
            if (!ParseInt(w[3], 0, 599, &y)) return fail("Y must be 0..599: \"" + w[3] + "\"");
            entry.x = static_cast<int>(x);
            entry.y = static_cast<int>(y);
            entry.kind = command == "move"    ? InputScriptLine::Move
                       : command == "click"   ? InputScriptLine::Click
                       : command == "rclick"  ? InputScriptLine::RightClick
                       : command == "press"   ? InputScriptLine::Press
                       : command == "rpress"  ? InputScriptLine::RightPress
                       : command == "rrelease" ? InputScriptLine::RightRelease
                                              : InputScriptLine::Release;
        } else if (command == "text") {
            // The rest of the line, as typed into the open text input; "\n"
            // is Enter and "\\" a backslash.
            const auto at = line.find(w[1]) + w[1].size();
            // The text starts one character after the first occurrence of the command word, so the
            // single separating character is dropped and any further leading spaces are kept. For
            // example, "10 text  hi" gives " hi".
            const std::string raw = line.substr(std::min(at + 1, line.size()));
            if (w.size() < 3) return fail("text needs the text to type");
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // Only "\n" and "\\" are escapes. Any other backslash is typed as it stands, so
                // "a\tb" stays four characters.
                if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
                    entry.text += raw[i + 1] == 'n' ? '\n' : '\\';
                    ++i;
                } else {
                    entry.text += raw[i];
                }
            }
            // Trailing spaces, tabs and carriage returns are stripped, so a typed text can never
            // end in a space.
            while (!entry.text.empty() && (entry.text.back() == ' ' || entry.text.back() == '\r' || entry.text.back() == '\t'))
                entry.text.pop_back();
            entry.kind = InputScriptLine::Text;
        } else if (command == "wheel") {
            long long n = 0;
            if (w.size() != 3) return fail("wheel needs a number of notches");
            // Zero is rejected because it would inject no movement.
            if (!ParseInt(w[2], -1000, 1000, &n) || n == 0)
                return fail("the wheel needs a non-zero number of notches, -1000..1000: \"" + w[2] + "\"");
            entry.notches = static_cast<int>(n);
            entry.kind = InputScriptLine::Wheel;
        } else {
            return fail("unknown command \"" + w[1] + "\" " + kCommands);
        }
        script.lines.push_back(std::move(entry));
    }
    // Stable, so lines of the same frame keep their file order. Feed depends on this frame order
    // to move next_ forward.
    std::stable_sort(script.lines.begin(), script.lines.end(),
                     [](const InputScriptLine& a, const InputScriptLine& b) { return a.frame < b.frame; });
    *out = std::move(script);
    return true;
}

bool LoadInputScript(const std::string& path, InputScript* out, std::string* error) {
    // Binary mode passes '\r' through to the parser, which treats it as whitespace.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseInputScript(text.str(), path, out, error);
}

CInputScriptPlayer::CInputScriptPlayer(InputScript script) : script_(std::move(script)) {}

// A scale of 0 or below is treated as 1.
void CInputScriptPlayer::Feed(long long frame, double scale) {
    if (scale <= 0) scale = 1.0;
    bool mouseChanged = false;
    // What went down for one frame goes up first, so a press in this frame
    // of the same key or button holds it on.
    for (auto it = releases_.begin(); it != releases_.end();) {
        // Only releases due at or before this frame run. An earlier due frame happens only if Feed
        // skipped frames.
        if (it->frame > frame) {
            ++it;
            continue;
        }
        if (it->scanCode >= 0) {
            plat::InjectKey(it->scanCode, false);
        } else {
            // Clearing a mouse button only marks the mouse as changed. The combined state is
            // injected once, at the end.
            buttons_ &= ~it->button;
            mouseChanged = true;
        }
        it = releases_.erase(it);
    }
    while (next_ < script_.lines.size() && script_.lines[next_].frame <= frame) {
        const InputScriptLine& l = script_.lines[next_++];
        // Lines for frames that Feed was never called with are dropped, not played late.
        if (l.frame < frame) continue;  // a frame the loop did not reach (cannot happen in order)
        switch (l.kind) {
        case InputScriptLine::Key:
            for (int code : l.scanCodes) {
                plat::InjectKey(code, true);
                // The release is queued for the next frame. Because releases run before this
                // frame's lines there, a key scripted on consecutive frames stays down.
                releases_.push_back({frame + 1, code, 0});
            }
            break;
        case InputScriptLine::Down:
            // No release is queued: the key stays down until an "up" line.
            for (int code : l.scanCodes) plat::InjectKey(code, true);
            break;
        case InputScriptLine::Up:
            for (int code : l.scanCodes) plat::InjectKey(code, false);
            break;
        case InputScriptLine::Move:
        case InputScriptLine::Click:
        case InputScriptLine::RightClick:
        case InputScriptLine::Press:
        case InputScriptLine::Release:
        case InputScriptLine::RightPress:
        case InputScriptLine::RightRelease: {
            // Every mouse command places the pointer first, including presses and releases.
            mouseX_ = l.x;
            mouseY_ = l.y;
            mousePlaced_ = true;
            mouseChanged = true;
            if (l.kind == InputScriptLine::Press) {
                buttons_ |= plat::kMouseLeft;     // held until a release (a drag)
            } else if (l.kind == InputScriptLine::Release) {
                buttons_ &= ~plat::kMouseLeft;
            } else if (l.kind == InputScriptLine::RightPress) {
                buttons_ |= plat::kMouseRight;    // held until a right release
            } else if (l.kind == InputScriptLine::RightRelease) {
                buttons_ &= ~plat::kMouseRight;
            } else if (l.kind != InputScriptLine::Move) {
                // A click works like a key line: the button is held now and released at the start
                // of the next frame.
                const int button = l.kind == InputScriptLine::Click ? plat::kMouseLeft : plat::kMouseRight;
                buttons_ |= button;
                releases_.push_back({frame + 1, -1, button});
            }
            break;
        }
        case InputScriptLine::Wheel:
            // Each notch is sent as 120 units, the usual wheel delta.
            plat::InjectMouseWheel(l.notches * 120);
            break;
        case InputScriptLine::Text:
            plat::InjectTextInput(l.text);
            break;
        }
    }
    // Placed again when the magnification changed. The smallest window
    // pixel whose logical coordinate (window / scale, truncated) is the
    // script's: ceil(x * scale).
    if (mouseChanged || (mousePlaced_ && scale != placedScale_)) {
        placedScale_ = scale;
        // The epsilon keeps floating-point error from rounding up. For example, 10 * 1.1 is
        // 11.000000000000002, which would otherwise give 12. With a scale of 1.5, x 101 gives 152,
        // and 152 / 1.5 = 101.33 truncates back to 101.
        auto window = [scale](int v) { return static_cast<int>(std::ceil(v * scale - 1e-9)); };
        plat::InjectMouse(window(mouseX_), window(mouseY_), buttons_);
    }
}

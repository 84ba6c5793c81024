#include "app/ScriptedInput.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/InputDevice.h"

namespace {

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
        if (n >= 1 && n <= 12 && std::to_string(n) == name.substr(1)) return fkeys[n - 1];
    }
    if (name.size() == 1) {
        // Letters in QWERTY rows, the DirectInput order.
        static const char* rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const int rowStart[3] = {plat::key::Q, plat::key::A, plat::key::Z};
        for (int r = 0; r < 3; ++r) {
            std::string row = rows[r];
            auto pos = row.find(name[0]);
            if (pos != std::string::npos) return rowStart[r] + static_cast<int>(pos);
        }
        if (name[0] >= '1' && name[0] <= '9') return plat::key::D1 + (name[0] - '1');
        if (name[0] == '0') return plat::key::D0;
    }
    return -1;
}

}  // namespace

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

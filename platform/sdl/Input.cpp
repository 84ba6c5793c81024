// Keyboard (as DirectInput scan codes), pad 1, mouse; plus the injection
// hooks that scripted and headless runs use.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/InputDevice.h"
#include "platform/sdl/Backend.h"

namespace plat {

using detail::B;
using detail::Mode;

namespace {

// One row of the conversion table, pairing an SDL scan code with the DirectInput code it reports
// as. Several SDL codes may share one DirectInput code, because lookups only ever go from SDL to
// DirectInput.
struct ScanPair {
    SDL_Scancode sdl;
    int dik;
};

// SDL scan codes (USB usage ids) to DirectInput scan codes.
constexpr ScanPair kScanTable[] = {
    {SDL_SCANCODE_A, key::A}, {SDL_SCANCODE_B, key::B}, {SDL_SCANCODE_C, key::C}, {SDL_SCANCODE_D, key::D},
    {SDL_SCANCODE_E, key::E}, {SDL_SCANCODE_F, key::F}, {SDL_SCANCODE_G, key::G}, {SDL_SCANCODE_H, key::H},
    {SDL_SCANCODE_I, key::I}, {SDL_SCANCODE_J, key::J}, {SDL_SCANCODE_K, key::K}, {SDL_SCANCODE_L, key::L},
    {SDL_SCANCODE_M, key::M}, {SDL_SCANCODE_N, key::N}, {SDL_SCANCODE_O, key::O}, {SDL_SCANCODE_P, key::P},
    {SDL_SCANCODE_Q, key::Q}, {SDL_SCANCODE_R, key::R}, {SDL_SCANCODE_S, key::S}, {SDL_SCANCODE_T, key::T},
    {SDL_SCANCODE_U, key::U}, {SDL_SCANCODE_V, key::V}, {SDL_SCANCODE_W, key::W}, {SDL_SCANCODE_X, key::X},
    {SDL_SCANCODE_Y, key::Y}, {SDL_SCANCODE_Z, key::Z},
    {SDL_SCANCODE_1, key::D1}, {SDL_SCANCODE_2, key::D2}, {SDL_SCANCODE_3, key::D3}, {SDL_SCANCODE_4, key::D4},
    {SDL_SCANCODE_5, key::D5}, {SDL_SCANCODE_6, key::D6}, {SDL_SCANCODE_7, key::D7}, {SDL_SCANCODE_8, key::D8},
    {SDL_SCANCODE_9, key::D9}, {SDL_SCANCODE_0, key::D0},
    {SDL_SCANCODE_RETURN, key::Return}, {SDL_SCANCODE_ESCAPE, key::Escape}, {SDL_SCANCODE_BACKSPACE, key::Back},
    {SDL_SCANCODE_TAB, key::Tab}, {SDL_SCANCODE_SPACE, key::Space},
    {SDL_SCANCODE_MINUS, key::Minus}, {SDL_SCANCODE_EQUALS, key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, key::LBracket}, {SDL_SCANCODE_RIGHTBRACKET, key::RBracket},
    {SDL_SCANCODE_BACKSLASH, key::Backslash}, {SDL_SCANCODE_NONUSHASH, key::Backslash},
    {SDL_SCANCODE_SEMICOLON, key::Semicolon}, {SDL_SCANCODE_APOSTROPHE, key::Apostrophe},
    {SDL_SCANCODE_GRAVE, key::Grave}, {SDL_SCANCODE_COMMA, key::Comma}, {SDL_SCANCODE_PERIOD, key::Period},
    {SDL_SCANCODE_SLASH, key::Slash}, {SDL_SCANCODE_CAPSLOCK, key::Capital},
    {SDL_SCANCODE_F1, key::F1}, {SDL_SCANCODE_F2, key::F2}, {SDL_SCANCODE_F3, key::F3}, {SDL_SCANCODE_F4, key::F4},
    {SDL_SCANCODE_F5, key::F5}, {SDL_SCANCODE_F6, key::F6}, {SDL_SCANCODE_F7, key::F7}, {SDL_SCANCODE_F8, key::F8},
    {SDL_SCANCODE_F9, key::F9}, {SDL_SCANCODE_F10, key::F10}, {SDL_SCANCODE_F11, key::F11},
    {SDL_SCANCODE_F12, key::F12}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_PRINTSCREEN, key::SysRq}, {SDL_SCANCODE_SYSREQ, key::SysRq},
    {SDL_SCANCODE_SCROLLLOCK, key::Scroll}, {SDL_SCANCODE_PAUSE, key::Pause},
    {SDL_SCANCODE_INSERT, key::Insert}, {SDL_SCANCODE_HOME, key::Home}, {SDL_SCANCODE_PAGEUP, key::PgUp},
    {SDL_SCANCODE_DELETE, key::Delete}, {SDL_SCANCODE_END, key::End}, {SDL_SCANCODE_PAGEDOWN, key::PgDn},
    {SDL_SCANCODE_RIGHT, key::Right}, {SDL_SCANCODE_LEFT, key::Left}, {SDL_SCANCODE_DOWN, key::Down},
    {SDL_SCANCODE_UP, key::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, key::NumLock}, {SDL_SCANCODE_KP_DIVIDE, key::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, key::Multiply}, {SDL_SCANCODE_KP_MINUS, key::Subtract},
    {SDL_SCANCODE_KP_PLUS, key::Add}, {SDL_SCANCODE_KP_ENTER, key::NumpadEnter},
    {SDL_SCANCODE_KP_1, key::Numpad1}, {SDL_SCANCODE_KP_2, key::Numpad2}, {SDL_SCANCODE_KP_3, key::Numpad3},
    {SDL_SCANCODE_KP_4, key::Numpad4}, {SDL_SCANCODE_KP_5, key::Numpad5}, {SDL_SCANCODE_KP_6, key::Numpad6},
    {SDL_SCANCODE_KP_7, key::Numpad7}, {SDL_SCANCODE_KP_8, key::Numpad8}, {SDL_SCANCODE_KP_9, key::Numpad9},
    {SDL_SCANCODE_KP_0, key::Numpad0}, {SDL_SCANCODE_KP_PERIOD, key::Decimal},
    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_LCTRL, key::LControl}, {SDL_SCANCODE_LSHIFT, key::LShift}, {SDL_SCANCODE_LALT, key::LAlt},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RCTRL, key::RControl}, {SDL_SCANCODE_RSHIFT, key::RShift},
    {SDL_SCANCODE_RALT, key::RAlt}, {SDL_SCANCODE_RGUI, 0xDC},
    // Japanese keyboard keys.
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_LANG1, 0x70}, {SDL_SCANCODE_LANG2, 0x94},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
};

// A dense lookup indexed by SDL scan code, where 0 means unmapped. It is filled from kScanTable,
// and each DirectInput code is narrowed to unsigned char, so table values must fit in 0..255 to
// index the 256-entry key buffers.
struct ScanMap {
    unsigned char dik[SDL_NUM_SCANCODES];
    ScanMap() {
        std::memset(dik, 0, sizeof dik);
        for (const ScanPair& p : kScanTable) dik[p.sdl] = static_cast<unsigned char>(p.dik);
    }
};

// The map is built on the first call; C++ guarantees a function-local static is initialised once,
// even with concurrent first calls.
const ScanMap& Map() {
    static const ScanMap m;
    return m;
}

// Process-wide input state. Real and injected mouse buttons are kept in separate masks so that one
// source releasing a button never clears the other's. The wheel field accumulates in units where
// one notch is 120 and may hold a fraction.
struct InputStateData {
    std::uint8_t injectedKeys[256] = {};
    int injectedButtons = 0;
    int mouseX = 0, mouseY = 0;
    int realButtons = 0;
    double wheel = 0.0;
    SDL_GameController* pad = nullptr;
};

// The state is created on first use and lives for the whole process.
InputStateData& I() {
    static InputStateData s;
    return s;
}

// Returns 0 for any other button, so the OR and AND-NOT in InputHandleEvent then leave the mask
// unchanged.
int ButtonBit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    case SDL_BUTTON_X1: return kMouseX1;
    case SDL_BUTTON_X2: return kMouseX2;
    default: return 0;
    }
}

// Keeps at most one pad open and does nothing if one is already held. It tries each joystick index
// that SDL reports as a game controller and stops at the first that opens. If none opens, pad
// stays null.
void OpenFirstPad() {
    auto& in = I();
    if (in.pad) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            in.pad = SDL_GameControllerOpen(i);
            if (in.pad) return;
        }
    }
}

}  // namespace

// Out-of-range and unmapped codes both yield 0. For example, SDL_SCANCODE_A gives key::A, and
// SDL_SCANCODE_NONUSHASH gives key::Backslash, just as SDL_SCANCODE_BACKSLASH does.
int TranslateScanCode(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return Map().dik[sdlScancode];
}

namespace detail {

// Resets all state, injected keys included. Keyboard text input and the controller subsystem are
// touched only in window mode. In other modes pad stays null, so GetJoypadInputState reports 0.
void InputStart() {
    auto& in = I();
    in = InputStateData{};
    if (B().mode == Mode::kWindow) {
        // Text input (and with it the IME) runs only while a key input is active.
        SDL_StopTextInput();
        // SDL_InitSubSystem returns 0 on success. controllerStarted records this so that InputEnd
        // quits only a subsystem that was actually started.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            B().controllerStarted = true;
            OpenFirstPad();
        }
    }
}

// Closes the pad before quitting the controller subsystem that owns it. Button masks, injected
// keys and the wheel are cleared, but the last mouse position is kept.
void InputEnd() {
    auto& in = I();
    if (in.pad) SDL_GameControllerClose(in.pad);
    in.pad = nullptr;
    if (B().controllerStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    B().controllerStarted = false;
    std::memset(in.injectedKeys, 0, sizeof in.injectedKeys);
    in.injectedButtons = 0;
    in.realButtons = 0;
    in.wheel = 0.0;
}

// Must be fed each SDL event from the event loop. Button events also carry the pointer position,
// so they update it too.
void InputHandleEvent(const SDL_Event& e) {
    auto& in = I();
    switch (e.type) {
    case SDL_MOUSEMOTION:
        in.mouseX = e.motion.x;
        in.mouseY = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
        in.mouseX = e.button.x;
        in.mouseY = e.button.y;
        in.realButtons |= ButtonBit(e.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        in.mouseX = e.button.x;
        in.mouseY = e.button.y;
        in.realButtons &= ~ButtonBit(e.button.button);
        break;
    case SDL_MOUSEWHEEL: {
        // Scales to 120 per notch, so a half-notch of preciseY 0.5 adds 60. A flipped wheel is
        // negated so that the sign keeps the same physical meaning.
        double y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        in.wheel += y * 120.0;
        break;
    }
    case SDL_WINDOWEVENT:
        // Clears real buttons so that a button released while the window lacks focus does not stay
        // held.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.realButtons = 0;
        break;
    // Opens the new device only if no pad is currently held.
    case SDL_CONTROLLERDEVICEADDED:
        OpenFirstPad();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Closes the pad only if the removed device is the held one, matched by joystick instance
        // id, and then tries to open another.
        if (in.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(in.pad)) == e.cdevice.which) {
            SDL_GameControllerClose(in.pad);
            in.pad = nullptr;
            OpenFirstPad();
        }
        break;
    default:
        break;
    }
}

}  // namespace detail

// Starts from the injected keys and then ORs in the real keyboard, so an injected key reads as
// down whatever the hardware says. Outside window mode only injected keys are reported. A null buf
// is ignored; otherwise buf must hold 256 bytes.
void GetHitKeyStateAll(std::uint8_t buf[256]) {
    if (!buf) return;
    auto& in = I();
    std::memcpy(buf, in.injectedKeys, 256);
    if (B().mode != Mode::kWindow) return;
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    if (!state) return;
    const ScanMap& m = Map();
    // Clamps n so that indexing m.dik stays within SDL_NUM_SCANCODES.
    n = std::min(n, static_cast<int>(SDL_NUM_SCANCODES));
    for (int i = 0; i < n; ++i) {
        // Unmapped keys (0) are skipped. Keys sharing one DirectInput code set the same entry.
        if (state[i] && m.dik[i]) buf[m.dik[i]] = 1;
    }
}

// Returns 0 when no pad is held.
int GetJoypadInputState() {
    auto& in = I();
    if (!in.pad) return 0;
    SDL_GameController* p = in.pad;
    auto btn = [p](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(p, b) != 0; };
    // SDL axes span -32768..32767 and triggers 0..32767, so a stick or trigger counts once it
    // passes about half travel. Positive stick Y is down.
    constexpr int kDead = 16000;
    const int lx = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
    const int ly = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
    int bits = 0;
    // Bits 0 to 3 are down, left, right and up (D-pad or stick), 4 to 7 are A, B, X and Y, 8 and 9
    // the shoulders, 10 and 11 the triggers, 12 back, 13 start, and 14 and 15 the stick clicks.
    // For example, the stick fully left (lx = -32768) with A held gives bits 1 and 4, which is
    // 0x12.
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || ly > kDead) bits |= 1 << 0;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || lx < -kDead) bits |= 1 << 1;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || lx > kDead) bits |= 1 << 2;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_UP) || ly < -kDead) bits |= 1 << 3;
    if (btn(SDL_CONTROLLER_BUTTON_A)) bits |= 1 << 4;
    if (btn(SDL_CONTROLLER_BUTTON_B)) bits |= 1 << 5;
    if (btn(SDL_CONTROLLER_BUTTON_X)) bits |= 1 << 6;
    if (btn(SDL_CONTROLLER_BUTTON_Y)) bits |= 1 << 7;
    if (btn(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)) bits |= 1 << 8;
    if (btn(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) bits |= 1 << 9;
    if (SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kDead) bits |= 1 << 10;
    if (SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kDead) bits |= 1 << 11;
    if (btn(SDL_CONTROLLER_BUTTON_BACK)) bits |= 1 << 12;
    if (btn(SDL_CONTROLLER_BUTTON_START)) bits |= 1 << 13;
    if (btn(SDL_CONTROLLER_BUTTON_LEFTSTICK)) bits |= 1 << 14;
    if (btn(SDL_CONTROLLER_BUTTON_RIGHTSTICK)) bits |= 1 << 15;
    return bits;
}

// A button reads as down if either the real mouse or the injected mask holds it.
int GetMouseInput() {
    auto& in = I();
    return in.realButtons | in.injectedButtons;
}

// Null outputs are skipped. The position comes from whichever was later: a real motion or button
// event, or InjectMouse.
void GetMousePoint(int* x, int* y) {
    if (x) *x = I().mouseX;
    if (y) *y = I().mouseY;
}

// Returns the whole units and keeps the fraction for the next call. trunc rounds toward zero, so
// 39.6 returns 39 and keeps 0.6, and -39.6 returns -39 and keeps -0.6.
int TakeMouseWheelRotation() {
    auto& in = I();
    const double whole = std::trunc(in.wheel);
    in.wheel -= whole;
    return static_cast<int>(whole);
}

// Codes outside 0..255 are ignored. A key stays down until it is injected up, or until InputStart
// or InputEnd clears the array.
void InjectKey(int scanCode, bool down) {
    if (scanCode < 0 || scanCode > 255) return;
    I().injectedKeys[scanCode] = down ? 1 : 0;
}

// Replaces the whole injected button mask rather than ORing into it, and overwrites the position
// that real events also write.
void InjectMouse(int x, int y, int buttons) {
    auto& in = I();
    in.mouseX = x;
    in.mouseY = y;
    in.injectedButtons = buttons;
}

// Adds rotation in the same units as real wheel input, so 120 equals one real notch.
void InjectMouseWheel(int rotation) { I().wheel += rotation; }

}  // namespace plat

#pragma once
// Raw input devices, read once per frame by the input state. Keys are
// DirectInput scan codes (0..255).
#include <cstdint>

namespace plat {

namespace key {
enum : int {
    Escape = 0x01, D1 = 0x02, D2 = 0x03, D3 = 0x04, D4 = 0x05, D5 = 0x06, D6 = 0x07, D7 = 0x08,
    D8 = 0x09, D9 = 0x0A, D0 = 0x0B, Minus = 0x0C, Equals = 0x0D, Back = 0x0E, Tab = 0x0F,
    Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18,
    P = 0x19, LBracket = 0x1A, RBracket = 0x1B, Return = 0x1C, LControl = 0x1D, A = 0x1E,
    S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
    Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29, LShift = 0x2A, Backslash = 0x2B,
    Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32, Comma = 0x33,
    Period = 0x34, Slash = 0x35, RShift = 0x36, Multiply = 0x37, LAlt = 0x38, Space = 0x39,
    Capital = 0x3A, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
    F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, NumLock = 0x45, Scroll = 0x46,
    Numpad7 = 0x47, Numpad8 = 0x48, Numpad9 = 0x49, Subtract = 0x4A, Numpad4 = 0x4B,
    Numpad5 = 0x4C, Numpad6 = 0x4D, Add = 0x4E, Numpad1 = 0x4F, Numpad2 = 0x50,
    Numpad3 = 0x51, Numpad0 = 0x52, Decimal = 0x53, F11 = 0x57, F12 = 0x58,
    NumpadEnter = 0x9C, RControl = 0x9D, Divide = 0xB5, SysRq = 0xB7, RAlt = 0xB8,
    Pause = 0xC5, Home = 0xC7, Up = 0xC8, PgUp = 0xC9, Left = 0xCB, Right = 0xCD,
    End = 0xCF, Down = 0xD0, PgDn = 0xD1, Insert = 0xD2, Delete = 0xD3,
};
}  // namespace key

// Fills buf[256] with 1 for each held key (real or injected), 0 otherwise.
void GetHitKeyStateAll(std::uint8_t buf[256]);
// The DirectInput scan code of an SDL scan code (which is the USB HID usage
// id: 4 = A, 40 = Return, ...); 0 for keys without one.
int TranslateScanCode(int sdlScancode);
// Pad 1 button bits: 0 down, 1 left, 2 right, 3 up (the d-pad or the left
// stick), 4 A, 5 B, 6 X, 7 Y, 8 left shoulder, 9 right shoulder, 10 left
// trigger, 11 right trigger, 12 back, 13 start, 14 left stick press, 15 right
// stick press. 0 without a pad.
int GetJoypadInputState();

enum MouseButton { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4, kMouseX1 = 8, kMouseX2 = 16 };
int GetMouseInput();                  // held buttons, MouseButton bits
void GetMousePoint(int* x, int* y);   // window client coordinates
// Wheel rotation since the last call, in units of 120 per notch (away from
// the user is positive).
int TakeMouseWheelRotation();

// Test hook: inject input (used by the scripted input of end-to-end tests and
// by headless runs). Injected keys stay down until released.
void InjectKey(int scanCode, bool down);
// Moves the mouse to (x, y) and holds exactly these buttons (on top of the real ones).
void InjectMouse(int x, int y, int buttons);
void InjectMouseWheel(int rotation);  // adds rotation (120 per notch)

}  // namespace plat

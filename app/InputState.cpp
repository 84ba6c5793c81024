/*
 * Holds one shared input state that is refreshed once per frame. ReadInput gathers the platform
 * readings and Apply turns them into hold counts, clicks, a scaled mouse position and whole wheel
 * notches. A hold count is the number of frames an input has been down, so 1 marks a press made in
 * this frame. The query methods only read what the last Apply left. Consumed is cleared at the
 * start of each Apply and set while input is locked.
 */
#include "app/InputState.h"

#include <cstring>

#include "app/Config.h"
#include "platform/InputDevice.h"
#include "platform/Window.h"

namespace {

// A second primary release up to 19 frames after the previous one is a double click, because the
// window is set to 20 at a release and counted down before the next release is checked.
constexpr int kDoubleClickFrames = 20;
constexpr int kWheelUnit = 120;

// Default sources of the ten virtual buttons: Down, Left, Right, Up, Z, X, C, V, S, Enter.
constexpr int kDefaultKeyMap[10] = {plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Up,
                                    plat::key::Z,    plat::key::X,    plat::key::C,     plat::key::V,
                                    plat::key::S,    plat::key::Return};
constexpr int kDefaultPadMap[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13};

// Gives 1 on the first frame down and 0 once up, and stops at INT_MAX instead of wrapping.
int Grow(int hold, bool down) { return down ? (hold < 0x7FFFFFFF ? hold + 1 : hold) : 0; }

}  // namespace

CInputState& Input() {
    // Built on first use from the member initializers, so the key maps stay all zero until Reset
    // runs.
    static CInputState input;
    return input;
}

void CInputState::Reset() {
    *this = CInputState{};
    std::memcpy(KeyMap1, kDefaultKeyMap, sizeof KeyMap1);
    std::memcpy(PadMap, kDefaultPadMap, sizeof PadMap);
    std::memset(KeyMap2, 0, sizeof KeyMap2);
    WindowScale = 1.0f;
    // Called after the reset, which put the masks back to 1 and 2, so the configured inversion is
    // applied again.
    SetInvertLeftRight(Cfg().InvertLeftRight != 0);
}

void CInputState::SetInvertLeftRight(bool invert) {
    PrimaryMask = invert ? plat::kMouseRight : plat::kMouseLeft;
    SecondaryMask = invert ? plat::kMouseLeft : plat::kMouseRight;
}

void CInputState::ReadInput() {
    RawInput raw;
    raw.windowActive = plat::WindowActive();
    plat::GetHitKeyStateAll(raw.keys);
    raw.padBits = plat::GetJoypadInputState();
    raw.mouseButtons = plat::GetMouseInput();
    plat::GetMousePoint(&raw.mouseX, &raw.mouseY);
    raw.wheelRotation = plat::TakeMouseWheelRotation();
    Apply(raw);
}

void CInputState::Apply(const RawInput& raw) {
    // 1. Per-frame flags.
    Consumed = false;
    PadUsed = false;
    Activity = false;
    ScreenshotRequest = false;

    // 2. Inactive window or locked input: nothing is read. A button released
    // after the lock must not count as a click.
    if (!raw.windowActive || InputLock > 0) {
        // The lock counts down even while the window is inactive. Hold counts keep their last
        // values until input is read again.
        if (InputLock > 0) --InputLock;
        Consumed = true;
        SuppressPrimary = true;
        SuppressSecondary = true;
        return;
    }

    // 3. Keyboard.
    bool anyKey = false;
    for (int i = 0; i < 256; ++i) {
        const bool down = raw.keys[i] != 0;
        KeyHold[i] = Grow(KeyHold[i], down);
        anyKey = anyKey || down;
    }
    if (anyKey) {
        MouseUsedLast = false;
        Activity = true;
    }

    // 4. Pad.
    if (raw.padBits != 0) {
        PadUsed = true;
        Activity = true;
        MouseUsedLast = false;
    }
    // Pad bits mark activity even with pads turned off in the configuration; only the pad hold
    // counts depend on that setting.
    if (Cfg().USE_PAD != 0) {
        for (int b = 0; b < 16; ++b) PadHold[b] = Grow(PadHold[b], (raw.padBits >> b) & 1);
    }

    // 5. Virtual buttons.
    auto keyHeld = [this](int code) { return code >= 0 && code < 256 && KeyHold[code] != 0; };
    for (int i = 0; i < 10; ++i) {
        // A map entry outside the valid range, such as -1, disables that source.
        const bool padHeld = PadMap[i] >= 0 && PadMap[i] < 16 && PadHold[PadMap[i]] != 0;
        VButtonHold[i] = Grow(VButtonHold[i], padHeld || keyHeld(KeyMap1[i]) || keyHeld(KeyMap2[i]));
    }

    // 6. Clicks of this frame.
    PrimaryClick = SecondaryClick = DoubleClick = false;
    if (DoubleClickWindow > 0) --DoubleClickWindow;

    // 7. Primary button: a release is a click unless it was pressed during a lock.
    if (raw.mouseButtons & PrimaryMask) {
        PrimaryHold = Grow(PrimaryHold, true);
    } else {
        if (PrimaryHold != 0) {
            if (!SuppressPrimary) PrimaryClick = true;
            // DoubleClick is set even for a suppressed release, and each release restarts the
            // window, so three quick releases give two double clicks.
            if (DoubleClickWindow > 0) DoubleClick = true;
            DoubleClickWindow = kDoubleClickFrames;
        }
        SuppressPrimary = false;
        PrimaryHold = 0;
    }

    // 8. Secondary button.
    if (raw.mouseButtons & SecondaryMask) {
        SecondaryHold = Grow(SecondaryHold, true);
    } else {
        if (SecondaryHold != 0 && !SuppressSecondary) SecondaryClick = true;
        SuppressSecondary = false;
        SecondaryHold = 0;
    }

    // 9. Middle and extra buttons.
    MiddleHold = Grow(MiddleHold, raw.mouseButtons & plat::kMouseMiddle);
    Extra1Hold = Grow(Extra1Hold, raw.mouseButtons & plat::kMouseX1);
    Extra2Hold = Grow(Extra2Hold, raw.mouseButtons & plat::kMouseX2);

    // 10. Position in logical coordinates, and whole wheel notches.
    const float scale = WindowScale > 0.0f ? WindowScale : 1.0f;
    // Truncates toward zero; with a scale of 2.0, a raw x of 2048 gives 1024.
    MouseX = static_cast<int>(static_cast<float>(raw.mouseX) / scale);
    MouseY = static_cast<int>(static_cast<float>(raw.mouseY) / scale);
    // A rotation of 180 gives one notch and leaves 60, which joins the next frame's rotation. A
    // rotation of -180 gives -1 and leaves -60.
    const long long wheel = static_cast<long long>(raw.wheelRotation) + WheelRemainder;
    Wheel = static_cast<int>(wheel / kWheelUnit);
    WheelRemainder = static_cast<int>(wheel % kWheelUnit);

    // 11. Mouse change detection.
    const int snapshot[10] = {MouseX,     MouseY,     SecondaryHold, PrimaryHold,
                              Wheel,      MiddleHold, Extra1Hold,    Extra2Hold,
                              (PrimaryClick ? 1 : 0) | (SecondaryClick ? 0x100 : 0) | (DoubleClick ? 0x10000 : 0),
                              0};
    if (std::memcmp(snapshot, PrevMouse, sizeof snapshot) != 0) {
        MouseUsedLast = true;
        Activity = true;
        std::memcpy(PrevMouse, snapshot, sizeof PrevMouse);
    }

    // 12. Modifier pairs.
    ShiftHold = Grow(ShiftHold, KeyHold[plat::key::LShift] || KeyHold[plat::key::RShift]);
    CtrlHold = Grow(CtrlHold, KeyHold[plat::key::LControl] || KeyHold[plat::key::RControl]);
    AltHold = Grow(AltHold, KeyHold[plat::key::LAlt] || KeyHold[plat::key::RAlt]);

    // 13. Screenshot keys.
    ScreenshotRequest = KeyHold[plat::key::SysRq] == 1 || KeyHold[plat::key::Scroll] == 1 ||
                        (KeyHold[plat::key::P] == 1 && CtrlHold > 0);
}

bool CInputState::Pressed(int scanCode) const {
    return !Consumed && scanCode >= 0 && scanCode < 256 && KeyHold[scanCode] == 1;
}

bool CInputState::DecidePressed() const {
    // A primary click counts before the consumed check, and the fixed keys below work whatever the
    // maps say.
    if (PrimaryClick) return true;
    if (Consumed) return false;
    return VButtonHold[4] == 1 || PadHold[4] == 1 || KeyHold[plat::key::Z] == 1 || KeyHold[plat::key::Space] == 1 ||
           KeyHold[plat::key::Return] == 1 || KeyHold[plat::key::NumpadEnter] == 1;
}

bool CInputState::CancelPressed() const {
    if (SecondaryClick) return true;
    if (Consumed) return false;
    return VButtonHold[5] == 1 || PadHold[5] == 1 || KeyHold[plat::key::X] == 1 || KeyHold[plat::key::C] == 1 ||
           KeyHold[plat::key::Delete] == 1 || KeyHold[plat::key::Back] == 1 || KeyHold[plat::key::Escape] == 1;
}

int CInputState::DigitPressed() const {
    static constexpr int kMainRow[10] = {plat::key::D0, plat::key::D1, plat::key::D2, plat::key::D3, plat::key::D4,
                                         plat::key::D5, plat::key::D6, plat::key::D7, plat::key::D8, plat::key::D9};
    static constexpr int kKeypad[10] = {plat::key::Numpad0, plat::key::Numpad1, plat::key::Numpad2, plat::key::Numpad3,
                                        plat::key::Numpad4, plat::key::Numpad5, plat::key::Numpad6, plat::key::Numpad7,
                                        plat::key::Numpad8, plat::key::Numpad9};
    for (int d = 0; d < 10; ++d)
        if (KeyHold[kMainRow[d]] == 1 || KeyHold[kKeypad[d]] == 1) return d;
    return -1;
}

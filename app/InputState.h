#pragma once
// The per-frame input state: hold counts of keys, pad buttons, virtual buttons
// and mouse buttons, the mouse in 1024 x 600 coordinates, the clicks of the
// frame and the input-consumed flag by which the first object that acts on
// this frame's input hides it from everything after it.
#include <cstdint>

// One frame of raw device readings (what the platform reports).
struct RawInput {
    bool windowActive = true;
    std::uint8_t keys[256] = {};
    int padBits = 0;
    int mouseButtons = 0;          // platform MouseButton bits
    int mouseX = 0, mouseY = 0;    // window client coordinates
    int wheelRotation = 0;         // units of 120 per notch
};

class CInputState {
public:
    int KeyHold[256] = {};
    int VButtonHold[10] = {};     // 0 Down 1 Left 2 Right 3 Up 4 Z 5 X 6 C 7 V 8 S 9 Enter
    // Mouse snapshot block (ten words compared for change detection).
    int MouseX = 0, MouseY = 0;
    int SecondaryHold = 0, PrimaryHold = 0;
    int Wheel = 0;
    int MiddleHold = 0, Extra1Hold = 0, Extra2Hold = 0;
    bool PrimaryClick = false, SecondaryClick = false, DoubleClick = false;
    int DoubleClickWindow = 0;
    int PrevMouse[10] = {};
    int ShiftHold = 0, CtrlHold = 0, AltHold = 0;
    bool ScreenshotRequest = false;
    int KeyMap1[10] = {};
    int PadMap[10] = {};
    int KeyMap2[10] = {};
    int PadHold[16] = {};
    int InputLock = 0;            // frames left during which no input is read
    bool Consumed = false;        // input-consumed flag
    bool SuppressPrimary = false, SuppressSecondary = false;
    bool Activity = false, PadUsed = false, MouseUsedLast = false;
    int PrimaryMask = 1, SecondaryMask = 2;
    float WindowScale = 1.0f;
    int WheelRemainder = 0;

    // All holds and flags 0, scale 1.0, default maps, masks from the configuration.
    void Reset();
    void SetInvertLeftRight(bool invert);
    // Refresh from the platform devices (once per frame).
    void ReadInput();
    // The refresh itself, from given readings (ReadInput gathers them).
    void Apply(const RawInput& raw);

    bool Pressed(int scanCode) const;
    bool DecidePressed() const;
    bool CancelPressed() const;
    int DigitPressed() const;     // 0..9 or -1
};

CInputState& Input();

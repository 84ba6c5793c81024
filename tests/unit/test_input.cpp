// The per-frame input state, driven by raw device readings.
#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/InputState.h"
#include "platform/InputDevice.h"

namespace {

namespace key = plat::key;

// Turns the pad option on and unswaps the buttons for each test, then puts the user's config
// values back, because Cfg() is global.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPad_ = Cfg().USE_PAD;
        savedInvert_ = Cfg().InvertLeftRight;
        Cfg().USE_PAD = 1;
        Cfg().InvertLeftRight = 0;
        in.Reset();
    }
    void TearDown() override {
        Cfg().USE_PAD = savedPad_;
        Cfg().InvertLeftRight = savedInvert_;
    }

    // One frame with the given mouse buttons and keys held.
    void Frame(int buttons, std::initializer_list<int> keys = {}, bool active = true) {
        // A fresh RawInput per frame: only the given buttons and keys are set, and each key is
        // marked held by its code.
        RawInput raw;
        raw.windowActive = active;
        raw.mouseButtons = buttons;
        for (int k : keys) raw.keys[k] = 1;
        in.Apply(raw);
    }

    CInputState in;
    int savedPad_ = 1, savedInvert_ = 0;
};

// Hold counts frames while the button is down; the click comes on release, resets the count to 0
// and lasts a single frame.
TEST_F(InputTest, ReleaseOfTheButtonIsTheClick) {
    Frame(plat::kMouseLeft);
    EXPECT_EQ(in.PrimaryHold, 1);
    EXPECT_FALSE(in.PrimaryClick);
    Frame(plat::kMouseLeft);
    EXPECT_EQ(in.PrimaryHold, 2);
    Frame(0);
    EXPECT_TRUE(in.PrimaryClick);
    EXPECT_FALSE(in.DoubleClick);
    EXPECT_EQ(in.PrimaryHold, 0);
    Frame(0);
    EXPECT_FALSE(in.PrimaryClick);  // one frame only

    // A right click gives SecondaryClick, and that also counts as cancel.
    Frame(plat::kMouseRight);
    Frame(0);
    EXPECT_TRUE(in.SecondaryClick);
    EXPECT_FALSE(in.PrimaryClick);
    EXPECT_TRUE(in.CancelPressed());
}

// After the first release come 17 empty frames, a press and a release, which puts the second
// release 19 frames later.
TEST_F(InputTest, SecondReleaseWithin20FramesIsADoubleClick) {
    Frame(plat::kMouseLeft);
    Frame(0);
    ASSERT_TRUE(in.PrimaryClick);
    for (int i = 0; i < 17; ++i) Frame(0);
    Frame(plat::kMouseLeft);
    Frame(0);  // 19 frames after the first release
    EXPECT_TRUE(in.PrimaryClick);
    EXPECT_TRUE(in.DoubleClick);

    // A release 20 frames later is no double click any more.
    for (int i = 0; i < 18; ++i) Frame(0);
    Frame(plat::kMouseLeft);
    Frame(0);
    EXPECT_TRUE(in.PrimaryClick);
    EXPECT_FALSE(in.DoubleClick);
}

// A press while the window is inactive marks the input consumed and never counts as a hold, and
// its release gives no click, even with the window active again.
TEST_F(InputTest, ButtonPressedWhileInactiveGivesNoClick) {
    Frame(plat::kMouseLeft, {}, false);
    EXPECT_TRUE(in.Consumed);
    EXPECT_EQ(in.PrimaryHold, 0);
    Frame(plat::kMouseLeft);  // window active again, still held
    Frame(0);
    EXPECT_FALSE(in.PrimaryClick);
    // The next ordinary click counts again.
    Frame(plat::kMouseLeft);
    Frame(0);
    EXPECT_TRUE(in.PrimaryClick);
}

// InputLock counts the frames to swallow: during them Consumed is set and key state stays as it
// was, so A keeps 1 and Z stays 0.
TEST_F(InputTest, InputLockSwallowsFramesAndKeepsState) {
    Frame(0, {key::A});
    ASSERT_EQ(in.KeyHold[key::A], 1);
    in.InputLock = 2;
    Frame(plat::kMouseLeft, {key::A, key::Z});
    EXPECT_TRUE(in.Consumed);
    EXPECT_EQ(in.KeyHold[key::A], 1);  // nothing read
    EXPECT_EQ(in.KeyHold[key::Z], 0);
    EXPECT_FALSE(in.DecidePressed());
    Frame(plat::kMouseLeft, {key::A, key::Z});
    // The second locked frame brings the lock down to 0; the frame after it is read normally, with
    // A released and Z held.
    EXPECT_EQ(in.InputLock, 0);
    Frame(plat::kMouseLeft, {key::Z});
    EXPECT_FALSE(in.Consumed);
    EXPECT_EQ(in.KeyHold[key::A], 0);
    EXPECT_EQ(in.KeyHold[key::Z], 1);
    EXPECT_TRUE(in.DecidePressed());
    Frame(0);
    EXPECT_FALSE(in.PrimaryClick);  // the button went down during the lock
}

// With inversion on, the right button drives the primary hold and click and the left drives the
// secondary.
TEST_F(InputTest, InvertedButtonsSwapPrimaryAndSecondary) {
    Cfg().InvertLeftRight = 1;
    in.Reset();
    Frame(plat::kMouseRight);
    EXPECT_EQ(in.PrimaryHold, 1);
    Frame(0);
    EXPECT_TRUE(in.PrimaryClick);
    EXPECT_FALSE(in.SecondaryClick);
    Frame(plat::kMouseLeft);
    EXPECT_EQ(in.SecondaryHold, 1);
    Frame(0);
    EXPECT_TRUE(in.SecondaryClick);
    EXPECT_FALSE(in.PrimaryClick);
}

// A held key drives its virtual button's frame count; here Down feeds button 0.
TEST_F(InputTest, VirtualButtonsFollowKeysAndPad) {
    Frame(0, {key::Down});
    EXPECT_EQ(in.VButtonHold[0], 1);
    Frame(0, {key::Down});
    EXPECT_EQ(in.VButtonHold[0], 2);
    Frame(0);
    EXPECT_EQ(in.VButtonHold[0], 0);

    RawInput raw;
    // Pad bit 13 holds PadHold[13] and feeds virtual button 9.
    raw.padBits = 1 << 13;  // start button: Enter
    in.Apply(raw);
    EXPECT_TRUE(in.PadUsed);
    EXPECT_EQ(in.VButtonHold[9], 1);
    EXPECT_EQ(in.PadHold[13], 1);

    // KeyMap2 adds a second key for a virtual button, here Space for button 4.
    in.KeyMap2[4] = key::Space;
    Frame(0, {key::Space});
    EXPECT_EQ(in.VButtonHold[4], 1);

    // Pad option off: pad bits are seen but not held.
    Cfg().USE_PAD = 0;
    in.Reset();
    raw.padBits = 1 << 4;
    in.Apply(raw);
    EXPECT_TRUE(in.PadUsed);
    EXPECT_EQ(in.PadHold[4], 0);
    EXPECT_EQ(in.VButtonHold[4], 0);
    EXPECT_FALSE(in.DecidePressed());
}

// Position divides by the window scale and truncates: 1125 / 1.1 is 1022.7, giving 1022, and 659 /
// 1.1 gives 599.
TEST_F(InputTest, MouseScaleAndWheelRemainder) {
    in.WindowScale = 1.1f;
    RawInput raw;
    raw.mouseX = 1125;
    raw.mouseY = 659;
    // The wheel counts 120 units per notch and keeps the remainder: 200 gives one notch with 80
    // left, and -240 gives -2.
    raw.wheelRotation = 200;
    in.Apply(raw);
    EXPECT_EQ(in.MouseX, 1022);
    EXPECT_EQ(in.MouseY, 599);
    EXPECT_EQ(in.Wheel, 1);
    EXPECT_TRUE(in.MouseUsedLast);
    raw.wheelRotation = 40;  // 80 left over + 40 = one more notch
    in.Apply(raw);
    EXPECT_EQ(in.Wheel, 1);
    raw.wheelRotation = 0;
    in.Apply(raw);
    EXPECT_EQ(in.Wheel, 0);
    // A second identical reading leaves Activity false, since nothing changed.
    in.Apply(raw);
    EXPECT_FALSE(in.Activity);  // nothing changed
    raw.wheelRotation = -240;
    in.Apply(raw);
    EXPECT_EQ(in.Wheel, -2);
}

// Ctrl+P requests a screenshot only in the frame P goes down, and P alone does nothing; SysRq and
// Scroll each give a request in frames with no Control held.
TEST_F(InputTest, ScreenshotKeys) {
    Frame(0, {key::LControl});
    Frame(0, {key::LControl, key::P});
    EXPECT_TRUE(in.ScreenshotRequest);
    Frame(0, {key::LControl, key::P});
    EXPECT_FALSE(in.ScreenshotRequest);  // only when P goes down
    Frame(0);
    Frame(0, {key::P});
    EXPECT_FALSE(in.ScreenshotRequest);
    Frame(0, {key::SysRq});
    EXPECT_TRUE(in.ScreenshotRequest);
    Frame(0, {key::RControl});
    Frame(0, {key::Scroll});
    EXPECT_TRUE(in.ScreenshotRequest);
}

// Pressed and DecidePressed honour the Consumed flag, while DigitPressed does not.
TEST_F(InputTest, PressedQueriesAndTheConsumedFlag) {
    Frame(0, {key::D5, key::Numpad3, key::Return});
    EXPECT_EQ(in.DigitPressed(), 3);  // 0 first, then 1..9
    EXPECT_TRUE(in.Pressed(key::Return));
    EXPECT_TRUE(in.DecidePressed());
    in.Consumed = true;
    EXPECT_FALSE(in.Pressed(key::Return));
    EXPECT_FALSE(in.DecidePressed());
    EXPECT_EQ(in.DigitPressed(), 3);  // digits ignore the consumed flag
    // D0 is newly down and wins; held into the next frame nothing is new, so the result is -1 and
    // Pressed(D5) is false.
    Frame(0, {key::D5, key::Numpad3, key::D0});
    EXPECT_EQ(in.DigitPressed(), 0);
    Frame(0, {key::D5, key::Numpad3, key::D0});
    EXPECT_EQ(in.DigitPressed(), -1);
    EXPECT_FALSE(in.Pressed(key::D5));
    // Codes outside the key range answer false instead of indexing past the table.
    EXPECT_FALSE(in.Pressed(-1));
    EXPECT_FALSE(in.Pressed(256));

    // A click counts as decide even when the input was consumed.
    Frame(plat::kMouseLeft);
    Frame(0);
    in.Consumed = true;
    EXPECT_TRUE(in.DecidePressed());

    Frame(0, {key::Escape});
    EXPECT_TRUE(in.CancelPressed());
    // ShiftHold counts frames with either Shift held, so LShift then RShift gives 2.
    Frame(0, {key::LShift});
    Frame(0, {key::RShift});
    EXPECT_EQ(in.ShiftHold, 2);
}

}  // namespace

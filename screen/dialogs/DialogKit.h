#pragma once
// What the card-effect dialogs share: the choice loop that runs one frame per
// pass while the game goes on moving underneath, the two-way and counter
// runners, and the drawing of card pictures inside a dialog.
#include <functional>
#include <string>

class CInputState;

namespace dlg {

// Picture sizes of the card pictures.
enum CardSize : int { kLarge = 0, kMedium = 1, kMini = 2 };

// The choice loop. Each pass: a nested frame (window messages, clearing), the
// abort event (main-queue kind 7 at the front, taken) or a closing window
// stops it, the frame service runs, then `step` looks at the input and
// returns true when the choice is made. Otherwise the frame's input is marked
// consumed (for the views and for the turn engine) and the game updates and
// draws. Returns true when `step` finished it, false when it was stopped
// (also when the host's per-decision limit ran out: rules/RulesUi.h ChoiceClock).
bool RunChoiceLoop(const std::function<bool(const CInputState&)>& step);

// Marks the input of this frame consumed for the screen and for the table's
// copy of it (screen/TableInput.h).
void ConsumeInput();

// Hold count of a virtual button seen as a press: held exactly 1 frame, or
// more than 20 (the key repeats).
bool Repeating(int hold);

// The hint drawn at the mouse in this frame.
void ShowHint(const std::string& text);

// Sounds of choosing.
void CursorSound();    // the highlight moved
void RefuseSound();    // a choice that cannot be taken

// Loads the three sizes of a card picture once (image index 0..59).
void PrepareCard(int image);
// Draws a card picture centred on (x, y) at the given scale, brightness
// (0..255 on every channel) and opacity (0..255).
void DrawCard(int size, int image, double x, double y, double scale, int bright, int alpha);

// The two-way choice runner. depth: the dialog on the overlay root (it gets
// command 2 with the index whenever the index changes); disabled: the index
// that cannot be taken (-1 none); reason: hint drawn at the mouse while the
// disabled option is pointed at; cancel: X / the secondary click end with -1;
// sizeFactor: the dialog's size factor (the box is 63 x factor high around
// y 300). Starts on `start`. optionAt, when given, names the option drawn
// under the mouse (-1 none): it wins over the halves of the box and a click
// on it counts as a click inside the box, so labels below the box answer too.
// Returns 0 or 1, -1 when cancelled; a stopped loop returns the current index
// and sets *stopped.
int RunTwoWay(int depth, int disabled, const std::string& reason, bool cancel, double sizeFactor, int start = 0,
              bool* stopped = nullptr, const std::function<int(int, int)>& optionAt = {});

// The counter picker: three columns (x 407 + 70 per column) and two rows
// (above and below y 330). counts[kind] of the player; only a kind with at
// least one counter is confirmed. No cancel. Returns the kind 0..5, or -1
// when stopped.
int RunCounterPicker(int depth, const int counts[6]);
// The kind under the mouse in the counter grid, or -1.
int CounterKindAt(int mx, int my);

// A dark panel with a gold frame, drawn in the caller's blend mode.
void DrawFramedPanel(int left, int top, int right, int bottom);
// A gold push button with its text centred, text lowered by `textDown`
// pixels from the top; a dimmed one when it cannot be pressed.
void DrawGoldButton(int left, int top, int right, int bottom, const char* text, bool hovered, bool enabled = true,
                    int textDown = 7);

// Whether (x, y) lies strictly inside the rectangle.
inline bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x > left && x < right && y > top && y < bottom;
}

}  // namespace dlg

namespace dlg {
// Frames a choice forced on a victim or defender may take.
constexpr int kVictimFrames = 1800;
// One frame of a victim's choice: counts `frames` and tells whether the time
// is over (the battle's victim time down to 1, or kVictimFrames frames run).
bool VictimTimeOver(int& frames);
}  // namespace dlg

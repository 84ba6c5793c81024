#pragma once
// Scripted input fed through the platform's input injection, so that it takes
// the same road as real keys and mouse buttons: key presses given on the
// command line ("--press 60:ctrl+pgup") and input scripts ("--input FILE")
// with keys, mouse moves, clicks and the wheel. Used by end-to-end tests and
// demonstrations. Frames are the values of the global frame counter, which
// counts the frames of modal loops too.
#include <string>
#include <vector>

struct ScriptedPress {
    long long frame = 0;
    std::vector<int> scanCodes;
};

// Parses "FRAME:KEY[+KEY...]". Key names: ctrl, alt, shift, enter, escape,
// space, home, end, pgup, pgdn, up, down, left, right, sysrq (Print Screen),
// scroll, backspace, delete, tab, f1..f12, a..z, 0..9. false with a message in
// *error on bad text.
bool ParseScriptedPress(const std::string& text, ScriptedPress* out, std::string* error);

// Called at the start of every frame: presses the keys scripted for this
// frame and releases those of the frame before.
void FeedScriptedPresses(const std::vector<ScriptedPress>& presses, long long frame);

// One line of an input script. Coordinates are logical (1024 x 600).
struct InputScriptLine {
    enum Kind { Key, Down, Up, Move, Click, RightClick, Press, Release, RightPress, RightRelease, Wheel, Text };
    long long frame = 0;
    Kind kind = Key;
    std::vector<int> scanCodes;   // Key, Down, Up (Key: "ctrl+pgup" gives two)
    int x = 0, y = 0;             // Move, Click, RightClick, Press, Release
    int notches = 0;              // Wheel: positive = away from the user
    std::string text;             // Text: typed into the open text input
    int line = 0;                 // line number in the file
};

struct InputScript {
    std::string name;                    // the file, for messages
    std::vector<InputScriptLine> lines;  // in frame order (file order within a frame)
};

// Parses the text of an input script, one command a line, "#" starts a
// comment, blank lines are skipped:
//   FRAME key NAME[+NAME...]   keys down this frame, up the next
//   FRAME down NAME[+NAME...]  keys down until an "up"
//   FRAME up NAME[+NAME...]
//   FRAME move X Y             the mouse to (X, Y)
//   FRAME click X Y            the mouse to (X, Y), primary button down this
//                              frame and up the next (the click counts then)
//   FRAME rclick X Y           the same with the secondary button
//   FRAME wheel N              N wheel notches (negative: towards the user)
//   FRAME text TEXT            TEXT typed into the open text input (the rest
//                              of the line; "\n" is Enter)
// FRAME >= 1; X 0..1023, Y 0..599. false with "NAME:LINE: what is wrong" in
// *error for the first bad line.
bool ParseInputScript(const std::string& text, const std::string& name, InputScript* out, std::string* error);
// Reads and parses a file; an unreadable file is an error too.
bool LoadInputScript(const std::string& path, InputScript* out, std::string* error);

// Plays an input script: Feed is called at the start of every frame, before
// the input is read. The mouse is placed in window coordinates (logical
// coordinates times the window's magnification).
class CInputScriptPlayer {
public:
    explicit CInputScriptPlayer(InputScript script);
    void Feed(long long frame, double scale);
    // Every line was played and every key and button it pressed went up.
    bool Finished() const { return next_ >= script_.lines.size() && releases_.empty(); }

private:
    struct Release {
        long long frame;
        int scanCode;     // -1 for a mouse button
        int button;       // platform MouseButton bit
    };

    InputScript script_;
    std::size_t next_ = 0;
    int mouseX_ = 0, mouseY_ = 0;
    int buttons_ = 0;                 // injected buttons held
    bool mousePlaced_ = false;        // the script has placed the mouse
    double placedScale_ = 0;          // the magnification it was placed at
    std::vector<Release> releases_;
};

#pragma once
// Key presses scripted on the command line ("--press 60:ctrl+pgup"), fed
// through the platform's input injection so that they take the same road as
// real keys. Used by end-to-end tests and demonstrations.
#include <string>
#include <vector>

struct ScriptedPress {
    long long frame = 0;
    std::vector<int> scanCodes;
};

// Parses "FRAME:KEY[+KEY...]". Key names: ctrl, alt, shift, enter, escape,
// space, home, end, pgup, pgdn, up, down, left, right, sysrq (Print Screen),
// scroll, f1..f12, a..z, 0..9. false with a message in *error on bad text.
bool ParseScriptedPress(const std::string& text, ScriptedPress* out, std::string* error);

// Called at the start of every frame: presses the keys scripted for this
// frame and releases those of the frame before.
void FeedScriptedPresses(const std::vector<ScriptedPress>& presses, long long frame);

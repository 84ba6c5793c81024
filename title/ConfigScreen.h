#pragma once
// The configuration screen of the title scene: the player name, the network
// port, the two volume sliders, the choice sliders (window size, area
// selection, computer strength and speed, log speed) and the check boxes,
// each bound straight to a field of the configuration record. The screen
// writes no file: the title scene saves the settings when it is left.
#include <memory>
#include <string>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"

class CGradString;
class scTitle;

namespace CONFIG {
// Row kinds.
enum : int { CHECK = 1, CHOICE = 2, TEXT = 3, VOLUME = 4 };
constexpr int kRowCount = 23;
constexpr int kWindowRow = 8;
// A slider's track starts this far right of its label and is this long.
constexpr int kTrackOffset = 224;
constexpr int kTrackLength = 166;
// A press this close to the knob (horizontally) grabs it.
constexpr int kKnobReach = 11;
// The window-size confirmation waits this many frames for a click.
constexpr int kConfirmFrames = 300;
constexpr int kDefaultPort = 12900;
constexpr int kMaxPort = 65535;
constexpr int kNameChars = 7;
constexpr const char* kDefaultName = "名無しさん";
// Main-queue kind the back button posts: leave the screen.
constexpr int kMsgLeave = 98;
}  // namespace CONFIG

// The player name an accepted input gives: an empty text becomes the
// default name; at most the first seven characters are kept.
std::string ConfigNameFromInput(const std::string& typed);
// The port an accepted input gives: the decimal number clamped to
// 0..65535, where 0 (also an empty or non-numeric text) becomes 12900.
int ConfigPortFromInput(const std::string& typed);

// The arithmetic of a slider of `choices` positions on the 166-pixel track.
namespace ConfigSlider {
// Pixels between two positions (integer division).
int Step(int choices);
// The knob offset of a mouse x (clamped to the track).
int OffsetAt(int mouseX, int labelX);
// The choice nearest to a knob offset, clamped to 0..choices - 1.
int ValueAt(int offset, int choices);
// Where the knob rests for a choice.
int OffsetOf(int value, int choices);
// Whether a press at (x, y) grabs the knob of a row whose label is at
// (labelX, labelY) and whose knob stands at `offset`.
bool Grabs(int x, int y, int labelX, int labelY, int offset);
}  // namespace ConfigSlider

class OConfig : public CDisplayObject {
public:
    struct Row {
        int Number = 0;
        int Kind = 0;
        int X = 0, Y = 0;                 // top-left of the label
        int Label = 0;                    // label image number
        int Pressed = 0;                  // a check box pressed, or a knob being dragged
        int KnobOffset = 0;               // pixels from the track's start
        int Choices = 0;
        int* Setting = nullptr;           // the bound setting (the name row has none)
        std::vector<std::shared_ptr<CGradString>> Texts;
    };

    explicit OConfig(scTitle* owner);
    ~OConfig() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    int Hide() override;

    // A text input or the window-size confirmation runs.
    bool Busy() const { return busy_ > 0; }
    bool Closing() const { return closing_; }
    const std::vector<Row>& Rows() const { return rows_; }
    // The row the keyboard or pad points at (-1 none).
    int Focus() const { return focus_; }

    // The rows in the order the keys walk them: the left panel top down,
    // then the right panel.
    static const std::vector<int>& KeyOrder();

private:
    void BuildRows();
    void RebuildTexts();
    void MoveCheck(Row& row);
    void MoveSlider(Row& row);
    void MoveText(Row& row);
    void MoveKeys();
    // A slider's value changed to v (by the mouse or the keys).
    void SetSliderValue(Row& row, int v, bool withSound);
    // The window size chosen on row 8 is applied and confirmed; unless the
    // player clicks within five seconds, `previous` comes back.
    void ConfirmWindowSize(int previous);
    // Runs the text input; true when it was accepted.
    bool AskText(const char* prompt, bool digitsOnly, std::string* typed);
    void EditName();
    void EditPort();
    void DrawRow(const Row& row, int alpha) const;
    int RowAlpha(int number) const;

    scTitle* owner_;
    int busy_ = 0;
    std::vector<Row> rows_;
    UtilObjectButton back_;
    bool closing_ = false;
    int dragStart_ = 0;                   // the dragged row's value before the drag
    int focus_ = -1;
    std::shared_ptr<CGradString> name_, port_;
};

#pragma once
// The dialog window every message box, question, input box and card-effect
// dialog is built on, and the push button used inside dialogs and screens.
//
// A window opens with a short animation (opacity up by 40 and the animation
// counter up by one per frame), shows a title and a multi-line text laid out
// by its style, lets a subclass add contents through MoveDialog, DrawBack and
// DrawFront, and on command 1 closes in 21 frames before it removes itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayObject.h"

class CGradString;

// e3(t) = (t - 1)^3 + 1, with t clamped to 0..1.
double EaseOut3(double t);

class CDialogWindow : public CDisplayObject {
public:
    // Styles: 0 framed window with a title plate, 2 plain band, 3 two halves.
    // The title and every "\n"-separated piece of the text become centred
    // gradient texts in the dialog font.
    CDialogWindow(const std::string& title, const std::string& text, int style);
    ~CDialogWindow() override;

    int Move() override;     // opening/closing step, then MoveDialog
    int Draw() override;     // background, DrawBack, texts, DrawFront
    // 1: start closing; 2: Data = value1; 3: one opening/closing step.
    int Message(int command, int value1, int value2) override;

    virtual int MoveDialog() { return 0; }
    virtual int DrawBack() { return 0; }
    virtual int DrawFront() { return 0; }

    // One opening or closing step (Move and command 3).
    void Step();
    // Sets LineOffset and lays the body lines out again.
    void SetLineOffset(int offset);
    // The opening progress e3(Frame / 20), 0..1.
    double Progress() const;
    // Alpha clamped to 0..255, the opacity everything of the window is drawn at.
    int DrawAlpha() const;
    // Data as an int (subclasses keep a selection in it).
    int DataValue() const { return static_cast<int>(Data); }

    std::shared_ptr<CGradString> Title;
    std::vector<std::shared_ptr<CGradString>> Lines;
    int Closing = 0;            // 0 opening or open, 2 closing
    int Style = 0;
    std::intptr_t Data = 0;     // free slot, set by command 2
    int LineOffset = 0;

private:
    void LayOutLines();
};

// A push button drawn by its owner.
class UtilObjectButton {
public:
    UtilObjectButton() = default;
    UtilObjectButton(int normal, int hover, int pressed, int commandKind, int commandValue = -1)
        : ImageNormal(normal), ImageHover(hover), ImagePressed(pressed), CommandKind(commandKind),
          CommandValue(commandValue) {}

    // Once per frame. Returns 1 on the frame the button is clicked (pressed
    // while hovered and released, or the input taken by something else,
    // while still hovered); the command is then posted to the main queue
    // unless a record of that kind is already waiting there.
    int Update(bool hovered);
    // Draws the button centred on (x, y) at opacity alpha (0..1).
    int DrawButton(int x, int y, double alpha, bool mirror) const;

    int HoverLevel = 0;         // 0..10
    int PressCount = 0;         // frames held
    int ImageNormal = 0, ImageHover = 0, ImagePressed = 0;
    int CommandKind = 0;        // main-queue kind posted on a click; 0 = none
    int SoundHover = 0;         // sound numbers; 0 = none
    int SoundPress = 0;         // 0 = the button sound (11)
    int PressShift = 0;         // 1 = drawn 2 pixels lower while pressed
    int GlowMode = 0;           // 0 swap to the hover image, 1 add it, 2 blend it in
    int CommandValue = -1;      // Value[0] of the posted command
    bool Hovered = false;       // hovered in the last Update
};

// Updates the button with whether the mouse lies strictly inside the rectangle.
int UpdateInRect(UtilObjectButton& button, int left, int top, int right, int bottom);

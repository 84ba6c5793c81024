#pragma once
// The play area of the game screen: the current player's row of used cards,
// the action log's card row and its one-line message strip.
#include <cstdint>
#include <memory>
#include <string>

#include "display/DisplayObject.h"

class CGradString;
namespace table {
class CTableMotion;
}

// The action log's drawing: the message strip and the card row. The strip's
// front line is rendered once and kept until another line comes to the front.
class CActionLogDrawer {
public:
    // The strip background at (380, 430) and the front line over it, at the
    // line's alpha scaled by opacity / 255. Nothing when no line waits.
    int DrawMessage(int opacity);
    // The row frame, the row cards and the two end caps at the row alpha
    // scaled by opacity / 255. Nothing when the row is empty.
    int DrawRow(int opacity) const;
    // The hint of the frame (drawn by the hint strip on the overlay root).
    static bool TakeHint(std::string* text);

private:
    std::shared_ptr<CGradString> line_;
    std::uint32_t serial_ = 0;
};

// Play area (depth 300, tag 3).
class OActionWindow : public CDisplayObject {
public:
    explicit OActionWindow(std::shared_ptr<table::CTableMotion> motion);
    int Move() override;
    int Draw() override;
    // The command is the hidden flag: 1 fades the window out, 0 back in.
    int Message(int command, int value1, int value2) override;
    double WindowX() const;
    int Opacity = 255;
    bool HiddenFlag = false;
    CActionLogDrawer Log;

private:
    void DrawPlayRow(double x) const;
    std::shared_ptr<table::CTableMotion> motion_;
};

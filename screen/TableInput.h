#pragma once
// The local person's hands on the card table: the keyboard cursor over the
// hand, the supply and the Dependency row, cards dragged with the mouse, the
// rectangle of the area selection, and what the mouse is over. On the local
// human's turn the turn engine gives the table a step in the main and buy
// phases (it is the local seat's driver, rules/TurnActions.h): the keys and
// the mouse of the frame become turn actions. The table views draw the
// cursor, the dragged card and the selection box from here.
//
// One per game scene, which installs it while it lives; TableInput() finds
// it.
#include "rules/Card.h"
#include "rules/TurnActions.h"

class CBattle;
class CGamePlayer;
class CInputState;

// Kinds of the entry under the mouse. HAND, DEPENDENCY, SUPPLY and PRINCESS
// are the table's own entries (the cards the keys and the mouse act on);
// VIEW_ONLY entries are cards shown for detail only.
namespace DETAIL {
enum : int { VIEW_ONLY = -1, NONE = 0, HAND = 6, DEPENDENCY = 7, SUPPLY = 8, PRINCESS = 9, DRAGGED = 11 };
}  // namespace DETAIL

// What the mouse is over.
struct DetailCardInfo {
    int Presence = 0;        // 1 play area / flying card, 2 pile viewers (detail-only entries)
    int Image = 0;           // image index of the card
    int X = 0, Y = 0;        // its screen position
    int Extra1 = 0, Extra2 = 0;
    int Select = 0;          // hand position, Dependency position or supply slot
    int Kind = 0;            // DETAIL
};

// A card dragged with the mouse.
struct DragState {
    bool Active = false;
    CardPtr Card;
    int HandIndex = -1;
    int Kind = 0;            // DETAIL::HAND or DETAIL::DEPENDENCY: where the drag started
    double StartX = 0, StartY = 0;
    double GrabX = 0, GrabY = 0;
};

// The rectangle of an area selection: its first corner.
struct AreaSelectState {
    bool Active = false;
    double StartX = 0, StartY = 0;
};

// The frame's input as the table reads it: copied once the frame's input is
// read, before anything on the screen acts on it; a choice loop that takes
// the frame's input marks the copy consumed as well. Hold counts are frames
// (1 = went down this frame).
struct TableFrameInput {
    int VButtonHold[10] = {};
    int MouseX = 0, MouseY = 0;         // 1024 x 600 coordinates
    int PrimaryHold = 0;
    bool PrimaryClick = false;          // released this frame
    bool DoubleClick = false;
    bool Consumed = false;
    bool Activity = false;              // any input changed this frame
    bool MouseUsedLast = false;         // the mouse was the device used last

    bool Pressed(int vbutton) const { return !Consumed && vbutton >= 0 && vbutton < 10 && VButtonHold[vbutton] == 1; }
    bool PrimaryPressed() const { return !Consumed && PrimaryHold == 1; }
};

class CTableInput : public ILocalSeat {
public:
    // Areas of the keyboard cursor.
    enum : int { AREA_HAND = 0, AREA_SUPPLY = 1, AREA_DEPENDENCY = 2 };

    int SelectArea = AREA_HAND;
    int Cursor = 0;              // index in the area (a supply slot in AREA_SUPPLY)
    DragState Drag;
    AreaSelectState AreaSelect;
    DetailCardInfo DetailCard;   // filled each frame by the scene, then by the views
    // Each set bit keeps one area of the table out of DetailCard (bit 0 the
    // hand, 1 the supply, 2 the Dependency row, 3 the princess); -1 all of
    // them, while a pile viewer or a peek at an opponent is open.
    int DetailMask = 0;
    TableFrameInput Frame;

    // Copies the frame's input.
    void Capture(const CInputState& in);
    // A choice loop took the frame's input.
    void Consume() { Frame.Consumed = true; }
    // Follows the battle once its events of the frame are applied: a new
    // phase puts the cursor back on the hand, a new turn on its first card,
    // and the clean-up drops a drag and what the mouse was over.
    void Follow(const CBattle& battle);

    // The local seat's step: the main and buy phases of the local human.
    void Step(CBattle& battle) override;
    bool Active() const override { return Frame.Activity; }

private:
    void MainPhaseKeys(CBattle& b);
    void BuyPhaseKeys(CBattle& b);
    void MouseStep(CBattle& b);
    // The mouse had the table this frame (its step ran) or a drag runs: no keys.
    bool MouseOrDragStep(CBattle& b);
    // Left and right move the cursor along the hand.
    void MoveHandCursor(int handSize);
    // The cursor goes to the hand (its first card, or card `at`).
    void BackToHand(int at = 0) {
        SelectArea = AREA_HAND;
        Cursor = at;
    }
    void ReleaseDrag(CBattle& b, CGamePlayer& p);
    void ReleaseAreaSelect(CBattle& b, CGamePlayer& p);
    // After a hand card's use was raised: the cursor stays inside the hand
    // that will be one card shorter.
    void KeepCursorInHand(const CGamePlayer& p);

    int seenState_ = -1, seenTurn_ = -1, seenPlayer_ = -1, seenPhase_ = -1;
};

// The table of the game scene shown; a spare one while none is (views and
// dialogs built on their own write there).
CTableInput& TableInput();
// The game scene installs its table for the time it lives (nullptr: none).
void SetShownTable(CTableInput* table);

#pragma once
// The princess market: the princesses still in the supply side by side and
// the back button. A plain display object at depth 4980; RunPrincessSelect
// runs its choice loop.
#include <vector>

#include "display/DisplayObject.h"

constexpr int kPrincessSelectDepth = 4980;

class DPrincessSelect : public CDisplayObject {
public:
    // slots: the supply slots (13..19) of the princesses on offer.
    explicit DPrincessSelect(std::vector<int> slots);
    int Move() override;
    int Draw() override;
    // 1: start closing (fades out, then removed); 2: highlight (index into Slots).
    int Message(int command, int value1, int value2) override;

    std::vector<int> Slots;
    int Highlight = 0;
    bool Closing = false;
    // The x of princess i of n (centred on 512, 96 apart) and the row's y.
    static int CardX(int i, int n) { return 512 - (n - 1) * 48 + 96 * i; }
    static constexpr int kRowY = 262;
    // The princess under the mouse, or -1.
    int IndexAt(int mx, int my) const;
    static bool OnBackButton(int mx, int my) { return mx >= 657 && mx <= 786 && my >= 360 && my <= 494; }
};

// The princess market's loop: Left/Right or the mouse highlight a princess;
// the back button, Z or a click on a princess backs it when the player may
// (6 coins, no card bought this turn), else the refusal sound; X or a right
// click closes without one. Returns the chosen slot (13..19) or -1.
int RunPrincessSelect();

#pragma once
// The battle log view: the game record read during a game, laid over the
// game screen on the overlay root.
#include "display/DisplayObject.h"

class UBattleLog : public CDisplayObject {
public:
    UBattleLog() = default;
    int Move() override;
    int Draw() override;
    // 2 toggles open/closed; 0 and 1 set the open flag.
    int Message(int command, int value1, int value2) override;
    bool Open = false;
};

#pragma once
// The opponent panels on the right edge of the game screen: one per other
// seat, with the player's piles, counters, princess and last turn.
#include "display/DisplayObject.h"

class OPlayerS : public CDisplayObject {
public:
    // panelNo 1..3; playerNumber the seat shown; x, y the panel's place.
    OPlayerS(int panelNo, int playerNumber, double x, double y);
    int Move() override;
    int Draw() override;
    int Show() override;
    // Any command with value1 = y: slide to y over 20 frames.
    int Message(int command, int value1, int value2) override;

    int PanelNo;
    int SeatNo;
};

#include "screen/scGamePlayer.h"

OPlayerS::OPlayerS(int panelNo, int playerNumber, double x, double y)
    : CDisplayObject(x, y), PanelNo(panelNo), SeatNo(playerNumber) {}

int OPlayerS::Move() { return 0; }
int OPlayerS::Draw() { return 0; }
int OPlayerS::Show() { return 0; }
int OPlayerS::Message(int command, int value1, int value2) {
    Y = value1;
    return 0;
}

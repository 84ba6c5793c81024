#include "screen/BattleLogView.h"

int UBattleLog::Move() { return 0; }
int UBattleLog::Draw() { return 0; }
int UBattleLog::Message(int command, int value1, int value2) {
    Open = command == 2 ? !Open : command != 0;
    return 0;
}

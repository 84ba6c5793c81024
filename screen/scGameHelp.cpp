#include "screen/scGameHelp.h"

int OChatWindow::Move() { return 0; }
int OChatWindow::Draw() { return 0; }
int OTutorial::Move() { return 0; }
int OTutorial::Draw() { return 0; }

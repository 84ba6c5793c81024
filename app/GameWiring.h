#pragma once
// Plugs the rules, the records, the network and the screen's side of the
// rules into the frame, and drives games started from the command line.
#include "app/GameApp.h"

void InstallGameSubsystems(const AppOptions& options);

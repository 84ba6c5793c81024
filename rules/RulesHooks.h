#pragma once
// Plugs the rules into the application frame's hooks: the card master and
// the default rules at start-up, the busy test of scene switching, the
// world's update and its reset on the way back to the title.
#include "app/AppHooks.h"

void InstallRulesHooks(AppHooks& hooks);

#include "rules/RulesHooks.h"

#include "rules/Battle.h"
#include "rules/World.h"

void InstallRulesHooks(AppHooks& hooks) {
    hooks.loadCardMaster = [] { World().LoadCardMaster(); };
    hooks.setDefaultRules = [] { World().SetDefaultRules(); };
    hooks.battleBusy = [] { return World().Battle && World().Battle->HandlingEvent; };
    hooks.worldUpdate = [] { World().Update(); };
    hooks.resetWorld = [] { World().Reset(); };
}

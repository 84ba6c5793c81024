#include "rules/RulesHooks.h"

#include "rules/Battle.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

void InstallRulesHooks(AppHooks& hooks) {
    hooks.loadCardMaster = [] { World().LoadCardMaster(); };
    hooks.setDefaultRules = [] { World().SetDefaultRules(); };
    // A modal loop inside the battle (an effect's choice or wait) holds its scene.
    hooks.battleBusy = [] { return World().Battle && RulesUi().InModalLoop(); };
    hooks.worldUpdate = [] { World().Update(); };
    hooks.resetWorld = [] { World().Reset(); };
}

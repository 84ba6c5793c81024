// The scene factory: scene numbers to scenes.
#include "app/GameApp.h"
#include "campaign/scCampaign.h"
#include "screen/scGame.h"
#include "title/scTitle.h"

// Builds a new scene for a scene number: 1 the title, 2 the game, 4 the campaign. Any other
// number, 3 included, gives nullptr.
std::unique_ptr<IView> CreateScene(int number) {
    switch (number) {
    case 1: return std::make_unique<scTitle>();
    case 2: return std::make_unique<scGame>();
    case 4: return std::make_unique<scCampaign>();
    default: return nullptr;
    }
}

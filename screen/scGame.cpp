#include "screen/scGame.h"

#include "app/Image2.h"
#include "display/DisplayObject.h"

scGame::scGame() { Images().LoadImageSet(2); }

scGame::~scGame() {
    // The input object of the game lives on the overlay root at 4900; a
    // missing one only leaves a line in the log.
    if (Scenes().Overlay) Scenes().Overlay->RemoveChild(4900);
    Images().ReleaseImageSet(2);
}

int scGame::Initialize() {
    Root->AddChild(std::make_shared<ODummy>(), 0);
    return 0;
}

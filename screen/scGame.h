#pragma once
// The game scene. Its views are built by the game screen; the scene owns the
// image set of the game and the input object on the overlay root.
#include "app/GameApp.h"

class scGame : public IView {
public:
    scGame();
    ~scGame() override;
    int Initialize() override;
};

#pragma once
// The corner plate and the in-game tutorial of the game screen.
#include "display/DisplayObject.h"

class OChatWindow : public CDisplayObject {
public:
    OChatWindow() = default;
    int Move() override;
    int Draw() override;
};

class OTutorial : public CDisplayObject {
public:
    OTutorial() = default;
    int Move() override;
    int Draw() override;
};

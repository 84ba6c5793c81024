#pragma once
// Screen fades and the white flash. They live on the overlay root, above any
// scene: the fade at depth 12000, the flash at 12001.
#include "display/DisplayObject.h"

// Depths on the overlay root.
constexpr int kFadeDepth = 12000;
constexpr int kFlashDepth = 12001;

// A full-screen rectangle that darkens (phase 1) or clears (phase 2) by Step
// each drawn frame. Alpha is its opacity, BlendMode its blend mode, Graph
// holds its colour (0x00RRGGBB, not an image), State its phase.
class OBlack : public CDisplayObject {
public:
    OBlack(int colour, int alpha, int step, int blendMode);
    int Move() override;
    int Draw() override;
    // 1 = clear and remove itself, 2 = remove at once, 3 = colour = value1,
    // 4 = blend mode = value1.
    int Message(int command, int value1, int value2) override;

    int Step;
};

// A full-screen rectangle in the colour held in Graph that fades by 25 each
// drawn frame and removes itself once it is gone.
class OStrobe : public CDisplayObject {
public:
    OStrobe(int colour, int alpha, int blendMode);
    int Draw() override;
};

// Clears the fade at 12000 if there is one (it removes itself when clear).
int FadeIn();
// Replaces the fade with a fully black cover that stays until FadeIn.
int CoverBlack();
// Blocking: fades the screen to colour over 14 frames (blend: the blend mode,
// 0 = alpha blending), running frames without updating the game. The cover
// stays until FadeIn or CoverBlack.
int FadeOut(int colour, int blend);
// Replaces the fade with a black one that darkens in about ten frames; does
// not block.
int DarkenSoft();
// A white additive flash at 12001.
int Flash();

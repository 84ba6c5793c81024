#pragma once
// The particle system: short-lived additive sprites (effect images) that fly,
// slow down and fade. The scene manager owns two lists: the first is drawn by
// OParticle in the game scene and by the blocking effects, the second by the
// play area. Particle randomness is cosmetic and comes from the effects
// generator, never from the game's.
#include <memory>
#include <vector>

#include "display/DisplayObject.h"

class CParticle {
public:
    float X = 0, Y = 0;
    float VX = 0, VY = 0;
    float StartX = 0, StartY = 0;
    float Alpha = 255;
    float Scale = 1;
    float Angle = 0;
    int Age = 0;
    int Life = 50;
    int Image = 0;          // effect image number (Book/Effects/e%02d.png)
    int Dead = 0;
    int Type = 0;
};

using ParticleList = std::vector<std::shared_ptr<CParticle>>;

// The scene manager's lists: 0 (game scene and blocking effects), 1 (play area).
ParticleList& ParticleListAt(int index);

// Appends a particle: life 50, except type 2 (random 0..70) and type 3
// (random 25..35). Returns 0.
int AddParticle(int type, int image, float scale, float angle, float x, float y, float vx, float vy,
                ParticleList& list, float alpha = 255.0f);
// Ages and moves every particle, applies the fade of its type and erases the
// particles whose age has passed their life.
int UpdateParticles(ParticleList& list);
// Draws every particle additively at its alpha, centred at sub-pixel
// precision, with its scale and angle.
int DrawParticles(const ParticleList& list);

// The game scene's particle layer (scene root depth 1050): moves and draws
// the first list. While a blocking effect runs, the effect updates and draws
// the list itself on top of everything, so the layer leaves it alone.
class OParticle : public CDisplayObject {
public:
    OParticle();
    int Move() override;
    int Draw() override;
};

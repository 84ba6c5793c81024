// The particle system.
#include "display/Particles.h"

#include <algorithm>
#include <cmath>

#include "app/GameApp.h"
#include "app/Image2.h"
#include "display/Effects.h"
#include "platform/Graphics.h"
#include "platform/Random.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Per-frame velocity factor for particle types above 0: after 10 frames a velocity keeps 0.96^10,
// about 0.66 of its start.
constexpr float kSlowDown = 0.96f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Any index other than 1 maps to list 0, so only the two scene manager lists are ever returned.
ParticleList& ParticleListAt(int index) { return Scenes().Particles[index == 1 ? 1 : 0]; }

int AddParticle(int type, int image, float scale, float angle, float x, float y, float vx, float vy,
                ParticleList& list, float alpha) {
    auto p = std::make_shared<CParticle>();
    p->X = x;
    p->Y = y;
    p->VX = vx;
    p->VY = vy;
    p->StartX = x;
    p->StartY = y;
    p->Alpha = alpha;
    p->Scale = scale;
    p->Angle = angle;
    p->Image = image;
    p->Type = type;
    // Type 2 lives Unit() * 70 frames truncated (Unit 0.5 gives 35). Type 3 lives 25 frames plus
    // up to 10 more.
    if (type == 2) {
        p->Life = static_cast<int>(plat::EffectRandom().Unit() * 1.4 * 50.0);
    } else if (type == 3) {
        p->Life = 25 + static_cast<int>(plat::EffectRandom().Unit() * 10.0);
    } else {
        p->Life = 50;
    }
    list.push_back(std::move(p));
    return 0;
}

// Each call is one frame: age, move, damp, fade, then mark dead. Erasing waits until after the
// loop so the range being iterated is never changed mid-loop.
int UpdateParticles(ParticleList& list) {
    for (const auto& ptr : list) {
        CParticle& p = *ptr;
        ++p.Age;
        p.X += p.VX;
        p.Y += p.VY;
        if (p.Type > 0) {
            p.VX *= kSlowDown;
            p.VY *= kSlowDown;
        }
        if (p.Type == 3) {
            // Over a type 3 particle's last 10 frames alpha is a sine pulse. With Life 30, ages
            // 20..23 give t 0 and alpha 0, age 24 gives t 1/7 and about 94, and age 25 gives about
            // 117. Once t passes 1/2 the sine is negative, and DrawParticles clamps that to 0 and
            // skips it.
            if (p.Age >= p.Life - 10) {
                const float t = Clamp01(static_cast<float>(p.Age - p.Life + 7) / 7.0f);
                p.Alpha = static_cast<float>(std::sin(kTwoPi * t) * 120.0);
            } else if (p.Age > 10) {
                // Before that, alpha stays 255 up to age 15, then falls on a square curve: age 20
                // gives g 0.5 and 191.25, and age 25 gives 0.
                const float g = Clamp01(static_cast<float>(p.Age - 15) / 10.0f);
                p.Alpha = 255.0f - 255.0f * g * g;
            }
        } else if (p.Age > p.Life - 20) {
            // Other types fade linearly over their last 20 frames: with Life 50, age 40 gives
            // 127.5 and age 50 gives 0.
            p.Alpha = std::max(0.0f, 255.0f * static_cast<float>(p.Life - p.Age) / 20.0f);
        }
        // A particle is marked dead only when its age is strictly past its life, so it still gets
        // the frame at age == Life.
        if (p.Age > p.Life) p.Dead = 1;
    }
    // Null entries are dropped along with dead particles.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& p) { return !p || p->Dead != 0; }),
               list.end());
    return 0;
}

int DrawParticles(const ParticleList& list) {
    if (list.empty()) return 0;
    const CImage& img = Images();
    for (const auto& ptr : list) {
        const CParticle& p = *ptr;
        // Image numbers outside the effect table are skipped rather than drawn.
        if (p.Image < 0 || p.Image >= static_cast<int>(std::size(img.Effect))) continue;
        const int alpha = std::clamp(static_cast<int>(p.Alpha), 0, 255);
        if (alpha == 0) continue;
        plat::SetDrawBlendMode(plat::kBlendAdd, alpha);
        plat::DrawRotaGraphF(p.X, p.Y, p.Scale, p.Angle, img.Effect[p.Image], true);
    }
    // Resets the blend mode so drawing after the particles is not additive.
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

OParticle::OParticle() : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0) {}

int OParticle::Move() {
    if (!EffectLoopActive()) UpdateParticles(ParticleListAt(0));
    return 0;
}

int OParticle::Draw() {
    if (!EffectLoopActive()) DrawParticles(ParticleListAt(0));
    return 0;
}

#pragma once
// The random generators. Our own code end to end (Mersenne Twister engine,
// our own mapping to 0..n), so every build on every machine draws the same
// numbers from the same seed. The rules draw only from the game generator;
// cosmetic randomness (shakes, particles, jokes) uses the effects generator.
#include <cstdint>

namespace plat {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) { Seed(seed); }
    void Seed(std::uint32_t seed);
    std::uint32_t Next();                  // raw 32-bit draw
    // Uniform integer 0..n inclusive (n >= 0); n < 0 gives 0. Draws that
    // would bias the result (at or above the largest multiple of n + 1
    // below 2^32) are rejected and drawn again; the result is draw % (n + 1).
    int Uniform(int n);
    // Uniform double in [0, 1): Next() / 2^32.
    double Unit();

private:
    std::uint32_t mt_[624];
    int index_ = 624;
};

Random& GameRandom();      // seeded 5489 until SRand
Random& EffectRandom();    // seeded 19650218

// The library's global pair: seed and uniform 0..n on the game generator.
void SRand(std::uint32_t seed);
int GetRand(int n);

}  // namespace plat

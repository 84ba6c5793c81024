#pragma once
// The random generators. Our own code end to end (Mersenne Twister engine,
// SplitMix64 for shuffles, our own mapping to 0..n), so every build on every
// machine draws the same numbers from the same seed. The rules shuffle with a
// ShuffleRandom seeded from the game's seed, the turn and the player; the
// computer players draw from a generator of their game (rules/Game.h);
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
// The cosmetic generator of the game bound to this thread (see
// BindEffectRandom), else the process's own, seeded 19650218.
Random& EffectRandom();
// Makes `r` this thread's cosmetic generator (nullptr: the process's own);
// returns the one bound before.
Random* BindEffectRandom(Random* r);

// A small generator for a shuffle: SplitMix64, seeded afresh for every
// shuffle (seeding costs nothing, unlike the Mersenne Twister's 624 words).
// Uniform(n) maps draws to 0..n exactly as Random::Uniform does.
class ShuffleRandom {
public:
    explicit ShuffleRandom(std::uint64_t seed) : s_(seed) {}
    std::uint32_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    int Uniform(int n);

private:
    std::uint64_t s_;
};

// The library's global pair: seed and uniform 0..n on the game generator.
void SRand(std::uint32_t seed);
int GetRand(int n);

}  // namespace plat

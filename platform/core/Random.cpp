// The Mersenne Twister (MT19937) and our mapping of its 32-bit draws to
// integer ranges. Written out here so that no standard-library detail can
// change the numbers between builds.
#include "platform/Random.h"

namespace plat {

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

// n + 1 outcomes 0..n. Draws at or above the largest multiple of the range
// are rejected so that every outcome is equally likely; then draw % (n + 1).
template <class Draw>
int UniformOf(int n, Draw&& next) {
    if (n <= 0) return 0;
    const std::uint64_t range = static_cast<std::uint64_t>(n) + 1u;
    const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % range);
    for (;;) {
        const std::uint64_t r = next();
        if (r < limit) return static_cast<int>(r % range);
    }
}
}  // namespace

void Random::Seed(std::uint32_t seed) {
    mt_[0] = seed;
    for (int i = 1; i < kN; ++i) {
        mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    index_ = kN;
}

std::uint32_t Random::Next() {
    if (index_ >= kN) {
        for (int i = 0; i < kN; ++i) {
            std::uint32_t y = (mt_[i] & kUpperMask) | (mt_[(i + 1) % kN] & kLowerMask);
            std::uint32_t v = mt_[(i + kM) % kN] ^ (y >> 1);
            if (y & 1u) v ^= kMatrixA;
            mt_[i] = v;
        }
        index_ = 0;
    }
    std::uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int Random::Uniform(int n) {
    return UniformOf(n, [this] { return Next(); });
}

double Random::Unit() { return static_cast<double>(Next()) / 4294967296.0; }

Random& GameRandom() {
    static Random r;
    return r;
}

namespace {
thread_local Random* t_effect = nullptr;
}  // namespace

Random& EffectRandom() {
    if (t_effect != nullptr) return *t_effect;
    static Random r(19650218u);
    return r;
}

Random* BindEffectRandom(Random* r) {
    Random* was = t_effect;
    t_effect = r;
    return was;
}

int ShuffleRandom::Uniform(int n) {
    return UniformOf(n, [this] { return Next(); });
}

void SRand(std::uint32_t seed) { GameRandom().Seed(seed); }
int GetRand(int n) { return GameRandom().Uniform(n); }

}  // namespace plat

#include "platform/random/Random.h"

#include <random>

namespace sky {

uint64_t Random::freshSeed() {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
}

void Random::reseed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int Random::range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    uint64_t span = uint64_t(int64_t(hiExclusive) - int64_t(lo));
    // Multiply-shift keeps it unbiased enough for a game and free of division.
    return int(int64_t(lo) + int64_t((uint64_t(next()) * span) >> 32));
}

float Random::range(float lo, float hi) {
    // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
    float u = float(next() % 16777217u) / 16777216.0f;
    return lo + (hi - lo) * u;
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

}  // namespace sky

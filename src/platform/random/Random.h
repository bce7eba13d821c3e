#pragma once
// Seeded random source. Our own generator (PCG32) and our own mapping to ranges, so a seed
// gives the same game on every compiler and platform.
#include <cstdint>

#include "platform/object/Math.h"

namespace sky {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    // A seed no start has had before, from the system's entropy.
    static uint64_t freshSeed();
    void reseed(uint64_t seed);

    uint32_t next();
    // Uniform integer in [lo, hiExclusive); lo when the range is empty.
    int range(int lo, int hiExclusive);
    // Uniform float in the closed range [lo, hi].
    float range(float lo, float hi);
    // Uniform point inside the unit sphere.
    Vec3 insideUnitSphere();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace sky

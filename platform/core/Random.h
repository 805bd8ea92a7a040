// The one seeded random source of a run (xoshiro256**). Same seed, same sequence, on every
// platform: no standard-library distributions are involved.
#pragma once

#include <cstdint>

namespace zp {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5EEDu);
    void Seed(std::uint64_t seed);
    std::uint64_t Seed() const { return m_seed; }

    std::uint64_t NextU64();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive if the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1].
    float Value();
    // Uniform in [0, 1).
    double NextDouble();

private:
    std::uint64_t m_seed;
    std::uint64_t m_s[4];
};

} // namespace zp

/*
 * Turns one seed into a repeatable stream of 64-bit numbers and maps them to integers and floats.
 * Seeding fills four state words, and each draw advances them, so results depend on the order of
 * calls.
 */
#include "platform/core/Random.h"

namespace zp {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

Random::Random(std::uint64_t seed) { Seed(seed); }

void Random::Seed(std::uint64_t seed) {
    m_seed = seed;
    std::uint64_t x = seed;
    // SplitMix maps distinct inputs to distinct outputs, so at most one word is zero; an all-zero
    // state would yield zeros forever.
    for (auto& s : m_s) s = SplitMix(x);
}

std::uint64_t Random::NextU64() {
    const std::uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
    const std::uint64_t t = m_s[1] << 17;
    m_s[2] ^= m_s[0];
    m_s[3] ^= m_s[1];
    m_s[1] ^= m_s[2];
    m_s[0] ^= m_s[3];
    m_s[2] ^= t;
    m_s[3] = Rotl(m_s[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, because the difference of two ints can overflow int. For Range(-2, 3) the
    // span is 5, and a draw of 7 gives -2 + 2 = 0.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps the result unbiased for any span.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r;
    do {
        r = NextU64();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result stays below 1.
double Random::NextDouble() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

float Random::Value() {
    // 24 random bits over [0, 2^24] inclusive, so that 1 itself can come up.
    const std::uint64_t r = NextU64() % ((1u << 24) + 1);
    return static_cast<float>(r) / static_cast<float>(1u << 24);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

} // namespace zp

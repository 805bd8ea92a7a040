/*
 * Turns linear progress into eased progress with closed formulas that keep no state, so calls do
 * not depend on each other. EvaluateEase settles both ends first and then picks one formula, which
 * therefore sees t strictly between 0 and 1. The bounce and flash families share one helper each
 * and differ in how they mirror, halve or warp t before calling it. EaseName turns an enumerator
 * into its spelling.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace zp {
namespace {

constexpr float kPi = 3.14159265358979323846f;

float OutBounce(float t) {
    // Four parabolic arcs of shrinking height; the constants put the first arc's top at t = 1/2.75.
    constexpr float k = 7.5625f;
    // k is d squared, so k * t * t is 1 at t = 1 / d. Each later arc is centred by the subtraction
    // and lifted to meet 1 at both ends: the second stays within 0.5 / d of its centre, where k *
    // t * t adds at most 0.25 to 0.75.
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return k * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

// Both halves give 0.5 at t = 0.5, so the curve has no jump there; t = 0.75 gives 1 - 2 * 0.0625 =
// 0.875.
float InOutQuad(float t) { return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }

// Finds the half-swing j that holds t and the fraction u inside it, then blends between its two
// ends. With overshoot 3 and period 1 there are 5 half-swings; t = 0.5 gives h = 2.5, j = 2, u =
// 0.5, a rise from dip(1) = 5/9 to 1, so about 0.78.
float Flash(float t, float overshoot, float period) {
    const int flashes = std::max(1, static_cast<int>(std::lround(overshoot)));
    const float decay = 1.0f + std::max(0.0f, period);
    const int halfSwings = 2 * flashes - 1;
    const float h = t * static_cast<float>(halfSwings);
    // Float rounding can bring h up to halfSwings when t is just below 1; the clamp then stays on
    // the last rise with u = 1 instead of entering a fall past the end.
    const int j = std::min(static_cast<int>(h), halfSwings - 1);
    const float u = h - static_cast<float>(j);
    auto dip = [&](int k) { return 1.0f - std::pow(1.0f - static_cast<float>(k) / flashes, decay); };
    float from;
    float to;
    if (j % 2 == 0) {  // rising to the end value
        from = j == 0 ? 0.0f : dip(j / 2);
        to = 1.0f;
    } else {  // falling back towards the start
        from = 1.0f;
        to = dip((j + 1) / 2);
    }
    return from + (to - from) * (1.0f - std::cos(kPi * u)) * 0.5f;
}

} // namespace

float EvaluateEase(Ease ease, float t, float overshoot, float period) {
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    if (t >= 1.0f) return 1.0f;
    const float s = overshoot;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return (1 - std::cos(t * kPi)) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return InOutQuad(t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        const float r = t - 1;
        return r * r * r + 1;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f) return 4 * t * t * t;
        const float r = 2 * t - 2;
        return 0.5f * r * r * r + 1;
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
        const float r = 1 - t;
        return 1 - r * r * r * r;
    }
    case Ease::InOutQuart: {
        if (t < 0.5f) return 8 * t * t * t * t;
        const float r = 1 - t;
        return 1 - 8 * r * r * r * r;
    }
    // Near t = 0 this tends to 2^-10, about 0.001, so the exact 0 comes from the early return
    // above; OutExpo relies on the other one for its exact 1.
    case Ease::InExpo: return std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    // Results may leave [0, 1]: with the default overshoot, t = 0.5 gives 0.25 * (1.35079 -
    // 1.70158), about -0.088.
    case Ease::InBack: return t * t * ((s + 1) * t - s);
    case Ease::OutBack: {
        const float r = t - 1;
        return r * r * ((s + 1) * r + s) + 1;
    }
    case Ease::InOutBack: {
        const float s2 = s * 1.525f;  // keeps the swing of each half like the single-sided eases
        if (t < 0.5f) {
            const float u = 2 * t;
            return 0.5f * u * u * ((s2 + 1) * u - s2);
        }
        const float u = 2 * t - 2;
        return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
    }
    // OutBounce run backwards and upside down, so the small bounces come first.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? 0.5f * (1 - OutBounce(1 - 2 * t)) : 0.5f * (1 + OutBounce(2 * t - 1));
    case Ease::Flash: return Flash(t, overshoot, period);
    case Ease::InFlash: return Flash(t * t, overshoot, period);
    case Ease::OutFlash: return Flash(1 - (1 - t) * (1 - t), overshoot, period);
    case Ease::InOutFlash: return Flash(InOutQuad(t), overshoot, period);
    }
    // Reached only by a value that is no enumerator, which then plays as linear.
    return t;
}

const char* EaseName(Ease ease) {
    switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InQuart: return "InQuart";
    case Ease::OutQuart: return "OutQuart";
    case Ease::InOutQuart: return "InOutQuart";
    case Ease::InExpo: return "InExpo";
    case Ease::OutExpo: return "OutExpo";
    case Ease::InOutExpo: return "InOutExpo";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::InOutBack: return "InOutBack";
    case Ease::InBounce: return "InBounce";
    case Ease::OutBounce: return "OutBounce";
    case Ease::InOutBounce: return "InOutBounce";
    case Ease::Flash: return "Flash";
    case Ease::InFlash: return "InFlash";
    case Ease::OutFlash: return "OutFlash";
    case Ease::InOutFlash: return "InOutFlash";
    }
    return "?";
}

} // namespace zp

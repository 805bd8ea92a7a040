// Easing curves of the tween library: each maps linear progress t in [0, 1] to eased
// progress, with exactly 0 at t = 0 and exactly 1 at t = 1.
#pragma once

namespace zp {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,  // the default ease of every tween
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

// Overshoot of the Back eases unless a tween sets its own (about 10 % past the end). As a
// flash count it rounds to 2.
inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress t (clamped to [0, 1]).
//
// `overshoot` is how far the Back eases swing past their ends; for the Flash eases it is the
// number of flashes. `period` only shapes the Flash eases (see below); other eases ignore it.
//
// Flash eases. With n = max(1, round(overshoot)) flashes, progress is split into 2n - 1 equal
// half-swings. Even half-swings rise to 1 (the end value), odd ones fall back towards the
// start; the first rise starts at 0 and the k-th dip (k = 1 .. n - 1) only falls to
//     L_k = 1 - (1 - k / n) ^ (1 + max(0, period)),
// so the flashes converge on the end value (a larger period makes the dips die out faster).
// Each half-swing moves along a half cosine, a + (b - a) * (1 - cos(pi * u)) / 2, so the
// value turns smoothly at every peak and dip. Examples: n = 1 is InOutSine; n = 2 reaches 1 at
// t = 1/3, dips to 0.5 at t = 2/3 and returns to 1, and is 0.75 at t = 0.5.
// InFlash, OutFlash and InOutFlash run Flash on quadratically warped time (t^2,
// 1 - (1 - t)^2 and InOutQuad(t)), so the flashes speed up, slow down, or both.
float EvaluateEase(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0.0f);

const char* EaseName(Ease ease);

} // namespace zp

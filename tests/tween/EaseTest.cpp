#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zp;

namespace {

struct EaseCase {
    Ease ease;
    float half;  // value at t = 0.5 with the default overshoot and period
};

// Expected midpoints worked out from each curve's closed form.
const EaseCase kCases[] = {
    {Ease::Linear, 0.5f},
    {Ease::InSine, 0.2928932f},     // 1 - cos(pi/4)
    {Ease::OutSine, 0.7071068f},    // sin(pi/4)
    {Ease::InOutSine, 0.5f},
    {Ease::InQuad, 0.25f},
    {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},
    {Ease::InCubic, 0.125f},
    {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},
    {Ease::InQuart, 0.0625f},
    {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},
    {Ease::InExpo, 0.03125f},       // 2^-5
    {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},
    {Ease::InBack, -0.0876975f},    // 0.25 * (2.70158 * 0.5 - 1.70158): dips below the start
    {Ease::OutBack, 1.0876975f},    // overshoots the end by the same amount
    {Ease::InOutBack, 0.5f},
    {Ease::InBounce, 0.234375f},
    {Ease::OutBounce, 0.765625f},   // second arc: 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75
    {Ease::InOutBounce, 0.5f},
    {Ease::Flash, 0.75f},           // two flashes: halfway down the first dip, which reaches 0.5
    {Ease::InFlash, 0.8535534f},    // Flash(0.25): (1 - cos(0.75 pi)) / 2 on the first rise
    {Ease::OutFlash, 0.5732233f},   // Flash(0.75): a quarter up the last rise from 0.5
    {Ease::InOutFlash, 0.75f},
};

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndHasItsMidpoint) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_EQ(EvaluateEase(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.half, 1e-5f);
    }
}

TEST(EaseTest, ProgressOutsideTheUnitRangeIsClamped) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_EQ(EvaluateEase(c.ease, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(c.ease, 1.5f), 1.0f);
        EXPECT_EQ(EvaluateEase(c.ease, std::nanf("")), 0.0f);
    }
}

TEST(EaseTest, DefaultEaseIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

TEST(EaseTest, BackOvershootFollowsTheSetting) {
    EXPECT_NEAR(EvaluateEase(Ease::OutBack, 0.5f, 0.0f), 0.875f, 1e-6f);  // no overshoot: OutCubic
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.5f, 3.0f), EvaluateEase(Ease::OutBack, 0.5f));
}

TEST(EaseTest, FlashCountsFlashesAndConverges) {
    struct Case {
        float flashes, period, t, expected;
    };
    const Case cases[] = {
        {1, 0, 0.5f, 0.5f},          // one flash is a plain sine rise
        {1, 0, 0.25f, 0.1464466f},   // == InOutSine(0.25)
        {2, 0, 1.0f / 3, 1.0f},      // first peak at the end value
        {2, 0, 2.0f / 3, 0.5f},      // the dip goes half way back
        {2, 1, 2.0f / 3, 0.75f},     // period 1: dip to 1 - 0.5^2
        {2, 1, 0.5f, 0.875f},
        {3, 0, 0.2f, 1.0f},          // 5 half-swings of 0.2: peaks at 0.2, 0.6, 1
        {3, 0, 0.4f, 1.0f / 3},      // first dip to 1 - 2/3
        {3, 0, 0.5f, 2.0f / 3},      // half way up again
        {3, 0, 0.8f, 2.0f / 3},      // second, shallower dip to 1 - 1/3
        {2.4f, 0, 0.5f, 0.75f},      // the count is rounded
        {0, 0, 0.5f, 0.5f},          // and at least one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flashes " << c.flashes << " period " << c.period << " t " << c.t);
        EXPECT_NEAR(EvaluateEase(Ease::Flash, c.t, c.flashes, c.period), c.expected, 1e-5f);
    }
    // Never leaves the range between start and end.
    for (int i = 0; i <= 200; ++i) {
        const float v = EvaluateEase(Ease::Flash, i / 200.0f, 4.0f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

} // namespace

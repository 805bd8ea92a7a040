// Shared set-up of the tween tests: a fixed-step runtime (every frame 1/60 s), a journal for
// callback order, and a small fadeable component.
#pragma once

#include "platform/core/Runtime.h"
#include "platform/tween/TweenSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zp::test {

inline constexpr float kFrame = 1.0f / 60.0f;

// Loose enough for float sums over a few hundred frames, tight enough to see a wrong frame.
inline constexpr float kTol = 1e-3f;

#define EXPECT_VEC3_NEAR(actual, expected, tol)         \
    do {                                                \
        const ::zp::Vec3 a_ = (actual);                 \
        const ::zp::Vec3 e_ = (expected);               \
        EXPECT_NEAR(a_.x, e_.x, tol) << "x";            \
        EXPECT_NEAR(a_.y, e_.y, tol) << "y";            \
        EXPECT_NEAR(a_.z, e_.z, tol) << "z";            \
    } while (0)

inline RuntimeOptions FixedStepOptions() {
    RuntimeOptions o;
    o.fixedStep = true;
    o.seed = 7;
    o.clock = std::make_shared<ManualClock>();
    return o;
}

// Anything with an alpha; stands in for the UI's canvas group.
class AlphaBox : public Component {
public:
    float Alpha() const { return alpha; }
    void SetAlpha(float a) {
        alpha = a;
        ++writes;
    }
    float alpha = 1;
    int writes = 0;
};

// Runs a function in its Update, so tests can act in the middle of a frame.
class OnUpdate : public Component {
public:
    std::function<void()> call;
    void Update() override {
        if (call) call();
    }
};

struct TweenTest : ::testing::Test {
    Runtime rt{FixedStepOptions()};
    std::vector<std::string> journal;

    TweenSystem& Tweens() { return TweenSystem::Of(rt); }
    void Frames(int n) { rt.RunFrames(n); }
    // A callback that notes `what` in the journal.
    std::function<void()> Note(std::string what) {
        return [this, what = std::move(what)] { journal.push_back(what); };
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), what));
    }
};

} // namespace zp::test

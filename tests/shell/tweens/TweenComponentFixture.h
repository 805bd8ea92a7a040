// Shared set-up of the tween component tests: a fixed-step runtime (every frame 1/60 s), a
// journal for callbacks, and node helpers.
//
// Frame accounting used throughout: a play started between frames runs its delayed half
// (delay 0) in the next frame, which also creates the library tween; the tween first moves in
// the frame after that. So with a 0.5 s duration (30 frames) a play started before frame 1
// sets its start value in frame 1, is half way after frame 16 and ends in frame 31.
#pragma once

#include "shell/tweens/UITweener.h"

#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/tween/TweenSystem.h"
#include "tests/tween/TweenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tweens_test {

// The tween library tests' tolerance, Vec3 check and fixed-step options serve here too.
using zp::test::FixedStepOptions;
using zp::test::kTol;

// Quadratic out, the components' default ease.
inline float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

struct TweenComponentTest : ::testing::Test {
    zp::Runtime rt{FixedStepOptions()};
    std::vector<std::string> journal;

    void Frames(int n) { rt.RunFrames(n); }
    zp::Node* MakeNode(const std::string& name, bool active = true, zp::Node* parent = nullptr) {
        zp::Node* n = rt.CreateNode(name, parent);
        n->SetActive(active);
        return n;
    }
    // A callback that notes `what` in the journal.
    std::function<void()> Note(std::string what) {
        return [this, what = std::move(what)] { journal.push_back(what); };
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), what));
    }
    int CompleteAll() { return zp::TweenSystem::Of(rt).CompleteAll(); }
};

} // namespace tweens_test

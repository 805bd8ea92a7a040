/*
 * Checks how the runtime turns time into frames and fixed steps, along with the seeded random
 * source, the log's subscribers, systems added during a pass and the pause listeners. The timing
 * tests use a fixed frame length or a clock moved by hand, so the step counts can be worked out in
 * advance. A Recorder on a node counts the FixedUpdate calls that really arrive.
 */
#include "Recorder.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zp;
using namespace zp::test;

namespace {

TEST(FrameLoopTest, FixedStepsAccumulateFromFrameTime) {
    Runtime rt(FixedOptions());
    auto* r = Node::Create("n")->AddComponent<Recorder>();
    // 1/60 s frames against 0.02 s steps: 5 steps every 6 frames, never two in one frame.
    std::vector<int> perFrame;
    // Frame 1 holds 0.0167 s, less than a step. Frame 2 reaches 0.0333 s, takes one step and keeps
    // 0.0133 s. Frame 6 lands right on 0.1 s, the fifth step, so rounding must not push that step
    // into frame 7.
    for (int i = 0; i < 12; ++i) {
        rt.RunFrame();
        perFrame.push_back(rt.Time().fixedStepsThisFrame);
    }
    EXPECT_EQ(perFrame, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r->fixedUpdates, 10);
    EXPECT_NEAR(rt.Time().time, 0.2, 1e-9);
    EXPECT_EQ(rt.Time().frameCount, 12);
    EXPECT_FLOAT_EQ(rt.Time().deltaTime, 1.0f / 60.0f);

    rt.SetTimeScale(0);
    rt.RunFrames(10);
    EXPECT_EQ(r->fixedUpdates, 10) << "no physics while paused";
    EXPECT_FLOAT_EQ(rt.Time().deltaTime, 0);
    EXPECT_FLOAT_EQ(rt.Time().unscaledDeltaTime, 1.0f / 60.0f);

    // Nothing is left over from before the pause. The first frame takes 2 steps of its 0.05 s and
    // keeps 0.01 s, the second takes 3 of 0.06 s: 10 + 5 = 15.
    rt.SetTimeScale(3);  // 0.05 s per frame: two or three steps a frame
    rt.RunFrames(2);
    EXPECT_EQ(r->fixedUpdates, 15);
}

TEST(FrameLoopTest, RealModeUsesTheClockAndCapsLongFrames) {
    auto clock = std::make_shared<ManualClock>();
    // The clock now moves by Advance alone, so a frame is as long as the time the runtime measures
    // on it.
    clock->SetFollowFrames(false);
    RuntimeOptions o;
    o.clock = clock;
    Runtime rt(o);
    auto* r = Node::Create("n")->AddComponent<Recorder>();
    clock->Advance(0.05);
    rt.RunFrame();
    EXPECT_FLOAT_EQ(rt.Time().deltaTime, 0.05f);
    EXPECT_EQ(r->fixedUpdates, 2);
    // The 10 s count as 1/3 s. With the 0.01 s left over that makes 0.343 s, or 17 steps after the
    // first 2.
    clock->Advance(10);  // a stall
    rt.RunFrame();
    EXPECT_NEAR(rt.Time().unscaledDeltaTime, 1.0 / 3.0, 1e-6);
    EXPECT_EQ(r->fixedUpdates, 19) << "(0.05 + 1/3) s of steps";
}

TEST(FrameLoopTest, FixedStepModeAdvancesTheInjectedClock) {
    auto clock = std::make_shared<ManualClock>(1'000'000);
    RuntimeOptions o = FixedOptions();
    o.clock = clock;
    Runtime rt(o);
    rt.RunFrames(60);
    // 60 frames of 1/60 s add 1000 ms. A frame is 16.67 ms, so rounding each one to whole
    // milliseconds would miss this total.
    EXPECT_EQ(clock->UnixMillis(), 1'001'000);
    EXPECT_NEAR(clock->MonotonicSeconds(), 1.0, 1e-9);
}

TEST(FrameLoopTest, RunUntilAndRunSeconds) {
    Runtime rt(FixedOptions());
    EXPECT_TRUE(rt.RunUntil([&] { return rt.Time().frameCount >= 5; }, 100));
    EXPECT_EQ(rt.Time().frameCount, 5);
    // The condition never holds, so all 3 frames are spent, 5 + 3 = 8, and the result is false.
    EXPECT_FALSE(rt.RunUntil([] { return false; }, 3));
    EXPECT_EQ(rt.Time().frameCount, 8);
    rt.RunSeconds(1.0);
    EXPECT_EQ(rt.Time().frameCount, 68);
}

TEST(RandomTest, SeededSequencesRepeatAndStayInRange) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        // The upper bound of an integer range is left out: -3 to 3 can come up.
        const int x = a.Range(-3, 4);
        EXPECT_EQ(x, b.Range(-3, 4));
        EXPECT_GE(x, -3);
        EXPECT_LT(x, 4);
        if (c.Range(-3, 4) != x) differs = true;
        const float f = a.Range(0.5f, 1.5f);
        // The value is dropped, but b must draw whenever a does, or the two sequences would fall
        // out of step.
        b.Range(0.5f, 1.5f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.5f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);
    // Every value of a small range comes up.
    std::vector<int> seen(1920, 0);
    // About 104 draws fall on each value, so a value that never came up would point to a gap in
    // the range and not to chance.
    for (int i = 0; i < 200000; ++i) seen[static_cast<std::size_t>(a.Range(0, 1920))]++;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);

    Runtime rt(FixedOptions());
    Random fresh(42);
    EXPECT_EQ(rt.GetRandom().NextU64(), fresh.NextU64()) << "the runtime's source takes its seed";
}

TEST(LogTest, SubscribersSeeLevelsFromAnyThread) {
    LogCapture capture;
    std::vector<LogLevel> levels;
    const int id = Log::Subscribe([&](const LogEntry& e) {
        // Other code may log as well; the prefix keeps its lines out of the list.
        if (e.message.rfind("probe", 0) == 0) levels.push_back(e.level);
    });
    Log::Info("probe one");
    Log::Warning("probe two");
    // Joined before going on, because levels has no lock and the expected order needs this entry
    // in place.
    std::thread([] { Log::Error("probe three"); }).join();
    // The callback refers to the local levels, so it must be gone before the test returns. The
    // capture still listens and gets the fourth line.
    Log::Unsubscribe(id);
    Log::Info("probe four");
    EXPECT_EQ(levels, (std::vector<LogLevel>{LogLevel::Log, LogLevel::Warning, LogLevel::Error}));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Log, "probe four"));
}

} // namespace

namespace {

struct Late : RuntimeSystem {
    int inputs = 0;
    void OnInput(Runtime&) override { ++inputs; }
};
struct Spawner : RuntimeSystem {
    void OnInput(Runtime& rt) override {
        // Adding systems from inside a hook must not disturb the pass in progress.
        for (int i = 0; i < 8; ++i) rt.AddSystem(std::make_unique<RuntimeSystem>());
        // The second frame must find the Late from the first one; a new one each time would split
        // the count.
        rt.GetOrAddSystem<Late>([] { return std::make_unique<Late>(); });
    }
};

TEST(FrameLoopTest, SystemsAddedFromAHookAreSafe) {
    Runtime rt(FixedOptions());
    rt.AddSystem(std::make_unique<Spawner>());
    rt.RunFrames(2);
    ASSERT_NE(rt.GetSystem<Late>(), nullptr);
    EXPECT_EQ(rt.GetSystem<Late>()->inputs, 2) << "joins the first frame's pass, then every frame";
}

TEST(FrameLoopTest, PauseListenersHearEveryChangeOnce) {
    Runtime rt(FixedOptions());
    std::vector<std::string> heard;
    const int first = rt.AddPauseListener([&](bool paused) { heard.push_back(paused ? "a:paused" : "a:back"); });
    rt.AddPauseListener([&](bool paused) { heard.push_back(paused ? "b:paused" : "b:back"); });
    rt.NotifyApplicationPause(true);
    rt.NotifyApplicationPause(true);  // no change, no news
    EXPECT_TRUE(rt.ApplicationPaused());
    // Removed between the two changes, so the first listener hears the pause but not the return.
    rt.RemovePauseListener(first);
    rt.NotifyApplicationPause(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:paused", "b:paused", "b:back"}));
}

} // namespace

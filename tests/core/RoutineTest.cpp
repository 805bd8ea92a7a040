/*
 * Drives coroutines and delayed calls frame by frame and checks the frames in which they resume. A
 * routine started on a component runs at once up to its first wait; its later steps happen while
 * the test runs frames. The components note frame numbers, and the tests compare these with waits
 * counted in steps of 1/60 s. Stopping, deactivating, destroying and throwing are checked through
 * handles, the scheduler's running count and captured logs.
 */
#include "Recorder.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zp;
using namespace zp::test;

namespace {

struct RoutineTest : ::testing::Test {
    // Each test gets its own runtime, so frame numbers begin again at 0 and no routine carries
    // over.
    Runtime rt{FixedOptions()};
};

class Runner : public Component {
public:
    std::vector<std::int64_t> marks;  // frame numbers at which each step ran
    int steps = 0;

    void Mark() {
        marks.push_back(GetRuntime().Time().frameCount);
        ++steps;
    }
    Routine Scaled(float seconds) {
        Mark();
        co_await WaitForSeconds(seconds);
        Mark();
    }
    Routine Real(float seconds) {
        co_await WaitForSecondsRealtime(seconds);
        Mark();
    }
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame();
            Mark();
        }
    }
    Routine Forever(float every) {
        for (;;) {
            co_await WaitForSeconds(every);
            Mark();
        }
    }
    Routine Outer() {
        Mark();
        // Awaiting another routine holds this one back until the inner one has ended.
        co_await Scaled(0.1f);
        Mark();
    }
    Routine Failing() {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    Routine DeactivateSelf() {
        co_await NextFrame();
        GetNode()->SetActive(false);
        Mark();  // still runs: a routine stops at its next wait
        co_await NextFrame();
        Mark();
    }
    Routine WaitFor(std::function<bool()> condition) {
        // The condition is a by-value parameter, so it lives in the coroutine's own frame and does
        // not depend on the caller's temporary.
        co_await WaitUntil(std::move(condition));
        Mark();
    }
};

Runner* MakeRunner(const char* name = "runner") { return Node::Create(name)->AddComponent<Runner>(); }

TEST_F(RoutineTest, RunsSynchronouslyToFirstWaitThenResumesInFirstFrameAfterTime) {
    Runner* r = MakeRunner();
    r->StartCoroutine(r->Scaled(0.1f));
    EXPECT_EQ(r->steps, 1) << "runs up to the first wait at once";
    rt.RunFrames(5);  // 5/60 s < 0.1 s
    EXPECT_EQ(r->steps, 1);
    rt.RunFrame();  // frame 6: exactly 0.1 s
    EXPECT_EQ(r->steps, 2);
    EXPECT_EQ(r->marks.back(), 6);
}

TEST_F(RoutineTest, ScaledWaitFollowsTimeScaleRealWaitDoesNot) {
    Runner* r = MakeRunner();
    rt.SetTimeScale(0.5f);
    r->StartCoroutine(r->Scaled(0.1f));
    r->StartCoroutine(r->Real(0.1f));
    rt.RunFrames(6);
    // At scale 0.5 a frame adds 1/120 s of scaled time, so 0.1 s takes 12 frames, while the real
    // wait takes 6. The leading 0 is the mark Scaled makes before it waits.
    EXPECT_EQ(r->marks, (std::vector<std::int64_t>{0, 6})) << "the real wait ended, the scaled one did not";
    rt.RunFrames(6);
    EXPECT_EQ(r->marks, (std::vector<std::int64_t>{0, 6, 12}));

    rt.SetTimeScale(0);
    r->StartCoroutine(r->Scaled(0.01f));
    rt.RunFrames(30);
    // Three marks came from the first part; the fourth is the one the new routine makes before its
    // wait.
    EXPECT_EQ(r->steps, 4) << "paused scaled time never ends the wait";
}

TEST_F(RoutineTest, NextFrameAndNestedRoutines) {
    Runner* r = MakeRunner();
    r->StartCoroutine(r->Frames(3));
    rt.RunFrames(4);
    EXPECT_EQ(r->marks, (std::vector<std::int64_t>{1, 2, 3}));

    r->marks.clear();
    Coroutine outer = r->StartCoroutine(r->Outer());
    EXPECT_EQ(r->marks.size(), 2u) << "outer and the inner's first step ran at once";
    // The limit of 60 frames ends the loop if the routine hangs, which is why the handle is
    // checked again afterwards.
    rt.RunUntil([&] { return !outer.IsRunning(); }, 60);
    EXPECT_FALSE(outer.IsRunning());
    ASSERT_EQ(r->marks.size(), 4u);
    // marks[2] is the inner routine's last step and marks[3] the outer's next one, which may
    // follow in the same frame or later but not earlier.
    EXPECT_GE(r->marks[3], r->marks[2]);
}

TEST_F(RoutineTest, StopByHandleAllAndOnDestroyOrDeactivate) {
    Runner* r = MakeRunner();
    Coroutine a = r->StartCoroutine(r->Forever(0.05f));
    r->StartCoroutine(r->Forever(0.05f));
    rt.RunFrames(3);
    // 0.05 s is 3 frames, so both routines mark once, in frame 3. After one is stopped, the next 3
    // frames add a single mark, giving 3.
    EXPECT_EQ(r->steps, 2);
    r->StopCoroutine(a);
    EXPECT_FALSE(a.IsRunning());
    rt.RunFrames(3);
    EXPECT_EQ(r->steps, 3);
    r->StopAllCoroutines();
    rt.RunFrames(6);
    EXPECT_EQ(r->steps, 3);

    // Deactivation stops routines, and they do not come back on reactivation.
    Coroutine c = r->StartCoroutine(r->Forever(0.05f));
    r->GetNode()->SetActive(false);
    EXPECT_FALSE(c.IsRunning());
    r->GetNode()->SetActive(true);
    rt.RunFrames(6);
    // Forever marks only after a wait, so the routine stopped before any frame ran adds nothing,
    // though 6 frames would have been enough for two marks.
    EXPECT_EQ(r->steps, 3);

    // Starting on an inactive node is refused with a warning.
    r->GetNode()->SetActive(false);
    {
        LogCapture log;
        EXPECT_FALSE(r->StartCoroutine(r->Forever(0.05f)).IsValid());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "inactive"));
    }
    r->GetNode()->SetActive(true);

    // Destroying the node stops them at the end of the frame; nothing resumes afterwards.
    Runner* other = MakeRunner("other");
    Coroutine d = other->StartCoroutine(other->Forever(0.0f));
    rt.Destroy(other->GetNode());
    rt.RunFrame();
    EXPECT_FALSE(d.IsRunning());
    rt.RunFrames(3);
    // The count is for the whole scheduler, so it also shows that the routines stopped earlier in
    // this test have left it.
    EXPECT_EQ(rt.GetScheduler().RunningCount(), 0);
}

TEST_F(RoutineTest, RoutineDeactivatingItsOwnNodeStopsAtItsNextWait) {
    Runner* r = MakeRunner();
    r->StartCoroutine(r->DeactivateSelf());
    rt.RunFrames(4);
    // The one step is the mark made after the node went inactive; the second mark lies behind a
    // wait that is never resumed.
    EXPECT_EQ(r->steps, 1);
    EXPECT_EQ(rt.GetScheduler().RunningCount(), 0);
}

TEST_F(RoutineTest, AnErrorEndsOnlyThatRoutine) {
    Runner* r = MakeRunner();
    LogCapture log;
    r->StartCoroutine(r->Failing());
    // Started after the failing routine and first due in the same frame, so its two marks show
    // that the exception did not keep other routines from resuming.
    r->StartCoroutine(r->Frames(2));
    rt.RunFrames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
    EXPECT_EQ(r->steps, 2);
}

TEST_F(RoutineTest, WaitUntilChecksEachLaterFrame) {
    Runner* r = MakeRunner();
    bool flag = false;
    r->StartCoroutine(r->WaitFor([&] { return flag; }));
    rt.RunFrames(3);
    EXPECT_EQ(r->steps, 0);
    // The condition holds flag by reference, so this change, made between frames 3 and 4, is first
    // seen in frame 4.
    flag = true;
    rt.RunFrame();
    EXPECT_EQ(r->marks, (std::vector<std::int64_t>{4}));
}

// --- invokes ---

class Invoker : public Component {
public:
    std::vector<std::string> calls;
    void Awake() override {
        // Ties the name to a function so that Invoke can find it by text. This has to happen
        // before the first Invoke, which Awake ensures because it runs while the component is
        // being added to an active node.
        RegisterMethod("Ping", [this] { calls.push_back("Ping@" + std::to_string(GetRuntime().Time().frameCount)); });
    }
};

TEST_F(RoutineTest, InvokeByNameWithDelayRepeatAndCancel) {
    auto* inv = Node::Create("inv")->AddComponent<Invoker>();
    inv->Invoke("Ping", 0.05f);  // due at frame 3
    EXPECT_TRUE(inv->IsInvoking("Ping"));
    rt.RunFrames(2);
    EXPECT_TRUE(inv->calls.empty());
    rt.RunFrame();
    EXPECT_EQ(inv->calls, (std::vector<std::string>{"Ping@3"}));
    EXPECT_FALSE(inv->IsInvoking("Ping"));

    inv->calls.clear();
    inv->InvokeRepeating("Ping", 0.1f, 0.1f);  // frames 9, 15, 21 ...
    // These frames run from 4 to 18, so the call due at 21 is still ahead. The 12 frames after the
    // cancel pass both 21 and 27.
    rt.RunFrames(15);
    EXPECT_EQ(inv->calls, (std::vector<std::string>{"Ping@9", "Ping@15"}));
    inv->CancelInvoke("Ping");
    rt.RunFrames(12);
    EXPECT_EQ(inv->calls.size(), 2u);

    LogCapture log;
    inv->Invoke("Nope", 0);
    // No frame runs before this check: an unknown name is reported by Invoke itself, not when the
    // delay ends.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no method named 'Nope'"));
}

TEST_F(RoutineTest, InvokesSurviveDeactivationButNotDestruction) {
    auto* inv = Node::Create("inv")->AddComponent<Invoker>();
    int lambdaCalls = 0;
    inv->Invoke("Ping", 0.02f);
    // This form brings its own function, so it works although "Wake" was never registered.
    inv->Invoke("Wake", 0.02f, [&] {
        ++lambdaCalls;
        inv->GetNode()->SetActive(true);  // a delayed call may wake its own node up
    });
    inv->GetNode()->SetActive(false);
    // 0.02 s is 1.2 frames, so both calls come due in the second frame.
    rt.RunFrames(2);
    EXPECT_EQ(inv->calls.size(), 1u);
    EXPECT_EQ(lambdaCalls, 1);
    EXPECT_TRUE(inv->GetNode()->ActiveInHierarchy());

    inv->InvokeRepeating("Ping", 0, 0.02f);
    inv->CancelInvoke();
    EXPECT_FALSE(inv->IsInvoking());
    inv->InvokeRepeating("Ping", 0.02f, 0.02f);
    rt.Destroy(inv->GetNode());
    rt.RunFrames(10);
    EXPECT_EQ(rt.GetScheduler().RunningCount(), 0);
}

} // namespace

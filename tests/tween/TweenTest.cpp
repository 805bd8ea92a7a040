// Single tweens: values over fixed-step frames, start values, delays, loops, time scale and
// the end of their targets.
#include "TweenFixture.h"

#include "platform/tween/Tween.h"

#include <cmath>

using namespace zp;
using namespace zp::test;

namespace {

// --- timing ---

TEST_F(TweenTest, FirstAdvanceIsInTheFrameAfterCreation) {
    // A tween made between frames moves in the very next one. The hook below covers the other
    // case, a tween made while a frame is running.
    Node* n = Node::Create("N");
    tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear);  // 1 unit per frame
    Frames(1);
    EXPECT_NEAR(n->LocalPosition().x, 1, kTol);

    // Created inside frame 2 (before the tween pass): untouched in frame 2, one frame in by frame 3.
    Node* m = Node::Create("M");
    auto* hook = m->AddComponent<OnUpdate>();
    hook->call = [&] {
        // The check on the frame number makes the hook create a single tween, although Update runs
        // again in later frames.
        if (rt.Time().frameCount == 2) tween::LocalMoveX(m, 60, 1).SetEase(Ease::Linear);
    };
    Frames(1);
    EXPECT_EQ(m->LocalPosition().x, 0);
    Frames(1);
    EXPECT_NEAR(m->LocalPosition().x, 1, kTol);
    // The first tween has advanced in frames 1, 2 and 3, so creating another one in the middle of
    // a frame did not disturb it.
    EXPECT_NEAR(n->LocalPosition().x, 3, kTol);
}

TEST_F(TweenTest, WholeFrameTimesEndInThatFrame) {
    // n * (1/60) in float can round above the sum of n frame deltas; such a tween must still
    // end in frame n, not one frame late.
    for (int n = 1; n <= 30; ++n) {
        // Three ways of reaching the same moment are checked for each n: the end of a duration,
        // the end of a delay on a zero-length tween, and the end of a delay nested in a sequence.
        SCOPED_TRACE(n);
        const float time = static_cast<float>(n) * kFrame;
        std::int64_t ended = 0, delayed = 0, nested = 0;
        // The frame counter keeps running across iterations, so times are taken relative to this
        // value. The first advance is in frame begin + 1, hence an end after n frames reads as n.
        const std::int64_t begin = rt.Time().frameCount;
        tween::Value(0, 1, time, [](float) {}).OnComplete([&] { ended = rt.Time().frameCount - begin; });
        tween::Value(0, 1, 0, [](float) {}).SetDelay(time).OnComplete([&] { delayed = rt.Time().frameCount - begin; });
        tween::NewSequence().Append(tween::Value(0, 1, 1, [](float) {}).SetDelay(time).OnStart([&] {
            nested = rt.Time().frameCount - begin;
        }));
        // One frame more than needed, so that a callback one frame late is recorded as n + 1
        // instead of leaving the counter at 0.
        Frames(n + 1);
        // The nested 1 s tween is still running here, and the callbacks refer to locals of this
        // iteration. Everything must be stopped before those go out of scope.
        tween::KillAll();
        EXPECT_EQ(ended, n);
        EXPECT_EQ(delayed, n);
        EXPECT_EQ(nested, n);
    }
}

// After 15 of 30 frames each axis is at the mean of start and target, for example y = (20 - 30) /
// 2 = -5. The end is compared exactly because the last frame must land on the target itself, free
// of rounding from the steps before.
TEST_F(TweenTest, MoveRunsFromCurrentToTargetAndEndsExactly) {
    Node* n = Node::Create("N");
    n->SetLocalPosition({10, 20, 0});
    Tween t = tween::LocalMove(n, {110, -30, 5}, 0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, -5, 2.5f), kTol);
    EXPECT_TRUE(t.IsActive());
    Frames(15);
    EXPECT_EQ(n->LocalPosition(), Vec3(110, -30, 5));
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

// Half way OutQuad gives 1 - 0.5^2 = 0.75. A linear default would give 50.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Node* n = Node::Create("N");
    tween::LocalMoveX(n, 100, 1);
    Frames(30);
    EXPECT_NEAR(n->LocalPosition().x, 75, kTol);
}

TEST_F(TweenTest, AxisMovesLeaveTheOtherAxesToOthers) {
    struct Case {
        const char* name;
        // The three axis functions share this signature, so one test body covers them and axis
        // says which component to check.
        Tween (*make)(Node*, float, float);
        int axis;
    };
    const Case cases[] = {{"X", tween::LocalMoveX, 0}, {"Y", tween::LocalMoveY, 1}, {"Z", tween::LocalMoveZ, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::Create(c.name);
        n->SetLocalPosition({1, 2, 3});
        c.make(n, -243, 1).SetEase(Ease::Linear);
        Frames(30);
        // Someone else moves the node meanwhile; only the tweened axis is overwritten.
        Vec3 p = n->LocalPosition();
        // Picks an axis the tween does not own: y for the X move, x for the other two.
        float* other = c.axis == 0 ? &p.y : &p.x;
        *other = 50;
        // The whole position is written back, with the tweened axis as it was read. The tween must
        // then finish on its axis while the 50 survives the remaining 30 frames.
        n->SetLocalPosition(p);
        Frames(30);
        const Vec3 q = n->LocalPosition();
        const float values[3] = {q.x, q.y, q.z};
        EXPECT_EQ(values[c.axis], -243);
        EXPECT_NEAR(c.axis == 0 ? q.y : q.x, 50, kTol);
    }
}

// The parent's offset and scale have to be taken out of the target: local x is (300 - 100) / 2 =
// 100 and local y is (-100 - 100) / 2 = -100.
TEST_F(TweenTest, WorldMoveReachesTheWorldPointUnderAMovedParent) {
    Node* parent = Node::Create("P");
    parent->SetLocalPosition({100, 100, 0});
    parent->SetLocalScale({2, 2, 1});
    Node* child = Node::Create("C", parent);
    tween::WorldMove(child, {300, -100, 0}, 0.25f);
    Frames(15);
    EXPECT_VEC3_NEAR(child->WorldPosition(), Vec3(300, -100, 0), kTol);
    EXPECT_VEC3_NEAR(child->LocalPosition(), Vec3(100, -100, 0), kTol);
}

// Shortest reduces the difference on each axis to at most half a turn: 350 to 10 is -340, which
// becomes +20, so half way is 360. Beyond360 uses the plain difference, so the same pair passes
// through 180. Exactly half a turn goes up: 0 to -180 is at +90 half way.
TEST_F(TweenTest, RotationModes) {
    struct Case {
        const char* name;
        Vec3 from, to;
        RotateMode mode;
        Vec3 half;  // after half the time (linear)
        Vec3 end;
    };
    const Case cases[] = {
        {"shortest 350 to 10 goes up through 360", {0, 0, 350}, {0, 0, 10}, RotateMode::Shortest, {0, 0, 360}, {0, 0, 10}},
        {"shortest 10 to 350 goes down through 0", {0, 0, 10}, {0, 0, 350}, RotateMode::Shortest, {0, 0, 0}, {0, 0, 350}},
        {"full 0 to 370 spins more than a turn", {0, 0, 0}, {0, 0, 370}, RotateMode::Beyond360, {0, 0, 185}, {0, 0, 370}},
        {"shortest 0 to 370 turns 10 degrees", {0, 0, 0}, {0, 0, 370}, RotateMode::Shortest, {0, 0, 5}, {0, 0, 370}},
        {"full 350 to 10 goes all the way down", {0, 0, 350}, {0, 0, 10}, RotateMode::Beyond360, {0, 0, 180}, {0, 0, 10}},
        {"half a turn either way goes positive", {0, 0, 0}, {0, 0, -180}, RotateMode::Shortest, {0, 0, 90}, {0, 0, -180}},
        {"every axis on its own", {90, 0, 720}, {-90, 200, 0}, RotateMode::Shortest, {180, -80, 720}, {-90, 200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::Create("N");
        n->SetLocalEulerAngles(c.from);
        tween::LocalRotate(n, c.to, 1, c.mode).SetEase(Ease::Linear);
        Frames(30);
        EXPECT_VEC3_NEAR(n->LocalEulerAngles(), c.half, 0.01f);
        Frames(30);
        // The end is the angle as it was given, not the one the turn arrived at: 350 to 10 climbs
        // towards 370 and then reads 10. Angles are not wrapped either, so 370 and -180 come back
        // unchanged.
        EXPECT_EQ(n->LocalEulerAngles(), c.end);
        rt.Destroy(n);
    }
}

// Both nodes start at scale 1, so half way a is at (1.5, 2, 1). The single number drives the three
// axes of b alike.
TEST_F(TweenTest, ScaleByVectorAndUniformly) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    tween::Scale(a, Vec3(2, 3, 1), 0.5f).SetEase(Ease::Linear);
    tween::Scale(b, 0.0f, 0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_VEC3_NEAR(a->LocalScale(), Vec3(1.5f, 2, 1), kTol);
    EXPECT_VEC3_NEAR(b->LocalScale(), Vec3(0.5f, 0.5f, 0.5f), kTol);
    Frames(15);
    EXPECT_EQ(a->LocalScale(), Vec3(2, 3, 1));
    EXPECT_EQ(b->LocalScale(), Vec3(0, 0, 0));
}

TEST_F(TweenTest, FloatThroughGetterAndSetter) {
    // Counting a displayed balance up from what is shown to the stored amount.
    float shown = 12.5f;
    std::vector<float> written;
    // Getter and setter share one variable, so the start value must be taken once and kept. Read
    // again in each frame, it would follow the tween's own writes and half time would not give
    // 12.5 + 8 / 2 = 16.5.
    tween::Float([&] { return shown; },
                 [&](float v) {
                     shown = v;
                     written.push_back(v);
                 },
                 20.5f, 1)
        .SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(shown, 16.5f, kTol);
    Frames(30);
    EXPECT_EQ(shown, 20.5f);
    // One write per frame over 60 frames, the final one included.
    EXPECT_EQ(written.size(), 60u);
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));

    // Starts outside the tweened range, so a setter that did not run could not pass for a result.
    float fill = -1;
    tween::Value(0.8f, 1.0f, 0.5f, [&](float v) { fill = v; }).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(fill, 0.9f, kTol);
    Frames(15);
    EXPECT_EQ(fill, 1.0f);
}

// The component needs just Alpha() and SetAlpha(). The start is the alpha found there, 1, so half
// way is 0.5.
TEST_F(TweenTest, FadeWorksForAnyComponentWithAnAlpha) {
    Node* n = Node::Create("Panel");
    auto* box = n->AddComponent<AlphaBox>();
    Tween t = tween::Fade(box, 0.0f, 0.5f).SetEase(Ease::Linear);
    EXPECT_TRUE(Tweens().IsTweening(n)) << "a fade targets the component's node";
    Frames(15);
    EXPECT_NEAR(box->alpha, 0.5f, kTol);
    Frames(15);
    EXPECT_EQ(box->alpha, 0.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, FadeStopsQuietlyWhenItsComponentIsDestroyed) {
    Node* n = Node::Create("Panel");
    auto* box = n->AddComponent<AlphaBox>();
    bool completed = false;
    Tween t = tween::Fade(box, 0.0f, 0.5f).OnComplete([&] { completed = true; });
    Frames(5);
    // Read now because the component is deleted at the end of the next frame and must not be
    // touched after that. The count shows that the fade was really writing before it was stopped.
    const int writes = box->writes;
    rt.Destroy(box);  // marked now, deleted at the end of the frame
    Frames(1);
    Frames(40);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
    // The node itself lives on; losing the component alone has to be enough to stop the fade.
    EXPECT_EQ(n->GetComponent<AlphaBox>(), nullptr);
    EXPECT_GT(writes, 0);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Node* n = Node::Create("N");
    bool started = false;
    tween::LocalMoveX(n, 100, 1).SetEase(Ease::Linear).SetDelay(1).OnStart([&] { started = true; });
    Frames(30);
    n->SetLocalPosition({40, 0, 0});  // moved by someone else during the delay
    // 30 + 29 = 59 frames, the last one before the 60-frame delay is over.
    Frames(29);
    EXPECT_FALSE(started);
    EXPECT_EQ(n->LocalPosition().x, 40) << "nothing is written during the delay";
    Frames(1);  // 60 frames: the delay is over
    EXPECT_TRUE(started);
    EXPECT_NEAR(n->LocalPosition().x, 40, kTol);
    Frames(30);
    // The start was read as 40 in frame 60, so half way is 40 + 60 / 2 = 70. A start read at
    // creation would give 50.
    EXPECT_NEAR(n->LocalPosition().x, 70, kTol) << "half way from where it was when the delay ended";
    Frames(30);
    EXPECT_EQ(n->LocalPosition().x, 100);
}

// From replaces the value that would be read from the node, but it is written when the delay ends:
// the scale stays 1 through frame 29 and jumps to 0 in frame 30.
TEST_F(TweenTest, FromOverridesTheStartValueButWaitsForTheDelay) {
    Node* n = Node::Create("N");
    n->SetLocalScale({1, 1, 1});
    tween::Scale(n, 1.0f, 0.5f).From(0.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(29);
    EXPECT_EQ(n->LocalScale(), Vec3(1, 1, 1));
    Frames(1);
    EXPECT_VEC3_NEAR(n->LocalScale(), Vec3(0, 0, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalScale(), Vec3(0.5f, 0.5f, 0.5f), kTol);

    // A vector start for a float tween uses its x.
    float v = 0;
    // Half way from 2 to 10 is 6. Had the getter's 5 been used as the start, it would be 7.5.
    tween::Float([] { return 5.0f; }, [&](float x) { v = x; }, 10, 1).From(Vec3(2, 9, 9)).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(v, 6, kTol);
}

// The start is added to the given vector: (5, 5, 0) + (10, -5, 0) = (15, 0, 0).
TEST_F(TweenTest, RelativeEndIsAnOffsetFromTheStart) {
    Node* n = Node::Create("N");
    n->SetLocalPosition({5, 5, 0});
    tween::LocalMove(n, {10, -5, 0}, 0.25f).SetRelative();
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(15, 0, 0), kTol);
}

// Even with no duration nothing happens at creation. The value and the callbacks wait for the
// first frame, which leaves time to chain further settings.
TEST_F(TweenTest, ZeroDurationEndsInItsFirstUpdateWithAllCallbacks) {
    Node* n = Node::Create("N");
    tween::Scale(n, 0.0f, 0)
        .OnStart(Note("start"))
        .OnUpdate(Note("update"))
        .OnStepComplete(Note("step"))
        .OnComplete(Note("complete"));
    EXPECT_EQ(n->LocalScale(), Vec3(1, 1, 1));
    EXPECT_TRUE(journal.empty());
    Frames(1);
    EXPECT_EQ(n->LocalScale(), Vec3(0, 0, 0));
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "update", "step", "complete"}));
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

// Two loops of two frames make four active frames; the other two show that nothing follows the
// end. By frame the journal reads: start, update; step, update; update; update, step, complete. So
// a step comes before the update at a loop border but after it in the last frame.
TEST_F(TweenTest, CallbackOrderOverLoops) {
    float v = 0;
    tween::Value(0, 1, 2 * kFrame, [&](float x) { v = x; })
        .SetLoops(2)
        .OnStart(Note("start"))
        .OnUpdate(Note("update"))
        .OnStepComplete(Note("step"))
        .OnComplete(Note("complete"));
    Frames(6);
    // Frame 2 ends the first loop exactly: its step comes before that frame's update.
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "update", "step", "update", "update", "update", "step",
                                                 "complete"}));
}

// --- loops ---

struct LoopCase {
    const char* name;
    // -1 repeats without end.
    int loops;
    LoopType type;
    int frames;      // 60 frames per loop, linear 0 -> 60
    float value;     // x after `frames`
    bool active;
    int steps;       // OnStepComplete calls so far
};

TEST_F(TweenTest, LoopTypesAndCounts) {
    // The frame count divided by 60 gives the finished loops and the position in the current one.
    // Yoyo at 75 is 15 frames into the way back, so 60 - 15 = 45. Incremental starts each loop
    // where the last one ended, so 150 frames make 2.5 lengths, or 150. For the endless cases 630
    // is ten loops and a half; the eleventh yoyo loop runs forward again.
    const LoopCase cases[] = {
        {"restart, mid second loop", 3, LoopType::Restart, 90, 30, true, 1},
        {"restart ends on the end value", 3, LoopType::Restart, 180, 60, false, 3},
        {"yoyo comes back", 2, LoopType::Yoyo, 75, 45, true, 1},
        {"yoyo with an even count ends on the start", 2, LoopType::Yoyo, 120, 0, false, 2},
        {"yoyo with an odd count ends on the end", 3, LoopType::Yoyo, 180, 60, false, 3},
        {"incremental carries on", 3, LoopType::Incremental, 150, 150, true, 2},
        {"incremental ends three lengths on", 3, LoopType::Incremental, 200, 180, false, 3},
        {"endless restart keeps going", -1, LoopType::Restart, 630, 30, true, 10},
        {"endless yoyo keeps going", -1, LoopType::Yoyo, 630, 30, true, 10},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::Create("N");
        int steps = 0;
        Tween t = tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnStepComplete([&] {
            ++steps;
        });
        Frames(c.frames);
        EXPECT_NEAR(n->LocalPosition().x, c.value, kTol);
        EXPECT_EQ(t.IsActive(), c.active);
        EXPECT_EQ(steps, c.steps);
        // The endless cases are still running, and their callback refers to the local steps, so
        // they have to stop before it goes out of scope. For tweens that have ended this does
        // nothing.
        t.Kill();
        rt.Destroy(n);
        Frames(1);
    }
}

// The way back retraces the same curve: frame 75 mirrors frame 45, where OutQuad(0.75) = 1 -
// 0.25^2 = 0.9375. Easing the return as a new move would give 100 - 43.75 = 56.25 instead.
TEST_F(TweenTest, YoyoPlaysTheEaseBackwardsInTime) {
    Node* n = Node::Create("N");
    tween::LocalMoveX(n, 100, 1).SetLoops(2, LoopType::Yoyo);  // OutQuad
    Frames(75);  // a quarter into the way back: the mirror of three quarters forward
    EXPECT_NEAR(n->LocalPosition().x, 93.75f, kTol);
}

TEST_F(TweenTest, ElapsedDurationAndLoopCounters) {
    Node* n = Node::Create("N");
    Tween t = tween::LocalMoveX(n, 1, 0.5f).SetLoops(3).SetDelay(0.25f);
    // Three loops of 0.5 s; the delay is left out of the length. With false the result is that of
    // a single loop, here and for Elapsed below.
    EXPECT_FLOAT_EQ(t.Duration(), 1.5f);
    EXPECT_FLOAT_EQ(t.Duration(false), 0.5f);
    Frames(15);
    EXPECT_NEAR(t.Elapsed(), 0, kTol) << "the delay does not count";
    Frames(45);
    // 60 frames are 1 s, less the 0.25 s delay: 0.75 s in total, which is one full loop and 0.25 s
    // of the second.
    EXPECT_NEAR(t.Elapsed(), 0.75f, kTol);
    EXPECT_NEAR(t.Elapsed(false), 0.25f, kTol);
    EXPECT_EQ(t.CompletedLoops(), 1);
    // An endless tween has an infinite length, so code that divides by Duration() or subtracts
    // from it must allow for that.
    EXPECT_TRUE(std::isinf(tween::LocalMoveX(n, 1, 1).SetLoops(-1).Duration()));
}

// --- time scale, pause ---

TEST_F(TweenTest, TimeScaleSlowsScaledTweensOnly) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    tween::LocalMoveX(a, 60, 1).SetEase(Ease::Linear);
    tween::LocalMoveX(b, 60, 1).SetEase(Ease::Linear).SetIgnoreTimeScale();
    rt.SetTimeScale(0.5f);
    Frames(30);
    EXPECT_NEAR(a->LocalPosition().x, 15, kTol);
    EXPECT_NEAR(b->LocalPosition().x, 30, kTol);
    rt.SetTimeScale(0);
    Frames(10);
    EXPECT_NEAR(a->LocalPosition().x, 15, kTol);
    EXPECT_NEAR(b->LocalPosition().x, 40, kTol);
}

// A paused tween keeps its place among the active ones but is not counted as playing. The 20
// paused frames are not caught up on resuming, so x goes on from 10 to 20.
TEST_F(TweenTest, PausedTweenHoldsAndResumes) {
    Node* n = Node::Create("N");
    Tween t = tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear);
    Frames(10);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(Tweens().PlayingCount(), 0);
    EXPECT_EQ(Tweens().ActiveCount(), 1);
    Frames(20);
    EXPECT_NEAR(n->LocalPosition().x, 10, kTol);
    t.Play();
    Frames(10);
    EXPECT_NEAR(n->LocalPosition().x, 20, kTol);
    EXPECT_TRUE(t.IsPlaying());
}

// --- targets that go away ---

TEST_F(TweenTest, DestroyedTargetStopsQuietly) {
    Node* n = Node::Create("Ball");
    int updates = 0;
    bool completed = false;
    Tween t = tween::Scale(n, 2.0f, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { completed = true; });
    Frames(10);
    EXPECT_EQ(updates, 10);
    rt.Destroy(n);
    // Destroy marks the node at once while the memory stays until the end of the frame, so n may
    // still be passed here but not after the next line.
    EXPECT_FALSE(Tweens().IsTweening(n)) << "a node being destroyed no longer counts";
    Frames(1);  // the node is deleted at the end of this frame
    Frames(60);
    EXPECT_EQ(updates, 10) << "not even in the frame the node was marked";
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 0);
    t.Kill(true);  // handles of stopped tweens are inert
    t.Complete();
}

TEST_F(TweenTest, NodeMarkedDestroyingMidFrameIsNotWrittenAgain) {
    Node* parent = Node::Create("Parent");
    Node* child = Node::Create("Child", parent);
    int writes = 0;
    // A tween built from a getter and a setter knows no node by itself. SetTarget ties it to the
    // child's lifetime.
    tween::Float([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1).SetTarget(child);
    auto* hook = parent->AddComponent<OnUpdate>();
    hook->call = [&] {
        // Destroying the parent marks the child as well. Component updates run before the tweens,
        // so frame 5 must already skip the write, which leaves those of frames 1 to 4.
        if (rt.Time().frameCount == 5) rt.Destroy(parent);  // before the tween pass of frame 5
    };
    Frames(10);
    EXPECT_EQ(writes, 4);
}

// Each of the three calls logs one error and returns a handle that can still be chained. The
// settings after the first one are ignored and log nothing more.
TEST_F(TweenTest, NullTargetsGiveInertHandles) {
    LogCapture logs;
    Tween t = tween::LocalMove(nullptr, {1, 1, 1}, 1).SetEase(Ease::Linear).SetLoops(2).OnComplete([] {});
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(tween::Float([] { return 0.0f; }, nullptr, 1, 1).IsActive());
    // The component type is spelled out because it cannot be deduced from nullptr.
    EXPECT_FALSE(tween::Fade<AlphaBox>(nullptr, 0, 1).IsActive());
    EXPECT_EQ(logs.Count(LogLevel::Error), 3);
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

} // namespace

// Sequences: timeline placement, zero-length steps, loops, nesting and ownership.
#include "TweenFixture.h"

#include "platform/tween/Tween.h"

using namespace zp;
using namespace zp::test;

namespace {

using Journal = std::vector<std::string>;

// The ball's merge pop: scale to 0 at once, up to 1.1 in 0.4 s, back to 1 in 0.2 s.
Sequence MergePop(Node* ball) {
    // The zero-length step has to come first: the 0.4 s step takes its start value when it begins,
    // so it grows from the 0 left by the step before it, whatever scale the ball had.
    return tween::NewSequence()
        .Append(tween::Scale(ball, 0.0f, 0))
        .Append(tween::Scale(ball, 1.1f, 0.4f))
        .Append(tween::Scale(ball, 1.0f, 0.2f));
}

// The pop lasts 36 frames: 24 for the growth and 12 for the settling. The frame counts below add
// up to exactly that, so a step that ends a frame early or late shows.
TEST_F(TweenTest, MergePopTiming) {
    Node* ball = Node::Create("Ball");
    std::int64_t completedIn = 0;
    Sequence pop = MergePop(ball).OnComplete([&] { completedIn = rt.Time().frameCount; });
    EXPECT_FLOAT_EQ(pop.Duration(), 0.6f);
    EXPECT_EQ(Tweens().ActiveCount(), 1) << "the steps belong to the sequence";

    Frames(1);
    // Already through the zero-length step: growing from 0 with the default ease.
    EXPECT_NEAR(ball->LocalScale().x, 1.1f * EvaluateEase(Ease::OutQuad, 1.0f / 24), 1e-4f);
    Frames(23);  // 0.4 s
    EXPECT_NEAR(ball->LocalScale().x, 1.1f, 1e-4f);
    // Six of the 12 settling frames give OutQuad(0.5) = 0.75, so the scale is 1.1 - 0.1 * 0.75 =
    // 1.025.
    Frames(6);  // half of the last step
    EXPECT_NEAR(ball->LocalScale().x, 1.025f, 1e-4f);
    // 1 + 23 + 6 + 5 = 35 frames, one short of the end, so the sequence must still be active and
    // its callback silent.
    Frames(5);
    EXPECT_TRUE(pop.IsActive());
    EXPECT_EQ(completedIn, 0);
    Frames(1);  // 0.6 s
    EXPECT_EQ(ball->LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(completedIn, 36);
    EXPECT_FALSE(pop.IsActive());
}

// Killing without completing leaves the ball at its current scale and drops the first callback.
// The new pop still starts clean because its zero-length step sets the scale to 0.
TEST_F(TweenTest, AnotherMergeMidPopStartsAFreshPop) {
    Node* ball = Node::Create("Ball");
    Journal done;
    MergePop(ball).OnComplete([&] { done.push_back("first"); });
    Frames(10);
    EXPECT_TRUE(Tweens().IsTweening(ball));
    EXPECT_EQ(Tweens().KillTweensOf(ball), 1) << "a sequence counts as tweening the nodes of its steps";
    MergePop(ball).OnComplete([&] { done.push_back("second"); });
    Frames(1);
    // The first pop had reached about 0.73 after 10 frames. One frame into the new one the scale
    // is 1.1 * (1 - (23/24)^2), about 0.09, so a value below 0.2 proves the restart from 0.
    EXPECT_LT(ball->LocalScale().x, 0.2f);
    Frames(35);
    EXPECT_EQ(ball->LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(done, Journal{"second"});
}

// A node counts as tweened from the moment its step is appended, before any frame has run. Killing
// by one step's node ends the whole sequence, which is why the result is 1 and not 2.
TEST_F(TweenTest, SequenceCountsAsTweeningEveryNodeItAnimates) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    Node* other = Node::Create("Other");
    Sequence seq = tween::NewSequence()
                       .Append(tween::Scale(a, 2.0f, 0.5f))
                       .Append(tween::Scale(b, 2.0f, 0.5f))
                       .OnComplete(Note("complete"));
    EXPECT_TRUE(tween::IsTweening(a));
    EXPECT_TRUE(tween::IsTweening(b));
    EXPECT_FALSE(tween::IsTweening(other));
    EXPECT_EQ(tween::KillTweensOf(other), 0);
    // With the second argument true the kill first jumps to the end, so b reaches its final scale
    // and OnComplete fires although no frame was run.
    EXPECT_EQ(tween::KillTweensOf(b, true), 1);
    EXPECT_EQ(b->LocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(journal, Journal{"complete"});
    EXPECT_FALSE(seq.IsActive());
}

// Callback and step both sit at time 0. They run in the order they were appended, and the sequence
// still completes in that same update.
TEST_F(TweenTest, ZeroLengthSequenceEndsInItsFirstUpdate) {
    Node* ball = Node::Create("Ball");
    bool completed = false;
    tween::NewSequence()
        .AppendCallback(Note("callback"))
        .Append(tween::Scale(ball, 0.0f, 0).OnComplete(Note("step")))
        .OnComplete([&] { completed = true; });
    Frames(1);
    EXPECT_EQ(ball->LocalScale(), Vec3(0, 0, 0));
    EXPECT_TRUE(completed);
    EXPECT_EQ(journal, (Journal{"callback", "step"}));
}

TEST_F(TweenTest, TimelinePlacement) {
    // Frame numbers at 60 frames a second: 0.25 s = 15 frames.
    auto at = [this](std::string what) {
        // The text is captured by value because the callback runs long after at() has returned.
        // The frame number is read when the callback fires, not when it is built.
        return [this, what] { journal.push_back(what + "@" + std::to_string(rt.Time().frameCount)); };
    };
    // The setter does nothing, since just the start and end frames matter here.
    auto step = [&](const char* name, float seconds) {
        return tween::Value(0, 1, seconds, [](float) {}).OnStart(at(std::string(name) + " start")).OnComplete(
            at(std::string(name) + " done"));
    };
    // Append and AppendInterval extend the end of the timeline, Join starts with the step appended
    // last, and Insert uses an absolute time. D ends at 0.5 s, inside the timeline, so it adds no
    // length. The length is 0.5 + 0.25 + 0.25 = 1 s, and the prepended half second makes it 1.5 s.
    Sequence seq = tween::NewSequence()
                       .Append(step("A", 0.5f))          // 0
                       .Join(step("B", 0.25f))           // with A
                       .AppendInterval(0.25f)            // 0.5 .. 0.75 empty
                       .AppendCallback(at("callback"))  // 0.75
                       .Append(step("C", 0.25f))         // 0.75
                       .Join(step("E", 0.1f))            // with C
                       .Insert(0.25f, step("D", 0.25f))  // 0.25
                       .PrependInterval(0.5f)            // everything half a second later
                       .OnComplete(at("sequence done"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    Frames(100);
    // Times become frames after the 30-frame shift: E ends at 0.5 + 0.75 + 0.1 = 1.35 s, frame 81.
    // Entries that share a frame are ordered too: at 75 the callback comes before C and E, and at
    // 90 the last step finishes before the sequence does.
    EXPECT_EQ(journal, (Journal{"A start@30", "B start@30", "B done@45", "D start@45", "A done@60", "D done@60",
                                "callback@75", "C start@75", "E start@75", "E done@81", "C done@90",
                                "sequence done@90"}));
}

// Prepending moves the existing step back by the new step's length: Y runs from 0 to 0.25 s and X
// from 0.25 to 0.75 s. After 30 frames X is therefore half way, at 50.
TEST_F(TweenTest, PrependPutsATweenFirst) {
    Node* n = Node::Create("N");
    Sequence seq = tween::NewSequence()
                       .Append(tween::LocalMoveX(n, 100, 0.5f).SetEase(Ease::Linear))
                       .Prepend(tween::LocalMoveY(n, 60, 0.25f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(seq.Duration(), 0.75f);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(0, 60, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(50, 60, 0), kTol);
}

// The delay is spent inside the sequence: 15 frames of waiting, then 15 of the tween's 30 frames.
// OutQuad(0.5) = 0.75 gives x = 75, and OnStart fires when the delay ends rather than when the
// sequence starts.
TEST_F(TweenTest, NestedTweenKeepsItsOwnDelayAndEase) {
    Node* n = Node::Create("N");
    tween::NewSequence().Append(tween::LocalMoveX(n, 100, 0.5f).SetDelay(0.25f).OnStart(Note("start")));
    Frames(14);
    EXPECT_TRUE(journal.empty());
    Frames(1);
    EXPECT_EQ(journal, Journal{"start"});
    Frames(15);
    EXPECT_NEAR(n->LocalPosition().x, 75, kTol) << "half way with the nested tween's OutQuad";
}

TEST_F(TweenTest, NestedTweensAreOnlyMovedByTheirSequence) {
    Node* n = Node::Create("N");
    Tween inner = tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear);
    tween::NewSequence().SetDelay(0.5f).Append(inner);
    Frames(29);
    EXPECT_EQ(n->LocalPosition().x, 0) << "waits for the sequence's delay";
    // 29 + 31 = 60 frames, of which 30 are the sequence's delay, so the inner tween is half way.
    // Had it also advanced on its own, it would be further along.
    Frames(31);
    EXPECT_NEAR(n->LocalPosition().x, 30, kTol) << "moved once per frame, not twice";
    EXPECT_TRUE(inner.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 1);

    // Its handle cannot steer it on its own.
    LogCapture logs;
    // Each refused call logs one warning and changes nothing, so 15 more frames carry the node
    // from 30 to 45 as if the calls had not been made.
    inner.Kill();
    inner.Pause();
    inner.Complete();
    EXPECT_EQ(logs.Count(LogLevel::Warning), 3);
    Frames(15);
    EXPECT_NEAR(n->LocalPosition().x, 45, kTol);
}

// One pass takes 2 s, or 120 frames. Going back to the start also resets what later steps changed,
// so y returns to 0 while x runs again. The steps' own OnComplete fires once per pass, the
// sequence's just once at the end.
TEST_F(TweenTest, RestartLoopsReplayTheTimelineFromItsStart) {
    Node* n = Node::Create("N");
    int xDone = 0, yDone = 0, steps = 0, completes = 0;
    Sequence seq = tween::NewSequence()
                       .Append(tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear).OnComplete([&] { ++xDone; }))
                       .Append(tween::LocalMoveY(n, 60, 1).SetEase(Ease::Linear).OnComplete([&] { ++yDone; }))
                       .SetLoops(2)
                       .OnStepComplete([&] { ++steps; })
                       .OnComplete([&] { ++completes; });
    Frames(90);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, 30, 0), kTol);
    Frames(60);  // half a second into the second loop
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(30, 0, 0), kTol);
    EXPECT_EQ(steps, 1);
    Frames(90);
    EXPECT_EQ(n->LocalPosition(), Vec3(60, 60, 0));
    EXPECT_EQ(xDone, 2);
    EXPECT_EQ(yDone, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(seq.IsActive());
}

// Frames 121 to 240 run the timeline from 2 s back to 0. Frame 150 is thus at 1.5 s, with y half
// way, and frame 210 at 0.5 s, with y back at 0 and x half way.
TEST_F(TweenTest, YoyoLoopsPlayTheTimelineBackwards) {
    Node* n = Node::Create("N");
    int xDone = 0;
    tween::NewSequence()
        .Append(tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear).OnComplete([&] { ++xDone; }))
        .Append(tween::LocalMoveY(n, 60, 1).SetEase(Ease::Linear))
        .AppendCallback(Note("at the end"))
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete(Note("complete"));
    Frames(150);  // half a second into the way back
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, 30, 0), kTol);
    Frames(60);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(30, 0, 0), kTol);
    Frames(30);
    EXPECT_EQ(n->LocalPosition(), Vec3(0, 0, 0)) << "an even yoyo count ends where it began";
    EXPECT_EQ(journal, (Journal{"at the end", "complete"})) << "callbacks fire moving forward only";
    EXPECT_EQ(xDone, 1);
}

// Three passes: forward to frame 120, back to 240, forward again. The instant scale is undone when
// the timeline passes 1 s going back. The second "mid" comes from the third pass, not from the way
// back.
TEST_F(TweenTest, YoyoUndoesInstantStepsAndRefiresCallbacksOnTheWayBack) {
    Node* n = Node::Create("N");
    tween::NewSequence()
        .Append(tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear))
        .AppendCallback(Note("mid"))
        .Append(tween::Scale(n, 2.0f, 0))
        .Append(tween::LocalMoveY(n, 60, 1).SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Yoyo);
    Frames(150);  // back at 1.5 s on the timeline
    EXPECT_EQ(n->LocalScale(), Vec3(2, 2, 2));
    Frames(60);  // back at 0.5 s: before the instant step
    EXPECT_EQ(n->LocalScale(), Vec3(1, 1, 1));
    EXPECT_NEAR(n->LocalPosition().x, 30, kTol);
    EXPECT_EQ(journal, Journal{"mid"});
    // Frame 301 is 61 frames into the third pass. The extra frame puts the timeline clearly past 1
    // s instead of right on it.
    Frames(91);  // forward again, just past 1 s
    EXPECT_EQ(n->LocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(journal, (Journal{"mid", "mid"}));
}

TEST_F(TweenTest, EndlessSequenceAndEndlessNestedTweens) {
    Node* n = Node::Create("N");
    LogCapture logs;
    int steps = 0;
    Sequence seq = tween::NewSequence()
                       .Append(tween::LocalMoveX(n, 60, 0.5f).SetEase(Ease::Linear).SetLoops(-1))
                       .SetLoops(-1)
                       .OnStepComplete([&] { ++steps; });
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "endless")) << "a nested endless tween plays once";
    EXPECT_FLOAT_EQ(seq.Duration(false), 0.5f);
    // The nested tween counts as one 0.5 s play, so a pass is 30 frames: 315 = 10 * 30 + 15 gives
    // ten finished passes and x half way through the next.
    Frames(315);
    EXPECT_TRUE(seq.IsActive());
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(n->LocalPosition().x, 30, kTol);
}

// The inner sequence takes up 1 s of the outer timeline like a single step. At frame 60 its
// OnComplete must come before the next step's OnStart, which the journal order checks.
TEST_F(TweenTest, SequencesNest) {
    Node* n = Node::Create("N");
    Sequence inner = tween::NewSequence()
                         .Append(tween::LocalMoveX(n, 60, 0.5f).SetEase(Ease::Linear))
                         .Append(tween::LocalMoveY(n, 60, 0.5f).SetEase(Ease::Linear))
                         .OnComplete(Note("inner"));
    tween::NewSequence()
        .Append(inner)
        .Append(tween::LocalMoveZ(n, 60, 0.5f).SetEase(Ease::Linear).OnStart(Note("z")))
        .OnComplete(Note("outer"));
    Frames(45);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, 30, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, 60, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(60, 60, 30), kTol);
    Frames(15);
    EXPECT_EQ(journal, (Journal{"inner", "z", "outer"}));
    EXPECT_EQ(n->LocalPosition(), Vec3(60, 60, 60));
}

// The sequence's ease maps its own time before the steps see it: half way, InQuad gives 0.5^2 =
// 0.25, and the linear step at that point is at x = 25.
TEST_F(TweenTest, SequenceEaseWarpsItsTimeline) {
    Node* n = Node::Create("N");
    tween::NewSequence().SetEase(Ease::InQuad).Append(tween::LocalMoveX(n, 100, 1).SetEase(Ease::Linear));
    Frames(30);
    EXPECT_NEAR(n->LocalPosition().x, 25, kTol);
}

// The ball is the target of the steps, not of the sequence itself, yet losing it ends the sequence
// without OnComplete.
TEST_F(TweenTest, SequenceStopsQuietlyWithItsNode) {
    Node* ball = Node::Create("Ball");
    Sequence pop = MergePop(ball).OnComplete(Note("complete"));
    Frames(5);
    rt.Destroy(ball);
    Frames(60);
    EXPECT_FALSE(pop.IsActive());
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, KillingTheSequenceFromANestedCallback) {
    Node* n = Node::Create("N");
    // Declared ahead of the assignment because the callback captures the variable by reference and
    // reads it when it runs, by which time it holds the sequence.
    Sequence seq;
    seq = tween::NewSequence()
              .Append(tween::LocalMoveX(n, 60, 0.5f).OnComplete([&] { seq.Kill(); }))
              .Append(tween::LocalMoveY(n, 60, 0.5f).OnStart(Note("second step")))
              .OnComplete(Note("complete"));
    // The first step ends at frame 30, just where the second would begin. The kill must take
    // effect within that update, so neither the second step's OnStart nor OnComplete may appear.
    Frames(60);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(n->LocalPosition(), Vec3(60, 0, 0));
}

TEST_F(TweenTest, BuildingMistakesAreRefusedAndLogged) {
    Node* n = Node::Create("N");
    LogCapture logs;

    // A refused step leaves the length unchanged, and each refusal adds exactly one error, so the
    // running totals below are 1, then 3, then 6.
    Tween running = tween::LocalMoveX(n, 60, 1).SetEase(Ease::Linear);
    Frames(1);
    Sequence seq = tween::NewSequence().Append(running);  // already updating on its own
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    EXPECT_FLOAT_EQ(seq.Duration(), 0);

    Tween once = tween::LocalMoveY(n, 60, 0.5f);
    seq.Append(once).Append(once);  // twice
    seq.Append(seq);                // itself
    EXPECT_EQ(logs.Count(LogLevel::Error), 3);
    EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);

    // One update makes the sequence a playing one, after which its timeline can no longer be
    // changed.
    Frames(1);
    seq.Append(tween::LocalMoveZ(n, 60, 0.5f)).AppendInterval(1).PrependInterval(1);  // already playing
    EXPECT_EQ(logs.Count(LogLevel::Error), 6);
    EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);

    Frames(1);
    // The tween has run in three frames at 1 unit each, which shows that being refused neither
    // stopped nor paused it.
    EXPECT_NEAR(n->LocalPosition().x, 3, kTol) << "the refused tween still runs on its own";
    EXPECT_GT(n->LocalPosition().z, 0) << "so does the one refused by the playing sequence";
}

} // namespace

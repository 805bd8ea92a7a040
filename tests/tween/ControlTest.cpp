// Killing and completing: by handle, node, id and all at once, including from callbacks.
#include "TweenFixture.h"

#include "platform/tween/Tween.h"

using namespace zp;
using namespace zp::test;

namespace {

using Journal = std::vector<std::string>;

// --- kill ---

TEST_F(TweenTest, KillTweensOfANodeLeavesOthersRunning) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    float value = 0;
    tween::LocalMoveX(a, 60, 1).OnComplete(Note("a move"));
    tween::Scale(a, 2.0f, 1).OnComplete(Note("a scale"));
    // A value tween moves no node by itself; SetTarget ties it to A, so the kill by node below
    // finds three tweens.
    tween::Value(0, 1, 1, [&](float v) { value = v; }).SetTarget(a).OnComplete(Note("a value"));
    tween::LocalMoveX(b, 60, 1).SetEase(Ease::Linear).OnComplete(Note("b move"));
    Frames(10);
    const Vec3 aPosition = a->LocalPosition();
    const float aValue = value;
    EXPECT_EQ(Tweens().KillTweensOf(a), 3);
    EXPECT_FALSE(Tweens().IsTweening(a));
    EXPECT_TRUE(Tweens().IsTweening(b));
    // Seventy frames in total, past B's one second, so B finishes while anything still alive on A
    // would have moved on.
    Frames(60);
    EXPECT_EQ(a->LocalPosition(), aPosition);
    EXPECT_EQ(value, aValue);
    EXPECT_EQ(b->LocalPosition().x, 60);
    EXPECT_EQ(journal, Journal{"b move"});
    EXPECT_EQ(Tweens().KillTweensOf(a), 0);
}

TEST_F(TweenTest, KillWithCompleteEndsFiniteTweensFirst) {
    Node* n = Node::Create("N");
    tween::LocalMoveX(n, 60, 1).OnComplete(Note("move"));
    // Two yoyo loops go to 2 and back, so completing puts the scale on its start value of 1.
    tween::Scale(n, 2.0f, 1).SetLoops(2, LoopType::Yoyo).OnComplete(Note("yoyo"));
    Tween spin = tween::LocalRotate(n, {0, 0, 90}, 1).SetLoops(-1).OnComplete(Note("spin"));
    Frames(10);
    const Vec3 angles = n->LocalEulerAngles();
    // The count takes in the endless spin too: two tweens are completed and one is just killed.
    EXPECT_EQ(tween::KillTweensOf(n, true), 3);
    EXPECT_EQ(n->LocalPosition().x, 60);
    EXPECT_EQ(n->LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(n->LocalEulerAngles(), angles) << "an endless tween is only killed";
    EXPECT_EQ(journal, (Journal{"move", "yoyo"}));
    EXPECT_FALSE(spin.IsActive());

    // A completion that kills a later tween of the same call: that one is not counted twice
    // and gets no completion of its own.
    tween::LocalMoveX(n, 0, 1).OnComplete([&] { tween::Kill("second"); });
    // Created after the X move, so that move's completion kills this tween before its turn: the
    // call counts 1 and Y stays 0.
    tween::LocalMoveY(n, 10, 1).SetId("second").OnComplete(Note("second"));
    EXPECT_EQ(tween::KillTweensOf(n, true), 1);
    EXPECT_EQ(journal, (Journal{"move", "yoyo"}));
    EXPECT_EQ(n->LocalPosition().y, 0);
}

TEST_F(TweenTest, HintFingerStopsByItsIds) {
    Node* finger = Node::Create("Finger");
    int laps = 0;
    // A std::function, so the lambda can call itself by reference for the next lap; show is
    // captured by value because the callbacks run long after the call that took it has returned.
    std::function<void(bool)> openFinger = [&](bool show) {
        finger->SetActive(show);
        tween::LocalMoveX(finger, -243, 2).SetId("Finger").OnComplete([&, show] {
            tween::LocalMoveX(finger, 243, 2).SetId("Finger2").OnComplete([&, show] {
                ++laps;
                openFinger(show);
            });
        });
    };
    openFinger(true);
    // At 60 frames a second each way takes two seconds: Finger runs from 0 to 2 s, Finger2 from 2
    // to 4 s.
    Frames(180);  // 3 s: on the way back
    EXPECT_TRUE(tween::IsTweening("Finger2"));
    EXPECT_FALSE(tween::IsTweening("Finger"));
    Frames(120);  // 5 s: on its second way out
    EXPECT_EQ(laps, 1);
    EXPECT_TRUE(tween::IsTweening("Finger"));

    // Closing: hide, which starts another lap, then stop both ids.
    openFinger(false);
    // Two: the way out already running, and the one the closing call has just started under the
    // same id.
    EXPECT_EQ(tween::Kill("Finger"), 2);
    EXPECT_EQ(tween::Kill("Finger2"), 0);
    const float x = finger->LocalPosition().x;
    Frames(600);
    EXPECT_EQ(finger->LocalPosition().x, x);
    EXPECT_FALSE(finger->ActiveSelf());
    EXPECT_EQ(laps, 1);
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, KillAllWithAndWithoutCompleting) {
    Node* n = Node::Create("N");
    tween::LocalMoveX(n, 60, 1).OnComplete(Note("move"));
    tween::Scale(n, 2.0f, 1).SetLoops(-1);
    // The nested Y move counts as part of its sequence, which makes three active tweens and not
    // four.
    tween::NewSequence().Append(tween::LocalMoveY(n, 30, 1)).OnComplete(Note("sequence"));
    EXPECT_EQ(Tweens().ActiveCount(), 3);
    EXPECT_EQ(tween::KillAll(true), 3);
    EXPECT_EQ(journal, (Journal{"move", "sequence"}));
    EXPECT_EQ(n->LocalPosition(), Vec3(60, 30, 0));
    EXPECT_EQ(Tweens().ActiveCount(), 0);

    tween::LocalMoveX(n, 0, 1).OnComplete(Note("again"));
    // Without completion the X move back to 0 stops before its first frame, so X stays 60 and
    // "again" is not written.
    EXPECT_EQ(tween::KillAll(), 1);
    Frames(70);
    EXPECT_EQ(n->LocalPosition().x, 60);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(TweenTest, TweenKilledInItsOwnCallback) {
    Node* n = Node::Create("N");
    int updates = 0;
    Tween t;
    // The handle is declared first and captured by reference, so that by the time an update runs
    // it holds this very tween.
    t = tween::LocalMoveX(n, 60, 1).OnUpdate([&] {
        if (++updates == 10) t.Kill();
    });
    t.OnComplete(Note("complete"));
    Frames(60);
    EXPECT_EQ(updates, 10);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(t.IsActive());

    // Killing with completion from its own update ends it once, on its end value.
    updates = 0;
    Tween u;
    // The third update jumps to the end, which raises an update of its own; the count is then 4,
    // so the condition fails and the kill is not repeated.
    u = tween::LocalMoveX(n, -60, 1).OnUpdate([&] {
        if (++updates == 3) u.Kill(true);
    });
    u.OnComplete(Note("complete"));
    Frames(60);
    EXPECT_EQ(n->LocalPosition().x, -60);
    EXPECT_EQ(journal, Journal{"complete"});
    EXPECT_EQ(updates, 4) << "the jump to the end is one more update";
}

TEST_F(TweenTest, CallbackKillsATweenLaterInThePass) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    // A was created before B and is advanced first in the pass. At 1 unit a frame B stands at 4
    // when the kill in frame 5 comes, and A goes on to 30.
    tween::LocalMoveX(a, 60, 1).SetEase(Ease::Linear).OnUpdate([&] {
        if (rt.Time().frameCount == 5) tween::KillTweensOf(b);
    });
    tween::LocalMoveX(b, 60, 1).SetEase(Ease::Linear).OnComplete(Note("b"));
    Frames(30);
    EXPECT_NEAR(b->LocalPosition().x, 4, kTol) << "not advanced in the frame it was killed";
    EXPECT_NEAR(a->LocalPosition().x, 30, kTol);
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, CallbackReplacingItselfIsSafe) {
    Node* n = Node::Create("N");
    Tween t;
    int first = 0, second = 0;
    t = tween::LocalMoveX(n, 60, 1).OnUpdate([&] {
        ++first;
        t.OnUpdate([&] { ++second; });  // destroys the running callback's old holder
    });
    Frames(3);
    // Three frames: the first runs the old callback, which installs the new one, and the other two
    // run the new one.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// --- complete ---

TEST_F(TweenTest, CompleteJumpsToTheEndButLeavesEndlessTweens) {
    Node* n = Node::Create("N");
    // Incremental loops add up: three times 60 ends on 180, though one loop covers only 60.
    Tween move = tween::LocalMoveX(n, 60, 1).SetLoops(3, LoopType::Incremental).OnComplete(Note("move"));
    Tween spin = tween::LocalRotate(n, {0, 0, 90}, 1).SetLoops(-1, LoopType::Yoyo).OnComplete(Note("spin"));
    Frames(10);
    move.Complete();
    spin.Complete();
    EXPECT_EQ(n->LocalPosition().x, 180);
    EXPECT_EQ(journal, Journal{"move"});
    EXPECT_FALSE(move.IsActive());
    EXPECT_TRUE(spin.IsActive());

    tween::Value(0, 1, 1, [](float) {}).SetId("count").OnComplete(Note("count"));
    EXPECT_EQ(tween::Complete("count"), 1);
    EXPECT_EQ(tween::Complete("count"), 0);
    EXPECT_EQ(journal, (Journal{"move", "count"}));
}

TEST_F(TweenTest, CompleteAllEndsEveryFiniteTweenInCreationOrder) {
    Node* n = Node::Create("N");
    Node* s = Node::Create("Scaled");
    Node* r = Node::Create("Restarted");
    Node* y = Node::Create("Yoyo");
    Node* i = Node::Create("Incremental");
    Node* e = Node::Create("Endless");
    Node* ball = Node::Create("Ball");
    Node* p = Node::Create("Paused");
    Node* f = Node::Create("Fresh");

    tween::LocalMoveX(n, 100, 1).OnComplete(Note("running"));
    // Its delay of 60 frames outlasts the 20 played, so it has not begun: completing must first
    // start it, which is why its start note comes before its completion note.
    tween::Scale(s, 2.0f, 1).SetDelay(1).OnStart(Note("delayed starts")).OnComplete(Note("delayed"));
    tween::LocalMoveX(r, 60, 1).SetLoops(3).OnComplete(Note("restart"));
    tween::LocalMoveX(y, 60, 1).SetLoops(2, LoopType::Yoyo).OnComplete(Note("yoyo"));
    tween::LocalMoveX(i, 60, 1).SetLoops(2, LoopType::Incremental).OnComplete(Note("incremental"));
    Tween endless = tween::LocalMoveX(e, 60, 1).SetEase(Ease::Linear).SetLoops(-1).OnComplete(Note("endless"));
    // Counts as one tween, with its three steps inside; the last step decides the final scale of
    // 1.
    tween::NewSequence()
        .Append(tween::Scale(ball, 0.0f, 0))
        .Append(tween::Scale(ball, 1.1f, 0.4f))
        .Append(tween::Scale(ball, 1.0f, 0.2f))
        .OnComplete(Note("pop"));
    tween::LocalMoveX(p, 60, 1).Pause().OnComplete(Note("paused"));
    Frames(20);
    s->SetLocalScale({0.5f, 0.5f, 0.5f});  // the delayed tween has not read its start yet
    tween::LocalMoveX(f, 60, 1).OnComplete(Note("created this frame"));

    // Nine tweens are alive and the endless one is left out, which gives eight; the journal holds
    // nine entries because the delayed tween also notes its start.
    EXPECT_EQ(tween::CompleteAll(), 8);
    EXPECT_EQ(journal, (Journal{"running", "delayed starts", "delayed", "restart", "yoyo", "incremental", "pop",
                                "paused", "created this frame"}));
    EXPECT_EQ(n->LocalPosition().x, 100);
    EXPECT_EQ(s->LocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(r->LocalPosition().x, 60);
    EXPECT_EQ(y->LocalPosition().x, 0) << "an even yoyo ends on its start";
    EXPECT_EQ(i->LocalPosition().x, 120);
    EXPECT_EQ(ball->LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(p->LocalPosition().x, 60);
    EXPECT_EQ(f->LocalPosition().x, 60);

    // The endless tween carried on as if nothing happened.
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(Tweens().ActiveCount(), 1);
    const float x = e->LocalPosition().x;
    EXPECT_NEAR(x, 20, kTol);
    Frames(1);
    EXPECT_NEAR(e->LocalPosition().x, 21, kTol);
    EXPECT_EQ(tween::CompleteAll(), 0);
}

TEST_F(TweenTest, CompleteAllIsReentrantAndCompletesEachTweenOnce) {
    Node* n = Node::Create("N");
    Tween late;  // created by B's completion during the inner complete-all
    // The outer call covers A and B. A's callback creates C and makes the inner call, which covers
    // B and C; B's callback then creates D, too late for either. A is already being completed, so
    // the inner call does not count it.
    tween::LocalMoveX(n, 10, 1).OnComplete([&] {
        journal.push_back("A");
        tween::LocalMoveY(n, 10, 1).OnComplete(Note("C"));  // created during the outer call...
        EXPECT_EQ(tween::CompleteAll(), 2);                  // ...so only a new call completes it
    });
    tween::Scale(n, 2.0f, 1).OnComplete([&] {
        journal.push_back("B");
        late = tween::LocalMoveZ(n, 60, 1).SetEase(Ease::Linear).OnComplete(Note("D"));
    });
    Frames(5);

    EXPECT_EQ(tween::CompleteAll(), 1) << "B was completed by the inner call, not again by the outer";
    EXPECT_EQ(journal, (Journal{"A", "B", "C"}));
    EXPECT_VEC3_NEAR(n->LocalPosition(), Vec3(10, 10, 0), 0);
    EXPECT_EQ(n->LocalScale(), Vec3(2, 2, 2));

    // D was created during both calls and completed by neither: it plays normally.
    EXPECT_TRUE(late.IsActive());
    // D needs 60 frames for 60 units, so it is at 30 halfway and completes after the next 30.
    Frames(30);
    EXPECT_NEAR(n->LocalPosition().z, 30, kTol);
    Frames(30);
    EXPECT_EQ(journal, (Journal{"A", "B", "C", "D"}));
}

TEST_F(TweenTest, TweensCreatedByCompletionCallbacksAreLeftRunning) {
    // A dialog whose closing tween opens the next one, which starts its own tween.
    Node* first = Node::Create("First");
    Node* second = Node::Create("Second");
    Tween next;
    // From(1.0f) makes the new tween run from 1 down to 0, so a scale still at 1 after the call
    // shows it was not completed along with the first.
    tween::Scale(first, 0.0f, 0.5f).OnComplete([&] { next = tween::Scale(second, 0.0f, 0.5f).From(1.0f); });
    EXPECT_EQ(tween::CompleteAll(), 1);
    EXPECT_EQ(first->LocalScale(), Vec3(0, 0, 0));
    EXPECT_TRUE(next.IsActive());
    EXPECT_EQ(second->LocalScale(), Vec3(1, 1, 1));
    Frames(30);
    EXPECT_EQ(second->LocalScale(), Vec3(0, 0, 0));
}

TEST_F(TweenTest, CompleteAllSkipsTweensKilledOrGoneOnTheWay) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    Node* gone = Node::Create("Gone");
    tween::LocalMoveX(a, 60, 1).OnComplete([&] {
        journal.push_back("a");
        tween::KillTweensOf(b);
    });
    tween::LocalMoveX(b, 60, 1).OnComplete(Note("b"));
    tween::LocalMoveX(gone, 60, 1).OnComplete(Note("gone"));
    Frames(5);
    const float bx = b->LocalPosition().x;
    rt.Destroy(gone);
    // One only: B was killed on the way, and the third tween went with its node.
    EXPECT_EQ(tween::CompleteAll(), 1);
    EXPECT_EQ(journal, Journal{"a"});
    EXPECT_EQ(b->LocalPosition().x, bx);
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, CompleteAllFromInsideTheTweenPass) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    bool called = false;
    tween::LocalMoveX(a, 60, 1)
        .OnUpdate([&] {
            // The jump to the end runs this update again with the frame count still 3, so the flag
            // is needed to make the nested call just once.
            if (rt.Time().frameCount == 3 && !called) {
                called = true;
                tween::CompleteAll();  // this very tween included
            }
        })
        .OnComplete(Note("a"));
    tween::LocalMoveX(b, 60, 1).OnComplete(Note("b"));
    Frames(10);
    // B is completed inside A's update, and the pass, on reaching B, does not complete it a second
    // time.
    EXPECT_EQ(journal, (Journal{"a", "b"}));
    EXPECT_EQ(a->LocalPosition().x, 60);
    EXPECT_EQ(b->LocalPosition().x, 60);
    EXPECT_EQ(Tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, TweenCompletingItselfOverAndOverEndsOnce) {
    // Every update asks for complete-all, also the update of the jump to the end.
    Node* n = Node::Create("N");
    int updates = 0;
    Tween self;
    self = tween::LocalMoveX(n, 60, 1)
               .OnUpdate([&] {
                   // Reached twice: in the first frame, and once more for the jump to the end that
                   // CompleteAll makes. By then the tween is already completing, so the requests
                   // in that second run do nothing.
                   ++updates;
                   tween::CompleteAll();
                   tween::Complete("self");
                   self.Complete();
               })
               .SetId("self")
               .OnComplete(Note("complete"));
    Frames(3);
    EXPECT_EQ(journal, Journal{"complete"});
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(n->LocalPosition().x, 60);
}

TEST_F(TweenTest, CompleteAllRunsNestedCallbacksOnceThroughTheSequence) {
    Node* n = Node::Create("N");
    tween::NewSequence()
        .Append(tween::LocalMoveX(n, 60, 1).OnComplete(Note("x")))
        .AppendCallback(Note("callback"))
        .Append(tween::LocalMoveY(n, 60, 1).OnStart(Note("y starts")).OnComplete(Note("y")))
        .SetLoops(2)
        .OnStepComplete(Note("step"))
        .OnComplete(Note("sequence"));
    // Half a second: still inside the first X move, so no note has been written before the
    // complete-all.
    Frames(30);
    // One, since nested tweens go with their sequence and are not counted.
    EXPECT_EQ(tween::CompleteAll(), 1);
    // The rest of the first loop, then the whole second one.
    EXPECT_EQ(journal, (Journal{"x", "callback", "y starts", "y", "step", "x", "callback", "y", "step",
                                "sequence"}));
    EXPECT_EQ(n->LocalPosition(), Vec3(60, 60, 0));
    EXPECT_EQ(tween::CompleteAll(), 0);
}

} // namespace

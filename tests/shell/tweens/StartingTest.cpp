// Starting a tween component: complete-all first, the delayed half by name, activation,
// the component's life hooks, and how a new start replaces the previous one.
#include "TweenComponentFixture.h"

#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenScale.h"

using namespace tweens_test;
using zp::Vec3;

namespace {

using StartingTest = TweenComponentTest;

TEST_F(StartingTest, OnceScalePlayedBackwardSetsTheEndThenShrinksAndFinishes) {
    zp::Node* node = MakeNode("Panel");
    auto* scale = node->AddComponent<TweenScale>();
    scale->from = {0, 0, 0};
    scale->to = {1, 1, 1};
    scale->duration = 0.5f;
    scale->onFinished = Note("finished");
    // 0.3 is neither end of the tween, so a write that came too early would show, whichever end it
    // set.
    node->SetLocalScale({0.3f, 0.3f, 0.3f});

    scale->PlayReverse();
    // Nothing moves before the delayed half.
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(0.3f, 0.3f, 0.3f), kTol);

    Frames(1);
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(1, 1, 1), kTol);

    // These are 15 of the tween's 30 steps: OutQuad(0.5) is 0.75, so shrinking from 1 leaves 1 -
    // 0.75 = 0.25.
    Frames(15);  // half of 0.5 s, with the default quadratic-out ease
    const float half = 1.0f - OutQuad(0.5f);
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(half, half, half), kTol);

    // Frame 30 is step 29 of 30, where the ease leaves (1/30)^2, about 0.001: still above zero,
    // and the callback has not run.
    Frames(14);
    EXPECT_GT(node->LocalScale().x, 0.0f);
    EXPECT_TRUE(journal.empty());

    Frames(1);
    EXPECT_EQ(node->LocalScale(), Vec3(0, 0, 0));
    EXPECT_EQ(journal, std::vector<std::string>{"finished"});

    Frames(30);
    EXPECT_EQ(Count("finished"), 1);
    EXPECT_FALSE(scale->IsTweening());
}

TEST_F(StartingTest, DelayKeepsTheStateThenActivatesAndAnimates) {
    // The wait has to run although the node is inactive, since activating it is part of the
    // delayed half.
    zp::Node* node = MakeNode("Toast", false);
    node->SetLocalPosition({5, 5, 0});
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {0, 300, 0};
    move->delay = 1.0f;
    move->duration = 0.5f;
    move->ease = zp::Ease::Linear;

    move->PlayForward();
    // 59 frames of 1/60 s fall one short of the 1 s delay, so neither the active flag nor the
    // position may have changed.
    Frames(59);
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(5, 5, 0), kTol);

    Frames(1);  // 1 s has passed
    EXPECT_TRUE(node->ActiveSelf());
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 0, 0), kTol);

    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 150, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 300, 0), kTol);
}

TEST_F(StartingTest, AnInactiveNodeBecomesActiveWhenTheDelayedHalfRuns) {
    zp::Node* node = MakeNode("Hidden", false);
    auto* scale = node->AddComponent<TweenScale>();
    scale->from = {0.5f, 0.5f, 0.5f};
    scale->to = {2, 2, 2};
    EXPECT_FALSE(scale->onFinished) << "not awake yet";

    scale->PlayForward();
    EXPECT_FALSE(node->ActiveSelf());
    // This frame runs the delayed half: it activates the node, which wakes the component, and
    // writes `from`. Movement comes a frame later.
    Frames(1);
    EXPECT_TRUE(node->ActiveInHierarchy());
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(0.5f, 0.5f, 0.5f), kTol);
    EXPECT_TRUE(scale->onFinished) << "waking up installs the default completion";
    EXPECT_TRUE(scale->IsTweening());
}

TEST_F(StartingTest, StartingASecondTweenFinishesTheFirstBeforeTheSecondBegins) {
    zp::Node* a = MakeNode("A");
    auto* first = a->AddComponent<TweenPosition>();
    first->from = {0, 0, 0};
    first->to = {100, 0, 0};
    first->ease = zp::Ease::Linear;
    // The callback records where the node stands when it is called, so the journal shows that
    // completion moves the node to its end before reporting.
    first->onFinished = [this, a] {
        journal.push_back("first finished at x=" + std::to_string(static_cast<int>(a->LocalPosition().x)));
    };

    // A tween still waiting out its delay is no running tween: complete-all leaves it alone.
    zp::Node* c = MakeNode("C", false);
    auto* waiting = c->AddComponent<TweenScale>();
    waiting->from = {0, 0, 0};
    waiting->to = {1, 1, 1};
    waiting->delay = 2.0f;
    waiting->onFinished = Note("waiting finished");
    waiting->PlayForward();

    zp::Node* b = MakeNode("B");
    b->SetLocalScale({0.7f, 0.7f, 0.7f});
    auto* second = b->AddComponent<TweenScale>();
    second->from = {0, 0, 0};
    second->to = {1, 1, 1};
    second->onFinished = Note("second finished");

    first->PlayForward();
    // No duration is set here and the default is 1 s, so after the start frame come 30 of 60
    // linear steps: x = 50.
    Frames(31);
    ASSERT_NEAR(a->LocalPosition().x, 50.0f, kTol);

    // The completion happens inside this call: the first tween's entry is in the journal before
    // another frame runs, while the second still waits for its delayed half.
    second->PlayForward();
    EXPECT_EQ(journal, std::vector<std::string>{"first finished at x=100"});
    EXPECT_FALSE(first->IsTweening());
    EXPECT_VEC3_NEAR(b->LocalScale(), Vec3(0.7f, 0.7f, 0.7f), kTol);  // the second has not begun
    EXPECT_FALSE(c->ActiveSelf());

    Frames(1);
    EXPECT_VEC3_NEAR(b->LocalScale(), Vec3(0, 0, 0), kTol);
    Frames(60);
    EXPECT_EQ(journal, (std::vector<std::string>{"first finished at x=100", "second finished"}));

    // 31 + 1 + 60 = 92 frames have run; 30 more make 122, past the 120 frames of the 2 s delay.
    // Begun in frame 120, the tween ends in frame 180, which the next 60 frames cover.
    Frames(30);  // the delayed one still begins on its own schedule, at 2 s
    EXPECT_TRUE(c->ActiveSelf());
    Frames(60);
    EXPECT_EQ(Count("waiting finished"), 1);
}

// The panel pattern: onFinished is set before each Play; a close that completes the opening
// must not make the opening report as the close.
TEST_F(StartingTest, EachPlayReportsToTheCallbackItStartedWith) {
    zp::Node* node = MakeNode("Panel_Test");
    auto* scale = node->AddComponent<TweenScale>();
    scale->from = {0, 0, 0};
    scale->to = {1, 1, 1};
    scale->duration = 0.5f;

    scale->onFinished = Note("opened");
    scale->Play(true);
    Frames(10);

    scale->onFinished = Note("closed");
    // Play(false) first completes the opening, which brings the scale to 1 and runs its callback.
    // onFinished already holds "closed" by then, so "opened" in the journal means the callback was
    // taken when the opening started.
    scale->Play(false);
    EXPECT_EQ(journal, std::vector<std::string>{"opened"});
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(1, 1, 1), kTol);

    Frames(31);
    EXPECT_EQ(journal, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(0, 0, 0), kTol);
}

TEST_F(StartingTest, IsStartRunPlaysForwardWhenTheComponentFirstRuns) {
    for (const bool startRun : {true, false}) {
        SCOPED_TRACE(startRun);
        zp::Node* node = MakeNode("Auto");
        node->SetLocalPosition({7, 7, 0});
        auto* move = node->AddComponent<TweenPosition>();
        move->from = {0, 0, 0};
        move->to = {40, 0, 0};
        move->duration = 0.5f;
        move->IsStartRun = startRun;
        move->onFinished = Note("done");
        // The journal is shared by both passes, so the "done" of the first has to go before the
        // second expects a count of 0.
        journal.clear();

        // The component's first run and the delayed half both fit in frame 1, so 31 frames are
        // enough for 0.5 s, just as for a play started by hand.
        Frames(31);
        EXPECT_VEC3_NEAR(node->LocalPosition(), startRun ? Vec3(40, 0, 0) : Vec3(7, 7, 0), kTol);
        EXPECT_EQ(Count("done"), startRun ? 1 : 0);
        // Destruction takes effect in the course of a frame, so one is run before the next pass
        // makes its node.
        rt.Destroy(node);
        Frames(1);
    }
}

TEST_F(StartingTest, WakingKeepsACallbackSetBeforehand) {
    zp::Node* node = MakeNode("N", false);
    auto* scale = node->AddComponent<TweenScale>();
    scale->onFinished = Note("mine");
    node->SetActive(true);
    // Calling an empty std::function throws std::bad_function_call, so the test stops here if
    // waking has dropped the callback.
    ASSERT_TRUE(scale->onFinished);
    scale->onFinished();
    EXPECT_EQ(journal, std::vector<std::string>{"mine"});
}

TEST_F(StartingTest, ANewStartOfTheSameComponentReplacesAWaitingOne) {
    zp::Node* node = MakeNode("N");
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {100, 0, 0};
    move->duration = 0.5f;
    move->onFinished = Note("done");

    // The delay is changed between two starts of one component: the forward one is left waiting 60
    // frames, the reverse one is due in the next frame.
    move->delay = 1.0f;
    move->PlayForward();
    move->delay = 0.0f;
    move->PlayReverse();

    Frames(31);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 0, 0), kTol);
    // This makes 121 frames. A surviving forward start would have begun in frame 60 and ended in
    // frame 90, leaving x at 100 and a second "done".
    Frames(90);  // the forward start would have begun at 1 s
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 0, 0), kTol);
    EXPECT_EQ(Count("done"), 1);
}

TEST_F(StartingTest, ANewPlayStopsTheComponentsEndlessTweensButNoOthers) {
    // A toast-like node: two components side by side, each with its own tweens.
    zp::Node* node = MakeNode("Toast");
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {0, 100, 0};
    move->duration = 0.5f;
    move->ease = zp::Ease::Linear;
    move->style = TweenStyle::Loop;
    auto* fade = node->AddComponent<TweenAlpha>();
    fade->from = 1;
    fade->to = 0;
    fade->duration = 0.5f;
    fade->style = TweenStyle::PingPong;
    // The components share a node, so stopping tweens by node would hit both; distinct ids let one
    // be stopped alone.
    EXPECT_NE(move->TweenId(), fade->TweenId());

    move->PlayForward();
    fade->PlayForward();
    Frames(20);
    ASSERT_TRUE(move->IsTweening());
    ASSERT_TRUE(fade->IsTweening());

    // The fade switches to a single play: its ping-pong stops, the position loop goes on.
    fade->style = TweenStyle::Once;
    fade->onFinished = Note("faded");
    fade->PlayForward();
    Frames(1);
    EXPECT_TRUE(move->IsTweening());
    // A single play needs 31 frames, so 61 are ample. A ping-pong left running would keep
    // IsTweening true and carry the alpha away from 0.
    Frames(60);
    EXPECT_EQ(Count("faded"), 1);
    EXPECT_FLOAT_EQ(fade->Group()->Alpha(), 0.0f);
    EXPECT_FALSE(fade->IsTweening());
    EXPECT_TRUE(move->IsTweening());
}

TEST_F(StartingTest, NothingHappensOnceTheNodeIsGone) {
    zp::Node* waitingNode = MakeNode("Waiting", false);
    auto* waiting = waitingNode->AddComponent<TweenScale>();
    waiting->to = {1, 1, 1};
    waiting->delay = 0.5f;
    waiting->onFinished = Note("waiting finished");
    waiting->PlayForward();

    zp::Node* runningNode = MakeNode("Running");
    auto* running = runningNode->AddComponent<TweenScale>();
    running->to = {2, 2, 2};
    running->onFinished = Note("running finished");
    running->PlayForward();
    // After ten frames one component is still in its 30-frame delay and the other is part way
    // through its tween, so destruction meets both stages.
    Frames(10);

    rt.Destroy(waitingNode);
    rt.Destroy(runningNode);
    // 120 frames outlast both plays, had they gone on: the running one was due to end in frame 61,
    // the waiting one in frame 90.
    Frames(120);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(zp::TweenSystem::Of(rt).ActiveCount(), 0);
}

TEST_F(StartingTest, StartingOnANodeBeingDestroyedDoesNotPlay) {
    zp::Node* node = MakeNode("Closing", false);
    auto* scale = node->AddComponent<TweenScale>();
    scale->to = {1, 1, 1};
    scale->onFinished = Note("finished");
    // Destruction is deferred, so the component can still be called on the next line.
    rt.Destroy(node);
    scale->PlayForward();  // the delayed half would run in this frame, before the node goes
    Frames(1);
    EXPECT_EQ(zp::TweenSystem::Of(rt).ActiveCount(), 0);
    Frames(90);
    EXPECT_TRUE(journal.empty());
}

TEST_F(StartingTest, DestroyingTheComponentStopsItsEndlessTween) {
    zp::Node* node = MakeNode("Spinner");
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {100, 0, 0};
    move->style = TweenStyle::Loop;
    move->PlayForward();
    Frames(20);
    ASSERT_TRUE(zp::TweenSystem::Of(rt).IsTweening(node));

    // Just the component goes. The node lives on as a valid target, so the loop would keep moving
    // it unless destroying the component ends the tween.
    rt.Destroy(move);
    Frames(1);
    // Read after the frame in which the component goes, so that a last movement within that frame
    // does not count.
    const Vec3 stopped = node->LocalPosition();
    Frames(30);
    EXPECT_EQ(node->LocalPosition(), stopped);
    EXPECT_FALSE(zp::TweenSystem::Of(rt).IsTweening(node));
}

} // namespace

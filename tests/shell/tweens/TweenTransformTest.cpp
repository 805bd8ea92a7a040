// The whole-pose tween: its reference nodes, the missing-reference error, the three tweens
// of a Once play and their shared completion.
#include "TweenComponentFixture.h"

#include "shell/tweens/TweenScale.h"
#include "shell/tweens/TweenTransform.h"

#include "platform/core/Log.h"

using namespace tweens_test;
using zp::Vec3;

namespace {

// Members are initialised from top to bottom, after the runtime in the base, so `box` has to stay
// above `tween`, which is added to it.
struct TweenTransformTest : TweenComponentTest {
    zp::Node* box = MakeNode("Box");
    zp::Node* start = MakeNode("Start");
    zp::Node* end = MakeNode("End");
    TweenTransform* tween = box->AddComponent<TweenTransform>();

    TweenTransformTest() {
        start->SetLocalPosition({0, 0, 0});
        start->SetLocalEulerAngles({0, 0, 0});
        start->SetLocalScale({1, 1, 1});
        end->SetLocalPosition({100, 200, 0});
        end->SetLocalEulerAngles({0, 0, 400});
        end->SetLocalScale({2, 2, 2});
        tween->from = start;
        tween->to = end;
        tween->duration = 0.5f;
        tween->ease = zp::Ease::Linear;
        tween->onFinished = Note("finished");
    }
};

// The message carries the node's name, so it matches as long as the fixture calls that node "Box".
const std::string kMissing = "物体Box上，TweenTransform脚本上，From或To没有赋值";

TEST_F(TweenTransformTest, OnceMovesTheWholePoseAndFinishesWhenAllThreePartsHaveEnded) {
    // The box starts away from both poses, so its position after frame 1 proves that a Once play
    // jumps to `from`.
    box->SetLocalPosition({-50, -50, 0});
    tween->PlayForward();
    Frames(1);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(0, 0, 0), kTol);
    EXPECT_VEC3_NEAR(box->LocalScale(), Vec3(1, 1, 1), kTol);

    // 15 of 30 linear steps put each part half way: x = 50, y = 100, an angle of 200 and a scale
    // of 1.5.
    Frames(15);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(50, 100, 0), kTol);
    EXPECT_NEAR(box->LocalEulerAngles().z, 200, 0.01f) << "the whole 400 degrees, not the shortest 40";
    EXPECT_VEC3_NEAR(box->LocalScale(), Vec3(1.5f, 1.5f, 1.5f), kTol);
    EXPECT_TRUE(journal.empty());

    Frames(15);
    EXPECT_EQ(box->LocalPosition(), Vec3(100, 200, 0));
    EXPECT_EQ(box->LocalEulerAngles(), Vec3(0, 0, 400));
    EXPECT_EQ(box->LocalScale(), Vec3(2, 2, 2));
    // The three parts end in the same frame yet report once, and finishedFlag is back at 0 so that
    // the next play counts its parts afresh.
    EXPECT_EQ(journal, std::vector<std::string>{"finished"});
    EXPECT_EQ(tween->finishedFlag, 0);

    // Backward runs from the `to` pose to the `from` pose; the count starts over.
    tween->PlayReverse();
    Frames(31);
    EXPECT_EQ(box->LocalPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(box->LocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(Count("finished"), 2);
    EXPECT_EQ(tween->finishedFlag, 0);
}

TEST_F(TweenTransformTest, CompleteAllFinishesAllThreePartsAndReportsOnce) {
    tween->PlayForward();
    Frames(10);
    // One play is three library tweens, so three are completed, while the journal gets a single
    // entry for them.
    EXPECT_EQ(CompleteAll(), 3);
    EXPECT_EQ(box->LocalPosition(), Vec3(100, 200, 0));
    EXPECT_EQ(box->LocalEulerAngles(), Vec3(0, 0, 400));
    EXPECT_EQ(box->LocalScale(), Vec3(2, 2, 2));
    EXPECT_EQ(journal, std::vector<std::string>{"finished"});
    EXPECT_EQ(tween->finishedFlag, 0);
}

TEST_F(TweenTransformTest, AMissingReferenceIsAnErrorAndNothingPlaysOrCompletes) {
    // Something else in flight: a refused start must not complete it.
    zp::Node* other = MakeNode("Other");
    auto* pop = other->AddComponent<TweenScale>();
    // The test runs 5 + 4 * 31 = 129 frames, little more than 2 s, so a tween of 100 s can end
    // here only by being completed from outside.
    pop->duration = 100.0f;
    pop->onFinished = Note("pop finished");
    pop->PlayForward();
    Frames(5);

    // `from` and `to` say whether the component's reference is set for the case; `start` makes the
    // call that has to be refused.
    struct Case {
        const char* name;
        bool from, to;
        std::function<void(TweenTransform&)> start;
    };
    // In the last case both fields are set and the null comes as an argument, so the check has to
    // look at the values of the play, not at the fields.
    const Case cases[] = {
        {"forward without to", true, false, [](TweenTransform& t) { t.PlayForward(); }},
        {"reverse without from", false, true, [](TweenTransform& t) { t.PlayReverse(); }},
        {"Play(true) without both", false, false, [](TweenTransform& t) { t.Play(true); }},
        {"two-value play with a null", true, true, [this](TweenTransform& t) { t.Play(start, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tween->from = c.from ? start : nullptr;
        tween->to = c.to ? end : nullptr;
        box->SetLocalPosition({7, 7, 0});
        zp::LogCapture log;
        c.start(*tween);
        EXPECT_TRUE(log.Contains(zp::LogLevel::Error, kMissing));
        EXPECT_EQ(log.Count(zp::LogLevel::Error), 1);
        // The refusal comes within the call itself: no delayed half is left waiting that could
        // report a second error later.
        EXPECT_FALSE(tween->IsInvoking());
        EXPECT_TRUE(pop->IsTweening());
        // 31 frames would be enough for the whole 0.5 s play, so an unmoved box shows that none
        // took place.
        Frames(31);
        EXPECT_EQ(box->LocalPosition(), Vec3(7, 7, 0));
        EXPECT_FALSE(tween->IsTweening());
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTransformTest, AReferenceLostDuringTheDelayStopsThePlay) {
    box->SetActive(false);
    tween->delay = 0.5f;
    tween->PlayForward();
    Frames(10);
    rt.Destroy(end);
    // The capture begins after the start was accepted, so the error has to come from a second
    // check, made when the delay of 30 frames runs out.
    zp::LogCapture log;
    Frames(60);
    EXPECT_TRUE(log.Contains(zp::LogLevel::Error, kMissing));
    EXPECT_FALSE(box->ActiveSelf()) << "not activated";
    EXPECT_FALSE(tween->IsTweening());
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTransformTest, StartAndEndValueCopyThePoseOntoTheReferenceNodes) {
    box->SetLocalPosition({1, 2, 3});
    box->SetLocalEulerAngles({0, 0, 30});
    box->SetLocalScale({4, 4, 4});
    tween->StartValue();
    EXPECT_EQ(start->LocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(start->LocalEulerAngles(), Vec3(0, 0, 30));
    EXPECT_EQ(start->LocalScale(), Vec3(4, 4, 4));
    EXPECT_EQ(end->LocalPosition(), Vec3(100, 200, 0)) << "untouched until EndValue";

    box->SetLocalPosition({5, 6, 0});
    // Reset writes the box's pose to both nodes, where StartValue wrote to the `from` node alone.
    tween->Reset();
    EXPECT_EQ(start->LocalPosition(), Vec3(5, 6, 0));
    EXPECT_EQ(end->LocalPosition(), Vec3(5, 6, 0));
    EXPECT_EQ(end->LocalScale(), Vec3(4, 4, 4));

    tween->from = nullptr;
    tween->StartValue();  // nothing to copy onto; no crash
}

TEST_F(TweenTransformTest, LoopBackwardRestartsPositionFromTheFromNodeAndScaleFromItsStart) {
    end->SetLocalEulerAngles({0, 0, 40});
    tween->style = TweenStyle::Loop;
    tween->PlayReverse();  // a = the `to` pose, b = the `from` pose
    Frames(16);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(50, 100, 0), kTol);
    EXPECT_VEC3_NEAR(box->LocalScale(), Vec3(1.5f, 1.5f, 1.5f), kTol);

    // Frame 46 is step 45, or one and a half rounds. Position restarts from the `from` node, which
    // is also where it is heading, so it rests at 0. Scale restarts at 2 and is again at 1.5 on
    // its way to 1.
    Frames(30);  // half way through the second round
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(0, 0, 0), kTol);
    EXPECT_NEAR(box->LocalEulerAngles().z, 0, 0.01f);
    EXPECT_VEC3_NEAR(box->LocalScale(), Vec3(1.5f, 1.5f, 1.5f), kTol);
    EXPECT_TRUE(tween->IsTweening());
    // The parts of a loop have no end to be brought to, so complete-all counts none of them.
    EXPECT_EQ(CompleteAll(), 0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTransformTest, PingPongRunsThreeEndlessParts) {
    end->SetLocalEulerAngles({0, 0, 40});
    tween->style = TweenStyle::PingPong;
    tween->PlayForward();  // from the current pose (identity) to `to`, then back to `from`
    Frames(31);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(100, 200, 0), kTol);
    EXPECT_VEC3_NEAR(box->LocalScale(), Vec3(2, 2, 2), kTol);
    // Half of the way back: the position is midway again and the angle is 40 / 2 = 20.
    Frames(15);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(50, 100, 0), kTol);
    EXPECT_NEAR(box->LocalEulerAngles().z, 20, 0.01f);
    // 15 frames finish the way back to `from`; ten more legs of 30 frames are five round trips and
    // end there again.
    Frames(15 + 30 * 10);
    EXPECT_VEC3_NEAR(box->LocalPosition(), Vec3(0, 0, 0), 0.01f);
    EXPECT_TRUE(tween->IsTweening());
    EXPECT_TRUE(journal.empty());
}

} // namespace

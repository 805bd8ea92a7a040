// The four play modes on the single-property tweens, with their per-class differences, the
// rotation modes, and the alpha tween's canvas group.
#include "TweenComponentFixture.h"

#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenRotation.h"
#include "shell/tweens/TweenScale.h"

using namespace tweens_test;
using zp::Vec3;

namespace {

using PlayModeTest = TweenComponentTest;

// One of the four classes, driven through a single number (x of the position, z of the
// rotation, x of the scale, the alpha) so that a table can compare them.
struct Subject {
    const char* name;
    // `lo` must stay below `hi`: the tests derive their tolerance from `hi - lo`, and a forward
    // run starts at `lo`, a backward one at `hi`.
    float lo, hi;          // `from` and `to`
    bool comesHomeToFrom;  // Loop/Repeatedly return to the `from` field rather than to a
    // Adds the component and sets both ends but starts nothing. The result is the base pointer, so
    // Start can set the shared fields without knowing the class.
    std::function<UITweener*(zp::Node*, float from, float to)> add;
    // Reads the value from the node, not from the tween's fields, so the tests see what the tween
    // really applied.
    std::function<float(zp::Node*)> read;
};

const std::vector<Subject>& Subjects() {
    // Built on the first call and kept for the rest of the run, so the references the tests take
    // into the table stay valid.
    static const std::vector<Subject> subjects = {
        {"TweenPosition", 10, 30, true,
         [](zp::Node* n, float a, float b) -> UITweener* {
             auto* t = n->AddComponent<TweenPosition>();
             t->from = {a, 0, 0};
             t->to = {b, 0, 0};
             return t;
         },
         [](zp::Node* n) { return n->LocalPosition().x; }},
        {"TweenRotation", 10, 30, true,
         [](zp::Node* n, float a, float b) -> UITweener* {
             auto* t = n->AddComponent<TweenRotation>();
             t->from = {0, 0, a};
             t->to = {0, 0, b};
             return t;
         },
         [](zp::Node* n) { return n->LocalEulerAngles().z; }},
        {"TweenScale", 1, 3, false,
         [](zp::Node* n, float a, float b) -> UITweener* {
             auto* t = n->AddComponent<TweenScale>();
             t->from = {a, a, a};
             t->to = {b, b, b};
             return t;
         },
         [](zp::Node* n) { return n->LocalScale().x; }},
        {"TweenAlpha", 0.1f, 0.3f, false,
         [](zp::Node* n, float a, float b) -> UITweener* {
             auto* t = n->AddComponent<TweenAlpha>();
             t->from = a;
             t->to = b;
             return t;
         },
         [](zp::Node* n) { return n->GetComponent<TweenAlpha>()->Group()->Alpha(); }},
    };
    // The alpha is held by the canvas group, not by the node, which is why its reader goes through
    // the tween's Group().
    return subjects;
}

// Plain pointers without ownership: the test destroys the node through the runtime when its round
// is over, and must not use either pointer after that.
struct Played {
    zp::Node* node;
    UITweener* tween;
};

// Sets everything up before Play, so the run begins with the wanted style, duration and ease. With
// `forward` false the same ends are played from `to` to `from`. A leg lasts 0.5 s, which is 30
// frames in these tests, and linear ease makes half the time half the way.
Played Start(TweenComponentTest& t, const Subject& s, TweenStyle style, bool forward) {
    zp::Node* node = t.MakeNode(s.name);
    UITweener* tween = s.add(node, s.lo, s.hi);
    tween->style = style;
    tween->duration = 0.5f;
    tween->ease = zp::Ease::Linear;
    tween->onFinished = t.Note("finished");
    tween->Play(forward);
    return {node, tween};
}

TEST_F(PlayModeTest, LoopRestartsFromTheSameStartOrFromTheFromFieldByClass) {
    for (const Subject& s : Subjects()) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (forward ? " forward" : " backward"));
            // All rounds share the fixture's journal, so a note left by an earlier round would
            // fail this round's check that it is empty.
            journal.clear();
            const float a = forward ? s.lo : s.hi;
            const float b = forward ? s.hi : s.lo;
            // A thousandth of the range, since the subjects differ in scale: 0.02 for the position
            // and rotation, 0.002 for the scale, 0.0002 for the alpha.
            const float tol = (s.hi - s.lo) * 1e-3f;
            Played p = Start(*this, s, TweenStyle::Loop, forward);

            // The first frame after Play only shows the start value; the 30 frames of the leg are
            // counted from there. That is why the frame counts in these tests are often one more
            // than a multiple of 15.
            Frames(1);
            EXPECT_NEAR(s.read(p.node), a, tol);
            Frames(15);
            EXPECT_NEAR(s.read(p.node), (a + b) / 2, tol);
            Frames(30);  // half way through the second round
            // The classes differ only when played backward. The position goes 30 to 10 and then
            // restarts at its `from`, 10, so the second round stands still at 10. The scale goes 3
            // to 1, restarts at 3 and is at 2 half way.
            const float restart = s.comesHomeToFrom ? s.lo : a;
            EXPECT_NEAR(s.read(p.node), (restart + b) / 2, tol);

            // Ten more full rounds.
            Frames(300);
            EXPECT_TRUE(p.tween->IsTweening()) << "never ends by itself";
            EXPECT_TRUE(journal.empty()) << "onFinished is for Once only";
            // A Loop does not end by itself, so its node has to go before the next round starts.
            rt.Destroy(p.node);
            Frames(1);
        }
    }
}

TEST_F(PlayModeTest, RepeatedlyGoesThereAndBackOnceToTheStartOrTheFromFieldByClass) {
    for (const Subject& s : Subjects()) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (forward ? " forward" : " backward"));
            journal.clear();
            const float a = forward ? s.lo : s.hi;
            const float b = forward ? s.hi : s.lo;
            // Again only a backward run tells the classes apart. The position goes 30 to 10 and
            // its way home is 10 to 10, so it stays there, while the scale goes 3 to 1 and back to
            // 3.
            const float home = s.comesHomeToFrom ? s.lo : a;
            const float tol = (s.hi - s.lo) * 1e-3f;
            Played p = Start(*this, s, TweenStyle::Repeatedly, forward);

            Frames(1);
            EXPECT_NEAR(s.read(p.node), a, tol);
            Frames(30);
            EXPECT_NEAR(s.read(p.node), b, tol);
            Frames(15);
            EXPECT_NEAR(s.read(p.node), (b + home) / 2, tol);
            Frames(15);
            EXPECT_NEAR(s.read(p.node), home, tol);
            // Both legs are over after 1 + 30 + 15 + 15 frames, and the tween has stopped without
            // calling onFinished.
            EXPECT_FALSE(p.tween->IsTweening());

            Frames(60);
            EXPECT_NEAR(s.read(p.node), home, tol) << "stops";
            EXPECT_TRUE(journal.empty());
            rt.Destroy(p.node);
            Frames(1);
        }
    }
}

TEST_F(PlayModeTest, RepeatedlyPositionForwardGoesToToAndBackToFromThenStops) {
    zp::Node* node = MakeNode("N");
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {100, 50, 0};
    move->duration = 0.5f;
    move->style = TweenStyle::Repeatedly;  // default ease: quadratic out on both legs
    move->PlayForward();

    Frames(16);
    // Quadratic out is ahead of time at the middle: OutQuad(0.5) = 0.75, so the way out is at (75,
    // 37.5). The way back eases afresh from `to`, so its middle is at (25, 12.5) and not at (75,
    // 37.5) again.
    const float e = OutQuad(0.5f);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(100 * e, 50 * e, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(100, 50, 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(100 * (1 - e), 50 * (1 - e), 0), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 0, 0), kTol);
    Frames(60);
    EXPECT_VEC3_NEAR(node->LocalPosition(), Vec3(0, 0, 0), kTol);
}

TEST_F(PlayModeTest, CompleteAllSendsRepeatedlyHomeNotHalfway) {
    zp::Node* node = MakeNode("N");
    auto* scale = node->AddComponent<TweenScale>();
    scale->from = {1, 1, 1};
    scale->to = {2, 2, 2};
    scale->style = TweenStyle::Repeatedly;
    scale->PlayForward();
    Frames(10);

    // The count is of the tweens completed. Completing a Repeatedly play means the end of both
    // legs, so the scale jumps to 1, where it started, and not to 2, the end of the leg it was on.
    EXPECT_EQ(CompleteAll(), 1);
    EXPECT_EQ(node->LocalScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(scale->IsTweening());
}

TEST_F(PlayModeTest, PingPongStartsFromTheCurrentValueAndNeverEnds) {
    zp::Node* node = MakeNode("N");
    // The node is put between the two ends to show that `from` is not applied at the start. The
    // first leg covers only 50 to 100 in its 0.5 s, hence 75 half way; the later legs run the full
    // 100 to 0 and 0 to 100.
    node->SetLocalPosition({50, 0, 0});
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {100, 0, 0};
    move->duration = 0.5f;
    move->ease = zp::Ease::Linear;
    move->style = TweenStyle::PingPong;
    move->onFinished = Note("finished");
    move->PlayForward();

    Frames(1);
    EXPECT_NEAR(node->LocalPosition().x, 50, kTol) << "no start value is set";
    Frames(15);
    EXPECT_NEAR(node->LocalPosition().x, 75, kTol);
    Frames(15);
    EXPECT_NEAR(node->LocalPosition().x, 100, kTol);
    Frames(15);
    EXPECT_NEAR(node->LocalPosition().x, 50, kTol);
    Frames(15);
    EXPECT_NEAR(node->LocalPosition().x, 0, kTol);
    Frames(30);
    EXPECT_NEAR(node->LocalPosition().x, 100, kTol);

    // 1200 frames are 40 legs of 30, and an even number of legs ends where it began, at 100. The
    // wider tolerance leaves room for rounding that adds up.
    Frames(30 * 40);
    EXPECT_NEAR(node->LocalPosition().x, 100, 0.01f) << "an even number of legs later";
    EXPECT_TRUE(move->IsTweening());
    EXPECT_TRUE(journal.empty());
}

TEST_F(PlayModeTest, EveryPingPongLegEasesForwardFromItsStart) {
    zp::Node* node = MakeNode("N");
    auto* move = node->AddComponent<TweenPosition>();
    move->from = {0, 0, 0};
    move->to = {100, 0, 0};
    move->duration = 0.5f;
    move->style = TweenStyle::PingPong;  // quadratic out
    move->PlayForward();

    Frames(31 + 10);  // a third into the way back
    // OutQuad(1/3) is 5/9, so the node is at about 44.4. If the way back were the way out run in
    // reverse, it would still be at about 88.9.
    EXPECT_NEAR(node->LocalPosition().x, 100 - 100 * OutQuad(1.0f / 3.0f), 0.01f);
}

TEST_F(PlayModeTest, EndlessModesAreLeftAloneByCompleteAll) {
    for (const TweenStyle style : {TweenStyle::Loop, TweenStyle::PingPong}) {
        SCOPED_TRACE(TweenStyleName(style));
        zp::Node* node = MakeNode("Endless");
        auto* move = node->AddComponent<TweenPosition>();
        move->from = {0, 0, 0};
        move->to = {90, 0, 0};
        move->duration = 0.5f;
        move->ease = zp::Ease::Linear;
        move->style = style;
        move->PlayForward();
        // One start frame and ten of the leg's 30: a third of 90 is 30. The frame after the
        // interruptions adds 3.
        Frames(11);
        ASSERT_NEAR(node->LocalPosition().x, 30, kTol);

        // Endless tweens are not counted as completed, and they are not stopped or moved either.
        EXPECT_EQ(CompleteAll(), 0);
        // Another component's start completes everything else.
        zp::Node* other = MakeNode("Other");
        auto* pop = other->AddComponent<TweenScale>();
        pop->PlayForward();
        // Checked before another frame runs, so a jump caused by the other tween's start would
        // show here.
        EXPECT_NEAR(node->LocalPosition().x, 30, kTol);

        Frames(1);
        EXPECT_NEAR(node->LocalPosition().x, 33, kTol) << "carries on where it was";
        EXPECT_TRUE(move->IsTweening());
        rt.Destroy(node);
        rt.Destroy(other);
        Frames(1);
    }
}

TEST_F(PlayModeTest, RotationGoesBeyondAFullTurnInOnceAndTheShortestWayOtherwise) {
    struct Case {
        TweenStyle style;
        float from, to;
        float half;    // after half of the first leg
        float legEnd;  // when the first leg ends (a loop is back at its start by then)
    };
    // Once takes the numbers as given: 0 to 370 passes 185, and 350 to 10 goes down through 180.
    // The other styles take the short way, so 0 to 370 turns by 10 degrees and passes 5, while 350
    // to 10 climbs through 360. At the end of the leg Repeatedly and PingPong still read `to` as
    // it was written, 370 or 10.
    const Case cases[] = {
        {TweenStyle::Once, 0, 370, 185, 370},      {TweenStyle::Loop, 0, 370, 5, 0},
        {TweenStyle::Repeatedly, 0, 370, 5, 370},  {TweenStyle::PingPong, 0, 370, 5, 370},
        {TweenStyle::Once, 350, 10, 180, 10},      {TweenStyle::Loop, 350, 10, 360, 350},
        {TweenStyle::Repeatedly, 350, 10, 360, 10}, {TweenStyle::PingPong, 350, 10, 360, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TweenStyleName(c.style)) + " " + std::to_string(c.from) + " -> " +
                     std::to_string(c.to));
        zp::Node* node = MakeNode("Spinner");
        node->SetLocalEulerAngles({0, 0, c.from});  // PingPong starts from where the node is
        auto* spin = node->AddComponent<TweenRotation>();
        spin->from = {0, 0, c.from};
        spin->to = {0, 0, c.to};
        spin->duration = 0.5f;
        spin->ease = zp::Ease::Linear;
        spin->style = c.style;
        spin->PlayForward();
        Frames(16);
        EXPECT_NEAR(node->LocalEulerAngles().z, c.half, 0.01f);
        Frames(15);
        EXPECT_NEAR(node->LocalEulerAngles().z, c.legEnd, 0.01f);
        rt.Destroy(node);
        Frames(1);
    }
}

TEST_F(PlayModeTest, OnceRotationEndsOnTheAngleAskedFor) {
    zp::Node* node = MakeNode("Spinner");
    auto* spin = node->AddComponent<TweenRotation>();
    spin->from = {0, 0, 0};
    spin->to = {0, 0, 720};
    spin->duration = 0.5f;
    spin->PlayForward();
    Frames(31);
    // An exact comparison: the angle is kept as 720 and not wrapped to 0, although both look the
    // same.
    EXPECT_EQ(node->LocalEulerAngles(), Vec3(0, 0, 720));
}

TEST_F(PlayModeTest, ModeOperationsStartAtOnceWithTheComponentsDurationAndEase) {
    zp::Node* node = MakeNode("N");
    auto* scale = node->AddComponent<TweenScale>();
    scale->duration = 0.5f;
    scale->ease = zp::Ease::InQuad;
    scale->onFinished = Note("finished");

    scale->Once({1, 1, 1}, {3, 3, 3});
    // Checked without running a frame: the two-value play applies its start value at once. So
    // there is no start frame to count, and 15 frames are exactly half of the duration.
    EXPECT_EQ(node->LocalScale(), Vec3(1, 1, 1)) << "no delayed half for the two-value play";
    Frames(15);
    const float v = 1 + 2 * 0.25f;  // InQuad(0.5) = 0.25
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(v, v, v), kTol);
    Frames(15);
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(3, 3, 3), kTol);
    EXPECT_EQ(Count("finished"), 1);

    // Play(from, to) follows the style field.
    scale->style = TweenStyle::Repeatedly;
    scale->Play(Vec3(0, 0, 0), Vec3(1, 1, 1));
    Frames(30);
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(1, 1, 1), kTol);
    Frames(30);
    EXPECT_VEC3_NEAR(node->LocalScale(), Vec3(0, 0, 0), kTol);
    // Still the one note of the Once play above; the Repeatedly play adds none.
    EXPECT_EQ(Count("finished"), 1);
}

TEST_F(PlayModeTest, ResetMakesBothEndsTheCurrentValue) {
    zp::Node* node = MakeNode("N");
    node->SetLocalPosition({3, 4, 5});
    node->SetLocalEulerAngles({0, 0, 45});
    node->SetLocalScale({2, 2, 2});
    auto* move = node->AddComponent<TweenPosition>();
    auto* spin = node->AddComponent<TweenRotation>();
    auto* scale = node->AddComponent<TweenScale>();
    auto* fade = node->AddComponent<TweenAlpha>();
    fade->Group()->SetAlpha(0.4f);
    // Moves the `to` ends away from the current values first, so that a Reset that left them alone
    // would be noticed.
    move->to = spin->to = scale->to = {9, 9, 9};
    fade->to = 1;

    // The element type is spelled out because a braced list of four different pointer types has no
    // common type to deduce.
    for (UITweener* t : std::vector<UITweener*>{move, spin, scale, fade}) t->Reset();
    EXPECT_EQ(move->from, Vec3(3, 4, 5));
    EXPECT_EQ(move->to, Vec3(3, 4, 5));
    EXPECT_EQ(spin->from, Vec3(0, 0, 45));
    EXPECT_EQ(spin->to, Vec3(0, 0, 45));
    EXPECT_EQ(scale->from, Vec3(2, 2, 2));
    EXPECT_EQ(scale->to, Vec3(2, 2, 2));
    EXPECT_FLOAT_EQ(fade->from, 0.4f);
    EXPECT_FLOAT_EQ(fade->to, 0.4f);
}

TEST_F(PlayModeTest, TweenAlphaBringsACanvasGroupAndFadesIt) {
    zp::Node* awake = MakeNode("Awake");
    awake->AddComponent<TweenAlpha>();
    EXPECT_EQ(awake->GetComponents<zp::CanvasGroup>().size(), 1u) << "added when it wakes";

    zp::Node* asleep = MakeNode("Asleep", false);
    auto* fade = asleep->AddComponent<TweenAlpha>();
    fade->Reset();  // first use on a node that never woke
    EXPECT_EQ(asleep->GetComponents<zp::CanvasGroup>().size(), 1u);

    zp::Node* grouped = MakeNode("Grouped");
    auto* existing = grouped->AddComponent<zp::CanvasGroup>();
    auto* reuse = grouped->AddComponent<TweenAlpha>();
    EXPECT_EQ(grouped->GetComponents<zp::CanvasGroup>().size(), 1u);
    // A group already on the node is reused, so whatever else refers to it sees the fade too.
    EXPECT_EQ(reuse->Group(), existing);

    // Set to PingPong so that the style passed to SetAlpha has something to replace. The linear
    // ease is not among its arguments and stays in force, giving 0.5 half way.
    reuse->style = TweenStyle::PingPong;
    reuse->ease = zp::Ease::Linear;
    reuse->onFinished = Note("faded");
    reuse->SetAlpha(1.0f, 0.0f, 0.5f, TweenStyle::Once);
    EXPECT_FLOAT_EQ(reuse->duration, 0.5f);
    EXPECT_EQ(reuse->style, TweenStyle::Once);
    Frames(1);
    EXPECT_FLOAT_EQ(existing->Alpha(), 1.0f);
    Frames(15);
    EXPECT_NEAR(existing->Alpha(), 0.5f, kTol);
    Frames(15);
    EXPECT_FLOAT_EQ(existing->Alpha(), 0.0f);
    EXPECT_EQ(Count("faded"), 1);
}

} // namespace

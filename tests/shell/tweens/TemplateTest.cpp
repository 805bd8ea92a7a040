// Tween components built from node templates: field names, enumerations by name, node
// references by path, defaults, and starting on their own.
#include "TweenComponentFixture.h"

#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenComponents.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenRotation.h"
#include "shell/tweens/TweenScale.h"
#include "shell/tweens/TweenTransform.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"

using namespace tweens_test;
using zp::Vec3;

namespace {

// The constructor registers the component types, after the base has built the runtime, so that the
// "type" names in the templates can be resolved.
struct TemplateTest : TweenComponentTest {
    TemplateTest() { RegisterTweenComponents(); }

    // Null covers two failures alike: a text that does not parse, and a template that parses but
    // cannot be instantiated.
    zp::Node* Build(const char* text) {
        auto tmpl = zp::Templates::Parse(text, "test");
        if (!tmpl) return nullptr;
        return zp::Templates::Instantiate(*tmpl, nullptr);
    }
};

// The template mixes the accepted spellings: a style by name or by number, vectors of two or three
// numbers, and a single number for a scale. Card stands before Poses, so its "Poses/A" names a
// node further down the text, which has to resolve all the same.
const char* kTips = R"({
  "name": "PanelTips",
  "components": [
    {"type": "TweenPosition", "style": "Once", "ease": "OutCubic", "delay": 0.5, "duration": 0.8,
     "from": [0, 0], "to": [0, 240, 0]},
    {"type": "TweenAlpha", "style": 0, "ease": "Linear", "delay": 1.5, "duration": 0.4, "from": 1, "to": 0}
  ],
  "children": [
    {"name": "Wheel", "active": false,
     "components": [{"type": "TweenRotation", "style": "PingPong", "ease": "InOutSine", "from": [0, 0, -5],
                     "to": [0, 0, 5], "isEditorDisabled": true}]},
    {"name": "Coin", "components": [{"type": "TweenScale", "style": 2, "from": 0, "to": [1.2, 1.2]}]},
    {"name": "Card", "components": [{"type": "TweenTransform", "from": "Poses/A", "to": "./B"}],
     "children": [{"name": "B", "position": [10, 20], "rotation": 90, "scale": 3}]},
    {"name": "Poses", "children": [{"name": "A", "position": [-10, -20]}]},
    {"name": "Hint", "active": false, "components": [{"type": "TweenAlpha", "style": "Loop"}]}
  ]
})";

TEST_F(TemplateTest, FieldsLoadByNameWithDefaultsForTheRest) {
    zp::Node* root = Build(kTips);
    ASSERT_NE(root, nullptr);

    auto* move = root->GetComponent<TweenPosition>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->style, TweenStyle::Once);
    EXPECT_EQ(move->ease, zp::Ease::OutCubic);
    EXPECT_FLOAT_EQ(move->delay, 0.5f);
    EXPECT_FLOAT_EQ(move->duration, 0.8f);
    EXPECT_FALSE(move->IsStartRun);
    // The template gives just x and y for `from`; z is left at its default of 0.
    EXPECT_EQ(move->from, Vec3(0, 0, 0));
    EXPECT_EQ(move->to, Vec3(0, 240, 0));

    auto* fade = root->GetComponent<TweenAlpha>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->ease, zp::Ease::Linear);
    EXPECT_FLOAT_EQ(fade->from, 1.0f);
    EXPECT_FLOAT_EQ(fade->to, 0.0f);
    // The template lists no canvas group, so TweenAlpha has to bring one, and exactly one.
    EXPECT_EQ(root->GetComponents<zp::CanvasGroup>().size(), 1u);
    zp::Node* hint = root->FindChild("Hint");
    EXPECT_EQ(hint->GetComponents<zp::CanvasGroup>().size(), 1u) << "even on a node that has not woken";
    EXPECT_EQ(hint->GetComponent<TweenAlpha>()->style, TweenStyle::Loop);

    auto* spin = root->FindChild("Wheel")->GetComponent<TweenRotation>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->style, TweenStyle::PingPong);
    EXPECT_EQ(spin->ease, zp::Ease::InOutSine);
    EXPECT_TRUE(spin->isEditorDisabled);
    EXPECT_FLOAT_EQ(spin->delay, 0.0f);
    EXPECT_FLOAT_EQ(spin->duration, 1.0f);
    EXPECT_EQ(spin->to, Vec3(0, 0, 5));

    auto* coin = root->FindChild("Coin")->GetComponent<TweenScale>();
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->style, TweenStyle::Repeatedly);
    EXPECT_EQ(coin->ease, zp::Ease::OutQuad);
    // A single number fills the three axes, whereas the two-number `to` below sets x and y alone.
    EXPECT_EQ(coin->from, Vec3(0, 0, 0));
    EXPECT_EQ(coin->to, Vec3(1.2f, 1.2f, 1.0f)) << "z keeps its default";

    auto* card = root->FindChild("Card")->GetComponent<TweenTransform>();
    ASSERT_NE(card, nullptr);
    // A bare path is looked up from the template's root, and "./" from the node that holds the
    // component.
    EXPECT_EQ(card->from.Get(), root->FindChild("Poses/A"));
    EXPECT_EQ(card->to.Get(), root->FindChild("Card/B"));
}

TEST_F(TemplateTest, TemplateTweensPlayWithTheirOwnValues) {
    zp::Node* root = Build(kTips);
    ASSERT_NE(root, nullptr);
    auto* fade = root->GetComponent<TweenAlpha>();
    fade->onFinished = Note("faded");

    fade->PlayForward();
    // 1.5 s is 90 frames, so at frame 89 the delayed half is still one frame away.
    Frames(89);  // 1.5 s of delay
    EXPECT_FLOAT_EQ(fade->Group()->Alpha(), 1.0f);
    // One frame starts the tween. 0.4 s is 24 steps, and 12 of them take the linear fade from 1 to
    // 0.5.
    Frames(1 + 12);
    EXPECT_NEAR(fade->Group()->Alpha(), 0.5f, kTol);
    Frames(12);
    EXPECT_EQ(journal, std::vector<std::string>{"faded"});

    zp::Node* card = root->FindChild("Card");
    auto* pose = card->GetComponent<TweenTransform>();
    pose->duration = 0.5f;
    // B is a child of the node being moved, but the tween works with local values, which B keeps
    // while its parent moves, so the target stays at (10, 20, 0).
    pose->PlayForward();
    Frames(31);
    EXPECT_VEC3_NEAR(card->LocalPosition(), Vec3(10, 20, 0), kTol);
    EXPECT_VEC3_NEAR(card->LocalEulerAngles(), Vec3(0, 0, 90), kTol);
    EXPECT_VEC3_NEAR(card->LocalScale(), Vec3(3, 3, 3), kTol);
}

TEST_F(TemplateTest, IsStartRunStartsATemplateTweenOnItsOwn) {
    zp::Node* root = Build(R"({"name": "Pop", "scale": 0, "components": [
        {"type": "TweenScale", "IsStartRun": true, "duration": 0.5, "from": 0, "to": 1}]})");
    ASSERT_NE(root, nullptr);
    // No play is called here: IsStartRun has to start the tween in frame 1 for the 30 steps of 0.5
    // s to be over by frame 31.
    Frames(31);
    EXPECT_EQ(root->LocalScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(root->GetComponent<TweenScale>()->IsTweening());
}

TEST_F(TemplateTest, BadFieldValuesFailTheInstance) {
    // Each text is well-formed JSON with one wrong field: an unknown ease name, an unknown style
    // name, a style number out of range, text in place of a number, a vector of one number, and a
    // path that finds no node.
    const char* bad[] = {
        R"({"name": "X", "components": [{"type": "TweenPosition", "ease": "OutQuadratic"}]})",
        R"({"name": "X", "components": [{"type": "TweenScale", "style": "Yoyo"}]})",
        R"({"name": "X", "components": [{"type": "TweenRotation", "style": 4}]})",
        R"({"name": "X", "components": [{"type": "TweenAlpha", "from": "opaque"}]})",
        R"({"name": "X", "components": [{"type": "TweenPosition", "to": [1]}]})",
        R"({"name": "X", "components": [{"type": "TweenTransform", "from": "Nowhere"}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Declared inside the loop so that the errors of an earlier text do not count for this
        // one.
        zp::LogCapture log;
        EXPECT_EQ(Build(text), nullptr);
        EXPECT_GE(log.Count(zp::LogLevel::Error), 1);
    }
}

} // namespace

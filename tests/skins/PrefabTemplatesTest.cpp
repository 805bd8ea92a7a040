// The ball template "Prefabs/m_Sphere" and the fly-number "Prefabs/FlyNumber": the parts the
// game's code looks up, their components, and that nothing plays before the code asks.
#include "tests/skins/SkinFixture.h"

#include "board/ClassSphere.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace skinstest {
namespace {

using zp::Vec2;

// Direct children only, in hierarchy order; the tests use the first and last entry to check what
// is drawn below and above the rest.
std::vector<std::string> ChildNames(const zp::Node* n) {
    std::vector<std::string> names;
    for (const zp::Node* c : n->Children()) names.push_back(c->Name());
    return names;
}

// Anchors on the parent's opposite corners with no size difference make the rect exactly as large
// as the parent's: 78 by 78 at first, 602 by 602 once the ball is resized to that.
bool Stretched(const zp::Node* n) {
    return n->Rect().anchorMin == Vec2(0, 0) && n->Rect().anchorMax == Vec2(1, 1) && n->SizeDelta() == Vec2(0, 0);
}

// Each test gets a fixture of its own and so a freshly loaded ball, which lets one test resize it
// and another play its effects without disturbing the rest.
class SphereTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        ball = run.LoadPrefab("Prefabs/m_Sphere");
        // A fatal failure in SetUp keeps the test body from running, so the tests use ball without
        // checking it again.
        ASSERT_NE(ball, nullptr) << "the ball template does not load";
    }
    SkinRun run{1920};
    zp::Node* ball = nullptr;
};

TEST_F(SphereTemplate, IsATaggedPhysicsBallWithAButtonOnItsPicture) {
    EXPECT_EQ(ball->Name(), "m_Sphere(Clone)");
    EXPECT_EQ(ball->Tag(), "m_Sphere");
    EXPECT_EQ(ball->RectSize(), Vec2(78, 78));
    auto* body = ball->GetComponent<zp::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->BodyType(), zp::RigidbodyType2D::Dynamic);
    auto* circle = ball->GetComponent<zp::CircleCollider2D>();
    ASSERT_NE(circle, nullptr);
    // One unit less than half the rect's width: 78 / 2 = 39, so the collider ends just inside the
    // rect's edge.
    EXPECT_FLOAT_EQ(circle->Radius(), 38);
    EXPECT_EQ(circle->Offset(), Vec2(0, 0));
    EXPECT_FALSE(circle->IsTrigger());
    auto* button = ball->GetComponent<zp::Button>();
    ASSERT_NE(button, nullptr);
    zp::Node* bg = ball->FindChild("BG");
    ASSERT_NE(bg, nullptr);
    auto* picture = bg->GetComponent<zp::Image>();
    ASSERT_NE(picture, nullptr);
    // The Button sits on the ball while the picture that takes the tap is its child BG, so the two
    // must be linked.
    EXPECT_EQ(button->targetGraphic.Get(), picture);
    EXPECT_TRUE(picture->raycastTarget) << "the removal tool needs taps on the ball";
    EXPECT_EQ(picture->Sprite(), "Sprites/Ball/2");
    EXPECT_TRUE(Stretched(bg));
}

TEST_F(SphereTemplate, CarriesTheElevenPicturesOfTheValues) {
    // Read from the template itself: the contract holds whichever ball component loads it.
    auto tmpl = zp::Templates::Load(run.Runtime(), "Prefabs/m_Sphere");
    ASSERT_NE(tmpl, nullptr);
    // Points into the template's own data, which tmpl keeps alive to the end of the test.
    const nlohmann::json* fields = nullptr;
    for (const auto& c : tmpl->root.at("components")) {
        if (c.at("type") == "ClassSphere") fields = &c;
    }
    ASSERT_NE(fields, nullptr) << "no ClassSphere on the ball";
    std::vector<std::string> expected;
    // Doubling from 2 to 2048 gives eleven paths. The comparison is ordered, so index 0 must be
    // the picture of 2, index 1 that of 4 and index 10 that of 2048.
    for (int v = 2; v <= 2048; v *= 2) expected.push_back("Sprites/Ball/" + std::to_string(v));
    EXPECT_EQ(fields->at("SphereSprite").get<std::vector<std::string>>(), expected);
    // And the ball component took them.
    if (auto* sphere = ball->GetComponent<ClassSphere>()) {
        // Copied into a vector of strings so that it can be compared with the expected list
        // whatever container the component uses.
        EXPECT_EQ(std::vector<std::string>(sphere->SphereSprite.begin(), sphere->SphereSprite.end()), expected);
    } else {
        // Without a ClassSphere the ball must carry SphereFields, which has to have received the
        // same list.
        auto* standIn = ball->GetComponent<SphereFields>();
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(standIn->SphereSprite, expected);
    }
}

TEST_F(SphereTemplate, HasExactlyThePartsTheBallLooksUp) {
    const std::vector<std::string> names = ChildNames(ball);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"BG", "InfoNum", "zha", "Universal", "Gravity", "Aperture", "Halo", "Cloud"}));
    // The set above ignores duplicates, so the count is what catches a second part under an
    // existing name.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), "BG") << "the picture is drawn under the label and the effects";

    zp::Node* label = ball->FindChild("InfoNum");
    auto* text = label->GetComponent<zp::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->alignment, zp::TextAnchor::MiddleCenter);
    EXPECT_FALSE(text->raycastTarget);
    EXPECT_FLOAT_EQ(text->color.r, 1);
    EXPECT_FLOAT_EQ(text->color.g, 1);
    EXPECT_FLOAT_EQ(text->color.b, 1);
    EXPECT_EQ(text->text, "2");
    // The code resizes the ball; the picture and the label follow its rect.
    EXPECT_TRUE(Stretched(label));
    // A size far from the original 78, so a child with a fixed size could not pass by chance.
    ball->SetRectSize({602, 602});
    EXPECT_EQ(label->RectSize(), Vec2(602, 602));
    EXPECT_EQ(ball->FindChild("BG")->RectSize(), Vec2(602, 602));

    for (const char* effect : {"Universal", "Gravity", "Aperture", "Halo", "Cloud"}) {
        SCOPED_TRACE(effect);
        auto* p = ball->FindChild(effect)->GetComponent<zp::ParticleSystem>();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->playOnAwake);
    }
    EXPECT_TRUE(ball->FindChild("Universal")->GetComponent<zp::ParticleSystem>()->loop);
    EXPECT_TRUE(ball->FindChild("Gravity")->GetComponent<zp::ParticleSystem>()->loop);
}

// The loop starts at 4, since 4 to 2048 are the ten values a merge can produce; 2 is looked at
// separately below.
TEST_F(SphereTemplate, HasABurstForEveryValueInItsOwnColour) {
    zp::Node* zha = ball->FindChild("zha");
    ASSERT_NE(zha, nullptr);
    std::set<std::uint32_t> colours;
    // Starting from 0 makes the first burst need a positive speed, and each later one must be
    // strictly faster than the value before it.
    float lastSpeed = 0;
    for (int v = 4; v <= 2048; v *= 2) {
        SCOPED_TRACE(v);
        zp::Node* n = zha->FindChild(std::to_string(v));
        ASSERT_NE(n, nullptr);
        auto* p = n->GetComponent<zp::ParticleSystem>();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->playOnAwake);
        EXPECT_FALSE(p->loop);
        EXPECT_GT(p->burstCount, 0);
        EXPECT_GT(p->startSpeed.max, lastSpeed) << "bigger balls burst wider";
        lastSpeed = p->startSpeed.max;
        // Compared as packed 8-bit channels, so two colours that differ by less than such a step
        // count as one and leave the set short of ten.
        colours.insert(p->startColor.ToRgba8());
    }
    EXPECT_EQ(colours.size(), 10u);
    // The failure sequence explodes 2s as well.
    EXPECT_NE(zha->FindChild("2"), nullptr);

    // Nothing plays until the code asks.
    run.Runtime().RunFrames(30);
    for (auto* p : ball->GetComponentsInChildren<zp::ParticleSystem>(true)) {
        EXPECT_EQ(p->ParticleCount(), 0) << p->GetNode()->Name();
    }
    // The counterpart of the zero counts above: playing one burst must raise its count within a
    // frame, which shows that the count does react to playing.
    auto* burst = zha->FindChild("64")->GetComponent<zp::ParticleSystem>();
    burst->Play();
    run.Runtime().RunFrame();
    EXPECT_GT(burst->ParticleCount(), 0);
}

// The names are looked up as direct children, so wrapping the label or a decoration in another
// node would fail here.
TEST(FlyNumberTemplate, HasTheLabelAndTheFourDecorations) {
    SkinRun run(1920);
    zp::Node* fly = run.LoadPrefab("Prefabs/FlyNumber");
    ASSERT_NE(fly, nullptr);
    zp::Node* num = fly->FindChild("num");
    ASSERT_NE(num, nullptr);
    ASSERT_NE(num->GetComponent<zp::Text>(), nullptr);
    // Later siblings are drawn over earlier ones, so the label has to stay the last child.
    EXPECT_EQ(ChildNames(fly).back(), "num") << "the amount is drawn over the decorations";
    for (const char* name : {"Image1", "Image", "xing", "xing2"}) {
        SCOPED_TRACE(name);
        zp::Node* n = fly->FindChild(name);
        ASSERT_NE(n, nullptr);
        auto* img = n->GetComponent<zp::Image>();
        ASSERT_NE(img, nullptr);
        EXPECT_FALSE(img->raycastTarget) << "a flying number must not swallow taps";
    }
}

} // namespace
} // namespace skinstest

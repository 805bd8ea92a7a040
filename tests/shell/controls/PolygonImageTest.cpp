// PolygonImage: taps count only inside the polygon of the node's PolygonCollider2D.
#include "ControlsFixture.h"

#include "platform/physics/Physics.h"
#include "shell/controls/PolygonImage.h"

using namespace zp;
using namespace controls_test;

namespace {

// The background covers the whole 1080 x 1920 canvas and is made in SetUp, before a test adds its
// cup. A tap that the polygon turns down therefore has a known node to land on, and tests can
// compare with `background` instead of null.
struct PolygonImageTest : ControlsTest {
    Node* background = nullptr;

    void SetUp() override {
        ControlsTest::SetUp();
        background = MakeImage("Background", nullptr, {0, 0}, {1080, 1920})->GetNode();
    }

    // A U-shaped image of 300 x 300 at `pos`: two arms 100 wide around a notch 100 wide
    // that is 200 deep (points relative to the node).
    PolygonImage* MakeCup(Vec2 pos) {
        Node* n = rt->CreateNode("Btn_Cup", canvas);
        n->SetSizeDelta({300, 300});
        n->SetAnchoredPosition(pos);
        // The points go in before the PolygonImage is added, so the image finds a finished
        // collider. Without one it would make its own in the shape of the rect, and the notch
        // would count as a hit. The notch runs from x -50 to 50 and from y -50 up to 150.
        n->AddComponent<PolygonCollider2D>()->SetPoints(
            {{-150, -150}, {150, -150}, {150, 150}, {50, 150}, {50, -50}, {-50, -50}, {-50, 150}, {-150, 150}});
        return n->AddComponent<PolygonImage>();
    }
};

// A point is inside when an odd number of edges lies to one side of it. In the concave shape (5,
// 20) has the edges x = 10, 20 and 30 to its right: three, inside. (15, 20) in the notch has x =
// 20 and 30: two, outside. Points exactly on an edge follow a half-open rule, bottom and left in,
// top and right out, so shapes that share an edge do not both claim it.
TEST_F(PolygonImageTest, ContainsFollowsTheCrossingRule) {
    const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Vec2> concave{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    struct Case {
        const char* what;
        const std::vector<Vec2>* polygon;
        Vec2 point;
        bool inside;
    };
    // The cases hold pointers to the polygons, so even the empty one needs a named vector that
    // outlives the table.
    const std::vector<Vec2> none;
    const Case cases[] = {
        {"centre", &square, {5, 5}, true},
        {"left of it", &square, {-1, 5}, false},
        {"right of it", &square, {11, 5}, false},
        {"above", &square, {5, 11}, false},
        {"bottom edge counts", &square, {5, 0}, true},
        {"top edge does not", &square, {5, 10}, false},
        {"left edge counts", &square, {0, 5}, true},
        {"right edge does not", &square, {10, 5}, false},
        {"concave: left arm", &concave, {5, 20}, true},
        {"concave: right arm", &concave, {25, 20}, true},
        {"concave: in the notch", &concave, {15, 20}, false},
        {"concave: below the notch", &concave, {15, 5}, true},
        {"no points", &none, {0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PolygonImage::Contains(*c.polygon, c.point), c.inside) << c.what;
    }
    // Winding does not matter.
    const std::vector<Vec2> reversed(concave.rbegin(), concave.rend());
    // Walking the outline backwards meets the same edges, so the counts stay three and two and the
    // answers do not change.
    EXPECT_TRUE(PolygonImage::Contains(reversed, {5, 20}));
    EXPECT_FALSE(PolygonImage::Contains(reversed, {15, 20}));
}

TEST_F(PolygonImageTest, TapsHitOnlyInsideThePolygonAtTheNodesPlace) {
    // Off the canvas centre, so that the points must be moved by the node's world position.
    PolygonImage* cup = MakeCup({200, -300});
    Node* node = cup->GetNode();
    struct Case {
        const char* what;
        Vec2 local;  // relative to the cup's centre
        bool hitsCup;
    };
    const Case cases[] = {
        {"left arm", {-100, 100}, true},
        {"right arm", {100, 100}, true},
        {"base", {0, -100}, true},
        {"notch", {0, 100}, false},
        {"outside the rect", {200, 0}, false},
    };
    for (const Case& c : cases) {
        // Local points are moved by the cup's position before the screen mapping: the notch point
        // (0, 100) becomes (200, -200) on the canvas.
        Node* hit = ui->RaycastTop(Screen(Vec2{200, -300} + c.local));
        // A miss must give the background, which shows that the image lets the tap through instead
        // of swallowing it.
        EXPECT_EQ(hit, c.hitsCup ? node : background) << c.what;
    }
}

TEST_F(PolygonImageTest, TheScreenMappingHoldsOnAnyScreen) {
    PolygonImage* cup = MakeCup({200, -300});
    // Letterboxed (wider than 9:16) and a large screen: pixels per unit and offsets differ.
    for (auto [w, h] : {std::pair{1600, 1920}, std::pair{1080, 2400}, std::pair{270, 480}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ui->SetScreenSize(w, h);
        // The canvas is resized by hand because no frame runs between the new screen size and the
        // raycasts.
        ui->ApplyCanvasSize();
        // Relative to the cup at (200, -300) this is (-100, 100), the left arm; the next point is
        // (0, 100), the notch.
        EXPECT_EQ(ui->RaycastTop(Screen({100, -200})), cup->GetNode());
        EXPECT_EQ(ui->RaycastTop(Screen({200, -200})), background);
    }
}

TEST_F(PolygonImageTest, ATapInTheNotchReachesWhatLiesBelow) {
    PolygonImage* cup = MakeCup({0, 0});
    int cupClicks = 0, backgroundClicks = 0;
    cup->GetNode()->AddComponent<Button>()->onClick.AddListener([&] { ++cupClicks; });
    background->AddComponent<Button>()->onClick.AddListener([&] { ++backgroundClicks; });
    Tap({0, 100});
    EXPECT_EQ(cupClicks, 0);
    EXPECT_EQ(backgroundClicks, 1);
    Tap({-100, 100});
    EXPECT_EQ(cupClicks, 1);
}

TEST_F(PolygonImageTest, AMissingColliderIsAddedOnActivationShapedLikeTheRect) {
    Node* n = rt->CreateNode("Plain", canvas);
    // The node is inactive before the component is added, so the size and pivot are final by the
    // time activation builds the collider from them.
    n->SetActive(false);
    n->SetSizeDelta({200, 100});
    // With the pivot in the lower left corner the rect runs from (0, 0) to (200, 100) around the
    // node, which is why the expected points hold no negative values. A centred pivot would give
    // -100 to 100 and -50 to 50.
    n->SetPivot({0, 0});
    auto* image = n->AddComponent<PolygonImage>();
    EXPECT_EQ(n->GetComponent<PolygonCollider2D>(), nullptr) << "nothing until it becomes active";
    EXPECT_FALSE(ui->RaycastTop(Screen({50, 50})) == n);

    n->SetActive(true);
    auto* collider = n->GetComponent<PolygonCollider2D>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(image->mCollider.Get(), collider);
    EXPECT_FALSE(collider->Enabled()) << "a tap area is no wall in the physics world";
    EXPECT_FALSE(collider->InWorld());
    EXPECT_EQ(collider->Points(), (std::vector<Vec2>{{0, 0}, {200, 0}, {200, 100}, {0, 100}}));
    EXPECT_EQ(ui->RaycastTop(Screen({50, 50})), n);

    // Activated again: the same collider, none added.
    n->SetActive(false);
    n->SetActive(true);
    EXPECT_EQ(n->GetComponents<PolygonCollider2D>().size(), 1u);

    // The collider's points are read at every tap; none: nothing is hit.
    collider->SetPoints({});
    // An empty outline contains no point, the same answer as the "no points" case of Contains.
    EXPECT_EQ(ui->RaycastTop(Screen({50, 50})), background);
}

TEST_F(PolygonImageTest, AnExistingColliderIsUsedAsItIs) {
    PolygonImage* cup = MakeCup({0, 0});
    auto* collider = cup->GetNode()->GetComponent<PolygonCollider2D>();
    EXPECT_EQ(cup->mCollider.Get(), collider);
    // Only a collider that the image adds itself is switched off; one that was set up beforehand
    // keeps its enabled state.
    EXPECT_TRUE(collider->Enabled());
    EXPECT_EQ(cup->GetNode()->GetComponents<PolygonCollider2D>().size(), 1u);
}

} // namespace

// Hit testing: the topmost raycast target in draw order, and what lets taps through.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

// Takes taps only on the right half of its rect.
class RightHalfImage : public Image {
public:
    // Takes the point from screen to canvas units and then into the node's local space, so the
    // accepted half turns and scales with the node. Local x = 0 still counts as a hit.
    bool IsRaycastLocationValid(Vec2 screen) const override {
        const Vec2 canvasPoint = UiSystem::Of(GetRuntime()).ScreenToCanvas(screen);
        return GetNode()->InverseTransformPoint(Vec3(canvasPoint, 0)).x >= 0;
    }
};

struct HitTest : UiTest {
    // Tests are written in canvas units, while RaycastTop expects screen coordinates; Screen
    // converts between them. The result is null when nothing is hit.
    Node* Hit(Vec2 canvasPoint) { return ui->RaycastTop(Screen(canvasPoint)); }
};

TEST_F(HitTest, TopmostTargetIsTheLastDrawn) {
    Image* a = MakeImage("A", nullptr, {0, 0}, {200, 200});
    Image* b = MakeImage("B", nullptr, {50, 0}, {200, 200});
    // Covers x -90..-70, inside A but left of B, which starts at -50. A child is drawn after its
    // parent and so wins over it.
    Image* child = MakeImage("AChild", a->GetNode(), {-80, 0}, {20, 20});
    EXPECT_EQ(Hit({100, 0}), b->GetNode());  // overlap: the later sibling
    EXPECT_EQ(Hit({-60, 0}), a->GetNode());  // only A
    EXPECT_EQ(Hit({-80, 0}), child->GetNode());
    EXPECT_EQ(Hit({400, 0}), nullptr);
    // Edges count as inside.
    EXPECT_EQ(Hit({150, 100}), b->GetNode());

    // All targets under the point come back topmost first. At x = 60 both A (-100..100) and B
    // (-50..150) qualify, but the child does not.
    const std::vector<Node*> all = ui->RaycastAll(Screen({60, 0}));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], b->GetNode());
    EXPECT_EQ(all[1], a->GetNode());
}

TEST_F(HitTest, FollowsScaleAndRotationOfParents) {
    Node* holder = rt->CreateNode("Holder", canvas);
    holder->SetLocalScale({2, 2, 1});
    holder->SetLocalEulerAngles({0, 0, 90});
    // Centred at local x 50, the image runs from 0 to 100 along the holder's x axis. Doubling
    // makes that 0..200 and the rotation turns it upwards; the height of 10 becomes a width of 20.
    // The point at y = 190 would be missed without the scale.
    Image* img = MakeImage("Wide", holder, {50, 0}, {100, 10});  // 100 wide locally
    // Rotated 90 degrees and doubled: covers x -10..10, y 0..200 in canvas units.
    EXPECT_EQ(Hit({0, 190}), img->GetNode());
    EXPECT_EQ(Hit({0, -10}), nullptr);
    EXPECT_EQ(Hit({50, 100}), nullptr);
}

TEST_F(HitTest, FullScreenImageSwallowsTapsThatMissTheDialogAbove) {
    auto* below = MakeImage("Board", nullptr, {0, -500}, {300, 300});
    auto* btn = below->GetNode()->AddComponent<Button>();
    int clicks = 0;
    btn->onClick.AddListener([&] { ++clicks; });

    Node* panel = rt->CreateNode("Panel", canvas);
    panel->SetAnchors({0, 0}, {1, 1});
    // Created before the dialog, the mask lies below it but above the board, since the whole panel
    // comes later than the board.
    Node* mask = FullScreen("Mask", panel);
    mask->AddComponent<Image>()->color = Color::Clear();  // invisible, still takes taps
    Image* dialog = MakeImage("Dialog", panel, {0, 0}, {400, 300});

    EXPECT_EQ(Hit({0, -500}), mask);
    EXPECT_EQ(Hit({530, 950}), mask);  // any corner of the canvas
    EXPECT_EQ(Hit({0, 0}), dialog->GetNode());
    Tap({0, -500});
    // The tap goes to the mask, and nothing on the mask's way up to the canvas is a button, so the
    // board's button never hears of it.
    EXPECT_EQ(clicks, 0);

    // Deactivating the panel takes the mask out along with the dialog.
    panel->SetActive(false);
    Tap({0, -500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTest, SkipsWhatCannotBeHit) {
    Image* base = MakeImage("Base", nullptr, {0, 0}, {300, 300});
    Image* top = MakeImage("Top", nullptr, {0, 0}, {300, 300});
    EXPECT_EQ(Hit({0, 0}), top->GetNode());

    struct Case {
        const char* what;
        std::function<void()> apply, undo;
    };
    Node* t = top->GetNode();
    // Stays null until the group case applies. The lambdas capture it by reference, so the undo
    // step sees the component that the apply step added.
    CanvasGroup* group = nullptr;
    const std::vector<Case> cases = {
        {"inactive node", [&] { t->SetActive(false); }, [&] { t->SetActive(true); }},
        {"raycastTarget off", [&] { top->raycastTarget = false; }, [&] { top->raycastTarget = true; }},
        {"disabled graphic", [&] { top->SetEnabled(false); }, [&] { top->SetEnabled(true); }},
        {"group not blocking raycasts",
         [&] {
             group = t->AddComponent<CanvasGroup>();
             // The undo step only disables the group; a disabled group no longer lets hits
             // through.
             group->blocksRaycasts = false;
         },
         [&] { group->SetEnabled(false); }},
        {"zero scale", [&] { t->SetLocalScale({0, 0, 1}); }, [&] { t->SetLocalScale({1, 1, 1}); }},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(Hit({0, 0}), base->GetNode()) << c.what;
        c.undo();
        // Checking after each undo keeps one case from leaking into the next: if Top stayed
        // unhittable, the following case would pass for the wrong reason.
        EXPECT_EQ(Hit({0, 0}), top->GetNode()) << c.what;
    }
}

TEST_F(HitTest, GroupsLettingTapsThroughCoverTheirSubtreeUnlessIgnored) {
    Image* base = MakeImage("Base", nullptr, {0, 0}, {300, 300});
    Node* holder = FullScreen("Holder", canvas);
    // The holder has no graphic of its own; its group only switches off hits for what lies inside
    // it.
    holder->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Image* inner = MakeImage("Inner", holder, {0, 0}, {100, 100});
    EXPECT_EQ(Hit({0, 0}), base->GetNode());
    // A group that ignores its parents blocks again; transparency does not matter.
    auto* own = inner->GetNode()->AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    // Zero alpha keeps the image out of the draw list but not out of hit testing.
    own->alpha = 0;
    EXPECT_EQ(Hit({0, 0}), inner->GetNode());
}

TEST_F(HitTest, CanvasSortingOrderBeatsHierarchyOrder) {
    Node* high = MakeCanvas("High", canvas, 10, true, true);
    Image* first = MakeImage("InHigh", high, {0, 0}, {200, 200});
    Image* later = MakeImage("Later", nullptr, {0, 0}, {200, 200});
    // Later is the later sibling, yet the order of 10 puts InHigh on top.
    EXPECT_EQ(Hit({0, 0}), first->GetNode());

    // Without override sorting a nested canvas sorts with its parent: hierarchy order.
    high->GetComponent<Canvas>()->overrideSorting = false;
    EXPECT_EQ(Hit({0, 0}), later->GetNode());

    // Orders below the parent's go under.
    Node* low = MakeCanvas("Low", canvas, -5, true, true);
    // Spans x 200..400, while the image added next spans 250..350. So 380 tests this one alone and
    // 300 tests the overlap.
    Image* lowImg = MakeImage("InLow", low, {300, 0}, {200, 200});
    MakeImage("Under", nullptr, {300, 0}, {100, 100})->raycastTarget = true;
    EXPECT_EQ(Hit({380, 0}), lowImg->GetNode());
    // Despite its name this image is the upper one: it belongs to the root canvas, which sorts
    // above -5.
    EXPECT_EQ(Hit({300, 0})->Name(), "Under");
}

TEST_F(HitTest, OnlyCanvasesWithARaycasterAreHit) {
    Image* base = MakeImage("Base", nullptr, {0, 0}, {300, 300});
    // Order 50 puts the layer on top, but it starts without a raycaster, so hits pass through to
    // Base until one is added.
    Node* layer = MakeCanvas("Layer", canvas, 50, false, true);
    Image* inLayer = MakeImage("InLayer", layer, {0, 0}, {100, 100});
    EXPECT_EQ(Hit({0, 0}), base->GetNode());
    layer->AddComponent<GraphicRaycaster>();
    EXPECT_EQ(Hit({0, 0}), inLayer->GetNode());
    // Graphics outside any canvas are never hit.
    Node* loose = rt->CreateNode("Loose");
    // Large enough to cover the tested point, so only the lack of a canvas can keep it from being
    // hit.
    loose->SetSizeDelta({2000, 4000});
    loose->AddComponent<Image>();
    EXPECT_EQ(Hit({0, 0}), inLayer->GetNode());
}

TEST_F(HitTest, RaycastFilterNarrowsTheArea) {
    Image* base = MakeImage("Base", nullptr, {0, 0}, {300, 300});
    Node* n = rt->CreateNode("Poly", canvas);
    n->SetSizeDelta({200, 200});
    n->AddComponent<RightHalfImage>();
    EXPECT_EQ(Hit({50, 0}), n);
    // A point the filter rejects falls through to the next target below instead of ending the
    // search.
    EXPECT_EQ(Hit({-50, 0}), base->GetNode());
}

} // namespace

// The draw list: order, alpha, and the meshes of images.
#include "UiFixture.h"

#include <cmath>

using namespace zp;
using namespace zp::test;

namespace {

// Builds small scenes, turns them into a draw list and checks the vertices that come out. The two
// helpers rebuild the shared list on each call, so a test can change a component and simply ask
// again. AllVertices flattens the batches in draw order for checks on corners, colours and uvs.
// TriangleArea measures coverage whatever way a shape was cut into triangles. The sorting tests
// give each graphic its own Tag colour and read the order back as numbers through QuadTags.
struct DrawTest : DrawnUiTest {
    std::vector<UiVertex> AllVertices() {
        ui->BuildDrawList(list);
        std::vector<UiVertex> out;
        for (const DrawBatch& b : list.Batches()) out.insert(out.end(), b.vertices.begin(), b.vertices.end());
        return out;
    }
    float TriangleArea() {
        ui->BuildDrawList(list);
        float area = 0;
        for (const DrawBatch& b : list.Batches()) {
            // Writing the bound as i + 2 keeps the unsigned arithmetic from wrapping on an empty
            // index list, as size() - 2 would.
            for (std::size_t i = 0; i + 2 < b.indices.size(); i += 3) {
                const Vec2 p = b.vertices[static_cast<std::size_t>(b.indices[i])].position;
                const Vec2 q = b.vertices[static_cast<std::size_t>(b.indices[i + 1])].position;
                const Vec2 r = b.vertices[static_cast<std::size_t>(b.indices[i + 2])].position;
                // Half the cross product of two edges, made positive so that winding does not
                // matter. The corners (0,0), (10,0), (10,10) give 50. Overlapping triangles count
                // twice, so a sum equal to the rect's area also speaks against overlap.
                area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
            }
        }
        return area;
    }
};

TEST_F(DrawTest, SortingOrdersThenHierarchyOrder) {
    // Hierarchy: A, Override(5){C}, Plain{D}, B, Low(-1, override){E}; particles at 3.
    MakeImage("A", nullptr, {0, 0}, {10, 10}, Tag(1));
    // The last two flags are the raycaster and override sorting; only the second one matters for
    // drawing.
    Node* over = MakeCanvas("Override", canvas, 5, true, true);
    MakeImage("C", over, {0, 0}, {10, 10}, Tag(3));
    Node* plain = MakeCanvas("Plain", canvas, 99, true, false);  // order ignored: no override
    MakeImage("D", plain, {0, 0}, {10, 10}, Tag(4));
    MakeImage("B", nullptr, {0, 0}, {10, 10}, Tag(2));
    Node* low = MakeCanvas("Low", canvas, -1, true, true);
    MakeImage("E", low, {0, 0}, {10, 10}, Tag(5));
    Node* fx = rt->CreateNode("Fx", canvas);
    auto* ps = fx->AddComponent<ParticleSystem>();
    // With automatic play and colour over lifetime off, Emit(1) yields a single quad that still
    // carries tag 6.
    ps->playOnAwake = false;
    ps->startColor = Tag(6);
    ps->colorOverLifetime = false;
    ps->sortingOrder = 3;
    ps->Emit(1);

    // E comes first at -1, then the root canvas's own graphics in hierarchy order, with D between
    // A and B despite the 99 on its canvas. The particles at 3 and C at 5 follow.
    EXPECT_EQ(QuadTags(), (std::vector<int>{5, 1, 4, 2, 6, 3}));

    // Raising a layer moves it and everything in it.
    low->GetComponent<Canvas>()->sortingOrder = 10;
    EXPECT_EQ(QuadTags(), (std::vector<int>{1, 4, 2, 6, 3, 5}));
    // A nested override canvas inside another sorts by its own order.
    Node* inner = MakeCanvas("Inner", low, 4, true, true);
    MakeImage("F", inner, {0, 0}, {10, 10}, Tag(7));
    // Override orders are absolute, not relative to the parent canvas: Inner at 4 lands between
    // the particles (3) and Override (5), although Low around it is at 10.
    EXPECT_EQ(QuadTags(), (std::vector<int>{1, 4, 2, 6, 7, 3, 5}));
}

TEST_F(DrawTest, SkipsInactiveDisabledTransparentAndCanvaslessGraphics) {
    Image* a = MakeImage("A", nullptr, {0, 0}, {10, 10}, Tag(1));
    Image* b = MakeImage("B", nullptr, {0, 0}, {10, 10}, Tag(2));
    Image* c = MakeImage("C", nullptr, {0, 0}, {10, 10}, Tag(3));
    // Created without a parent, so there is no canvas above it and its opaque image must not be
    // drawn.
    Node* loose = rt->CreateNode("Loose");
    loose->SetSizeDelta({10, 10});
    loose->AddComponent<Image>()->color = Tag(4);
    a->GetNode()->SetActive(false);
    b->SetEnabled(false);
    EXPECT_EQ(QuadTags(), (std::vector<int>{3}));
    // Zero alpha drops the quad from the list altogether instead of leaving invisible vertices in
    // it.
    c->color.a = 0;
    EXPECT_TRUE(QuadTags().empty());
    // A disabled canvas hides what it holds.
    c->color.a = 1;
    canvas->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_TRUE(QuadTags().empty());
}

TEST_F(DrawTest, CanvasGroupAlphaMultipliesDownTheHierarchy) {
    Node* outer = FullScreen("Outer", canvas);
    auto* g1 = outer->AddComponent<CanvasGroup>();
    g1->SetAlpha(0.5f);
    Node* inner = FullScreen("Inner", outer);
    auto* g2 = inner->AddComponent<CanvasGroup>();
    g2->alpha = 0.5f;
    Image* img = MakeImage("Img", inner, {0, 0}, {10, 10}, {1, 1, 1, 0.8f});
    std::vector<UiVertex> v = AllVertices();
    ASSERT_EQ(v.size(), 4u);
    // The image's own alpha times both groups: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_NEAR(v[0].color.a, 0.2f, 1e-5);
    // The inherited value covers the groups alone, 0.5 * 0.5, without the image's 0.8.
    EXPECT_NEAR(CanvasGroup::AlphaAt(img->GetNode()), 0.25f, 1e-6);
    EXPECT_NEAR(img->InheritedAlpha(), 0.25f, 1e-6);

    // This cuts the chain at the inner group, leaving 0.8 * 0.5 = 0.4.
    g2->ignoreParentGroups = true;
    v = AllVertices();
    EXPECT_NEAR(v[0].color.a, 0.4f, 1e-5);
    g1->SetAlpha(0);
    // The inner group must listen to its parents again, or the outer zero would not reach the
    // image.
    g2->ignoreParentGroups = false;
    EXPECT_TRUE(AllVertices().empty());
    EXPECT_FLOAT_EQ(g1->Alpha(), 0);
}

TEST_F(DrawTest, SimpleImageUsesTheSpriteAndTheNodeTransform) {
    // Texture 7, size 64 by 32, no borders.
    graphics.sprites["Sprites/ball"] = SpriteInfo{7, 64, 32, {0, 0, 0, 0}};
    Image* img = MakeImage("Ball", nullptr, {100, 50}, {200, 100});
    img->SetSprite("Sprites/ball");
    img->GetNode()->SetPivot({0, 0});  // the rect starts at the position
    const std::vector<UiVertex> v = AllVertices();
    ASSERT_EQ(list.Batches().size(), 1u);
    EXPECT_EQ(list.Batches()[0].texture, 7);
    ASSERT_EQ(v.size(), 4u);
    // Vertex 0 is the lower-left corner and vertex 2 the opposite one: (100 + 200, 50 + 100).
    // Positions grow upwards while the v coordinate grows downwards, so the lower-left uv is (0,
    // 1).
    EXPECT_EQ(v[0].position, (Vec2{100, 50}));
    EXPECT_EQ(v[2].position, (Vec2{300, 150}));
    EXPECT_EQ(v[0].uv, (Vec2{0, 1}));
    EXPECT_EQ(v[2].uv, (Vec2{1, 0}));

    img->SetNativeSize();
    EXPECT_EQ(img->GetNode()->RectSize(), (Vec2{64, 32}));
    // preserveAspect fits a 2:1 sprite into a square, placed by the pivot.
    img->GetNode()->SetSizeDelta({100, 100});
    img->GetNode()->SetPivot({0.5f, 0.5f});
    img->preserveAspect = true;
    const std::vector<UiVertex> fit = AllVertices();
    // At full width 100 a 2:1 sprite is 50 high. The pivot is now central, so it reaches 25 to
    // either side of y = 50.
    EXPECT_NEAR(fit[0].position.y, 50 - 25, 1e-4);
    EXPECT_NEAR(fit[2].position.y, 50 + 25, 1e-4);
    EXPECT_NEAR(fit[2].position.x - fit[0].position.x, 100, 1e-4);
}

TEST_F(DrawTest, SlicedImageKeepsItsBorders) {
    graphics.sprites["Sprites/panel"] = SpriteInfo{3, 40, 40, {10, 10, 10, 10}};
    Image* img = MakeImage("Panel", nullptr, {0, 0}, {200, 100});
    img->SetSprite("Sprites/panel");
    img->type = Image::Type::Sliced;
    std::vector<UiVertex> v = AllVertices();
    ASSERT_EQ(v.size(), 36u);  // nine quads
    // The lower-left corner piece is 10x10 with the sprite's corner uvs.
    EXPECT_EQ(v[0].position, (Vec2{-100, -50}));
    EXPECT_EQ(v[2].position, (Vec2{-90, -40}));
    // A border of 10 in a 40 wide sprite is 0.25 of the texture. Vertically it is measured from
    // the bottom, where v is 1, hence 0.75.
    EXPECT_NEAR(v[2].uv.x, 0.25f, 1e-6);
    EXPECT_NEAR(v[2].uv.y, 0.75f, 1e-6);
    EXPECT_NEAR(TriangleArea(), 200 * 100, 1e-2);

    img->fillCenter = false;
    EXPECT_EQ(AllVertices().size(), 32u);
    // Without the centre quad eight remain, and the 180 by 80 hole between the borders is missing:
    // 20000 - 14400 = 5600.
    EXPECT_NEAR(TriangleArea(), 200 * 100 - 180 * 80, 1e-2);

    // Smaller than its borders: the borders shrink to fit.
    img->fillCenter = true;
    img->GetNode()->SetSizeDelta({10, 100});
    v = AllVertices();
    // Unshrunk, the left and right borders would need 20 units in a width of 10. An area of
    // exactly 1000 with no x beyond 5 shows that the pieces neither overlap nor stick out
    // sideways.
    EXPECT_NEAR(TriangleArea(), 10 * 100, 1e-2);
    for (const UiVertex& x : v) EXPECT_LE(std::fabs(x.position.x), 5.0f + 1e-4f);
}

TEST_F(DrawTest, FilledImagesCoverTheFilledPart) {
    Image* img = MakeImage("Bar", nullptr, {0, 0}, {200, 100});
    img->type = Image::Type::Filled;
    img->fillAmount = 0.5f;

    struct Case {
        Image::FillMethod method;
        int origin;
        Vec2 min, max;
    };
    // The rect spans -100..100 by -50..50, so each half fill ends on a centre line, and the origin
    // picks which half stays.
    const Case bars[] = {
        {Image::FillMethod::Horizontal, Image::Left, {-100, -50}, {0, 50}},
        {Image::FillMethod::Horizontal, Image::Right, {0, -50}, {100, 50}},
        {Image::FillMethod::Vertical, Image::Bottom, {-100, -50}, {100, 0}},
        {Image::FillMethod::Vertical, Image::Top, {-100, 0}, {100, 50}},
    };
    for (const Case& c : bars) {
        img->fillMethod = c.method;
        // fillOrigin is a plain int whose constants go with the fill method, so the two are set
        // together.
        img->fillOrigin = c.origin;
        const std::vector<UiVertex> v = AllVertices();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].position, c.min);
        EXPECT_EQ(v[2].position, c.max);
        // The texture is cut, not squeezed.
        EXPECT_NEAR(v[2].uv.x - v[0].uv.x, (c.max.x - c.min.x) / 200, 1e-6);
    }

    // An empty fill gives no geometry at all, not a quad of zero width.
    img->fillAmount = 0;
    EXPECT_TRUE(AllVertices().empty());
}

TEST_F(DrawTest, RadialFillIsAFanFromTheCentre) {
    Image* img = MakeImage("Timer", nullptr, {0, 0}, {200, 100});
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillOrigin = Image::Origin360Bottom;

    // A quarter from the bottom, clockwise: the lower-left quarter of the rect.
    img->fillAmount = 0.25f;
    EXPECT_NEAR(TriangleArea(), 200 * 100 / 4.0f, 1e-2);
    for (const UiVertex& v : AllVertices()) {
        // The area alone would also fit another quarter; the signs of the coordinates pin down
        // which one is filled.
        EXPECT_LE(v.position.x, 1e-4f);
        EXPECT_LE(v.position.y, 1e-4f);
    }
    EXPECT_EQ(AllVertices().front().position, (Vec2{0, 0}));  // the fan's centre

    // Counter-clockwise: the lower-right quarter.
    img->fillClockwise = false;
    for (const UiVertex& v : AllVertices()) EXPECT_GE(v.position.x, -1e-4f);

    // An eighth ends on the corner; the whole amount covers everything.
    img->fillAmount = 0.125f;
    // The angle is measured in the rect's proportions, not in true degrees. The triangle from the
    // centre to the bottom middle to the corner is 100 * 50 / 2 = 2500. A true 45 degree ray would
    // meet the bottom edge at x = 50 and cover only 1250.
    EXPECT_NEAR(TriangleArea(), 200 * 100 / 8.0f, 1e-2);
    img->fillAmount = 1;
    EXPECT_NEAR(TriangleArea(), 200 * 100, 1e-2);
    // Three quarters from the top, clockwise: everything but the upper-left quarter.
    img->fillAmount = 0.75f;
    // Origin and direction are both set again, because the steps above left the fill
    // counter-clockwise from the bottom.
    img->fillOrigin = Image::Origin360Top;
    img->fillClockwise = true;
    EXPECT_NEAR(TriangleArea(), 200 * 100 * 0.75f, 1e-2);
}

TEST_F(DrawTest, ButtonTintShowsPressedAndDisabledStates) {
    Image* img = MakeImage("Btn", nullptr, {0, 0}, {200, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->colors.disabledColor = {0.25f, 0.25f, 0.25f, 0.5f};
    // The button updates its state during a frame, so every input or group change here needs a
    // Frame before the vertices are read.
    Frame();
    EXPECT_NEAR(AllVertices()[0].color.r, 1, 1e-5);
    Down({0, 0});
    Frame();
    EXPECT_NEAR(AllVertices()[0].color.r, 0.5f, 1e-5);
    Up({0, 0});
    Frame();
    // After the release the button stays selected instead of returning to its normal state.
    EXPECT_EQ(button->CurrentSelectionState(), Selectable::SelectionState::Selected);
    // A group that is not interactable disables the buttons below it.
    canvas->AddComponent<CanvasGroup>()->interactable = false;
    Frame();
    // Being disabled wins over the selection left by the tap.
    EXPECT_EQ(button->CurrentSelectionState(), Selectable::SelectionState::Disabled);
    const std::vector<UiVertex> v = AllVertices();
    EXPECT_NEAR(v[0].color.r, 0.25f, 1e-5);
    // The tint multiplies alpha as well as colour, so the disabled image is drawn at half opacity.
    EXPECT_NEAR(v[0].color.a, 0.5f, 1e-5);
}

} // namespace

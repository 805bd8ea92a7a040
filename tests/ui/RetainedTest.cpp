// What the UI keeps between frames (the visual list, the hit of a still pointer, the root
// canvases, the canvas groups above a control) follows every change that matters, and is not
// made anew when nothing changed.
#include "UiFixture.h"

#include <functional>

using namespace zp;
using namespace zp::test;

namespace {

using Journal = std::vector<std::string>;

struct RetainedTest : DrawnUiTest {
    Node* Hit(Vec2 canvasPoint) { return ui->RaycastTop(Screen(canvasPoint)); }
};

// Two overlapping images, A drawn first and B over it; each case changes one thing after the
// list was made and used, and the next hit test and draw must see it.
TEST_F(RetainedTest, EveryKindOfChangeReachesTheNextHitTestAndDraw) {
    struct Case {
        const char* what;
        std::function<void(RetainedTest&, Image* a, Image* b)> change;
        const char* topAfter;          // the node hit at the overlap afterwards, "" for none
        std::vector<int> drawnAfter;   // tags in draw order afterwards
    };
    const std::vector<Case> cases = {
        {"B deactivated", [](RetainedTest&, Image*, Image* b) { b->GetNode()->SetActive(false); }, "A", {1}},
        {"B's image disabled", [](RetainedTest&, Image*, Image* b) { b->SetEnabled(false); }, "A", {1}},
        {"B destroyed", [](RetainedTest& t, Image*, Image* b) {
             t.rt->Destroy(b->GetNode());
             t.Frame();
         }, "A", {1}},
        {"B's image removed", [](RetainedTest& t, Image*, Image* b) {
             t.rt->Destroy(b);
             t.Frame();
         }, "A", {1}},
        {"B moved away", [](RetainedTest&, Image*, Image* b) { b->GetNode()->SetAnchoredPosition({0, 700}); }, "A", {1, 2}},
        {"B takes no taps", [](RetainedTest&, Image*, Image* b) { b->raycastTarget = false; }, "A", {1, 2}},
        {"B's canvas first among its siblings", [](RetainedTest&, Image*, Image* b) { b->GetNode()->Parent()->SetAsFirstSibling(); },
         "A", {2, 1}},
        {"A moved under a canvas sorted above", [](RetainedTest& t, Image* a, Image*) {
             a->GetNode()->SetParent(t.MakeCanvas("Top", t.canvas, 10, true, true));
         }, "A", {2, 1}},
        {"A's canvas sorted above later", [](RetainedTest&, Image* a, Image*) {
             a->GetNode()->Parent()->GetComponent<Canvas>()->sortingOrder = 10;
         }, "A", {2, 1}},
        {"A's canvas stops overriding the sorting", [](RetainedTest&, Image* a, Image*) {
             a->GetNode()->Parent()->GetComponent<Canvas>()->overrideSorting = false;
         }, "B", {1, 2}},
        {"B's group lets taps through", [](RetainedTest&, Image*, Image* b) {
             b->GetNode()->Parent()->GetComponent<CanvasGroup>()->blocksRaycasts = false;
         }, "A", {1, 2}},
        {"B's group fades out", [](RetainedTest&, Image*, Image* b) {
             b->GetNode()->Parent()->GetComponent<CanvasGroup>()->alpha = 0;
         }, "B", {1}},
        {"B's group disabled", [](RetainedTest&, Image*, Image* b) {
             CanvasGroup* group = b->GetNode()->Parent()->GetComponent<CanvasGroup>();
             group->blocksRaycasts = false;  // only a live group lets taps through
             group->SetEnabled(false);
         }, "B", {1, 2}},
        {"B's raycaster removed", [](RetainedTest& t, Image*, Image* b) {
             t.rt->Destroy(b->GetNode()->Parent()->GetComponent<GraphicRaycaster>());
             t.Frame();
         }, "A", {1, 2}},
        {"a new image over both", [](RetainedTest& t, Image*, Image*) { t.MakeImage("C", nullptr, {0, 0}, {50, 50}, Tag(3)); },
         "C", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // A and B in canvases sorting on their own, both at 0, so the hierarchy puts B over
        // A; B's canvas has a group.
        Node* low = MakeCanvas("Low", canvas, 0, true, true);
        Image* a = MakeImage("A", low, {0, 0}, {200, 200}, Tag(1));
        Node* high = MakeCanvas("High", canvas, 0, true, true);
        high->AddComponent<CanvasGroup>();
        Image* b = MakeImage("B", high, {50, 0}, {200, 200}, Tag(2));
        Frame();
        ASSERT_EQ(Hit({20, 0}), b->GetNode());
        ASSERT_EQ(QuadTags(), (std::vector<int>{1, 2}));

        c.change(*this, a, b);
        Node* top = Hit({20, 0});
        EXPECT_EQ(top ? top->Name() : std::string(), c.topAfter);
        EXPECT_EQ(QuadTags(), c.drawnAfter);
    }
}

TEST_F(RetainedTest, TheVisualListIsMadeOnlyWhenSomethingItHoldsChanged) {
    MakeImage("A", nullptr, {0, 0}, {200, 200}, Tag(1));
    Node* panel = rt->CreateNode("Panel", canvas);
    auto* group = panel->AddComponent<CanvasGroup>();
    Image* b = MakeImage("B", panel, {0, 0}, {100, 100}, Tag(2));
    Move({0, 0});  // a pointer seen: the still pointer is tested every frame from now on
    Frame();
    QuadTags();
    const std::uint64_t made = ui->VisualListBuilds();
    for (int i = 0; i < 30; ++i) {
        b->GetNode()->SetAnchoredPosition({static_cast<float>(i), 0});  // moving is no change to the list
        b->color = Tag(2);
        Frame();
        QuadTags();
    }
    EXPECT_EQ(ui->VisualListBuilds(), made) << "30 frames of moves and draws, and nothing the list holds changed";

    group->alpha = 0.5f;
    QuadTags();
    EXPECT_EQ(ui->VisualListBuilds(), made + 1) << "a group's alpha is in the list";
    ASSERT_EQ(list.Batches().size(), 1u);
    EXPECT_FLOAT_EQ(list.Batches()[0].vertices[4].color.a, 0.5f) << "B drawn at the new alpha";
}

TEST_F(RetainedTest, AStillPointerSeesWhatMovesUnderItAndWhatStopsTakingTaps) {
    EventLog* below = MakeImage("Below", nullptr, {0, 0}, {400, 400})->GetNode()->AddComponent<EventLog>();
    Image* mover = MakeImage("Mover", nullptr, {0, 600}, {100, 100});
    EventLog* moverLog = mover->GetNode()->AddComponent<EventLog>();
    moverLog->journal = below->journal;
    Journal& j = *below->journal;
    Move({0, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Below.Enter"}));
    j.clear();

    // Only its place changes, no node or component: the pointer still finds it.
    mover->GetNode()->SetAnchoredPosition({0, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Below.Exit", "Mover.Enter"}));
    j.clear();

    // Its parent's scale takes it away from under the pointer.
    Node* holder = rt->CreateNode("Holder", canvas);
    mover->GetNode()->SetParent(holder);
    Frame();
    j.clear();
    holder->SetLocalScale({0.1f, 0.1f, 1});
    mover->GetNode()->SetAnchoredPosition({500, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Mover.Exit", "Below.Enter"}));
    j.clear();
    holder->SetLocalScale({1, 1, 1});
    mover->GetNode()->SetAnchoredPosition({0, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Below.Exit", "Mover.Enter"}));
    j.clear();

    mover->raycastTarget = false;
    Frame();
    EXPECT_EQ(j, (Journal{"Mover.Exit", "Below.Enter"}));
    j.clear();

    // The screen changing size moves every canvas point under a still screen point.
    ui->SetScreenSize(540, 1170);
    Frame();
    EXPECT_TRUE(j.empty() || j == (Journal{"Below.Exit"}) || j == (Journal{"Below.Exit", "Below.Enter"}));
    EXPECT_EQ(ui->PointerData().pointerCurrentRaycast.Get(), ui->RaycastTop(ui->Pointer().Position()))
        << "the still pointer's hit is the hit at its point on the new screen";
}

TEST_F(RetainedTest, ATapAreaOfItsOwnIsTestedAgainEveryFrame) {
    // The area is a flag of the graphic, not its place: nothing else tells that it changed.
    struct Switchable : Image {
        Switchable() { MarkCustomHitArea(); }
        bool on = true;
        bool IsRaycastLocationValid(Vec2) const override { return on; }
    };
    MakeImage("Below", nullptr, {0, 0}, {400, 400});
    Node* n = rt->CreateNode("Shaped", canvas);
    n->SetSizeDelta({100, 100});
    auto* shaped = n->AddComponent<Switchable>();
    Move({0, 0});
    Frame();
    EXPECT_EQ(ui->PointerData().pointerCurrentRaycast.Get(), n);
    shaped->on = false;
    Frame();
    EXPECT_EQ(ui->PointerData().pointerCurrentRaycast.Get()->Name(), "Below");
}

TEST_F(RetainedTest, RootCanvasesAreSizedWhenTheyAppearAndWhenSomethingResizesThem) {
    Node* late = MakeCanvas("Late", nullptr, 0, true);
    Frame();
    EXPECT_EQ(late->RectSize(), ui->CanvasSize()) << "a canvas made after the first frame";
    late->SetSizeDelta({10, 10});
    Frame();
    EXPECT_EQ(late->RectSize(), ui->CanvasSize()) << "game code resizing a root canvas";
    // A plain root that becomes a canvas later.
    Node* plain = rt->CreateNode("Plain");
    Frame();
    plain->AddComponent<Canvas>();
    plain->SetSizeDelta({10, 10});
    Frame();
    EXPECT_EQ(plain->RectSize(), ui->CanvasSize());
}

TEST_F(RetainedTest, AButtonFollowsTheGroupsAboveItAsTheyChange) {
    Node* outer = rt->CreateNode("Outer", canvas);
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    Node* inner = rt->CreateNode("Inner", outer);
    Image* img = MakeImage("Btn", inner, {0, 0}, {100, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    Frame();
    EXPECT_TRUE(button->IsInteractable());

    outerGroup->interactable = false;
    Frame();
    EXPECT_FALSE(button->IsInteractable()) << "a field of a group found before";
    EXPECT_EQ(img->RendererColor(), button->colors.disabledColor);

    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    innerGroup->ignoreParentGroups = true;
    Frame();
    EXPECT_TRUE(button->IsInteractable()) << "a new group that ignores the ones above";

    innerGroup->ignoreParentGroups = false;
    Frame();
    EXPECT_FALSE(button->IsInteractable()) << "the same group no longer ignoring them";

    rt->Destroy(outerGroup);
    Frame();
    EXPECT_TRUE(button->IsInteractable()) << "the locking group gone";

    img->GetNode()->SetParent(outer);
    innerGroup->interactable = false;
    Frame();
    EXPECT_TRUE(button->IsInteractable()) << "moved out from under the inner group";
    EXPECT_EQ(img->RendererColor(), button->colors.normalColor);
}

} // namespace

namespace {

// Runs of orders in any mix, few or many (past the quick way's limit), come out in order and
// stable within an order.
TEST_F(RetainedTest, DrawOrderHoldsForFewAndManySortingOrders) {
    for (const int canvases : {3, 40}) {
        SCOPED_TRACE(canvases);
        TearDown();
        SetUp();
        // Canvas i sorts at i (odd) or -i (even); its two images carry i in green, 1 and 2 in red.
        auto orderOf = [](int i) { return i % 2 ? i : -i; };
        for (int i = canvases; i-- > 0;) {  // made from the last one down
            Node* c = MakeCanvas("C" + std::to_string(i), canvas, orderOf(i), true, true);
            MakeImage("first", c, {0, 0}, {10, 10}, {0.1f, static_cast<float>(i) / 100.0f, 0, 1});
            MakeImage("second", c, {0, 0}, {10, 10}, {0.2f, static_cast<float>(i) / 100.0f, 0, 1});
        }
        std::vector<int> canvasOrder(static_cast<std::size_t>(canvases));
        for (int i = 0; i < canvases; ++i) canvasOrder[static_cast<std::size_t>(i)] = i;
        std::sort(canvasOrder.begin(), canvasOrder.end(), [&](int a, int b) { return orderOf(a) < orderOf(b); });
        std::vector<std::pair<int, int>> expected, drawn;
        for (int i : canvasOrder) expected.insert(expected.end(), {{i, 1}, {i, 2}});
        ui->BuildDrawList(list);
        for (const DrawBatch& batch : list.Batches()) {
            for (std::size_t v = 0; v < batch.vertices.size(); v += 4) {
                drawn.emplace_back(static_cast<int>(std::lround(batch.vertices[v].color.g * 100)),
                                   static_cast<int>(std::lround(batch.vertices[v].color.r * 10)));
            }
        }
        EXPECT_EQ(drawn, expected);
    }
}

} // namespace

namespace {

// Hit tests do not look at particle systems; drawing still sees a particle system's new order.
TEST_F(RetainedTest, AParticleSystemsNewOrderReachesTheNextDraw) {
    Image* img = MakeImage("Img", nullptr, {0, 0}, {100, 100}, Tag(1));
    Node* fx = rt->CreateNode("Fx", canvas);
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->startColor = Tag(2);
    ps->colorOverLifetime = false;
    ps->sortingOrder = 3;
    ps->Emit(1);
    Move({0, 0});
    Frame();
    EXPECT_EQ(QuadTags(), (std::vector<int>{1, 2}));
    ps->sortingOrder = -1;
    Frame();  // a still pointer's hit test in between
    EXPECT_EQ(ui->PointerData().pointerCurrentRaycast.Get(), img->GetNode());
    EXPECT_EQ(QuadTags(), (std::vector<int>{2, 1})) << "the particles now under the image";
}

} // namespace

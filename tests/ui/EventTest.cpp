// Pointer events: press, release, click and click counts, enter and exit, drags, bubbling.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

using Journal = std::vector<std::string>;

struct EventTest : UiTest {
    EventLog* Logged(Image* img) { return img->GetNode()->AddComponent<EventLog>(); }
};

TEST_F(EventTest, ClickNeedsTheReleaseOverThePressedTarget) {
    EventLog* a = Logged(MakeImage("A", nullptr, {0, 0}, {200, 200}));
    EventLog* b = Logged(MakeImage("B", nullptr, {400, 0}, {200, 200}));
    b->journal = a->journal;
    Tap({0, 0});
    EXPECT_EQ(*a->journal, (Journal{"A.Enter", "A.Down", "A.Up", "A.Click"}));

    a->journal->clear();
    Down({0, 0});
    Frame();
    Up({400, 0});  // released over another target (and moved there first, dragging A)
    Frame();
    EXPECT_EQ(*a->journal,
              (Journal{"A.Down", "A.Exit", "B.Enter", "A.BeginDrag", "A.Drag", "A.Up", "A.EndDrag"}));
}

TEST_F(EventTest, ClickCountsFollowTheDoubleClickInterval) {
    struct Case {
        const char* what;
        std::vector<int> gapsInFrames;  // frames between the presses of successive taps
        std::vector<int> expected;
        Vec2 secondOffset{0, 0};
    };
    // A tap takes two frames (press, release), so a gap of 12 frames is 0.2 s.
    const std::vector<Case> cases = {
        {"two quick taps", {12}, {1, 2}},
        {"a third quick tap counts three", {12, 12}, {1, 2, 3}},
        {"just under 0.3 s", {17}, {1, 2}},
        {"just over 0.3 s", {19}, {1, 1}},
        {"slow then quick", {30, 6}, {1, 1, 2}},
        {"quick but far apart", {6}, {1, 1}, {100, 0}},
        {"quick and close", {6}, {1, 2}, {40, 0}},
    };
    for (const Case& c : cases) {
        TearDown();  // a fresh runtime per case
        SetUp();
        auto* img = MakeImage("Btn", nullptr, {0, 0}, {400, 400});
        EventLog* log = Logged(img);
        Tap({0, 0});
        for (std::size_t i = 0; i < c.gapsInFrames.size(); ++i) {
            Frame(c.gapsInFrames[i] - 2);
            Tap(i == 0 ? c.secondOffset : Vec2{0, 0});
        }
        EXPECT_EQ(log->clickCounts, c.expected) << c.what;
    }
}

TEST_F(EventTest, AQuickTapOnAnotherTargetStartsAtOne) {
    EventLog* a = Logged(MakeImage("A", nullptr, {0, 0}, {100, 100}));
    EventLog* b = Logged(MakeImage("B", nullptr, {50, 0}, {100, 100}));  // overlaps A's right part
    Tap({-40, 0});
    Tap({40, 0});
    EXPECT_EQ(a->clickCounts, std::vector<int>{1});
    EXPECT_EQ(b->clickCounts, std::vector<int>{1});
}

TEST_F(EventTest, ClicksAndCountsWorkAtTimeScaleZero) {
    EventLog* log = Logged(MakeImage("A", nullptr, {0, 0}, {200, 200}));
    rt->SetTimeScale(0);
    Tap({0, 0});
    Frame(40);  // 0.7 s of real time: a new burst
    Tap({0, 0});
    Tap({0, 0});
    EXPECT_EQ(log->clickCounts, (std::vector<int>{1, 1, 2}));
}

TEST_F(EventTest, OtherButtonsAreReportedAndButtonsIgnoreThem) {
    auto* img = MakeImage("A", nullptr, {0, 0}, {200, 200});
    EventLog* log = Logged(img);
    auto* button = img->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Tap({0, 0}, PointerEventData::Right);
    Tap({0, 0}, PointerEventData::Middle);
    Tap({0, 0}, PointerEventData::Left);
    EXPECT_EQ(log->clickButtons, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, EnterAndExitFollowTheHierarchy) {
    EventLog* parent = Logged(MakeImage("Parent", nullptr, {0, 0}, {400, 400}));
    EventLog* child = Logged(MakeImage("Child", parent->GetNode(), {100, 0}, {100, 100}));
    EventLog* other = Logged(MakeImage("Other", nullptr, {0, 600}, {100, 100}));
    child->journal = other->journal = parent->journal;
    Journal& j = *parent->journal;

    Move({-100, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Parent.Enter"}));
    j.clear();
    Move({100, 0});  // into the child: the parent stays entered
    Frame();
    EXPECT_EQ(j, (Journal{"Child.Enter"}));
    j.clear();
    Move({0, 600});  // to an unrelated node: both exit
    Frame();
    EXPECT_EQ(j, (Journal{"Child.Exit", "Parent.Exit", "Other.Enter"}));
    j.clear();
    Move({0, 900});  // to nothing
    Frame();
    EXPECT_EQ(j, (Journal{"Other.Exit"}));
    j.clear();

    // Something appearing under a still pointer is entered without a move.
    Move({0, 0});
    Frame();
    j.clear();
    Image* cover = MakeImage("Cover", nullptr, {0, 0}, {50, 50});
    Frame();
    EXPECT_EQ(j, (Journal{"Parent.Exit"}));
    (void)cover;
}

TEST_F(EventTest, DragStartsAfterTheThresholdAndEnds) {
    EventLog* log = Logged(MakeImage("Pad", nullptr, {0, 0}, {600, 600}));
    Journal& j = *log->journal;
    // 540 px screen: 2 canvas units per pixel, so the 10 px threshold is 20 units.
    Down({0, 0});
    Frame();
    Move({16, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Pad.Enter", "Pad.Down"}));
    Move({24, 0});
    Frame();
    EXPECT_EQ(j, (Journal{"Pad.Enter", "Pad.Down", "Pad.BeginDrag", "Pad.Drag"}));
    EXPECT_TRUE(ui->PointerData().dragging);
    EXPECT_EQ(ui->PointerData().pointerDrag.Get(), log->GetNode());
    Move({60, 10});
    Frame();
    EXPECT_NEAR(ui->PointerData().delta.x, 18, 1e-3);  // 36 units = 18 px
    Up({60, 10});
    Frame();
    // The press and drag handler are the same node, so releasing over it still clicks.
    EXPECT_EQ(j, (Journal{"Pad.Enter", "Pad.Down", "Pad.BeginDrag", "Pad.Drag", "Pad.Drag", "Pad.Up", "Pad.Click",
                          "Pad.EndDrag"}));
    EXPECT_FALSE(ui->PointerData().dragging);
    EXPECT_FALSE(ui->PointerData().pointerDrag);
}

// Drags only, like a scroll view.
class DragOnly : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    std::vector<std::string> seen;
    void OnBeginDrag(PointerEventData&) override { seen.push_back("Begin"); }
    void OnDrag(PointerEventData&) override { seen.push_back("Drag"); }
    void OnEndDrag(PointerEventData&) override { seen.push_back("End"); }
};

TEST_F(EventTest, DraggingAListCancelsTheButtonPressedInIt) {
    auto* list = MakeImage("List", nullptr, {0, 0}, {600, 600})->GetNode()->AddComponent<DragOnly>();
    auto* item = MakeImage("Item", list->GetNode(), {0, 0}, {200, 100});
    auto* button = item->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Down({0, 0});
    Frame();
    EXPECT_TRUE(button->IsPointerDown());
    Move({0, 40});
    Frame();
    EXPECT_FALSE(button->IsPointerDown());  // the press ended when the drag began
    Up({0, 40});
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(list->seen, (std::vector<std::string>{"Begin", "Drag", "End"}));

    // A small wobble below the threshold still clicks.
    Down({0, 0});
    Frame();
    Move({8, 0});
    Frame();
    Up({8, 0});
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, EventsBubbleToTheNearestHandler) {
    auto* buttonImage = MakeImage("Btn_Play", nullptr, {0, 0}, {300, 100});
    auto* button = buttonImage->GetNode()->AddComponent<Button>();
    Node* wrapper = rt->CreateNode("Wrapper", buttonImage->GetNode());
    Node* label = rt->CreateNode("Label", wrapper);
    label->SetSizeDelta({280, 80});
    label->AddComponent<Text>()->text = "Play";
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    EXPECT_EQ(ui->RaycastTop(Screen({0, 0})), label);
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui->PointerData().lastPress.Get(), buttonImage->GetNode());

    // A disabled handler is skipped: the event goes further up.
    EventLog* outer = canvas->AddComponent<EventLog>();
    button->SetEnabled(false);
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(outer->clickCounts.size(), 1u);
}

// Destroys its own node when clicked.
class SelfDestruct : public Component, public IPointerClickHandler, public IPointerUpHandler {
public:
    void OnPointerUp(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override { GetRuntime().Destroy(GetNode()); }
};

TEST_F(EventTest, AHandlerMayDestroyItsNode) {
    auto* img = MakeImage("Gone", nullptr, {0, 0}, {100, 100});
    img->GetNode()->AddComponent<SelfDestruct>();
    Tap({0, 0});
    EXPECT_EQ(rt->Find("Gone"), nullptr);
    Tap({0, 0});  // nothing there any more, stale handles read as missing
    EXPECT_FALSE(ui->PointerData().lastPress);
}

TEST_F(EventTest, ScrollGoesToTheNodeUnderThePointer) {
    EventLog* log = Logged(MakeImage("List", nullptr, {0, 0}, {200, 200}));
    Push(PointerEvent::Type::Scroll, {0, 0}, 0, 1);
    Frame();
    EXPECT_EQ(log->journal->back(), "List.Scroll");
}

} // namespace

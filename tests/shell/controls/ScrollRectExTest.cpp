// ScrollRectEx: snapping to 108-unit rows after a drag, and the text of the centre row.
#include "ControlsFixture.h"

#include "shell/controls/ScrollRectEx.h"

using namespace zp;
using namespace controls_test;

namespace {

struct ScrollRectExTest : ControlsTest {
    Node* view = nullptr;
    Node* content = nullptr;
    Scrollbar* bar = nullptr;

    // A view four rows high over `rows` rows named "0", "1", ... each with a label "row i".
    ScrollRectEx* Build(int rows, bool withBar = true) {
        view = MakeImage("List", nullptr, {0, 0}, {400, 4 * 108})->GetNode();
        view->SetActive(false);  // set up completely before it is enabled
        content = rt->CreateNode("addContent", view);
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, rows * 108.0f});
        for (int i = 0; i < rows; ++i) {
            Node* row = rt->CreateNode(std::to_string(i), content);
            row->SetAnchors({0, 1}, {1, 1});
            row->SetPivot({0.5f, 1});
            row->SetSizeDelta({0, 108});
            row->SetAnchoredPosition({0, -108.0f * i});
            Node* label = rt->CreateNode("Text", row);
            label->AddComponent<Text>()->text = "row " + std::to_string(i);
        }
        auto* s = view->AddComponent<ScrollRectEx>();
        s->content = content;
        s->horizontal = false;
        if (withBar) {
            Node* barNode = MakeImage("Bar", nullptr, {300, 0}, {20, 4 * 108})->GetNode();
            bar = barNode->AddComponent<Scrollbar>();
            bar->handleRect = FullScreen("Handle", barNode);
            s->verticalScrollbar = bar;
        }
        return s;
    }
    float Y() const { return content->AnchoredPosition().y; }
    void SetY(float y) { content->SetAnchoredPosition({0, y}); }
};

TEST_F(ScrollRectExTest, SnapMovesToTheNearestRowByTheCatchRules) {
    ScrollRectEx* s = Build(20);
    view->SetActive(true);
    struct Case {
        float y, expectedY;
        int expectedIndex;
    };
    const Case cases[] = {
        {-40, 0, 0},    // pulled below the top
        {0, 0, 0},
        {84, 0, 0},     // the first row catches up to 85
        {85, 108, 1},
        {108, 108, 1},  // on a boundary: nothing moves
        {130, 108, 1},  // 22 past a boundary: back
        {131, 108, 1},  // 23 past: still back
        {132, 216, 2},  // 24 past: on to the next row
        {215, 216, 2},
        {1000, 1080, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SetY(c.y);
        s->Index = -1;
        s->isOpen = true;
        s->SetVelocity({0, 500});
        s->Snap();
        EXPECT_FLOAT_EQ(Y(), c.expectedY);
        EXPECT_EQ(s->Index, c.expectedIndex);
        EXPECT_FALSE(s->isOpen);
        EXPECT_EQ(s->Velocity(), Vec2{}) << "the drag's speed does not carry it off the row";
    }
}

TEST_F(ScrollRectExTest, DragEndSnapsAndTheListStaysOnTheRow) {
    ScrollRectEx* s = Build(20);
    view->SetActive(true);
    Frame();
    // The content follows from the first move past the threshold: 150 units up (r = 42).
    Drag({0, -100}, {0, 100});
    EXPECT_FLOAT_EQ(Y(), 216);
    EXPECT_EQ(s->Index, 2);
    Frame(60);
    EXPECT_FLOAT_EQ(Y(), 216) << "no inertia after the snap";
    EXPECT_EQ(s->CenterText, "row 4");

    // Pulled back down 120 units to 96: past the first row's catch, so onto row 1.
    Drag({0, 0}, {0, -160});
    EXPECT_FLOAT_EQ(Y(), 108);
    EXPECT_EQ(s->Index, 1);
    // Back to the top.
    Drag({0, 100}, {0, -200}, 6);
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_EQ(s->Index, 0);
}

TEST_F(ScrollRectExTest, EnablingReadsTheThirdRowAndResetsTheState) {
    ScrollRectEx* s = Build(20);
    s->Index = 5;
    s->isOpen = true;
    view->SetActive(true);
    EXPECT_EQ(s->CenterText, "row 2");
    EXPECT_EQ(s->Index, 0);
    EXPECT_FALSE(s->isOpen);
}

TEST_F(ScrollRectExTest, CentreRowFollowsThePositionAndTheScrollbar) {
    ScrollRectEx* s = Build(20);
    view->SetActive(true);
    Frame();
    struct Case {
        float y;
        const char* expected;
    };
    // Scrollbar above 0: row t + 2, t = rows scrolled past the top (truncated).
    const Case cases[] = {{0, "row 2"}, {107, "row 2"}, {108, "row 3"}, {250, "row 4"}, {-60, "row 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        SetY(c.y);
        Frame(2);  // the bar follows at the end of a frame, the rule reads it the next
        EXPECT_GT(bar->Value(), 0);
        EXPECT_EQ(s->CenterText, c.expected);
    }
    // At the very bottom the bar reads 0: row t + 3 (t = 16 for 1728 = 20 rows - 4 shown).
    s->SetVerticalNormalizedPosition(0);
    Frame();
    EXPECT_FLOAT_EQ(bar->Value(), 0);
    EXPECT_FLOAT_EQ(Y(), 1728);
    EXPECT_EQ(s->CenterText, "row 19");
}

TEST_F(ScrollRectExTest, WithoutAScrollbarTheListsOwnPositionStandsIn) {
    ScrollRectEx* s = Build(20, false);
    view->SetActive(true);
    s->SetVerticalNormalizedPosition(0);
    Frame();
    EXPECT_EQ(s->CenterText, "row 19");
    s->SetVerticalNormalizedPosition(1);
    Frame();
    EXPECT_EQ(s->CenterText, "row 2");
}

TEST_F(ScrollRectExTest, RowsThatDoNotExistLeaveTheTextAlone) {
    ScrollRectEx* s = Build(2);
    s->movementType = ScrollRect::MovementType::Unrestricted;  // stays where it is put
    s->CenterText = "before";
    view->SetActive(true);
    Frame(3);
    EXPECT_EQ(s->CenterText, "before") << "no third row";
    SetY(-500);  // t = -4: row -2
    Frame(2);
    EXPECT_EQ(s->CenterText, "before");
    SetY(-250);  // -2.3 rows truncate toward zero to t = -2: row 0
    Frame(2);
    EXPECT_EQ(s->CenterText, "row 0");

    // Without content there is nothing to read or move.
    s->content = nullptr;
    Frame();
    s->Snap();
    EXPECT_EQ(s->CenterText, "row 0");
}

} // namespace

// ButtonEx: the standard button's look and click first, then the handlers by event kind,
// mouse button and click count.
#include "ControlsFixture.h"

#include "shell/controls/ButtonEx.h"

#include <memory>

using namespace zp;
using namespace controls_test;

namespace {

using Journal = std::vector<std::string>;

// The journal is shared by the handlers and the listener on the standard click, so one list shows
// the order between the two. It is held by shared_ptr, so a handler that outlives a rebuild still
// writes to a live vector.
struct ButtonExTest : ControlsTest {
    Image* image = nullptr;
    ButtonEx* button = nullptr;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    void SetUp() override {
        ControlsTest::SetUp();
        Build();
    }
    // The image is 300 by 200 units. The tests press and release at points such as (0, 0) and (0,
    // 60), which lie on it, and use (500, 800) as a point off it.
    void Build() {
        image = MakeImage("Btn_Test", nullptr, {0, 0}, {300, 200});
        button = image->GetNode()->AddComponent<ButtonEx>();
        journal->clear();
    }
    // Each handler also checks the node it is given and marks the entry when it is another one, so
    // comparing journals tests the argument too. The expected node is read now, so call this after
    // Build.
    ButtonEx::Handler Note(const std::string& what) {
        auto j = journal;
        Node* expected = button->GetNode();
        return [j, what, expected](Node* node) { j->push_back(node == expected ? what : what + " (wrong node)"); };
    }
    void HandleEverything() {
        button->onLeftClick = Note("LeftClick");
        button->onDoubleClick = Note("DoubleClick");
        button->onMiddleClick = Note("MiddleClick");
        button->onRightClick = Note("RightClick");
        button->onEnter = Note("Enter");
        button->onExit = Note("Exit");
        button->onUp = Note("Up");
        button->onDown = Note("Down");
        button->onDrag = Note("Drag");
        button->onBeginDrag = Note("BeginDrag");
        button->onEndDrag = Note("EndDrag");
        // This is the standard button's own event, which passes no node, so it gets a plain
        // listener instead of a Note.
        button->onClick.AddListener([j = journal] { j->push_back("onClick"); });
    }
};

TEST_F(ButtonExTest, WithoutHandlersATapStillTintsAndFiresTheButtonsOwnClick) {
    // The two colours differ from each other so that the rendered colour tells which state the
    // button is in.
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Move({0, 0});
    Frame();
    EXPECT_EQ(image->RendererColor(), button->colors.highlightedColor);
    Down({0, 0});
    Frame();
    EXPECT_EQ(image->RendererColor(), button->colors.pressedColor);
    EXPECT_TRUE(button->IsPointerDown());
    Up({0, 0});
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPointerDown());
    // A drag and a leave with nothing assigned are fine too.
    Down({0, 0});
    Frame();
    Move({0, 60});
    Frame();
    Up({0, 60});
    Move({500, 800});
    Frame();
    EXPECT_EQ(image->RendererColor(), button->colors.selectedColor) << "pressed last, so selected";
}

TEST_F(ButtonExTest, EachEventRunsTheStandardHandlingThenItsHandler) {
    HandleEverything();
    bool pressedBeforeOnDown = false;
    // Replaces the handler set above with one that reads the button's state from inside the call,
    // since the pressed state is over by the time the tap returns.
    button->onDown = [&, j = journal](Node*) {
        pressedBeforeOnDown = button->IsPointerDown();
        j->push_back("Down");
    };

    Move({0, 0});
    Frame();
    Tap({0, 0});
    Move({500, 800});  // off the button
    Frame();
    // The order is the point here: the standard click comes before the left-click handler, and Up
    // comes before both.
    EXPECT_EQ(*journal, (Journal{"Enter", "Down", "Up", "onClick", "LeftClick", "Exit"}));
    EXPECT_TRUE(pressedBeforeOnDown) << "the pressed state is set before onDown runs";

    // The latest event is kept; the base event data is never written.
    ASSERT_TRUE(button->getPointerEventData.has_value());
    EXPECT_EQ(button->getPointerEventData->button, PointerEventData::Left);
    EXPECT_EQ(button->getPointerEventData->position, Screen({500, 800}));
    EXPECT_FALSE(button->getBaseEventData.has_value());
}

TEST_F(ButtonExTest, LeftClicksGoByClickCount) {
    struct Case {
        const char* what;
        std::vector<int> gapsInFrames;  // frames between the presses of successive taps
        bool withDoubleClick;
        Journal expected;
        int standardClicks;
    };
    // A tap takes two frames; 12 frames are 0.2 s, inside the 0.3 s double-click interval.
    const Case cases[] = {
        {"one tap", {}, true, {"LeftClick"}, 1},
        {"two quick taps", {12}, true, {"LeftClick", "DoubleClick"}, 2},
        {"a third quick tap reaches nothing", {12, 12}, true, {"LeftClick", "DoubleClick"}, 3},
        {"two quick taps, no double-click handler", {12}, false, {"LeftClick"}, 2},
        {"two slow taps", {30}, true, {"LeftClick", "LeftClick"}, 2},
        {"a slow tap starts a new burst", {12, 30, 12}, true, {"LeftClick", "DoubleClick", "LeftClick", "DoubleClick"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();  // a fresh runtime per case
        // SetUp calls Build, which clears the shared journal, so each case starts with an empty
        // list and a click count of its own. The last case is torn down by the test framework.
        SetUp();
        button->onLeftClick = Note("LeftClick");
        if (c.withDoubleClick) button->onDoubleClick = Note("DoubleClick");
        int standard = 0;
        button->onClick.AddListener([&] { ++standard; });
        Tap({0, 0});
        for (int gap : c.gapsInFrames) {
            // The gap runs from press to press and the tap has already used two frames: a gap of
            // 12 leaves 10 idle frames, and a gap of 30 leaves 28, which makes 0.5 s and so a new
            // burst.
            Frame(gap - 2);
            Tap({0, 0});
        }
        // For the gaps 12, 30, 12 the click counts are 1, 2, 1, 2, because the long gap starts
        // again at 1. A third quick tap has count 3, which has no handler.
        EXPECT_EQ(*journal, c.expected);
        EXPECT_EQ(standard, c.standardClicks) << "the standard click fires on every tap";
    }
}

TEST_F(ButtonExTest, RightAndMiddleClicksHaveTheirOwnHandlers) {
    HandleEverything();
    Tap({0, 0}, PointerEventData::Right);
    Tap({0, 0}, PointerEventData::Middle);
    // Enter appears once because the pointer stays on the button between the taps. There is no
    // "onClick" entry, as the standard click does not answer to these two mouse buttons.
    EXPECT_EQ(*journal, (Journal{"Enter", "Down", "Up", "RightClick", "Down", "Up", "MiddleClick"}));
    EXPECT_FALSE(button->IsPointerDown()) << "only the left button presses the standard button";
    ASSERT_TRUE(button->getPointerEventData.has_value());
    EXPECT_EQ(button->getPointerEventData->button, PointerEventData::Middle);
}

TEST_F(ButtonExTest, DragsReachTheDragHandlers) {
    HandleEverything();
    bool draggingSeen = false;
    button->onDrag = [&, j = journal](Node*) {
        draggingSeen = button->getPointerEventData && button->getPointerEventData->dragging;
        j->push_back("Drag");
    };
    Down({0, 0});
    Frame();
    Move({0, 40});  // past the drag threshold (10 pixels = 20 units)
    Frame();
    Move({0, 60});
    Frame();
    Up({0, 60});
    Frame();
    // The first move passes the threshold and gives both BeginDrag and a Drag. The release is
    // still over the button, so the click fires as well, and EndDrag comes after it.
    EXPECT_EQ(*journal, (Journal{"Enter", "Down", "BeginDrag", "Drag", "Drag", "Up", "onClick", "LeftClick", "EndDrag"}));
    EXPECT_TRUE(draggingSeen);
}

TEST_F(ButtonExTest, AHandlerMayReplaceHandlersWhileItRuns) {
    // Views re-wire their buttons; the handler being called may be the one replaced.
    int first = 0, second = 0;
    button->onLeftClick = [&](Node*) {
        ++first;
        // This assignment replaces the function that is running, and the next line still uses its
        // captures. The button therefore has to keep the running handler alive until it returns.
        button->onLeftClick = [&](Node*) { ++second; };
        button->onDown = nullptr;
    };
    Tap({0, 0});
    // Thirty frames are 0.5 s, so the second tap counts as a first click and goes to the
    // left-click handler, not to the double-click one.
    Frame(30);
    Tap({0, 0});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ButtonExTest, AButtonThatIsNotInteractableIgnoresClicks) {
    HandleEverything();
    button->interactable = false;
    Tap({0, 0});
    Tap({0, 0}, PointerEventData::Right);
    for (const std::string& e : *journal) {
        // Searching for "Click" catches the standard "onClick" as well as the handlers for each
        // mouse button. Entries such as Enter or Down are allowed here.
        EXPECT_EQ(e.find("Click"), std::string::npos) << e;
    }
    button->interactable = true;
    // The wait keeps the ignored taps from being counted together with the next one, which has to
    // arrive as a single click.
    Frame(30);
    Tap({0, 0});
    EXPECT_EQ(journal->back(), "LeftClick");
}

} // namespace

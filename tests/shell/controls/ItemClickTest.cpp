// ItemClick: a tapped list row reports the number in its name.
#include "ControlsFixture.h"

#include "shell/controls/ItemClick.h"

using namespace zp;
using namespace controls_test;

namespace {

// Puts rows on the canvas, taps them or presses their buttons, and collects the numbers they
// report in clicked. A row's number is parsed from its node's name when the click arrives, then
// handed to mClickAction. The later tests cover how an item gets its button: from its own node,
// through SetButton, or by looking again when it starts.
struct ItemClickTest : ControlsTest {
    std::vector<int> clicked;

    ItemClick* Row(const std::string& name, Vec2 pos) {
        Node* n = MakeImage(name, nullptr, pos, {400, 100})->GetNode();
        n->AddComponent<Button>();
        auto* item = n->AddComponent<ItemClick>();
        item->mClickAction = [this](int index) { clicked.push_back(index); };
        return item;
    }
};

TEST_F(ItemClickTest, TappedRowsReportTheirIndex) {
    Row("0", {0, 200});
    Row("1", {0, 0});
    Row("12", {0, -200});
    Tap({0, 0});
    Tap({0, -200});
    Tap({0, 200});
    // The numbers follow the order of the taps, not the order in which the rows were made.
    EXPECT_EQ(clicked, (std::vector<int>{1, 12, 0}));
}

TEST_F(ItemClickTest, ANameThatIsNoNumberIsLoggedAndIgnored) {
    // The whole name must be a decimal number that fits an int. Trailing text, spaces on either
    // side and a hex prefix all disqualify it, and 99999999999 is above the 32-bit limit of
    // 2147483647.
    for (const char* name : {"row", "3(Clone)", "", " 3", "3 ", "99999999999", "0x1"}) {
        SCOPED_TRACE(name);
        ItemClick* item = Row(name, {0, 0});
        LogCapture capture;
        item->onItemClick();
        EXPECT_TRUE(clicked.empty());
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "not a number"));
        // The next row takes the same place, so this one is removed and a frame is run before the
        // loop goes on.
        rt->Destroy(item->GetNode());
        Frame();
    }
    // A leading minus is part of a valid number, so negative indices are passed on unchanged.
    ItemClick* negative = Row("-2", {0, 0});
    negative->onItemClick();
    EXPECT_EQ(clicked, std::vector<int>{-2});
}

TEST_F(ItemClickTest, WithoutAnActionATapDoesNothing) {
    ItemClick* item = Row("4", {0, 0});
    item->mClickAction = nullptr;
    LogCapture capture;
    Tap({0, 0});
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(ItemClickTest, TheActionMayBeReplacedWhileItRuns) {
    // The list re-binds its rows when it shows another list.
    ItemClick* item = Row("5", {0, 0});
    // The action overwrites the field it was called from, so the item has to keep the running
    // closure alive until it returns. The first tap gives 5, the second runs the replacement and
    // gives 100 + 5 = 105.
    item->mClickAction = [&](int index) {
        clicked.push_back(index);
        item->mClickAction = [&](int i) { clicked.push_back(100 + i); };
    };
    Tap({0, 0});
    Frame(30);
    Tap({0, 0});
    EXPECT_EQ(clicked, (std::vector<int>{5, 105}));
}

TEST_F(ItemClickTest, ListensToTheGivenButtonAndStopsWhenDestroyed) {
    Node* row = MakeImage("7", nullptr, {0, 0}, {400, 100})->GetNode();
    Node* buttonNode = MakeImage("Btn_Pick", row, {0, 0}, {100, 100})->GetNode();
    auto* button = buttonNode->AddComponent<Button>();
    auto* item = row->AddComponent<ItemClick>();
    // The row itself has no Button, so this call is the only link between the two. The number
    // still comes from the row's name, 7, and not from Btn_Pick.
    item->SetButton(button);
    item->mClickAction = [this](int index) { clicked.push_back(index); };
    button->Press();
    EXPECT_EQ(clicked, std::vector<int>{7});

    rt->Destroy(item);
    Frame();
    button->Press();
    EXPECT_EQ(clicked, std::vector<int>{7});
    // The button outlives the item, so the item must take its listener off when destroyed.
    // Otherwise the button would call into a component that is gone.
    EXPECT_EQ(button->onClick.ListenerCount(), 0);
}

TEST_F(ItemClickTest, ARowWithoutAButtonSaysSoWhenItStarts) {
    Node* n = MakeImage("3", nullptr, {0, 0}, {400, 100})->GetNode();
    LogCapture capture;
    n->AddComponent<ItemClick>();
    EXPECT_FALSE(capture.Contains(LogLevel::Warning, "no button")) << "a button may still be given";
    // The warning waits for the first frame, which leaves the code that builds a row time to add a
    // button or call SetButton.
    Frame();
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no button"));
}

TEST_F(ItemClickTest, AButtonAddedAfterTheItemIsFoundWhenItStarts) {
    Node* n = MakeImage("8", nullptr, {0, 0}, {400, 100})->GetNode();
    auto* item = n->AddComponent<ItemClick>();
    item->mClickAction = [this](int index) { clicked.push_back(index); };
    n->AddComponent<Button>();
    // No frame is run beforehand, so the item has to start and find its button in the course of
    // the tap.
    Tap({0, 0});
    EXPECT_EQ(clicked, std::vector<int>{8});
}

} // namespace

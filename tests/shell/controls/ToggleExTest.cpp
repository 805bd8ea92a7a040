// ToggleEx: the on state through InChildOn, the checkmark's node by CheckItemShow, and the
// checkmark picture.
#include "ControlsFixture.h"

#include "shell/controls/ToggleEx.h"

using namespace zp;
using namespace controls_test;

namespace {

// Builds the node tree Toggle_Sound/Background/Checkmark/Image. The names matter, since ToggleEx
// finds the checkmark picture by that path below its own node. Each value change is recorded in
// `changes`.
struct ToggleExTest : ControlsTest {
    ToggleEx* toggle = nullptr;
    Node* checkmark = nullptr;
    Image* picture = nullptr;
    std::vector<bool> changes;

    void SetUp() override {
        ControlsTest::SetUp();
        Node* node = MakeImage("Toggle_Sound", nullptr, {0, 0}, {120, 60})->GetNode();
        Node* background = MakeImage("Background", node, {0, 0}, {120, 60})->GetNode();
        checkmark = MakeImage("Checkmark", background, {0, 0}, {50, 50})->GetNode();
        picture = MakeImage("Image", checkmark, {0, 0}, {40, 40});
        toggle = node->AddComponent<ToggleEx>();
        toggle->graphic = checkmark->GetComponent<Graphic>();
        toggle->onValueChanged.AddListener([this](bool on) { changes.push_back(on); });
    }
};

TEST_F(ToggleExTest, InChildOnSetsTheStateAndShowsTheCheckmarkByCheckItemShow) {
    struct Case {
        bool checkItemShow;
        bool on;
        bool checkmarkActive;
    };
    // The toggle starts off and the state carries over from row to row, so it goes on, on, off,
    // off: the first and third rows must notify the listener, the other two must not.
    const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, true}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "CheckItemShow " << c.checkItemShow << ", on " << c.on);
        // Starting from the opposite of the expected state makes sure that the setter itself moves
        // the checkmark.
        checkmark->SetActive(!c.checkmarkActive);
        toggle->CheckItemShow = c.checkItemShow;
        changes.clear();
        const bool was = toggle->IsOn();
        toggle->SetInChildOn(c.on);
        EXPECT_EQ(toggle->IsOn(), c.on);
        EXPECT_EQ(checkmark->ActiveSelf(), c.checkmarkActive);
        EXPECT_EQ(toggle->InChildOn(), c.checkItemShow) << "reads CheckItemShow, not the state";
        EXPECT_EQ(changes, was == c.on ? std::vector<bool>{} : std::vector<bool>{c.on}) << "listeners hear a change";
    }
}

TEST_F(ToggleExTest, ChildSpriteGoesIntoTheCheckmarkImage) {
    toggle->SetChildSprite("ic_zp_lq");
    EXPECT_EQ(picture->Sprite(), "ic_zp_lq");

    // A skin without that image: logged, nothing else changes.
    rt->Destroy(picture->GetNode());
    // The frame lets the destruction finish, so that the lookup of the picture really fails.
    Frame();
    LogCapture capture;
    toggle->SetChildSprite("ic_zp_wwc");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Background/Checkmark/Image"));
}

TEST_F(ToggleExTest, TapsStillToggleLikeTheStandardToggle) {
    Tap({0, 0});
    EXPECT_TRUE(toggle->IsOn());
    // One tap gives one notification, with the new state.
    EXPECT_EQ(changes, std::vector<bool>{true});
}

} // namespace

// The three dialogs drawn headless over a bright board stand-in: the dark mask covers the
// board, the card and its button are drawn over it, and a real tap reaches the close
// button while a tap on the mask reaches nothing. The pictures are written next to the
// test binary for a look.
#include "DialogsFixture.h"

#include "platform/render/RenderSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerInput.h"

#include <algorithm>

namespace {

using screenstest::DialogsTest;

// Taps queued by the test, delivered at the next frame's input stage.
class Taps : public zp::InputSource {
public:
    std::vector<zp::PointerEvent> queued;
    void Poll(zp::PointerInput& pointer, zp::Runtime&) override {
        for (const zp::PointerEvent& e : queued) pointer.Push(e);
        queued.clear();
    }
};

struct DialogLookTest : DialogsTest {
    zp::RenderSystem* render = nullptr;
    Taps taps;

    void SetUp() override {
        DialogsTest::SetUp();
        render = &zp::RenderSystem::Install(*rt, {});
        ui->AddInputSource(&taps);
        // A plain white board under the dialogs, so the mask shows.
        zp::Node* board = zp::Node::Create("Board", rt->Find("Canvas"));
        board->SetAnchors({0, 0}, {1, 1});
        board->SetSizeDelta({0, 0});
        board->AddComponent<zp::Image>()->color = zp::Color::White();
        DataManager::setScore(12345);
        DataManager::setMaxScoreField(45678);
        DataManager::setLevel(4);
    }
    void TearDown() override {
        ui->RemoveInputSource(&taps);
        DialogsTest::TearDown();
    }
    void TapAt(zp::Vec2 screen) {
        taps.queued.push_back({zp::PointerEvent::Type::Down, screen, 0, 0});
        rt->RunFrame();
        taps.queued.push_back({zp::PointerEvent::Type::Up, screen, 0, 0});
        rt->RunFrame();
    }
    zp::Vec2 ScreenOf(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        if (!node) return {};
        const zp::Vec3 world = node->WorldPosition();
        return ui->CanvasToScreen({world.x, world.y});
    }
    static int Brightness(zp::Rgba8 c) { return (c.r + c.g + c.b) / 3; }
};

TEST_F(DialogLookTest, DialogsDrawOverTheirMaskAndTakeTapsOnlyOnTheirButtons) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    const struct {
        PanelName panel;
        std::vector<std::any> args;
        const char* picture;
        const char* button;  // a button in the middle of the card
    } dialogs[] = {
        {PanelName::Panel_PassCheckpoint, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false}), "dialog_result_lose", "Btn_Lose_Continue"},
        {PanelName::Panel_PassCheckpoint, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = true}), "dialog_result_win", "Btn_Continue"},
        {PanelName::Panel_Restart, {}, "dialog_restart", "Btn_Continue"},
        {PanelName::Panel_LevelUp, {}, "dialog_level_up", "Btn_Continue"},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.picture);
        PanelBase* panel = Open(d.panel, d.args);
        ASSERT_NE(panel, nullptr);
        rt->RunFrames(2);
        const zp::Bitmap frame = render->CaptureFrame();
        ASSERT_FALSE(frame.Empty());
        zp::SavePng(frame, std::filesystem::path(ZEPHYRA_TEST_OUTPUT_DIR) / (std::string(d.picture) + ".png"));

        // The white board shows only faintly through the mask in the corners...
        EXPECT_LT(Brightness(frame.At(4, 4)), 60);
        EXPECT_LT(Brightness(frame.At(frame.width - 4, frame.height - 4)), 60);
        // ...while the card is drawn at full strength over it.
        const zp::Vec2 button = ScreenOf(panel, d.button);
        const zp::Rgba8 onButton = frame.At(static_cast<int>(button.x), frame.height - 1 - static_cast<int>(button.y));
        EXPECT_GT(std::max({onButton.r, onButton.g, onButton.b}), 150);

        // A tap on the mask is swallowed; one on the close button closes the dialog.
        TapAt({4, 4});
        EXPECT_NE(Registered(d.panel), nullptr);
        EXPECT_EQ(retries, 0);
        TapAt(ScreenOf(panel, "Btn_Close"));
        EXPECT_EQ(Registered(d.panel), nullptr);
        rt->RunFrame();
    }
    EXPECT_EQ(retries, 0);
}

} // namespace

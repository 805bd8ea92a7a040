// The small panels against their golden pictures, each opened over the board as the game
// shows it: the notification prompt on its black mask, the shopping dialog once its close
// has appeared, the reward placeholder over its native ad and the developer resets.
#include "tests/game/GameFixture.h"

#include "screens/Panel_SkyCart.h"
#include "shell/panels/PanelMgr.h"
#include "tests/render/GoldenCheck.h"

#include "platform/render/RenderSystem.h"

namespace gametest {
namespace {

class MinorPanelsGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartAfterTheBackend();
        if (HasFatalFailure()) return;
        PlaceOnFloor(32, -200);
        PlaceOnFloor(8, 300);
        RunSeconds(1);
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
    void ShowAndClose(PanelName name, float seconds, const char* golden) {
        SCOPED_TRACE(golden);
        PanelMgr::GetInstance()->ShowPanel(name, {});
        RunSeconds(seconds);
        ASSERT_NE(Shown(name), nullptr);
        EXPECT_TRUE(Matches(golden));
        PanelMgr::GetInstance()->DestroyPanel(name);
        Run(2);
    }
};

TEST_F(MinorPanelsGoldenTest, TheNotificationPrompt) { ShowAndClose(PanelName::Panel_Notice, 1, "minor_notice"); }

TEST_F(MinorPanelsGoldenTest, TheShoppingDialogWithItsClose) {
    ShowAndClose(PanelName::Panel_SkyCart, Panel_SkyCart::kCloseDelay + 0.5f, "minor_skycart");
}

TEST_F(MinorPanelsGoldenTest, TheRewardPlaceholderOverItsNativeAd) {
    ShowAndClose(PanelName::Panel_FirstTree, 1.5f, "minor_firsttree");
}

TEST_F(MinorPanelsGoldenTest, TheDeveloperResets) { ShowAndClose(PanelName::Panel_Gold, 1, "minor_gold"); }

} // namespace
} // namespace gametest

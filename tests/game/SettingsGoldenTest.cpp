// The settings panel, its removal confirmation and the update dialog over the board, against
// their golden pictures, each reached as a player gets there.
#include "tests/game/GameFixture.h"

#include "backend/HttpDataManager.h"
#include "platform/render/RenderSystem.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

class SettingsGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartBoardForPictures();
        if (HasFatalFailure()) return;
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(SettingsGoldenTest, TheSettingsAndTheirRemovalConfirmation) {
    Tap(FindNode("Btn_Setting"));
    RunSeconds(1.0f);  // slid in
    EXPECT_TRUE(Matches("settings"));
    Tap(Part(Shown(PanelName::Panel_GameSite), "Btn_RemoveAll"));
    Run(2);
    EXPECT_TRUE(Matches("settings_remove"));
}

TEST_F(SettingsGoldenTest, TheOptionalUpdateDialog) {
    UpdateConfig update = HttpDataManager::GetUpdateInfo();
    update.latest_version = "20";
    HttpDataManager::saveUpdateConfig(update);
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Version>({.isForce = true});
    RunSeconds(1.0f);
    EXPECT_TRUE(Matches("update_dialog"));
}

} // namespace
} // namespace gametest

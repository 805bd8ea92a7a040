// The red packet dialogs' pages over the board, and the board's HUD with a balance, against
// their golden pictures, each reached as a player gets there.
#include "tests/game/GameFixture.h"

#include "backend/HttpWithdrawal.h"
#include "economy/redpacket/Panel_red_bag.h"
#include "platform/render/RenderSystem.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

// Brings up each dialog through the panel manager, lets the game run until its animations have
// settled, and compares the captured frame with a stored picture. Shown() looks up the live panel
// by name, and TapNamed() presses one of its buttons to reach the next page. The waits are part of
// the test: a shorter one would capture a page still moving or a button not yet there.
class RedPacketGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartBoardForPictures();
        if (HasFatalFailure()) return;
    }
    // Gives null for a panel the manager does not hold; TapNamed() turns that into a test failure.
    PanelBase* Shown(PanelName name) {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(name);
        return it == panels.end() ? nullptr : it->second.Get();
    }
    void TapNamed(PanelBase* panel, std::string_view name) {
        ASSERT_NE(panel, nullptr);
        zp::Node* node = panel->skin()->Find(name);
        ASSERT_NE(node, nullptr) << name;
        Tap(node);
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(RedPacketGoldenTest, TheHudWithABalance) {
    DataManager::setCurrentMoney(12.34f);
    // The balance was set directly in the data, so the board is told to refresh its display before
    // the picture is taken.
    Board()->updateMoney();
    RunSeconds(0.5f);
    EXPECT_TRUE(Matches("board_money"));
}

TEST_F(RedPacketGoldenTest, TheRedPacketPages) {
    DataManager::setCurrentMoney(0.5f);
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_red_bag>();
    RunSeconds(3.5f);  // opened, and its way out shows
    EXPECT_TRUE(Matches("redbag_lock"));

    TapNamed(Shown(PanelName::Panel_red_bag), "Btn_Lock");
    RunSeconds(3.6f);  // the video has paid
    EXPECT_TRUE(Matches("redbag_open"));
    TapNamed(Shown(PanelName::Panel_red_bag), "Btn_open_close");
    RunSeconds(4.0f);  // closed, its interstitial gone, the fly-number arrived

    // The first dialog was closed above, so this opens the same panel afresh, this time on the
    // floating envelope's page.
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_red_bag>({.page = Panel_red_bag::INDEX_FLY});
    RunSeconds(4.0f);
    EXPECT_TRUE(Matches("redbag_fly"));
}

TEST_F(RedPacketGoldenTest, TheFirstRedPacketPages) {
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_red_bag_new>();
    RunSeconds(3.5f);
    EXPECT_TRUE(Matches("redbag_new_lock"));
    TapNamed(Shown(PanelName::Panel_red_bag_new), "Btn_Lock");
    RunSeconds(0.5f);
    EXPECT_TRUE(Matches("redbag_new_open"));
}

TEST_F(RedPacketGoldenTest, TheSmallWithdrawalDialogs) {
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_03>();
    RunSeconds(3.5f);
    EXPECT_TRUE(Matches("panel_03"));
    // The first dialog is closed and given a second to go, so that it does not appear in the
    // picture of the next one.
    TapNamed(Shown(PanelName::Panel_03), "Btn_0.3_close");
    RunSeconds(1);
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_03_tips>();
    RunSeconds(3.5f);
    EXPECT_TRUE(Matches("panel_03_tips"));
}

} // namespace
} // namespace gametest

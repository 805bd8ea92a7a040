// The withdraw screens against their golden pictures, reached as a player gets there: the
// withdraw screen before and after binding WeChat (the avatar and name from the local
// backend's WeChat), with a withdrawal's tip, and the progress-task screen.
#include "tests/game/GameFixture.h"

#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "economy/withdrawscreens/Panel_Withdraw.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/DesktopWeChat.h"
#include "platform/store/PlayerPrefs.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

#include <fstream>

namespace gametest {
namespace {

class WithdrawGoldenTest : public GameTest {
protected:
    void SetUp() override {
        // One WeChat user for every run, so that its name and avatar are the same each time.
        std::ofstream(folder.Path() / zp::sdk::DesktopWeChat::kUserFileName) << "0123456789abcdef0123456789abcdef\n";
        StartAfterTheBackend();
        if (HasFatalFailure()) return;
        Scene_Main::lesstixian = true;
        zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 3);
        zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 2);
        DataManager::setCurrentMoney(12.34f);
    }
    void TearDown() override {
        Scene_Main::lesstixian = false;
        GameTest::TearDown();
    }
    PanelBase* Shown(PanelName name) {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(name);
        return it == panels.end() ? nullptr : it->second.Get();
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(WithdrawGoldenTest, TheWithdrawScreenBeforeAndAfterBindingWeChat) {
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Withdraw>();
    RunSeconds(1.0f);
    EXPECT_TRUE(Matches("withdraw_unbound"));

    Tap(Shown(PanelName::Panel_Withdraw)->skin()->Find("Btn_WeChat"));
    ASSERT_TRUE(RunUntil([] { return WithdrawalData::openId && !WithdrawalData::openId->empty(); }, 5));
    RunSeconds(1.0f);  // the avatar has come
    Tap(Shown(PanelName::Panel_Withdraw)->skin()->Find("Btn_Withdraw"));
    RunSeconds(0.5f);  // its tip: the condition is not met yet
    EXPECT_TRUE(Matches("withdraw_bound"));
}

TEST_F(WithdrawGoldenTest, TheProgressScreen) {
    ProgressRewardManager::tixiandang = ThreeProgressTasks();
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Progress>();
    RunSeconds(1.0f);
    EXPECT_TRUE(Matches("withdraw_progress"));
}

} // namespace
} // namespace gametest

// The reward dialog's pages over the board against their golden pictures, each reached as a
// player gets there: a locked packet and its opened page, the rain's countdown, the rain
// with a tapped bag bursting, and the rain's result.
#include "tests/game/GameFixture.h"

#include "ads_analytics/RewardLocation.h"
#include "backend/HttpWithdrawal.h"
#include "economy/redrain/Panel_Red.h"
#include "economy/redrain/RainBag.h"
#include "platform/render/RenderSystem.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

class RedRainGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartBoardForPictures();
        if (HasFatalFailure()) return;
        DataManager::setCurrentMoney(12.5f);
    }
    Panel_Red* Dialog() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Red);
        return it == panels.end() ? nullptr : dynamic_cast<Panel_Red*>(it->second.Get());
    }
    void TapNamed(std::string_view name) {
        Panel_Red* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        zp::Node* node = dialog->skin()->Find(name);
        ASSERT_NE(node, nullptr) << name;
        Tap(node);
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(RedRainGoldenTest, TheLockedPacketAndItsOpenedPage) {
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Red>({.location = static_cast<int>(RewardLocation::rv_super_redpack)});
    RunSeconds(3.5f);  // opened, coins falling, its way out shown
    EXPECT_TRUE(Matches("redrain_lock"));
    TapNamed("Btn_lock_open");
    RunSeconds(3.6f);  // the video has paid
    EXPECT_TRUE(Matches("redrain_open"));
}

TEST_F(RedRainGoldenTest, TheRainFromCountdownToResult) {
    Tap(FindNode("Btn_Rain"));
    RunSeconds(1.5f);  // "2", its beat over
    EXPECT_TRUE(Matches("redrain_countdown"));

    RunSeconds(1.5f + 2.2f);  // the rain's third second
    Panel_Red* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    RainBag* rain = dialog->Page(Panel_Red::PAGE_RAIN)->GetComponent<RainBag>();
    ASSERT_NE(rain, nullptr);
    ASSERT_FALSE(rain->mCreates.empty());
    // The falling bag nearest the middle of the screen.
    zp::Node* tapped = nullptr;
    for (zp::Node* child : dialog->Page(Panel_Red::PAGE_RAIN)->Children()) {
        if (child->Name() != "rain_Item(Clone)" || !child->ActiveInHierarchy()) continue;
        if (!tapped || std::fabs(child->LocalPosition().y) < std::fabs(tapped->LocalPosition().y)) tapped = child;
    }
    ASSERT_NE(tapped, nullptr);
    Tap(tapped);
    RunSeconds(0.15f);
    EXPECT_TRUE(Matches("redrain_rain"));

    RunSeconds(11.0f);  // the result, its way out shown
    EXPECT_TRUE(Matches("redrain_result"));
}

} // namespace
} // namespace gametest

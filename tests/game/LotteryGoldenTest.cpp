// The lucky draw's two pages over the board, against their golden pictures, each reached as a
// player gets there: the luck page as it opens, the result page after the video has paid.
#include "tests/game/GameFixture.h"

#include "backend/HttpWithdrawal.h"
#include "platform/render/RenderSystem.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

class LotteryGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartBoardForPictures();
        if (HasFatalFailure()) return;
    }
    PanelBase* Shown() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Lottery);
        return it == panels.end() ? nullptr : it->second.Get();
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(LotteryGoldenTest, TheLuckPageAndTheResultPage) {
    DataManager::setCurrentMoney(0.5f);
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Lottery>({.isOpen = true});
    RunSeconds(1.0f);
    EXPECT_TRUE(Matches("lottery_luck"));

    PanelBase* dialog = Shown();
    ASSERT_NE(dialog, nullptr);
    Tap(dialog->skin()->Find("Btn_Red"));
    RunSeconds(3.6f);  // the video has paid
    EXPECT_TRUE(Matches("lottery_result"));
}

} // namespace
} // namespace gametest

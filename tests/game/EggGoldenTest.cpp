// The egg game's moments against their golden pictures, each reached as a player gets there:
// the eggs waiting, the chosen egg broken with its prize growing in, the result with the
// decoys, and the finished game offering another.
#include "tests/game/GameFixture.h"

#include "backend/HttpWithdrawal.h"
#include "economy/egg/Panel_Egg.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/AdMediationLocal.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

class EggGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartAfterTheBackend();
        if (HasFatalFailure()) return;
        zp::sdk::AdBehaviour quick;
        quick.interstitialSeconds = 0.5;
        game->Ads().ConfigureAll(quick);
        PlaceOnFloor(32, -200);
        PlaceOnFloor(8, 300);
        RunSeconds(1);
    }
    zp::Node* Part(std::string_view name) {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Egg);
        PanelBase* egg = it == panels.end() ? nullptr : it->second.Get();
        return egg && egg->skin() ? egg->skin()->Find(name) : nullptr;
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
};

TEST_F(EggGoldenTest, AGameFromTheEggsToTheNextOne) {
    DataManager::setCurrentMoney(0.5f);
    Board()->OnClick(FindNode("Btn_Egg"));
    RunSeconds(1.2f);
    EXPECT_TRUE(Matches("egg_ready"));

    // Rows are drawn from the run's source: the same decoys every time.
    Rt().GetRandom().Seed(21);
    Tap(Part("Btn_Egg_1"));
    RunSeconds(1.9f);  // broken, its prize half grown
    EXPECT_TRUE(Matches("egg_smash"));
    RunSeconds(3.8f);
    EXPECT_TRUE(Matches("egg_result"));

    Tap(Part("Btn_rv_close"));
    ASSERT_TRUE(RunUntil([&] { return Part("Btn_again") && Part("Btn_again")->ActiveInHierarchy(); }, 3));
    RunSeconds(0.5f);
    EXPECT_TRUE(Matches("egg_finished"));
}

} // namespace
} // namespace gametest

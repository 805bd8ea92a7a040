// What the bot taps on a dialog comes from its table: one entry per panel, the first button
// of the entry that is there is taken, and a panel without an entry is closed.
#include "tests/game/GameFixture.h"

#include "app/AutoPlayer.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"
#include "platform/core/Template.h"

#include <map>
#include <string>
#include <vector>

namespace gametest {
namespace {

// A panel the bot has no entry for; it wears the restart dialog's skin (a "Btn_Continue"
// above a "Btn_Close") and only notes the buttons pressed, closing on "Btn_Close".
class TappedPanel : public PanelBase {
public:
    static inline std::vector<std::string> taps;
    void OnInitSkinFront() override { SetMainSkinPath("Panel/Panel_Restart"); }
    void OnClick(zp::Node* node) override {
        taps.push_back(node->Name());
        if (node->Name() == "Btn_Close") Close();
    }
};

class BotPlansTest : public GameTest {
protected:
    void TearDown() override {
        if (game && m_bot) game->Ui().RemoveInputSource(m_bot.get());
        PanelRegistry::Unregister("Panel_SignIn");
        TappedPanel::taps.clear();
        GameTest::TearDown();
    }
    void StartBot() {
        m_bot = std::make_unique<zephyra::AutoPlayer>(7);
        game->Ui().AddInputSource(m_bot.get());
    }

private:
    std::unique_ptr<zephyra::AutoPlayer> m_bot;
};

TEST_F(BotPlansTest, EveryButtonOfAPlanIsOnItsPanelsSkin) {
    // A renamed button would quietly drop the bot to the next one of the entry.
    StartGame();
    for (const zephyra::PanelPlan& plan : zephyra::AutoPlayer::PanelPlans()) {
        const std::string name(PanelNameName(plan.panel));
        SCOPED_TRACE(name);
        zp::Node* skin = zp::Templates::Instantiate("Panel/" + name, nullptr);
        ASSERT_NE(skin, nullptr) << "the panel has a skin";
        ASSERT_FALSE(plan.taps.empty());
        for (const zephyra::PanelTap& tap : plan.taps) {
            // A copy made while the panel runs ("rain_Item(Clone)") is made from a node of the skin.
            std::string_view made = tap.button;
            if (made.ends_with("(Clone)")) made.remove_suffix(std::string_view("(Clone)").size());
            EXPECT_NE(skin->Find(made), nullptr) << tap.button;
            EXPECT_GT(tap.chance, 0) << tap.button << " could never be taken";
        }
        Rt().Destroy(skin);
    }
    Run(1);
}

TEST_F(BotPlansTest, APanelWithoutAnEntryIsClosed) {
    StartGame();
    ASSERT_EQ(&zephyra::AutoPlayer::PlanFor(PanelName::Panel_SignIn), &zephyra::AutoPlayer::PlanFor(PanelName::none))
        << "the sign-in panel has no entry of its own";
    PanelRegistry::Register<TappedPanel>("Panel_SignIn");
    StartBot();
    PanelMgr::GetInstance()->ShowPanel(PanelName::Panel_SignIn, {});
    ASSERT_TRUE(PanelMgr::GetInstance()->panels.contains(PanelName::Panel_SignIn));
    ASSERT_TRUE(RunUntil([] { return !PanelMgr::GetInstance()->panels.contains(PanelName::Panel_SignIn); }, 5))
        << "the bot closed it";
    EXPECT_EQ(TappedPanel::taps, std::vector<std::string>{"Btn_Close"}) << "not the continue button above it";
}

TEST_F(BotPlansTest, TheRewardGamesAreOpenedNowAndThenNotOverAndOver) {
    // A player opens a game from the board now and then; each button has its own gap.
    StartGame();
    std::map<PanelName, std::vector<float>> asked;
    const auto id = PanelMgr::GetInstance()->Requested.Add([&](PanelName panel, const std::vector<std::any>&) {
        asked[panel].push_back(Rt().Time().time);
    });
    StartBot();
    RunSeconds(600);
    PanelMgr::GetInstance()->Requested.Remove(id);
    const std::map<std::string_view, std::pair<PanelName, bool>> opens = {
        // button -> its panel, and whether ten minutes surely see it twice
        {"Btn_Rain", {PanelName::Panel_Red, true}},      {"Btn_Egg", {PanelName::Panel_Egg, true}},
        {"Btn_Phone", {PanelName::Panel_Phone, true}},   {"Btn_Setting", {PanelName::Panel_GameSite, false}},
        {"Btn_Sign", {PanelName::Panel_SignIn, false}},  {"Btn_FlyCart", {PanelName::Panel_SkyCart, false}},
    };
    for (const zephyra::BoardTap& tap : zephyra::AutoPlayer::BoardButtonPlans()) {
        if (tap.gap <= 0) continue;
        ASSERT_TRUE(opens.contains(tap.button)) << tap.button << ": which panel does it open?";
        const auto [panel, twice] = opens.at(tap.button);
        SCOPED_TRACE(std::string(tap.button));
        const std::vector<float>& times = asked[panel];
        if (twice) {
            EXPECT_GE(times.size(), 2u) << "opened more than once in ten minutes";
        }
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], tap.gap) << "opened again after " << times[i] - times[i - 1] << " s";
        }
    }
}

} // namespace
} // namespace gametest

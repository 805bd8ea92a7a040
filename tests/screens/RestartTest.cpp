// The offer to start over: its texts and events, the restart at once without a video, and
// closing without a new game.
#include "DialogsFixture.h"

#include "screens/Panel_Restart.h"

namespace {

using screenstest::DialogsTest;

constexpr PanelName kRestart = PanelName::Panel_Restart;

struct RestartTest : DialogsTest {
    void SetUp() override {
        DialogsTest::SetUp();
        DataManager::setScore(999999);
        DataManager::setMaxScoreField(1234567);
    }
};

TEST_F(RestartTest, OpeningShowsBothScoresShortened) {
    PanelBase* panel = Open(kRestart);
    ASSERT_NE(dynamic_cast<Panel_Restart*>(panel), nullptr);
    EXPECT_EQ(panel->_showStyle, PanelMgr::PanelShowStyle::Nomal);
    EXPECT_EQ(panel->_maskStyle, PanelMgr::PanelMaskSytle::TranslucenceNone);
    EXPECT_FLOAT_EQ(panel->_openDuration, 0.5f);

    EXPECT_EQ(TextOf(panel, "NowText"), "1,000K");
    EXPECT_EQ(TextOf(panel, "Max_Text"), "1M");
    EXPECT_TRUE(ActiveSelf(panel, "Image2"));
    EXPECT_EQ(EventNames(), std::vector<std::string>{"restart_dialog_show"});
}

TEST_F(RestartTest, ContinueStartsANewGameAtOnceWithoutAVideo) {
    zp::PlayerPrefs::SetInt("dijigeQQ", 4);
    PanelBase* panel = Open(kRestart);
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Continue");

    EXPECT_EQ(retries, 1);
    EXPECT_EQ(Registered(kRestart), nullptr);
    EXPECT_EQ(Events("restart_dialog_click_restart"), 1);
    EXPECT_EQ(Events("restart_dialog_rv_show"), 0);  // no video was ready
    // Only the result dialog resets the ball count and unlocks the board.
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", -1), 4);
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge);
    EXPECT_EQ(judgeLevelUps, 0);

    Press(panel, "Btn_Continue");
    rt->RunFrame();
    EXPECT_EQ(retries, 1);
}

TEST_F(RestartTest, CloseKeepsTheGame) {
    PanelBase* panel = Open(kRestart);
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Close");

    EXPECT_EQ(retries, 0);
    EXPECT_EQ(Registered(kRestart), nullptr);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"restart_dialog_show", "restart_dialog_click_close"}));
}

} // namespace

// The game-result dialog: the lose view the board opens after a lost game, the win view,
// the restart without a video, closing, and requests without (or with odd) arguments.
#include "DialogsFixture.h"

#include "screens/Panel_PassCheckpoint.h"

#include "platform/core/Log.h"

namespace {

using screenstest::DialogsTest;

constexpr PanelName kResult = PanelName::Panel_PassCheckpoint;

// Fixture for the result dialog: it fixes the score, best score and level before a test opens the
// panel, so the expected texts and event levels below are constants. A test that changes one of
// these values must change its expectations too.
struct PassCheckpointTest : DialogsTest {
    void SetUp() override {
        DialogsTest::SetUp();
        // The two scores round in opposite directions: 12345 shows as "12K" and 45678 as "46K", so
        // a formatter that merely cut off the thousands would give "45K" and fail.
        DataManager::setScore(12345);
        DataManager::setMaxScoreField(45678);
        // Reported with the dialog's events; the LevelOf checks expect this 3.
        DataManager::setLevel(3);
    }
};

TEST_F(PassCheckpointTest, LosingOpensTheLoseViewWithItsSoundEventAndFailureCount) {
    PanelBase* panel = Open(kResult, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false}));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dynamic_cast<Panel_PassCheckpoint*>(panel), nullptr);
    EXPECT_EQ(panel->_showStyle, PanelMgr::PanelShowStyle::Nomal);
    EXPECT_EQ(panel->_maskStyle, PanelMgr::PanelMaskSytle::TranslucenceNone);
    EXPECT_FLOAT_EQ(panel->_openDuration, 0.5f);
    EXPECT_EQ(panel->skin()->RectSize(), panel->M_Canvas()->RectSize());

    EXPECT_TRUE(ActiveSelf(panel, "Lose"));
    EXPECT_FALSE(ActiveSelf(panel, "Win"));
    EXPECT_EQ(TextOf(panel, "Lose_Now_Text"), "12K");
    EXPECT_EQ(TextOf(panel, "Lose_Data_Text"), "46K");
    EXPECT_TRUE(ActiveSelf(panel, "ImageBc"));  // cash features on by default

    // Sounds, events and user counters are checked in pairs, the expected one at 1 and the other
    // outcome's at 0, so an open that reported both outcomes would fail.
    EXPECT_EQ(Plays("05"), 1);
    EXPECT_EQ(Plays("03"), 0);
    EXPECT_EQ(Events("pass_fail_dialog_show"), 1);
    EXPECT_EQ(LevelOf("pass_fail_dialog_show"), 3);
    EXPECT_EQ(Events("pass_succeed_dialog_show"), 0);
    EXPECT_EQ(UserAdds("fail_time"), 1);
    EXPECT_EQ(UserAdds("grade_time"), 0);

    EXPECT_TRUE(config->isOpenCheckpoint);
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge);  // the board stays locked while it is open
}

TEST_F(PassCheckpointTest, LoseContinueRestartsAtOnceWithoutAVideo) {
    // A non-zero start value makes the reset visible. The later read defaults to -1, so a deleted
    // key would not pass for a stored 0.
    zp::PlayerPrefs::SetInt("dijigeQQ", 17);
    PanelBase* panel = Open(kResult, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false}));
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Lose_Continue");

    EXPECT_EQ(Events("pass_fail_dialog_click_restart"), 1);
    EXPECT_EQ(LevelOf("pass_fail_dialog_click_restart"), 3);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", -1), 0);
    EXPECT_EQ(Registered(kResult), nullptr);
    EXPECT_FALSE(config->isOpenCheckpoint);
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge);
    // Closing by any of the three buttons is expected to trigger this once, whether or not a new
    // game starts.
    EXPECT_EQ(judgeLevelUps, 1);

    // The closed dialog takes no further taps: still one new game.
    Press(panel, "Btn_Lose_Continue");
    // Runs a frame so that work the second tap might have put off would show in the counts.
    rt->RunFrame();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(judgeLevelUps, 1);
}

TEST_F(PassCheckpointTest, WinViewShowsItsOwnLabelsAndContinueOnlyCloses) {
    // Must come through the win view unchanged, since only the lose view's restart resets it.
    zp::PlayerPrefs::SetInt("dijigeQQ", 9);
    PanelBase* panel = Open(kResult, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = true}));
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(ActiveSelf(panel, "Win"));
    EXPECT_FALSE(ActiveSelf(panel, "Lose"));
    EXPECT_EQ(TextOf(panel, "Now_Text"), "12K");
    EXPECT_EQ(TextOf(panel, "Data_Text"), "46K");
    EXPECT_EQ(Plays("03"), 1);
    EXPECT_EQ(Plays("05"), 0);
    EXPECT_EQ(Events("pass_succeed_dialog_show"), 1);
    EXPECT_EQ(Events("pass_fail_dialog_show"), 0);
    EXPECT_EQ(UserAdds("grade_time"), 1);
    EXPECT_EQ(UserAdds("fail_time"), 0);

    // The restart button sits in the hidden lose view: a tap cannot reach it.
    Press(panel, "Btn_Lose_Continue");
    EXPECT_EQ(retries, 0);
    // Still registered, so the tap on the hidden button did not close the dialog either.
    EXPECT_NE(Registered(kResult), nullptr);

    Press(panel, "Btn_Continue");
    EXPECT_EQ(Events("pass_succeed_dialog_click_continue"), 1);
    EXPECT_EQ(LevelOf("pass_succeed_dialog_click_continue"), 3);
    EXPECT_EQ(Registered(kResult), nullptr);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", -1), 9);
    EXPECT_FALSE(config->isOpenCheckpoint);
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge);
    EXPECT_EQ(judgeLevelUps, 1);
}

// Leaves the lose view by the other way out: the flags are released as after a restart, but the
// stored 5 stays and no restart event is sent.
TEST_F(PassCheckpointTest, CloseButtonGivesTheBoardBackWithoutANewGame) {
    zp::PlayerPrefs::SetInt("dijigeQQ", 5);
    PanelBase* panel = Open(kResult, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false}));
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Close");

    EXPECT_EQ(Registered(kResult), nullptr);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", -1), 5);
    EXPECT_FALSE(config->isOpenCheckpoint);
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge);
    EXPECT_EQ(judgeLevelUps, 1);
    EXPECT_EQ(Events("pass_fail_dialog_click_restart"), 0);
}

TEST_F(PassCheckpointTest, WithoutArgumentsTheViewsKeepTheSkinAndTheOutcomeCountsAsALoss) {
    zp::LogCapture logs;
    PanelBase* panel = Open(kResult);
    ASSERT_NE(panel, nullptr);

    // The skin as packaged: lose view up, no scores filled in, no sound.
    EXPECT_TRUE(ActiveSelf(panel, "Lose"));
    EXPECT_FALSE(ActiveSelf(panel, "Win"));
    EXPECT_EQ(TextOf(panel, "Lose_Now_Text"), "0");
    EXPECT_EQ(TextOf(panel, "Now_Text"), "0");
    // Counts cannot be negative, so a sum of 0 means that neither sound played.
    EXPECT_EQ(Plays("03") + Plays("05"), 0);

    // The outcome is reported even though no view was filled in: a missing argument counts as a
    // loss here.
    EXPECT_EQ(Events("pass_fail_dialog_show"), 1);
    EXPECT_EQ(UserAdds("fail_time"), 1);
    EXPECT_TRUE(config->isOpenCheckpoint);
    // Leaving the argument out is a valid request, unlike passing one of the wrong type, which the
    // next test expects to be logged.
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 0);
}

TEST_F(PassCheckpointTest, AnArgumentThatIsNoFlagIsReportedAndTreatedAsNone) {
    zp::LogCapture logs;
    // The argument holds a string instead of the panel's own argument type. Its text "true" is not
    // read as a win: the loss event is still expected below.
    PanelBase* panel = Open(kResult, {std::any(std::string("true"))});
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "Panel_PassCheckpoint>>>>"));
    EXPECT_EQ(TextOf(panel, "Lose_Now_Text"), "0");
    EXPECT_EQ(Plays("05"), 0);
    EXPECT_EQ(Events("pass_fail_dialog_show"), 1);

}

TEST_F(PassCheckpointTest, ARequestWhileAnotherDialogIsOpenWaitsItsTurn) {
    PanelBase* levelUp = Open(PanelName::Panel_LevelUp);
    ASSERT_NE(levelUp, nullptr);
    // A null result here means the request is queued, not refused. The checkpoint flag stays down
    // until the dialog really shows.
    EXPECT_EQ(Open(kResult, PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false})), nullptr);
    EXPECT_FALSE(config->isOpenCheckpoint);

    Press(levelUp, "Btn_Close");
    // Open gave no pointer for the queued request, so the panel is looked up once closing the
    // first dialog has let it through.
    PanelBase* result = Registered(kResult);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(config->isOpenCheckpoint);
    // Shows that the arguments survived the wait: without them the text would still be the skin's
    // "0".
    EXPECT_EQ(TextOf(result, "Lose_Now_Text"), "12K");
}

} // namespace

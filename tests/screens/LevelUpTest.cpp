// The level-up dialog: the raise and what it reports, the two ways out, the held-back red
// packet, and the rule for the interstitial on closing.
#include "DialogsFixture.h"

#include "screens/Panel_LevelUp.h"

#include "platform/core/Log.h"

#include <set>

namespace {

using screenstest::DialogsTest;

// Shorthand for the panel that is opened, looked up and closed in this file.
constexpr PanelName kLevelUp = PanelName::Panel_LevelUp;

using LevelUpTest = DialogsTest;

// Opening alone does the work, with no button pressed: level 4 becomes 5, and the label, the user
// property, the attribution milestone and the native report all carry the new value.
TEST_F(LevelUpTest, OpeningRaisesTheLevelAndReportsIt) {
    DataManager::setLevel(4);
    PanelBase* panel = Open(kLevelUp);
    ASSERT_NE(dynamic_cast<Panel_LevelUp*>(panel), nullptr);
    EXPECT_EQ(panel->_showStyle, PanelMgr::PanelShowStyle::Nomal);
    EXPECT_EQ(panel->_maskStyle, PanelMgr::PanelMaskSytle::TranslucenceNone);
    EXPECT_FLOAT_EQ(panel->_openDuration, 0.5f);

    EXPECT_EQ(DataManager::getLevel(), 5);
    EXPECT_EQ(TextOf(panel, "LeveNumber"), "Lv.5");
    EXPECT_TRUE(config->isLevelShow);
    EXPECT_TRUE(ActiveSelf(panel, "ImageBc"));
    EXPECT_EQ(Plays("04"), 1);

    EXPECT_EQ(Events("grade_dialog_show"), 1);
    EXPECT_EQ(UserAdds("grade_number"), 1);
    EXPECT_EQ(analytics->UserProperty("high_jifen"), zp::sdk::PropertyValue(std::int32_t{5}));
    EXPECT_EQ(AttributionEvents(), (std::vector<std::string>{"Level_upgrade", "highlevel_over5"}));

    const auto reports = bridge->CallsTo("Day2Open");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].arguments, (std::vector<std::string>{"Levelup", "5"}));
}

TEST_F(LevelUpTest, OnlyTheFirstSevenLevelsAreReportedForAttribution) {
    for (int before = 0; before <= 9; ++before) {
        SCOPED_TRACE("level before " + std::to_string(before));
        DataManager::setLevel(before);
        // Calls accumulate in the recording service, so without this each round would also see the
        // events of the earlier ones.
        attribution->ClearCalls();
        PanelBase* panel = Open(kLevelUp);
        ASSERT_NE(panel, nullptr);
        const int after = before + 1;
        const std::string milestone = "highlevel_over" + std::to_string(after);
        std::vector<std::string> expected{"Level_upgrade"};
        // The milestone uses the level after the raise. Starting at 6 gives highlevel_over7, the
        // last one; starting at 7 sends Level_upgrade alone.
        if (after <= 7) expected.push_back(milestone);
        EXPECT_EQ(AttributionEvents(), expected);
        Press(panel, "Btn_Close");
        ASSERT_EQ(Registered(kLevelUp), nullptr);
    }
}

TEST_F(LevelUpTest, ContinueCountsResetsTheProgressAndRefreshesTheBoard) {
    DataManager::setLevel(2);
    DataManager::setExp(37);
    const int levelUpsBefore = DataManager::getLevelNum();
    // Starts as true so that only a listener that ran and saw the flag already cleared can make it
    // false. This pins the order: isLevelShow drops before showRedBag fires.
    bool levelShowAtRedBag = true;
    int redBags = 0;
    config->showRedBag.Add([&] {
        ++redBags;
        levelShowAtRedBag = config->isLevelShow;
    });
    PanelBase* panel = Open(kLevelUp);
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Continue");

    EXPECT_EQ(DataManager::getLevelNum(), levelUpsBefore + 1);
    EXPECT_EQ(Events("grade_dialog_click_continue"), 1);
    // The progress restarts at 1, not 0, whatever it was before.
    EXPECT_EQ(DataManager::getExp(), 1);
    // Opening raised the level from 2 to 3; the button must not raise it again. getLevelNum is a
    // separate count that moves when the dialog is left.
    EXPECT_EQ(DataManager::getLevel(), 3);
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(Registered(kLevelUp), nullptr);
    EXPECT_FALSE(config->isLevelShow);
    EXPECT_EQ(redBags, 1);
    EXPECT_FALSE(levelShowAtRedBag);  // the board may open its red packet now
    EXPECT_EQ(judgeLevelUps, 0);
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge);  // only the result dialog touches it
}

TEST_F(LevelUpTest, CloseCountsTooButSendsNoContinueEvent) {
    DataManager::setExp(12);
    const int levelUpsBefore = DataManager::getLevelNum();
    PanelBase* panel = Open(kLevelUp);
    ASSERT_NE(panel, nullptr);

    Press(panel, "Btn_Close");

    EXPECT_EQ(DataManager::getLevelNum(), levelUpsBefore + 1);
    EXPECT_EQ(Events("grade_dialog_click_continue"), 0);
    EXPECT_EQ(DataManager::getExp(), 1);
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(Registered(kLevelUp), nullptr);
    EXPECT_FALSE(config->isLevelShow);

    // Gone: a late tap changes nothing.
    Press(panel, "Btn_Continue");
    // No frame has run since the close, and Press still had to find the button. The second way out
    // must not count the same level-up twice.
    EXPECT_EQ(DataManager::getLevelNum(), levelUpsBefore + 1);
    EXPECT_EQ(levelUps, 1);
}

TEST_F(LevelUpTest, ASettingThatIsNoNumberClosesWithoutInterstitialAndSaysSo) {
    // Stored before opening, so that the dialog reads this value when it closes. An unusable
    // setting must not keep the player in the dialog.
    StoreConfig(true, std::string("abc"));
    zp::LogCapture logs;
    PanelBase* panel = Open(kLevelUp);
    ASSERT_NE(panel, nullptr);
    Press(panel, "Btn_Continue");
    EXPECT_EQ(Registered(kLevelUp), nullptr);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "upgrade_dialog_close_show_inter"));
}

TEST(LevelUpInterstitialTest, ShowsEveryNthLevelUpAsTheRemoteSettingSays) {
    // An empty or unset setting falls back to 4. Numbers lose their fraction and sign, so "2.9"
    // and "-2" both give 2 and "-0.5" gives 0, which means no interstitial. Surrounding blanks are
    // accepted, and "1e12" is capped at the largest int. Text that is not wholly a number gives no
    // value at all, which is kept apart from 0.
    const struct {
        std::optional<std::string> setting;
        std::optional<int> every;
        std::set<int> shownAt;  // among level-ups 1..12
    } cases[] = {
        {"3", 3, {3, 6, 9, 12}},
        {"", 4, {4, 8, 12}},
        {std::nullopt, 4, {4, 8, 12}},
        {"0", 0, {}},
        {"1", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"-2", 2, {2, 4, 6, 8, 10, 12}},
        {"2.9", 2, {2, 4, 6, 8, 10, 12}},
        {"-0.5", 0, {}},
        {" 5 ", 5, {5, 10}},
        {"1e12", 2147483647, {}},
        {"abc", std::nullopt, {}},
        {"3次", std::nullopt, {}},
        {"NaN", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const std::string label = c.setting ? "\"" + *c.setting + "\"" : "unset";
        EXPECT_EQ(Panel_LevelUp::InterstitialEvery(c.setting), c.every) << label;
        std::set<int> shown;
        for (int levelNum = 1; levelNum <= 12; ++levelNum) {
            // An interstitial is due when the count is a multiple of the interval: with 5,
            // level-ups 5 and 10 qualify among the twelve. An interval of 0 has to be handled
            // without dividing by it.
            if (Panel_LevelUp::ShowsInterstitial(c.setting, levelNum)) shown.insert(levelNum);
        }
        EXPECT_EQ(shown, c.shownAt) << label;
    }
}

} // namespace

// Points and feedback of merges, the red packet count, the level and score display.
#include "tests/game/GameFixture.h"
#include "tests/support/PanelRequests.h"

#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "backend/HttpDataManager.h"
#include "platform/sdk/NativeBridge.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

// Each test body starts with the game already running, so Board() and Hub() are used with no
// StartGame() call of their own.
class ScoringTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
};

// The argument is the value of the ball the merge makes, and the points are its power of two: 8 is
// 2^3 and pays 3, 1024 is 2^10 and pays 10. From 2048 on the cases pay a flat 100.
TEST_F(ScoringTest, MergeStartScoresTheNewValuesPower) {
    const std::pair<int, int> cases[] = {{4, 2}, {8, 3}, {16, 4}, {1024, 10}, {2048, 100}, {4096, 100}};
    for (const auto& [fen, points] : cases) {
        // Read again for each case, so one wrong award does not fail the cases after it.
        const int before = DataManager::getScore();
        Board()->QQMergaFront(fen);
        EXPECT_EQ(DataManager::getScore(), before + points) << fen;
    }
    // One play of the sound per merge, so this count must follow the number of cases above.
    EXPECT_EQ(Plays("02"), 6);
    // Plain digits match only while the total is small: the cases add 219 points, whereas
    // DisplayShowsLevelsAndScores expects 12345 to be shortened.
    EXPECT_EQ(Board()->m_Score->text, std::to_string(DataManager::getScore()));
}

// Counts are compared with the one taken at the start. The first merge adds one vibration; the
// second, with the hub's flag off, must leave the count at before + 1.
TEST_F(ScoringTest, MergesVibrateOnlyWhenVibrationIsOn) {
    const int before = static_cast<int>(zp::UiSystem::Of(Rt()).Vibrations().size());
    Board()->QQMergaFront(8);
    EXPECT_EQ(static_cast<int>(zp::UiSystem::Of(Rt()).Vibrations().size()), before + 1);
    Hub()->isVIbrate = false;
    Board()->QQMergaFront(8);
    EXPECT_EQ(static_cast<int>(zp::UiSystem::Of(Rt()).Vibrations().size()), before + 1);
}

// With a zero balance each finished merge makes the offer by itself, without counting towards a
// threshold: three merges give three events and three panel requests, while composite_ball_number
// and the stored SkyCartRed both stay 0.
TEST_F(ScoringTest, WithNoMoneyEveryMergeOffersTheFirstRedPacket) {
    testsupport::PanelRequests requests;
    for (int i = 0; i < 3; ++i) Board()->QQMergaDone();
    EXPECT_EQ(game->Analytics().EventsNamed("redpack_first_dialog_show"), 3);
    EXPECT_EQ(requests.Count(PanelName::Panel_red_bag_new), 3) << "asked for at each merge, built or not";
    ASSERT_NE(requests.Last<PanelName::Panel_red_bag_new>(), nullptr);
    EXPECT_EQ(requests.Last<PanelName::Panel_red_bag_new>()->page, 1) << "on its locked page";
    EXPECT_EQ(Board()->composite_ball_number, 0);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("SkyCartRed", 0), 0);
}

TEST_F(ScoringTest, WithMoneyEveryFifthMergeOffersARedPacket) {
    // Any balance above zero leaves the first red packet path, which the last expectation confirms
    // by finding none of its events.
    DataManager::setCurrentMoney(1.5f);
    std::vector<int> skyCart;
    Hub()->QQMergaSkyCart.Add([&](int n) { skyCart.push_back(n); });
    for (int i = 0; i < 4; ++i) Board()->QQMergaDone();
    EXPECT_EQ(Board()->composite_ball_number, 4);
    Board()->QQMergaDone();
    EXPECT_EQ(Board()->composite_ball_number, 0);
    // This count runs on through the fifth merge, while composite_ball_number goes 1, 2, 3, 4 and
    // back to 0.
    EXPECT_EQ(skyCart, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(game->Analytics().EventsNamed("redpack_first_dialog_show"), 0);
}

// Two entries match both the channel and the version code, with thresholds 7 and 3, and one
// differs by channel with threshold 2. A count of 2 after two merges rules out the 2, and the
// reset at the third rules out the 7.
TEST_F(ScoringTest, AChannelBuildTakesItsThresholdFromTheLastMatchingEntry) {
    zp::sdk::DesktopNativeBridge::Options native;
    native.values = {{"channel", "huawei"}, {"is_channel", "1"}, {"Code", "19"}};
    zp::sdk::NativeBridge::SetCurrent(std::make_shared<zp::sdk::DesktopNativeBridge>(native));
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    Channel other;
    other.channel = "oppo";
    other.version_code = 19;
    other.composite_ball_number = 2;
    Channel first = other;
    first.channel = "huawei";
    first.composite_ball_number = 7;
    Channel last = first;
    last.composite_ball_number = 3;
    info.app_channel = {other, first, last};
    HttpDataManager::saveConfig(info);
    DataManager::setCurrentMoney(1.5f);
    for (int i = 0; i < 2; ++i) Board()->QQMergaDone();
    EXPECT_EQ(Board()->composite_ball_number, 2);
    Board()->QQMergaDone();
    EXPECT_EQ(Board()->composite_ball_number, 0) << "every third merge offers a red packet";
    // The bridge is shared by the whole process, so the game's own one goes back in. A failed
    // EXPECT still reaches this line; an ASSERT added above could skip it.
    zp::sdk::NativeBridge::SetCurrent(game->NativeShared());
}

// The 512 sits between smaller values, so taking just the first or the last entry of the list
// would fail.
TEST_F(ScoringTest, TheLargestBallComesFromTheSavedList) {
    DataManager::setSphereInfo({{1, {0, 0}, 64}, {2, {0, 0}, 512}, {3, {0, 0}, 128}});
    Board()->QQMergaDone();
    EXPECT_EQ(DataManager::maxlevel(), 512);
}

// LevelUp() is expected to show the stored level 4 and the one after it, not to raise the level.
// The single addScore() is also the best score so far, so both labels read 12K.
TEST_F(ScoringTest, DisplayShowsLevelsAndScores) {
    DataManager::setLevel(4);
    DataManager::addScore(12345);
    Board()->LevelUp();
    Board()->SetInfo();
    EXPECT_EQ(Board()->m_LevelLeft->text, "4");
    EXPECT_EQ(Board()->m_LevelRight->text, "5");
    EXPECT_EQ(Board()->m_Score->text, "12K");
    EXPECT_EQ(Board()->m_MaxScore->text, "12K");
}

} // namespace
} // namespace gametest

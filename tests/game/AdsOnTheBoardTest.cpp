// What the board pays for with a rewarded video: the lose view's restart, the special balls
// once their charges are gone, the removal tool after its free use. The ad stand-in plays
// its videos headless; its controller grants or skips them.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "platform/physics/Collider2D.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

// Plays a real board headless and reads back what an ad leaves behind: open panels, scene flags,
// stored numbers and button labels. The ad tests follow one path: bring the board to the point
// where it asks for a video, check that nothing is handed out while the video runs, let it end,
// then check the result. Whether a video pays is set through Grant before it ends. Scene_Main's
// flags, DataManager and PlayerPrefs are reached statically, so the tests read the same state the
// board writes. The last two tests need no video and cover pointer input and the hint finger.
class AdsOnTheBoardTest : public GameTest {
protected:
    void SetUp() override {
        StartGame();
        RunSeconds(0.5f);  // every placement has loaded
    }
    // Runs until the stand-in's video (3 s by default) has ended and its reward reached the frame loop.
    void WatchVideo() { RunSeconds(3.6f); }

    void Lose() {
        LoseTheGame();
        RunSeconds(0.6f);
    }
    bool LoseViewOpen() { return PanelMgr::GetInstance()->panels.contains(PanelName::Panel_PassCheckpoint); }
    // Gives "(hidden)" both for a label that is switched off and for one that is not in the skin,
    // so a mistyped button name looks like a button without charges. VideoBadge likewise answers
    // false in both cases.
    std::string Count(const std::string& button) {
        zp::Node* label = Board()->skin()->FindChild("DownBoder/" + button + "/Num");
        return label && label->ActiveSelf() ? label->GetComponent<zp::Text>()->text : "(hidden)";
    }
    bool VideoBadge(const std::string& button) {
        zp::Node* badge = Board()->skin()->FindChild("DownBoder/" + button + "/Video");
        return badge && badge->ActiveSelf();
    }
};

TEST_F(AdsOnTheBoardTest, LoseViewRestartsAfterAGrantedVideo) {
    Lose();
    Tap(FindNode("Btn_Lose_Continue"));
    // These two checks must come before WatchVideo: they show that the tap alone starts the video
    // and leaves the lose view up.
    EXPECT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    EXPECT_TRUE(LoseViewOpen()) << "the restart waits for the reward";
    WatchVideo();
    EXPECT_FALSE(LoseViewOpen());
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge);
    EXPECT_EQ(DataManager::getScore(), 0);
    // The fallback of -1 tells a counter that was stored as 0 from one that was never written.
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", -1), 0);
    EXPECT_EQ(Ads().VideosRewarded(), 1);
    // Three more seconds give a loss carried over from the old board time to report itself; the
    // count must stay at the one event that Lose caused.
    RunSeconds(3);
    EXPECT_EQ(game->Analytics().EventsNamed("game_failed"), 1) << "a fresh game, not a lost one";
    EXPECT_NE(Board()->WaitingBall(), nullptr);
}

TEST_F(AdsOnTheBoardTest, LoseViewStaysOpenAfterASkippedVideo) {
    Grant(false);
    Lose();
    Tap(FindNode("Btn_Lose_Continue"));
    WatchVideo();
    EXPECT_TRUE(LoseViewOpen());
    // The flag stays up as long as the game is lost; the granted restart in the test above is what
    // clears it.
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge);
    EXPECT_EQ(Ads().VideosShown(), 1);
    EXPECT_EQ(Ads().VideosRewarded(), 0);
    // The player can try again.
    Grant(true);
    Tap(FindNode("Btn_Lose_Continue"));
    WatchVideo();
    EXPECT_FALSE(LoseViewOpen());
}

TEST_F(AdsOnTheBoardTest, LoseViewRestartsAtOnceWithoutAVideo) {
    // The loaded video goes to another caller; no other one fills.
    zp::sdk::AdBehaviour none;
    // A fill rate of 0 stops new videos from loading but leaves the one already loaded, so showing
    // that one to another caller empties the stock.
    none.fillRate = 0;
    Ads().ConfigureAll(none);
    AdManager::Instance()->showRewardAd([](const std::string&) {}, "其他");
    WatchVideo();
    // An assertion, since the rest means nothing unless the only loaded video has been used up.
    ASSERT_EQ(Ads().VideosShown(), 1);
    Lose();
    Tap(FindNode("Btn_Lose_Continue"));
    // Far shorter than a video, so a restart seen here cannot have waited for one.
    Run(2);
    EXPECT_FALSE(LoseViewOpen());
    EXPECT_EQ(Ads().VideosShown(), 1);
}

TEST_F(AdsOnTheBoardTest, SpecialBallsUseTheirChargesThenAVideoBringsBackThree) {
    ClassSphere* waiting = Board()->WaitingBall();
    ASSERT_NE(waiting, nullptr);
    // A known value, so that the check after the click can tell a kept value from a newly drawn
    // one.
    waiting->SetSphereNum(8);
    EXPECT_EQ(Count("Btn_universal"), "3");
    Board()->OnClick(FindNode("Btn_universal"));
    EXPECT_EQ(waiting->SphereType(), ClassSphere::Type::universal);
    EXPECT_EQ(waiting->SphereNum(), 8);
    EXPECT_EQ(Count("Btn_universal"), "2");
    EXPECT_EQ(game->Analytics().EventsNamed("universal_ball_click"), 1);

    // A waiting ball that is special already takes no second kind, and no charge goes.
    Board()->OnClick(FindNode("Btn_gravity"));
    EXPECT_EQ(waiting->SphereType(), ClassSphere::Type::universal);
    EXPECT_EQ(DataManager::getGravityNum(), 3);

    // Each call with false takes one charge, so three calls go from 3 to 0. They bypass the board,
    // which is why SetFunctionNum then hands the button its new count before the label and badge
    // are read.
    DataManager::setGravityNum(false);
    DataManager::setGravityNum(false);
    DataManager::setGravityNum(false);
    Board()->SetFunctionNum("Btn_gravity", DataManager::getGravityNum());
    EXPECT_EQ(Count("Btn_gravity"), "(hidden)");
    EXPECT_TRUE(VideoBadge("Btn_gravity"));
    Board()->OnClick(FindNode("Btn_gravity"));
    EXPECT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    WatchVideo();
    // The reward refills from 0 to the full 3, and the number takes the badge's place again.
    EXPECT_EQ(DataManager::getGravityNum(), 3);
    EXPECT_EQ(Count("Btn_gravity"), "3");
    EXPECT_FALSE(VideoBadge("Btn_gravity"));
}

TEST_F(AdsOnTheBoardTest, ASkippedVideoRestoresNoCharges) {
    Grant(false);
    for (int i = 0; i < 3; ++i) DataManager::setUniversalNum(false);
    Board()->OnClick(FindNode("Btn_universal"));
    WatchVideo();
    EXPECT_EQ(DataManager::getUniversalNum(), 0);
    EXPECT_TRUE(VideoBadge("Btn_universal"));
}

TEST_F(AdsOnTheBoardTest, RemovalToolIsFreeOnceThenPaidWithAVideo) {
    // A Ref rather than a plain pointer, because the ball is destroyed during the test and Get()
    // must then give null instead of a dangling address.
    zp::Ref<ClassSphere> target = PlaceOnFloor(16, 200);
    RunSeconds(0.5f);
    Board()->RemoveClassSphere();
    EXPECT_TRUE(Scene_Main::isRemoveClassSphere);
    EXPECT_TRUE(Board()->RemoveObjTips->ActiveSelf());
    EXPECT_EQ(Board()->RemoveObjTips->Child(0)->GetComponentInChildren<zp::Text>(true)->text, "请点击想要消除的水果");

    // The waiting ball cannot be taken out: the tool stays armed.
    Board()->WaitingBall()->RemoveObj();
    EXPECT_NE(Board()->WaitingBall(), nullptr);
    EXPECT_TRUE(Scene_Main::isRemoveClassSphere);

    // Kept to show that a ball taken out with the tool earns no points, unlike one that merges.
    const int score = DataManager::getScore();
    target->RemoveObj();
    Run(1);
    EXPECT_FALSE(target.Get());
    EXPECT_FALSE(Scene_Main::isRemoveClassSphere);
    // The stored number and the Retry_Num label move together: 0 once the free use is spent, 1
    // after the video has paid for another.
    EXPECT_EQ(zp::PlayerPrefs::GetInt("diyiciqingchu", -1), 0);
    EXPECT_EQ(Board()->Retry_Num->text, "0");
    EXPECT_EQ(DataManager::getScore(), score);
    RunSeconds(2.1f);
    EXPECT_FALSE(Board()->RemoveObjTips->ActiveSelf()) << "the tip goes after 2 s";

    // The next use asks for a video first.
    Board()->RemoveClassSphere();
    // Asking for the video does not arm the tool; only the reward does, so a ball tapped in
    // between is not removed.
    EXPECT_FALSE(Scene_Main::isRemoveClassSphere);
    EXPECT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    WatchVideo();
    EXPECT_TRUE(Scene_Main::isRemoveClassSphere);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("diyiciqingchu", -1), 1);
    EXPECT_EQ(Board()->Retry_Num->text, "1");
}

// The test above calls the board's and the ball's methods directly; this one taps their nodes, so
// it also fails when something covers them or the tap is not passed on.
TEST_F(AdsOnTheBoardTest, TheRemovalButtonAndATapOnABallWorkThroughThePointer) {
    zp::Ref<ClassSphere> target = PlaceOnFloor(32, -250);
    RunSeconds(0.5f);
    Tap(Board()->m_Retry.Get());
    EXPECT_TRUE(Scene_Main::isRemoveClassSphere);
    RunSeconds(0.4f);
    Tap(target->GetNode());
    Run(1);
    EXPECT_FALSE(target.Get());
}

TEST_F(AdsOnTheBoardTest, TheHintFingerSwingsUntilTheFirstDrop) {
    zp::Node* finger = Board()->Finger.Get();
    ASSERT_NE(finger, nullptr);
    EXPECT_TRUE(finger->ActiveSelf());
    // The finger must pass -242, then 242, then -242 again, each within 2.5 s. The third leg is
    // what proves a repeating swing, as a single sweep there and back would stop before it.
    EXPECT_TRUE(RunUntil([&] { return finger->LocalPosition().x < -242; }, 2.5f));
    EXPECT_TRUE(RunUntil([&] { return finger->LocalPosition().x > 242; }, 2.5f));
    EXPECT_TRUE(RunUntil([&] { return finger->LocalPosition().x < -242; }, 2.5f)) << "and again";
    DropAt(0);
    // Read after the drop and compared exactly a second later: a swing still running on the hidden
    // node would have changed x.
    const float x = finger->LocalPosition().x;
    EXPECT_FALSE(finger->ActiveSelf());
    RunSeconds(1);
    EXPECT_EQ(finger->LocalPosition().x, x) << "hidden and still";
}

} // namespace
} // namespace gametest

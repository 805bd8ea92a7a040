// The drop loop: dragging, the drop pace, the next ball, the failure sequence, restart and
// the network check.
#include "tests/game/GameFixture.h"

#include "board/StringAddUnit.h"

#include "platform/physics/Collider2D.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/ui/Text.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

class DropLoopTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
};

TEST_F(DropLoopTest, HoldingMovesTheWaitingBallAndReleasingDropsIt) {
    ClassSphere* waiting = Board()->WaitingBall();
    ASSERT_NE(waiting, nullptr);
    waiting->SetSphereNum(2);
    const zp::Vec3 target = Container()->TransformPoint({-200, 0, 0});
    const float startY = waiting->GetNode()->WorldPosition().y;
    // Held anywhere on the screen: the ball follows the pointer's x only.
    feed.queued.push_back({zp::PointerEvent::Type::Down, ScreenOf({target.x, 100, 0})});
    Run(2);
    EXPECT_NEAR(waiting->GetNode()->WorldPosition().x, target.x, 1.0f);
    EXPECT_FLOAT_EQ(waiting->GetNode()->WorldPosition().y, startY);
    EXPECT_EQ(Board()->WaitingBall(), waiting);

    feed.queued.push_back({zp::PointerEvent::Type::Up, ScreenOf({target.x, 100, 0})});
    Run(1);
    EXPECT_EQ(Board()->WaitingBall(), nullptr);
    EXPECT_EQ(waiting->GetNode()->Parent(), Container());
    EXPECT_TRUE(waiting->GetNode()->GetComponent<zp::CircleCollider2D>()->Enabled());
    EXPECT_FALSE(Board()->BorderDeath->ActiveSelf());
    const zp::Vec2 v = waiting->GetNode()->GetComponent<zp::Rigidbody2D>()->Velocity();
    EXPECT_FLOAT_EQ(v.y, -8.0f);
    EXPECT_EQ(v.x, 0.0f);
}

TEST_F(DropLoopTest, DropsKeepTheirPaceAndTheNextBallComesASecondLater) {
    DropAt(0);
    EXPECT_EQ(Balls().size(), 1u);
    const float dropped = Now();
    // 0.2 s later: the second release is ignored (and no ball waits anyway).
    RunSeconds(0.2f - 4.0f / 60);
    DropAt(100);
    EXPECT_EQ(Balls().size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return Board()->WaitingBall() != nullptr; }, 2));
    EXPECT_NEAR(Now() - dropped, 1.0f, 2.0f / 60);
    EXPECT_TRUE(Board()->BorderDeath->ActiveSelf());
    DropAt(100);
    EXPECT_EQ(Balls().size(), 2u);
}

TEST_F(DropLoopTest, LosingExplodesTheBoardBallByBallThenOpensTheLoseView) {
    const float values[] = {2, 4, 8, 16, 32};
    float x = -HalfWidth() + 60;
    for (float v : values) {
        PlaceOnFloor(v, x);
        x += 200;
    }
    RunSeconds(0.5f);
    DataManager::setScore(0);
    const int failedBefore = game->Analytics().EventsNamed("game_failed");

    // A ball at the death line ends the game.
    zp::Node* line = Board()->BorderDeath.Get();
    const zp::Vec3 local = Container()->InverseTransformPoint(line->WorldPosition());
    zp::Ref<ClassSphere> culprit = PlaceBall(2, -HalfWidth() + 60, local.y);
    Run(2);
    EXPECT_TRUE(!culprit.Get() || culprit->GetNode()->IsDestroying());
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge || !Board()->Boom.empty() || Board()->isOpenBoom);

    std::vector<float> explodedAt;
    std::size_t left = Balls().size();
    ASSERT_TRUE(RunUntil(
        [&] {
            const std::size_t now = Balls().size();
            if (now < left) explodedAt.push_back(Now());
            left = now;
            return now == 0;
        },
        5));
    ASSERT_EQ(explodedAt.size(), 5u);
    for (std::size_t i = 1; i < explodedAt.size(); ++i) EXPECT_NEAR(explodedAt[i] - explodedAt[i - 1], 0.2f + 1.0f / 60, 1.5f / 60);
    EXPECT_EQ(DataManager::getScore(), 1 + 2 + 3 + 4 + 5);
    RunSeconds(1);
    EXPECT_EQ(game->Analytics().EventsNamed("game_failed"), failedBefore + 1);
    EXPECT_TRUE(PanelMgr::GetInstance()->panels.contains(PanelName::Panel_PassCheckpoint));
    // The board stays blocked under the lose view, even though the last queued ball was
    // the one that touched the line.
    EXPECT_TRUE(Scene_Main::isOpenCreatMerge);
    // The labels show the stored scores in the score display's one form throughout.
    EXPECT_EQ(Board()->m_Score->text, "15");
    EXPECT_EQ(Board()->m_MaxScore->text, StringAddUnit::Numdispose(static_cast<float>(DataManager::getMaxScore())));
}

// Every step of a lost game and the lose view's close leave both labels showing the stored
// scores in one form: no jump between "49分" and "52", no stale best score.
TEST_F(DropLoopTest, ScoreLabelsShowTheStoredScoresInOneFormThroughALostGame) {
    DataManager::setScore(40);
    Board()->SetInfo();
    float x = -HalfWidth() + 60;
    for (float v : {64.0f, 128.0f, 256.0f}) {
        PlaceOnFloor(v, x);
        x += 300;
    }
    RunSeconds(0.5f);
    const zp::Vec3 line = Container()->InverseTransformPoint(Board()->BorderDeath->WorldPosition());
    PlaceBall(2, -HalfWidth() + 60, line.y);
    auto shown = [&] {
        const std::string score = StringAddUnit::Numdispose(static_cast<float>(DataManager::getScore()));
        const std::string best = StringAddUnit::Numdispose(static_cast<float>(DataManager::getMaxScore()));
        return Board()->m_Score->text == score && Board()->m_MaxScore->text == best;
    };
    for (int frame = 0; frame < 90; ++frame) {
        Run(1);
        ASSERT_TRUE(shown()) << "frame " << frame << ": " << Board()->m_Score->text << " / " << Board()->m_MaxScore->text;
    }
    ASSERT_TRUE(PanelMgr::GetInstance()->panels.contains(PanelName::Panel_PassCheckpoint));
    Tap(FindNode("Panel_PassCheckpoint")->Find("Btn_Close"));
    RunSeconds(1);
    EXPECT_TRUE(shown()) << Board()->m_Score->text << " / " << Board()->m_MaxScore->text;
    EXPECT_GT(DataManager::getMaxScore(), 40) << "the explosions beat the best score";
}

TEST_F(DropLoopTest, RestartClearsBoardAndScoreButKeepsTheWaitingBallAndTheBest) {
    PlaceOnFloor(8, 0);
    PlaceOnFloor(32, 300);
    DataManager::addScore(500);
    ClassSphere* waiting = Board()->WaitingBall();
    Hub()->RetryEvent.Invoke();
    Run(1);
    EXPECT_TRUE(Balls().empty());
    EXPECT_EQ(DataManager::getScore(), 0);
    EXPECT_EQ(DataManager::getMaxScore(), 500);
    EXPECT_TRUE(DataManager::getSphereInfo().empty());
    EXPECT_EQ(Board()->WaitingBall(), waiting);
    EXPECT_TRUE(Pool()->MergeEvents.empty());
    // The best score is passed only by a higher score.
    DataManager::addScore(503);
    EXPECT_EQ(DataManager::getMaxScore(), 503);
}

TEST_F(DropLoopTest, OfflineBlocksInputShowsTheOverlayAndRepeatsTheToast) {
    zp::sdk::NetworkMonitor::Force(false);
    RunSeconds(10.1f);
    EXPECT_TRUE(Board()->isNetwork);
    EXPECT_TRUE(Board()->m_NONetwork->ActiveSelf());
    ClassSphere* waiting = Board()->WaitingBall();
    DropAt(0);
    EXPECT_EQ(Board()->WaitingBall(), waiting);
    EXPECT_TRUE(Balls().empty());

    zp::sdk::NetworkMonitor::Force(true);
    RunSeconds(10);
    EXPECT_FALSE(Board()->isNetwork);
    EXPECT_FALSE(Board()->m_NONetwork->ActiveSelf());
    DropAt(0);
    EXPECT_EQ(Balls().size(), 1u);
}

} // namespace
} // namespace gametest


namespace gametest {
namespace {

TEST_F(DropLoopTest, ARestartWhileTheLastExplosionRunsGivesTheBoardBack) {
    PlaceOnFloor(8, 0);
    PlaceOnFloor(16, 300);
    RunSeconds(0.3f);
    Board()->isFailBoom();
    ASSERT_TRUE(RunUntil([&] { return PanelMgr::GetInstance()->panels.contains(PanelName::Panel_PassCheckpoint); }, 3));
    // At once, while the last ball's 0.2 s still runs; then the dialog goes, as after its
    // restart button.
    Hub()->RetryEvent.Invoke();
    Scene_Main::isOpenCreatMerge = false;  // as the closing dialog does
    PanelMgr::GetInstance()->HidePanel(PanelName::Panel_PassCheckpoint);
    RunSeconds(0.5f);
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge);
    DropAt(0);
    EXPECT_EQ(Balls().size(), 1u);
}

// A tap on a control is that control's: the waiting ball stays where it waits. Only a press
// that begins on the board aims and drops it.
TEST_F(DropLoopTest, TapsOnButtonsAndDialogsLeaveTheWaitingBallWaiting) {
    struct Control {
        const char* what;
        std::function<zp::Node*(DropLoopTest&)> target;
    };
    const Control taps[] = {
        {"the universal ball's button", [](DropLoopTest& t) { return t.FindNode("Btn_universal"); }},
        {"the removal tool", [](DropLoopTest& t) { return t.FindNode("Btn_Retry"); }},
        {"a ball, with the removal tool armed",
         [](DropLoopTest& t) {
             Scene_Main::isRemoveClassSphere = true;
             return t.PlaceOnFloor(64, 0)->GetNode();
         }},
        {"a dialog's close button",
         [](DropLoopTest& t) {
             PanelMgr::GetInstance()->ShowPanel(PanelName::Panel_Restart, {});
             t.RunSeconds(1);
             return t.FindNode("Panel_Restart")->Find("Btn_Close");
         }},
    };
    for (const Control& tap : taps) {
        SCOPED_TRACE(tap.what);
        ASSERT_TRUE(RunUntil([&] { return Board()->WaitingBall() != nullptr; }, 2));
        RunSeconds(0.5f);
        const std::size_t before = Balls().size();
        const zp::Ref<ClassSphere> waiting = Board()->WaitingBall();
        const zp::Vec3 hangs = waiting->GetNode()->WorldPosition();
        zp::Node* node = tap.target(*this);
        ASSERT_NE(node, nullptr);
        Tap(node);
        RunSeconds(0.5f);
        EXPECT_EQ(Board()->WaitingBall(), waiting.Get()) << "the tap dropped the waiting ball";
        EXPECT_NEAR(waiting->GetNode()->WorldPosition().x, hangs.x, 0.5f) << "the tap moved the waiting ball";
        EXPECT_LE(Balls().size(), before) << "nothing was dropped";
        Scene_Main::isRemoveClassSphere = false;
    }
    // The universal ball waits to be aimed: a press on the board takes it there and drops it.
    ASSERT_EQ(Board()->WaitingBall()->SphereType(), ClassSphere::Type::universal);
    const zp::Ref<ClassSphere> special = Board()->WaitingBall();
    DropAt(-200);
    EXPECT_EQ(special->GetNode()->Parent(), Container());
    EXPECT_NEAR(Container()->InverseTransformPoint(special->GetNode()->WorldPosition()).x, -200, 30);
}

// Quitting while a dropped ball still falls through the death line: the next start puts it
// back there and the line waits the second a drop gets, so no game is lost on opening.
class QuitAfterDropTest : public DropLoopTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitAfterDropTest, LosesNoGameOnTheNextStart) {
    ASSERT_TRUE(RunUntil([&] { return Board()->WaitingBall() != nullptr; }, 2));
    RunSeconds(0.5f);
    DropAt(0);
    Run(GetParam() - 1);
    ASSERT_EQ(Balls().size(), 1u);
    zp::Node* ball = Balls().front()->GetNode();
    ASSERT_GT(ball->WorldPosition().y + ball->RectSize().y * 0.5f, Board()->BorderDeath->WorldPosition().y)
        << "the test quits while the ball still reaches the line";
    StopGame(true);
    StartGame();
    RunSeconds(3);
    EXPECT_EQ(game->Analytics().EventsNamed("game_failed"), 0) << "the restored ball ended the game";
    EXPECT_EQ(Balls().size(), 1u) << "the restored board stays";
    EXPECT_TRUE(Board()->BorderDeath->ActiveSelf()) << "the line counts again after its second";
}

INSTANTIATE_TEST_SUITE_P(FramesAfterTheDrop, QuitAfterDropTest, ::testing::Values(4, 10, 16));

} // namespace
} // namespace gametest

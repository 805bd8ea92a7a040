// The hub's utilities: the update decision, the support mail, the launch counter; and the
// pace of the next ball when a restart comes between a drop and its next ball.
#include "tests/game/GameFixture.h"

#include "backend/HttpDataManager.h"
#include "economy/WithdrawalData.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/sdk/OperatingSystem.h"

namespace gametest {
namespace {

class HubTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
};

TEST_F(HubTest, UpdateDecisionComparesTheOwnVersionCodeWithTheRecord) {
    // The build's own version code is 19.
    EXPECT_EQ(Hub()->isUpdate(), 2) << "the fallback record asks for nothing";
    struct Case {
        const char* latest;
        const char* force;
        int decision;
    } cases[] = {{"20", "10", 1}, {"20", "19", 3}, {"19", "0", 2}, {"18", "25", 3}, {"abc", "x", 2}, {"", "", 2}};
    for (const Case& c : cases) {
        UpdateConfig record;
        record.latest_version = c.latest;
        record.force_version = c.force;
        HttpDataManager::saveUpdateConfig(record);
        EXPECT_EQ(Hub()->isUpdate(), c.decision) << c.latest << " / " << c.force;
    }
    // Without a version code from the native layer the update is forced.
    HttpDataManager::saveUpdateConfig(UpdateConfig{"20", "10", "", "", ""});
    game->Native().SetFailing("getNativeValue", true);
    EXPECT_EQ(Hub()->isUpdate(), 3);
}

TEST_F(HubTest, SupportMailCarriesProductVersionDeviceAndUser) {
    zp::OperatingSystem::ClearCalls();
    Hub()->OpenGmail();
    const auto calls = zp::OperatingSystem::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "OpenMail");
    EXPECT_EQ(calls[0].url.rfind("mailto:", 0), 0u);
    // The device's identifier and the backend user of the guest login.
    ASSERT_GT(WithdrawalData::GetUserId(), 0);
    const std::string subject =
        "?subject=Zephyra-1.0.19-" + WithdrawalData::GerDevicId() + "-" + std::to_string(WithdrawalData::GetUserId());
    EXPECT_NE(calls[0].url.find(subject), std::string::npos) << calls[0].url;
}

TEST_F(HubTest, LaunchCounterAndRewardCounter) {
    // The launch itself counted: this is the first one.
    EXPECT_TRUE(Hub()->m_First());
    Hub()->SetFirst();
    EXPECT_FALSE(Hub()->m_First());
    Hub()->SetRVNUM(Hub()->RVNUM() + 3);
    EXPECT_EQ(Hub()->RVNUM(), 3);
}

TEST_F(HubTest, ARestartBetweenADropAndItsNextBallStillFeedsOneBallASecondAfterTheLatestDrop) {
    DropAt(0);
    RunSeconds(0.4f);
    // The restart hands out a ball at once; dropping it restarts the wait for the next one.
    Hub()->RetryEvent.Invoke();
    ASSERT_NE(Board()->WaitingBall(), nullptr);
    DropAt(0);
    const float dropped = Now();
    RunSeconds(0.8f);
    EXPECT_EQ(Board()->WaitingBall(), nullptr) << "the first drop's wait is gone";
    EXPECT_FALSE(Board()->BorderDeath->ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return Board()->WaitingBall() != nullptr; }, 1));
    EXPECT_NEAR(Now() - dropped, 1.0f, 2.0f / 60);
    EXPECT_TRUE(Board()->BorderDeath->ActiveSelf());
}

TEST_F(HubTest, TheWaitingBallStaysOverTheContainer) {
    ClassSphere* waiting = Board()->WaitingBall();
    ASSERT_NE(waiting, nullptr);
    // A press on the board dragged to the very edge of the screen, beyond the wall.
    const zp::Vec3 middle = Container()->WorldPosition();
    feed.queued.push_back({zp::PointerEvent::Type::Down, ScreenOf(middle)});
    Run(1);
    feed.queued.push_back({zp::PointerEvent::Type::Move, {0, 300}});
    Run(2);
    const zp::Vec3 local = Container()->InverseTransformPoint(waiting->GetNode()->WorldPosition());
    EXPECT_NEAR(local.x, -HalfWidth() + waiting->GetNode()->RectSize().x * 0.5f, 1.0f);
    feed.queued.push_back({zp::PointerEvent::Type::Up, {0, 300}});
    RunSeconds(3);
    for (ClassSphere* ball : Balls()) {
        const zp::Vec3 p = Container()->InverseTransformPoint(ball->GetNode()->WorldPosition());
        EXPECT_GE(p.x, -HalfWidth());
    }
}

} // namespace
} // namespace gametest

// The gravity ball: heavy enough to sink through the pile, yet the balls it pushes move aside
// or up a little; none is shot over the death line or out of the container.
#include "tests/game/GameFixture.h"

#include "platform/core/Random.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

class GravityBallTest : public GameTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { StartGame(true, static_cast<std::uint64_t>(GetParam())); }

    // Drops the waiting ball at x and waits for the next one.
    void DropAndWait(float x) {
        DropAt(x);
        RunUntil([&] { return Board()->WaitingBall() != nullptr; }, 2);
        RunSeconds(0.2f);
    }
};

TEST_P(GravityBallTest, DroppedOnAFewBallsItPushesThemAsideAndLosesNoGame) {
    zp::Random random(static_cast<std::uint64_t>(GetParam()) * 7919u);
    const float span = HalfWidth() - 60;
    for (int i = 0; i < 11; ++i) DropAndWait(random.Range(-span, span));
    RunSeconds(1);
    const int lostBefore = game->Analytics().EventsNamed("game_failed");
    ASSERT_EQ(lostBefore, 0) << "eleven drops alone lose no game";

    // Where the pile is highest: the gravity ball lands on it.
    float target = 0, top = -1e9f;
    for (ClassSphere* ball : Balls()) {
        const zp::Vec2 at = ball->GetNode()->AnchoredPosition();
        if (at.y > top) {
            top = at.y;
            target = std::clamp(at.x, -span, span);
        }
    }
    Board()->OnClick(FindNode("Btn_gravity"));
    ASSERT_EQ(Board()->WaitingBall()->SphereType(), ClassSphere::Type::gravity);
    DropAt(target);

    // Each ball may rise a little above where it stood; none flies.
    std::map<const ClassSphere*, float> lowest;
    float fastestUp = 0;
    const float deathY = Container()->InverseTransformPoint(Board()->BorderDeath->WorldPosition()).y;
    float highestRise = 0;
    for (int frame = 0; frame < 6 * 60; ++frame) {
        Run(1);
        for (ClassSphere* ball : Balls()) {
            if (ball->SphereType() == ClassSphere::Type::gravity) continue;
            const float y = ball->GetNode()->AnchoredPosition().y;
            auto [it, fresh] = lowest.emplace(ball, y);
            if (!fresh) it->second = std::min(it->second, y);
            highestRise = std::max(highestRise, y - it->second);
            fastestUp = std::max(fastestUp, ball->GetNode()->GetComponent<zp::Rigidbody2D>()->Velocity().y);
            ASSERT_LT(y, deathY) << "a pushed ball reached the death line at frame " << frame;
        }
    }
    EXPECT_EQ(game->Analytics().EventsNamed("game_failed"), 0) << "the push lost the game";
    EXPECT_LT(highestRise, 250) << "a pushed ball flew up";
    EXPECT_LT(fastestUp, 6) << "a pushed ball was shot up (m/s)";
    for (ClassSphere* ball : Balls()) EXPECT_NE(ball->SphereType(), ClassSphere::Type::gravity) << "it reached the floor";
}

INSTANTIATE_TEST_SUITE_P(Seeds, GravityBallTest, ::testing::Range(1, 6));

// The container is closed: walls, floor and a lid far above the drop point, all solid, so a
// ball however fast (whatever shot it) comes back into play instead of leaving the board.
class ClosedContainerTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
};

TEST_F(ClosedContainerTest, NoBallLeavesTheContainerWhateverItsSpeed) {
    struct Shot {
        float x;
        zp::Vec2 velocity;  // m/s
    };
    const Shot shots[] = {{0, {8, 100}}, {-300, {-5, 120}}, {0, {0, 80}}, {420, {60, 60}}, {0, {-120, 5}}, {300, {40, -90}}};
    // As in the second after a drop, when the death line is off and nothing stops a ball
    // that flies up.
    Board()->BorderDeath->SetActive(false);
    const float half = HalfWidth();
    for (const Shot& shot : shots) {
        SCOPED_TRACE("shot from x " + std::to_string(shot.x));
        zp::Ref<ClassSphere> ball = PlaceBall(16, shot.x, Floor() + 300);
        ball->GetNode()->GetComponent<zp::Rigidbody2D>()->SetVelocity(shot.velocity);
        for (int frame = 0; frame < 8 * 60 && ball; ++frame) {
            Run(1);
            Board()->BorderDeath->SetActive(false);
            if (!ball) break;
            const zp::Vec3 p = Container()->InverseTransformPoint(ball->GetNode()->WorldPosition());
            ASSERT_GE(p.x, -half - 2) << "frame " << frame;
            ASSERT_LE(p.x, half + 2) << "frame " << frame;
            ASSERT_GE(p.y, Floor() - 2) << "frame " << frame;
        }
        if (ball) Rt().Destroy(ball->GetNode());
        Run(1);
    }
    EXPECT_EQ(game->Stats()->escaped, 0);
}

} // namespace
} // namespace gametest

// The ball: its value table, special kinds, creation stamps and the start window.
#include "tests/game/GameFixture.h"

#include "platform/physics/Collider2D.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

// Checks the numbers a ball takes from its value, and the rules that choose the value of the next
// waiting ball. Row holds the expected table line for one value, and the first tests place balls
// and compare their node, collider, body and label with it. The later ones go through the hub,
// which draws a start index by weight, looks up the window of four values for the current
// levelScore and makes the waiting ball. Tests that need a board call StartGame themselves, as the
// pure draw test does without one.
struct Row {
    int value;
    float diameter;
    float radius;
    float mass;
    float gravity;
};

class BallTest : public GameTest {};

TEST_F(BallTest, EveryValueTakesItsRowOfTheTable) {
    StartGame();
    // The rows follow a pattern that helps when editing them: the radius is half the diameter less
    // one (78 / 2 - 1 = 38), the mass grows by 2 a row, and the gravity by 3/11, so the eleventh
    // row has 1 + 30/11 = 3.727273.
    const Row rows[] = {{2, 78, 38, 5, 1.0f},          {4, 116, 57, 7, 1.272727f},   {8, 162, 80, 9, 1.545455f},
                        {16, 178, 88, 11, 1.818182f},  {32, 226, 112, 13, 2.090909f}, {64, 272, 135, 15, 2.363636f},
                        {128, 296, 147, 17, 2.636364f}, {256, 378, 188, 19, 2.909091f}, {512, 456, 227, 21, 3.181818f},
                        {1024, 546, 272, 23, 3.454545f}, {2048, 602, 300, 25, 3.727273f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        ClassSphere* ball = PlaceBall(row.value, 0, 0);
        ASSERT_NE(ball, nullptr);
        zp::Node* node = ball->GetNode();
        EXPECT_EQ(node->SizeDelta(), (zp::Vec2{row.diameter, row.diameter}));
        EXPECT_FLOAT_EQ(node->GetComponent<zp::CircleCollider2D>()->Radius(), row.radius);
        auto* body = node->GetComponent<zp::Rigidbody2D>();
        EXPECT_FLOAT_EQ(body->Mass(), row.mass);
        // The expected gravities are rounded to six decimals, hence a tolerance instead of the
        // float comparison used for radius and mass.
        EXPECT_NEAR(body->GravityScale(), row.gravity, 1e-5);
        EXPECT_EQ(ball->m_InfoNum->text, std::to_string(row.value));
        EXPECT_EQ(node->Name(), "Sphere_" + std::to_string(row.value));
        EXPECT_EQ(ball->m_Image->Sprite(), ball->SphereSprite[ClassSphere::TableIndex(static_cast<float>(row.value))]);
        // The next ball is placed at the same point, so this one has to go first.
        Rt().Destroy(node);
    }
}

TEST_F(BallTest, ValuesOutsideTheTableUseTheNearestRowAndNeverHang) {
    StartGame();
    struct Case {
        double value;
        float diameter;
        // The label shows the value as it was given, even where the size comes from another row: 6
        // lies midway between 4 and 8, takes the 116 of the 4, and still reads "6".
        const char* label;
    } cases[] = {{4096, 602, "4096"}, {6, 116, "6"}, {0, 78, "0"}, {-8, 78, "-8"}, {2.5, 78, "2.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ClassSphere* ball = PlaceBall(c.value, 0, 0);
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->GetNode()->SizeDelta().x, c.diameter);
        EXPECT_EQ(ball->m_InfoNum->text, c.label);
        Rt().Destroy(ball->GetNode());
    }
    Run(5);
}

TEST_F(BallTest, SpecialKindsKeepTheValueAndShowNoNumber) {
    StartGame();
    ClassSphere* gravity = PlaceBall(4, 0, 0);
    gravity->SetSphereType(ClassSphere::Type::gravity);
    EXPECT_EQ(gravity->GetNode()->SizeDelta(), (zp::Vec2{160, 160}));
    // Here the radius is the full half of 160, without the one unit that the numbered balls leave
    // off.
    EXPECT_FLOAT_EQ(gravity->GetNode()->GetComponent<zp::CircleCollider2D>()->Radius(), 80);
    EXPECT_FLOAT_EQ(gravity->GetNode()->GetComponent<zp::Rigidbody2D>()->Mass(), 100000);
    EXPECT_FALSE(gravity->m_InfoNum->GetNode()->ActiveSelf());
    EXPECT_EQ(gravity->m_Image->Sprite(), "gravity");
    // The value survives under the hidden label.
    EXPECT_EQ(gravity->SphereNum(), 4);
    EXPECT_TRUE(gravity->m_Gravity->IsPlaying());

    ClassSphere* universal = PlaceBall(16, 200, 0);
    universal->SetSphereType(ClassSphere::Type::universal);
    EXPECT_EQ(universal->GetNode()->SizeDelta(), (zp::Vec2{148, 148}));
    // A value set on a special ball changes neither label nor size.
    universal->SetSphereNum(64);
    EXPECT_EQ(universal->GetNode()->SizeDelta(), (zp::Vec2{148, 148}));
    // The label still holds the text from before the change of kind, so 64 was not written to it.
    EXPECT_EQ(universal->m_InfoNum->text, "16");
}

TEST_F(BallTest, StampsCountFromOneAndEveryValueCountsInTheBallCounter) {
    StartGame();
    // The waiting ball made when the board opened is the first ball of the run.
    ClassSphere* waiting = Board()->WaitingBall();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->id, 1);
    // Read after the board has made its own first ball, so that only the two balls placed below
    // are counted. Both have the value 8: a repeated value counts again.
    const int before = zp::PlayerPrefs::GetInt("dijigeQQ", 0);
    EXPECT_EQ(PlaceBall(8, 0, 0)->id, 2);
    EXPECT_EQ(PlaceBall(8, 200, 0)->id, 3);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("dijigeQQ", 0), before + 2);
}

TEST_F(BallTest, WeightedDrawBoundaries) {
    const std::array<int, 4> rates{40, 30, 20, 10};
    for (int a = 1; a <= 100; ++a) {
        // The running sums are 40, 70, 90 and 100, and a draw must lie strictly below its sum, so
        // 40 already gives index 1. A draw of 100 is below none of them and falls back to 0. That
        // makes 1 to 39 plus 100, exactly 40 draws, for index 0, and the weights come out even.
        const int expected = a < 40 ? 0 : a < 70 ? 1 : a < 90 ? 2 : a < 100 ? 3 : 0;
        EXPECT_EQ(Config::PickIndex(rates, a), expected) << "draw " << a;
    }
}

TEST_F(BallTest, WaitingBallsFollowTheWeightsAndTheStartWindow) {
    StartGame();
    std::array<int, 4> seen{};
    const std::array<int, 4> window = Hub()->m_GetStartIndex();
    EXPECT_EQ(window, (std::array<int, 4>{2, 4, 8, 16}));
    // With 4000 draws the tolerance of 0.03 is 120 draws either way, so the rarest index may come
    // up 280 to 520 times.
    for (int i = 0; i < 4000; ++i) ++seen[static_cast<std::size_t>(Hub()->getResult(Hub()->m_StartRange, 100))];
    EXPECT_NEAR(seen[0] / 4000.0, 0.40, 0.03);
    EXPECT_NEAR(seen[1] / 4000.0, 0.30, 0.03);
    EXPECT_NEAR(seen[2] / 4000.0, 0.20, 0.03);
    EXPECT_NEAR(seen[3] / 4000.0, 0.10, 0.03);

    // A levelScore of 3 still gives the window of a new game; 4 and 5 each move it up by one
    // doubling.
    const std::pair<int, std::array<int, 4>> windows[] = {
        {3, {2, 4, 8, 16}}, {4, {4, 8, 16, 32}}, {5, {8, 16, 32, 64}}};
    for (const auto& [levelScore, expected] : windows) {
        DataManager::setLevelScore(levelScore);
        EXPECT_EQ(Hub()->m_GetStartIndex(), expected) << "levelScore " << levelScore;
    }
}

TEST_F(BallTest, MakingTheWaitingBallKeepsOneThatWaitsAndSpecialKeepsItsValue) {
    StartGame();
    ClassSphere* waiting = Board()->WaitingBall();
    ASSERT_NE(waiting, nullptr);
    waiting->SetSphereNum(16);
    // With a ball already waiting the call must change nothing: the same object stays, and its 16
    // is not drawn anew.
    Hub()->CreateDefute();
    EXPECT_EQ(Board()->WaitingBall(), waiting);
    EXPECT_EQ(waiting->SphereNum(), 16);
    // The collider is off while the ball waits.
    EXPECT_FALSE(waiting->GetNode()->GetComponent<zp::CircleCollider2D>()->Enabled());

    // The special kind is put on the ball that waits instead of replacing it, so pointers to that
    // ball stay good.
    Hub()->CreateTypeSphere(ClassSphere::Type::universal);
    EXPECT_EQ(Board()->WaitingBall(), waiting);
    EXPECT_EQ(waiting->SphereType(), ClassSphere::Type::universal);
    EXPECT_EQ(waiting->SphereNum(), 16);
}

} // namespace
} // namespace gametest

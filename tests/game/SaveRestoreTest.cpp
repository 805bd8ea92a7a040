// The board survives the app: saving on quit, the save file's text, restoring on the next start.
#include "tests/game/GameFixture.h"

#include "platform/store/FileIO.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

class SaveRestoreTest : public GameTest {};

std::string FirstLine(const std::filesystem::path& file) {
    const auto lines = zp::ReadLines(file);
    return lines && !lines->empty() ? lines->front() : std::string();
}

TEST_F(SaveRestoreTest, SavingWritesTheBallsOfTheContainerInChildOrder) {
    StartGame();
    // Balls held where they are, so the saved places are exact.
    ClassSphere* a = Hub()->CreateSphere(Container(), 8, {12.5f, -430}, ClassSphere::Type::nomal);
    ClassSphere* b = Hub()->CreateSphere(Container(), 64, {-96.25f, -512}, ClassSphere::Type::nomal);
    a->id = -3;
    b->id = 7;
    Hub()->Save();
    const std::string line = FirstLine(folder / "Config.txt");
    EXPECT_NE(line.find(R"("listSphereInfo":[{"id":-3,"pos":[12.5,-430.0],"num":8.0},{"id":7,"pos":[-96.25,-512.0],"num":64.0}])"),
              std::string::npos)
        << line;

    // An empty board saves an empty list; the waiting ball is never saved.
    for (ClassSphere* ball : Balls()) Rt().Destroy(ball->GetNode());
    Run(1);
    Hub()->Save();
    EXPECT_NE(FirstLine(folder / "Config.txt").find(R"("listSphereInfo":[])"), std::string::npos);
}

TEST_F(SaveRestoreTest, RestoredBallsComeBackWithNegatedStampsAndFall) {
    StartGame(false);
    DataManager::setSphereInfo({{5, {-300, -200}, 8}, {9, {-100, -200}, 16}, {-5, {100, -200}, 32}, {0, {300, -200}, 4}});
    game->OpenBoard();
    Run(2);
    std::vector<int> ids;
    std::vector<float> values;
    for (ClassSphere* ball : Balls()) {
        ids.push_back(ball->id);
        values.push_back(ball->SphereNum());
    }
    EXPECT_EQ(ids, (std::vector<int>{-5, -9, 5, -3}));
    EXPECT_EQ(values, (std::vector<float>{8, 16, 32, 4}));
    const float y = Balls().front()->GetNode()->AnchoredPosition().y;
    RunSeconds(0.5f);
    EXPECT_LT(Balls().front()->GetNode()->AnchoredPosition().y, y - 10);
    // Balls made from now on are newer than every restored one.
    EXPECT_GT(Board()->WaitingBall()->id, 0);
}

TEST_F(SaveRestoreTest, QuittingAndStartingAgainShowsTheSameBoard) {
    StartGame();
    PlaceOnFloor(8, -300);
    PlaceOnFloor(64, 0);
    ClassSphere* universal = PlaceOnFloor(16, 300);
    universal->SetSphereType(ClassSphere::Type::universal);
    RunSeconds(1);
    const std::vector<float> before = Values();
    StopGame(true);

    StartGame();
    EXPECT_EQ(Values(), before);
    for (ClassSphere* ball : Balls()) EXPECT_EQ(ball->SphereType(), ClassSphere::Type::nomal);
}

TEST_F(SaveRestoreTest, GoingToTheBackgroundSavesTheBoard) {
    StartGame();
    PlaceOnFloor(32, 0);
    RunSeconds(0.5f);
    EXPECT_TRUE(DataManager::getSphereInfo().empty());
    Rt().NotifyApplicationPause(true);
    ASSERT_EQ(DataManager::getSphereInfo().size(), 1u);
    EXPECT_EQ(DataManager::getSphereInfo()[0].num, 32);
}

TEST_F(SaveRestoreTest, FirstLaunchOpensAnEmptyBoardWithAFreshRecord) {
    StartGame();
    EXPECT_TRUE(Balls().empty());
    EXPECT_NE(Board()->WaitingBall(), nullptr);
    const ClassPlayerInfo record = DataManager::getInfo();
    EXPECT_EQ(record.level, 1);
    EXPECT_TRUE(record.listSphereInfo.empty());
}

} // namespace
} // namespace gametest

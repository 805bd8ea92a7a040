// The board survives the app: saving on quit, the save file's text, restoring on the next start;
// and it survives a kill: every write of the record holds the score and the board of its frame,
// once per frame at the most, on the disk at once on the moments that ask for it.
#include "tests/game/GameFixture.h"

#include "platform/json/JsonRecord.h"
#include "platform/store/FileIO.h"
#include "state/DataManager.h"

#include <map>

namespace gametest {
namespace {

class SaveRestoreTest : public GameTest {};

std::string FirstLine(const std::filesystem::path& file) {
    const auto lines = zp::ReadLines(file);
    return lines && !lines->empty() ? lines->front() : std::string();
}

ClassPlayerInfo RecordIn(const std::filesystem::path& file) {
    ClassPlayerInfo record;
    const std::string line = FirstLine(file);
    EXPECT_TRUE(zp::json::FromJsonText(line, record)) << line;
    return record;
}

std::vector<double> SortedValues(const ClassPlayerInfo& record) {
    std::vector<double> values;
    for (const SphereInfo& ball : record.listSphereInfo) values.push_back(ball.num);
    std::sort(values.begin(), values.end());
    return values;
}

// The files a kill would leave behind at this point: the save and the preference store with
// its journal, as they are on disk between two frames.
class KilledFiles {
public:
    explicit KilledFiles(const std::filesystem::path& folder) : m_folder(folder) {
        for (const char* name : kNames) {
            if (std::filesystem::exists(folder / name)) m_files[name] = zp::test::ReadRaw(folder / name);
        }
    }
    // Puts them back in place of whatever came after.
    void Restore() const {
        for (const char* name : kNames) {
            std::filesystem::remove(m_folder / name);
            if (const auto it = m_files.find(name); it != m_files.end()) zp::test::WriteRaw(m_folder / name, it->second);
        }
    }

private:
    static constexpr const char* kNames[] = {"Config.txt", "prefs.db", "prefs.db-wal", "prefs.db-shm"};
    std::filesystem::path m_folder;
    std::map<std::string, std::string> m_files;
};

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

// Two 8s merge into a 16 next to a 32. The record the merge writes holds the new score with the
// board of that frame; a kill then brings that board back with that score, so the merge is
// neither lost nor paid twice.
TEST_F(SaveRestoreTest, AMergeWritesItsScoreWithTheBoardOfItsFrameAndAKillKeepsBoth) {
    StartGame();
    Merges& merges = WatchMerges();
    PlaceOnFloor(32, 300);
    PlaceOnFloor(8, 0);
    PlaceBall(8, 0, Floor() + 81 + 162 + 30);
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));

    const int score = DataManager::getScore();
    ASSERT_GT(score, 0);
    const ClassPlayerInfo record = RecordIn(folder / "Config.txt");
    EXPECT_EQ(record.score, score);
    EXPECT_EQ(SortedValues(record), (std::vector<double>{16, 32})) << FirstLine(folder / "Config.txt");

    const KilledFiles killed(folder.Path());
    StopGame(false);
    killed.Restore();
    StartGame();
    EXPECT_EQ(Values(), (std::vector<float>{16, 32}));
    EXPECT_EQ(DataManager::getScore(), score);
    EXPECT_EQ(DataManager::getMaxMaxScore(), score);
}

TEST_F(SaveRestoreTest, StoredStateIsWrittenOncePerFrameAtMostAndOnlyWhenItChanged) {
    StartGame();
    Merges& merges = WatchMerges();
    const zp::PreferenceStore& store = game->Store();
    Run(30);
    PlaceOnFloor(8, 0);
    PlaceBall(8, 0, Floor() + 81 + 162 + 30);
    const zp::PreferenceStore::Counters start = store.GetCounters();
    int frames = 0;
    int frameOfTheMerge = -1;
    while (merges.fronts.empty() && frames < 180) {
        const zp::PreferenceStore::Counters before = store.GetCounters();
        Run(1);
        ++frames;
        const zp::PreferenceStore::Counters after = store.GetCounters();
        ASSERT_LE(after.commits - before.commits, 1u) << "frame " << frames;
        ASSERT_LE(after.filesWritten - before.filesWritten, 1u) << "frame " << frames;
        if (!merges.fronts.empty()) {
            frameOfTheMerge = frames;
            // The merge's counters, points and record went out together.
            EXPECT_EQ(after.commits - before.commits, 1u);
            EXPECT_EQ(after.filesWritten - before.filesWritten, 1u);
        }
    }
    ASSERT_GT(frameOfTheMerge, 0);
    const zp::PreferenceStore::Counters end = store.GetCounters();
    EXPECT_LT(end.commits - start.commits, static_cast<std::uint64_t>(frames) / 2) << "frames without changes commit nothing";
    EXPECT_EQ(end.durableCommits, start.durableCommits) << "play does not wait for the disk";
}

TEST_F(SaveRestoreTest, BackgroundQuitAndMoneyGoToTheDiskAtOnce) {
    StartGame();
    const zp::PreferenceStore& store = game->Store();
    PlaceOnFloor(32, 0);
    RunSeconds(0.5f);
    auto durable = [&] { return store.GetCounters().durableCommits; };

    std::uint64_t before = durable();
    Rt().NotifyApplicationPause(true);
    EXPECT_EQ(durable(), before + 1);
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(SortedValues(RecordIn(folder / "Config.txt")), std::vector<double>{32});
    Rt().NotifyApplicationPause(false);

    before = durable();
    DataManager::addMoney(0.5f);
    EXPECT_EQ(durable(), before + 1);
    EXPECT_FALSE(store.HasPendingChanges());

    PlaceOnFloor(64, 300);
    RunSeconds(0.5f);
    EXPECT_EQ(durable(), before + 1);
    game->Quit();
    EXPECT_EQ(durable(), before + 2);
    EXPECT_EQ(SortedValues(RecordIn(folder / "Config.txt")), (std::vector<double>{32, 64}));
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

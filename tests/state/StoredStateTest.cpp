// How the player's stored state reaches the disk while a frame loop runs: what a frame changes
// is read back at once, written in one commit at its end (the record, with the board of that
// moment, together with the preferences), made durable on the moments that ask for it, and
// never left half-written by a killed process.
#include "state/DataManager.h"

#include "platform/json/JsonRecord.h"
#include "platform/store/DataFolder.h"
#include "platform/store/FileIO.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using state_test::StateFixture;
using zp::PlayerPrefs;
using zp::PreferenceStore;
using zp::test::ReadRaw;
using zp::test::WriteRaw;

// A value as another reader of the database sees it: committed, or -1.
double Committed(const std::filesystem::path& db, const std::string& key) {
    sqlite3* raw = nullptr;
    double value = -1;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_double(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
    return value;
}

std::optional<ClassPlayerInfo> Parse(const std::string& text) {
    ClassPlayerInfo record;
    const std::string line = text.substr(0, text.find('\n'));
    if (line.empty() || !zp::json::FromJsonText(line, record)) return std::nullopt;
    return record;
}

std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos || name.find(".tmp-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

class StoredStateTest : public StateFixture {
protected:
    ~StoredStateTest() override { DataManager::setBoardSnapshot({}); }

    // As the game runs: the store batches, the frame's end flushes.
    void RunLikeTheGame() {
        store.SetCommitMode(PreferenceStore::CommitMode::Batched);
        DataManager::getInfo();  // a launch reads the record (a fresh one is written)
    }
    std::filesystem::path SaveFile() const { return folder / "Config.txt"; }
    std::filesystem::path Db() const { return folder / "prefs.db"; }
    ClassPlayerInfo OnDisk() const {
        const std::optional<ClassPlayerInfo> record = Parse(ReadRaw(SaveFile()));
        EXPECT_TRUE(record.has_value()) << ReadRaw(SaveFile());
        return record.value_or(ClassPlayerInfo{});
    }
    std::vector<double> Values(const std::vector<SphereInfo>& balls) const {
        std::vector<double> values;
        for (const SphereInfo& ball : balls) values.push_back(ball.num);
        return values;
    }
};

TEST_F(StoredStateTest, AFramesChangesAreReadAtOnceAndWrittenInOneCommitAtItsEnd) {
    RunLikeTheGame();
    const std::string fileBefore = ReadRaw(SaveFile());
    const PreferenceStore::Counters before = store.GetCounters();

    // What a merge stores, and a level-up besides.
    PlayerPrefs::SetInt("dijigeQQ", PlayerPrefs::GetInt("dijigeQQ", 0) + 1);
    DataManager::compositeBall();
    DataManager::addScore(4);
    DataManager::addScore(5);
    DataManager::addLevel(1);
    EXPECT_EQ(DataManager::getScore(), 9);
    EXPECT_EQ(DataManager::getMaxScore(), 9);
    EXPECT_EQ(DataManager::getMaxMaxScore(), 9);
    EXPECT_EQ(DataManager::getLevel(), 2);
    EXPECT_EQ(DataManager::getCompositeBall(), 1);
    // Nothing has reached the disk yet.
    EXPECT_EQ(ReadRaw(SaveFile()), fileBefore);
    EXPECT_EQ(Committed(Db(), DataManager::KEY_MAX_SCORE), -1);
    EXPECT_EQ(store.GetCounters().commits, before.commits);

    DataManager::flush();
    const PreferenceStore::Counters after = store.GetCounters();
    EXPECT_EQ(after.commits, before.commits + 1);
    EXPECT_EQ(after.filesWritten, before.filesWritten + 1);
    EXPECT_EQ(after.durableCommits, before.durableCommits) << "an ordinary frame does not wait for the disk";
    const ClassPlayerInfo record = OnDisk();
    EXPECT_EQ(record.score, 9);
    EXPECT_EQ(record.maxScore, 9);
    EXPECT_EQ(record.level, 2);
    EXPECT_EQ(Committed(Db(), DataManager::KEY_MAX_SCORE), 9);
    EXPECT_EQ(Committed(Db(), DataManager::KEY_COMPOSITE_COUNT), 1);
    // The file and the preferences are of one commit: the store holds the text it wrote.
    EXPECT_EQ(store.CommittedFile("Config.txt"), ReadRaw(SaveFile()));

    // A frame that changes nothing writes nothing.
    DataManager::flush();
    DataManager::getScore();
    DataManager::flush();
    EXPECT_EQ(store.GetCounters().commits, after.commits);
    EXPECT_EQ(store.GetCounters().filesWritten, after.filesWritten);
}

TEST_F(StoredStateTest, EveryWriteOfTheRecordCarriesTheBoardOfThatMoment) {
    RunLikeTheGame();
    std::optional<std::vector<SphereInfo>> board = std::vector<SphereInfo>{{1, {0, -500}, 8}, {2, {90, -500}, 8}};
    DataManager::setBoardSnapshot([&] { return board; });

    // Two 8s merge into a 16; the record is written at the end of that frame, with the 16.
    DataManager::addScore(4);
    board = std::vector<SphereInfo>{{2, {90, -480.5}, 16}};
    DataManager::flush();
    ClassPlayerInfo record = OnDisk();
    EXPECT_EQ(record.score, 4);
    ASSERT_EQ(record.listSphereInfo.size(), 1u);
    EXPECT_EQ(record.listSphereInfo[0].id, 2);
    EXPECT_EQ(record.listSphereInfo[0].pos, (std::vector<double>{90, -480.5}));
    EXPECT_EQ(record.listSphereInfo[0].num, 16);
    EXPECT_EQ(Values(DataManager::getSphereInfo()), std::vector<double>{16}) << "memory is what was written";

    // The board moving on alone writes nothing; the next change takes the board as it is then.
    board = std::vector<SphereInfo>{{2, {90, -500}, 16}, {3, {0, -300}, 4}};
    DataManager::flush();
    EXPECT_EQ(Values(OnDisk().listSphereInfo), std::vector<double>{16});
    DataManager::setExp(1);
    DataManager::flush();
    EXPECT_EQ(Values(OnDisk().listSphereInfo), (std::vector<double>{16, 4}));

    // No board to show (not set up yet, torn down): the list stays as it was.
    board.reset();
    DataManager::addScore(2);
    DataManager::flush();
    record = OnDisk();
    EXPECT_EQ(record.score, 6);
    EXPECT_EQ(Values(record.listSphereInfo), (std::vector<double>{16, 4}));

    // A list the caller sets is the list of that moment (a restart empties the board while its
    // balls are still being destroyed; a save gives the balls with their places).
    board = std::vector<SphereInfo>{{2, {90, -500}, 16}};
    DataManager::setScore(0);
    DataManager::setSphereInfo({});
    DataManager::flush();
    record = OnDisk();
    EXPECT_EQ(record.score, 0);
    EXPECT_TRUE(record.listSphereInfo.empty());
}

TEST_F(StoredStateTest, MoneyIsOnTheDiskAtOnceWithTheMomentItBelongsTo) {
    RunLikeTheGame();
    struct Case {
        const char* name;
        std::function<void()> store;
        float balance;
    };
    const Case cases[] = {
        {"credit", [] { DataManager::addMoney(0.3f); }, 0.3f},
        {"login restores the backend balance", [] { DataManager::setCurrentMoney(5.5f); }, 5.5f},
        {"withdrawal", [] { DataManager::UpdateCurrentMoney(-0.3f); }, 5.2f},
    };
    int score = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataManager::addScore(3);  // the frame's other changes go with it
        score += 3;
        const PreferenceStore::Counters before = store.GetCounters();
        c.store();
        EXPECT_EQ(store.GetCounters().durableCommits, before.durableCommits + 1);
        EXPECT_FALSE(store.HasPendingChanges());
        EXPECT_FLOAT_EQ(static_cast<float>(Committed(Db(), DataManager::KEY_MONEY)), c.balance);
        EXPECT_EQ(OnDisk().score, score);
    }
    // Other counters wait for the frame's end, and it does not wait for the disk.
    const PreferenceStore::Counters before = store.GetCounters();
    DataManager::addRedBagOpen();
    EXPECT_TRUE(store.HasPendingChanges());
    DataManager::flush();
    EXPECT_EQ(store.GetCounters().durableCommits, before.durableCommits);
    EXPECT_EQ(Committed(Db(), DataManager::KEY_RED_BAG_OPEN), 1);
}

TEST_F(StoredStateTest, TheRecordIsReadOnceAndFollowsTheDataFolder) {
    RunLikeTheGame();
    DataManager::setScore(5);  // not flushed yet

    // Another folder: the pending record goes to its own folder first.
    zp::test::TempFolder other;
    zp::DataFolder::SetCurrent(other.Path());
    EXPECT_EQ(DataManager::getScore(), 0);
    EXPECT_EQ(OnDisk().score, 5);
    DataManager::setScore(9);
    zp::DataFolder::SetCurrent(folder.Path());
    EXPECT_EQ(DataManager::getScore(), 5);
    const std::optional<ClassPlayerInfo> there = Parse(ReadRaw(other / "Config.txt"));
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->score, 9);

    // A file put in place while the game runs is not seen: memory is the truth until the next
    // launch reads the file.
    WriteRaw(SaveFile(), R"({"level":4,"exp":0,"maxScore":57,"levelScore":0,"score":57,"maxLevel":0,"listSphereInfo":[]})");
    EXPECT_EQ(DataManager::getScore(), 5);
    DataManager::reload();
    EXPECT_EQ(DataManager::getScore(), 57);
    EXPECT_EQ(DataManager::getLevel(), 4);
}

TEST_F(StoredStateTest, ALaunchSweepsTheTemporaryFileOfASaveThatWasCutShort) {
    WriteRaw(SaveFile(), R"({"level":1,"exp":0,"maxScore":8,"levelScore":0,"score":8,"maxLevel":0,"listSphereInfo":[]})");
    WriteRaw(folder / ".Config.txt.tmp-Ab12Cd", R"({"level":1,"exp":0,"maxSc)");
    DataManager::reload();
    EXPECT_EQ(DataManager::getScore(), 8);
    EXPECT_TRUE(Leftovers(folder.Path()).empty());
}

// The child plays "moments": each one stores a counter in the preferences, the same number as
// the score, and a board of (number % 25) balls each carrying the number, then ends its frame
// (every seventh one durably). Killed at a random point, the files must hold one moment whole:
// the preference and the score agree, and the balls are the board of that score.
[[noreturn]] void PlayMoments(const std::filesystem::path& folder) {
    zp::Log::SetConsoleEnabled(false);
    zp::DataFolder::SetCurrent(folder);
    PreferenceStore store;
    if (store.Open(folder / "prefs.db").status != PreferenceStore::Status::Opened) _exit(3);
    zp::ScopedPlayerPrefs bound(store);
    store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    DataManager::reload();
    int moment = DataManager::getScore();
    if (PlayerPrefs::GetInt("moment", 0) != moment) _exit(5);  // the start saw two moments
    DataManager::setBoardSnapshot([&moment]() -> std::optional<std::vector<SphereInfo>> {
        std::vector<SphereInfo> balls;
        for (int i = 0; i < moment % 25; ++i) balls.push_back({i, {i * 10.0, -500.0}, static_cast<double>(moment)});
        return balls;
    });
    for (;;) {
        ++moment;
        PlayerPrefs::SetInt("moment", moment);
        PlayerPrefs::SetString("padding", std::string(static_cast<std::size_t>(moment % 700), 'p'));
        DataManager::setScore(moment);
        DataManager::flush(moment % 7 == 0);
    }
}

TEST(StoredStateKillTest, AKillAtAnyPointLeavesOneMomentWholeOnDisk) {
    zp::test::TempFolder folder;
    std::mt19937 random(20260501);
    std::uniform_int_distribution<int> wait(1000, 20000);
    int restored = 0;
    int lastMoment = 0;
    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) PlayMoments(folder.Path());
        ::usleep(static_cast<useconds_t>(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);

        // The next start: the store opens (bringing the file up to its last commit if the kill
        // fell between the two) and the record is read.
        zp::LogCapture quiet;
        PreferenceStore store;
        const PreferenceStore::OpenResult opened = store.Open(folder / "prefs.db");
        ASSERT_EQ(opened.status, PreferenceStore::Status::Opened) << opened.message;
        restored += static_cast<int>(opened.restoredFiles.size());
        if (!std::filesystem::exists(folder / "Config.txt")) {
            // Killed before its first save: nothing of a moment may be there either.
            EXPECT_EQ(store.GetInt("moment", 0), 0);
            EXPECT_EQ(store.CommittedFile("Config.txt"), std::nullopt);
            continue;
        }
        const std::string text = ReadRaw(folder / "Config.txt");
        const std::optional<ClassPlayerInfo> record = Parse(text);
        ASSERT_TRUE(record.has_value()) << text;
        EXPECT_EQ(store.CommittedFile("Config.txt"), text);
        EXPECT_EQ(store.GetInt("moment", 0), record->score) << "the preferences and the record are of two moments";
        EXPECT_EQ(static_cast<int>(record->listSphereInfo.size()), record->score % 25);
        for (const SphereInfo& ball : record->listSphereInfo) ASSERT_EQ(ball.num, record->score) << text;
        EXPECT_GE(record->score, lastMoment) << "a committed moment was lost";
        lastMoment = record->score;
        zp::SweepTemporaryFiles(folder.Path());
        EXPECT_TRUE(Leftovers(folder.Path()).empty());
    }
    EXPECT_GT(lastMoment, 25) << "the child hardly ran";
    // How often the kill fell between the commit and the file, for the curious.
    RecordProperty("files_restored", restored);
}

} // namespace

// The saved player record in "Config.txt": its exact text, reading and writing it through the
// record operations, and what happens to missing, empty and damaged files. The record is read
// from the file when a launch first needs it; DataManager::reload() stands for the next launch
// where a test puts a file in place of the one the game wrote.
#include "state/DataManager.h"
#include "state/IOperate.h"

#include "platform/store/DataFolder.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using state_test::StateFixture;
using zp::test::ReadRaw;
using zp::test::WriteRaw;

// Must stay in step with Example(), since the test compares the two byte for byte. Whole-valued
// ball numbers keep their ".0" while the integer fields have none, and 12.5 and -96.25 are exact
// in binary, so no rounding can alter the text.
constexpr const char* kExample =
    R"({"level":1,"exp":0,"maxScore":120,"levelScore":0,"score":57,"maxLevel":64,"listSphereInfo":[)"
    R"({"id":-3,"pos":[12.5,-430.0],"num":8.0},{"id":7,"pos":[-96.25,-512.0],"num":64.0}]})";
// What a record nobody has played with looks like on disk: level starts at 1, everything else at
// zero or empty. It also pins that no newline follows the closing brace.
constexpr const char* kFresh =
    R"({"level":1,"exp":0,"maxScore":0,"levelScore":0,"score":0,"maxLevel":0,"listSphereInfo":[]})";

class SaveFileTest : public StateFixture {
protected:
    std::filesystem::path SaveFile() const { return folder / "Config.txt"; }

    // Scans the folder anew on each call, so a test can count backups as they appear. Directory
    // iteration has no defined order, hence the sort.
    std::vector<std::filesystem::path> Backups() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            if (entry.path().filename().string().starts_with("Config.txt.damaged-")) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    // Leaves level, exp and levelScore at their defaults, which kExample expects to be 1, 0 and 0.
    static ClassPlayerInfo Example() {
        ClassPlayerInfo record;
        record.maxScore = 120;
        record.score = 57;
        record.maxLevel = 64;
        record.listSphereInfo = {SphereInfo{-3, {12.5, -430.0}, 8.0}, SphereInfo{7, {-96.25, -512.0}, 64.0}};
        return record;
    }
};

// No flush() is needed before reading the file: unlike StoredStateTest, this suite does not switch
// the store to batched commits, so a save is on disk when the call returns.
TEST_F(SaveFileTest, RecordIsWrittenAsTheDocumentedCompactLine) {
    DataManager::saveInfo(Example());
    EXPECT_EQ(ReadRaw(SaveFile()), kExample);

    const ClassPlayerInfo back = DataManager::getInfo();
    EXPECT_EQ(back.score, 57);
    EXPECT_EQ(back.maxLevel, 64);
    // ASSERT stops the test on a shorter list, before the indexing below could run past its end.
    ASSERT_EQ(back.listSphereInfo.size(), 2u);
    EXPECT_EQ(back.listSphereInfo[1].id, 7);
    EXPECT_EQ(back.listSphereInfo[1].pos, (std::vector<double>{-96.25, -512.0}));
    EXPECT_EQ(back.listSphereInfo[0].num, 8.0);
    EXPECT_TRUE(Backups().empty());
}

TEST_F(SaveFileTest, MissingFileGivesAFreshRecordThatIsWritten) {
    // Has to come before getInfo(), because merely reading the record creates the file.
    ASSERT_FALSE(IOperate::Instance().isExistsFile("Config.txt"));
    const ClassPlayerInfo record = DataManager::getInfo();
    EXPECT_EQ(record.level, 1);
    EXPECT_TRUE(record.listSphereInfo.empty());
    EXPECT_EQ(ReadRaw(SaveFile()), kFresh);
    EXPECT_TRUE(IOperate::Instance().isExistsFile("Config.txt"));
}

TEST_F(SaveFileTest, EmptyFileOrEmptyFirstLineGivesAFreshRecordWithoutBackup) {
    // In the third content the first line holds nothing but a carriage return and counts as empty;
    // the level 9 on the second line must not be picked up.
    for (const char* content : {"", "\n", "\r\n{\"level\":9}"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(content)));
        WriteRaw(SaveFile(), content);
        DataManager::reload();
        // This getter triggers the read after reload(), and with it the rewrite that the next line
        // checks.
        EXPECT_EQ(DataManager::getLevel(), 1);
        EXPECT_EQ(ReadRaw(SaveFile()), kFresh);
    }
    EXPECT_TRUE(Backups().empty());
}

TEST_F(SaveFileTest, OnlyTheFirstLineIsRead) {
    // Nothing in this test has asked for the record yet, so getScore() is the first read and no
    // reload() is needed.
    WriteRaw(SaveFile(), std::string(kExample) + "\nnot json at all\n");
    EXPECT_EQ(DataManager::getScore(), 57);
    EXPECT_TRUE(Backups().empty());
}

TEST_F(SaveFileTest, DamagedFileIsKeptAsideAndReplacedByAFreshRecord) {
    const std::string example = kExample;
    const std::string cases[] = {
        "{not json",
        example.substr(0, example.size() / 2),                          // truncated
        R"({"level":"1","exp":0})",                                     // wrong type
        R"({"level":1.5})",                                             // not an integer
        "[1,2,3]",                                                      // not an object
        R"({"level":1,"listSphereInfo":[{"id":1,"pos":[3.0],"num":2.0}]})",  // a ball without y
        "\xEF\xBB\xBF\xFF\xFE garbage",
    };
    int expectedBackups = 0;
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        WriteRaw(SaveFile(), content);
        DataManager::reload();
        // Earlier passes logged the same message, so the capture is emptied just before the read
        // that must log it again.
        logs.Clear();

        const ClassPlayerInfo record = DataManager::getInfo();
        EXPECT_EQ(record.level, 1);
        EXPECT_EQ(ReadRaw(SaveFile()), kFresh);
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "Config.txt is damaged"));

        // Every backup is kept, even several within the same second.
        const auto backups = Backups();
        // The count grows by one per pass, so two backups sharing a name would show up here as a
        // shortfall.
        ASSERT_EQ(backups.size(), static_cast<std::size_t>(++expectedBackups));
        bool kept = false;
        // Looks through all backups, as name order need not tell which is the latest; the contents
        // all differ, so a match can only be this pass's file.
        for (const auto& backup : backups) kept = kept || ReadRaw(backup) == content;
        EXPECT_TRUE(kept);
    }
}

TEST_F(SaveFileTest, BackupIsNamedAfterTheTimeItWasMade) {
    SetLocalTime(2026, 5, 1);
    WriteRaw(SaveFile(), "{");
    // Called for its effect alone: reading the damaged file is what moves it aside.
    DataManager::getInfo();
    const auto backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    // The manual clock does not follow frames, so it still shows the second in which the backup
    // was made.
    EXPECT_EQ(backups[0].filename().string(), "Config.txt.damaged-" + std::to_string(clock->UnixSeconds()));
}

TEST_F(SaveFileTest, ScoreAfterARestartLiftsTheBestOnlyToTheNewScore) {
    ClassPlayerInfo record;
    record.maxScore = 500;
    DataManager::saveInfo(record);
    // The best score is stored both in the record and in the preferences, and the test wants both
    // to start at 500.
    DataManager::setMaxScore(500);

    DataManager::addScore(300);
    EXPECT_EQ(DataManager::getMaxScore(), 500);
    // 300 + 203 = 503 passes the old best by 3, so the best becomes 503, not 500 plus the points
    // just added.
    DataManager::addScore(203);
    EXPECT_EQ(DataManager::getScore(), 503);
    EXPECT_EQ(DataManager::getMaxScore(), 503);
    EXPECT_EQ(DataManager::getMaxMaxScore(), 503);
}

TEST_F(SaveFileTest, BestScoreSurvivesARestartOfTheApp) {
    DataManager::addScore(120);
    DataManager::setScore(0);  // a new game
    // A new launch: the record comes from the file again.
    DataManager::reload();
    DataManager::addScore(8);
    EXPECT_EQ(DataManager::getScore(), 8);
    EXPECT_EQ(DataManager::getMaxScore(), 120);
    EXPECT_EQ(DataManager::getMaxMaxScore(), 120);
}

TEST_F(SaveFileTest, LevelUpsRaiseTheBestLevel) {
    DataManager::addLevel(2);
    EXPECT_EQ(DataManager::getLevel(), 3);
    EXPECT_EQ(DataManager::getMaxLevel(), 3);
    DataManager::setLevel(1);
    // 1 + 1 = 2 stays below the 3 reached earlier, so the best level must not move.
    DataManager::addLevel(1);
    EXPECT_EQ(DataManager::getMaxLevel(), 3);
}

TEST_F(SaveFileTest, PropertyWritesAndBallAppendsSaveTheRecord) {
    DataManager::setExp(7);
    DataManager::setLevelScore(2);
    DataManager::setmaxlevel(128);
    DataManager::setMaxScoreField(900);
    DataManager::addSphereInfo(SphereInfo{4, {1.0, 2.0}, 16.0});
    DataManager::addSphereInfo(SphereInfo{5, {3.0, 4.0}, 2.0});
    EXPECT_EQ(DataManager::getExp(), 7);
    EXPECT_EQ(DataManager::getLevelScore(), 2);
    EXPECT_EQ(DataManager::maxlevel(), 128);
    EXPECT_EQ(DataManager::getMaxScore(), 900);
    ASSERT_EQ(DataManager::getSphereInfo().size(), 2u);
    EXPECT_EQ(DataManager::getSphereInfo()[1].id, 5);

    // An emptied board is saved as an empty list.
    DataManager::setSphereInfo({});
    // Searches for a fragment because exp, maxScore and the other fields set above keep the text
    // from equalling kFresh.
    EXPECT_NE(ReadRaw(SaveFile()).find(R"("listSphereInfo":[])"), std::string::npos);
}

TEST_F(SaveFileTest, FilesFollowTheCurrentDataFolder) {
    DataManager::setScore(11);
    zp::test::TempFolder other;
    zp::DataFolder::SetCurrent(other.Path());
    EXPECT_EQ(IOperate::Instance().path(), other.Path());
    // The getter makes the record and its file in the new folder, so it precedes the existence
    // check.
    EXPECT_EQ(DataManager::getScore(), 0);  // a fresh record there
    EXPECT_TRUE(std::filesystem::exists(other / "Config.txt"));
    // Switches back before `other` is destroyed at the end of the test. The 11 then shows that
    // each folder keeps its own record.
    zp::DataFolder::SetCurrent(folder.Path());
    EXPECT_EQ(DataManager::getScore(), 11);
}

TEST_F(SaveFileTest, FileUtilityStaysInsideTheDataFolder) {
    IOperate& files = IOperate::Instance();
    // The missing folders sub and dir are created along the way.
    EXPECT_TRUE(files.CreateFile("a\nb", "notes.txt", "sub/dir"));
    EXPECT_EQ(ReadRaw(folder / "sub/dir/notes.txt"), "a\nb");
    EXPECT_EQ(files.ReadFile("notes.txt", "sub/dir"), (std::vector<std::string>{"a", "b"}));
    // An absent file gives an empty optional, which callers can tell apart from a list of lines.
    EXPECT_FALSE(files.ReadFile("absent.txt").has_value());

    // Climbing out is refused through the file name as well as through the folder argument, and an
    // empty name is refused too; each reports false.
    EXPECT_FALSE(files.CreateFile("x", "../escape.txt"));
    EXPECT_FALSE(files.CreateFile("x", "escape.txt", "../.."));
    EXPECT_FALSE(files.CreateFile("x", ""));
    EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "escape.txt"));
}

} // namespace

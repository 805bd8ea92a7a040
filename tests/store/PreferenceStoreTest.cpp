/*
 * Checks the SQLite-backed store for player preferences: typed values, commits per write or in
 * batches, files staged together with a commit, recovery from damaged databases, and behaviour
 * while the disk refuses writes. A test writes through the store and then looks at the result from
 * outside, by reopening the file, by a separate read-only connection, or by reading the staged
 * file raw. Crashes are real: a forked child opens its own store and kills itself with SIGKILL.
 * The last test covers the static PlayerPrefs calls, which go to a bound store or else to one in
 * memory.
 */
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

namespace zp {
namespace {

using Status = PreferenceStore::Status;

// Appends to the file name itself, where operator/ would add a component: "prefs.db" and "-wal"
// give "prefs.db-wal", the name SQLite uses for the log.
std::filesystem::path WithSuffix(std::filesystem::path path, const char* suffix) {
    path += suffix;
    return path;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    std::filesystem::path DbPath() const { return m_folder / "prefs.db"; }

    // Opens a store on DbPath() and expects it to open cleanly.
    void OpenClean(PreferenceStore& store) {
        // The assertion leaves only this helper; after a failed open the calling test still runs
        // on, with a failure recorded.
        const auto result = store.Open(DbPath());
        ASSERT_EQ(result.status, Status::Opened) << result.message;
    }

    // A new fixture is built for each test, so no database is shared. Stores that are locals of a
    // test body are destroyed before this folder is.
    test::TempFolder m_folder;
};

TEST_F(PreferenceStoreTest, ValuesByTypeAndDefaults) {
    PreferenceStore store;
    OpenClean(store);
    // A missing key gives back the caller's default and does not store it, as the HasKey check
    // below shows.
    EXPECT_EQ(store.GetInt("key_max_score", 5), 5);
    EXPECT_EQ(store.GetFloat("key_current_money", 0.5f), 0.5f);
    EXPECT_EQ(store.GetString("key_login_time", "never"), "never");
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_FALSE(store.HasKey("key_max_score"));

    EXPECT_TRUE(store.SetInt("key_max_score", 120));
    EXPECT_TRUE(store.SetFloat("key_current_money", 12.35f));
    EXPECT_TRUE(store.SetString("key_login_time", "2024/06/01 10:00:00"));
    EXPECT_EQ(store.GetInt("key_max_score", 5), 120);
    // Compared exactly, not approximately: the float must not take a detour through rounded text.
    EXPECT_EQ(store.GetFloat("key_current_money"), 12.35f);
    EXPECT_EQ(store.GetString("key_login_time"), "2024/06/01 10:00:00");
    EXPECT_TRUE(store.HasKey("key_max_score"));

    // Overwriting with the same type keeps one value.
    EXPECT_TRUE(store.SetInt("key_max_score", -3));
    EXPECT_EQ(store.GetInt("key_max_score"), -3);
    EXPECT_TRUE(store.SetInt("limits", INT_MIN));
    EXPECT_EQ(store.GetInt("limits"), INT_MIN);
    EXPECT_TRUE(store.SetInt("limits", INT_MAX));
    EXPECT_EQ(store.GetInt("limits"), INT_MAX);
}

TEST_F(PreferenceStoreTest, AKeyHoldsOneType) {
    PreferenceStore store;
    OpenClean(store);
    store.SetInt("k", 3);
    // A value read as another type gives the default, and nothing is converted: the int 3 does not
    // become 3.0. HasKey ignores the type.
    EXPECT_EQ(store.GetFloat("k", 9.0f), 9.0f);
    EXPECT_EQ(store.GetString("k", "d"), "d");
    EXPECT_TRUE(store.HasKey("k"));

    // Writing another type replaces the old value, and the text "3" is not parsed when it is read
    // as an int.
    store.SetString("k", "3");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "3");

    store.SetFloat("k", 2.5f);
    EXPECT_EQ(store.GetString("k", "d"), "d");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetFloat("k"), 2.5f);
}

TEST_F(PreferenceStoreTest, FloatsReadBackExactlyAfterReopening) {
    // Values that a detour through decimal text or a careless conversion would change: fractions
    // without an exact binary form, the extremes, the smallest subnormal (1e-45f), both zeros and
    // both infinities. 16777217 is 2^24 + 1, which a float already rounds to 16777216 here in the
    // source.
    const float values[] = {0.1f,     12.35f,   86.65f, 0.3f + 0.6f, 1.0f / 3.0f, FLT_MAX,
                            -FLT_MAX, FLT_MIN,  1e-45f, -0.0f,       0.0f,        16777217.0f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    {
        PreferenceStore store;
        OpenClean(store);
        for (std::size_t i = 0; i < std::size(values); ++i) store.SetFloat("f" + std::to_string(i), values[i]);
        // NaN is kept out of the list because it is only required to come back as a NaN, not with
        // the same bits.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    }
    PreferenceStore store;
    OpenClean(store);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        // 42 is not among the values, so a lost key cannot pass for a match.
        const float back = store.GetFloat("f" + std::to_string(i), 42.0f);
        // Bits are compared because == treats 0.0 and -0.0 as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(values[i])) << values[i];
    }
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1.0f)));
}

TEST_F(PreferenceStoreTest, StringsAreStoredVerbatim) {
    PreferenceStore store;
    OpenClean(store);
    // The explicit length of 10 keeps the bytes after the NUL. The quote and the statement in the
    // fourth text must end up as plain data, and the last text shows that bytes which are not
    // valid UTF-8 come back unchanged.
    const std::string texts[] = {
        "",
        "红包 0.3元",
        std::string("nul\0inside", 10),
        "'); DROP TABLE prefs; --",
        std::string(1 << 20, 'x'),
        "\xFF\xFE not UTF-8",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) store.SetString("s" + std::to_string(i), texts[i]);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(store.GetString("s" + std::to_string(i), "default"), texts[i]) << i;
    }
    EXPECT_TRUE(store.HasKey("s0")); // an empty text is a value, not a missing key
}

TEST_F(PreferenceStoreTest, KeysWithSqlMetacharactersAreKeptApart) {
    PreferenceStore store;
    OpenClean(store);
    const std::string keys[] = {
        "key",   "Key",  "",         "it's",  "say \"hi\"", "a;b",     "%",   "_",
        "*",     "?1",   "' OR 1=1 --", "x'); DELETE FROM prefs; --", std::string("k\0z", 3), "键",
    };
    // All keys are written before the first is read, each with its own number. If two keys were
    // taken for one, the later number would win: with case ignored, "key" would read 2 and not 1.
    for (std::size_t i = 0; i < std::size(keys); ++i) store.SetInt(keys[i], static_cast<int>(i) + 1);
    for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(store.GetInt(keys[i]), static_cast<int>(i) + 1);

    // Wildcards are plain characters: deleting "%" removes only that key.
    EXPECT_TRUE(store.DeleteKey("%"));
    EXPECT_FALSE(store.HasKey("%"));
    EXPECT_TRUE(store.HasKey("_"));
    EXPECT_TRUE(store.HasKey("key"));
    // "k\0z" was stored with its full length of 3. Had it been cut at the NUL, a key "k" would
    // exist.
    EXPECT_FALSE(store.HasKey("k"));
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAll) {
    PreferenceStore store;
    OpenClean(store);
    store.SetInt("a", 1);
    store.SetFloat("b", 2.0f);
    store.SetString("c", "3");
    EXPECT_TRUE(store.DeleteKey("a"));
    // Deleting a key that is not there is a success: the wanted state holds already.
    EXPECT_TRUE(store.DeleteKey("never-there"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 7), 7);
    EXPECT_TRUE(store.HasKey("b"));

    EXPECT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    store.SetInt("a", 5); // usable afterwards
    EXPECT_EQ(store.GetInt("a"), 5);
    {
        // The first store is still open, so this second connection sees what has been committed to
        // the file, not the other's memory.
        PreferenceStore reopened;
        OpenClean(reopened);
        EXPECT_EQ(reopened.GetInt("a"), 5);
        EXPECT_FALSE(reopened.HasKey("c"));
    }
}

TEST_F(PreferenceStoreTest, ValuesPersistAcrossReopening) {
    {
        PreferenceStore store;
        OpenClean(store);
        store.SetInt("GravityNum", 2);
        store.SetFloat("key_current_money", 0.3f);
        store.SetString("key_cookie", "session=abc");
        store.SetInt("deleted", 1);
        // The deletion has to last as well; the reopened store is asked for this key below.
        store.DeleteKey("deleted");
    }
    PreferenceStore store;
    OpenClean(store);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.WasRecovered());
    EXPECT_EQ(store.FilePath(), DbPath());
    EXPECT_EQ(store.GetInt("GravityNum", 3), 2);
    EXPECT_EQ(store.GetFloat("key_current_money"), 0.3f);
    EXPECT_EQ(store.GetString("key_cookie"), "session=abc");
    EXPECT_FALSE(store.HasKey("deleted"));

    // The file uses the WAL journal.
    sqlite3* raw = nullptr;
    // A connection of the test's own. WAL mode is recorded in the database file, so any connection
    // reports it.
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is compared
    // first.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_F(PreferenceStoreTest, AKilledProcessLosesNoWrittenValue) {
    constexpr int kCount = 300;
    // The fork comes before any store is opened, because an SQLite connection must not be carried
    // across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store;
        // Status 3 means that the child could not even open the store; the parent prints it if the
        // child was not killed.
        if (store.Open(DbPath()).status != Status::Opened) _exit(3);
        for (int i = 0; i < kCount; ++i) {
            store.SetInt("i" + std::to_string(i), i * 7);
            store.SetFloat("f" + std::to_string(i), static_cast<float>(i) / 3.0f);
            store.SetString("s" + std::to_string(i), "value " + std::to_string(i));
        }
        store.DeleteKey("i0");
        // No close, no destructors, no checkpoint.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The values live in the write-ahead log that the dead process left behind.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "prefs.db-wal"));

    PreferenceStore store;
    // Opening must replay the log and must not take the leftovers of a crash for damage: the
    // status has to be Opened, not Recovered.
    OpenClean(store);
    EXPECT_FALSE(store.HasKey("i0"));
    // Starts at 1 because i0 was deleted. The floats can be compared exactly, since both sides
    // compute the same expression.
    for (int i = 1; i < kCount; ++i) {
        ASSERT_EQ(store.GetInt("i" + std::to_string(i), -1), i * 7) << i;
        ASSERT_EQ(store.GetFloat("f" + std::to_string(i), -1.0f), static_cast<float>(i) / 3.0f) << i;
        ASSERT_EQ(store.GetString("s" + std::to_string(i)), "value " + std::to_string(i)) << i;
    }
}

// What another reader of the file sees: only committed values.
int CommittedInt(const std::filesystem::path& db, const char* key) {
    // Goes through its own read-only connection, so it neither sees the store's waiting changes
    // nor alters the file. The result is -1 if the file cannot be opened, the query fails or the
    // key has no row, so a test should not store -1 and look for it here.
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it has to be closed too.
        sqlite3_close(raw);
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return value;
}

TEST_F(PreferenceStoreTest, BatchedWritesAreReadAtOnceAndReachTheFileInOneCommit) {
    PreferenceStore store;
    OpenClean(store);
    // Written while each write still commits by itself, so both keys are in the file before the
    // batch starts.
    store.SetInt("kept", 1);
    store.SetInt("gone", 2);
    store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    // The writes above have already been counted, so the checks compare with this snapshot and not
    // with 0.
    const auto before = store.GetCounters();

    EXPECT_TRUE(store.SetInt("dijigeQQ", 5));
    // A second write to the same key within the batch: only the last value, 6, may reach the file.
    store.SetInt("dijigeQQ", 6);
    store.SetFloat("key_current_money", 1.25f);
    store.SetString("key_login_time", "2026-05-01 12:00:00");
    store.DeleteKey("gone");
    // The frame reads its own writes...
    EXPECT_EQ(store.GetInt("dijigeQQ"), 6);
    EXPECT_EQ(store.GetFloat("key_current_money"), 1.25f);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_TRUE(store.HasPendingChanges());
    // ...which the file does not have yet.
    EXPECT_EQ(CommittedInt(DbPath(), "dijigeQQ"), -1);
    // Deletions wait as well: the store no longer has the key, but the file still does.
    EXPECT_EQ(CommittedInt(DbPath(), "gone"), 2);

    EXPECT_TRUE(store.Commit());
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(CommittedInt(DbPath(), "dijigeQQ"), 6);
    EXPECT_EQ(CommittedInt(DbPath(), "gone"), -1);
    EXPECT_EQ(CommittedInt(DbPath(), "kept"), 1);
    // Five changes, one commit.
    EXPECT_EQ(store.GetCounters().commits, before.commits + 1);
    // A commit with nothing to write does not touch the file.
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(store.GetCounters().commits, before.commits + 1);

    // Deleting everything and writing again in one batch leaves only the new value.
    store.DeleteAll();
    // The order inside the batch matters. Were the deletion applied after the writes, this value
    // would be lost.
    store.SetInt("after", 3);
    EXPECT_EQ(CommittedInt(DbPath(), "kept"), 1);
    store.Commit();
    EXPECT_EQ(CommittedInt(DbPath(), "kept"), -1);
    EXPECT_EQ(CommittedInt(DbPath(), "after"), 3);

    // Back to a commit per write: what waited goes first.
    store.SetInt("waiting", 4);
    // Leaving batched mode commits what waits; otherwise the direct write below could reach the
    // file before an older one.
    store.SetCommitMode(PreferenceStore::CommitMode::EachWrite);
    EXPECT_EQ(CommittedInt(DbPath(), "waiting"), 4);
    store.SetInt("direct", 5);
    EXPECT_EQ(CommittedInt(DbPath(), "direct"), 5);
}

TEST_F(PreferenceStoreTest, AKilledBatchLosesOnlyWhatWasNotCommitted) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store;
        if (store.Open(DbPath()).status != Status::Opened) _exit(3);
        store.SetCommitMode(PreferenceStore::CommitMode::Batched);
        for (int i = 0; i < 50; ++i) store.SetInt("committed" + std::to_string(i), i);
        store.Commit();
        // Overwrites a committed value without committing. After the kill the old value must be
        // back, so the loop below expects 0 for this key and not 100.
        store.SetInt("committed0", 100);
        store.SetInt("uncommitted", 1);
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    PreferenceStore store;
    OpenClean(store);
    // Finding all 50 shows that the commit survives the process without a clean close.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(store.GetInt("committed" + std::to_string(i), -1), i);
    EXPECT_FALSE(store.HasKey("uncommitted"));
}

TEST_F(PreferenceStoreTest, DurableCommitsAreCountedOnlyWhenSomethingWasNotOnTheDiskYet) {
    PreferenceStore store;
    OpenClean(store);
    store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    const auto start = store.GetCounters();
    store.SetFloat("key_current_money", 0.3f);
    // The argument true asks for a durable commit, one that has reached the disk and not just the
    // operating system.
    EXPECT_TRUE(store.Commit(true));
    EXPECT_EQ(store.GetCounters().durableCommits, start.durableCommits + 1);
    EXPECT_TRUE(store.Commit(true));  // nothing new since
    EXPECT_EQ(store.GetCounters().durableCommits, start.durableCommits + 1);
    // Commits of ordinary frames are made durable by the next durable one.
    store.SetInt("a", 1);
    store.Commit();
    store.SetInt("b", 2);
    store.Commit();
    EXPECT_EQ(store.GetCounters().durableCommits, start.durableCommits + 1);
    // No change is waiting here, but the commits of "a" and "b" have not been made durable yet, so
    // there is still work to do. Compare the second durable call above, which found nothing and
    // was not counted.
    EXPECT_TRUE(store.Commit(true));
    EXPECT_EQ(store.GetCounters().durableCommits, start.durableCommits + 2);
    // Three commits wrote values: the float, "a" and "b". The last durable call raised
    // durableCommits to 2 without adding a commit, because it had no values to write.
    EXPECT_EQ(store.GetCounters().commits, start.commits + 3);
}

TEST_F(PreferenceStoreTest, StagedFilesAreReplacedWithTheCommitThatHoldsThem) {
    PreferenceStore store;
    OpenClean(store);
    store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    const auto save = m_folder / "Config.txt";
    test::WriteRaw(save, "old");
    store.SetInt("score", 7);
    store.StageFile(save, "first");
    store.StageFile(save, "second");  // the frame's last word counts
    // Staging alone leaves the file untouched, and the database has no copy of it either until the
    // commit.
    EXPECT_EQ(test::ReadRaw(save), "old");
    EXPECT_EQ(store.CommittedFile("Config.txt"), std::nullopt);
    const auto before = store.GetCounters();

    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(test::ReadRaw(save), "second");
    EXPECT_EQ(store.CommittedFile("Config.txt"), "second");
    EXPECT_EQ(CommittedInt(DbPath(), "score"), 7);
    // Two stagings of one path make one file write.
    EXPECT_EQ(store.GetCounters().filesWritten, before.filesWritten + 1);
    EXPECT_EQ(store.GetCounters().commits, before.commits + 1);

    // A file outside the store's folder is written after the commit, not kept in it.
    test::TempFolder elsewhere;
    // The database keeps copies only of files in its own folder, known by their plain name. Such a
    // copy is what a later Open can restore from, so this file has none.
    store.StageFile(elsewhere / "notes.txt", "n");
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(test::ReadRaw(elsewhere / "notes.txt"), "n");
    EXPECT_EQ(store.CommittedFile("notes.txt"), std::nullopt);

    // With a commit per write, staging writes at once.
    store.SetCommitMode(PreferenceStore::CommitMode::EachWrite);
    // No Commit call follows: in this mode the call itself replaces the file.
    store.StageFile(save, "third");
    EXPECT_EQ(test::ReadRaw(save), "third");

    // A store in memory still writes the files it is given.
    PreferenceStore memory;
    memory.SetCommitMode(PreferenceStore::CommitMode::Batched);
    memory.StageFile(elsewhere / "memory.txt", "m");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "memory.txt"));
    EXPECT_TRUE(memory.Commit());
    EXPECT_EQ(test::ReadRaw(elsewhere / "memory.txt"), "m");
}

// A process killed after the commit and before the file was replaced: here the replacement
// fails the same way (a folder stands where the file goes), so the commit holds content the
// file never got. The next Open writes it, and only then.
TEST_F(PreferenceStoreTest, AFileTheCommitHeldButTheRunNeverWroteIsWrittenAtTheNextOpen) {
    const auto save = m_folder / "Config.txt";
    {
        PreferenceStore store;
        OpenClean(store);
        store.SetCommitMode(PreferenceStore::CommitMode::Batched);
        std::filesystem::create_directory(save);
        LogCapture log;
        store.SetInt("score", 12);
        store.StageFile(save, "score 12");
        // The database part succeeded and only the file failed, so false does not mean that
        // nothing was saved: the score is in the file already, as the next line shows.
        EXPECT_FALSE(store.Commit());
        EXPECT_EQ(CommittedInt(DbPath(), "score"), 12);
    }  // the last commit, as it closes, cannot write the file either
    // Removes the empty folder that was in the way, so the next Open can put a file there.
    std::filesystem::remove(save);
    // Stands for the older save that a killed game would have left behind.
    test::WriteRaw(save, "score 8");
    {
        LogCapture log;
        PreferenceStore store;
        const auto result = store.Open(DbPath());
        ASSERT_EQ(result.status, Status::Opened);
        // The caller is told which files were changed, and the status stays Opened: this is not
        // damage.
        EXPECT_EQ(result.restoredFiles, std::vector<std::filesystem::path>{save});
        EXPECT_EQ(test::ReadRaw(save), "score 12");
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "brought up to the last commit"));
    }
    // Once written, the file is the player's: an edit made while the game is away stays.
    test::WriteRaw(save, "edited");
    // The restored copy is now marked as written. Open goes by that mark and does not compare
    // contents; a comparison would undo the edit, because the database still holds "score 12".
    PreferenceStore store;
    const auto result = store.Open(DbPath());
    EXPECT_TRUE(result.restoredFiles.empty());
    EXPECT_EQ(test::ReadRaw(save), "edited");
    EXPECT_EQ(store.CommittedFile("Config.txt"), "score 12");
}

TEST_F(PreferenceStoreTest, AStagedRowNamingAnotherFolderIsNeverWritten) {
    {
        PreferenceStore store;
        // Opening and closing a store is enough to create the tables, into which the rows below
        // are put by hand.
        OpenClean(store);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    // A 0 in the written column marks a file as still owed, so Open will look at both rows. One
    // name leads out of the folder, the other into a subfolder; only a name without any folder
    // part is accepted.
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO staged_files (name, content, written) VALUES ('../escape.txt', 'x', 0), "
                           "('sub/inner.txt', 'y', 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    LogCapture log;
    PreferenceStore store;
    const auto result = store.Open(DbPath());
    // Bad rows are logged and passed over. They neither fail the open nor cause the whole database
    // to be set aside.
    EXPECT_EQ(result.status, Status::Opened);
    EXPECT_TRUE(result.restoredFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path().parent_path() / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "sub"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a plain file name"));
}

TEST_F(PreferenceStoreTest, AFileThatIsNotADatabaseIsMovedAsideAndReplaced) {
    const std::string garbage(8192, '\x5a');
    test::WriteRaw(DbPath(), garbage);
    // A log left beside the broken file. It has to move along with it, so that it is not found
    // next to the new database of the same name.
    test::WriteRaw(m_folder / "prefs.db-wal", "stale journal");
    LogCapture log;

    PreferenceStore store;
    const auto result = store.Open(DbPath());
    EXPECT_EQ(result.status, Status::Recovered);
    EXPECT_TRUE(result.Persistent());
    EXPECT_TRUE(store.WasRecovered());
    // Copies are numbered from 1, and the next free number is taken.
    EXPECT_EQ(result.damagedPath, m_folder / "prefs.db.damaged-1");
    EXPECT_EQ(test::ReadRaw(result.damagedPath), garbage); // kept, not destroyed
    // The suffix stays at the end, so the log still has the name that SQLite expects for the moved
    // database.
    EXPECT_EQ(test::ReadRaw(m_folder / "prefs.db.damaged-1-wal"), "stale journal");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "damaged"));

    // The fresh store works and persists.
    EXPECT_TRUE(store.SetInt("First", 1));
    // Closes the connection so that the reopened store reads from the file. Afterwards this object
    // works in memory only.
    store.Close();
    EXPECT_FALSE(store.IsPersistent());
    PreferenceStore reopened;
    OpenClean(reopened);
    EXPECT_EQ(reopened.GetInt("First"), 1);
    // No connection may be open while the test overwrites the database below.
    reopened.Close();

    // A second damage does not overwrite the first copy.
    test::WriteRaw(DbPath(), "garbage again, longer than a header would need to be......................");
    // Clears away a leftover log, if there is one; remove does not mind a missing file.
    std::filesystem::remove(m_folder / "prefs.db-wal");
    PreferenceStore again;
    const auto second = again.Open(DbPath());
    EXPECT_EQ(second.status, Status::Recovered);
    EXPECT_EQ(second.damagedPath, m_folder / "prefs.db.damaged-2");
    EXPECT_EQ(test::ReadRaw(m_folder / "prefs.db.damaged-1"), garbage);
}

// Writes a value in a child process that dies without closing, so the value stays in the
// write-ahead log.
void WriteAndDie(const std::filesystem::path& path, const std::string& key) {
    // The calling test must have no store open at this point, since the child would inherit its
    // connection. As in any void helper, a failed assertion here returns to the caller and does
    // not stop the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store;
        store.Open(path);
        store.SetString(key, "in the journal only");
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST_F(PreferenceStoreTest, CorruptPagesAreDetectedAndTheJournalIsKept) {
    {
        PreferenceStore store;
        OpenClean(store);
        // 2000 values of 100 bytes make at least 200,000 bytes, so the table spreads over many
        // pages beyond the first.
        for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
    // After a clean close everything is in the main file, so the log that appears next holds just
    // the late value.
    ASSERT_FALSE(std::filesystem::exists(m_folder / "prefs.db-wal")); // checkpointed on close
    WriteAndDie(DbPath(), "late");
    // The log is copied before the damaged database is opened, because an SQLite connection could
    // checkpoint or delete it.
    const std::string journal = test::ReadRaw(m_folder / "prefs.db-wal");
    ASSERT_FALSE(journal.empty());

    std::string bytes = test::ReadRaw(DbPath());
    ASSERT_GT(bytes.size(), 16384u);
    // Overwrite the b-tree pages after the header page.
    for (std::size_t i = 4096; i < bytes.size(); i += 4096) {
        // Damages the first 64 bytes of each 4096-byte block from the second on. The first block
        // keeps its valid header, so the file still looks like a database, and checking the header
        // alone would not find the damage.
        for (std::size_t k = i; k < i + 64 && k < bytes.size(); ++k) bytes[k] = static_cast<char>(0xA5);
    }
    test::WriteRaw(DbPath(), bytes);

    LogCapture log;
    PreferenceStore store;
    const auto result = store.Open(DbPath());
    EXPECT_EQ(result.status, Status::Recovered) << result.message;
    // Nothing is salvaged from the damaged file; the new store starts empty.
    EXPECT_EQ(store.GetString("key1", "gone"), "gone");
    EXPECT_TRUE(store.SetInt("after", 1));
    EXPECT_EQ(store.GetInt("after"), 1);
    // The journal with the latest value went aside untouched, next to its database.
    EXPECT_EQ(test::ReadRaw(WithSuffix(result.damagedPath, "-wal")), journal);
}

TEST_F(PreferenceStoreTest, ADatabaseOfAnotherLayoutIsNotTouchedButSetAside) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    // A sound SQLite file whose prefs table lacks the columns the store uses. Nothing is corrupt,
    // but the store cannot work with it.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE prefs (name TEXT); INSERT INTO prefs VALUES ('theirs');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    PreferenceStore store;
    const auto result = store.Open(DbPath());
    EXPECT_EQ(result.status, Status::Recovered) << result.message;
    // The foreign file still exists under its new name, and the store starts with a fresh one.
    EXPECT_TRUE(std::filesystem::exists(result.damagedPath));
    EXPECT_TRUE(store.SetInt("mine", 1));
    EXPECT_EQ(store.GetInt("mine"), 1);
}

TEST_F(PreferenceStoreTest, AnUnusableFolderLeavesAStoreInMemory) {
    test::WriteRaw(m_folder / "blocker", "a file, not a folder");
    LogCapture log;
    PreferenceStore store;
    // The parent of the database is a regular file, so neither the folder nor the database can be
    // created.
    const auto result = store.Open(m_folder / "blocker" / "prefs.db");
    EXPECT_EQ(result.status, Status::InMemory);
    EXPECT_FALSE(result.Persistent());
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "in memory"));

    EXPECT_EQ(store.GetInt("GravityNum", 3), 3);
    // The return value tells whether the value was saved, not whether it was taken.
    EXPECT_FALSE(store.SetInt("GravityNum", 2)); // not durable
    EXPECT_EQ(store.GetInt("GravityNum", 3), 2); // but kept for the session
    store.SetString("name", "n");
    EXPECT_EQ(store.GetString("name"), "n");
    EXPECT_TRUE(store.HasKey("name"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("name"));
}

TEST_F(PreferenceStoreTest, BeforeOpenAndAfterCloseTheStoreIsInMemory) {
    PreferenceStore store;
    EXPECT_EQ(store.CurrentStatus(), Status::InMemory);
    store.SetInt("early", 1);
    EXPECT_EQ(store.GetInt("early"), 1);
    OpenClean(store);
    EXPECT_FALSE(store.HasKey("early")); // session values are not merged into the file
    store.SetInt("kept", 2);
    store.Close();
    // Closing drops the view of the file; the in-memory store that takes over does not inherit its
    // values.
    EXPECT_FALSE(store.HasKey("kept"));
    // The same object can be opened again after Close.
    OpenClean(store);
    EXPECT_EQ(store.GetInt("kept"), 2);
}

TEST_F(PreferenceStoreTest, UseFromSeveralThreadsIsSerialised) {
    PreferenceStore store;
    OpenClean(store);
    constexpr int kThreads = 6;
    constexpr int kWrites = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop variable changes while the threads run.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                store.SetInt(key, i);
                store.SetInt("shared", t);
                // Only this thread writes the key, so it must read its own value back at once. No
                // such claim can be made for "shared", which all threads write.
                if (store.GetInt(key, -1) != i) ADD_FAILURE() << key;
                // The value is an int, so the result is just the default; the call is there to mix
                // reads into the writes of the others.
                store.GetString("shared");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            // All 6 x 150 = 900 separate keys must be there: no write got lost between the
            // threads.
            ASSERT_EQ(store.GetInt("t" + std::to_string(t) + "-" + std::to_string(i), -1), i);
        }
    }
    const int shared = store.GetInt("shared", -1);
    // Which thread wrote last is open, so any index from 0 to 5 will do. The default of -1 would
    // fail here.
    EXPECT_GE(shared, 0);
    EXPECT_LT(shared, kThreads);
}

// The disk fills up (or turns read-only) while the game plays: SQLite's own writes fail inside
// the transaction, every commit fails and keeps what it held, the game reads its values from
// memory all along, and the first commit after the disk is back writes all of it.
TEST_F(PreferenceStoreTest, CommitsFailWhileTheDiskIsFullAndCatchUpOnceItIsBack) {
    struct Case {
        int error;
        const char* says;
    };
    // The two errors reach the caller with different texts, and both must lead to the same
    // behaviour.
    for (const Case c : {Case{ENOSPC, "full"}, Case{EROFS, "I/O error"}}) {
        SCOPED_TRACE(c.says);
        // A folder of its own for each case, so the second does not start with the first one's
        // database.
        test::TempFolder folder;
        const auto db = folder / "prefs.db";
        const auto save = folder / "Config.txt";
        PreferenceStore store;
        ASSERT_EQ(store.Open(db).status, Status::Opened);
        store.SetCommitMode(PreferenceStore::CommitMode::Batched);
        store.SetInt("score", 8);
        store.StageFile(save, "score 8");
        // The last good state: 8 in the database and in the file. While the fault lasts, both must
        // stay there together.
        ASSERT_TRUE(store.Commit());

        LogCapture log;
        // Binds the writes of SQLite as well as those of the staged file, since both lie in this
        // folder.
        WriteFault::Set(folder.Path(), c.error);
        // Sets 9, 10 and 11 in turn. The failed commits keep their changes, so newer values
        // replace those that are still waiting.
        for (int frame = 1; frame <= 3; ++frame) {
            store.SetInt("score", 8 + frame);
            store.StageFile(save, "score " + std::to_string(8 + frame));
            EXPECT_FALSE(store.Commit());
        }
        const PreferenceStore::WriteHealth failing = store.GetWriteHealth();
        EXPECT_TRUE(failing.failing);
        EXPECT_EQ(failing.failedCommits, 3u);
        EXPECT_NE(failing.lastError.find(c.says), std::string::npos) << failing.lastError;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "one line for the trouble, not one per frame";
        EXPECT_EQ(store.GetInt("score"), 11) << "the game goes on from memory";
        EXPECT_EQ(CommittedInt(db, "score"), 8);
        EXPECT_EQ(test::ReadRaw(save), "score 8");
        EXPECT_TRUE(store.HasPendingChanges());

        WriteFault::Clear();
        // Nothing was set since the last failure; this commit writes only what had been kept.
        EXPECT_TRUE(store.Commit());
        EXPECT_FALSE(store.GetWriteHealth().failing);
        // The number of failures is a running total: recovery clears the failing flag but not the
        // count.
        EXPECT_EQ(store.GetWriteHealth().failedCommits, 3u);
        EXPECT_TRUE(log.Contains(LogLevel::Log, "writing works again"));
        // The file goes from 8 straight to 11; the values in between were replaced before they
        // could be written.
        EXPECT_EQ(CommittedInt(db, "score"), 11);
        EXPECT_EQ(test::ReadRaw(save), "score 11");
        EXPECT_EQ(store.CommittedFile("Config.txt"), "score 11");
        EXPECT_FALSE(store.HasPendingChanges());
    }
}

// The commit got through but the file did not (a folder stood in its way): it is written by a
// later commit with nothing else to do, not only at the next start.
TEST_F(PreferenceStoreTest, AFileWhoseWriteFailedIsWrittenByALaterCommit) {
    const auto save = m_folder / "Config.txt";
    PreferenceStore store;
    OpenClean(store);
    store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    std::filesystem::create_directory(save);
    store.StageFile(save, "score 12");
    EXPECT_FALSE(store.Commit());
    // The content is in the database although Commit returned false, so a kill at this point would
    // lose nothing.
    EXPECT_EQ(store.CommittedFile("Config.txt"), "score 12");
    const auto commits = store.GetCounters().commits;
    // Commit goes on returning false as long as a file is owed, even with no change of value
    // waiting.
    EXPECT_FALSE(store.Commit()) << "still in the way";
    EXPECT_EQ(store.GetCounters().commits, commits) << "the content is committed once, only the file is tried again";

    std::filesystem::remove(save);
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(test::ReadRaw(save), "score 12");
    // A file still to be written counts as a pending change, so this turns false only once the
    // file is in place.
    EXPECT_FALSE(store.HasPendingChanges());
}

// Whatever the umask, the store's files are its owner's alone.
TEST_F(PreferenceStoreTest, TheStoreFilesArePrivateToTheirOwner) {
    // With no bits masked, the modes below come from the store alone and not from the environment
    // of the test run.
    const mode_t previous = ::umask(0);
    {
        PreferenceStore store;
        OpenClean(store);
        store.SetInt("k", 1);
        // SQLite normally removes the -wal and -shm files when the last connection closes, so the
        // check runs while the store is open and has written something.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat info {};
            ASSERT_EQ(::stat(WithSuffix(DbPath(), suffix).c_str(), &info), 0) << suffix;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
        }
    }
    ::umask(previous);
}

} // namespace
} // namespace zp

namespace {

TEST(PlayerPrefsTest, BoundStoreServesStaticCallsAndFallsBackToMemory) {
    // The fallback store outlives a single test, so it is emptied before and after.
    zp::PlayerPrefs::DeleteAll();
    zp::PlayerPrefs::SetInt("isMute", 1);  // the in-memory fallback
    // Left unopened, so it works in memory and the test needs no folder.
    zp::PreferenceStore bound;
    {
        zp::ScopedPlayerPrefs scope(bound);
        // While another store is bound, the values of the fallback are out of sight, not copied
        // over.
        EXPECT_FALSE(zp::PlayerPrefs::HasKey("isMute"));
        zp::PlayerPrefs::SetFloat("vo", 0.5f);
        EXPECT_FLOAT_EQ(bound.GetFloat("vo"), 0.5f);
    }
    // When the scope ends, the static calls go back to the fallback, which kept its value; what
    // was written to the bound store stays there.
    EXPECT_EQ(zp::PlayerPrefs::GetInt("isMute"), 1);
    EXPECT_FALSE(zp::PlayerPrefs::HasKey("vo"));
    zp::PlayerPrefs::DeleteAll();
}

} // namespace

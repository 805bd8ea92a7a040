/*
 * Checks where the data folder is by default, which names resolve inside it, how it is created and
 * made private, and how its lock keeps a second game out. Environment variables and the umask are
 * changed through scoped objects, so a test has to declare them before the calls that depend on
 * them. Folders are built under a TempFolder, while the path tests only compare text. The mode
 * tests read permissions back through ModeOf, and the lock test uses a forked child so that a
 * holder can really be killed.
 */
#include "platform/store/DataFolder.h"

#include "platform/core/Log.h"
#include "TempFolder.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zp {
namespace {

using testsupport::ScopedEnv;

TEST(DataFolder, DefaultFollowsTheXdgDataHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/srv/data/zephyra");
        EXPECT_EQ(DataFolder().Path(), "/srv/data/zephyra");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/home/player/.local/share/zephyra");
    }
    {
        // A relative value is ignored, as the XDG rules ask, so the result equals the case without
        // the variable.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(DataFolder::DefaultPath(), "/home/player/.local/share/zephyra");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", nullptr);
        // Without HOME the parent folder depends on the account that runs the test, so only the
        // last component can be compared.
        const auto path = DataFolder::DefaultPath(); // falls back to the user database
        EXPECT_EQ(path.filename(), "zephyra");
        EXPECT_FALSE(path.empty());
    }
}

TEST(DataFolder, ResolveKeepsNamesInsideTheFolder) {
    const DataFolder folder("/data/zephyra");
    struct Case {
        const char* name;
        const char* resolved; // nullptr: rejected
    };
    // Components of "." are dropped, so "a/./b" gives "a/b". Only a component that is exactly ".."
    // is refused, which leaves "..." and "..name" as ordinary names. "logs/../Config.txt" is
    // rejected although it would end up inside the folder: ".." is not worked out, it is refused.
    const Case cases[] = {
        {"Config.txt", "/data/zephyra/Config.txt"},
        {"downloads/update.apk", "/data/zephyra/downloads/update.apk"},
        {"./Config.txt", "/data/zephyra/Config.txt"},
        {"a/./b", "/data/zephyra/a/b"},
        {"...", "/data/zephyra/..."},
        {"..name", "/data/zephyra/..name"},
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
        {"/etc/passwd", nullptr},
        {"//Config.txt", nullptr},
        {"..", nullptr},
        {"../Config.txt", nullptr},
        {"a/../../x", nullptr},
        {"a/..", nullptr},
        {"logs/../Config.txt", nullptr},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const auto resolved = folder.Resolve(c.name);
        if (c.resolved) {
            // An assertion, because the next line dereferences the optional.
            ASSERT_TRUE(resolved) << c.name;
            EXPECT_EQ(*resolved, c.resolved) << c.name;
        } else {
            // The streamed text is evaluated only when the expectation fails, which is when there
            // is a value to dereference.
            EXPECT_FALSE(resolved) << c.name << " -> " << resolved->string();
        }
    }
    // The explicit length of 3 carries the NUL into the view. Built from the bare literal, the
    // view would end at "a", which is a valid name.
    EXPECT_FALSE(folder.Resolve(std::string_view("a\0b", 3)));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "rejected"));
}

TEST(DataFolder, IsCreatedOnDemand) {
    test::TempFolder temp;
    // Two missing levels, so the parent has to be created as well.
    const DataFolder folder(temp / "nested" / "zephyra");
    EXPECT_FALSE(std::filesystem::exists(folder.Path()));
    EXPECT_TRUE(folder.EnsureExists());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
    EXPECT_TRUE(folder.EnsureExists()); // again: already there

    test::WriteRaw(temp / "file", "x");
    LogCapture log;
    // A regular file in the middle of the path makes creation fail for root too, which permission
    // bits would not.
    EXPECT_FALSE(DataFolder(temp / "file" / "zephyra").EnsureExists());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// Uses lstat, so a symbolic link reports on itself and not on its target. The mask 07777 keeps the
// sticky bit, which the 01777 case needs. If lstat fails, the test is marked failed and the result
// is 0, because info starts zeroed.
unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the umask for one test.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one, so one call does both. The mask belongs
    // to the whole process.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

TEST(DataFolder, IsMadeForItsOwnerAloneWhateverTheUmask) {
    // With no bits masked, a folder created with 0777 would show up as 0777; under the usual 022
    // mask it would be 0755.
    ScopedUmask open(0);
    test::TempFolder temp;
    const DataFolder folder(temp / "share" / "zephyra");
    ASSERT_TRUE(folder.EnsureExists());
    EXPECT_EQ(ModeOf(temp / "share"), 0700u);
    EXPECT_EQ(ModeOf(folder.Path()), 0700u);
}

// Files of older runs were readable by everyone: the game's own become private, the rest
// stays as it is, and the folder is only changed when it is the game's.
TEST(DataFolder, MakePrivateTightensTheGamesOwnFilesAndFolder) {
    // The entries match by how a file name begins: "prefs.db" also covers "prefs.db-wal", and
    // "analytics" covers "analytics.jsonl.1".
    const std::vector<std::string> own = {"prefs.db", "Config.txt", "analytics"};
    test::TempFolder temp;
    const auto data = temp / "data";
    std::filesystem::create_directory(data);
    for (const char* name : {"prefs.db", "prefs.db-wal", "Config.txt", "analytics.jsonl.1", "notes.txt"}) {
        test::WriteRaw(data / name, "x");
        ::chmod((data / name).c_str(), 0644);
    }
    test::WriteRaw(temp / "elsewhere", "x");
    ::chmod((temp / "elsewhere").c_str(), 0644);
    // The link's own name begins with "analytics", so it is picked by name. chmod follows links,
    // so changing it blindly would alter the file outside the folder.
    std::filesystem::create_symlink(temp / "elsewhere", data / "analytics.jsonl");
    ::chmod(data.c_str(), 0755);

    DataFolder(data).MakePrivate(own);
    for (const char* name : {"prefs.db", "prefs.db-wal", "Config.txt", "analytics.jsonl.1"}) {
        EXPECT_EQ(ModeOf(data / name), 0600u) << name;
    }
    EXPECT_EQ(ModeOf(data / "notes.txt"), 0644u) << "not the game's";
    EXPECT_EQ(ModeOf(temp / "elsewhere"), 0644u) << "never through a link";
    EXPECT_EQ(ModeOf(data), 0700u);

    struct Case {
        const char* what;
        mode_t mode;
        bool withOurFile;
    };
    // Two reasons to leave a folder's mode alone: it holds none of the game's files, or it is
    // shared like /tmp (01777), even with a prefs.db in it.
    for (const Case c : {Case{"a folder of other files", 0755, false}, Case{"a shared folder", 01777, true}}) {
        SCOPED_TRACE(c.what);
        const auto other = temp / c.what;
        std::filesystem::create_directory(other);
        test::WriteRaw(other / (c.withOurFile ? "prefs.db" : "photo.png"), "x");
        ::chmod(other.c_str(), c.mode);
        LogCapture log;
        DataFolder(other).MakePrivate(own);
        EXPECT_EQ(ModeOf(other), c.mode);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "others may look into"));
    }
}

// One game per data folder. The lock lives as long as its holder: a process killed while
// holding it leaves nothing that keeps the next game out.
TEST(FolderLock, OneHolderAtATimeAndAKilledHolderLeavesNoStaleLock) {
    test::TempFolder temp;
    {
        FolderLock first;
        ASSERT_EQ(first.Acquire(temp.Path()).outcome, FolderLock::Outcome::Held);
        EXPECT_EQ(ModeOf(temp / FolderLock::kFileName), 0600u);
        FolderLock second;
        const FolderLock::Result busy = second.Acquire(temp.Path());
        // Two objects in one process exclude each other too. A plain fcntl record lock would not
        // do that, since it belongs to the process.
        EXPECT_EQ(busy.outcome, FolderLock::Outcome::InUse);
        EXPECT_EQ(busy.holder, static_cast<long>(::getpid()));
        EXPECT_NE(busy.message.find("in use"), std::string::npos) << busy.message;
        EXPECT_FALSE(second.Held());
        first.Release();
        // A refused Acquire leaves the object usable: the same one succeeds after the release.
        EXPECT_EQ(second.Acquire(temp.Path()).outcome, FolderLock::Outcome::Held);
    }

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports its result as one byte and then sleeps with the lock held. It must not
    // return into the test runner, so only the kill ends it.
    if (child == 0) {
        FolderLock held;
        const char answer = held.Acquire(temp.Path()).outcome == FolderLock::Outcome::Held ? 'y' : 'n';
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &answer, 1);
        for (;;) ::pause();
    }
    char answer = 0;
    // Blocks until the child has tried the lock, so the Acquire below cannot run ahead of it.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    FolderLock mine;
    const FolderLock::Result busy = mine.Acquire(temp.Path());
    EXPECT_EQ(busy.outcome, FolderLock::Outcome::InUse);
    EXPECT_EQ(busy.holder, static_cast<long>(child));
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure that it is gone, and its open files with it, before the
    // lock is tried again.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(mine.Acquire(temp.Path()).outcome, FolderLock::Outcome::Held);
}

} // namespace
} // namespace zp

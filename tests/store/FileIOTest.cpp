/*
 * Checks the file layer that saves rely on: replacing a file whole, reusing one spare inode for
 * frequent writes, sweeping up temporaries, reading text, and simulating a full disk. The pattern
 * is to write through the function under test, read back with the raw test helpers, and list the
 * folder to prove that nothing was left behind. Interrupted writes are produced in a forked child
 * with a file size limit, because the limit and the signal handling apply to a whole process. The
 * parent then waits for the child and inspects what it left on disk.
 */
#include "platform/store/FileIO.h"

#include "platform/core/Log.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace zp {
namespace {

// Directory order is unspecified, so the names are sorted to make lists comparable. Sorting is by
// byte, which puts names with a leading dot first and capitals before small letters. Hidden files
// are listed too, so a forgotten temporary shows up.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWriteFile, WritesAndReplacesWithoutLeftovers) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    ASSERT_TRUE(AtomicWriteFile(path, R"({"level":1})"));
    EXPECT_EQ(test::ReadRaw(path), R"({"level":1})");
    ASSERT_TRUE(AtomicWriteFile(path, "second"));
    EXPECT_EQ(test::ReadRaw(path), "second");
    ASSERT_TRUE(AtomicWriteFile(path, ""));
    EXPECT_EQ(test::ReadRaw(path), "");
    // The length of 6 counts a, NUL, b, 0xFF, CR and LF. Without it the string would end at the
    // NUL, and the test would not notice content cut short or line ends translated.
    const std::string binary("a\0b\xFF\r\n", 6);
    ASSERT_TRUE(AtomicWriteFile(path, binary));
    EXPECT_EQ(test::ReadRaw(path), binary);
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Config.txt"});
}

TEST(AtomicWriteFile, NewFilesArePrivateAndReplacedFilesKeepTheirMode) {
    test::TempFolder temp;
    const auto path = temp / "save.txt";
    ASSERT_TRUE(AtomicWriteFile(path, "one"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // 0640 differs from the 0600 of a new file, so finding it after the second write proves that
    // the mode was carried over to the replacement.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(AtomicWriteFile(path, "two"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicWriteFile, FailuresAreReportedAndLeaveNothingBehind) {
    test::TempFolder temp;
    test::WriteRaw(temp / "blocker", "a file, not a folder");
    LogCapture log;
    // Here the parent is a file, in the next line it does not exist. Each failure logs one error,
    // which makes the two counted below.
    EXPECT_FALSE(AtomicWriteFile(temp / "blocker" / "Config.txt", "x"));
    EXPECT_FALSE(AtomicWriteFile(temp / "missing-folder" / "Config.txt", "x"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);

    // A folder in the way of the rename: the write fails and the folder stays.
    std::filesystem::create_directory(temp / "Config.txt");
    test::WriteRaw(temp / "Config.txt" / "inside", "kept");
    EXPECT_FALSE(AtomicWriteFile(temp / "Config.txt", "x"));
    EXPECT_EQ(test::ReadRaw(temp / "Config.txt" / "inside"), "kept");
    // The only entries are the ones the test made itself, so the temporary of the failed rename
    // was removed.
    EXPECT_EQ(FolderEntries(temp.Path()), (std::vector<std::string>{"Config.txt", "blocker"}));
}

// A write cut short (here by a file size limit, which also binds root) keeps the old save.
TEST(AtomicWriteFile, AFailedWriteKeepsThePreviousContent) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    ASSERT_TRUE(AtomicWriteFile(path, "previous save"));

    // The limit is set in a child because it binds the whole process, and an ordinary user cannot
    // raise a lowered hard limit again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write past the limit returns the error EFBIG and does not
        // kill the process. That exercises the error path; the sweep test below takes the signal
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Log::SetConsoleEnabled(false);
        // 1,048,576 bytes against a limit of 1024, so the write cannot complete.
        const bool written = AtomicWriteFile(path, std::string(1 << 20, 'x'));
        // _exit skips the exit handlers and the buffered output inherited from the parent. Status
        // 0 stands for the expected outcome, a write reported as failed.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only for a child that exited by itself, so this has to be settled
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write was reported as success";
    EXPECT_EQ(test::ReadRaw(path), "previous save");
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Config.txt"});
}

// The write the game makes every frame: as whole as a flushed one, only without the fsync.
TEST(AtomicWriteFile, AWriteSafeFromAKilledProcessReplacesTheFileWhole) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    ASSERT_TRUE(AtomicWriteFile(path, "first", WriteDurability::Process));
    // The test can show that the content is whole and that no temporary stays, but not what a
    // power loss would do. The long second text replaces a short first one.
    ASSERT_TRUE(AtomicWriteFile(path, std::string(70000, 'y'), WriteDurability::Process));
    EXPECT_EQ(test::ReadRaw(path), std::string(70000, 'y'));
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Config.txt"});
}

// A process that dies inside the write (here from SIGXFSZ, whose default action kills it like
// SIGKILL would) leaves the old file and a temporary file, which the sweep at start removes.
TEST(SweepTemporaryFiles, RemovesWhatAKilledWriteLeftAndNothingElse) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    ASSERT_TRUE(AtomicWriteFile(path, "previous save"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A child inherits ignored signals, so the default action is set explicitly. Were the
        // signal ignored, the write would fail politely and clean up after itself.
        std::signal(SIGXFSZ, SIG_DFL);
        // The default action of SIGXFSZ also dumps core; a limit of 0 keeps the child from writing
        // such a file.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        AtomicWriteFile(path, std::string(1 << 20, 'x'), WriteDurability::Process);
        // Reached only if the write was not cut short by the signal; the parent's WIFSIGNALED
        // check then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was meant to be cut short by the signal";
    EXPECT_EQ(test::ReadRaw(path), "previous save");
    std::vector<std::string> entries = FolderEntries(temp.Path());
    // The old file and one temporary. The temporary sorts first because of its leading dot, so
    // entries[0] is the one to look at.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].starts_with(".Config.txt.tmp-")) << entries[0];

    // Look-alikes stay: another file's temporary (when sweeping for one name), wrong shapes,
    // folders.
    for (const char* name : {".other.txt.tmp-a1B2c3", ".Config.txt.tmp-abc", ".Config.txt.tmp-abc-12", "Config.txt.tmp-abcdef",
                             ".tmp-abcdef", ".Config.txt.tmp-ab_def"}) {
        // A name to sweep is a dot, the file's name, ".tmp-" and six letters or digits, like
        // "a1B2c3". "abc" is too short, "abc-12" and "ab_def" have six characters but not all of
        // them letters or digits, "Config.txt.tmp-abcdef" lacks the leading dot, and ".tmp-abcdef"
        // names no file.
        test::WriteRaw(temp / name, "keep");
    }
    // "folder" has six letters, so this name does fit; only being a directory keeps it from being
    // removed.
    std::filesystem::create_directory(temp / ".Config.txt.tmp-folder");
    LogCapture log;
    EXPECT_EQ(SweepTemporaryFiles(temp.Path(), "Config.txt"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cut short"));
    EXPECT_EQ(test::ReadRaw(path), "previous save");
    EXPECT_EQ(FolderEntries(temp.Path()),
              (std::vector<std::string>{".Config.txt.tmp-ab_def", ".Config.txt.tmp-abc", ".Config.txt.tmp-abc-12",
                                        ".Config.txt.tmp-folder", ".other.txt.tmp-a1B2c3", ".tmp-abcdef", "Config.txt",
                                        "Config.txt.tmp-abcdef"}));
    // Without a name, every file's temporaries go.
    EXPECT_EQ(SweepTemporaryFiles(temp.Path()), 1);
    // The count of 1 above also shows that the malformed names survive a sweep without a name.
    EXPECT_FALSE(std::filesystem::exists(temp / ".other.txt.tmp-a1B2c3"));
    // A folder that does not exist counts as nothing to sweep.
    EXPECT_EQ(SweepTemporaryFiles(temp / "missing"), 0);
}

// Gives 0 when the path cannot be examined. A link is not followed, so the number belongs to the
// name itself.
ino_t InodeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The every-frame save: whole each time, without freeing a block (the inode the file had is
// the next write's spare), one hidden spare while it lives and none after.
TEST(FileReplacer, ReplacesWholeAndWritesThePreviousInodeAgain) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    test::WriteRaw(path, "the first launch's record");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        FileReplacer replacer(path);
        // Entry 0 is the inode before any write, so inodes[n] is the one the file has after write
        // n.
        std::vector<ino_t> inodes{InodeOf(path)};
        // The lengths go up and down on purpose, because an inode that is written again still
        // holds old bytes. Write 2 puts the 5 bytes of "short" into the inode that held the 25
        // bytes of the first record; without truncation 20 old bytes would trail behind.
        const std::string contents[] = {std::string(5000, 'a'), "short", "", std::string(9000, 'b'), "end"};
        for (const std::string& content : contents) {
            ASSERT_TRUE(replacer.Write(content, WriteDurability::Process));
            EXPECT_EQ(test::ReadRaw(path), content);
            inodes.push_back(InodeOf(path));
            const auto entries = FolderEntries(temp.Path());
            // While the replacer lives, the folder holds the file and exactly one spare.
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_TRUE(entries[0] == ".Config.txt.tmp-spare1" || entries[0] == ".Config.txt.tmp-spare2") << entries[0];
        }
        // Two inodes take turns: the file's first one is written again by the second write.
        EXPECT_NE(inodes[1], inodes[0]);
        EXPECT_EQ(inodes[2], inodes[0]);
        EXPECT_EQ(inodes[3], inodes[1]);
        // The mode was set before the first write, and the file has changed inodes since, so the
        // replacer has to copy the mode onto the spare.
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file keeps its mode";
        ASSERT_TRUE(replacer.Write("durable", WriteDurability::Disk));
        EXPECT_EQ(test::ReadRaw(path), "durable");
    }
    // Destroying the replacer removed its spare.
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Config.txt"});
    EXPECT_EQ(test::ReadRaw(path), "durable");
}

// A hard link makes the spare's name and the file share one inode. Writing to that spare would
// overwrite the live file in place, and a crash halfway would lose the old content. The changed
// inode number proves that a different one was used.
TEST(FileReplacer, ASpareThatIsTheFileItselfIsNeverWrittenInPlace) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    test::WriteRaw(path, "kept until replaced");
    // Someone linked the file under the spare's name.
    ASSERT_EQ(::link(path.c_str(), (temp / ".Config.txt.tmp-spare1").c_str()), 0);
    const ino_t before = InodeOf(path);
    FileReplacer replacer(path);
    ASSERT_TRUE(replacer.Write("new", WriteDurability::Process));
    EXPECT_EQ(test::ReadRaw(path), "new");
    EXPECT_NE(InodeOf(path), before);
    // A link put where the spare goes is not followed.
    FileReplacer other(temp / "other.txt");
    // Were the link followed, "x" would land in Config.txt. The write has to fail and leave both
    // names as they were.
    std::filesystem::create_symlink(path, temp / ".other.txt.tmp-spare1");
    LogCapture log;
    EXPECT_FALSE(other.Write("x", WriteDurability::Process));
    EXPECT_EQ(test::ReadRaw(path), "new");
    EXPECT_FALSE(std::filesystem::exists(temp / "other.txt"));
}

// Killed inside the write (by SIGXFSZ, as above): the file is the old one, whole.
TEST(FileReplacer, AKillInsideTheWriteLeavesTheOldFileWhole) {
    test::TempFolder temp;
    const auto path = temp / "Config.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        Log::SetConsoleEnabled(false);
        FileReplacer replacer(path);
        if (!replacer.Write("previous save", WriteDurability::Process)) _exit(3);
        // Two good writes come before the limit, so the kill hits a replacer that has already
        // replaced an existing file. Status 3 would mean that this preparation failed, and it
        // makes the WIFSIGNALED check fail as well.
        if (!replacer.Write("the save before it", WriteDurability::Process)) _exit(3);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        replacer.Write(std::string(1 << 20, 'x'), WriteDurability::Process);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was meant to be cut short by the signal";
    EXPECT_EQ(test::ReadRaw(path), "the save before it");
    // The killed child ran no destructor, so its spare is still there. The sweep takes it because
    // "spare1" and "spare2" are six letters and digits, the same shape as any other temporary.
    EXPECT_EQ(SweepTemporaryFiles(temp.Path(), "Config.txt"), 1);
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"Config.txt"});
}

TEST(ReadTextFile, ReadsWholeFilesAndReportsMissingOnes) {
    test::TempFolder temp;
    LogCapture log;
    EXPECT_EQ(ReadTextFile(temp / "missing.txt"), std::nullopt);
    EXPECT_EQ(ReadTextFile(temp / "missing" / "deeper.txt"), std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Error), 0); // a missing file is the caller's business

    EXPECT_EQ(ReadTextFile(temp.Path()), std::nullopt); // a folder
    // The capture has run since the start of the test, so this one error comes from the folder;
    // the two missing files added none.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);

    // The three bytes of the UTF-8 byte order mark are dropped, the line end is kept.
    test::WriteRaw(temp / "bom.txt", "\xEF\xBB\xBF{\"level\":1}\n");
    EXPECT_EQ(ReadTextFile(temp / "bom.txt"), "{\"level\":1}\n");
    test::WriteRaw(temp / "empty.txt", "");
    EXPECT_EQ(ReadTextFile(temp / "empty.txt"), "");
    const std::string big(300000, 'z');
    test::WriteRaw(temp / "big.txt", big);
    EXPECT_EQ(ReadTextFile(temp / "big.txt"), big);
}

TEST(ReadLines, SplitsLikeTextLines) {
    struct Case {
        const char* content;
        std::vector<std::string> lines;
    };
    // LF, CR LF and a lone CR each end a line. A line end at the very end opens no further line,
    // so "a\n" is one line, while "a\r\n\r\n" is "a" and an empty one. CR LF counts once:
    // "a\n\r\nb" gives three lines, not four. Spaces are left alone.
    const Case cases[] = {
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb", {"a", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\xEF\xBB\xBF{\"level\":1}\r\nsecond", {"{\"level\":1}", "second"}},
        {"  spaced  \n", {"  spaced  "}},
    };
    test::TempFolder temp;
    for (const auto& c : cases) {
        test::WriteRaw(temp / "lines.txt", c.content);
        const auto lines = ReadLines(temp / "lines.txt");
        // A missing file gives nullopt, an existing one a list, even if it has no lines. The list
        // is dereferenced next, hence the assertion.
        ASSERT_TRUE(lines) << c.content;
        EXPECT_EQ(*lines, c.lines) << '"' << c.content << '"';
    }
    EXPECT_EQ(ReadLines(temp / "missing.txt"), std::nullopt);
}

TEST(FileHelpers, ExistenceAndFolders) {
    test::TempFolder temp;
    test::WriteRaw(temp / "Config.txt", "x");
    EXPECT_TRUE(FileExists(temp / "Config.txt"));
    EXPECT_FALSE(FileExists(temp / "missing.txt"));
    EXPECT_FALSE(FileExists(temp.Path())); // folders are not files
    std::filesystem::create_symlink(temp / "Config.txt", temp / "link");
    // Links are followed, so a link to a file counts as a file.
    EXPECT_TRUE(FileExists(temp / "link"));

    EXPECT_TRUE(CreateDirectories(temp / "a" / "b" / "c"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a" / "b" / "c"));
    // A folder that is already there is a success.
    EXPECT_TRUE(CreateDirectories(temp / "a"));
    LogCapture log;
    EXPECT_FALSE(CreateDirectories(temp / "Config.txt" / "sub"));
    // Something exists under this name, but it is a file. That is an error, just like a file in
    // the middle of the path.
    EXPECT_FALSE(CreateDirectories(temp / "Config.txt"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

// The test hook of the write path fails every writer of the folder it names (and of the
// folders inside it) as a full disk does: the old content stays, nothing is left behind, and
// writes work again once it is cleared. A folder beside it is not touched.
TEST(WriteFault, FailsTheWritesOfItsFolderUntilCleared) {
    test::TempFolder temp;
    std::filesystem::create_directories(temp / "data" / "downloads");
    std::filesystem::create_directories(temp / "data-other");
    const auto save = temp / "data" / "Config.txt";
    const auto nested = temp / "data" / "downloads" / "package";
    const auto beside = temp / "data-other" / "Config.txt";
    FileReplacer replacer(save);
    ASSERT_TRUE(replacer.Write("before", WriteDurability::Process));
    ASSERT_TRUE(AtomicWriteFile(nested, "before"));

    // The fault stays set until Clear, for the whole process. The checks that can leave the test
    // early come before this line, so Clear is reached.
    WriteFault::Set(temp / "data");
    EXPECT_EQ(WriteFault::For(save), ENOSPC);
    // The path is normalised before it is compared, so a detour through ".." still counts as
    // inside the folder.
    EXPECT_EQ(WriteFault::For(temp / "data" / ".." / "data" / "x"), ENOSPC);
    // "data-other" begins with the text "data", so the comparison has to go by whole path
    // components.
    EXPECT_EQ(WriteFault::For(beside), 0) << "a folder whose name begins the same is another folder";
    {
        LogCapture log;
        std::string why;
        // With a place to put the reason, the replacer hands the message over and does not log it.
        // AtomicWriteFile below gets no such place and logs its one error.
        EXPECT_FALSE(replacer.Write("during", WriteDurability::Process, &why));
        EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a caller that asks for the reason logs it itself";
        EXPECT_FALSE(AtomicWriteFile(nested, "during"));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_TRUE(AtomicWriteFile(beside, "beside"));
    EXPECT_EQ(test::ReadRaw(save), "before");
    EXPECT_EQ(test::ReadRaw(nested), "before");
    // Only the nested folder is listed, because the folder above still holds the spare of the
    // living replacer.
    EXPECT_EQ(FolderEntries(temp / "data" / "downloads"), std::vector<std::string>{"package"});

    WriteFault::Clear();
    // The same replacer goes on working after a failed write; it does not have to be made anew.
    EXPECT_TRUE(replacer.Write("after", WriteDurability::Process));
    EXPECT_TRUE(AtomicWriteFile(nested, "after"));
    EXPECT_EQ(test::ReadRaw(save), "after");
    EXPECT_EQ(test::ReadRaw(nested), "after");
}

} // namespace
} // namespace zp

// File helpers for the data folder: atomic whole-file saves and tolerant text reading.
#pragma once

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// How far a finished write has gone when AtomicWriteFile returns.
enum class WriteDurability {
    // Flushed to the disk, the folder entry too: survives a power cut.
    Disk,
    // Fully written and renamed, left to the kernel to flush: survives the process being
    // killed at any moment (the rename of a complete file is atomic), not a power cut.
    Process,
};

// Replaces the file with `content` so that readers see either the old or the new content,
// never a mix: writes a temporary file (".<name>.tmp-XXXXXX") in the same folder, flushes it
// to disk when asked, renames it over the target and syncs the folder. The folder must
// exist. A file that is replaced keeps its permission bits; a new one is private to the user.
// On failure (logged) the previous file stays as it was and no temporary file is left
// behind; a process killed in the middle leaves at most the temporary file (see
// SweepTemporaryFiles).
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content,
                     WriteDurability durability = WriteDurability::Disk);

// Replaces one file whole, again and again, as AtomicWriteFile does, at a fraction of the cost
// when it is written often (every frame): the inode the file had before is kept as the
// temporary file of the next write, so no write frees a file's blocks, which on a file system
// mounted with online discard is most of what a replacement costs. The spare lives next to the
// file as ".<name>.tmp-spare1" or ".<name>.tmp-spare2" (the two names take turns) and goes when
// the replacer does; a process killed at any moment leaves the file whole, old or new, and at
// most the spares, which SweepTemporaryFiles removes. Since the file's old inode is written
// again, a reader must open, read and close; one holding the file open across the next write
// may see the new content. Without hard links (some file systems) every write frees the old
// inode, as AtomicWriteFile does.
class FileReplacer {
public:
    explicit FileReplacer(std::filesystem::path path);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // False when the file could not be replaced; it then stays as it was. The failure is
    // logged, or only described in `error` when one is given (a caller that retries the
    // write every frame logs it once itself).
    bool Write(std::string_view content, WriteDurability durability, std::string* error = nullptr);

private:
    std::filesystem::path m_path;
    std::filesystem::path m_spare;
    std::filesystem::path m_held;
};

// Test hook of the write path: while a fault is set on a folder, every write of a file in it
// or below it fails as on a full disk (ENOSPC, or the error given), without touching the
// file. The writers of this file, the preference store's database and the stand-in services'
// logs all ask it before they write, so a test can watch the game lose and regain its disk
// without root or a tiny file system. Any thread may ask.
class WriteFault {
public:
    static void Set(const std::filesystem::path& folder, int error = ENOSPC);
    static void Clear();
    // The errno a write of `path` must fail with now; 0 when it may go ahead.
    static int For(const std::filesystem::path& path);
};

// Removes the temporary files that AtomicWriteFile calls cut short by a killed process left in
// `folder` (for the file `name` only, when given). Call it at start, before anything writes.
// Returns how many were removed.
int SweepTemporaryFiles(const std::filesystem::path& folder, std::string_view name = {});

// The whole file as text, a leading UTF-8 byte-order mark removed. Nothing when the file
// is missing or unreadable (unreadable is logged).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// The file's lines without their line ends, read like ReadTextFile. "\n", "\r\n" and a lone
// "\r" end a line; a last line without a line end counts, a final line end adds no empty
// line, so an empty file has no lines and "\n" has one empty line.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// Whether a regular file (or a link to one) exists at `path`.
bool FileExists(const std::filesystem::path& path);

// Creates the folder and its parents; true when it exists afterwards. Logged on failure.
bool CreateDirectories(const std::filesystem::path& path);

} // namespace zp

/*
 * Replaces files whole, reads them back and clears away what interrupted writes left. Both writers
 * fill a hidden temporary file in the target's folder and rename it over the target, so that
 * opening the target finds the old content or the new, not a part. One makes a new temporary file
 * for each write; the other keeps reusing the inode its last write replaced. Both ask the shared
 * fault setting before they write content, and tests set and clear that under a mutex.
 */
#include "platform/store/FileIO.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

namespace zp {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Closes the descriptor unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Reset(-1) just closes what is held.
    void Reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close() {
        const int fd = m_fd;
        // Forgotten before the close, so the destructor does not close the number again even when
        // the close reports an error.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// One write may take only part: of 10 bytes with 4 written, the remaining 6 go round again. A call
// interrupted by a signal is repeated. On false, errno still tells the caller the cause.
bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A rename lasts through a power cut only once the folder itself is flushed. This is best effort:
// by now the file is already in place, so errors are not reported.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

struct Fault {
    // Read without the mutex by the quick check in For; folder and error are only touched with the
    // mutex held.
    std::atomic<bool> set{false};
    std::mutex mutex;
    std::filesystem::path folder;
    int error = 0;
};

Fault& Faults() {
    static Fault fault;
    return fault;
}

// Works on the text and does not resolve links, so a fault matches paths that reach the folder by
// the same names. If no absolute path can be made, the path is used as given.
std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

} // namespace

void WriteFault::Set(const std::filesystem::path& folder, int error) {
    Fault& fault = Faults();
    std::lock_guard lock(fault.mutex);
    fault.folder = Absolute(folder);
    // 0 is what For returns for "no fault", so it cannot be stored as the error.
    fault.error = error != 0 ? error : ENOSPC;
    fault.set = true;
}

void WriteFault::Clear() {
    Fault& fault = Faults();
    std::lock_guard lock(fault.mutex);
    fault.set = false;
    fault.folder.clear();
}

int WriteFault::For(const std::filesystem::path& path) {
    Fault& fault = Faults();
    // Writes of a game that no test is failing pay one atomic load.
    if (!fault.set.load(std::memory_order_relaxed)) return 0;
    const std::filesystem::path file = Absolute(path);
    std::lock_guard lock(fault.mutex);
    // Asked again under the mutex, as Clear may have run since the quick check.
    if (!fault.set) return 0;
    // Compares part by part rather than as strings: a fault on /tmp/a covers /tmp/a/x.txt but not
    // /tmp/ab.
    auto inside = file.begin();
    for (const auto& part : fault.folder) {
        if (part.empty()) continue;  // the empty last part of a folder written with a final "/"
        if (inside == file.end() || *inside != part) return 0;
        ++inside;
    }
    return fault.error;
}

bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content, WriteDurability durability) {
    auto fail = [&](const std::string& what, int error) {
        Log::Error("AtomicWriteFile: " + what + " for '" + path.string() + "' failed: " + ErrnoText(error));
        return false;
    };
    if (!path.has_filename()) return fail("choosing a file name", EINVAL);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // In the target's own folder because rename cannot cross file systems. "Config.txt" gives
    // ".Config.txt.tmp-" and six characters that mkostemp writes into this string;
    // SweepTemporaryFiles knows leftovers by that form.
    std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) return fail("creating a temporary file", errno);

    bool done = false;
    // Holds references, so on each early return it sees the final name and the current value of
    // `done`.
    struct RemoveTemp {
        const std::string& temp;
        const bool& done;
        ~RemoveTemp() {
            if (!done) ::unlink(temp.c_str());
        }
    } removeTemp{temp, done};

    struct stat existing {};
    // mkostemp creates the file as 0600, so replacing a 0644 file would otherwise close it to
    // others. The mask drops the file type bits. A file that is new stays 0600.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    }
    // Asked after the temporary file exists, so a failure set by a test also goes through its
    // removal.
    if (const int fault = WriteFault::For(path)) return fail("writing", fault);
    if (!WriteAll(fd.Get(), content)) return fail("writing", errno);
    const bool toDisk = durability == WriteDurability::Disk;
    // Has to come before the rename: otherwise a power cut could leave the new name on content
    // that never reached the disk.
    if (toDisk && ::fsync(fd.Get()) != 0) return fail("flushing", errno);
    if (!fd.Close()) return fail("closing", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("replacing the file", errno);
    // The temporary name no longer exists after the rename, so there is nothing to unlink.
    done = true;
    if (toDisk) SyncFolder(folder);
    return true;
}

// "spare1" and "spare2" are six letters and digits, like mkostemp's endings, so
// SweepTemporaryFiles also finds spares left by a killed run.
FileReplacer::FileReplacer(std::filesystem::path path) : m_path(std::move(path)) {
    const std::filesystem::path folder = m_path.parent_path();
    const std::string name = m_path.filename().string();
    m_spare = folder / ("." + name + ".tmp-spare1");
    m_held = folder / ("." + name + ".tmp-spare2");
}

// Removes both names, since swaps leave either of them as the spare; a name that is not there does
// no harm.
FileReplacer::~FileReplacer() {
    ::unlink(m_spare.c_str());
    ::unlink(m_held.c_str());
}

// With `error` given, the message goes to the caller and nothing is logged. The steps are: write
// into the spare, link the present file under the held name, rename the spare over the file, then
// swap the two names.
bool FileReplacer::Write(std::string_view content, WriteDurability durability, std::string* error) {
    auto fail = [&](const std::string& what, int code) {
        std::string message = what + " for '" + m_path.string() + "' failed: " + ErrnoText(code);
        if (error) *error = std::move(message);
        else Log::Error("FileReplacer: " + message);
        return false;
    };
    if (!m_path.has_filename()) return fail("choosing a file name", EINVAL);
    // The spare is ours: never follow a link put in its place.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    // No O_TRUNC, as that would give up the blocks that are to be reused. O_CREAT serves the first
    // write, when there is no spare yet.
    FileDescriptor fd(::open(m_spare.c_str(), flags, 0600));
    if (fd.Get() < 0) return fail("opening the temporary file", errno);
    struct stat spare {};
    if (::fstat(fd.Get(), &spare) != 0 || !S_ISREG(spare.st_mode)) return fail("checking the temporary file", EINVAL);
    struct stat existing {};
    const bool exists = ::stat(m_path.c_str(), &existing) == 0;
    // Inode numbers are unique only within one file system, so the device is compared too.
    if (exists && existing.st_ino == spare.st_ino && existing.st_dev == spare.st_dev) {
        // A spare that is the file itself (linked by someone else) would be written in place.
        fd.Reset(-1);
        ::unlink(m_spare.c_str());
        // O_EXCL insists on a new inode, and the fstat after it refreshes the mode and size used
        // below.
        fd.Reset(::open(m_spare.c_str(), flags | O_EXCL, 0600));
        if (fd.Get() < 0 || ::fstat(fd.Get(), &spare) != 0) return fail("opening the temporary file", errno);
    }
    // A reused spare was the file itself before, so its mode usually matches already and the call
    // is saved.
    if (exists && S_ISREG(existing.st_mode) && (existing.st_mode & 07777) != (spare.st_mode & 07777)) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    }
    if (const int fault = WriteFault::For(m_path)) return fail("writing", fault);
    // Over the old bytes, then cut to length: the blocks the file has are used again.
    std::size_t offset = 0;
    while (offset < content.size()) {
        const ssize_t written = ::pwrite(fd.Get(), content.data() + offset, content.size() - offset,
                                         static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail("writing", errno);
        }
        offset += static_cast<std::size_t>(written);
    }
    // st_size is from before the writing. A spare of 100 bytes given 60 is cut to 60; given 100 or
    // more it has been covered completely.
    if (static_cast<std::size_t>(spare.st_size) > content.size() &&
        ::ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0) {
        return fail("cutting to length", errno);
    }
    const bool toDisk = durability == WriteDurability::Disk;
    if (toDisk && ::fsync(fd.Get()) != 0) return fail("flushing", errno);
    if (!fd.Close()) return fail("closing", errno);

    // The file's present inode stays linked under the other spare name while the new one
    // takes its place, and is the spare of the next write.
    bool held = ::link(m_path.c_str(), m_held.c_str()) == 0;
    // A held name left by an earlier run is removed and the link tried once more. On the first
    // write there is no file to link, so `held` stays false and the write goes on without it.
    if (!held && errno == EEXIST) {
        ::unlink(m_held.c_str());
        held = ::link(m_path.c_str(), m_held.c_str()) == 0;
    }
    if (::rename(m_spare.c_str(), m_path.c_str()) != 0) {
        // Saved first, because the unlink may change errno.
        const int code = errno;
        if (held) ::unlink(m_held.c_str());
        return fail("replacing the file", code);
    }
    // The old inode now sits under the held name, so that becomes the spare. Writes thus
    // alternate: into spare1, then spare2, then spare1. Without a link the names stay, and the
    // next write creates the spare anew.
    if (held) std::swap(m_spare, m_held);
    if (toDisk) SyncFolder(m_path.parent_path().empty() ? std::filesystem::path(".") : m_path.parent_path());
    return true;
}

namespace {

// ".<name>.tmp-" and the six characters mkostemp puts in place of "XXXXXX".
bool IsTemporaryName(std::string_view file, std::string_view name) {
    constexpr std::string_view kMark = ".tmp-";
    constexpr std::size_t kRandom = 6;
    if (file.size() < 1 + kMark.size() + kRandom || file.front() != '.') return false;
    // ".Config.txt.tmp-a1B2c3" splits into "a1B2c3" and ".Config.txt.tmp-", which leaves
    // "Config.txt" as the target.
    const std::string_view random = file.substr(file.size() - kRandom);
    const std::string_view head = file.substr(0, file.size() - kRandom);
    if (!head.ends_with(kMark)) return false;
    for (const char c : random) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    const std::string_view target = head.substr(1, head.size() - 1 - kMark.size());
    if (target.empty()) return false;
    // An empty `name` accepts leftovers of whatever target.
    return name.empty() || target == name;
}

} // namespace

// Returns how many files were removed. A folder that cannot be read gives 0, and a file that
// cannot be removed is passed over without being counted.
int SweepTemporaryFiles(const std::filesystem::path& folder, std::string_view name) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (!IsTemporaryName(file, name)) continue;
        std::error_code typeError;
        // is_regular_file follows links, so links need a test of their own.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            ++removed;
            Log::Warning("SweepTemporaryFiles: removed '" + it->path().string() + "', left by a write that was cut short");
        }
    }
    return removed;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A file that is not there gives nothing without a log line; other failures to open are
        // logged.
        if (errno != ENOENT && errno != ENOTDIR) {
            Log::Error("ReadTextFile: cannot open '" + path.string() + "': " + ErrnoText(errno));
        }
        return std::nullopt;
    }
    struct stat info {};
    // A directory can be opened for reading, so the type has to be checked. Asking the descriptor
    // rather than the path means the file checked is the file read.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Error("ReadTextFile: '" + path.string() + "' is not a regular file");
        return std::nullopt;
    }
    std::string content;
    // Only a hint: the loop reads to the end, even if the file has grown since.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Error("ReadTextFile: reading '" + path.string() + "' failed: " + ErrnoText(errno));
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    if (content.starts_with(kBom)) content.erase(0, kBom.size());
    return content;
}

// "\n", "\r\n" and a lone "\r" each end a line, and an end at the very last byte adds no empty
// line: "a\r\nb\n\nc\n" gives a, b, an empty line and c. An empty file gives no lines, which
// differs from the nothing returned for an unreadable one.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
    std::optional<std::string> content = ReadTextFile(path);
    if (!content) return std::nullopt;
    std::vector<std::string> lines;
    const std::string& text = *content;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// Follows links, and gives false when the path cannot be examined.
bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool CreateDirectories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::error_code checkError;
    // The directory's presence decides, not the error code, so one that was there already or was
    // made by another process meanwhile counts as success.
    if (std::filesystem::is_directory(path, checkError)) return true;
    Log::Error("CreateDirectories: cannot create '" + path.string() + "'" + (ec ? ": " + ec.message() : ""));
    return false;
}

} // namespace zp

/*
 * Finds the folder a user's data lives in, creates it, keeps it private and lets one program hold
 * it at a time. The path comes from the environment or the user database unless one has been set
 * for the run, which is shared under a mutex. File names are checked as text before they are
 * joined to that path. The lock is a separate object that opens a file inside the folder, so the
 * folder has to exist before it is taken.
 */
#include "platform/store/DataFolder.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace zp {
namespace {

constexpr const char* kFolderName = "zephyra";

std::mutex g_currentMutex;
// Empty until SetCurrent runs; until then Current works the default out afresh on each call.
std::optional<std::filesystem::path> g_current;

// An empty HOME counts as unset. The strings getpwuid_r finds live in `buffer`, so the return
// copies pw_dir into a path before the buffer goes. An empty path means that neither source named
// a home.
std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

} // namespace

std::filesystem::path DataFolder::DefaultPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        // The XDG rules say relative values are to be ignored.
        std::filesystem::path base(xdg);
        // "/data" gives "/data/zephyra"; "data" falls through to the home folder.
        if (base.is_absolute()) return base / kFolderName;
    }
    const std::filesystem::path home = HomeFolder();
    if (!home.empty()) return home / ".local" / "share" / kFolderName;
    Log::Warning("DataFolder: no home folder found; keeping data under the working folder");
    return std::filesystem::path("zephyra-data");
}

void DataFolder::SetCurrent(std::filesystem::path path) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(path);
}

std::filesystem::path DataFolder::Current() {
    {
        std::lock_guard lock(g_currentMutex);
        if (g_current) return *g_current;
    }
    // Runs after the mutex is let go, since it touches nothing the mutex guards.
    return DefaultPath();
}

DataFolder::DataFolder() : m_path(DefaultPath()) {}

DataFolder::DataFolder(std::filesystem::path path) : m_path(std::move(path)) {}

bool DataFolder::EnsureExists() const {
    std::error_code ec;
    if (std::filesystem::is_directory(m_path, ec)) return true;
    // Every missing part, outermost first, made with 0700: umask can only take bits away, and
    // the chmod puts back what an odd umask took from the owner.
    std::vector<std::filesystem::path> missing;
    // Climbs until something exists. For /home/u/.local/share/zephyra with only /home/u present,
    // it collects zephyra, share and .local, and the loop below makes them in reverse.
    // symlink_status counts a dangling link as present. The root is its own parent, which ends the
    // climb.
    for (std::filesystem::path part = m_path; !part.empty(); part = part.parent_path()) {
        if (std::filesystem::exists(std::filesystem::symlink_status(part, ec)) || part == part.parent_path()) break;
        missing.push_back(part);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is no failure: another process may have made the part since the climb.
        if (::mkdir(it->c_str(), 0700) == 0) {
            ::chmod(it->c_str(), 0700);
        } else if (errno != EEXIST) {
            Log::Error("DataFolder: cannot create '" + it->string() + "': " +
                       std::error_code(errno, std::generic_category()).message());
            return false;
        }
    }
    // Settles whether the path really is a directory now, as a plain file may stand there.
    return CreateDirectories(m_path);
}

void DataFolder::MakePrivate(const std::vector<std::string>& ownPrefixes) const {
    auto own = [&](const std::string& name) {
        for (const std::string& prefix : ownPrefixes) {
            // An empty prefix would match every name, so it is skipped.
            if (!prefix.empty() && name.rfind(prefix, 0) == 0) return true;
        }
        return false;
    };
    bool empty = true;
    bool holdsOurs = false;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
        // Cleared before the prefix test, so a folder holding only foreign files is neither empty
        // nor ours.
        empty = false;
        const std::string name = it->path().filename().string();
        if (!own(name)) continue;
        holdsOurs = true;
        struct stat info {};
        // Never through a link: it could point anywhere.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) == 0) continue;
        if (::chmod(it->path().c_str(), 0600) == 0) {
            Log::Info("DataFolder: '" + name + "' was readable by others; it is the owner's alone now");
        }
    }
    struct stat folder {};
    // 0755 leaves 055 under the mask and goes on; 0700 leaves nothing and returns without a
    // warning.
    if (::stat(m_path.c_str(), &folder) != 0 || (folder.st_mode & 077) == 0) return;
    const bool ours = (empty || holdsOurs) && folder.st_uid == ::geteuid() && (folder.st_mode & S_ISVTX) == 0;
    if (ours && ::chmod(m_path.c_str(), 0700) == 0) return;
    Log::Warning("DataFolder: others may look into '" + m_path.string() +
                 "' (it is not the game's own folder, so it stays as it is); keep the game's data in a folder of "
                 "its own");
}

FolderLock::~FolderLock() { Release(); }

// Setting -1 makes a second call harmless; otherwise the destructor could close a number that has
// since been given to another file.
void FolderLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // lets the lock go
    m_fd = -1;
}

FolderLock::Result FolderLock::Acquire(const std::filesystem::path& folder) {
    // flock ties the lock to the open file, not the process, so taking the same folder again
    // without this would report it in use by ourselves.
    Release();
    Result result;
    const std::filesystem::path file = folder / kFileName;
    auto errnoText = [](int code) { return std::error_code(code, std::generic_category()).message(); };
    // O_CLOEXEC keeps a program started by the game from inheriting the descriptor and holding the
    // lock after the game has ended.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int openError = errno;
    // A folder nobody may write in still takes a lock on a file that is there.
    if (fd < 0 && (openError == EROFS || openError == EACCES)) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        result.message = "cannot make the lock file '" + file.string() + "': " + errnoText(openError);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EWOULDBLOCK) {
            char text[32] = {};
            // At most 31 bytes are read, so the text stays terminated. "4321\n" gives 4321; an
            // empty file gives 0, and the message then names no process.
            const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
            if (got > 0) result.holder = std::strtol(text, nullptr, 10);
            result.outcome = Outcome::InUse;
            result.message = "the data folder '" + folder.string() + "' is in use by another game" +
                             (result.holder > 0 ? " (process " + std::to_string(result.holder) + ")" : std::string());
        } else {
            result.message = "cannot lock '" + file.string() + "': " + errnoText(code);
        }
        ::close(fd);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id only serves the next one's message, so failing to write it does not lose the lock.
    // Truncating first keeps "123\n" written over "45678\n" from leaving "8\n" behind.
    if (WriteFault::For(file) == 0 && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    m_fd = fd;
    result.outcome = Outcome::Held;
    return result;
}

// Works on the text of the name alone and does not read the disk, so the file need not exist.
// "saves/./a.txt" gives saves/a.txt inside the folder, while "a/../b" is refused although it would
// end up inside.
std::optional<std::filesystem::path> DataFolder::Resolve(std::string_view name) const {
    auto reject = [&](const char* why) -> std::optional<std::filesystem::path> {
        Log::Warning("DataFolder: rejected file name '" + std::string(name) + "': " + why);
        return std::nullopt;
    };
    if (name.empty()) return reject("empty");
    if (name.find('\0') != std::string_view::npos) return reject("contains a NUL byte");
    const std::filesystem::path relative(name);
    // Joining an absolute path with "/" would replace m_path altogether.
    if (relative.is_absolute() || relative.has_root_path()) return reject("absolute path");
    bool namesSomething = false;
    for (const auto& part : relative) {
        if (part == "..") return reject("leaves the data folder");
        if (!part.empty() && part != ".") namesSomething = true;
    }
    if (!namesSomething) return reject("names the folder itself");
    return m_path / relative.lexically_normal();
}

} // namespace zp

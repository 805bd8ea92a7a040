#include "platform/store/FileIO.h"

#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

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

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content) {
    auto fail = [&](const std::string& what, int error) {
        Log::Error("AtomicWriteFile: " + what + " for '" + path.string() + "' failed: " + ErrnoText(error));
        return false;
    };
    if (!path.has_filename()) return fail("choosing a file name", EINVAL);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) return fail("creating a temporary file", errno);

    bool done = false;
    struct RemoveTemp {
        const std::string& temp;
        const bool& done;
        ~RemoveTemp() {
            if (!done) ::unlink(temp.c_str());
        }
    } removeTemp{temp, done};

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    }
    if (!WriteAll(fd.Get(), content)) return fail("writing", errno);
    if (::fsync(fd.Get()) != 0) return fail("flushing", errno);
    if (!fd.Close()) return fail("closing", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("replacing the file", errno);
    done = true;
    SyncFolder(folder);
    return true;
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            Log::Error("ReadTextFile: cannot open '" + path.string() + "': " + ErrnoText(errno));
        }
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Error("ReadTextFile: '" + path.string() + "' is not a regular file");
        return std::nullopt;
    }
    std::string content;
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

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool CreateDirectories(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::error_code checkError;
    if (std::filesystem::is_directory(path, checkError)) return true;
    Log::Error("CreateDirectories: cannot create '" + path.string() + "'" + (ec ? ": " + ec.message() : ""));
    return false;
}

} // namespace zp

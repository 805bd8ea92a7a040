#include "platform/sdk/JsonLinesLog.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace zp::sdk {
namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

} // namespace

JsonLinesLog::JsonLinesLog(const std::filesystem::path& folder, const std::string& fileName, std::string service,
                           std::uint64_t limitBytes)
    : m_service(std::move(service)), m_limit(limitBytes) {
    if (folder.empty()) return;
    m_path = folder / fileName;
    if (!CreateDirectories(folder)) {
        Log::Warning(m_service + ": the data folder cannot be made; calls are kept in memory only");
        return;
    }
    std::lock_guard lock(m_mutex);
    m_writing = OpenFile();
    if (!m_writing) {
        Log::Warning(m_service + ": cannot open " + m_path.filename().string() +
                     "; calls are kept in memory only until it can be written");
        m_failing = true;
    }
}

JsonLinesLog::~JsonLinesLog() {
    std::lock_guard lock(m_mutex);
    CloseFile();
}

std::filesystem::path JsonLinesLog::RotatedPath() const {
    if (m_path.empty()) return {};
    std::filesystem::path rotated = m_path;
    rotated += ".1";
    return rotated;
}

bool JsonLinesLog::OpenFile() {
    CloseFile();
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // The file is its owner's alone, whatever the umask was.
    if ((info.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    if (m_size > 0) {
        // A line cut short (a crash, a full disk) stays on its own line, so every later line
        // still reads.
        const int reader = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        char last = '\n';
        if (reader >= 0) {
            if (::pread(reader, &last, 1, static_cast<off_t>(m_size - 1)) != 1) last = '\n';
            ::close(reader);
        }
        if (last != '\n') {
            // A full disk leaves one at every failed line: told of once, with the failure.
            if (!m_failing) {
                Log::Warning(m_service + ": " + m_path.filename().string() + " ended in a partial line; appending after it");
            }
            if (!WriteLine({})) {
                CloseFile();
                return false;
            }
        }
    }
    return true;
}

void JsonLinesLog::CloseFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The file becomes "<name>.1" (an older one goes) and a new one begins.
bool JsonLinesLog::Rotate() {
    CloseFile();
    std::error_code ec;
    std::filesystem::rename(m_path, RotatedPath(), ec);
    if (ec && !m_rotationFailed) {
        Log::Warning(m_service + ": cannot rotate " + m_path.filename().string() + ": " + ec.message() +
                     "; it goes on growing");
    }
    m_rotationFailed = static_cast<bool>(ec);
    return OpenFile();
}

// `text` and its line end, whole or (on failure) perhaps in part.
bool JsonLinesLog::WriteLine(const std::string& text) {
    if (const int fault = WriteFault::For(m_path)) {
        errno = fault;
        return false;
    }
    std::string line = text;
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(m_fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        m_size += static_cast<std::uint64_t>(written);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void JsonLinesLog::Append(const nlohmann::ordered_json& line) {
    if (m_path.empty()) return;
    // Texts come from the game and from outside; bytes that are not UTF-8 are replaced
    // rather than failing the whole line.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    bool ok = m_fd >= 0 || OpenFile();
    if (ok && m_limit > 0 && m_size > 0 && m_size + text.size() + 1 > m_limit) ok = Rotate();
    int error = ok ? 0 : errno;
    if (ok && !WriteLine(text)) {
        ok = false;
        error = errno;
        // Opened again for the next line, which then starts on a line of its own.
        CloseFile();
    }
    m_writing = ok;
    if (!ok) {
        ++m_lost;
        if (!m_failing) {
            Log::Warning(m_service + ": writing " + m_path.filename().string() + " failed" +
                         (error ? ": " + ErrnoText(error) : std::string()) +
                         "; calls are kept in memory only until it can be written again");
        }
        m_failing = true;
        return;
    }
    if (m_failing) {
        Log::Info(m_service + ": " + m_path.filename().string() + " is written again (" + std::to_string(m_lost) +
                  " lines were lost)");
        m_failing = false;
    }
}

bool JsonLinesLog::Writing() const {
    std::lock_guard lock(m_mutex);
    return m_writing;
}

std::uint64_t JsonLinesLog::LinesLost() const {
    std::lock_guard lock(m_mutex);
    return m_lost;
}

std::string JsonLinesLog::UtcTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

} // namespace zp::sdk

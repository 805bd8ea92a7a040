#include "platform/sdk/JsonLinesLog.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace zp::sdk {
namespace {

// Whether the file is missing, empty or ends with a line end.
bool EndsWithLineEnd(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) return true;
    std::ifstream in(path, std::ios::binary);
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return !in || last == '\n';
}

} // namespace

JsonLinesLog::JsonLinesLog(const std::filesystem::path& folder, const std::string& fileName, std::string service)
    : m_service(std::move(service)) {
    if (folder.empty()) return;
    m_path = folder / fileName;
    if (!CreateDirectories(folder)) {
        Log::Warning(m_service + ": the data folder cannot be made; calls are kept in memory only");
        return;
    }
    // A line cut short by a crash stays on its own line, so every later line still reads.
    const bool needsLineEnd = !EndsWithLineEnd(m_path);
    m_out.open(m_path, std::ios::binary | std::ios::app);
    if (!m_out) {
        Log::Warning(m_service + ": cannot open " + m_path.filename().string() + "; calls are kept in memory only");
        return;
    }
    if (needsLineEnd) {
        Log::Warning(m_service + ": " + m_path.filename().string() + " ended in a partial line; appending after it");
        m_out << '\n';
        m_out.flush();
    }
    m_writing = static_cast<bool>(m_out);
}

void JsonLinesLog::Append(const nlohmann::ordered_json& line) {
    // Texts come from the game and from outside; bytes that are not UTF-8 are replaced
    // rather than failing the whole line.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    if (!m_writing) return;
    m_out << text << '\n';
    m_out.flush();
    if (!m_out) {
        m_writing = false;
        Log::Warning(m_service + ": writing " + m_path.filename().string() +
                     " failed; later calls are kept in memory only");
    }
}

bool JsonLinesLog::Writing() const {
    std::lock_guard lock(m_mutex);
    return m_writing;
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

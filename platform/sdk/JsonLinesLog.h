// An append-only record of a stand-in service's calls: one JSON object per line in a file
// of the data folder, private to its owner. The file is rotated at a size limit (it becomes
// "<name>.1", replacing the older one, and a new file begins), so a long-lived data folder
// keeps at most about twice the limit. Safe to use from any thread. Without a folder nothing
// is written.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace zp::sdk {

class JsonLinesLog {
public:
    static constexpr std::uint64_t kDefaultLimitBytes = 8u * 1024 * 1024;

    // `folder` empty: memory-only service, nothing is written. `service` names it in logs.
    // `limitBytes`: a line that would take the file past it goes to a new file; 0: no limit.
    JsonLinesLog(const std::filesystem::path& folder, const std::string& fileName, std::string service,
                 std::uint64_t limitBytes = kDefaultLimitBytes);
    ~JsonLinesLog();
    JsonLinesLog(const JsonLinesLog&) = delete;
    JsonLinesLog& operator=(const JsonLinesLog&) = delete;

    // Writes `line` as one line. A line that cannot be written (a full disk) is lost, logged
    // once; every later line tries again, and the return is logged.
    void Append(const nlohmann::ordered_json& line);

    // The file written, or empty for a memory-only service.
    const std::filesystem::path& Path() const { return m_path; }
    // The older file a rotation left ("<name>.1").
    std::filesystem::path RotatedPath() const;
    // Whether the last line reached the file (false for a memory-only service).
    bool Writing() const;
    // Lines that could not be written.
    std::uint64_t LinesLost() const;

    // The current UTC time as "2026-01-02T03:04:05.678Z".
    static std::string UtcTimestamp();

private:
    // With m_mutex held.
    bool OpenFile();
    void CloseFile();
    bool Rotate();
    bool WriteLine(const std::string& text);

    std::string m_service;
    std::filesystem::path m_path;
    std::uint64_t m_limit;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    bool m_writing = false;
    bool m_failing = false;  // the failure was logged; the return will be
    bool m_rotationFailed = false;
    std::uint64_t m_lost = 0;
};

} // namespace zp::sdk

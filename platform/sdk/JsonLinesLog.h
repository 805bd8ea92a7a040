// An append-only record of a stand-in service's calls: one JSON object per line in a file
// of the data folder. Safe to use from any thread. Without a folder nothing is written.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace zp::sdk {

class JsonLinesLog {
public:
    // `folder` empty: memory-only service, nothing is written. `service` names it in logs.
    JsonLinesLog(const std::filesystem::path& folder, const std::string& fileName, std::string service);

    // Writes `line` as one line, flushed. A write failure is logged once and ends writing.
    void Append(const nlohmann::ordered_json& line);

    // The file written, or empty for a memory-only service.
    const std::filesystem::path& Path() const { return m_path; }
    bool Writing() const;

    // The current UTC time as "2026-01-02T03:04:05.678Z".
    static std::string UtcTimestamp();

private:
    std::string m_service;
    std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    std::ofstream m_out;
    bool m_writing = false;
};

} // namespace zp::sdk

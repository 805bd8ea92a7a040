// Settings of the local backend, and reading them from the game's JSON config file so that
// the embedded backend and the game share one set of keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

struct BackendOptions {
    std::string host = "127.0.0.1";      // loopback unless told otherwise
    int port = 0;                        // 0: a free port
    std::filesystem::path databaseFile;  // SQLite file, created when missing; empty: in memory
    // JSON file of the remote configuration records; empty: the built-in defaults. A missing
    // file named here is written with the defaults so that people can edit it.
    std::filesystem::path recordsFile;
    // Files served as "/packages/<name>" (the update record's package); a name without a file
    // there gets a stand-in package drawn from the name. Empty: stand-ins only.
    std::filesystem::path packagesFolder;
    std::string payloadKey;              // 16 characters: AES-128-CBC key of every request and answer
    std::string iv;                      // 16 characters
    std::string tierConfigKey = "tixian_config";  // key under which the tier table is served
    std::vector<int> appIds;             // accepted app ids; empty: any positive id
    std::string wxAppId, wxAppSecret;    // what the WeChat OAuth stand-in accepts
    // A requested withdrawal (status 1) is paid (2) this long after; negative: never by
    // itself (PayWithdrawal, or PayAllDue, which then pays every pending one).
    std::chrono::seconds payoutDelay{30};
    std::filesystem::path certFile, keyFile;  // both set: HTTPS
    std::function<std::int64_t()> clock;      // Unix seconds; empty: the system clock
    // Worker threads kept ready; more are added while every one holds a connection.
    int threads = 4;
};

// Reads the backend's settings from the game's JSON config file (an object of texts):
// "aes_key", "aes_iv", "config_key", "wx_app_id", "wx_app_secret", "backend_app_id" and
// "backend_test_app_id"; other keys are ignored. Nothing and a reason (never a value)
// when the file is missing or damaged, or the key or IV is not 16 characters.
std::optional<BackendOptions> OptionsFromGameConfig(const std::filesystem::path& file, std::string* error);

} // namespace zp::devserver

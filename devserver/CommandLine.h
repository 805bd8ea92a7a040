// The command line of `zephyra-backend`: parsing, the help text, and turning it (with the
// game's config file and the environment) into the backend's options.
#pragma once

#include "devserver/BackendOptions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

struct CommandLine {
    BackendOptions options;  // host, port, files, payout delay and threads as given
    std::filesystem::path gameConfig;  // --config
    // Given on the command line; each overrides what --config says.
    std::optional<std::string> aesKey, aesIv, configKey, wxAppId;
    std::vector<int> appIds;
    bool help = false;
    std::optional<std::int64_t> payId;  // --pay ID
    bool payDue = false;                // --pay-due
    std::optional<int> grantDays;       // --grant-active-days N
    std::optional<int> advanceDays;     // --advance-days N
    std::optional<std::int64_t> userId; // --user ID
};

// `args` without the program name. "--name value" and "--name=value" both work. Nothing and
// a message for an unknown option, a missing or malformed value, or clashing commands.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);

std::string UsageText();

// Looks up an environment variable; nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The options to serve with: the game's config file first, the command line over it, and
// the environment (ZEPHYRA_AES_KEY, ZEPHYRA_AES_IV, ZEPHYRA_WX_APP_SECRET) for what is still
// missing. Nothing and a reason (never a key) when no usable key or IV is found.
std::optional<BackendOptions> ResolveOptions(const CommandLine& line, const EnvironmentLookup& env,
                                             std::string* error);

} // namespace zp::devserver

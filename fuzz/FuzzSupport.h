// What the fuzz targets share: a quiet console, a throwaway data folder (a run never touches
// the player's files) and a way to report a broken invariant as a crash.
#pragma once

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

// A wrong result is a finding just like a crash: print it and abort so libFuzzer keeps the input.
[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::filesystem::path& TempFolderSlot() {
    static std::filesystem::path folder;
    return folder;
}

// A fresh folder under the system temp folder, made the run's data folder and removed when the
// process ends normally. Every target calls this, so nothing can reach the real data folder.
inline const std::filesystem::path& UseTempDataFolder() {
    std::filesystem::path& folder = TempFolderSlot();
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyra-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot create a temp folder");
        folder = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(TempFolderSlot(), ec);
        });
    }
    zp::DataFolder::SetCurrent(folder);
    return folder;
}

// Logging stays on (its formatting is code under test too); only the console is silenced.
inline void Prepare() {
    zp::Log::SetConsoleEnabled(false);
    UseTempDataFolder();
}

} // namespace fuzz

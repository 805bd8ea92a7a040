#include "platform/store/DataFolder.h"

#include "platform/core/Log.h"
#include "platform/store/FileIO.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace zp {
namespace {

constexpr const char* kFolderName = "zephyra";

std::mutex g_currentMutex;
std::optional<std::filesystem::path> g_current;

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
    return DefaultPath();
}

DataFolder::DataFolder() : m_path(DefaultPath()) {}

DataFolder::DataFolder(std::filesystem::path path) : m_path(std::move(path)) {}

bool DataFolder::EnsureExists() const { return CreateDirectories(m_path); }

std::optional<std::filesystem::path> DataFolder::Resolve(std::string_view name) const {
    auto reject = [&](const char* why) -> std::optional<std::filesystem::path> {
        Log::Warning("DataFolder: rejected file name '" + std::string(name) + "': " + why);
        return std::nullopt;
    };
    if (name.empty()) return reject("empty");
    if (name.find('\0') != std::string_view::npos) return reject("contains a NUL byte");
    const std::filesystem::path relative(name);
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

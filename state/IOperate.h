// Text files in the data folder, addressed by name: the save file "Config.txt" goes through
// here. The folder is the run's current data folder (zp::DataFolder::Current()), read at
// every call, so a test that switches folders is followed at once.
#pragma once

#include "shell/base/Singleton.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IOperate : public Singleton<IOperate> {
public:
    // The persistent data folder.
    std::filesystem::path path() const;

    // Whether the file `name` exists in the data folder.
    bool isExistsFile(std::string_view name) const;

    // Replaces the file `name` in the sub-folder `_path` of the data folder (empty: the folder
    // itself) with `Data`, atomically, creating the folder when missing. Names that would
    // leave the data folder are refused. False, logged, when nothing was written.
    bool CreateFile(std::string_view Data, std::string_view name, std::string_view _path = {});

    // The file's lines in order; nothing when it is missing or unreadable (an error for the
    // caller to handle).
    std::optional<std::vector<std::string>> ReadFile(std::string_view name, std::string_view _path = {}) const;

    // Where the file `name` in `_path` lives; nothing for a name that would leave the folder.
    std::optional<std::filesystem::path> FilePath(std::string_view name, std::string_view _path = {}) const;

private:
    friend class Singleton<IOperate>;
    IOperate() = default;
};

// The per-user folder that holds the game's persistent data: the preference store, the save
// file "Config.txt", downloads and logs.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zp {

class DataFolder {
public:
    // $XDG_DATA_HOME/zephyra when that variable holds an absolute path, else
    // $HOME/.local/share/zephyra (the home folder from the user database when HOME is unset),
    // else "zephyra-data" under the working folder.
    static std::filesystem::path DefaultPath();

    // The folder of this run, shared by everything that keeps files (the save file, downloads).
    // The program sets it from --data-dir at start-up and tests point it at their own temp
    // folders; until it is set it is DefaultPath(). Any thread may read it.
    static void SetCurrent(std::filesystem::path path);
    static std::filesystem::path Current();

    DataFolder();
    // An explicit folder (the --data-dir option, test folders).
    explicit DataFolder(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    // Creates the folder (and its parents) if missing; false, logged, when that fails.
    bool EnsureExists() const;

    // The path of `name` inside the folder. `name` is a relative path (sub-folders allowed)
    // that must stay inside: empty names, absolute paths, ".." components and NUL bytes are
    // rejected (logged) and give nothing.
    std::optional<std::filesystem::path> Resolve(std::string_view name) const;

private:
    std::filesystem::path m_path;
};

} // namespace zp

// The per-user folder that holds the game's persistent data: the preference store, the save
// file "Config.txt", downloads and logs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // Creates the folder (and its missing parents) if missing, private to the user (0700,
    // whatever the umask); false, logged, when that fails.
    bool EnsureExists() const;

    // Keeps the game's data to its owner where older runs left it open to others: each
    // regular file directly in the folder whose name begins with one of `ownPrefixes` becomes
    // 0600, and the folder 0700. The folder is only changed when it is the game's (it is
    // empty or holds such a file), is its owner's and is not a shared one with the sticky
    // bit (such as /tmp); otherwise a warning says that others may look into it.
    void MakePrivate(const std::vector<std::string>& ownPrefixes) const;

    // The path of `name` inside the folder. `name` is a relative path (sub-folders allowed)
    // that must stay inside: empty names, absolute paths, ".." components and NUL bytes are
    // rejected (logged) and give nothing.
    std::optional<std::filesystem::path> Resolve(std::string_view name) const;

private:
    std::filesystem::path m_path;
};

// Holds a data folder for one program at a time: an exclusive lock (flock) on the file
// "zephyra.lock" in it, kept until Release or the end of the object. The kernel lets the lock
// go when the process ends, however it ends, so a killed game never leaves the folder locked.
// The holder writes its process id into the file for the message of the next one.
class FolderLock {
public:
    static constexpr const char* kFileName = "zephyra.lock";

    enum class Outcome {
        Held,        // this object holds the folder
        InUse,       // another holder has it
        Unlockable,  // no lock file can be made or opened (a read-only folder): nobody can
                     // write there either
    };
    struct Result {
        Outcome outcome = Outcome::Unlockable;
        std::string message;  // what went wrong, empty when Held
        long holder = 0;      // InUse: the holder's process id, when it wrote one
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `folder` without waiting; a lock held before is let go first.
    Result Acquire(const std::filesystem::path& folder);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace zp

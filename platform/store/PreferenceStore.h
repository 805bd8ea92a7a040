// Persisted int, float and string preferences by key, in one SQLite file. Every write is
// durable before it returns (WAL journal, synchronous=FULL): a killed process loses nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct sqlite3;

namespace zp {

// A key holds one value of one type. Writing another type replaces it; reading it as another
// type gives the default, as a missing key does. Keys and texts are stored verbatim.
//
// Open never fails hard:
//   - a damaged file (not a database, corrupt, or not our layout) is moved aside together
//     with its -wal/-shm files to "<name>.damaged-<n>" and a fresh store is started
//     (status Recovered; the error is logged);
//   - a file or folder that cannot be created or opened leaves the store working in memory
//     for the session (status InMemory; logged): values written are read back until the
//     process ends, then they are gone.
// Before Open the store also works in memory. Calls are serialised with a mutex, so any
// thread may use it, though the game uses it from the frame loop only.
//
// Thread check: the store belongs to the first thread that uses it (or the one the program
// declares). Built with ZEPHYRA_CHECK_STORE_THREAD, every open, close, read, write or delete
// made from any other thread is counted and logged as an error: that proves the game's
// outside callbacks (ad SDK, native layer) reach stored state only through the frame loop.
class PreferenceStore {
public:
    enum class Status { InMemory, Opened, Recovered };

    struct OpenResult {
        Status status = Status::InMemory;
        std::string message;                   // what went wrong, empty when Opened
        std::filesystem::path damagedPath;     // where the damaged file went when Recovered
        bool Persistent() const { return status != Status::InMemory; }
    };

    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (creating it and its folder if needed) the store at `path`, closing any store
    // opened before. See the class comment for damaged and unusable files.
    OpenResult Open(const std::filesystem::path& path);
    // Back to an empty in-memory store.
    void Close();

    Status CurrentStatus() const;
    bool IsPersistent() const;
    // True when the last Open found a damaged file and started afresh.
    bool WasRecovered() const;
    std::filesystem::path FilePath() const;

    // Writes return true once the value is stored durably; false when the store is in memory
    // or the write failed (logged; the previous value stays).
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    // Returns exactly the float written (NaN reads back as a quiet NaN).
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // --- thread check ---
    // Makes the calling thread the store's owner from now on.
    void DeclareOwnerThread();
    // Uses from a thread other than the owner so far (always 0 without the check).
    std::uint64_t ForeignThreadAccesses() const;
    // Whether this build counts them.
    static bool ThreadCheckEnabled();

private:
    // Claims the store for the calling thread on its first use; counts and logs a use from
    // another thread. Called before the store's mutex is taken, so that a log subscriber may
    // itself use the store.
    void NoteAccess(std::string_view what, std::string_view key) const;

    class Connection;
    static std::unique_ptr<Connection> OpenInMemory();

    mutable std::mutex m_mutex;
    mutable std::mutex m_ownerMutex;
    mutable std::thread::id m_owner;  // default: not claimed yet
    mutable std::atomic<std::uint64_t> m_foreignAccesses{0};
    std::unique_ptr<Connection> m_connection;
    Status m_status = Status::InMemory;
    std::filesystem::path m_path;
};

} // namespace zp

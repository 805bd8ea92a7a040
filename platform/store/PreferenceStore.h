// Persisted int, float and string preferences by key, in one SQLite file (WAL journal,
// synchronous=NORMAL). The values live in memory, loaded when the store opens: reads never
// touch the file, and a value written is what the next read returns. Writes reach the file
// in commits, one transaction each, either at every write or batched (a frame loop commits
// once per frame). Files that must change together with the preferences (a save file) are
// staged with the commit: their content goes into the same transaction, then the file is
// replaced, so a process killed at any moment leaves preferences and files of one commit.
#pragma once

#include "platform/store/FileIO.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
// Durability: a commit is safe against the process being killed (WAL with synchronous=NORMAL
// loses no committed transaction when the process dies); a durable commit (Commit(true)) is
// on the disk before it returns, safe against a power cut too. The commit that reaches the
// file is all of it or none of it.
//
// Thread check: the store belongs to the first thread that uses it (or the one the program
// declares). Built with ZEPHYRA_CHECK_STORE_THREAD, every open, close, read, write, delete or
// commit made from any other thread is counted and logged as an error: that proves the
// game's outside callbacks (ad SDK, native layer) reach stored state only through the frame
// loop.
class PreferenceStore {
public:
    enum class Status { InMemory, Opened, Recovered };

    // EachWrite: every write is committed before it returns. Batched: writes wait in memory
    // for the next Commit (the frame loop's, once per frame).
    enum class CommitMode { EachWrite, Batched };

    struct OpenResult {
        Status status = Status::InMemory;
        std::string message;                   // what went wrong, empty when Opened
        std::filesystem::path damagedPath;     // where the damaged file went when Recovered
        // Staged files that the previous run committed but did not get to write (it was
        // killed in between); Open wrote them.
        std::vector<std::filesystem::path> restoredFiles;
        bool Persistent() const { return status != Status::InMemory; }
    };

    // How writing has gone since the store opened: the game tells the player when progress
    // cannot be saved, and when it is saved again.
    struct WriteHealth {
        // The last commit failed (a full or read-only disk, a file in the way): what changed
        // since the last good commit is in memory only, and the next commit tries again.
        bool failing = false;
        std::uint64_t failedCommits = 0;  // commits that failed since the store opened
        std::string lastError;            // why the latest one failed
    };

    // What reached the file so far, for tests and benchmarks.
    struct Counters {
        std::uint64_t commits = 0;         // transactions committed
        std::uint64_t durableCommits = 0;  // commits made durable (fsync) on request
        std::uint64_t filesWritten = 0;    // staged files written
    };

    PreferenceStore();
    // Commits what waits, then closes.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (creating it and its folder if needed) the store at `path`, committing and closing
    // any store opened before, and loads every value. See the class comment for damaged and
    // unusable files; staged files a killed run left unwritten are written here.
    OpenResult Open(const std::filesystem::path& path);
    // Commits what waits, then goes back to an empty in-memory store.
    void Close();

    Status CurrentStatus() const;
    bool IsPersistent() const;
    // True when the last Open found a damaged file and started afresh.
    bool WasRecovered() const;
    std::filesystem::path FilePath() const;

    // --- commits ---
    void SetCommitMode(CommitMode mode);  // back to EachWrite commits what waits
    CommitMode GetCommitMode() const;
    // Whether writes or staged files wait for a commit.
    bool HasPendingChanges() const;
    // Writes every change since the last commit, and the content of every staged file, in
    // one transaction; then replaces the staged files. `durable`: the transaction and the
    // files are flushed to the disk before it returns (an fsync), even when nothing else
    // waited. False when the transaction or a file failed: what failed to commit stays
    // pending for the next commit (a file that failed is written again after it), the values
    // in memory stay as written. The first failure is logged, later ones only counted (see
    // GetWriteHealth) until a commit succeeds again, which is logged too.
    bool Commit(bool durable = false);
    // `content` becomes the file's content with the next commit (at once with EachWrite); a
    // later staging of the same file before that replaces it. A file in the store's own
    // folder is kept in the database with the transaction, so that a process killed between
    // the commit and the file's replacement gets it written when the store opens next. Other
    // files, and every file of a store in memory, are just replaced after the commit.
    void StageFile(const std::filesystem::path& path, std::string content);
    // The content last committed for the staged file `name` of the store's folder.
    std::optional<std::string> CommittedFile(std::string_view name) const;
    Counters GetCounters() const;
    WriteHealth GetWriteHealth() const;

    // Writes return true when the value is on its way to the file: committed (EachWrite) or
    // waiting for the next commit (Batched); false when the store is in memory or the commit
    // failed (logged; the value is kept in memory and committed with the next commit).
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
    // One stored value. `readable` is false for a row of the file whose value does not fit
    // its type: the key exists, every typed read gives the default.
    struct Entry {
        int type = 0;
        bool readable = true;
        std::int64_t integer = 0;
        float real = 0;
        std::string text;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Values = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    struct StagedFile {
        std::string content;
        std::string journalName;  // empty: not kept in the database
        bool committed = false;   // the content is committed; only the file's write failed
    };

    // Claims the store for the calling thread on its first use; counts and logs a use from
    // another thread. Called before the store's mutex is taken, so that a log subscriber may
    // itself use the store.
    void NoteAccess(std::string_view what, std::string_view key) const;
    const Entry* Find(std::string_view key) const;
    bool Write(std::string_view key, Entry entry);
    // With the mutex held. `settle`: the last commit before closing, which also records the
    // files written since the last transaction.
    bool CommitLocked(bool durable, bool settle = false);
    // One attempt, its failure described in m_failure; CommitLocked keeps the health.
    bool CommitOnce(bool durable, bool settle);
    bool WriteStagedFiles(bool durable);
    // After a commit failed on a full disk, and at the first good one after it: gives back the
    // room the journal holds.
    void ReclaimJournal(bool filledTheDisk);
    void LoadValues();
    void RestoreStagedFiles(OpenResult& result);
    void Reset();

    class Connection;

    mutable std::mutex m_mutex;
    mutable std::mutex m_ownerMutex;
    mutable std::thread::id m_owner;  // default: not claimed yet
    mutable std::atomic<std::uint64_t> m_foreignAccesses{0};
    std::unique_ptr<Connection> m_connection;  // null: in memory
    Status m_status = Status::InMemory;
    std::filesystem::path m_path;
    CommitMode m_mode = CommitMode::EachWrite;

    Values m_values;
    // Keys written or deleted since the last commit; whether all rows go first.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> m_pendingKeys;
    bool m_pendingDeleteAll = false;
    // Staged files by path; journal rows whose file was written and can be marked done.
    std::map<std::filesystem::path, StagedFile> m_staged;
    std::set<std::string> m_writtenJournal;
    // One replacer per staged file, kept so that its spare inode serves every frame's write.
    std::map<std::filesystem::path, std::unique_ptr<FileReplacer>> m_replacers;
    bool m_unsynced = false;  // commits since the last durable one
    Counters m_counters;
    WriteHealth m_health;
    std::string m_failure;  // why the commit under way failed
    bool m_fullDisk = false;  // a commit of the failures under way met a full disk
    // SQLite's automatic checkpoint: its default, lowered after the journal filled the disk.
    static constexpr int kDefaultCheckpointPages = 1000;
    int m_checkpointPages = kDefaultCheckpointPages;
};

} // namespace zp

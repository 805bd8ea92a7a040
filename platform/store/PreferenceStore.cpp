#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"
#include "platform/store/FaultCheckingVfs.h"
#include "platform/store/FileIO.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

namespace zp {
namespace {

enum ValueType : int { kInt = 1, kFloat = 2, kString = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
// The content each staged file had at its last commit; `written` once the file has it.
constexpr const char* kStagedSchema =
    "CREATE TABLE IF NOT EXISTS staged_files (name TEXT PRIMARY KEY NOT NULL, content BLOB NOT NULL, "
    "written INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kStage =
    "INSERT INTO staged_files (name, content, written) VALUES (?1, ?2, 0) "
    "ON CONFLICT (name) DO UPDATE SET content = excluded.content, written = 0";
constexpr const char* kMarkWritten = "UPDATE staged_files SET written = 1 WHERE name = ?1";
constexpr const char* kSelectStaged = "SELECT name, content, written FROM staged_files";
constexpr const char* kSelectStagedOne = "SELECT content FROM staged_files WHERE name = ?1";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
constexpr const char* kSyncFull = "PRAGMA synchronous=FULL";
constexpr const char* kSyncNormal = "PRAGMA synchronous=NORMAL";

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Resets a shared prepared statement when a call is done with it.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~StatementUse() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt;
};

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += std::string(suffix);
    return out;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

std::filesystem::path Normal(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// A staged file kept in the database is named by its plain file name in the store's folder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> ReadExactly(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// One open database file with its prepared statements.
class PreferenceStore::Connection {
public:
    struct Failure {
        std::string message;
        bool damaged = false;
    };

    // On failure returns null and fills `failure`; on success `values` holds every row.
    static std::unique_ptr<Connection> Create(const std::string& target, Values& values, Failure& failure) {
        auto connection = std::make_unique<Connection>();
        // A new store is its owner's alone, whatever the umask: made here as an empty file
        // (which SQLite takes for a new database), since SQLite would make it readable by
        // everyone. Its -wal and -shm files get the database's mode from SQLite.
        if (const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        sqlite3* raw = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, detail::FaultCheckingVfsName());
        connection->m_db.reset(raw);
        if (rc != SQLITE_OK) {
            failure = {raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), false};
            return nullptr;
        }
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, 2000);
        // Until the file has proved sound, closing must not checkpoint or delete its
        // journal: the -wal may hold the latest values of a store we are about to set aside.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!connection->Setup(failure) || !connection->Load(values, failure)) return nullptr;
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return connection;
    }

    Connection() = default;

    sqlite3* Db() const { return m_db.get(); }
    sqlite3_stmt* Upsert() const { return m_upsert.get(); }
    sqlite3_stmt* Remove() const { return m_delete.get(); }
    sqlite3_stmt* RemoveAll() const { return m_deleteAll.get(); }
    sqlite3_stmt* Stage() const { return m_stage.get(); }
    sqlite3_stmt* MarkWritten() const { return m_markWritten.get(); }
    sqlite3_stmt* SelectStaged() const { return m_selectStaged.get(); }
    sqlite3_stmt* SelectStagedOne() const { return m_selectStagedOne.get(); }
    sqlite3_stmt* Begin() const { return m_begin.get(); }
    sqlite3_stmt* CommitStatement() const { return m_commit.get(); }
    sqlite3_stmt* Rollback() const { return m_rollback.get(); }
    sqlite3_stmt* SyncFull() const { return m_syncFull.get(); }
    sqlite3_stmt* SyncNormal() const { return m_syncNormal.get(); }

    // Runs a prepared statement without rows to its end; the SQLite result code.
    static int Run(sqlite3_stmt* stmt) {
        StatementUse use(stmt);
        const int rc = sqlite3_step(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    bool Fail(Failure& failure, int code, bool damaged) {
        failure = {sqlite3_errmsg(m_db.get()), damaged || IsDamage(code)};
        return false;
    }

    // Runs a statement that returns at most one text row; `row` receives it.
    int QueryText(const char* sql, std::string* row) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr);
        Statement stmt(raw);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            if (row) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
                *row = text ? text : "";
            }
            return SQLITE_OK;
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    bool Prepare(const char* sql, Statement& out, Failure& failure) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.get(), sql, -1, &raw, nullptr);
        out.reset(raw);
        // A prepare that fails on a readable file means the table is not laid out as ours.
        return rc == SQLITE_OK || Fail(failure, rc, (rc & 0xff) == SQLITE_ERROR);
    }

    bool Setup(Failure& failure) {
        std::string row;
        // The first statement reads the file header, so a foreign file fails here.
        int rc = QueryText("PRAGMA journal_mode=WAL", &row);
        if (rc != SQLITE_OK) return Fail(failure, rc, false);
        if (row != "wal") Log::Warning("PreferenceStore: WAL journal unavailable, using '" + row + "'");
        // In WAL mode a commit under NORMAL survives the process being killed; the moments
        // that must survive a power cut ask for a durable commit.
        rc = QueryText("PRAGMA synchronous=NORMAL", nullptr);
        if (rc != SQLITE_OK) return Fail(failure, rc, false);
        if (sqlite3_db_readonly(m_db.get(), "main") == 1) {
            failure = {"the file is read-only", false};
            return false;
        }
        for (const char* schema : {kSchema, kStagedSchema}) {
            rc = QueryText(schema, nullptr);
            if (rc != SQLITE_OK) return Fail(failure, rc, false);
        }
        rc = QueryText("PRAGMA quick_check", &row);
        if (rc != SQLITE_OK) return Fail(failure, rc, false);
        if (row != "ok") {
            failure = {"integrity check failed: " + row, true};
            return false;
        }
        return Prepare(kUpsert, m_upsert, failure) && Prepare(kDelete, m_delete, failure) &&
               Prepare(kDeleteAll, m_deleteAll, failure) && Prepare(kStage, m_stage, failure) &&
               Prepare(kMarkWritten, m_markWritten, failure) && Prepare(kSelectStaged, m_selectStaged, failure) &&
               Prepare(kSelectStagedOne, m_selectStagedOne, failure) && Prepare(kBegin, m_begin, failure) &&
               Prepare(kCommit, m_commit, failure) && Prepare(kRollback, m_rollback, failure) &&
               Prepare(kSyncFull, m_syncFull, failure) && Prepare(kSyncNormal, m_syncNormal, failure);
    }

    bool Load(Values& values, Failure& failure) {
        Statement select;
        if (!Prepare(kSelectAll, select, failure)) return false;
        values.clear();
        for (;;) {
            const int rc = sqlite3_step(select.get());
            if (rc == SQLITE_DONE) return true;
            if (rc != SQLITE_ROW) return Fail(failure, rc, false);
            Entry entry;
            entry.type = sqlite3_column_int(select.get(), 1);
            const int stored = sqlite3_column_type(select.get(), 2);
            switch (entry.type) {
            case kInt:
                entry.readable = stored == SQLITE_INTEGER;
                entry.integer = sqlite3_column_int64(select.get(), 2);
                break;
            case kFloat:
                // SQLite keeps NaN as NULL.
                entry.readable = stored == SQLITE_FLOAT || stored == SQLITE_NULL;
                entry.real = stored == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                   : static_cast<float>(sqlite3_column_double(select.get(), 2));
                break;
            case kString:
                entry.readable = stored == SQLITE_TEXT;
                if (entry.readable) entry.text = ColumnText(select.get(), 2);
                break;
            default:
                entry.readable = false;
                break;
            }
            values.insert_or_assign(ColumnText(select.get(), 0), std::move(entry));
        }
    }

    // Statements are declared after the database so that they are finalised first.
    Database m_db;
    Statement m_upsert;
    Statement m_delete;
    Statement m_deleteAll;
    Statement m_stage;
    Statement m_markWritten;
    Statement m_selectStaged;
    Statement m_selectStagedOne;
    Statement m_begin;
    Statement m_commit;
    Statement m_rollback;
    Statement m_syncFull;
    Statement m_syncNormal;
};

namespace {

// Moves the damaged file and its journal files to "<name>.damaged-<n>" (first free n),
// keeping SQLite's "-wal"/"-shm" naming so the set can still be inspected together.
bool MoveDamagedAside(const std::filesystem::path& path, std::filesystem::path& movedTo, std::string& error) {
    std::filesystem::path target;
    for (int n = 1;; ++n) {
        target = WithSuffix(path, ".damaged-" + std::to_string(n));
        if (!Exists(target) && !Exists(WithSuffix(target, "-wal")) && !Exists(WithSuffix(target, "-shm"))) break;
    }
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) {
        error = "could not move the damaged file aside: " + ec.message();
        return false;
    }
    for (const char* journal : {"-wal", "-shm"}) {
        const auto from = WithSuffix(path, journal);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(target, journal), ec);
        if (ec) {
            // A stale journal next to a fresh database would be replayed into it.
            std::filesystem::remove(from, ec);
        }
    }
    movedTo = target;
    return true;
}

} // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() {
    std::lock_guard lock(m_mutex);
    CommitLocked(false, true);
}

void PreferenceStore::Reset() {
    m_values.clear();
    m_pendingKeys.clear();
    m_pendingDeleteAll = false;
    m_staged.clear();
    m_writtenJournal.clear();
    m_replacers.clear();
    m_unsynced = false;
}

PreferenceStore::OpenResult PreferenceStore::Open(const std::filesystem::path& path) {
    NoteAccess("open", {});
    std::lock_guard lock(m_mutex);
    // Nothing written before is lost to the switch.
    CommitLocked(false, true);
    m_connection.reset();
    Reset();
    m_health = WriteHealth{};
    m_fullDisk = false;
    m_checkpointPages = kDefaultCheckpointPages;
    m_path = path;
    OpenResult result;

    auto fallBackToMemory = [&](const std::string& why) {
        result.status = Status::InMemory;
        result.message = why;
        Log::Error("PreferenceStore: cannot use '" + path.string() + "': " + why +
                   "; preferences are kept in memory for this session only");
        m_connection.reset();
        m_values.clear();
        m_status = Status::InMemory;
        return result;
    };

    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fallBackToMemory("cannot create the folder: " + ec.message());
    }

    Connection::Failure failure;
    m_connection = Connection::Create(path.string(), m_values, failure);
    if (!m_connection && failure.damaged) {
        Log::Error("PreferenceStore: '" + path.string() + "' is damaged (" + failure.message +
                   "); moving it aside and starting a fresh store");
        std::string moveError;
        if (!MoveDamagedAside(path, result.damagedPath, moveError)) return fallBackToMemory(moveError);
        Log::Error("PreferenceStore: the damaged store was kept as '" + result.damagedPath.string() + "'");
        const std::string damage = failure.message;
        m_connection = Connection::Create(path.string(), m_values, failure);
        if (!m_connection) return fallBackToMemory(failure.message);
        result.status = Status::Recovered;
        result.message = "damaged store replaced: " + damage;
        m_status = Status::Recovered;
        return result;
    }
    if (!m_connection) return fallBackToMemory(failure.message);
    result.status = Status::Opened;
    m_status = Status::Opened;
    RestoreStagedFiles(result);
    return result;
}

// A run killed between a commit and the replacement of its staged files leaves rows that
// are not marked written: the files get the committed content now, so that they and the
// preferences are of one commit again. A written row whose file differs was edited by hand
// afterwards; that file is left alone.
void PreferenceStore::RestoreStagedFiles(OpenResult& result) {
    std::vector<std::pair<std::string, std::string>> unwritten;
    {
        sqlite3_stmt* select = m_connection->SelectStaged();
        StatementUse use(select);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            if (sqlite3_column_int(select, 2) == 1) continue;
            unwritten.emplace_back(ColumnText(select, 0), ColumnText(select, 1));
        }
        if (rc != SQLITE_DONE) {
            Log::Error(std::string("PreferenceStore: reading the staged files failed: ") +
                       sqlite3_errmsg(m_connection->Db()));
            return;
        }
    }
    const std::filesystem::path folder = m_path.parent_path();
    for (const auto& [name, content] : unwritten) {
        if (!IsPlainName(name)) {
            Log::Error("PreferenceStore: ignoring the staged file '" + name + "': not a plain file name");
            continue;
        }
        const std::filesystem::path file = folder / name;
        if (ReadExactly(file) != content) {
            if (!AtomicWriteFile(file, content, WriteDurability::Disk)) continue;
            Log::Warning("PreferenceStore: '" + file.string() +
                         "' was brought up to the last commit; the previous run ended before writing it");
            result.restoredFiles.push_back(file);
        }
        m_writtenJournal.insert(name);
    }
    if (!m_writtenJournal.empty()) CommitLocked(false, true);
}

void PreferenceStore::DeclareOwnerThread() {
    std::lock_guard lock(m_ownerMutex);
    m_owner = std::this_thread::get_id();
}

std::uint64_t PreferenceStore::ForeignThreadAccesses() const { return m_foreignAccesses.load(); }

bool PreferenceStore::ThreadCheckEnabled() {
#ifdef ZEPHYRA_CHECK_STORE_THREAD
    return true;
#else
    return false;
#endif
}

void PreferenceStore::NoteAccess([[maybe_unused]] std::string_view what, [[maybe_unused]] std::string_view key) const {
#ifdef ZEPHYRA_CHECK_STORE_THREAD
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard lock(m_ownerMutex);
        if (m_owner == std::thread::id()) m_owner = self;
        if (m_owner == self) return;
    }
    ++m_foreignAccesses;
    std::string line = "PreferenceStore: ";
    line.append(what);
    if (!key.empty()) line.append(" of key '").append(key).append("'");
    line.append(" from a thread that is not the store's (the frame loop's)");
    Log::Error(line);
#endif
}

void PreferenceStore::Close() {
    NoteAccess("close", {});
    std::lock_guard lock(m_mutex);
    CommitLocked(false, true);
    m_connection.reset();
    Reset();
    m_health = WriteHealth{};
    m_status = Status::InMemory;
    m_path.clear();
}

PreferenceStore::Status PreferenceStore::CurrentStatus() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool PreferenceStore::IsPersistent() const {
    std::lock_guard lock(m_mutex);
    return m_status != Status::InMemory;
}

bool PreferenceStore::WasRecovered() const {
    std::lock_guard lock(m_mutex);
    return m_status == Status::Recovered;
}

std::filesystem::path PreferenceStore::FilePath() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

// --- commits ---

void PreferenceStore::SetCommitMode(CommitMode mode) {
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    if (mode == CommitMode::EachWrite) CommitLocked(false);
}

PreferenceStore::CommitMode PreferenceStore::GetCommitMode() const {
    std::lock_guard lock(m_mutex);
    return m_mode;
}

bool PreferenceStore::HasPendingChanges() const {
    std::lock_guard lock(m_mutex);
    return m_pendingDeleteAll || !m_pendingKeys.empty() || !m_staged.empty();
}

PreferenceStore::Counters PreferenceStore::GetCounters() const {
    std::lock_guard lock(m_mutex);
    return m_counters;
}

PreferenceStore::WriteHealth PreferenceStore::GetWriteHealth() const {
    std::lock_guard lock(m_mutex);
    return m_health;
}

bool PreferenceStore::Commit(bool durable) {
    NoteAccess("commit", {});
    std::lock_guard lock(m_mutex);
    return CommitLocked(durable);
}

void PreferenceStore::StageFile(const std::filesystem::path& path, std::string content) {
    NoteAccess("staging of a file", {});
    std::lock_guard lock(m_mutex);
    StagedFile staged{std::move(content), {}};
    if (m_connection && Normal(path).parent_path() == Normal(m_path).parent_path()) {
        const std::string name = path.filename().string();
        if (IsPlainName(name)) staged.journalName = name;
    }
    m_staged.insert_or_assign(path, std::move(staged));
    if (m_mode == CommitMode::EachWrite) CommitLocked(false);
}

std::optional<std::string> PreferenceStore::CommittedFile(std::string_view name) const {
    NoteAccess("read of a staged file", {});
    std::lock_guard lock(m_mutex);
    if (!m_connection) return std::nullopt;
    sqlite3_stmt* select = m_connection->SelectStagedOne();
    StatementUse use(select);
    BindText(select, 1, name);
    if (sqlite3_step(select) != SQLITE_ROW) return std::nullopt;
    return ColumnText(select, 0);
}

namespace {

// Binds and runs a row write; false, with `failure` saying why, on failure.
template <class Bind>
bool RunRowWrite(sqlite3* db, sqlite3_stmt* stmt, std::string_view key, Bind bind, std::string& failure) {
    StatementUse use(stmt);
    BindText(stmt, 1, key);
    bind(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    failure = "writing key '" + std::string(key) + "' failed: " + sqlite3_errmsg(db);
    return false;
}

} // namespace

// A disk that is full or gone fails every commit of every frame until it is back: the first
// failure is logged with its cause, then only counted, and the return is logged once.
bool PreferenceStore::CommitLocked(bool durable, bool settle) {
    m_failure.clear();
    const bool ok = CommitOnce(durable, settle);
    if (ok) {
        if (m_health.failing) {
            Log::Info("PreferenceStore: writing works again; what waited in memory is written (" +
                      std::to_string(m_health.failedCommits) + " commits failed this session)");
            m_health.failing = false;
            // While there is room: a journal that filled the disk would soon fill it again.
            if (m_fullDisk) ReclaimJournal(false);
            m_fullDisk = false;
        }
        return true;
    }
    if (m_failure.empty()) m_failure = "writing failed";
    ++m_health.failedCommits;
    m_health.lastError = m_failure;
    if (!m_health.failing) {
        Log::Error("PreferenceStore: " + m_failure +
                   "; the values stay in memory and every commit tries again (failures are not logged again "
                   "until writing works)");
    }
    m_health.failing = true;
    return false;
}

bool PreferenceStore::CommitOnce(bool durable, bool settle) {
    if (!m_connection) {
        // In memory: the values are all there is; staged files are still replaced.
        m_pendingKeys.clear();
        m_pendingDeleteAll = false;
        return WriteStagedFiles(durable);
    }
    bool journaled = false;
    for (const auto& [path, staged] : m_staged) journaled = journaled || (!staged.journalName.empty() && !staged.committed);
    // Marking a written file is no reason for a transaction of its own: it goes with the next
    // one, or the last one before closing. Nor must it reach the disk: a mark lost to a power
    // cut only makes the next Open compare the file with what it already holds.
    const bool content = m_pendingDeleteAll || !m_pendingKeys.empty() || journaled;
    const bool changes = content || (settle && !m_writtenJournal.empty());
    if (changes) {
        sqlite3* db = m_connection->Db();
        auto fail = [&](const std::string& what) {
            if (m_failure.empty()) m_failure = "committing failed (" + what + "): " + sqlite3_errmsg(db);
            return false;
        };
        // A durable commit syncs the journal as it commits (FULL), and with it every commit
        // made before it.
        if (durable) Connection::Run(m_connection->SyncFull());
        struct BackToNormal {
            Connection* connection;
            bool durable;
            ~BackToNormal() {
                if (durable) Connection::Run(connection->SyncNormal());
            }
        };
        if (Connection::Run(m_connection->Begin()) != SQLITE_OK) {
            const bool result = fail("begin");
            if (durable) Connection::Run(m_connection->SyncNormal());
            return result;
        }
        const BackToNormal backToNormal{m_connection.get(), durable};
        bool ok = !m_pendingDeleteAll || Connection::Run(m_connection->RemoveAll()) == SQLITE_OK;
        for (auto it = m_pendingKeys.begin(); ok && it != m_pendingKeys.end(); ++it) {
            const std::string& key = *it;
            const auto value = m_values.find(key);
            if (value == m_values.end()) {
                ok = RunRowWrite(db, m_connection->Remove(), key, [](sqlite3_stmt*) {}, m_failure);
                continue;
            }
            const Entry& entry = value->second;
            ok = RunRowWrite(db, m_connection->Upsert(), key, [&](sqlite3_stmt* stmt) {
                sqlite3_bind_int(stmt, 2, entry.type);
                switch (entry.type) {
                case kInt: sqlite3_bind_int64(stmt, 3, entry.integer); break;
                case kFloat:
                    // A double holds every float exactly; SQLite keeps NaN as NULL, read back as NaN.
                    if (std::isnan(entry.real)) sqlite3_bind_null(stmt, 3);
                    else sqlite3_bind_double(stmt, 3, static_cast<double>(entry.real));
                    break;
                default: BindText(stmt, 3, entry.text); break;
                }
            }, m_failure);
        }
        // Marks first: a file staged again in this commit is not written yet.
        for (auto it = m_writtenJournal.begin(); ok && it != m_writtenJournal.end(); ++it) {
            ok = RunRowWrite(db, m_connection->MarkWritten(), *it, [](sqlite3_stmt*) {}, m_failure);
        }
        for (auto it = m_staged.begin(); ok && it != m_staged.end(); ++it) {
            const StagedFile& staged = it->second;
            if (staged.journalName.empty() || staged.committed) continue;
            ok = RunRowWrite(db, m_connection->Stage(), staged.journalName, [&](sqlite3_stmt* stmt) {
                sqlite3_bind_blob64(stmt, 2, staged.content.data(), staged.content.size(), SQLITE_TRANSIENT);
            }, m_failure);
        }
        if (!ok || Connection::Run(m_connection->CommitStatement()) != SQLITE_OK) {
            const bool full = (sqlite3_errcode(db) & 0xff) == SQLITE_FULL;
            const bool result = fail(ok ? "commit" : "write");
            Connection::Run(m_connection->Rollback());
            if (full) {
                m_fullDisk = true;
                ReclaimJournal(true);
            }
            return result;
        }
        m_pendingKeys.clear();
        m_pendingDeleteAll = false;
        m_writtenJournal.clear();
        ++m_counters.commits;
        if (durable && content) {
            m_unsynced = false;
            ++m_counters.durableCommits;
        } else {
            m_unsynced = m_unsynced || content;
        }
    }
    bool ok = true;
    if (durable && m_unsynced) {
        // In WAL mode a checkpoint syncs the journal before it copies it into the database
        // and syncs the database afterwards: every commit so far is then on the disk.
        const int rc = sqlite3_wal_checkpoint_v2(m_connection->Db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            m_unsynced = false;
            ++m_counters.durableCommits;
        } else {
            m_failure = std::string("flushing to the disk failed: ") + sqlite3_errmsg(m_connection->Db());
            ok = false;
        }
    }
    return WriteStagedFiles(durable) && ok;
}

// The journal keeps the room it has taken and, until the next checkpoint, grows into whatever a
// nearly full disk has left, so that it is often the journal that fills the disk. Copied into
// the database and cut to nothing, it gives its room back and the next commit writes at its
// start. The copy needs room for the database pages it adds: on a disk full to the last byte it
// fails, and is made again with the next failed commit and with the first good one.
//
// `filledTheDisk`: the journal's present size is what the disk could not take; one as large
// would fill it again, so from then on the journal is copied in (SQLite's automatic
// checkpoint) at half that size.
void PreferenceStore::ReclaimJournal(bool filledTheDisk) {
    if (!m_connection) return;
    sqlite3* db = m_connection->Db();
    std::error_code ec;
    const std::uintmax_t journalBytes = std::filesystem::file_size(WithSuffix(m_path, "-wal"), ec);
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) return;
    m_unsynced = false;
    if (!filledTheDisk || ec) return;
    constexpr std::uintmax_t kPageBytes = 4096;
    constexpr int kFewestPages = 16;
    const int pages = static_cast<int>(std::max<std::uintmax_t>(kFewestPages, journalBytes / kPageBytes / 2));
    if (pages >= m_checkpointPages) return;
    sqlite3_wal_autocheckpoint(db, pages);
    m_checkpointPages = pages;
    Log::Info("PreferenceStore: the journal filled the disk at " + std::to_string(journalBytes / 1024) +
              " KB; it is copied into the database every " + std::to_string(pages) + " pages from now on");
}

// After the commit: each staged file is replaced whole. One that fails stays staged, its
// content already committed, and is written again after every later commit until it is (or
// until a newer content is staged for it); the database has it meanwhile for the next Open.
bool PreferenceStore::WriteStagedFiles(bool durable) {
    bool ok = true;
    for (auto it = m_staged.begin(); it != m_staged.end();) {
        const std::filesystem::path& path = it->first;
        StagedFile& file = it->second;
        std::unique_ptr<FileReplacer>& replacer = m_replacers[path];
        if (!replacer) replacer = std::make_unique<FileReplacer>(path);
        std::string why;
        if (!replacer->Write(file.content, durable ? WriteDurability::Disk : WriteDurability::Process, &why)) {
            if (m_failure.empty()) m_failure = why;
            file.committed = true;
            ok = false;
            ++it;
            continue;
        }
        ++m_counters.filesWritten;
        if (!file.journalName.empty()) m_writtenJournal.insert(file.journalName);
        it = m_staged.erase(it);
    }
    return ok;
}

// --- values ---

const PreferenceStore::Entry* PreferenceStore::Find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

bool PreferenceStore::Write(std::string_view key, Entry entry) {
    const auto it = m_values.find(key);
    if (it != m_values.end()) {
        it->second = std::move(entry);
    } else {
        m_values.emplace(std::string(key), std::move(entry));
    }
    if (!m_connection) return false;
    if (!m_pendingKeys.contains(key)) m_pendingKeys.emplace(key);
    return m_mode == CommitMode::Batched || CommitLocked(false);
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    Entry entry;
    entry.type = kInt;
    entry.integer = value;
    return Write(key, std::move(entry));
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    Entry entry;
    entry.type = kFloat;
    entry.real = std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value;
    return Write(key, std::move(entry));
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    Entry entry;
    entry.type = kString;
    entry.text.assign(value);
    return Write(key, std::move(entry));
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    const Entry* entry = Find(key);
    if (!entry || entry->type != kInt || !entry->readable || !std::in_range<int>(entry->integer)) return defaultValue;
    return static_cast<int>(entry->integer);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    const Entry* entry = Find(key);
    if (!entry || entry->type != kFloat || !entry->readable) return defaultValue;
    return entry->real;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    const Entry* entry = Find(key);
    if (!entry || entry->type != kString || !entry->readable) return std::string(defaultValue);
    return entry->text;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    return Find(key) != nullptr;
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    NoteAccess("delete", key);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
    if (!m_connection) return false;
    if (!m_pendingKeys.contains(key)) m_pendingKeys.emplace(key);
    return m_mode == CommitMode::Batched || CommitLocked(false);
}

bool PreferenceStore::DeleteAll() {
    NoteAccess("delete of every key", {});
    std::lock_guard lock(m_mutex);
    m_values.clear();
    m_pendingKeys.clear();
    if (!m_connection) return false;
    m_pendingDeleteAll = true;
    return m_mode == CommitMode::Batched || CommitLocked(false);
}

} // namespace zp

#include "platform/store/PreferenceStore.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

namespace zp {
namespace {

enum ValueType : int { kInt = 1, kFloat = 2, kString = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelect = "SELECT type, value FROM prefs WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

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

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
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

} // namespace

// One open database with its prepared statements.
class PreferenceStore::Connection {
public:
    struct Failure {
        std::string message;
        bool damaged = false;
    };

    // `target` is a file path or ":memory:". On failure returns null and fills `failure`.
    static std::unique_ptr<Connection> Create(const std::string& target, bool inMemory, Failure& failure) {
        auto connection = std::make_unique<Connection>();
        sqlite3* raw = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, nullptr);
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
        if (!connection->Setup(inMemory, failure)) return nullptr;
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return connection;
    }

    Connection() = default;

    sqlite3* Db() const { return m_db.get(); }
    sqlite3_stmt* Upsert() const { return m_upsert.get(); }
    sqlite3_stmt* Select() const { return m_select.get(); }
    sqlite3_stmt* Remove() const { return m_delete.get(); }
    sqlite3_stmt* RemoveAll() const { return m_deleteAll.get(); }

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

    bool Setup(bool inMemory, Failure& failure) {
        std::string row;
        if (!inMemory) {
            // The first statement reads the file header, so a foreign file fails here.
            int rc = QueryText("PRAGMA journal_mode=WAL", &row);
            if (rc != SQLITE_OK) return Fail(failure, rc, false);
            if (row != "wal") Log::Warning("PreferenceStore: WAL journal unavailable, using '" + row + "'");
            rc = QueryText("PRAGMA synchronous=FULL", nullptr);
            if (rc != SQLITE_OK) return Fail(failure, rc, false);
            if (sqlite3_db_readonly(m_db.get(), "main") == 1) {
                failure = {"the file is read-only", false};
                return false;
            }
        }
        int rc = QueryText(kSchema, nullptr);
        if (rc != SQLITE_OK) return Fail(failure, rc, false);
        if (!inMemory) {
            rc = QueryText("PRAGMA quick_check", &row);
            if (rc != SQLITE_OK) return Fail(failure, rc, false);
            if (row != "ok") {
                failure = {"integrity check failed: " + row, true};
                return false;
            }
        }
        return Prepare(kUpsert, m_upsert, failure) && Prepare(kSelect, m_select, failure) &&
               Prepare(kDelete, m_delete, failure) && Prepare(kDeleteAll, m_deleteAll, failure);
    }

    // Statements are declared after the database so that they are finalised first.
    Database m_db;
    Statement m_upsert;
    Statement m_select;
    Statement m_delete;
    Statement m_deleteAll;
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

std::unique_ptr<PreferenceStore::Connection> PreferenceStore::OpenInMemory() {
    Connection::Failure failure;
    auto connection = Connection::Create(":memory:", true, failure);
    if (!connection) Log::Error("PreferenceStore: could not create the in-memory store: " + failure.message);
    return connection;
}

PreferenceStore::PreferenceStore() : m_connection(OpenInMemory()) {}

PreferenceStore::~PreferenceStore() = default;

PreferenceStore::OpenResult PreferenceStore::Open(const std::filesystem::path& path) {
    NoteAccess("open", {});
    std::lock_guard lock(m_mutex);
    m_connection.reset();
    m_path = path;
    OpenResult result;

    auto fallBackToMemory = [&](const std::string& why) {
        result.status = Status::InMemory;
        result.message = why;
        Log::Error("PreferenceStore: cannot use '" + path.string() + "': " + why +
                   "; preferences are kept in memory for this session only");
        m_connection = OpenInMemory();
        m_status = Status::InMemory;
        return result;
    };

    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fallBackToMemory("cannot create the folder: " + ec.message());
    }

    Connection::Failure failure;
    m_connection = Connection::Create(path.string(), false, failure);
    if (!m_connection && failure.damaged) {
        Log::Error("PreferenceStore: '" + path.string() + "' is damaged (" + failure.message +
                   "); moving it aside and starting a fresh store");
        std::string moveError;
        if (!MoveDamagedAside(path, result.damagedPath, moveError)) return fallBackToMemory(moveError);
        Log::Error("PreferenceStore: the damaged store was kept as '" + result.damagedPath.string() + "'");
        const std::string damage = failure.message;
        m_connection = Connection::Create(path.string(), false, failure);
        if (!m_connection) return fallBackToMemory(failure.message);
        result.status = Status::Recovered;
        result.message = "damaged store replaced: " + damage;
        m_status = Status::Recovered;
        return result;
    }
    if (!m_connection) return fallBackToMemory(failure.message);
    result.status = Status::Opened;
    m_status = Status::Opened;
    return result;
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
    m_connection = OpenInMemory();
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

namespace {

// Binds and runs a write; logs and returns false on failure.
template <class BindValue>
bool RunWrite(sqlite3* db, sqlite3_stmt* stmt, std::string_view key, BindValue bindValue, const char* what) {
    StatementUse use(stmt);
    BindKey(stmt, key);
    bindValue(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    Log::Error(std::string("PreferenceStore: ") + what + " of key '" + std::string(key) +
               "' failed: " + sqlite3_errmsg(db));
    return false;
}

} // namespace

bool PreferenceStore::SetInt(std::string_view key, int value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    if (!m_connection) return false;
    const bool ok = RunWrite(m_connection->Db(), m_connection->Upsert(), key, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_int(stmt, 2, kInt);
        sqlite3_bind_int64(stmt, 3, value);
    }, "write");
    return ok && m_status != Status::InMemory;
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    if (!m_connection) return false;
    const bool ok = RunWrite(m_connection->Db(), m_connection->Upsert(), key, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_int(stmt, 2, kFloat);
        // A double holds every float exactly; SQLite keeps NaN as NULL, read back as NaN.
        if (std::isnan(value)) sqlite3_bind_null(stmt, 3);
        else sqlite3_bind_double(stmt, 3, static_cast<double>(value));
    }, "write");
    return ok && m_status != Status::InMemory;
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    NoteAccess("write", key);
    std::lock_guard lock(m_mutex);
    if (!m_connection) return false;
    const bool ok = RunWrite(m_connection->Db(), m_connection->Upsert(), key, [&](sqlite3_stmt* stmt) {
        sqlite3_bind_int(stmt, 2, kString);
        sqlite3_bind_text(stmt, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }, "write");
    return ok && m_status != Status::InMemory;
}

namespace {

// Looks the key up; calls `read(stmt)` with the row when it exists with the wanted type.
template <class Read>
void ReadRow(sqlite3* db, sqlite3_stmt* stmt, std::string_view key, int wantedType, Read read) {
    StatementUse use(stmt);
    BindKey(stmt, key);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (wantedType == 0 || sqlite3_column_int(stmt, 0) == wantedType) read(stmt);
    } else if (rc != SQLITE_DONE) {
        Log::Error("PreferenceStore: read of key '" + std::string(key) + "' failed: " + sqlite3_errmsg(db));
    }
}

} // namespace

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    int value = defaultValue;
    if (!m_connection) return value;
    ReadRow(m_connection->Db(), m_connection->Select(), key, kInt, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return;
        const sqlite3_int64 stored = sqlite3_column_int64(stmt, 1);
        if (std::in_range<int>(stored)) value = static_cast<int>(stored);
    });
    return value;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    float value = defaultValue;
    if (!m_connection) return value;
    ReadRow(m_connection->Db(), m_connection->Select(), key, kFloat, [&](sqlite3_stmt* stmt) {
        switch (sqlite3_column_type(stmt, 1)) {
        case SQLITE_NULL: value = std::numeric_limits<float>::quiet_NaN(); break;
        case SQLITE_FLOAT: value = static_cast<float>(sqlite3_column_double(stmt, 1)); break;
        default: break;
        }
    });
    return value;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    std::string value(defaultValue);
    if (!m_connection) return value;
    ReadRow(m_connection->Db(), m_connection->Select(), key, kString, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_TEXT) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
    });
    return value;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    NoteAccess("read", key);
    std::lock_guard lock(m_mutex);
    bool found = false;
    if (!m_connection) return found;
    ReadRow(m_connection->Db(), m_connection->Select(), key, 0, [&](sqlite3_stmt*) { found = true; });
    return found;
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    NoteAccess("delete", key);
    std::lock_guard lock(m_mutex);
    if (!m_connection) return false;
    const bool ok = RunWrite(m_connection->Db(), m_connection->Remove(), key, [](sqlite3_stmt*) {}, "delete");
    return ok && m_status != Status::InMemory;
}

bool PreferenceStore::DeleteAll() {
    NoteAccess("delete of every key", {});
    std::lock_guard lock(m_mutex);
    if (!m_connection) return false;
    StatementUse use(m_connection->RemoveAll());
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
        Log::Error(std::string("PreferenceStore: deleting all keys failed: ") + sqlite3_errmsg(m_connection->Db()));
        return false;
    }
    return m_status != Status::InMemory;
}

} // namespace zp

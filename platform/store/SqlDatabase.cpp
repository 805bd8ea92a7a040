/*
 * Wraps an SQLite connection, its prepared statements and its transactions so that handles are
 * released by destructors and failures come back as texts. Open sets up the connection; Prepare
 * takes a compiled statement from a cache keyed by the SQL text, or compiles one, and the
 * statement returns itself to that cache when it is released. Errors in preparing or binding are
 * held in the statement and surface at the next Step or Run, so calls can be chained without
 * checks. A transaction runs its BEGIN, COMMIT and ROLLBACK through the same cache. Statements
 * point back to their database, so they must be released before it is destroyed.
 */
#include "platform/store/SqlDatabase.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>
#include <utility>

namespace zp {
namespace {

// Joins the general text of the code with the connection's own message, unless both say the same.
// The message belongs to the latest call on the connection, so this must run before another one.
std::string Describe(sqlite3* db, int code) {
    std::string text = sqlite3_errstr(code);
    if (db != nullptr) {
        const char* detail = sqlite3_errmsg(db);
        if (detail != nullptr && text != detail) text += std::string(": ") + detail;
    }
    return text;
}

} // namespace

// --- SqlStatement ---

SqlStatement::~SqlStatement() { Release(); }

void SqlStatement::Release() {
    if (m_stmt == nullptr) return;
    if (m_owner != nullptr) m_owner->Recycle(m_text, m_stmt);
    else sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_owner(std::exchange(other.m_owner, nullptr)),
      m_text(std::exchange(other.m_text, nullptr)), m_error(std::move(other.m_error)),
      m_bindFailed(std::exchange(other.m_bindFailed, false)) {}

// The statement held so far goes back first, while m_owner and m_text still describe it;
// overwriting them earlier would file it under the wrong SQL.
SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        Release();
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_error = std::move(other.m_error);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_text = std::exchange(other.m_text, nullptr);
        m_bindFailed = std::exchange(other.m_bindFailed, false);
    }
    return *this;
}

// Keeps the first failure only, so the error names the parameter where the trouble began.
void SqlStatement::NoteBind(int result, int index) {
    if (result != SQLITE_OK && !m_bindFailed) {
        m_bindFailed = true;
        m_error = "binding parameter " + std::to_string(index) + " failed: " + Describe(sqlite3_db_handle(m_stmt), result);
    }
}

SqlStatement& SqlStatement::Bind(int index, std::int64_t value) {
    if (m_stmt != nullptr) NoteBind(sqlite3_bind_int64(m_stmt, index, value), index);
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, double value) {
    if (m_stmt != nullptr) NoteBind(sqlite3_bind_double(m_stmt, index, value), index);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may be destroyed right
// afterwards.
SqlStatement& SqlStatement::Bind(int index, std::string_view text) {
    if (m_stmt == nullptr) return *this;
    // sqlite3_bind_text64 takes the length as is, so texts of any size and content are safe.
    NoteBind(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8), index);
    return *this;
}

SqlStatement& SqlStatement::BindNull(int index) {
    if (m_stmt != nullptr) NoteBind(sqlite3_bind_null(m_stmt, index), index);
    return *this;
}

SqlStatement::StepResult SqlStatement::Step() {
    if (m_stmt == nullptr) {
        if (m_error.empty()) m_error = "the statement was not prepared";
        return StepResult::Error;
    }
    // Running anyway would use NULL, or an earlier value, for the parameter that was not bound.
    if (m_bindFailed) return StepResult::Error;
    const int result = sqlite3_step(m_stmt);
    if (result == SQLITE_ROW) return StepResult::Row;
    if (result == SQLITE_DONE) return StepResult::Done;
    m_error = Describe(sqlite3_db_handle(m_stmt), result);
    return StepResult::Error;
}

// Steps to the end and discards rows, which suits statements run for their effect.
bool SqlStatement::Run() {
    while (true) {
        switch (Step()) {
        case StepResult::Row:
            continue;
        case StepResult::Done:
            return true;
        case StepResult::Error:
            return false;
        }
    }
}

// Bindings survive a reset, so a statement run in a loop needs only its changed parameters bound
// again.
void SqlStatement::Reset() {
    if (m_stmt != nullptr) sqlite3_reset(m_stmt);
    // A failed bind stays an error: the bindings it belongs to are still in place.
    if (!m_bindFailed) m_error.clear();
}

std::int64_t SqlStatement::Int(int column) const {
    return m_stmt != nullptr ? sqlite3_column_int64(m_stmt, column) : 0;
}

double SqlStatement::Double(int column) const {
    return m_stmt != nullptr ? sqlite3_column_double(m_stmt, column) : 0.0;
}

// The text is fetched before its size because fetching may convert the value to UTF-8, and the
// size must be that of the converted bytes. Taking the size also keeps embedded zero bytes. NULL
// gives an empty string; IsNull tells the two apart.
std::string SqlStatement::Text(int column) const {
    if (m_stmt == nullptr) return {};
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

bool SqlStatement::IsNull(int column) const {
    return m_stmt == nullptr || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// --- SqlDatabase ---

SqlDatabase::SqlDatabase(sqlite3* db, std::filesystem::path path, bool inMemory)
    : m_db(db), m_path(std::move(path)), m_inMemory(inMemory) {}

// Cached statements are finalized first, since sqlite3_close_v2 puts off the real close while any
// remain. A null handle from a failed open is accepted there.
SqlDatabase::~SqlDatabase() {
    for (auto& [text, statements] : m_cache) {
        for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(m_db);
}

// The reset ends any read the statement still holds open, and clearing the bindings keeps one
// user's values from reaching the next. Several statements can be stored under one text, because
// the same SQL may be in use more than once at a time.
void SqlDatabase::Recycle(const char* text, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    std::lock_guard lock(m_cacheMutex);
    m_cache[std::string_view(text)].push_back(stmt);
}

bool SqlDatabase::RunCached(SqlText sql, std::string* error) {
    SqlStatement statement = Prepare(sql);
    if (statement.Run()) return true;
    if (error) *error = statement.Error();
    return false;
}

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const std::filesystem::path& path, const SqlOpenOptions& options,
                                               std::string* error) {
    auto fail = [&](std::string message) -> std::unique_ptr<SqlDatabase> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    const bool inMemory = path.empty();
    if (!inMemory) {
        if (const auto folder = path.parent_path(); !folder.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            if (ec) return fail("cannot create the folder '" + folder.string() + "': " + ec.message());
        }
    }
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const std::string name = inMemory ? std::string(":memory:") : path.string();
    const int opened = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    // Wrapped before the result is checked: SQLite usually returns a handle even when opening
    // fails, and it must be closed on every early return below.
    std::unique_ptr<SqlDatabase> db(new SqlDatabase(raw, path, inMemory));
    const std::string where = inMemory ? std::string("an in-memory database") : "'" + path.string() + "'";
    if (opened != SQLITE_OK) return fail("cannot open " + where + ": " + Describe(raw, opened));
    sqlite3_extended_result_codes(raw, 1);

    // SQLite takes an int of milliseconds, so the count is clamped: -5 becomes 0, which means no
    // waiting, and 5000000000 becomes 2147483647.
    const auto timeout = options.busyTimeout.count();
    sqlite3_busy_timeout(raw, timeout > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(timeout < 0 ? 0 : timeout));
    // The first statement reads the file header: a file that is not a database fails here.
    std::string why;
    if (!inMemory) {
        if (!db->ExecuteRaw("PRAGMA journal_mode=WAL", &why)) return fail("cannot use " + where + ": " + why);
    }
    // In WAL mode FULL syncs the journal at each commit, while NORMAL leaves that to checkpoints,
    // so a power cut may lose the latest commits.
    const char* sync = options.syncEveryCommit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    // Foreign key enforcement is a setting of the connection, not of the file, so it is set at
    // each open.
    if (!db->ExecuteRaw(sync, &why) || !db->ExecuteRaw("PRAGMA foreign_keys=ON", &why)) {
        return fail("cannot use " + where + ": " + why);
    }
    // Reading the schema also proves the file is a database when WAL was already on.
    if (!db->ExecuteRaw("SELECT count(*) FROM sqlite_schema", &why)) return fail("cannot use " + where + ": " + why);
    return db;
}

// Can run several statements separated by semicolons; it stops at the first that fails, and the
// earlier ones keep their effect unless a transaction is open. SQLite allocates the message, so it
// is freed even when the caller wants no error.
bool SqlDatabase::ExecuteRaw(const char* sql, std::string* error) {
    char* message = nullptr;
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (result == SQLITE_OK) return true;
    if (error) *error = message != nullptr ? std::string(sqlite3_errstr(result)) + ": " + message : Describe(m_db, result);
    sqlite3_free(message);
    return false;
}

SqlStatement SqlDatabase::Prepare(SqlText sql) {
    {
        std::lock_guard lock(m_cacheMutex);
        auto it = m_cache.find(std::string_view(sql.Text()));
        if (it != m_cache.end() && !it->second.empty()) {
            // Taken out of the cache while in use, so no two SqlStatement objects share one
            // handle.
            sqlite3_stmt* stmt = it->second.back();
            it->second.pop_back();
            return SqlStatement(stmt, {}, this, sql.Text());
        }
    }
    sqlite3_stmt* stmt = nullptr;
    // Compiles only the first statement of the text; Execute is the one for scripts.
    const int result = sqlite3_prepare_v2(m_db, sql.Text(), -1, &stmt, nullptr);
    if (result != SQLITE_OK) {
        if (stmt != nullptr) sqlite3_finalize(stmt);
        // The empty statement carries the error and has no owner, so nothing is recycled for it.
        return SqlStatement(nullptr, "cannot prepare a statement: " + Describe(m_db, result), nullptr, nullptr);
    }
    return SqlStatement(stmt, {}, this, sql.Text());
}

bool SqlDatabase::Execute(SqlText sql, std::string* error) { return ExecuteRaw(sql.Text(), error); }

std::int64_t SqlDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

// Counts the rows of the latest finished INSERT, UPDATE or DELETE on this connection, so read it
// before running another.
int SqlDatabase::Changes() const { return sqlite3_changes(m_db); }

std::string SqlDatabase::LastError() const { return sqlite3_errmsg(m_db); }

// --- SqlTransaction ---

SqlTransaction::SqlTransaction(SqlDatabase& db) : m_db(db) { m_active = m_db.RunCached("BEGIN IMMEDIATE", &m_error); }

// Leaving the scope without a successful Commit undoes the work. After a failed BEGIN, m_active is
// false and there is nothing to roll back.
SqlTransaction::~SqlTransaction() {
    if (m_active) m_db.RunCached("ROLLBACK", nullptr);
}

bool SqlTransaction::Commit() {
    if (!m_active) {
        if (m_error.empty()) m_error = "the transaction is not active";
        return false;
    }
    if (!m_db.RunCached("COMMIT", &m_error)) return false;  // still active: rolled back later
    m_active = false;
    return true;
}

} // namespace zp

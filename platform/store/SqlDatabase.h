// A small RAII wrapper over one SQLite connection for programs that keep their own tables
// (the local backend): prepared statements with bound values only, transactions, WAL.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zp {

// SQL text fixed at compile time. Statements can only be written as literals, and every
// value reaches SQLite through a bound parameter, so no outside text can ever change what a
// statement does.
class SqlText {
public:
    consteval SqlText(const char* text) : m_text(text) {}
    const char* Text() const { return m_text; }

private:
    const char* m_text;
};

class SqlDatabase;

// One prepared statement. Parameters and columns are numbered like SQLite's: parameters
// from 1, columns from 0. A bind that fails (or a statement that did not prepare) makes the
// next Step fail with the reason in Error(). On destruction it goes back to its database's
// cache, reset and unbound, so it must not outlive the database.
class SqlStatement {
public:
    enum class StepResult { Row, Done, Error };

    SqlStatement() = default;
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool Valid() const { return m_stmt != nullptr; }
    // Prepared, and nothing has failed since.
    explicit operator bool() const { return Valid() && m_error.empty(); }

    SqlStatement& Bind(int index, std::int64_t value);
    template <std::integral T>
    SqlStatement& Bind(int index, T value) {
        return Bind(index, static_cast<std::int64_t>(value));
    }
    SqlStatement& Bind(int index, double value);
    // The bytes are copied; texts may hold any bytes, NUL included.
    SqlStatement& Bind(int index, std::string_view text);
    SqlStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    SqlStatement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    SqlStatement& BindNull(int index);

    StepResult Step();
    // Steps until the statement is done; false on an error (rows are skipped).
    bool Run();
    // Back to the start with the bindings kept, for running it again.
    void Reset();

    // Column values of the current row; NULL reads as 0 or the empty text.
    std::int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

    // Why the last bind or step failed; empty when nothing did.
    const std::string& Error() const { return m_error; }

private:
    friend class SqlDatabase;
    SqlStatement(sqlite3_stmt* stmt, std::string error, SqlDatabase* owner, const char* text)
        : m_stmt(stmt), m_owner(owner), m_text(text), m_error(std::move(error)) {}
    void NoteBind(int result, int index);
    void Release();

    sqlite3_stmt* m_stmt = nullptr;
    SqlDatabase* m_owner = nullptr;  // whose cache it returns to
    const char* m_text = nullptr;
    std::string m_error;
    bool m_bindFailed = false;
};

struct SqlOpenOptions {
    // How long a statement waits for another connection's lock before it fails.
    std::chrono::milliseconds busyTimeout{5000};
    // FULL: every commit is on disk before it returns. Off: NORMAL, which in WAL mode loses
    // nothing when the process dies, only the last commits when the machine does.
    bool syncEveryCommit = true;
};

class SqlDatabase {
public:
    // Opens or creates the database file (and its folder) in WAL mode; an empty path gives
    // a private in-memory database. Nothing and a reason when the file cannot be created or
    // is not a database.
    static std::unique_ptr<SqlDatabase> Open(const std::filesystem::path& path, const SqlOpenOptions& options,
                                             std::string* error);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // An invalid statement whose Error() says why when the text does not prepare. Texts
    // prepared before are taken from a cache instead of being parsed again.
    SqlStatement Prepare(SqlText sql);
    // Runs one or more statements without parameters (schema, pragmas).
    bool Execute(SqlText sql, std::string* error = nullptr);

    std::int64_t LastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    std::string LastError() const;
    bool InMemory() const { return m_inMemory; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    SqlDatabase(sqlite3* db, std::filesystem::path path, bool inMemory);
    bool ExecuteRaw(const char* sql, std::string* error);
    // Runs a cached statement without parameters to its end.
    bool RunCached(SqlText sql, std::string* error);
    void Recycle(const char* text, sqlite3_stmt* stmt);

    friend class SqlStatement;
    friend class SqlTransaction;
    sqlite3* m_db;
    std::filesystem::path m_path;
    bool m_inMemory;
    std::mutex m_cacheMutex;
    // Idle prepared statements by their text (the literals live for the whole program).
    std::unordered_map<std::string_view, std::vector<sqlite3_stmt*>> m_cache;
};

// BEGIN IMMEDIATE on construction (the write lock is taken at once, so two writers never
// deadlock halfway); rolled back on destruction unless committed.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Whether BEGIN worked; nothing should be written when it did not.
    bool Active() const { return m_active; }
    const std::string& Error() const { return m_error; }
    bool Commit();

private:
    SqlDatabase& m_db;
    bool m_active = false;
    std::string m_error;
};

} // namespace zp

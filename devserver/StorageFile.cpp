// Opening the backend's database file: the schema, the checks that tell a damaged file, moving
// one aside for a fresh start, and the pool of reading connections of the file.
#include "devserver/StorageInternal.h"

#include "platform/core/Log.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

namespace zp::devserver {
namespace {

// 2: the WeChat stand-in's authorisation codes and the backend's day offset. Every table is made when it is missing, so
// a file of an older schema gains the new ones on opening and keeps what it holds.
constexpr int kSchemaVersion = 2;

constexpr SqlText kSchema =
    "CREATE TABLE IF NOT EXISTS users ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"  // ids of deleted users are never handed out again
    "  app_id INTEGER NOT NULL,"
    "  device_id TEXT NOT NULL,"
    "  openid TEXT NOT NULL DEFAULT '',"
    "  name TEXT NOT NULL DEFAULT '',"
    "  avatar_url TEXT NOT NULL DEFAULT '',"
    "  invite_code TEXT NOT NULL DEFAULT '',"
    "  country TEXT NOT NULL DEFAULT '',"
    "  adid TEXT NOT NULL DEFAULT '',"
    "  app_version TEXT NOT NULL DEFAULT '',"
    "  coin INTEGER NOT NULL DEFAULT 0,"
    "  money_cents INTEGER NOT NULL DEFAULT 0,"
    "  rv_count INTEGER NOT NULL DEFAULT 0,"
    "  created_at INTEGER NOT NULL,"
    "  update_at INTEGER NOT NULL,"
    "  login_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS users_by_device ON users (app_id, device_id, login_at);"
    "CREATE UNIQUE INDEX IF NOT EXISTS users_by_openid ON users (app_id, openid) WHERE openid <> '';"
    "CREATE TABLE IF NOT EXISTS withdrawals ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    "  app_id INTEGER NOT NULL,"
    "  wd_type INTEGER NOT NULL,"
    "  amount_cents INTEGER NOT NULL,"
    "  balance_after_cents INTEGER NOT NULL,"
    "  rv_count INTEGER NOT NULL,"
    "  status INTEGER NOT NULL,"
    "  created_at INTEGER NOT NULL,"
    "  updated_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS withdrawals_by_user ON withdrawals (user_id, id);"
    "CREATE INDEX IF NOT EXISTS withdrawals_pending ON withdrawals (status, created_at);"
    "CREATE TABLE IF NOT EXISTS active_days ("
    "  user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    "  day TEXT NOT NULL,"
    "  PRIMARY KEY (user_id, day)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS user_data ("
    "  user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
    "  data_k TEXT NOT NULL,"
    "  data_v TEXT NOT NULL,"
    "  PRIMARY KEY (user_id, data_k)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS oauth_tokens ("
    "  token_digest TEXT PRIMARY KEY NOT NULL,"
    "  openid TEXT NOT NULL,"
    "  expires_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS oauth_codes ("
    "  code_digest TEXT PRIMARY KEY NOT NULL,"
    "  wx_app_id TEXT NOT NULL,"
    "  openid TEXT NOT NULL,"
    "  expires_at INTEGER NOT NULL,"
    "  used INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS backend_clock ("
    "  id INTEGER PRIMARY KEY CHECK (id = 1),"
    "  day_offset INTEGER NOT NULL);"
    "PRAGMA user_version = 2;";

// Reading connections kept per database file; more requests than this wait for one.
constexpr int kMaxReaders = 8;

SqlOpenOptions StorageOptions() {
    SqlOpenOptions options;
    // WAL with NORMAL sync loses nothing when the backend is killed, only when the machine
    // dies, and keeps every request from waiting for the disk.
    options.syncEveryCommit = false;
    return options;
}

// SQLite's own words for a file that is not a database or whose pages do not hold together.
bool SaysDamaged(std::string_view why) {
    return why.find("not a database") != std::string_view::npos || why.find("malformed") != std::string_view::npos;
}

// A file that is there and not empty must begin with SQLite's header; an empty one is a new
// database. Nothing when the file looks like a database (or is not there).
std::optional<std::string> ForeignHeader(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) return std::nullopt;
    static constexpr std::string_view kHeader{"SQLite format 3\0", 16};
    std::array<char, 16> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;  // unreadable: SQLite will say why
    in.read(head.data(), head.size());
    if (static_cast<std::size_t>(in.gcount()) == head.size() && std::string_view(head.data(), head.size()) == kHeader) {
        return std::nullopt;
    }
    return std::string("the file is not a database (no SQLite header)");
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const std::string& suffix) {
    return std::filesystem::path(path.string() + suffix);
}

constexpr const char* kJournals[] = {"-wal", "-shm", "-journal"};

// Moves a damaged database and its journal files to "<name>.damaged-<n>" (the first n free
// for all of them), keeping SQLite's suffixes so that the set can still be looked at
// together. A journal that cannot be moved is removed: replayed into the fresh database it
// would bring the damage back.
bool MoveDamagedAside(const std::filesystem::path& file, std::filesystem::path& movedTo, std::string& error) {
    std::filesystem::path target;
    for (int n = 1;; ++n) {
        target = WithSuffix(file, ".damaged-" + std::to_string(n));
        bool free = !Exists(target);
        for (const char* journal : kJournals) free = free && !Exists(WithSuffix(target, journal));
        if (free) break;
    }
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        error = "cannot move the damaged database aside: " + ec.message();
        return false;
    }
    for (const char* journal : kJournals) {
        const auto from = WithSuffix(file, journal);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(target, journal), ec);
        if (ec) std::filesystem::remove(from, ec);
        if (ec) {
            error = "cannot move the damaged database's " + std::string(journal) + " file aside: " + ec.message();
            return false;
        }
    }
    movedTo = target;
    return true;
}

// One try at opening the database with our tables in it. On failure `error` says why, and
// `db` (when set) is still open: the statements of the try must go first.
struct Opening {
    std::unique_ptr<SqlDatabase> db;
    std::string error;
    bool damaged = false;
    bool Ok() const { return db && error.empty(); }
};

Opening OpenDatabase(const std::filesystem::path& file) {
    Opening result;
    auto fail = [&](std::string why, bool damaged) {
        result.error = std::move(why);
        result.damaged = damaged;
        return std::move(result);
    };
    const std::string where = file.empty() ? std::string("the in-memory database") : "'" + file.string() + "'";
    if (!file.empty()) {
        if (std::optional<std::string> foreign = ForeignHeader(file)) return fail(where + ": " + *foreign, true);
    }
    std::string why;
    result.db = SqlDatabase::Open(file, StorageOptions(), &why);
    if (!result.db) return fail(why, SaysDamaged(why));
    SqlDatabase& db = *result.db;
    {
        SqlStatement check = db.Prepare("PRAGMA quick_check");
        const auto step = check.Step();
        if (step != SqlStatement::StepResult::Row) {
            return fail("cannot check " + where + ": " + check.Error(), SaysDamaged(check.Error()));
        }
        if (const std::string verdict = check.Text(0); verdict != "ok") {
            return fail(where + " does not pass its integrity check: " + verdict, true);
        }
    }
    {
        SqlStatement version = db.Prepare("PRAGMA user_version");
        if (version.Step() != SqlStatement::StepResult::Row) {
            return fail("cannot read the schema version of " + where + ": " + version.Error(),
                        SaysDamaged(version.Error()));
        }
        if (version.Int(0) > kSchemaVersion) {
            return fail(where + " was written by a newer backend (schema " + std::to_string(version.Int(0)) + ")",
                        false);
        }
    }
    // Tables of our names made by something else, or cut short, are not ours to use; those
    // not there yet are made below.
    for (const SqlText layout : {SqlText("SELECT " ZP_USER_COLUMNS " FROM users LIMIT 0"),
                                 SqlText("SELECT " ZP_WITHDRAWAL_COLUMNS " FROM withdrawals LIMIT 0"),
                                 SqlText("SELECT user_id, day FROM active_days LIMIT 0"),
                                 SqlText("SELECT user_id, data_k, data_v FROM user_data LIMIT 0"),
                                 SqlText("SELECT token_digest, openid, expires_at FROM oauth_tokens LIMIT 0"),
                                 SqlText("SELECT code_digest, wx_app_id, openid, expires_at, used"
                                         " FROM oauth_codes LIMIT 0"),
                                 SqlText("SELECT id, day_offset FROM backend_clock LIMIT 0")}) {
        SqlStatement probe = db.Prepare(layout);
        if (!probe.Valid() && probe.Error().find("no such table") == std::string::npos) {
            return fail(where + " holds tables not laid out as the backend's: " + probe.Error(), true);
        }
    }
    {
        SqlTransaction tx(db);
        if (!tx.Active() || !db.Execute(kSchema, &why) || !tx.Commit()) {
            if (why.empty()) why = tx.Error();
            return fail("cannot set up the tables of " + where + ": " + why, SaysDamaged(why));
        }
    }
    return result;
}

} // namespace

std::unique_ptr<SqlDatabase> Storage::Reader::Take() {
    std::unique_lock lock(m_storage.m_readersMutex);
    while (true) {
        if (m_storage.m_readersFailed) return nullptr;
        if (!m_storage.m_idleReaders.empty()) {
            std::unique_ptr<SqlDatabase> db = std::move(m_storage.m_idleReaders.back());
            m_storage.m_idleReaders.pop_back();
            return db;
        }
        if (m_storage.m_readersOpen < kMaxReaders) break;
        m_storage.m_readerFreed.wait(lock);
    }
    ++m_storage.m_readersOpen;
    lock.unlock();
    std::string why;
    std::unique_ptr<SqlDatabase> db = SqlDatabase::Open(m_storage.m_db->Path(), StorageOptions(), &why);
    if (db) return db;
    lock.lock();
    --m_storage.m_readersOpen;
    if (m_storage.m_readersOpen == 0 && !m_storage.m_readersFailed) {
        // Nothing else reads either; the writing connection serves reads from now on.
        m_storage.m_readersFailed = true;
        Log::Error("backend storage: cannot open a reading connection (" + why + "); reads share the writing one");
    }
    m_storage.m_readerFreed.notify_all();
    return nullptr;
}

Storage::Storage(std::unique_ptr<SqlDatabase> db) : m_db(std::move(db)) {}

Storage::~Storage() = default;

std::unique_ptr<Storage> Storage::Open(const std::filesystem::path& file, std::string* error,
                                       std::filesystem::path* damagedKeptAs) {
    Opening opened = OpenDatabase(file);
    if (!opened.Ok()) opened.db.reset();  // closed before anything moves
    if (!opened.Ok() && opened.damaged && !file.empty()) {
        // Left in place it would send every later run to a database in memory.
        Log::Error("backend storage: " + opened.error + "; moving it aside and starting a fresh database");
        std::filesystem::path movedTo;
        std::string why;
        if (!MoveDamagedAside(file, movedTo, why)) {
            if (error) *error = opened.error + "; " + why;
            return nullptr;
        }
        Log::Error("backend storage: the damaged database was kept as '" + movedTo.string() + "'");
        if (damagedKeptAs) *damagedKeptAs = movedTo;
        opened = OpenDatabase(file);
    }
    if (!opened.Ok()) {
        if (error) *error = opened.error;
        return nullptr;
    }
    return std::unique_ptr<Storage>(new Storage(std::move(opened.db)));
}

} // namespace zp::devserver

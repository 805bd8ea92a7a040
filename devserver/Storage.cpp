#include "devserver/Storage.h"

#include "platform/core/Log.h"
#include "platform/store/SecureRandom.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

namespace zp::devserver {
namespace {

constexpr int kSchemaVersion = 1;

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
    "PRAGMA user_version = 1;";

#define ZP_USER_COLUMNS                                                                                       \
    "id, app_id, device_id, openid, name, avatar_url, invite_code, country, adid, app_version, coin, "        \
    "money_cents, rv_count, created_at, update_at, login_at"
#define ZP_WITHDRAWAL_COLUMNS \
    "id, user_id, app_id, wd_type, amount_cents, balance_after_cents, rv_count, status, created_at, updated_at"

UserRecord ReadUser(const SqlStatement& row) {
    UserRecord user;
    user.id = row.Int(0);
    user.appId = static_cast<std::int32_t>(row.Int(1));
    user.deviceId = row.Text(2);
    user.openid = row.Text(3);
    user.name = row.Text(4);
    user.avatarUrl = row.Text(5);
    user.inviteCode = row.Text(6);
    user.country = row.Text(7);
    user.adid = row.Text(8);
    user.appVersion = row.Text(9);
    user.coin = static_cast<std::int32_t>(row.Int(10));
    user.moneyCents = row.Int(11);
    user.rvCount = static_cast<std::int32_t>(row.Int(12));
    user.createdAt = row.Int(13);
    user.updateAt = row.Int(14);
    user.loginAt = row.Int(15);
    return user;
}

WithdrawalRecord ReadWithdrawal(const SqlStatement& row) {
    WithdrawalRecord record;
    record.id = row.Int(0);
    record.userId = row.Int(1);
    record.appId = static_cast<std::int32_t>(row.Int(2));
    record.wdType = static_cast<std::int32_t>(row.Int(3));
    record.amountCents = row.Int(4);
    record.balanceAfterCents = row.Int(5);
    record.rvCount = static_cast<std::int32_t>(row.Int(6));
    record.status = static_cast<std::int32_t>(row.Int(7));
    record.createdAt = row.Int(8);
    record.updatedAt = row.Int(9);
    return record;
}

void SetStatus(StoreStatus* out, StoreStatus status) {
    if (out) *out = status;
}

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
                                 SqlText("SELECT token_digest, openid, expires_at FROM oauth_tokens LIMIT 0")}) {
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

// A read of several statements sees one moment of the database.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqlDatabase& db) : m_db(db) { m_active = m_db.Execute("BEGIN", &m_error); }
    ~ReadSnapshot() {
        if (m_active) m_db.Execute("ROLLBACK");
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    bool Active() const { return m_active; }
    const std::string& Error() const { return m_error; }

private:
    SqlDatabase& m_db;
    bool m_active = false;
    std::string m_error;
};

} // namespace

// A connection to read with: a pooled reading connection of the file, or the writing one
// under its lock when there is no other (a database in memory, or none could be opened).
class Storage::Reader {
public:
    explicit Reader(Storage& storage) : m_storage(storage) {
        if (!m_storage.m_db->InMemory()) m_db = Take();
        if (!m_db) m_writerLock = std::unique_lock(m_storage.m_mutex);
    }
    ~Reader() {
        if (!m_db) return;
        {
            std::lock_guard lock(m_storage.m_readersMutex);
            m_storage.m_idleReaders.push_back(std::move(m_db));
        }
        m_storage.m_readerFreed.notify_one();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    SqlDatabase& Db() { return m_db ? *m_db : *m_storage.m_db; }

private:
    std::unique_ptr<SqlDatabase> Take() {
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

    Storage& m_storage;
    std::unique_ptr<SqlDatabase> m_db;
    std::unique_lock<std::mutex> m_writerLock;
};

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

bool Storage::Fail(const std::string& what, const std::string& why) {
    Log::Error("backend storage: " + what + " failed: " + why);
    return false;
}

std::optional<UserRecord> Storage::LoadUser(SqlDatabase& db, std::int64_t id) {
    SqlStatement select = db.Prepare("SELECT " ZP_USER_COLUMNS " FROM users WHERE id = ?1");
    select.Bind(1, id);
    switch (select.Step()) {
    case SqlStatement::StepResult::Row:
        return ReadUser(select);
    case SqlStatement::StepResult::Done:
        return UserRecord{};  // id 0: no such user
    case SqlStatement::StepResult::Error:
        break;
    }
    Fail("reading a user", select.Error());
    return std::nullopt;
}

std::optional<std::vector<WithdrawalRecord>> Storage::LoadWithdrawals(SqlDatabase& db, std::int64_t userId,
                                                                      std::int32_t wdType) {
    SqlStatement select = db.Prepare("SELECT " ZP_WITHDRAWAL_COLUMNS
                                        " FROM withdrawals WHERE user_id = ?1 AND (?2 = 0 OR wd_type = ?2) ORDER BY id");
    select.Bind(1, userId).Bind(2, wdType);
    std::vector<WithdrawalRecord> records;
    while (true) {
        const auto step = select.Step();
        if (step == SqlStatement::StepResult::Done) return records;
        if (step == SqlStatement::StepResult::Error) break;
        records.push_back(ReadWithdrawal(select));
    }
    Fail("reading withdrawals", select.Error());
    return std::nullopt;
}

std::optional<int> Storage::CountDays(SqlDatabase& db, std::int64_t userId) {
    SqlStatement count = db.Prepare("SELECT count(*) FROM active_days WHERE user_id = ?1");
    count.Bind(1, userId);
    if (count.Step() != SqlStatement::StepResult::Row) {
        Fail("counting active days", count.Error());
        return std::nullopt;
    }
    return static_cast<int>(count.Int(0));
}

std::optional<UserRecord> Storage::FindUser(std::int64_t id, std::int32_t appId, StoreStatus* status) {
    Reader reader(*this);
    std::optional<UserRecord> user = LoadUser(reader.Db(), id);
    if (!user) {
        SetStatus(status, StoreStatus::Failed);
        return std::nullopt;
    }
    if (user->id == 0 || user->appId != appId) {
        SetStatus(status, StoreStatus::NoSuchUser);
        return std::nullopt;
    }
    SetStatus(status, StoreStatus::Ok);
    return user;
}

std::optional<std::int64_t> Storage::InsertUser(std::int32_t appId, const LoginProfile& profile,
                                                const std::string& openid, const std::string& name, std::int64_t now) {
    // Unambiguous letters and digits: people read invite codes out to each other.
    std::optional<std::string> invite = SecureRandom::Text(8, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    if (!invite) {
        Fail("creating a user", "no secure random source for the invite code");
        return std::nullopt;
    }
    SqlStatement insert = m_db->Prepare(
        "INSERT INTO users (app_id, device_id, openid, name, invite_code, country, adid, app_version, money_cents, "
        "rv_count, created_at, update_at, login_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, 0, ?9, ?9, ?9)");
    insert.Bind(1, appId)
        .Bind(2, profile.deviceId)
        .Bind(3, openid)
        .Bind(4, name)
        .Bind(5, *invite)
        .Bind(6, profile.country)
        .Bind(7, profile.adid)
        .Bind(8, profile.appVersion)
        .Bind(9, now);
    if (!insert.Run()) {
        Fail("creating a user", insert.Error());
        return std::nullopt;
    }
    return m_db->LastInsertId();
}

bool Storage::TouchLogin(std::int64_t id, const LoginProfile& profile, std::int64_t now) {
    SqlStatement update = m_db->Prepare(
        "UPDATE users SET login_at = ?2, update_at = ?2,"
        " device_id = CASE WHEN ?3 <> '' THEN ?3 ELSE device_id END,"
        " country = CASE WHEN ?4 <> '' THEN ?4 ELSE country END,"
        " adid = CASE WHEN ?5 <> '' THEN ?5 ELSE adid END,"
        " app_version = CASE WHEN ?6 <> '' THEN ?6 ELSE app_version END"
        " WHERE id = ?1");
    update.Bind(1, id)
        .Bind(2, now)
        .Bind(3, profile.deviceId)
        .Bind(4, profile.country)
        .Bind(5, profile.adid)
        .Bind(6, profile.appVersion);
    return update.Run() || Fail("recording a login", update.Error());
}

std::optional<LoginResult> Storage::GuestLogin(std::int32_t appId, const LoginProfile& profile, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("a guest login", tx.Error());
        return std::nullopt;
    }
    SqlStatement find = m_db->Prepare(
        "SELECT id FROM users WHERE app_id = ?1 AND device_id = ?2 ORDER BY login_at DESC, id DESC LIMIT 1");
    find.Bind(1, appId).Bind(2, profile.deviceId);
    LoginResult result;
    std::int64_t id = 0;
    switch (find.Step()) {
    case SqlStatement::StepResult::Row:
        id = find.Int(0);
        if (!TouchLogin(id, profile, now)) return std::nullopt;
        break;
    case SqlStatement::StepResult::Done: {
        std::optional<std::int64_t> created = InsertUser(appId, profile, "", "", now);
        if (!created) return std::nullopt;
        id = *created;
        result.created = true;
        break;
    }
    case SqlStatement::StepResult::Error:
        Fail("a guest login", find.Error());
        return std::nullopt;
    }
    std::optional<UserRecord> user = LoadUser(*m_db, id);
    if (!user || user->id == 0) return std::nullopt;
    if (!tx.Commit()) {
        Fail("a guest login", tx.Error());
        return std::nullopt;
    }
    result.user = std::move(*user);
    return result;
}

std::optional<LoginResult> Storage::WeChatLogin(std::int32_t appId, const std::string& openid, const std::string& name,
                                                const LoginProfile& profile, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("a WeChat login", tx.Error());
        return std::nullopt;
    }
    LoginResult result;
    std::int64_t id = 0;

    SqlStatement byOpenid = m_db->Prepare("SELECT id FROM users WHERE app_id = ?1 AND openid = ?2");
    byOpenid.Bind(1, appId).Bind(2, openid);
    const auto found = byOpenid.Step();
    if (found == SqlStatement::StepResult::Error) {
        Fail("a WeChat login", byOpenid.Error());
        return std::nullopt;
    }
    if (found == SqlStatement::StepResult::Row) {
        id = byOpenid.Int(0);
    } else {
        // Bind the device's guest user, so that its balance and history carry over.
        SqlStatement byDevice = m_db->Prepare(
            "SELECT id, openid FROM users WHERE app_id = ?1 AND device_id = ?2 ORDER BY login_at DESC, id DESC LIMIT 1");
        byDevice.Bind(1, appId).Bind(2, profile.deviceId);
        const auto device = byDevice.Step();
        if (device == SqlStatement::StepResult::Error) {
            Fail("a WeChat login", byDevice.Error());
            return std::nullopt;
        }
        if (device == SqlStatement::StepResult::Row && byDevice.Text(1).empty()) {
            id = byDevice.Int(0);
            SqlStatement bind = m_db->Prepare(
                "UPDATE users SET openid = ?2, name = CASE WHEN name = '' THEN ?3 ELSE name END WHERE id = ?1");
            bind.Bind(1, id).Bind(2, openid).Bind(3, name);
            if (!bind.Run()) {
                Fail("binding a user to WeChat", bind.Error());
                return std::nullopt;
            }
        } else {
            std::optional<std::int64_t> created = InsertUser(appId, profile, openid, name, now);
            if (!created) return std::nullopt;
            id = *created;
            result.created = true;
        }
    }
    if (!result.created && !TouchLogin(id, profile, now)) return std::nullopt;
    std::optional<UserRecord> user = LoadUser(*m_db, id);
    if (!user || user->id == 0) return std::nullopt;
    if (!tx.Commit()) {
        Fail("a WeChat login", tx.Error());
        return std::nullopt;
    }
    result.user = std::move(*user);
    return result;
}

bool Storage::WriteInGroup(const Change& change) {
    QueuedChange mine;
    mine.change = &change;
    std::unique_lock lock(m_groupMutex);
    m_queuedChanges.push_back(&mine);
    while (!mine.done) {
        if (m_groupRunning) {
            m_groupDone.wait(lock);
            continue;
        }
        // No group is being written: this thread writes every change queued so far, its
        // own among them, while the changes that arrive meanwhile gather for the next group.
        m_groupRunning = true;
        std::vector<QueuedChange*> group;
        group.swap(m_queuedChanges);
        lock.unlock();
        RunGroup(group);
        lock.lock();
        for (QueuedChange* queued : group) queued->done = true;
        m_groupRunning = false;
        m_groupDone.notify_all();
    }
    return mine.ok;
}

void Storage::RunGroup(const std::vector<QueuedChange*>& group) {
    std::lock_guard writer(m_mutex);
    std::vector<QueuedChange*> pending = group;
    while (!pending.empty()) {
        SqlTransaction tx(*m_db);
        if (!tx.Active()) {
            Fail("a group of writes", tx.Error());
            return;  // none made
        }
        auto failed = std::find_if(pending.begin(), pending.end(),
                                   [this](QueuedChange* queued) { return !(*queued->change)(*m_db); });
        if (failed == pending.end()) {
            const bool committed = tx.Commit();
            if (!committed) Fail("a group of writes", tx.Error());
            for (QueuedChange* queued : pending) queued->ok = committed;
            return;
        }
        // Rolled back with the transaction; the failed change is left out (it stays not ok)
        // and the others are made again, so that no change is kept half made.
        pending.erase(failed);
    }
}

namespace {

// Whether setting these values would change a user holding `user`'s.
template <class Values>
bool Changes(const Values& user, std::int64_t moneyCents, std::int32_t rvCount, const std::string& appVersion,
             const std::string& name) {
    return user.moneyCents != moneyCents || user.rvCount < rvCount ||
           (!appVersion.empty() && appVersion != user.appVersion) || (!name.empty() && name != user.name);
}

} // namespace

void Storage::NoteUser(const UserRecord& user) {
    std::lock_guard lock(m_lastSeenMutex);
    if (m_lastSeen.size() >= kMaxLastSeen && !m_lastSeen.contains(user.id)) m_lastSeen.clear();
    m_lastSeen[user.id] = SeenUser{user.moneyCents, user.rvCount, user.appVersion, user.name};
}

bool Storage::SurelyChanges(std::int64_t id, std::int64_t moneyCents, std::int32_t rvCount,
                            const std::string& appVersion, const std::string& name) {
    std::lock_guard lock(m_lastSeenMutex);
    auto it = m_lastSeen.find(id);
    return it != m_lastSeen.end() && Changes(it->second, moneyCents, rvCount, appVersion, name);
}

std::optional<UserRecord> Storage::UpdateUser(std::int64_t id, std::int32_t appId, std::int64_t moneyCents,
                                              std::int32_t rvCount, const std::string& appVersion,
                                              const std::string& name, std::int64_t now, StoreStatus* status) {
    SetStatus(status, StoreStatus::Failed);
    // Nothing decides on the stored values here (the balance is the client's, the video
    // count only rises in the statement itself), so the look at the row is a plain read:
    // when it shows that nothing would change, the request never waits for the writer. A
    // new balance (the usual update, after a credit) goes to the writer at once; the row
    // last seen only chooses the way, the statement below decides.
    if (!SurelyChanges(id, moneyCents, rvCount, appVersion, name)) {
        Reader reader(*this);
        std::optional<UserRecord> user = LoadUser(reader.Db(), id);
        if (!user) return std::nullopt;
        if (user->id == 0 || user->appId != appId) {
            SetStatus(status, StoreStatus::NoSuchUser);
            return std::nullopt;
        }
        NoteUser(*user);
        if (!Changes(*user, moneyCents, rvCount, appVersion, name)) {
            SetStatus(status, StoreStatus::Ok);
            return user;
        }
    }
    std::optional<UserRecord> updated;
    const Change change = [&](SqlDatabase& db) {
        // One row by its id: SQLite changes it in one pass without a statement journal (a
        // RETURNING clause would bring one, and its allocation, to every update). A row
        // that already holds the values is left as it is.
        SqlStatement update = db.Prepare(
            "UPDATE users SET money_cents = ?2, rv_count = max(rv_count, ?3),"
            " app_version = CASE WHEN ?4 <> '' THEN ?4 ELSE app_version END,"
            " name = CASE WHEN ?5 <> '' THEN ?5 ELSE name END, update_at = ?6"
            " WHERE id = ?1 AND app_id = ?7 AND (money_cents <> ?2 OR rv_count < ?3"
            " OR (?4 <> '' AND app_version <> ?4) OR (?5 <> '' AND name <> ?5))");
        update.Bind(1, id).Bind(2, moneyCents).Bind(3, rvCount).Bind(4, appVersion).Bind(5, name).Bind(6, now);
        update.Bind(7, appId);
        if (!update.Run()) return Fail("updating a user", update.Error());
        updated = LoadUser(db, id);
        return updated.has_value();
    };
    if (!WriteInGroup(change)) return std::nullopt;
    if (updated->id == 0 || updated->appId != appId) {
        SetStatus(status, StoreStatus::NoSuchUser);  // not there, or deleted since the read
        return std::nullopt;
    }
    NoteUser(*updated);
    SetStatus(status, StoreStatus::Ok);
    return updated;
}

WithdrawalResult Storage::RequestWithdrawal(std::int64_t userId, std::int32_t appId, std::int32_t wdType,
                                            std::int64_t amountCents, std::int64_t now, const WithdrawalCheck& check) {
    std::lock_guard lock(m_mutex);
    WithdrawalResult result;
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("a withdrawal", tx.Error());
        return result;
    }
    std::optional<UserRecord> user = LoadUser(*m_db, userId);
    if (!user) return result;
    if (user->id == 0 || user->appId != appId) {
        result.status = StoreStatus::NoSuchUser;
        return result;
    }
    std::optional<std::vector<WithdrawalRecord>> previous = LoadWithdrawals(*m_db, userId, 0);
    std::optional<int> days = CountDays(*m_db, userId);
    if (!previous || !days) return result;

    if (amountCents > user->moneyCents) {
        result.status = StoreStatus::Refused;
        result.refusal = "the balance does not cover the amount";
        return result;
    }
    if (check) {
        const WithdrawalContext context{*user, *previous, *days, wdType, amountCents};
        if (std::string refusal = check(context); !refusal.empty()) {
            result.status = StoreStatus::Refused;
            result.refusal = std::move(refusal);
            return result;
        }
    }

    WithdrawalRecord& record = result.record;
    record.userId = userId;
    record.appId = appId;
    record.wdType = wdType;
    record.amountCents = amountCents;
    record.balanceAfterCents = user->moneyCents - amountCents;
    record.rvCount = user->rvCount;
    record.status = 1;
    record.createdAt = now;
    record.updatedAt = now;
    SqlStatement insert = m_db->Prepare(
        "INSERT INTO withdrawals (user_id, app_id, wd_type, amount_cents, balance_after_cents, rv_count, status,"
        " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?7)");
    insert.Bind(1, userId)
        .Bind(2, appId)
        .Bind(3, wdType)
        .Bind(4, amountCents)
        .Bind(5, record.balanceAfterCents)
        .Bind(6, record.rvCount)
        .Bind(7, now);
    if (!insert.Run()) {
        Fail("storing a withdrawal", insert.Error());
        return result;
    }
    record.id = m_db->LastInsertId();
    SqlStatement debit = m_db->Prepare("UPDATE users SET money_cents = ?2, update_at = ?3 WHERE id = ?1");
    debit.Bind(1, userId).Bind(2, record.balanceAfterCents).Bind(3, now);
    if (!debit.Run()) {
        Fail("debiting a withdrawal", debit.Error());
        return result;
    }
    if (!tx.Commit()) {
        Fail("a withdrawal", tx.Error());
        return result;
    }
    result.status = StoreStatus::Ok;
    return result;
}

std::optional<std::vector<WithdrawalRecord>> Storage::Withdrawals(std::int64_t userId, std::int32_t wdType) {
    Reader reader(*this);
    return LoadWithdrawals(reader.Db(), userId, wdType);
}

int Storage::PayDue(std::int64_t now, std::int64_t delaySeconds) {
    // Every history request asks; most find nothing due and need not write.
    {
        Reader reader(*this);
        SqlStatement due = reader.Db().Prepare(
            "SELECT EXISTS (SELECT 1 FROM withdrawals WHERE status = 1 AND (?2 < 0 OR created_at <= ?1 - ?2))");
        due.Bind(1, now).Bind(2, delaySeconds);
        if (due.Step() != SqlStatement::StepResult::Row) {
            Fail("looking for due withdrawals", due.Error());
            return 0;
        }
        if (due.Int(0) == 0) return 0;
    }
    std::lock_guard lock(m_mutex);
    SqlStatement pay = delaySeconds >= 0
                           ? m_db->Prepare("UPDATE withdrawals SET status = 2, updated_at = created_at + ?2"
                                           " WHERE status = 1 AND created_at <= ?1 - ?2")
                           : m_db->Prepare("UPDATE withdrawals SET status = 2, updated_at = ?1 WHERE status = 1");
    pay.Bind(1, now);
    if (delaySeconds >= 0) pay.Bind(2, delaySeconds);
    if (!pay.Run()) {
        Fail("paying due withdrawals", pay.Error());
        return 0;
    }
    return m_db->Changes();
}

bool Storage::Pay(std::int64_t withdrawalId, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlStatement pay = m_db->Prepare("UPDATE withdrawals SET status = 2, updated_at = ?2 WHERE id = ?1 AND status = 1");
    pay.Bind(1, withdrawalId).Bind(2, now);
    if (!pay.Run()) return Fail("paying a withdrawal", pay.Error());
    return m_db->Changes() == 1;
}

std::optional<int> Storage::AddActiveDay(std::int64_t userId, const std::string& date) {
    {
        // The game reports its day many times a day; only the first one writes.
        Reader reader(*this);
        SqlStatement known = reader.Db().Prepare(
            "SELECT EXISTS (SELECT 1 FROM active_days WHERE user_id = ?1 AND day = ?2),"
            " (SELECT count(*) FROM active_days WHERE user_id = ?1)");
        known.Bind(1, userId).Bind(2, date);
        if (known.Step() != SqlStatement::StepResult::Row) {
            Fail("reading active days", known.Error());
            return std::nullopt;
        }
        if (known.Int(0) != 0) return static_cast<int>(known.Int(1));
    }
    std::lock_guard lock(m_mutex);
    SqlStatement insert = m_db->Prepare("INSERT OR IGNORE INTO active_days (user_id, day) VALUES (?1, ?2)");
    insert.Bind(1, userId).Bind(2, date);
    if (!insert.Run()) {
        Fail("recording an active day", insert.Error());
        return std::nullopt;
    }
    return CountDays(*m_db, userId);
}

std::optional<int> Storage::ActiveDays(std::int64_t userId) {
    Reader reader(*this);
    return CountDays(reader.Db(), userId);
}

StoreStatus Storage::PutData(std::int64_t userId, const std::vector<std::pair<std::string, std::string>>& pairs,
                             int maxKeys) {
    {
        // Pairs that already hold their values change nothing; when all do, nothing is written.
        Reader reader(*this);
        ReadSnapshot snapshot(reader.Db());
        if (!snapshot.Active()) {
            Fail("reading user data", snapshot.Error());
            return StoreStatus::Failed;
        }
        bool unchanged = true;
        for (const auto& [key, value] : pairs) {
            SqlStatement select = reader.Db().Prepare("SELECT data_v FROM user_data WHERE user_id = ?1 AND data_k = ?2");
            select.Bind(1, userId).Bind(2, key);
            const auto step = select.Step();
            if (step == SqlStatement::StepResult::Error) {
                Fail("reading user data", select.Error());
                return StoreStatus::Failed;
            }
            if (step == SqlStatement::StepResult::Done || select.Text(0) != value) {
                unchanged = false;
                break;
            }
        }
        if (unchanged) return StoreStatus::Ok;
    }
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("storing user data", tx.Error());
        return StoreStatus::Failed;
    }
    for (const auto& [key, value] : pairs) {
        SqlStatement upsert = m_db->Prepare(
            "INSERT INTO user_data (user_id, data_k, data_v) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, data_k) DO UPDATE SET data_v = excluded.data_v");
        upsert.Bind(1, userId).Bind(2, key).Bind(3, value);
        if (!upsert.Run()) {
            Fail("storing user data", upsert.Error());
            return StoreStatus::Failed;
        }
    }
    SqlStatement count = m_db->Prepare("SELECT count(*) FROM user_data WHERE user_id = ?1");
    count.Bind(1, userId);
    if (count.Step() != SqlStatement::StepResult::Row) {
        Fail("counting user data", count.Error());
        return StoreStatus::Failed;
    }
    if (count.Int(0) > maxKeys) return StoreStatus::Refused;  // rolled back
    if (!tx.Commit()) {
        Fail("storing user data", tx.Error());
        return StoreStatus::Failed;
    }
    return StoreStatus::Ok;
}

std::optional<std::vector<std::pair<std::string, std::string>>> Storage::GetData(std::int64_t userId,
                                                                                 const std::vector<std::string>& keys) {
    Reader reader(*this);
    // The pairs of one PutData are read together or not at all.
    ReadSnapshot snapshot(reader.Db());
    if (!snapshot.Active()) {
        Fail("reading user data", snapshot.Error());
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string, std::less<>> seen;
    for (const std::string& key : keys) {
        if (!seen.insert(key).second) continue;
        SqlStatement select = reader.Db().Prepare("SELECT data_v FROM user_data WHERE user_id = ?1 AND data_k = ?2");
        select.Bind(1, userId).Bind(2, key);
        const auto step = select.Step();
        if (step == SqlStatement::StepResult::Error) {
            Fail("reading user data", select.Error());
            return std::nullopt;
        }
        if (step == SqlStatement::StepResult::Row) pairs.emplace_back(key, select.Text(0));
    }
    return pairs;
}

StoreStatus Storage::DeleteUser(std::int64_t userId, std::int32_t appId, const std::string& deviceId) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("deleting a user", tx.Error());
        return StoreStatus::Failed;
    }
    std::optional<UserRecord> user = LoadUser(*m_db, userId);
    if (!user) return StoreStatus::Failed;
    if (user->id == 0 || user->appId != appId) return StoreStatus::NoSuchUser;
    if (user->deviceId != deviceId) return StoreStatus::Refused;
    // Foreign keys cascade, but say it outright: a database opened without them on must not
    // keep a deleted player's data.
    SqlStatement withdrawals = m_db->Prepare("DELETE FROM withdrawals WHERE user_id = ?1");
    SqlStatement days = m_db->Prepare("DELETE FROM active_days WHERE user_id = ?1");
    SqlStatement data = m_db->Prepare("DELETE FROM user_data WHERE user_id = ?1");
    SqlStatement users = m_db->Prepare("DELETE FROM users WHERE id = ?1");
    for (SqlStatement* statement : {&withdrawals, &days, &data, &users}) {
        statement->Bind(1, userId);
        if (!statement->Run()) {
            Fail("deleting a user", statement->Error());
            return StoreStatus::Failed;
        }
    }
    if (!tx.Commit()) {
        Fail("deleting a user", tx.Error());
        return StoreStatus::Failed;
    }
    return StoreStatus::Ok;
}

bool Storage::SaveToken(const std::string& tokenDigest, const std::string& openid, std::int64_t expiresAt,
                        std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) return Fail("storing a token", tx.Error());
    SqlStatement prune = m_db->Prepare("DELETE FROM oauth_tokens WHERE expires_at <= ?1");
    prune.Bind(1, now);
    SqlStatement insert =
        m_db->Prepare("INSERT OR REPLACE INTO oauth_tokens (token_digest, openid, expires_at) VALUES (?1, ?2, ?3)");
    insert.Bind(1, tokenDigest).Bind(2, openid).Bind(3, expiresAt);
    if (!prune.Run()) return Fail("pruning tokens", prune.Error());
    if (!insert.Run()) return Fail("storing a token", insert.Error());
    return tx.Commit() || Fail("storing a token", tx.Error());
}

std::optional<std::string> Storage::TokenOpenid(const std::string& tokenDigest, std::int64_t now) {
    Reader reader(*this);
    SqlStatement select = reader.Db().Prepare("SELECT openid FROM oauth_tokens WHERE token_digest = ?1 AND expires_at > ?2");
    select.Bind(1, tokenDigest).Bind(2, now);
    const auto step = select.Step();
    if (step == SqlStatement::StepResult::Row) return select.Text(0);
    if (step == SqlStatement::StepResult::Error) Fail("reading a token", select.Error());
    return std::nullopt;
}

} // namespace zp::devserver

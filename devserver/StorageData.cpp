// Per-user data: the key-value pairs, deleting a user with all they own, and the
// authorisation codes and access tokens of the WeChat stand-in.
#include "devserver/StorageInternal.h"

#include <set>

namespace zp::devserver {
namespace {

// A read of several statements sees one moment of the database.
class ReadSnapshot {
public:
    // SQLite's plain BEGIN is deferred: the view of the data is fixed by the first SELECT after
    // it, and later SELECTs on this connection keep to that view.
    explicit ReadSnapshot(SqlDatabase& db) : m_db(db) { m_active = m_db.Execute("BEGIN", &m_error); }
    ~ReadSnapshot() {
        // Only SELECTs run under this transaction, so ROLLBACK loses nothing. Left open, it would
        // go back to the pool with the connection and make the next BEGIN on it fail.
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

// Stores the batch whole or not at all. A reading pass comes first, and the write lock is taken
// just when some pair differs. An empty batch counts as unchanged and returns Ok.
StoreStatus Storage::PutData(std::int64_t userId, const std::vector<std::pair<std::string, std::string>>& pairs,
                             int maxKeys) {
    {
        // Pairs that already hold their values change nothing; when all do, nothing is written.
        Reader reader(*this);
        // Declared after the reader so that it is destroyed first: the ROLLBACK must run before
        // the connection goes back to the pool.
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
            // Done means the key is not stored yet. With a=1 stored, the batch a=1, b=2 passes its
            // first pair and stops at b. One difference is enough, since the full batch is written
            // below.
            if (step == SqlStatement::StepResult::Done || select.Text(0) != value) {
                unchanged = false;
                break;
            }
        }
        if (unchanged) return StoreStatus::Ok;
    }
    // The reader must be gone by here: for a database in memory it holds m_mutex itself, and this
    // line would then wait for its own thread. The upserts do not rely on what was read above, so
    // a change made in between is simply overwritten.
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("storing user data", tx.Error());
        return StoreStatus::Failed;
    }
    for (const auto& [key, value] : pairs) {
        // Pairs go in by list order, so a key given twice ends with its last value.
        SqlStatement upsert = m_db->Prepare(
            "INSERT INTO user_data (user_id, data_k, data_v) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, data_k) DO UPDATE SET data_v = excluded.data_v");
        upsert.Bind(1, userId).Bind(2, key).Bind(3, value);
        if (!upsert.Run()) {
            Fail("storing user data", upsert.Error());
            return StoreStatus::Failed;
        }
    }
    // Counted after the upserts, when new keys and replaced ones can be told apart. With maxKeys
    // 10 and 9 stored, one old and one new key give 10 and pass; two new ones give 11 and are
    // refused.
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
        // A repeated key is answered once, at its first place: a, b, a gives a, b.
        if (!seen.insert(key).second) continue;
        SqlStatement select = reader.Db().Prepare("SELECT data_v FROM user_data WHERE user_id = ?1 AND data_k = ?2");
        select.Bind(1, userId).Bind(2, key);
        const auto step = select.Step();
        if (step == SqlStatement::StepResult::Error) {
            Fail("reading user data", select.Error());
            return std::nullopt;
        }
        // A key that is not stored is left out, so the result can be shorter than the list;
        // nullopt is kept for failed reads.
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
    // LoadUser gives id 0 for a user who is not there. A user of another app gets the same answer,
    // while a wrong device id is told apart as Refused.
    if (user->id == 0 || user->appId != appId) return StoreStatus::NoSuchUser;
    if (user->deviceId != deviceId) return StoreStatus::Refused;
    // Foreign keys cascade, but say it outright: a database opened without them on must not
    // keep a deleted player's data.
    SqlStatement withdrawals = m_db->Prepare("DELETE FROM withdrawals WHERE user_id = ?1");
    SqlStatement days = m_db->Prepare("DELETE FROM active_days WHERE user_id = ?1");
    SqlStatement data = m_db->Prepare("DELETE FROM user_data WHERE user_id = ?1");
    SqlStatement users = m_db->Prepare("DELETE FROM users WHERE id = ?1");
    // The users row goes last, so the rows referring to it are gone before it, with or without
    // cascading.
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

bool Storage::SaveCode(const std::string& codeDigest, const std::string& wxAppId, const std::string& openid,
                       std::int64_t expiresAt, std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) return Fail("storing a code", tx.Error());
    // A used code is kept until it expires, so that handing it in again says so.
    SqlStatement prune = m_db->Prepare("DELETE FROM oauth_codes WHERE expires_at <= ?1");
    prune.Bind(1, now);
    // A digest seen before is not overwritten: that code may have been used.
    SqlStatement insert = m_db->Prepare(
        "INSERT INTO oauth_codes (code_digest, wx_app_id, openid, expires_at, used) VALUES (?1, ?2, ?3, ?4, 0)");
    insert.Bind(1, codeDigest).Bind(2, wxAppId).Bind(3, openid).Bind(4, expiresAt);
    // Pruning comes before the insert, so a digest whose old row has expired can be stored again.
    // One still held breaks the primary key and the call fails, leaving the pruning uncommitted
    // too.
    if (!prune.Run()) return Fail("pruning codes", prune.Error());
    if (!insert.Run()) return Fail("storing a code", insert.Error());
    return tx.Commit() || Fail("storing a code", tx.Error());
}

CodeUse Storage::UseCode(const std::string& codeDigest, const std::string& wxAppId, std::int64_t now,
                         std::string* openid) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("using a code", tx.Error());
        return CodeUse::Failed;
    }
    SqlStatement select =
        m_db->Prepare("SELECT wx_app_id, openid, expires_at, used FROM oauth_codes WHERE code_digest = ?1");
    select.Bind(1, codeDigest);
    const auto step = select.Step();
    if (step == SqlStatement::StepResult::Error) {
        Fail("reading a code", select.Error());
        return CodeUse::Failed;
    }
    if (step == SqlStatement::StepResult::Done || select.Text(0) != wxAppId) return CodeUse::Unknown;
    // Tested before the expiry, so a used code that has since expired still reports Used until
    // SaveCode prunes it.
    if (select.Int(3) != 0) return CodeUse::Used;
    // The expiry second itself is too late, as in SaveCode's pruning: with expires_at 1000 a code
    // works at 999 and not at 1000.
    if (select.Int(2) <= now) return CodeUse::Expired;
    const std::string owner = select.Text(1);
    // Under the write lock and in the transaction: a second process on the file waits for
    // this commit and then finds the code used.
    SqlStatement use = m_db->Prepare("UPDATE oauth_codes SET used = 1 WHERE code_digest = ?1 AND used = 0");
    use.Bind(1, codeDigest);
    if (!use.Run()) {
        Fail("using a code", use.Error());
        return CodeUse::Failed;
    }
    // No changed row means the code was no longer unused when the update ran, so this call must
    // not accept it.
    if (m_db->Changes() != 1) return CodeUse::Used;
    if (!tx.Commit()) {
        Fail("using a code", tx.Error());
        return CodeUse::Failed;
    }
    // Written after the commit, so the caller's string is untouched unless the answer is Accepted.
    // A null pointer is allowed.
    if (openid) *openid = owner;
    return CodeUse::Accepted;
}

bool Storage::SaveToken(const std::string& tokenDigest, const std::string& openid, std::int64_t expiresAt,
                        std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) return Fail("storing a token", tx.Error());
    SqlStatement prune = m_db->Prepare("DELETE FROM oauth_tokens WHERE expires_at <= ?1");
    prune.Bind(1, now);
    // Unlike a code, a token digest stored before is replaced and takes the new openid and expiry.
    SqlStatement insert =
        m_db->Prepare("INSERT OR REPLACE INTO oauth_tokens (token_digest, openid, expires_at) VALUES (?1, ?2, ?3)");
    insert.Bind(1, tokenDigest).Bind(2, openid).Bind(3, expiresAt);
    if (!prune.Run()) return Fail("pruning tokens", prune.Error());
    if (!insert.Run()) return Fail("storing a token", insert.Error());
    return tx.Commit() || Fail("storing a token", tx.Error());
}

// Expired rows stay until the next SaveToken prunes them, so the query filters them itself.
// Unknown tokens, expired ones and failed reads give nullopt alike; just the failed read goes
// through Fail.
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

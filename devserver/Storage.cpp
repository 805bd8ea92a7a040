// The backend's users: reading one, and the guest and WeChat logins that make or bind them.
#include "devserver/StorageInternal.h"

#include "platform/core/Log.h"
#include "platform/store/SecureRandom.h"

namespace zp::devserver {

using detail::SetStatus;

namespace {

// Reads the columns by position, so the order of ZP_USER_COLUMNS and the indexes here must change
// together; a column inserted in the middle would shift every field after it. The row must be one
// on which Step has just returned Row.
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

} // namespace

// Always returns false, so that a caller can log and give up in one expression, as TouchLogin does
// with "Run() || Fail(...)".
bool Storage::Fail(const std::string& what, const std::string& why) {
    Log::Error("backend storage: " + what + " failed: " + why);
    return false;
}

// Has three outcomes that callers must tell apart: nullopt when SQLite failed (logged here), a
// record with id 0 when there is no such row, and otherwise the user. The connection is a
// parameter, so that FindUser can read through a pooled reader while the logins read through m_db,
// inside their open transaction.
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
// Takes no write lock, as it reads through a Reader.
std::optional<UserRecord> Storage::FindUser(std::int64_t id, std::int32_t appId, StoreStatus* status) {
    Reader reader(*this);
    std::optional<UserRecord> user = LoadUser(reader.Db(), id);
    if (!user) {
        SetStatus(status, StoreStatus::Failed);
        return std::nullopt;
    }
    // A user of another app is reported just like a missing one: with user 5 stored under app 1,
    // asking for 5 under app 2 gives NoSuchUser.
    if (user->id == 0 || user->appId != appId) {
        SetStatus(status, StoreStatus::NoSuchUser);
        return std::nullopt;
    }
    SetStatus(status, StoreStatus::Ok);
    return user;
}

// Uses m_db without locking, so the caller must hold m_mutex and have its transaction open.
// Returns the new row's id, or nullopt after logging.
std::optional<std::int64_t> Storage::InsertUser(std::int32_t appId, const LoginProfile& profile,
                                                const std::string& openid, const std::string& name, std::int64_t now) {
    // Unambiguous letters and digits: people read invite codes out to each other.
    std::optional<std::string> invite = SecureRandom::Text(8, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    if (!invite) {
        Fail("creating a user", "no secure random source for the invite code");
        return std::nullopt;
    }
    // ?9 is used three times, so a new user's creation, update and login times are all the same
    // `now`. The avatar is not among the columns; WeChatLogin fills it afterwards.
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
    // Belongs to the insert above only because the caller's lock keeps other inserts off this
    // connection.
    return m_db->LastInsertId();
}

// Needs the caller's lock and transaction, like InsertUser. An empty profile field means "not
// told" and keeps what is stored: with "DE" stored, an empty country leaves "DE", while "FR"
// replaces it.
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
    // Declared after the lock, so it is destroyed before the lock is released, on the early
    // returns too. Looking up and creating happen under both, so two logins at once from a new
    // device cannot both find nothing and each create a user.
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("a guest login", tx.Error());
        return std::nullopt;
    }
    // Several users can share a device; the latest login wins, and the higher id breaks a tie.
    // With users 3 and 7 both last seen at 100, user 7 is taken.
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
        // A guest has no openid, and the empty one stored here is what lets WeChatLogin bind this
        // user later.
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
    // Read back before the commit on the same connection, which sees its own changes, so the
    // result holds the row as stored, including fields the profile left empty.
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
                                                const std::string& avatarUrl, const LoginProfile& profile,
                                                std::int64_t now) {
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("a WeChat login", tx.Error());
        return std::nullopt;
    }
    LoginResult result;
    std::int64_t id = 0;

    // The openid is looked up before the device, so a known user is found from any device and a
    // guest already on that device is left unbound.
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
        // Only the device's latest user is considered. If that is user 5, bound to "a", a login
        // with "b" goes to the else branch and creates a user, leaving user 5 as it is; a device
        // without any user goes there too.
        if (device == SqlStatement::StepResult::Row && byDevice.Text(1).empty()) {
            id = byDevice.Int(0);
            // "openid = ''" again: a user's openid, once set, is never replaced.
            SqlStatement bind = m_db->Prepare("UPDATE users SET openid = ?2 WHERE id = ?1 AND openid = ''");
            bind.Bind(1, id).Bind(2, openid);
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
    // Runs for found, bound and new users alike. It fills only empty fields, so a name or avatar
    // the user already has survives later logins.
    SqlStatement fill = m_db->Prepare(
        "UPDATE users SET name = CASE WHEN name = '' THEN ?2 ELSE name END,"
        " avatar_url = CASE WHEN avatar_url = '' THEN ?3 ELSE avatar_url END WHERE id = ?1");
    fill.Bind(1, id).Bind(2, name).Bind(3, avatarUrl);
    if (!fill.Run()) {
        Fail("filling a WeChat user's profile", fill.Error());
        return std::nullopt;
    }
    // A user just created already carries this profile and `now` from InsertUser. For the others
    // this also moves the user to the current device.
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

} // namespace zp::devserver

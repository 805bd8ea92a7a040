// User updates: the balance and video count the game sends, skipped when nothing would
// change, and the group commit that lets updates arriving together share one transaction.
#include "devserver/StorageInternal.h"

#include <algorithm>

namespace zp::devserver {

using detail::SetStatus;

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

} // namespace zp::devserver

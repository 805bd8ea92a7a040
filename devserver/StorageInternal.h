// Private to the storage files (Storage*.cpp): the column lists and what several of them
// share, and the reading connection a read goes through. Nothing outside them includes it.
#pragma once

#include "devserver/Storage.h"

#include <memory>
#include <mutex>

#define ZP_USER_COLUMNS                                                                                       \
    "id, app_id, device_id, openid, name, avatar_url, invite_code, country, adid, app_version, coin, "        \
    "money_cents, rv_count, created_at, update_at, login_at"
#define ZP_WITHDRAWAL_COLUMNS \
    "id, user_id, app_id, wd_type, amount_cents, balance_after_cents, rv_count, status, created_at, updated_at"

namespace zp::devserver {
namespace detail {

inline void SetStatus(StoreStatus* out, StoreStatus status) {
    if (out) *out = status;
}

} // namespace detail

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
    // An idle reading connection, or a new one while the pool has room; none when no
    // reading connection can be opened (kept with the opening code, in StorageFile.cpp).
    std::unique_ptr<SqlDatabase> Take();

    Storage& m_storage;
    std::unique_ptr<SqlDatabase> m_db;
    std::unique_lock<std::mutex> m_writerLock;
};

} // namespace zp::devserver

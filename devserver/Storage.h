// The backend's SQLite storage: users, withdrawals, active days, the per-user key-value
// store and the authorisation codes and access tokens of the WeChat stand-in. Every call is
// safe from any thread; every value reaches SQLite as a bound parameter.
//
// One connection writes, under a lock, in short transactions; reads go through a small pool
// of reading connections (WAL lets them run beside the writer), so that requests that only
// read, or find that nothing would change, never wait for the write lock. Balance updates
// that arrive together share one commit. A rule that depends on stored state (the balance,
// earlier withdrawals, the number of keys) is judged inside the transaction that applies it.
// A database in memory has its one connection.
#pragma once

#include "platform/store/SqlDatabase.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zp::devserver {

// Money is kept in whole cents so that balances and tier amounts compare exactly.
struct UserRecord {
    std::int64_t id = 0;
    std::int32_t appId = 0;
    std::string deviceId;
    std::string openid;  // empty until bound to WeChat
    std::string name;
    std::string avatarUrl;
    std::string inviteCode;
    std::string country;
    std::string adid;
    std::string appVersion;
    std::int32_t coin = 0;
    std::int64_t moneyCents = 0;
    std::int32_t rvCount = 0;
    std::int64_t createdAt = 0;
    std::int64_t updateAt = 0;
    std::int64_t loginAt = 0;
};

struct WithdrawalRecord {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int32_t appId = 0;
    std::int32_t wdType = 0;
    std::int64_t amountCents = 0;
    std::int64_t balanceAfterCents = 0;
    std::int32_t rvCount = 0;
    std::int32_t status = 0;  // 1 being processed, 2 paid
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// What a login brings along besides the identity.
struct LoginProfile {
    std::string deviceId;
    std::string country;
    std::string adid;
    std::string appVersion;
};

struct LoginResult {
    UserRecord user;
    bool created = false;
};

enum class StoreStatus {
    Ok,
    NoSuchUser,  // no user with that id in that app
    Refused,     // the rule or check given with the call said no
    Failed,      // SQLite failed (logged)
};

// What a withdrawal check sees, inside the transaction that stores the withdrawal.
struct WithdrawalContext {
    const UserRecord& user;
    const std::vector<WithdrawalRecord>& previous;  // this user's, oldest first
    int activeDays = 0;
    std::int32_t wdType = 0;
    std::int64_t amountCents = 0;
};
// Empty text: allowed; otherwise why not.
using WithdrawalCheck = std::function<std::string(const WithdrawalContext&)>;

// What became of an authorisation code handed in for a token.
enum class CodeUse {
    Accepted,  // unused and in time: it is used now
    Unknown,   // never issued, or issued for another WeChat app
    Used,      // handed in before
    Expired,
    Failed,    // SQLite failed (logged)
};

struct WithdrawalResult {
    StoreStatus status = StoreStatus::Failed;
    std::string refusal;  // set when Refused
    WithdrawalRecord record;
};

class Storage {
public:
    // Opens or creates the database; empty path: in memory. A damaged file (not a database,
    // corrupt, or our tables laid out otherwise) is moved aside with its -wal/-shm files to
    // "<name>.damaged-<n>" (the first free n; `damagedKeptAs` tells where) and a fresh
    // database is started, logged. A file that holds a newer schema, or that cannot be
    // opened or written (rights, a missing disk), is an error and is left alone.
    static std::unique_ptr<Storage> Open(const std::filesystem::path& file, std::string* error,
                                         std::filesystem::path* damagedKeptAs = nullptr);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    std::optional<UserRecord> FindUser(std::int64_t id, std::int32_t appId, StoreStatus* status = nullptr);

    // The device's user (the one that logged in last from it), created with no money when
    // the device is new.
    std::optional<LoginResult> GuestLogin(std::int32_t appId, const LoginProfile& profile, std::int64_t now);
    // The openid's user. An openid without one takes over the device's user, unless that is
    // bound to another openid already (a user's openid never changes); otherwise a new user
    // is made. The user moves to the device it logs in from. `name` and `avatarUrl` fill the
    // user's when those are empty; what the user has is kept.
    std::optional<LoginResult> WeChatLogin(std::int32_t appId, const std::string& openid, const std::string& name,
                                           const std::string& avatarUrl, const LoginProfile& profile,
                                           std::int64_t now);

    // Sets the balance, raises the video count (never lowers it), and the version and name
    // when given. The user as stored afterwards. An update that changes nothing writes
    // nothing (and leaves update_at).
    std::optional<UserRecord> UpdateUser(std::int64_t id, std::int32_t appId, std::int64_t moneyCents,
                                         std::int32_t rvCount, const std::string& appVersion,
                                         const std::string& name, std::int64_t now, StoreStatus* status);

    // Stores a withdrawal of `amountCents` (status 1) and takes it off the balance, when the
    // balance covers it and `check` allows it; both are judged inside one transaction.
    WithdrawalResult RequestWithdrawal(std::int64_t userId, std::int32_t appId, std::int32_t wdType,
                                       std::int64_t amountCents, std::int64_t now, const WithdrawalCheck& check);
    // The user's withdrawals of one type (0: all), oldest first.
    std::optional<std::vector<WithdrawalRecord>> Withdrawals(std::int64_t userId, std::int32_t wdType);
    // Pays (status 2) every pending withdrawal made at least `delaySeconds` before `now`,
    // dated when it fell due; a negative delay pays every pending one, dated now. How many.
    int PayDue(std::int64_t now, std::int64_t delaySeconds);
    // Pays one pending withdrawal now; false when there is no pending one with that id.
    bool Pay(std::int64_t withdrawalId, std::int64_t now);

    // Records the date ("yyyyMMdd") once; the number of distinct dates afterwards.
    std::optional<int> AddActiveDay(std::int64_t userId, const std::string& date);
    std::optional<int> ActiveDays(std::int64_t userId);
    // Adds `count` active days to the user: the latest dates before `today` ("yyyyMMdd")
    // that are not recorded yet, so that today's own activity still counts. The number of
    // days afterwards; NoSuchUser when there is no user with that id. `count` within 1 and
    // kMaxGrantedDays.
    static constexpr int kMaxGrantedDays = 3650;
    std::optional<int> GrantActiveDays(std::int64_t userId, int count, const std::string& today, StoreStatus* status);
    // The backend's today for the calendar's `calendarDay` ("yyyyMMdd"): that day moved
    // forward by the days AdvanceDays has added, the same for every user of the file. The
    // activity path counts on this date.
    std::optional<std::string> Today(const std::string& calendarDay);
    // Moves the backend's today `days` forward (1 to kMaxGrantedDays, at most
    // kMaxDayOffset in all); the days it is ahead of the calendar afterwards.
    static constexpr int kMaxDayOffset = 36500;
    std::optional<int> AdvanceDays(int days);

    // Upserts every pair in one transaction. Refused when the user would end up with more
    // than `maxKeys` keys.
    StoreStatus PutData(std::int64_t userId, const std::vector<std::pair<std::string, std::string>>& pairs,
                        int maxKeys);
    // The pairs for the keys asked that exist, in the order asked.
    std::optional<std::vector<std::pair<std::string, std::string>>> GetData(std::int64_t userId,
                                                                            const std::vector<std::string>& keys);

    // Deletes the user with everything they own, when `deviceId` is their device (Refused
    // otherwise).
    StoreStatus DeleteUser(std::int64_t userId, std::int32_t appId, const std::string& deviceId);

    // Authorisation codes of the WeChat stand-in, kept as digests only: each names the
    // WeChat app it was issued for and the openid it stands for. Saving one drops those
    // expired. They live here rather than in memory, as the tokens do, so that a code is
    // taken once even by two backends on one file, and one issued just before the embedded
    // backend restarts with the game still works.
    bool SaveCode(const std::string& codeDigest, const std::string& wxAppId, const std::string& openid,
                  std::int64_t expiresAt, std::int64_t now);
    // Uses the code once: the first call in time for the same WeChat app accepts it (and
    // sets `openid`); every later one finds it used, even from another process on the file.
    CodeUse UseCode(const std::string& codeDigest, const std::string& wxAppId, std::int64_t now, std::string* openid);

    // Access tokens of the WeChat stand-in, kept as digests only.
    bool SaveToken(const std::string& tokenDigest, const std::string& openid, std::int64_t expiresAt,
                   std::int64_t now);
    // The openid the token was issued for, while it has not expired.
    std::optional<std::string> TokenOpenid(const std::string& tokenDigest, std::int64_t now);

private:
    class Reader;
    // One change of a group commit; false (logged) when it failed. A group with a failed
    // change is rolled back and made again without it, so a change may run more than once
    // and must set values rather than add to them.
    using Change = std::function<bool(SqlDatabase&)>;
    struct QueuedChange {
        const Change* change = nullptr;
        bool ok = false;    // set by whoever ran the group
        bool done = false;  // under m_groupMutex
    };
    // Runs `change` in one transaction with the changes queued meanwhile; true when it was
    // made and committed.
    bool WriteInGroup(const Change& change);
    void RunGroup(const std::vector<QueuedChange*>& group);

    // What an update may change of a user, as this storage last read or wrote it, so that an
    // update can tell at once that it will have to write. It only chooses the way: what is
    // written is decided against the stored row.
    struct SeenUser {
        std::int64_t moneyCents = 0;
        std::int32_t rvCount = 0;
        std::string appVersion;
        std::string name;
    };
    static constexpr std::size_t kMaxLastSeen = 4096;
    void NoteUser(const UserRecord& user);
    bool SurelyChanges(std::int64_t id, std::int64_t moneyCents, std::int32_t rvCount, const std::string& appVersion,
                       const std::string& name);

    explicit Storage(std::unique_ptr<SqlDatabase> db);
    std::optional<UserRecord> LoadUser(SqlDatabase& db, std::int64_t id);
    std::optional<std::vector<WithdrawalRecord>> LoadWithdrawals(SqlDatabase& db, std::int64_t userId,
                                                                 std::int32_t wdType);
    std::optional<int> CountDays(SqlDatabase& db, std::int64_t userId);
    std::optional<std::int64_t> InsertUser(std::int32_t appId, const LoginProfile& profile, const std::string& openid,
                                           const std::string& name, std::int64_t now);
    bool TouchLogin(std::int64_t id, const LoginProfile& profile, std::int64_t now);
    bool Fail(const std::string& what, const std::string& why);

    std::mutex m_mutex;  // the writing connection and its transactions
    std::unique_ptr<SqlDatabase> m_db;

    std::mutex m_lastSeenMutex;
    std::unordered_map<std::int64_t, SeenUser> m_lastSeen;  // by user id

    std::mutex m_groupMutex;
    std::condition_variable m_groupDone;
    std::vector<QueuedChange*> m_queuedChanges;
    bool m_groupRunning = false;

    // Idle reading connections of a database file; Reader takes one or opens another.
    std::mutex m_readersMutex;
    std::condition_variable m_readerFreed;
    std::vector<std::unique_ptr<SqlDatabase>> m_idleReaders;
    int m_readersOpen = 0;
    bool m_readersFailed = false;  // none could be opened: reads share the writing one
};

} // namespace zp::devserver

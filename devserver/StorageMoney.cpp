// Money and days: withdrawals (stored, listed, paid when due) and the days a user was active.
#include "devserver/StorageInternal.h"

#include <chrono>
#include <cstdio>

namespace zp::devserver {

using detail::SetStatus;

namespace {

// "yyyyMMdd" and back; nothing for a text that is not a real date.
std::optional<std::chrono::sys_days> ParseDay(const std::string& text) {
    // Exactly eight digits, so that std::stoi below meets no sign, space or empty part and cannot
    // throw.
    if (text.size() != 8) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year(std::stoi(text.substr(0, 4))),
                                          std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(4, 2)))),
                                          std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(6, 2))))};
    // Digits alone do not make a date: 20230229 has the right shape and is turned away here.
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days(day);
}

// Zero padding keeps this the exact reverse of ParseDay for four-digit years, which matters
// because active_days compares days as text. The day before 20240301 comes out as 20240229.
std::string DayText(std::chrono::sys_days days) {
    const std::chrono::year_month_day day{days};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

// The column numbers follow the order of ZP_WITHDRAWAL_COLUMNS; a change to that list must be made
// here as well.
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

} // namespace

// The caller supplies the connection, so this works through a Reader as well as inside a running
// write transaction. A wdType of 0 selects all types, and ordering by id puts the oldest first.
std::optional<std::vector<WithdrawalRecord>> Storage::LoadWithdrawals(SqlDatabase& db, std::int64_t userId,
                                                                      std::int32_t wdType) {
    SqlStatement select = db.Prepare("SELECT " ZP_WITHDRAWAL_COLUMNS
                                        " FROM withdrawals WHERE user_id = ?1 AND (?2 = 0 OR wd_type = ?2) ORDER BY id");
    select.Bind(1, userId).Bind(2, wdType);
    std::vector<WithdrawalRecord> records;
    while (true) {
        const auto step = select.Step();
        if (step == SqlStatement::StepResult::Done) return records;
        // An error part way drops the rows read so far: the caller gets the full list or nullopt.
        if (step == SqlStatement::StepResult::Error) break;
        records.push_back(ReadWithdrawal(select));
    }
    Fail("reading withdrawals", select.Error());
    return std::nullopt;
}

std::optional<int> Storage::CountDays(SqlDatabase& db, std::int64_t userId) {
    SqlStatement count = db.Prepare("SELECT count(*) FROM active_days WHERE user_id = ?1");
    count.Bind(1, userId);
    // count(*) yields a row even when nothing matches, so a user without days gives 0 and anything
    // but a row is a failure.
    if (count.Step() != SqlStatement::StepResult::Row) {
        Fail("counting active days", count.Error());
        return std::nullopt;
    }
    return static_cast<int>(count.Int(0));
}

// One transaction covers loading the user, the checks, the new row and the debit, so the balance
// checked is the balance debited and neither write stands without the other.
WithdrawalResult Storage::RequestWithdrawal(std::int64_t userId, std::int32_t appId, std::int32_t wdType,
                                            std::int64_t amountCents, std::int64_t now, const WithdrawalCheck& check) {
    std::lock_guard lock(m_mutex);
    // The failure returns below set no status and rely on the one a fresh WithdrawalResult
    // carries.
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

    // The full balance may be withdrawn: with 500 cents, 500 passes and 501 is refused.
    if (amountCents > user->moneyCents) {
        result.status = StoreStatus::Refused;
        result.refusal = "the balance does not cover the amount";
        return result;
    }
    // The check is optional, and an empty string from it means consent. It runs with m_mutex held,
    // so it must not call back into Storage methods that lock it.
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
    // With 1200 cents and a request for 500, the same 700 goes into the withdrawal row and the
    // user's row.
    record.balanceAfterCents = user->moneyCents - amountCents;
    record.rvCount = user->rvCount;
    // 1 is waiting, 2 is paid. The INSERT below writes its 1 as a literal, so the two must change
    // together.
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
    // Must be read before another insert runs on this connection and replaces it.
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
    // The record can be filled in on a failed return too, so callers must go by the status, which
    // turns Ok after the commit.
    result.status = StoreStatus::Ok;
    return result;
}

std::optional<std::vector<WithdrawalRecord>> Storage::Withdrawals(std::int64_t userId, std::int32_t wdType) {
    Reader reader(*this);
    return LoadWithdrawals(reader.Db(), userId, wdType);
}

// Marks waiting withdrawals as paid once delaySeconds have passed since they were made; a negative
// delay pays them all at once. Returns how many were paid, and 0 on failure too.
int Storage::PayDue(std::int64_t now, std::int64_t delaySeconds) {
    // Every history request asks; most find nothing due and need not write.
    {
        Reader reader(*this);
        // With now 1000 and a delay of 60, a withdrawal made at 940 is due and one made at 941 is
        // not.
        SqlStatement due = reader.Db().Prepare(
            "SELECT EXISTS (SELECT 1 FROM withdrawals WHERE status = 1 AND (?2 < 0 OR created_at <= ?1 - ?2))");
        due.Bind(1, now).Bind(2, delaySeconds);
        if (due.Step() != SqlStatement::StepResult::Row) {
            Fail("looking for due withdrawals", due.Error());
            return 0;
        }
        if (due.Int(0) == 0) return 0;
    }
    // The reader's block has ended, since it may have held m_mutex. The update repeats the
    // conditions because another call may have paid in between.
    std::lock_guard lock(m_mutex);
    // With a delay, updated_at becomes the moment the withdrawal fell due, not the time of this
    // call: made at 900 with a delay of 60, it shows 960 even when now is 1000.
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
    // True just when this call moved the withdrawal from 1 to 2. An unknown id or one paid already
    // changes no row and gives false, as a failure does.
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
    // Another call may have stored the day since the read above; OR IGNORE then makes this a no-op
    // instead of an error, and the count below still includes the day.
    SqlStatement insert = m_db->Prepare("INSERT OR IGNORE INTO active_days (user_id, day) VALUES (?1, ?2)");
    insert.Bind(1, userId).Bind(2, date);
    if (!insert.Run()) {
        Fail("recording an active day", insert.Error());
        return std::nullopt;
    }
    return CountDays(*m_db, userId);
}

std::optional<int> Storage::GrantActiveDays(std::int64_t userId, int count, const std::string& today,
                                            StoreStatus* status) {
    // Set first so that the early returns need not repeat it; the paths for a missing user and for
    // success overwrite it.
    SetStatus(status, StoreStatus::Failed);
    std::optional<std::chrono::sys_days> day = ParseDay(today);
    if (!day || count < 1 || count > kMaxGrantedDays) {
        Fail("granting active days",
             "the day '" + today + "' or the count " + std::to_string(count) + " is not usable");
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("granting active days", tx.Error());
        return std::nullopt;
    }
    std::optional<UserRecord> user = LoadUser(*m_db, userId);
    if (!user) return std::nullopt;
    if (user->id == 0) {
        SetStatus(status, StoreStatus::NoSuchUser);
        return std::nullopt;
    }
    // Every step back either adds a day or passes one recorded already, so this ends after
    // at most `count` plus the recorded days.
    for (int added = 0; added < count;) {
        *day -= std::chrono::days(1);
        // The walk starts at yesterday and leaves today itself unrecorded. With today 20240302,
        // count 2 and 20240301 recorded already, that day is passed over and 20240229 and 20240228
        // are added.
        SqlStatement insert = m_db->Prepare("INSERT OR IGNORE INTO active_days (user_id, day) VALUES (?1, ?2)");
        insert.Bind(1, userId).Bind(2, DayText(*day));
        if (!insert.Run()) {
            Fail("granting active days", insert.Error());
            return std::nullopt;
        }
        // 1 for a new day, 0 for one that OR IGNORE skipped.
        added += m_db->Changes();
    }
    std::optional<int> days = CountDays(*m_db, userId);
    if (!days) return std::nullopt;
    if (!tx.Commit()) {
        Fail("granting active days", tx.Error());
        return std::nullopt;
    }
    SetStatus(status, StoreStatus::Ok);
    return days;
}

std::optional<std::string> Storage::Today(const std::string& calendarDay) {
    std::optional<std::chrono::sys_days> day = ParseDay(calendarDay);
    if (!day) {
        Fail("reading the backend's day", "'" + calendarDay + "' is not a date");
        return std::nullopt;
    }
    Reader reader(*this);
    // Without a row no move has been stored, and the calendar day comes back as it is. With an
    // offset of 2, 20240228 becomes 20240301.
    SqlStatement select = reader.Db().Prepare("SELECT day_offset FROM backend_clock WHERE id = 1");
    const auto step = select.Step();
    if (step == SqlStatement::StepResult::Error) {
        Fail("reading the backend's day", select.Error());
        return std::nullopt;
    }
    // Counted on the calendar rather than in seconds, so that a change of summer time
    // cannot make two moved days one.
    if (step == SqlStatement::StepResult::Row) *day += std::chrono::days(select.Int(0));
    return DayText(*day);
}

std::optional<int> Storage::AdvanceDays(int days) {
    if (days < 1 || days > kMaxGrantedDays) {
        Fail("moving the backend's day", "cannot move it by " + std::to_string(days) + " days");
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    SqlTransaction tx(*m_db);
    if (!tx.Active()) {
        Fail("moving the backend's day", tx.Error());
        return std::nullopt;
    }
    // The first move inserts the row and later ones add to it: 3 days stored and 2 more make 5.
    SqlStatement upsert = m_db->Prepare(
        "INSERT INTO backend_clock (id, day_offset) VALUES (1, ?1)"
        " ON CONFLICT (id) DO UPDATE SET day_offset = day_offset + excluded.day_offset");
    upsert.Bind(1, days);
    SqlStatement select = m_db->Prepare("SELECT day_offset FROM backend_clock WHERE id = 1");
    if (!upsert.Run()) {
        Fail("moving the backend's day", upsert.Error());
        return std::nullopt;
    }
    if (select.Step() != SqlStatement::StepResult::Row) {
        Fail("moving the backend's day", select.Error());
        return std::nullopt;
    }
    const std::int64_t offset = select.Int(0);
    // The limit holds for the sum of the moves, not for one move, so it is tested after the
    // addition and before the commit.
    if (offset > kMaxDayOffset) {
        Fail("moving the backend's day", "it would be more than " + std::to_string(kMaxDayOffset) + " days ahead");
        return std::nullopt;  // rolled back
    }
    if (!tx.Commit()) {
        Fail("moving the backend's day", tx.Error());
        return std::nullopt;
    }
    // The total offset from the calendar, not the days just added.
    return static_cast<int>(offset);
}

std::optional<int> Storage::ActiveDays(std::int64_t userId) {
    Reader reader(*this);
    return CountDays(reader.Db(), userId);
}

} // namespace zp::devserver

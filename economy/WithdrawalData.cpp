/*
 * Moves withdrawal state between the local preference store, static fields that live for one run,
 * and the backend's key-value store behind RemoteValues. Counters and user fields are read and
 * written in place, while backend records are fetched asynchronously, merged or compared in a
 * callback and then written back. Reading today's red-packet count is also what sets off the
 * active-day report, and ActivityReportInFlight keeps a second one from starting meanwhile. The
 * backend part of an operation is skipped while RemoteValues::Current() is null.
 */
#include "economy/WithdrawalData.h"

#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "device/Tools.h"
#include "economy/ProgressRewardManager.h"
#include "economy/RemoteValues.h"
#include "economy/WithdrawalTiers.h"
#include "platform/json/JsonRecord.h"
#include "platform/store/PlayerPrefs.h"
#include "shell/base/ThreadManager.h"
#include "state/DataManager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>

namespace {

using zp::PlayerPrefs;

// A key never stored counts as 0, so the first call stores 1. The count stays at the int maximum,
// because adding one there would be signed overflow.
void AddOne(const char* key) {
    const int count = PlayerPrefs::GetInt(key, 0);
    PlayerPrefs::SetInt(key, count == std::numeric_limits<int>::max() ? count : count + 1);
}

// Today's server date as the progress records and the daily red packets compare it.
std::string ServerDay() {
    // Both branches use the same pattern, since the result is compared as text with stored days.
    if (const Tools* tools = Tools::Instance()) return tools->getFormatServerDate("yyyyMMdd");
    return TimeUtils::Format(TimeUtils::Now(), "yyyyMMdd");
}

// Today's red packets: the stored count when it is of today, else none.
int RedsOfToday() {
    // A stale count stays in the store and is merely ignored: 7 packets stored yesterday read as 0
    // today, and the next AddContinuityRed overwrites them with 1.
    if (PlayerPrefs::GetString(WithdrawalData::CONTINUITY_RED_DAY) != ServerDay()) return 0;
    return PlayerPrefs::GetInt(WithdrawalData::CONTINUITY_RED, 0);
}

// Day and count are written together, because RedsOfToday accepts a count only by the day stored
// beside it.
void SetRedsOfToday(int num) {
    PlayerPrefs::SetString(WithdrawalData::CONTINUITY_RED_DAY, ServerDay());
    PlayerPrefs::SetInt(WithdrawalData::CONTINUITY_RED, num);
}

// Sends the active-day report unless one is on its way. The report ends when its answer comes
// or when its call is dropped unrun (the backend client went); only the report on its way can
// end it, whichever copy of the call goes last.
void ReportActiveDay() {
    if (WithdrawalData::ActivityReportInFlight) return;
    RemoteValues* remote = RemoteValues::Current();
    if (!remote) return;
    static unsigned lastReport = 0;
    // Numbers each report, so that a late ending can be told from that of the newest one.
    const unsigned report = ++lastReport;
    // Ties the end of a report to an object's lifetime. Copies of the callback share one Ending,
    // whose destructor runs when the last copy is gone. Copying the Ending itself is barred, as a
    // copy's destructor would clear the flag too early.
    struct Ending {
        explicit Ending(unsigned r) : report(r) {}
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;
        unsigned report;
        void End() const {
            // Example: report 1 is answered and report 2 starts. When the last copy of call 1 is
            // destroyed later, 1 no longer equals 2 and the flag of report 2 stays up.
            if (report == lastReport) WithdrawalData::ActivityReportInFlight = false;
        }
        ~Ending() { End(); }
    };
    // Raised before the call, so that an answer arriving during the call itself is not
    // overwritten.
    WithdrawalData::ActivityReportInFlight = true;
    auto ending = std::make_shared<Ending>(report);
    // The answer's bool is ignored: a failed report also lowers the flag, and a later read can try
    // again.
    remote->ReportActiveDay([ending](bool) { ending->End(); });
}

} // namespace

WithdrawalData::Events& WithdrawalData::events() {
    // Built on first use, so subscribing does not depend on the order in which static objects are
    // initialised.
    static Events events;
    return events;
}

float WithdrawalData::GetUserMoney() { return DataManager::getCurrentMoney(); }
void WithdrawalData::ModifyMoney(float money) { PlayerPrefs::SetFloat(UESR_MONEY, money); }
void WithdrawalData::SetUserMoney(float money) {
    // Only the time stamp needs the backend; the local balance is set either way.
    if (RemoteValues* remote = RemoteValues::Current()) {
        remote->SetKeyValue(KEY_USER_DAY, DataManager::currentDateTimeText(), nullptr);
    }
    DataManager::setCurrentMoney(money);
}

std::string WithdrawalData::GerDevicId() {
    const auto& source = events().deviceIdSource;
    // Calling an unset std::function would throw, so an unset source gives an empty id.
    return source ? source() : std::string();
}

int WithdrawalData::GetVersion() {
    const std::string code = AndroidSend::getNative("Code");
    int version = 0;
    auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), version);
    // The whole text must be a number that fits an int: "123" gives 123, while "12a", an empty
    // text or an overflowing one gives 0.
    return ec == std::errc{} && ptr == code.data() + code.size() ? version : 0;
}

namespace {

// Starts from the configured record and takes over today's saved tasks, so tasks no longer
// configured disappear and new ones keep their configured state.
void FinishProgressMerge(ProgressTaskInfo c, const std::optional<std::string>& stored) {
    if (stored && !stored->empty()) {
        ProgressTaskInfo saved;
        if (zp::json::Result parsed = zp::json::FromJsonText(*stored, saved); !parsed) {
            // A damaged stored record is dropped like yesterday's: the configured one stands.
            LogUtil::Error("http>>>res>>>error", "the stored progress record does not parse: " + parsed.error);
        } else if (saved.date != ServerDay()) {
            // A record of another day resets the maximum level to the configured one. This has to
            // come before c.level is overwritten from DataManager below.
            DataManager::setmaxlevel(c.level);
        } else {
            for (TaskInfo& task : c.tixiandang) {
                auto same = std::find_if(saved.tixiandang.begin(), saved.tixiandang.end(),
                                         [&](const TaskInfo& s) { return s.task == task.task; });
                if (same != saved.tixiandang.end()) task = *same;
            }
        }
    }
    c.date = ServerDay();
    c.level = DataManager::maxlevel();
    // Serialised before the move on the next line, which would leave c without its tasks.
    WithdrawalData::setProgressTask(c);
    ProgressRewardManager::tixiandang = std::move(c);
}

} // namespace

void WithdrawalData::getProgressTask(ProgressTaskInfo c) {
    RemoteValues* remote = RemoteValues::Current();
    if (!remote) return;
    // Returns before the merge has run. The record is moved into the callback, which outlives this
    // call.
    remote->GetKeyValue(KEY_PROGRESS_TASK, [c = std::move(c)](std::optional<std::string> stored) {
        FinishProgressMerge(c, stored);
    });
}

void WithdrawalData::setProgressTask(const ProgressTaskInfo& c) {
    if (RemoteValues* remote = RemoteValues::Current()) {
        remote->SetKeyValue(KEY_PROGRESS_TASK, zp::json::ToJsonText(c), remote->CountAsStartUpAnswer());
    }
}

void WithdrawalData::getWithdrawStatus(const std::vector<Amount>& list) {
    RemoteValues* remote = RemoteValues::Current();
    if (!remote) return;
    // The callback holds its own copy of the list, because the caller's may be gone when the
    // answer comes.
    remote->GetKeyValue(KEY_WITHDRAW_SUCCESS_STATUS, [list](std::optional<std::string> stored) {
        WithdrawInfo reported;
        if (stored && !stored->empty()) {
            if (zp::json::Result parsed = zp::json::FromJsonText(*stored, reported); !parsed) {
                LogUtil::Error("http>>>res>>>error", "the stored withdrawal amounts do not parse: " + parsed.error);
                // A failed parse may leave the record half filled. Cleared, it counts as nothing
                // reported, so every amount in the list raises the event.
                reported = {};
            }
        }
        for (const Amount& amount : list) {
            // Amounts are told apart by value alone: with 0.3 stored, a list of 0.3 and 100 raises
            // the event for 100 only.
            const bool known = std::any_of(reported.cash_amount.begin(), reported.cash_amount.end(),
                                           [&](const Amount& a) { return a.value == amount.value; });
            if (known) continue;
            events().withdrawalPaid.Invoke(amount);
        }
        setWithdrawStatus(list);
    });
}

void WithdrawalData::setWithdrawStatus(const std::vector<Amount>& list) {
    if (RemoteValues* remote = RemoteValues::Current()) {
        remote->SetKeyValue(KEY_WITHDRAW_SUCCESS_STATUS, zp::json::ToJsonText(WithdrawInfo{list}), nullptr);
    }
}

int WithdrawalData::GetUserId() { return PlayerPrefs::GetInt(USER_ID, 0); }
void WithdrawalData::SetUserID(int id) { PlayerPrefs::SetInt(USER_ID, id); }
std::string WithdrawalData::GetUserName() { return PlayerPrefs::GetString(USER_NAME); }
void WithdrawalData::SetUserName(const std::string& name) { PlayerPrefs::SetString(USER_NAME, name); }
std::string WithdrawalData::GetUserImage() { return PlayerPrefs::GetString(USER_IMAGE); }
void WithdrawalData::SetUserImage(const std::string& url) { PlayerPrefs::SetString(USER_IMAGE, url); }
std::string WithdrawalData::GetwxOpenid() { return PlayerPrefs::GetString(WXOPENID); }
void WithdrawalData::SetwxOpenid(const std::string& openid) { PlayerPrefs::SetString(WXOPENID, openid); }

// The default of 1 is not written back, so Set03RvNum can still store the real quota after a read.
int WithdrawalData::Get03RvNum() { return PlayerPrefs::GetInt(USER_03_RV_NUM, 1); }
void WithdrawalData::Set03RvNum(int num) {
    // The first video ever shown fixes the quota for good.
    if (PlayerPrefs::HasKey(USER_03_RV_NUM)) return;
    PlayerPrefs::SetInt(USER_03_RV_NUM, num);
}

int WithdrawalData::GetLookRvNumber() { return PlayerPrefs::GetInt(LOOKRV_NUMBER, 0); }
void WithdrawalData::AddLookRvNumber() {
    AddOne(LOOKRV_NUMBER);
    // Captured by value, so a notification that runs later still carries the count of its own
    // video.
    const int count = GetLookRvNumber();
    // The count may come from an ad callback; the board is only touched on the frame loop.
    auto notify = [count] { events().lookRvNumberAdded.Invoke(count); };
    if (ThreadManager* threads = ThreadManager::Instance()) threads->runOnMainThread(notify);
    else notify();
}

int WithdrawalData::GetContinuityRed() {
    const int count = RedsOfToday();
    // A day is active once its own red packets reach the next tier's quota; without a tier
    // table entry (not received yet, ladder done) there is no quota to reach.
    const int quota = WithdrawalTiers::RedsForPlayerNext();
    // The first test drops the -1 for a missing entry, which any count would reach. With a quota
    // of 5, counts 0 to 4 report nothing, while a read at 5 or more reports again whenever no
    // report is in flight.
    if (quota >= 0 && count >= quota) ReportActiveDay();
    return count;
}
void WithdrawalData::AddContinuityRed() {
    // AddOne would not do here, as it would carry yesterday's count into today.
    const int count = RedsOfToday();
    SetRedsOfToday(count == std::numeric_limits<int>::max() ? count : count + 1);
}
void WithdrawalData::SetContinuityRed(int num) { SetRedsOfToday(num); }
void WithdrawalData::EmptyRed() { SetRedsOfToday(0); }
int WithdrawalData::GetAllRed() { return PlayerPrefs::GetInt(CONTINUITY_All_RED, 0); }
void WithdrawalData::AddAllRed() { AddOne(CONTINUITY_All_RED); }

int WithdrawalData::GetContinuityDay() { return ActivityDayNumber; }
void WithdrawalData::SetContinuityDay(int day) { PlayerPrefs::SetInt(CONTINUITY_DAY, day); }
int WithdrawalData::GetMinContinuityDay() { return PlayerPrefs::GetInt(CONTINUITY_DAY_MIN, 0); }
void WithdrawalData::SetMinContinuityDay(int day) { PlayerPrefs::SetInt(CONTINUITY_DAY_MIN, day); }
void WithdrawalData::AddMinContinuityDay() { AddOne(CONTINUITY_DAY_MIN); }
int WithdrawalData::GetContinuityDay_min_red() { return PlayerPrefs::GetInt(CONTINUITY_DAY_MIN_RED, 0); }
void WithdrawalData::SetContinuityDay_min_red(int num) { PlayerPrefs::SetInt(CONTINUITY_DAY_MIN_RED, num); }
void WithdrawalData::AddContinuityDay_min_red() { AddOne(CONTINUITY_DAY_MIN_RED); }

void WithdrawalData::setConfigEveryTask(const std::string& text) { PlayerPrefs::SetString(KEY_CONFIG_EVERY_TASK, text); }
std::string WithdrawalData::getConfigEveryTask() { return PlayerPrefs::GetString(KEY_CONFIG_EVERY_TASK); }

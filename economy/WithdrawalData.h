// The withdrawal-related state: preference-store counters and user fields (static
// operations), and what the backend last told this run (active days, tier withdrawals,
// tier table, openid). The component of the start scene registers itself as the instance.
#pragma once

#include "backend/BackendRecords.h"
#include "backend/TaskRecords.h"
#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class WithdrawalData : public SingletonGetMono<WithdrawalData> {
public:
    // --- what the parts above the economy hear and give ---
    // The analytics facade and the board sit above the economy: they are reached through
    // these (subscribed in game/GameLinks.cpp and by the board's hub), the backend's
    // key-value store through RemoteValues.
    struct Events {
        // Where GerDevicId takes the device id from (the analytics service's).
        std::function<std::string()> deviceIdSource;
        // getWithdrawStatus: a paid amount that was not reported before.
        GameEvent<const Amount&> withdrawalPaid;
        // AddLookRvNumber: the new count, on the frame loop.
        GameEvent<int> lookRvNumberAdded;
        // Whether the 0.3 yuan tier is offered (the board's lesstixian); the ladder starts at
        // 0 then, else at 0.3. Unset: not offered.
        std::function<bool()> smallTierOffered;
    };
    static Events& events();

    // --- preference keys ---
    static constexpr const char* UESR_MONEY = "uesr_money";
    static constexpr const char* LOOKRV_NUMBER = "lookrv_number";
    static constexpr const char* CONTINUITY_DAY = "continuity_day";
    static constexpr const char* CONTINUITY_RED = "continuity_red";
    // The server day ("yyyyMMdd") the count under "continuity_red" belongs to; a count of
    // another day (or of none: stored before the day was kept) is no red packet of today.
    static constexpr const char* CONTINUITY_RED_DAY = "continuity_red_day";
    static constexpr const char* CONTINUITY_All_RED = "continuity_all_red";
    static constexpr const char* CONTINUITY_DAY_MIN = "continuity_day_min";
    static constexpr const char* CONTINUITY_DAY_MIN_RED = "continuity_day_min_red";
    static constexpr const char* USER_ID = "user_id";
    static constexpr const char* USER_NAME = "user_name";
    static constexpr const char* USER_IMAGE = "user_image";
    static constexpr const char* USER_03_RV_NUM = "user_03_rv_num";
    static constexpr const char* WXOPENID = "mwxopenid";
    static constexpr const char* KEY_CONFIG_EVERY_TASK = "key_config_every_task";

    // --- keys of the backend's per-user key-value store ---
    static constexpr const char* KEY_USER_DAY = "key_user_day";
    static constexpr const char* KEY_PROGRESS_TASK = "key_progress_task";
    static constexpr const char* KEY_WITHDRAW_SUCCESS_STATUS = "key_withdraw_success_staus";

    // --- what the backend told this run (not persisted) ---
    // Active days as last returned by the backend.
    static inline int ActivityDayNumber = 0;
    // Tier withdrawals that succeeded (status 2) or are being processed (status 1).
    static inline std::vector<WithDrawResponseData> BigmySuccessAndIn;
    // Tier table by the tier amount with one decimal ("0.3", "100.0", ...).
    static inline std::map<std::string, Withdrawal> myConfigTask;
    // WeChat openid from the last login answer: empty while WeChat is not bound, none before
    // any answer came (the withdraw screens then do not start a binding).
    static inline std::optional<std::string> openId;
    // The newbie-task configuration as received (nothing reads it).
    static inline EveryTask myTaskday;
    // An active-day report is on its way to the backend (at most one is).
    static inline bool ActivityReportInFlight = false;

    // --- balance ---
    // The player's balance (the local player state's, two decimals).
    static float GetUserMoney();
    // After a tier withdrawal: the balance left, under "uesr_money" (nothing reads it).
    static void ModifyMoney(float money);
    // At login: the backend's balance becomes the local one, as it is (no rounding, no
    // notification).
    static void SetUserMoney(float money);

    // --- user ---
    static int GetUserId();
    static void SetUserID(int id);
    static std::string GetUserName();
    static void SetUserName(const std::string& name);
    static std::string GetUserImage();
    static void SetUserImage(const std::string& url);
    static std::string GetwxOpenid();
    static void SetwxOpenid(const std::string& openid);

    // --- the 0.3 yuan withdrawal ---
    // Rewarded videos it needs; 1 until the first video fixes it.
    static int Get03RvNum();
    // Stores the quota only when none was ever stored.
    static void Set03RvNum(int num);
    static int GetLookRvNumber();
    // One more rewarded video watched to the end; the board's withdraw hand hears the new
    // count (lookRvNumberAdded, which the board's hub turns into its ShowHandeImg).
    static void AddLookRvNumber();

    // --- red packets and active days ---
    // Today's red packets opened with a video (0 on a new server day). When they reach the
    // quota of the player's next tier, the read also reports today as an active day to the
    // backend (RemoteValues::ReportActiveDay), unless a report is still on its way; the
    // backend's answer becomes ActivityDayNumber.
    static int GetContinuityRed();
    // One more red packet today (the first of a new day starts the count at 1).
    static void AddContinuityRed();
    // Sets today's count.
    static void SetContinuityRed(int num);
    static void EmptyRed();
    static int GetAllRed();
    static void AddAllRed();
    // The active-day count of the backend (ActivityDayNumber).
    static int GetContinuityDay();
    static void SetContinuityDay(int day);
    static int GetMinContinuityDay();
    static void SetMinContinuityDay(int day);
    static void AddMinContinuityDay();
    static int GetContinuityDay_min_red();
    static void SetContinuityDay_min_red(int num);
    static void AddContinuityDay_min_red();

    // --- identity ---
    // The device's unique identifier (the analytics service's device id, kept with the data).
    static std::string GerDevicId();
    // The app's version code as the native layer reports it.
    static int GetVersion();

    // --- records kept in the backend's key-value store ---
    // The daily merge of the configured progress-task record `c` with the stored one; the
    // result is stored and becomes ProgressRewardManager's record.
    static void getProgressTask(ProgressTaskInfo c);
    // Stores the record; the readiness counter rises when the backend confirms.
    static void setProgressTask(const ProgressTaskInfo& c);
    // Reports the paid amounts of `list` not reported before, then stores `list` as reported.
    static void getWithdrawStatus(const std::vector<Amount>& list);
    static void setWithdrawStatus(const std::vector<Amount>& list);

    // The newbie-task configuration text as the backend sent it.
    static void setConfigEveryTask(const std::string& text);
    static std::string getConfigEveryTask();
};

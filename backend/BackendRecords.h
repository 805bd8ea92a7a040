// The records the backend client sends and receives: request bodies, answer payloads and the
// configuration records carried inside the answers' "value" texts. JSON keys are the field
// names, in this order; answers leave missing keys at their defaults.
#pragma once

#include "backend/ConfigInfo.h"
#include "backend/TaskRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// --- answers ---

struct Servertime {
    std::int32_t servertime = 0;  // Unix seconds

    // The member goes to the visitor by reference, so one Fields can serve both a visitor that
    // reads it and one that fills it. The key is a separate text: renaming a member does not
    // rename its key, and a new member stays out of the JSON until it gets a line here.
    template <class V>
    void Fields(V& v) { v("servertime", servertime); }
};

struct LoginModel {
    // JSON names are case-sensitive, so this key has to stay in capitals, unlike its neighbours.
    std::int32_t ID = 0;
    std::int32_t created_at = 0;
    std::int32_t update_at = 0;
    std::int32_t login_at = 0;
    std::string name;
    std::string avatar_url;
    std::string invite_code;
    std::string device_id;
    std::string thirdparty_token;
    std::string openid;
    std::string country;
    std::string adid;
    std::int32_t app_id = 0;
    std::string app_version;
    std::int32_t coin = 0;
    // A double here but a float in UpdateUser, so an amount copied from this record into that one
    // can lose digits.
    double money = 0;
    std::int32_t rv_count = 0;
    std::int32_t is_register = 0;

    template <class V>
    void Fields(V& v) {
        v("ID", ID);
        v("created_at", created_at);
        v("update_at", update_at);
        v("login_at", login_at);
        v("name", name);
        v("avatar_url", avatar_url);
        v("invite_code", invite_code);
        v("device_id", device_id);
        v("thirdparty_token", thirdparty_token);
        v("openid", openid);
        v("country", country);
        v("adid", adid);
        v("app_id", app_id);
        v("app_version", app_version);
        v("coin", coin);
        v("money", money);
        v("rv_count", rv_count);
        v("is_register", is_register);
    }
};

// The remote switches of the "xiaoetixian" record.
struct ProgressInfo {
    // A switch missing from the record stays 0, which cannot be told from one sent as 0.
    std::int32_t LuckRed = 0;
    std::int32_t PictureInsertOpen = 0;
    std::int32_t PictureInsertRedX = 0;
    std::int32_t FloatRedFind = 0;
    std::int32_t ProcessRedOpen = 0;

    template <class V>
    void Fields(V& v) {
        v("LuckRed", LuckRed);
        v("PictureInsertOpen", PictureInsertOpen);
        v("PictureInsertRedX", PictureInsertRedX);
        v("FloatRedFind", FloatRedFind);
        v("ProcessRedOpen", ProcessRedOpen);
    }
};

// The wrapper of a configuration record: "value" is the record's own JSON text (of this same
// shape for "config", "xiaoetixian" and "tixiandang"); `data` the record itself.
template <class T>
struct ConfigWrapper {
    std::string key;
    std::string app_ver;
    // JSON carried inside a JSON string: reading the outer record only fills this text, and the
    // text has to be parsed as a document of its own to reach the record inside it.
    std::string value;
    // T needs a default state, which is what remains here when the JSON has no "data".
    T data{};

    template <class V>
    void Fields(V& v) {
        v("key", key);
        v("app_ver", app_ver);
        v("value", value);
        v("data", data);
    }
};

using ConfigDataInfo = ConfigWrapper<ConfigInfo>;
using ProgressDataInfo = ConfigWrapper<ProgressInfo>;
using ProgressTaskDataInfo = ConfigWrapper<ProgressTaskInfo>;

struct AppConfigDataInfo {
    // The list sits one level down, under "tixian" inside "data". A missing list and an empty one
    // both end as an empty vector.
    std::vector<Withdrawal> tixian;

    template <class V>
    void Fields(V& v) { v("tixian", tixian); }
};

using AppConfigInfo = ConfigWrapper<AppConfigDataInfo>;

// The "update" and "daytask" answers: `value` is the UpdateConfig or EveryTask text.
struct ConfigModel {
    // Unlike ConfigWrapper there is no `data` member beside it, so the typed record exists only
    // once this text has been parsed separately.
    std::string value;
    std::int32_t withdraw_daycap = 0;
    std::string withdraw_config;

    template <class V>
    void Fields(V& v) {
        v("value", value);
        v("withdraw_daycap", withdraw_daycap);
        v("withdraw_config", withdraw_config);
    }
};

// WeChat's answer to the authorisation-code exchange.
struct WxModel {
    // WeChat sends an error code and message when the exchange fails and leaves them out when it
    // works. A good answer therefore keeps the default 0, and a failed one leaves the token texts
    // empty.
    std::int32_t errcode = 0;
    std::string errmsg;
    std::string access_token;
    std::string refresh_token;
    std::string openid;
    std::string scope;
    std::string unionid;
    // A lifetime in seconds counted from the moment of issue, not a point in time; to know when
    // the token ends, the time of the answer must be kept as well.
    std::int32_t expires_in = 0;

    template <class V>
    void Fields(V& v) {
        v("errcode", errcode);
        v("errmsg", errmsg);
        v("access_token", access_token);
        v("refresh_token", refresh_token);
        v("openid", openid);
        v("scope", scope);
        v("unionid", unionid);
        v("expires_in", expires_in);
    }
};

struct Ipdata {
    // The three keys start with capitals and must match the answer letter for letter.
    std::string Region;
    std::string CountryLong;
    std::string City;

    template <class V>
    void Fields(V& v) {
        v("Region", Region);
        v("CountryLong", CountryLong);
        v("City", City);
    }
};

struct ActivityDays {
    // An answer without "days" reads as 0, the same as a real zero.
    std::int32_t days = 0;

    template <class V>
    void Fields(V& v) { v("days", days); }
};

// --- the newbie tasks ("daytask") ---

struct DayTask {
    std::string name;
    std::int32_t taskNumber = 0;
    double reward = 0;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("taskNumber", taskNumber);
        v("reward", reward);
    }
};

struct DayTaskCompletion {
    // The one field shared with DayTask, and so what ties progress to its task.
    std::string name;
    std::int32_t comNumber = 0;
    // Taken from the JSON as it stands and not worked out from the counts: with taskNumber 3, a
    // completion that has comNumber 3 but no "isFinish" still reads 0 here.
    std::int32_t isFinish = 0;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("comNumber", comNumber);
        v("isFinish", isFinish);
    }
};

// Holds the task definitions and the progress on them as two separate lists. Nothing here makes
// them equally long or puts them in the same order, so an index into one need not be valid in the
// other.
struct Tasks {
    std::vector<DayTask> task;
    std::vector<DayTaskCompletion> tasksCompletion;

    template <class V>
    void Fields(V& v) {
        v("task", task);
        v("tasksCompletion", tasksCompletion);
    }
};

struct EveryTask {
    // Two levels of lists: a single task is reached as newBieTasks[i].task[j], and either level
    // may be empty.
    std::vector<Tasks> newBieTasks;

    template <class V>
    void Fields(V& v) { v("newBieTasks", newBieTasks); }
};

// --- amounts of withdrawals already reported as paid ---

struct Amount {
    // Wrapped in an object because the list holds objects, not bare numbers:
    // {"cash_amount":[{"value":0.3},{"value":5}]} gives two Amounts, 0.3 and 5.
    double value = 0;

    template <class V>
    void Fields(V& v) { v("value", value); }
};

struct WithdrawInfo {
    std::vector<Amount> cash_amount;

    template <class V>
    void Fields(V& v) { v("cash_amount", cash_amount); }
};

// --- requests (every field is sent, in this order) ---

struct RequestLogin {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t platform = 0;  // 0 guest, 1 WeChat
    // A login that has no token or openid still sends both keys, with empty texts.
    std::string token;
    std::string openid;
    std::string device_id;
    std::string name;
    std::string avatar_url;
    std::string country;
    std::string adid;
    std::string app_version;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("platform", platform);
        v("token", token);
        v("openid", openid);
        v("device_id", device_id);
        v("name", name);
        v("avatar_url", avatar_url);
        v("country", country);
        v("adid", adid);
        v("app_version", app_version);
    }
};

// Since unset fields are sent too, a half-filled record does not leave a value out but reports it
// as 0 or as an empty text. Fill in coin, money and rv_count together before sending.
struct UpdateUser {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::string app_version;
    std::int32_t coin = 0;
    // A float keeps about seven significant digits: 123456.78 is stored as 123456.78125.
    float money = 0;
    std::int32_t rv_count = 0;
    std::string name;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("app_version", app_version);
        v("coin", coin);
        v("money", money);
        v("rv_count", rv_count);
        v("name", name);
    }
};

struct UploadWithdrawal {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t wd_type = 0;
    // As a float, 0.3 is about 0.300000012, so an exact comparison with an Amount read as the
    // double 0.3 fails.
    float withdraw_value = 0;
    std::int32_t level = 0;
    std::string openid;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("wd_type", wd_type);
        v("withdraw_value", withdraw_value);
        v("level", level);
        v("openid", openid);
    }
};

// The history request and its answer. An answer without the list leaves it absent.
struct WithDrawResponse {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t wd_type = 0;
    std::int32_t page = 0;
    std::int32_t page_size = 0;
    // Absent means that no list came, while an empty vector means a list with no entries; test for
    // presence before using it.
    std::optional<std::vector<WithDrawResponseData>> GetUserWithdrawResp;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("wd_type", wd_type);
        v("page", page);
        v("page_size", page_size);
        v("GetUserWithdrawResp", GetUserWithdrawResp);
    }
};

struct ActivityModel {
    // A field of this record's own, apart from the envelope's code that BaseModelNew::IsSuccess
    // judges.
    std::int32_t code = 0;
    std::int32_t user_id = 0;
    std::int32_t level = 0;
    std::int32_t app_id = 0;
    std::int32_t days = 0;

    template <class V>
    void Fields(V& v) {
        v("code", code);
        v("user_id", user_id);
        v("level", level);
        v("app_id", app_id);
        v("days", days);
    }
};

struct IpinfoModel {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::string user_ip;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("user_ip", user_ip);
    }
};

struct GetUserDataModelKV {
    std::string data_k;
    // Both halves of a pair are texts, so a number has to be turned into text before it is stored
    // and parsed again after it is read.
    std::string data_v;

    template <class V>
    void Fields(V& v) {
        v("data_k", data_k);
        v("data_v", data_v);
    }
};

// Pairs of the per-user key-value store, sent and answered. An answer may lack the list.
template <class T>
struct UserDataModel {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    // Check that it holds a value before reading it; an absent list is kept apart from one that is
    // present but empty.
    std::optional<T> data;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("data", data);
    }
};

// T sets the JSON shape of "key": a std::string gives a single text, a vector of strings an array.
template <class T>
struct GetUserDataModel {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    T key{};

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("key", key);
    }
};

struct ResetUser {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    // Sent along with user_id; if left unset it goes out as an empty text, not as a missing key.
    std::string device_id;

    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("device_id", device_id);
    }
};

// The empty record a tier-table request sends: three empty texts, no data.
struct AppConfigRequest {
    // A type of its own because ConfigWrapper's Fields would add a "data" key to the request.
    std::string key;
    std::string app_ver;
    std::string value;

    template <class V>
    void Fields(V& v) {
        v("key", key);
        v("app_ver", app_ver);
        v("value", value);
    }
};

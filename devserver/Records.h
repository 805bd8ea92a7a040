// The records the game's client sends and receives on the "en/..." paths, as the backend
// reads and writes them. JSON keys are the field names, in this order.
#pragma once

#include "platform/json/JsonText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

// A record is plain data plus a Fields template that hands the visitor each JSON key together with
// a reference to the member, so one list can serve a visitor that fills the record as well as one
// that writes it out. A member left out of Fields is invisible to both. Fields is not const, so it
// needs a modifiable record.
struct Servertime {
    std::int64_t servertime = 0;
    template <class V>
    void Fields(V& v) {
        v("servertime", servertime);
    }
};

// The members start at 0 or empty and keep that when a request leaves their key out, so a missing
// number or text cannot be told apart from a 0 or an empty string that was really sent.
struct RequestLogin {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t platform = 0;  // 0 guest, 1 WeChat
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

struct LoginModel {
    std::int32_t ID = 0;
    // This time and the two below are 32 bits wide: Unix seconds fit until January 2038, Unix
    // milliseconds do not fit.
    std::int32_t created_at = 0;
    std::int32_t update_at = 0;
    std::int32_t login_at = 0;
    std::string name;
    std::string avatar_url;
    std::string invite_code;
    std::string device_id;
    std::string thirdparty_token;  // never filled: tokens are not echoed
    std::string openid;
    std::string country;
    std::string adid;
    std::int32_t app_id = 0;
    std::string app_version;
    std::int32_t coin = 0;
    double money = 0;
    std::int32_t rv_count = 0;
    // A number and not a bool, because the member's type decides what the JSON shows: 0 or 1 here,
    // not false or true.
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

struct UpdateUser {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::string app_version;
    std::int32_t coin = 0;
    // Optional so that a balance the client could not write (its NaN comes as null) is
    // told apart from a real 0.
    std::optional<double> money;
    std::int32_t rv_count = 0;
    std::string name;
    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("app_version", app_version);
        v("coin", coin);
        // The optional itself goes to the visitor, not its content, so a visitor has to know
        // std::optional to be able to leave it empty.
        v("money", money);
        v("rv_count", rv_count);
        v("name", name);
    }
};

struct UploadWithdrawal {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t wd_type = 0;
    // Optional as UpdateUser::money is: test it before use, because reading the content of an
    // empty optional is undefined. A 0 that was really sent arrives as a filled optional.
    std::optional<double> withdraw_value;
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

struct WithDrawResponseData {
    std::int32_t id = 0;
    std::int32_t created_at = 0;
    std::int32_t updated_at = 0;
    std::int32_t uid = 0;
    std::int32_t app_id = 0;
    double current_value = 0;
    std::int32_t rv_count = 0;
    std::int32_t wd_type = 0;
    double withdraw_value = 0;
    std::int32_t status = 0;  // 1 being processed, 2 paid
    std::int32_t cheat_status = 0;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("created_at", created_at);
        v("updated_at", updated_at);
        v("uid", uid);
        v("app_id", app_id);
        v("current_value", current_value);
        v("rv_count", rv_count);
        v("wd_type", wd_type);
        v("withdraw_value", withdraw_value);
        v("status", status);
        v("cheat_status", cheat_status);
    }
};

// One record holds the filter, the paging and the resulting rows. Left at their initial zeros,
// wd_type and page_size ask for everything of every type.
struct WithDrawResponse {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::int32_t wd_type = 0;  // 0: every type
    std::int32_t page = 0;
    std::int32_t page_size = 0;  // 0: everything
    // The rows are records themselves, so a visitor has to go on into WithDrawResponseData::Fields
    // for each element. The key keeps this mixed case in the JSON.
    std::vector<WithDrawResponseData> GetUserWithdrawResp;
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

struct ActivityDays {
    std::int32_t days = 0;
    template <class V>
    void Fields(V& v) {
        v("days", days);
    }
};

// RemoteRecords keeps this same record under "ip_regions" and "default_region", so renaming a key
// here also changes the records file that people edit: entries under the old key would no longer
// fill the member.
struct Ipdata {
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
    std::string data_v;
    template <class V>
    void Fields(V& v) {
        v("data_k", data_k);
        v("data_v", data_v);
    }
};

struct UserDataModel {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    // A list of pairs rather than a map: the order is kept and the same data_k may occur twice, so
    // code that stores the pairs has to decide which one counts.
    std::vector<GetUserDataModelKV> data;
    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("data", data);
    }
};

struct GetUserDataModel {
    std::int32_t user_id = 0;
    std::int32_t app_id = 0;
    std::vector<std::string> key;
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
    std::string device_id;
    template <class V>
    void Fields(V& v) {
        v("user_id", user_id);
        v("app_id", app_id);
        v("device_id", device_id);
    }
};

// The wrapper of a keyed configuration answer: the record itself travels as JSON text in
// `value` or, one level down, in `data`.
struct ConfigWrapper {
    std::string key;
    std::string app_ver;
    // JSON text inside a JSON string: the wrapper is decoded first, then this text is parsed a
    // second time. When an answer is built, the record must be dumped to text before it is put
    // here.
    std::string value;
    zp::json::Json data;  // null when the record is in `value`
    template <class V>
    void Fields(V& v) {
        v("key", key);
        v("app_ver", app_ver);
        v("value", value);
        v("data", data);
    }
};

struct ConfigModel {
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

} // namespace zp::devserver

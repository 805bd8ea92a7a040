// The "START_APP" user action for the Tencent ads user-action interface: the advertiser
// account, the user action set and one action with the hashed IMEI. JSON keys in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ActionParams {
    std::int32_t length_of_stay = 1;

    template <class V>
    void Fields(V& v) {
        v("length_of_stay", length_of_stay);
    }
};

struct User {
    std::optional<std::string> hash_imei;  // MD5 text of the IMEI

    template <class V>
    void Fields(V& v) {
        v("hash_imei", hash_imei);
    }
};

struct ActionRequest {
    std::int64_t action_time = 0;  // UTC seconds
    User user_id;
    std::optional<std::string> action_type = std::string("START_APP");
    ActionParams action_param;

    template <class V>
    void Fields(V& v) {
        v("action_time", action_time);
        v("user_id", user_id);
        v("action_type", action_type);
        v("action_param", action_param);
    }
};

struct OtherRequest {
    std::optional<std::string> account_id;
    std::optional<std::string> user_action_set_id;
    std::vector<ActionRequest> actions;

    template <class V>
    void Fields(V& v) {
        v("account_id", account_id);
        v("user_action_set_id", user_action_set_id);
        v("actions", actions);
    }

    // An empty record, for reading one back.
    OtherRequest() = default;
    // One app start of this device at `actionTime` (UTC seconds), for the account and action
    // set of the build settings; the IMEI is sent only as its MD5 text.
    OtherRequest(std::string_view deviceImei, std::int64_t actionTime);

    // MD5 of the bytes as 32 lower-case hex digits; empty (logged) when MD5 is unavailable.
    static std::string Md5Sum(std::string_view text);
};

// The local cache of the backend's remote configuration, update record and session cookie,
// kept as texts in the preference store so that the last answers survive restarts. Nothing
// is held in memory: every read parses the stored text again.
#pragma once

#include "backend/ConfigInfo.h"
#include "backend/UpdateConfig.h"

#include <string>

class HttpDataManager {
public:
    static constexpr const char* KEY_CONFIG = "key_config";
    static constexpr const char* KEY_UPDATE = "key_update";
    static constexpr const char* KEY_COOKIE = "key_cookie";

    // Stores the `data` member of a "config" answer.
    static void saveConfig(const ConfigInfo& info);
    // The stored configuration; the fallback record when nothing usable is stored.
    static ConfigInfo GetConfigInfo();
    // The record used before any "config" answer: the defaults plus "composite_ball_number"
    // "5" and "hongbao_dialog_close_show_inter" "2".
    static ConfigInfo FallbackConfigInfo();

    static void saveUpdateConfig(const UpdateConfig& info);
    // The stored update record; versions "0" and empty texts when nothing usable is stored.
    static UpdateConfig GetUpdateInfo();
    static UpdateConfig FallbackUpdateInfo();

    // The session cookie of the request pipeline; empty when none is stored.
    static std::string getCookie();
    static void saveCookie(const std::string& value);
};

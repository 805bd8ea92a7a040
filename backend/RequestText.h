// The texts a backend request is built from: the keyed query, the URL escape of its Base64
// form, the header list, and the redaction applied before an answer is logged.
#pragma once

#include "platform/net/HttpTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RequestText {
    // What a redacted value reads as.
    static constexpr const char* kRedacted = "***";

    // "key={0}&app_ver={1}&app_id={2}", numbers in decimal; nothing inside is escaped
    // because the whole text is encrypted afterwards.
    static std::string KeyedQuery(std::string_view key, std::int32_t versionCode, std::int32_t appId);

    // ASCII letters and digits stay; every other byte becomes "%" and two lower-case hex
    // digits ("+" -> "%2b", "/" -> "%2f", "=" -> "%3d").
    static std::string EscapeForUrl(std::string_view text);

    // The request headers in the order the backend expects: "lang", "iv", "Pkg-Name",
    // "Content-Type", "app_id", "test_test", then "Set-Cookie" only for a non-empty cookie.
    static std::vector<zp::net::HttpHeader> Headers(std::string_view iv, std::string_view packageName,
                                                    std::int32_t appId, std::string_view cookie);

    // Sets the request's connect and total time limits from the build settings
    // "http_connect_timeout_ms" / "http_total_timeout_ms"; a missing value, or one that is
    // not a positive whole number (logged), gives 5000 / 15000 ms.
    static void ApplyTimeLimits(zp::net::HttpRequest& request);

    // `text` with the value of every key ending in "token" (any case: "token",
    // "thirdparty_token", "access_token", ...) replaced by "***", at any depth. Valid JSON is
    // rewritten compactly; text that does not parse is scanned for such keys as it stands.
    static std::string RedactTokens(std::string_view text);
    // RedactTokens, and the values that name the player or the device left out as well:
    // "device_id", "adid", "imei", "invite_code", "openid", "unionid", "user_id", "uid" (any
    // case) and the login record's "ID". What the backend client logs of an answer.
    static std::string RedactForLog(std::string_view text);
};

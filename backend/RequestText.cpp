/*
 * Shapes the text around a backend request: the query, the escaped payload, the headers, the time
 * limits and the form in which an answer is logged. Both public redactions go through one helper
 * and differ only in the key test they pass to it. Text that parses as JSON is changed as a tree
 * and written out again; other text is scanned quote by quote. The only outside state read here is
 * the current build settings, for the time limits.
 */
#include "backend/RequestText.h"

#include "backend/BuildConfig.h"
#include "device/LogUtil.h"

#include "platform/json/JsonText.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace {

constexpr const char* kRedacted = RequestText::kRedacted;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, so bytes from 0x80 up must
        // pass through unsigned char first.
        const int left = std::tolower(static_cast<unsigned char>(a[i]));
        if (left != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Compares only the last five characters, so "access_token" and "Token" match while "token_type"
// does not. Only the key's side is lowered, which is why the suffix must stay lower-case.
bool IsTokenKey(std::string_view key) {
    constexpr std::string_view suffix = "token";
    if (key.size() < suffix.size()) return false;
    const std::string_view tail = key.substr(key.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    }
    return true;
}

// What names the player or the device in an answer: the device and advertising ids, the
// invite code, the WeChat ids and the backend's user id ("ID" of the login record, "uid" of a
// withdrawal, "user_id" elsewhere).
bool IsIdentifierKey(std::string_view key) {
    // Matched with its exact case: a record's plain "id" stays readable in the log.
    if (key == "ID") return true;
    for (std::string_view name : {"device_id", "adid", "imei", "invite_code", "openid", "unionid", "user_id", "uid"}) {
        if (EqualsIgnoringCase(key, name)) return true;
    }
    return false;
}

using KeyTest = bool (*)(std::string_view);

bool IsLogSecretKey(std::string_view key) { return IsTokenKey(key) || IsIdentifierKey(key); }

// Works in place. A secret key loses its whole value whatever its type, nested objects included;
// under other keys the walk goes deeper, and scalars stay as they are.
void RedactJson(zp::json::Json& value, KeyTest secret) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (secret(it.key())) it.value() = kRedacted;
            else RedactJson(it.value(), secret);
        }
    } else if (value.is_array()) {
        for (auto& element : value) RedactJson(element, secret);
    }
}

// End of the JSON string whose opening quote is at `open`: the index just past its closing
// quote, or text.size() when it never closes.
std::size_t StringEnd(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        // Steps over the escaped character, so the \" in "a\"b" does not end the string. A
        // backslash at the very end moves the index past the text, which ends the loop and gives
        // text.size().
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return text.size();
}

// End of the value starting at `start`: a string, a bracketed value (brackets inside strings
// skipped) or a bare word up to the next delimiter.
std::size_t ValueEnd(std::string_view text, std::size_t start) {
    if (start >= text.size()) return start;
    if (text[start] == '"') return StringEnd(text, start);
    if (text[start] == '{' || text[start] == '[') {
        int depth = 0;
        for (std::size_t i = start; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                // StringEnd gives the index after the closing quote; one less lets the loop's own
                // increment land there.
                i = StringEnd(text, i) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // Both bracket kinds share one counter. For {"a":[1]},"b" the depth goes 1, 2, 1,
                // 0 and the result is the index of the comma after the outer brace.
                if (--depth == 0) return i + 1;
            }
        }
        return text.size();
    }
    // A number, true, false or null: for 12,"b" the end is index 2, so the comma remains for the
    // caller to copy.
    std::size_t i = start;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != '\n') ++i;
    return i;
}

// For text that is not JSON: every quoted key that `secret` names, followed by ":", loses its value.
std::string RedactLoose(std::string_view text, KeyTest secret) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const std::size_t end = StringEnd(text, i);
        const std::string_view quoted = text.substr(i, end - i);
        out += quoted;
        i = end;
        // A lone quote at the end of the text is one character long and is its own last quote; the
        // size test keeps the subtraction of 2 from wrapping around. Strings that fail here are
        // already copied as they stand.
        if (quoted.size() < 2 || quoted.back() != '"' || !secret(quoted.substr(1, quoted.size() - 2))) continue;
        std::size_t j = i;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // A string without a colon after it is a value, not a key. Only j has moved, so the main
        // loop still copies the spaces after it.
        if (j >= text.size() || text[j] != ':') continue;
        ++j;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        out += ':';
        out += '"';
        out += kRedacted;
        out += '"';
        // Continues behind the old value, which is never copied: {"token" : "abc", "n":1} becomes
        // {"token":"***", "n":1}. The spaces around the colon are dropped.
        i = ValueEnd(text, j);
    }
    return out;
}

} // namespace

std::string RequestText::KeyedQuery(std::string_view key, std::int32_t versionCode, std::int32_t appId) {
    std::string query = "key=";
    query.append(key).append("&app_ver=").append(std::to_string(versionCode));
    query.append("&app_id=").append(std::to_string(appId));
    return query;
}

std::string RequestText::EscapeForUrl(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and the shift below would
        // index before kHex.
        const auto byte = static_cast<unsigned char>(c);
        // Explicit ASCII ranges do not depend on the locale as std::isalnum does. Even "-" and "_"
        // are escaped, "-" as "%2d".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            out += c;
        } else {
            out += '%';
            // High four bits first: "+" is 0x2B, giving 2 and then 11, the digit "b".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::vector<zp::net::HttpHeader> RequestText::Headers(std::string_view iv, std::string_view packageName,
                                                      std::int32_t appId, std::string_view cookie) {
    std::vector<zp::net::HttpHeader> headers{
        {"lang", "cn"},
        {"iv", std::string(iv)},
        {"Pkg-Name", std::string(packageName)},
        {"Content-Type", "application/json;charset=utf-8"},
        {"app_id", std::to_string(appId)},
        {"test_test", "test_val"},
    };
    if (!cookie.empty()) headers.push_back({"Set-Cookie", std::string(cookie)});
    return headers;
}

namespace {

std::string Redact(std::string_view text, KeyTest secret) {
    zp::json::Json json;
    if (zp::json::ParseJsonText(text, json)) {
        RedactJson(json, secret);
        return zp::json::WriteJsonText(json);
    }
    return RedactLoose(text, secret);
}

} // namespace

std::string RequestText::RedactTokens(std::string_view text) { return Redact(text, &IsTokenKey); }

std::string RequestText::RedactForLog(std::string_view text) { return Redact(text, &IsLogSecretKey); }

namespace {

constexpr std::int64_t kDefaultConnectTimeoutMs = 5000;
constexpr std::int64_t kDefaultTotalTimeoutMs = 15000;

// A positive whole number of milliseconds from the build settings, else the fallback.
std::chrono::milliseconds TimeLimitSetting(const char* key, std::int64_t fallback) {
    const std::string text = BuildConfig::Current().Text(key);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "5000ms" stops at the "m" and falls back, as do "0",
    // "-1" and a value too large for 64 bits. An absent setting falls back without a log line.
    if (text.empty() || error != std::errc() || stop != end || value <= 0) {
        if (!text.empty()) {
            LogUtil::Error("RequestText", std::string(key) + " is not a positive number of milliseconds; using " +
                                              std::to_string(fallback));
        }
        value = fallback;
    }
    return std::chrono::milliseconds(value);
}

} // namespace

// Settings are read again on each call, so a changed setting applies to the next request prepared
// here. The two limits are checked separately and not against each other.
void RequestText::ApplyTimeLimits(zp::net::HttpRequest& request) {
    request.connectTimeout = TimeLimitSetting(BuildConfig::Key::HttpConnectTimeoutMs, kDefaultConnectTimeoutMs);
    request.totalTimeout = TimeLimitSetting(BuildConfig::Key::HttpTotalTimeoutMs, kDefaultTotalTimeoutMs);
}

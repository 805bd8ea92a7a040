#include "backend/HttpDataManager.h"

#include "device/LogUtil.h"
#include "platform/json/JsonRecord.h"
#include "platform/store/PlayerPrefs.h"

#include <functional>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kTag = "HttpDataManager";

// Readers call GetConfigInfo often; the same damaged text is reported once, not on every read.
bool FirstReportOf(std::string_view key, const std::string& text) {
    static std::mutex mutex;
    static std::optional<std::size_t> lastConfig;
    static std::optional<std::size_t> lastUpdate;
    const std::size_t hash = std::hash<std::string>{}(text);
    std::lock_guard lock(mutex);
    std::optional<std::size_t>& last = key == HttpDataManager::KEY_CONFIG ? lastConfig : lastUpdate;
    if (last == hash) return false;
    last = hash;
    return true;
}

// The stored record under `key`, or nothing when none is stored or the text is damaged
// (logged; the text stays until the next answer replaces it).
template <class T>
std::optional<T> Decode(const char* key, const std::string& text) {
    T record{};
    if (zp::json::Result result = zp::json::FromJsonText(text, record); !result) {
        if (FirstReportOf(key, text)) {
            LogUtil::Error(kTag, std::string("the stored \"") + key + "\" cannot be read (" + result.error +
                                     "); the fallback record is used");
        }
        return std::nullopt;
    }
    return record;
}

// Readers ask on every merge while the text changes only with an answer: the record of the
// text read last is kept (per key, since T is one type per key) and decoded again only when
// the text differs.
template <class T>
std::optional<T> ReadStored(const char* key) {
    if (!zp::PlayerPrefs::HasKey(key)) return std::nullopt;
    std::string text = zp::PlayerPrefs::GetString(key);
    struct Last {
        std::mutex mutex;
        std::string key;
        std::string text;
        std::optional<T> record;
    };
    static Last last;
    std::lock_guard lock(last.mutex);
    if (last.key != key || last.text != text) {
        last.record = Decode<T>(key, text);
        last.key = key;
        last.text = std::move(text);
    }
    return last.record;
}

} // namespace

void HttpDataManager::saveConfig(const ConfigInfo& info) {
    zp::PlayerPrefs::SetString(KEY_CONFIG, zp::json::ToJsonText(info));
}

ConfigInfo HttpDataManager::GetConfigInfo() {
    if (std::optional<ConfigInfo> stored = ReadStored<ConfigInfo>(KEY_CONFIG)) return std::move(*stored);
    return FallbackConfigInfo();
}

ConfigInfo HttpDataManager::FallbackConfigInfo() {
    ConfigInfo info;
    info.composite_ball_number = "5";
    info.hongbao_dialog_close_show_inter = "2";
    return info;
}

void HttpDataManager::saveUpdateConfig(const UpdateConfig& info) {
    zp::PlayerPrefs::SetString(KEY_UPDATE, zp::json::ToJsonText(info));
}

UpdateConfig HttpDataManager::GetUpdateInfo() {
    if (std::optional<UpdateConfig> stored = ReadStored<UpdateConfig>(KEY_UPDATE)) return std::move(*stored);
    return FallbackUpdateInfo();
}

UpdateConfig HttpDataManager::FallbackUpdateInfo() {
    UpdateConfig info;
    info.latest_version = "0";
    info.force_version = "0";
    return info;
}

std::string HttpDataManager::getCookie() { return zp::PlayerPrefs::GetString(KEY_COOKIE); }

void HttpDataManager::saveCookie(const std::string& value) { zp::PlayerPrefs::SetString(KEY_COOKIE, value); }

#include "backend/SdkData.h"

#include "backend/BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <charconv>
#include <mutex>

namespace {

// A whole number in int32 range, or nothing.
std::optional<std::int32_t> Number(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "19a" gives nothing; so does a number beyond the int32
    // range.
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

void ReadNumber(const BuildConfig& settings, const char* key, std::int32_t& out) {
    const std::string text = settings.Text(key);
    if (text.empty()) return;
    if (std::optional<std::int32_t> value = Number(text)) {
        out = *value;
    } else {
        zp::Log::Warning(std::string("SdkData: the build setting ") + key + " is not a whole number; keeping " +
                         std::to_string(out));
    }
}

} // namespace

void SdkData::Awake() {
    // The base class goes first, because the next line asks whether this object became the
    // registered instance.
    SingletonGetMono<SdkData>::Awake();
    if (IsRegisteredInstance()) ReadSettings(BuildConfig::Current());
}

void SdkData::ReadSettings(const BuildConfig& settings) {
    using Key = BuildConfig::Key;
    ReadNumber(settings, Key::BackendAppId, RELEASE_APPID);
    ReadNumber(settings, Key::BackendTestAppId, DEBUG_APPID);
    ReadNumber(settings, Key::VersionCode, VersionCode);
    if (std::string key = settings.Text(Key::ConfigKey); !key.empty()) configKey = std::move(key);
    const std::string server = settings.Text(Key::ServerType);
    // Only these exact texts change the type. The leading :: is needed because the member
    // ServerType hides the enum of the same name.
    if (server == "release") ServerType = ::ServerType::RELEASE;
    if (server == "test") ServerType = ::ServerType::DEBUG;
}

const SdkData& SdkData::Current() {
    if (const SdkData* instance = Instance()) return *instance;
    // Frame-loop use only, like the instance itself; rebuilt on every call so that it
    // follows the settings in use.
    static SdkData fallback;
    // Each field goes back to its default first, because ReadSettings skips absent keys: a version
    // code of 25 from earlier settings would otherwise outlive them instead of returning to 19. A
    // reference kept from an earlier call sees the new values too.
    fallback.ServerType = ::ServerType::DEBUG;
    fallback.APPLICATION_ID = kApplicationId;
    fallback.DEBUG_APPID = kDebugAppId;
    fallback.RELEASE_APPID = kReleaseAppId;
    fallback.VersionCode = kVersionCode;
    fallback.configKey = kConfigKey;
    fallback.ReadSettings(BuildConfig::Current());
    return fallback;
}

void RegisterSdkDataComponent() {
    zp::ComponentRegistry::Global().Register<SdkData>(
        "SdkData", [](SdkData& sdk, const nlohmann::json& j, zp::TemplateContext& ctx) {
            int type = static_cast<int>(sdk.ServerType);
            // ReadEnum works on an int, so the enum makes a round trip through one; only 1 maps to
            // RELEASE.
            if (ctx.ReadEnum(j, "ServerType", type, {{"DEBUG", 0}, {"RELEASE", 1}})) {
                sdk.ServerType = type == 1 ? ::ServerType::RELEASE : ::ServerType::DEBUG;
            }
            ctx.Read(j, "APPLICATION_ID", sdk.APPLICATION_ID);
            ctx.Read(j, "DEBUG_APPID", sdk.DEBUG_APPID);
            ctx.Read(j, "RELEASE_APPID", sdk.RELEASE_APPID);
            ctx.Read(j, "VersionCode", sdk.VersionCode);
            ctx.Read(j, "configKey", sdk.configKey);
        });
}

/*
 * Copies the build settings into the component's fields when the registered instance awakes, and
 * hands them to SdkAllAndroid once Consent runs the waiting action. The flags m_waitingForConsent
 * and m_setUp keep that set-up from being queued or run twice. BaseUrl follows the ServerType
 * chosen here but reads its address from the build settings on each call.
 */
#include "device/SdkAll.h"

#include "backend/BuildConfig.h"
#include "device/Consent.h"
#include "device/SdkAllAndroid.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Or(std::string value, const char* fallback) { return value.empty() ? std::string(fallback) : value; }

bool IsHex(const std::string& text, std::size_t length) {
    return text.size() == length &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

} // namespace

void SdkAll::Awake() {
    SingletonGetMono<SdkAll>::Awake();
    // A second SdkAll of the start scene is not the instance and must not set up again.
    if (!IsRegisteredInstance() || m_setUp || m_waitingForConsent) return;
    ReadSettings(BuildConfig::Current());
    // The native layer starts its SDKs on these values: not before the player agreed.
    m_waitingForConsent = true;
    // The player may agree long after Awake, when this component can be gone; the action then
    // finds null and does nothing.
    const zp::Ref<SdkAll> self(this);
    // If consent is already given, the action runs inside this call and clears the waiting flag,
    // so the flag has to be set before it.
    Consent::Of(GetRuntime()).WhenGiven([self] {
        SdkAll* sdk = self.Get();
        if (!sdk || sdk->m_setUp) return;
        sdk->m_waitingForConsent = false;
        sdk->SetUpSdks();
    });
}

void SdkAll::ReadSettings(const BuildConfig& settings) {
    using Key = BuildConfig::Key;
    WX_APP_ID = settings.Text(Key::WxAppId);
    UMENG_APP_KEY = settings.Text(Key::UmengAppKey);
    CHANNEL = Or(settings.Text(Key::Channel), DEFAULT_CHANNEL);
    IS_CHANNEL = Or(settings.Text(Key::IsChannel), DEFAULT_IS_CHANNEL);
    APPLICATION_ID = DEFAULT_APPLICATION_ID;
    VERSION_CODE = Or(settings.Text(Key::VersionCode), DEFAULT_VERSION_CODE);
    VERSION_NAME = Or(settings.Text(Key::VersionName), DEFAULT_VERSION_NAME);

    // An empty server type keeps the value ServerType already has. The match is exact: "Release"
    // counts as unknown and selects DEBUG.
    const std::string server = settings.Text(Key::ServerType);
    if (server == "release") {
        ServerType = ::ServerType::RELEASE;
    } else if (server == "test") {
        ServerType = ::ServerType::DEBUG;
    } else if (!server.empty()) {
        zp::Log::Warning("SdkAll: server_type is neither \"release\" nor \"test\"; using the test hosts");
        ServerType = ::ServerType::DEBUG;
    }
    // The values themselves stay out of the log.
    if (WX_APP_ID.empty()) zp::Log::Warning("SdkAll: no WeChat app id in the build settings");
    // This only warns; set-up still goes on with the key as it is.
    if (!IsHex(UMENG_APP_KEY, 24)) zp::Log::Warning("SdkAll: the Umeng app key is not 24 hexadecimal digits");
}

void SdkAll::SetUpSdks() {
    m_setUp = true;
    SdkAllAndroid::setWxAppId(WX_APP_ID);
    SdkAllAndroid::setUmengId(UMENG_APP_KEY);
    SdkAllAndroid::setChannel(CHANNEL);
    SdkAllAndroid::setIsChannel(IS_CHANNEL);
    SdkAllAndroid::setApplicationId(APPLICATION_ID);
    SdkAllAndroid::setVersionCode(VERSION_CODE);
    SdkAllAndroid::setVersionName(VERSION_NAME);
    // Comes last because the native start relies on the values set above.
    SdkAllAndroid::initAllSdk();
}

std::string SdkAll::BaseUrl() const {
    const BuildConfig& settings = BuildConfig::Current();
    return settings.Text(ServerType == ::ServerType::RELEASE ? BuildConfig::Key::ToolsReleaseUrl
                                                              : BuildConfig::Key::ToolsDebugUrl);
}

void RegisterSdkAllComponent() {
    zp::ComponentRegistry::Global().Register<SdkAll>(
        "SdkAll", [](SdkAll& sdk, const nlohmann::json& j, zp::TemplateContext& ctx) {
            // Starts from the current value, and ServerType is written only when ReadEnum returns
            // true.
            int type = static_cast<int>(sdk.ServerType);
            if (ctx.ReadEnum(j, "ServerType", type, {{"DEBUG", 0}, {"RELEASE", 1}})) {
                sdk.ServerType = type == 1 ? ::ServerType::RELEASE : ::ServerType::DEBUG;
            }
        });
}

// The backend client's app identity: which app id and package name it reports, the version
// code of the keyed requests and the key of the withdrawal tier table. Set on the start scene;
// what the build settings name replaces the scene's values when the component wakes.
#pragma once

#include "device/SdkAll.h"
#include "shell/base/Singleton.h"

#include <cstdint>
#include <string>

class BuildConfig;

class SdkData : public SingletonGetMono<SdkData> {
public:
    // Chooses the app id only; SdkAll's setting of the same name chooses the host.
    static constexpr const char* kApplicationId = "com.quillon.zephyra";
    static constexpr std::int32_t kDebugAppId = 22;
    static constexpr std::int32_t kReleaseAppId = 18;
    static constexpr std::int32_t kVersionCode = 19;
    static constexpr const char* kConfigKey = "tixian_config";

    ::ServerType ServerType = ::ServerType::DEBUG;
    std::string APPLICATION_ID = kApplicationId;
    std::int32_t DEBUG_APPID = kDebugAppId;
    std::int32_t RELEASE_APPID = kReleaseAppId;
    std::int32_t VersionCode = kVersionCode;
    // The key of the tier table among the backend's configuration records.
    std::string configKey = kConfigKey;

    std::int32_t appID() const { return ServerType == ::ServerType::RELEASE ? RELEASE_APPID : DEBUG_APPID; }

    void Awake() override;

    // The values from `settings`: app ids, version code, tier-table key and, when the
    // settings name one, the server type. Values that are missing or not numbers keep theirs.
    void ReadSettings(const BuildConfig& settings);

    // The instance, or (before the start scene is up, and in tests without one) a record
    // made from the current build settings.
    static const SdkData& Current();
};

// "SdkData" in templates; fields "ServerType" ("DEBUG"/"RELEASE" or 0/1), "APPLICATION_ID",
// "DEBUG_APPID", "RELEASE_APPID", "VersionCode", "configKey".
void RegisterSdkDataComponent();

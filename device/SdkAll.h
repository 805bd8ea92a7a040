// The start scene's SDK set-up component: on its first activation it reads the SDK set-up
// values (from the build settings) and hands them to the native layer, in the order the
// native layer expects, as soon as the player has agreed to the consent; it tells the
// backend client which hosts to use.
#pragma once

#include "shell/base/Singleton.h"

#include <string>

class BuildConfig;

// Which hosts the game talks to.
enum class ServerType { DEBUG = 0, RELEASE = 1 };

class SdkAll : public SingletonGetMono<SdkAll> {
public:
    static constexpr const char* DEFAULT_CHANNEL = "czc";
    static constexpr const char* DEFAULT_IS_CHANNEL = "0";
    static constexpr const char* DEFAULT_APPLICATION_ID = "com.quillon.zephyra";
    static constexpr const char* DEFAULT_VERSION_CODE = "19";
    static constexpr const char* DEFAULT_VERSION_NAME = "1.0.19";

    // RELEASE: release backend and tools hosts; anything else: the test hosts. The scene
    // may set it; a "server_type" in the build settings ("release" or "test") wins.
    ::ServerType ServerType = ::ServerType::DEBUG;

    // The set-up values, taken from the build settings on first activation.
    std::string WX_APP_ID;
    std::string UMENG_APP_KEY;
    std::string CHANNEL = DEFAULT_CHANNEL;
    std::string IS_CHANNEL = DEFAULT_IS_CHANNEL;
    std::string APPLICATION_ID = DEFAULT_APPLICATION_ID;
    std::string VERSION_CODE = DEFAULT_VERSION_CODE;
    std::string VERSION_NAME = DEFAULT_VERSION_NAME;

    void Awake() override;

    // The tools service's base address for the selected hosts.
    std::string BaseUrl() const;
    // Whether the set-up values have been handed to the native layer.
    bool IsSetUp() const { return m_setUp; }

    // Fills the set-up values (and the server type, when given) from `settings`; empty
    // settings keep the defaults.
    void ReadSettings(const BuildConfig& settings);

private:
    void SetUpSdks();

    bool m_setUp = false;
    bool m_waitingForConsent = false;
};

// "SdkAll" in templates; field "ServerType" ("DEBUG"/"RELEASE" or 0/1).
void RegisterSdkAllComponent();

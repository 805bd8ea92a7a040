// The start scene's client of outside services: the app-activation reports to the OPPO ad
// platform (sendOppo) and to the Tencent ads user-action interface (sendCL). The native
// layer triggers them by name; each sends one POST and only logs the answer.
#pragma once

#include "shell/base/Singleton.h"

#include <string>

class OtherHttpClient : public SingletonGetMono<OtherHttpClient> {
public:
    // The WeChat app id and secret; empty ones are taken from the build settings on the
    // first activation. The secret is never logged.
    std::string wxid;
    std::string wxsecret;

    // Registers the instance and the entry points "sendOppo" and "sendCL" for calls by name.
    void Awake() override;

    // Reports the activation to the OPPO conversion interface: the signed OppoRequest body
    // to OPPO_URL + "api/uploadActiveData". Not sent (error logged) when the IMEI key is not
    // Base64 of 16 bytes, the salt is missing or the run has no HTTP client.
    void sendOppo();
    // Reports a "START_APP" action to the Tencent ads host + "v1.1/user_actions/add" with the
    // access token, timestamp and nonce in the query. Not sent (error logged) without an
    // access token or HTTP client. The token never reaches the log.
    void sendCL();
};

// "OtherHttpClient" in templates (no fields: the WeChat values come from the build settings).
void RegisterOtherHttpClientComponent();

// The start scene's client of outside services: the app-activation reports to the OPPO ad
// platform (sendOppo) and to the Tencent ads user-action interface (sendCL), each one POST
// whose answer is only logged, and the WeChat binding (getToken): the authorisation code the
// native layer hands over is exchanged for an access token and openid, which the backend
// login of type 1 takes. The native layer triggers them by name ("getToken" with the code).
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

    // The WeChat authorisation code from the native layer (frame loop): a GET of
    // "sns/oauth2/access_token" on the WeChat API host with the app id, the secret and the
    // code (each escaped, so a code cannot change the request), then, on HTTP 200, the
    // backend login of type 1 with the answer's token and openid (a WeChat error answer
    // logs in with empty ones, and the backend refuses). Any other status is logged and ends
    // it. The address (it carries the secret) and the tokens never reach the log. A second
    // code while one is on its way is a second, independent exchange.
    void getToken(const std::string& code);
    // The address getToken asks, for `code`.
    std::string TokenUrl(const std::string& code) const;
};

// "OtherHttpClient" in templates (no fields: the WeChat values come from the build settings).
void RegisterOtherHttpClientComponent();

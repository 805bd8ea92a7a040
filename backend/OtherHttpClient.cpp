/*
 * Sends two activation reports and trades a WeChat login code for a token, which it passes to
 * HttpWithdrawal::Login. Awake registers the three operations by name, so they can be started by a
 * call or a message. Each report gives up with a logged error when a setting it needs is missing.
 * All requests go through the runtime's HTTP client with the shared time limits, and their answers
 * are handled later in callbacks. The report answers are only logged, and no request here is
 * retried.
 */
#include "backend/OtherHttpClient.h"

#include "backend/BackendRecords.h"
#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "backend/HttpConstant.h"
#include "backend/OppoRequest.h"
#include "backend/OtherRequest.h"
#include "backend/RequestText.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "device/TimeUtils.h"
#include "platform/core/Template.h"
#include "platform/json/JsonRecord.h"
#include "platform/net/HttpSystem.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kTag = "OtherHttpClient";
constexpr const char* kOppoAnswerTag = "OtherHttpClient http";
constexpr const char* kTencentAnswerTag = "http";
constexpr const char* kJsonType = "application/json;charset=utf-8";
// Answers are only logged; a runaway body must not flood the log.
constexpr std::size_t kLoggedAnswerBytes = 4096;

// A configured host followed by a relative path, whether or not the host ends in "/".
std::string Join(std::string host, std::string_view path) {
    // Both "h" and "h/" joined with "a/b" give "h/a/b". An empty host gets no slash, so the result
    // is the bare path.
    if (!host.empty() && host.back() != '/') host += '/';
    host.append(path);
    return host;
}

std::string Clipped(const std::string& body) {
    if (body.size() <= kLoggedAnswerBytes) return body;
    // A body of 5000 bytes becomes its first 4096 bytes followed by "... (5000 bytes)". The cut
    // counts bytes, so it can split a multi-byte character at the end.
    return body.substr(0, kLoggedAnswerBytes) + "... (" + std::to_string(body.size()) + " bytes)";
}

std::string ErrorOf(const zp::net::HttpResponse& response) {
    std::string text = response.ErrorText();
    // Covers a request that did get an answer but with an unwanted status, where there may be no
    // error text: a 404 then reads "HTTP status 404".
    if (text.empty()) text = "HTTP status " + std::to_string(response.status);
    return text;
}

// Returns null after logging which report is dropped, so callers just return. The pointer refers
// to the client held by the HttpSystem and must not be deleted.
zp::net::HttpClient* ClientOf(zp::Runtime& runtime, const char* report) {
    zp::net::HttpSystem* http = zp::net::HttpSystem::Find(runtime);
    if (!http) LogUtil::Error(kTag, std::string("no HTTP client in this run; the ") + report + " is not sent");
    return http ? &http->Client() : nullptr;
}

} // namespace

void OtherHttpClient::Awake() {
    SingletonGetMono<OtherHttpClient>::Awake();
    const BuildConfig& settings = BuildConfig::Current();
    // Values already present in the fields win; the build settings only fill the empty ones.
    if (wxid.empty()) wxid = settings.Text(BuildConfig::Key::WxAppId);
    if (wxsecret.empty()) wxsecret = settings.Text(BuildConfig::Key::WxAppSecret);
    RegisterMethod("sendOppo", [this] { sendOppo(); });
    RegisterMethod("sendCL", [this] { sendCL(); });
    RegisterMessage("getToken", [this](const std::string& code) { getToken(code); });
}

void OtherHttpClient::sendOppo() {
    OppoRequest record(AndroidSend::getNative("imei"));
    if (!record.Ready()) {
        LogUtil::Error(kTag, record.Problem() + "; the OPPO activation report is not sent");
        return;
    }
    // getMd5 simply leaves out an absent salt and would still return a well-formed signature, so
    // the missing salt has to be caught here.
    if (!record.salt || record.salt->empty()) {
        LogUtil::Error(kTag, "no OPPO signing salt in the build settings; the OPPO activation report is not sent");
        return;
    }
    // The signature covers these exact bytes, so the same string is signed and posted. Writing the
    // record out a second time after any change would break the match.
    const std::string body = zp::json::ToJsonText(record);
    const std::string signature = record.getMd5(body);
    if (signature.empty()) {
        LogUtil::Error(kTag, "the OPPO report cannot be signed; it is not sent");
        return;
    }
    zp::net::HttpClient* client = ClientOf(GetRuntime(), "OPPO activation report");
    if (!client) return;

    // The salt travels in the body because the interface wants it there; it stays out of the log.
    OppoRequest logged = record;
    logged.salt = "***";
    LogUtil::D("other", zp::json::ToJsonText(logged));

    zp::net::HttpRequest request = zp::net::HttpRequest::Post(Join(HttpConstant::OPPO_URL, "api/uploadActiveData"), body);
    // The timestamp header repeats the value that is in the body and in the signed text; a fresh
    // clock reading here could differ from both.
    request.Header("signature", signature)
        .Header("timestamp", std::to_string(record.timestamp))
        .Header("Content-Type", kJsonType);
    RequestText::ApplyTimeLimits(request);
    // The callback captures nothing, so it does not matter whether this component still exists
    // when the answer comes.
    client->Start(std::move(request), [](const zp::net::HttpResponse& response) {
        // Only status 200 is logged as a result; any other completed status, even 204, goes to the
        // error line.
        if (response.Completed() && response.status == 200) {
            LogUtil::D(kOppoAnswerTag, "返回数据>>>>" + Clipped(response.body));
        } else {
            LogUtil::D(kOppoAnswerTag, "http>>>res>>>error" + ErrorOf(response));
        }
    });
}

// One clock reading serves the whole report: at t = 1700000000 the query ends in
// "&timestamp=1700000000&nonce=1700000000", and the record in the body gets the same t.
void OtherHttpClient::sendCL() {
    const std::int64_t t = TimeUtils::GetCurrentTimeSeconds();
    LogUtil::D("time", std::to_string(t));

    const BuildConfig& settings = BuildConfig::Current();
    const std::string token = settings.Text(BuildConfig::Key::TencentAccessToken);
    if (token.empty()) {
        LogUtil::Error(kTag, "no Tencent ads access token in the build settings; the START_APP report is not sent");
        return;
    }
    zp::net::HttpClient* client = ClientOf(GetRuntime(), "START_APP report");
    if (!client) return;

    const std::string stamp = std::to_string(t);
    const std::string host = Join(settings.Text(BuildConfig::Key::TencentAdsUrl), "v1.1/user_actions/add");
    // Kept apart from the token so that the real address and the logged one share it.
    const std::string tail = "&timestamp=" + stamp + "&nonce=" + stamp;
    // The token is a query value: escaped, so that a stray "&" or "#" in the settings cannot
    // change the address; a hex token is unchanged by it.
    const std::string url = host + "?access_token=" + RequestText::EscapeForUrl(token) + tail;

    const std::string body = zp::json::ToJsonText(OtherRequest(AndroidSend::getNative("imei"), t));
    LogUtil::D("other", body);
    // The logged address is put together again with the token masked. A new query parameter has to
    // be added to both, and url itself must stay out of the log.
    LogUtil::D(kTencentAnswerTag, "request>>>url>>>" + host + "?access_token=***" + tail);

    zp::net::HttpRequest request = zp::net::HttpRequest::Post(url, body);
    request.Header("Content-Type", kJsonType);
    RequestText::ApplyTimeLimits(request);
    client->Start(std::move(request), [](const zp::net::HttpResponse& response) {
        if (response.Completed() && response.status == 200) {
            LogUtil::D(kTencentAnswerTag, "返回数据>>>>" + Clipped(response.body));
        } else {
            LogUtil::D(kTencentAnswerTag, "http>>>res>>>error" + ErrorOf(response));
        }
    });
}

// All three values are escaped, since a "&" or "#" in any of them would cut the query short or add
// parameters. The result contains the app secret, so it must not be logged whole.
std::string OtherHttpClient::TokenUrl(const std::string& code) const {
    const std::string host = BuildConfig::Current().Text(BuildConfig::Key::WxApiUrl);
    return Join(host, "sns/oauth2/access_token?appid=" + RequestText::EscapeForUrl(wxid) +
                          "&secret=" + RequestText::EscapeForUrl(wxsecret) + "&code=" + RequestText::EscapeForUrl(code) +
                          "&grant_type=authorization_code");
}

// A failed request ends here with log lines only. Once a 200 answer arrives the backend login is
// attempted, whatever the answer holds.
void OtherHttpClient::getToken(const std::string& code) {
    zp::net::HttpClient* client = ClientOf(GetRuntime(), "WeChat token request");
    if (!client) return;
    zp::net::HttpRequest request = zp::net::HttpRequest::Get(TokenUrl(code));
    RequestText::ApplyTimeLimits(request);
    client->Start(std::move(request), [](const zp::net::HttpResponse& response) {
        if (!response.Completed() || response.status != 200) {
            // A completed request logs just its status number; an unfinished one has no useful
            // status, so ErrorOf supplies the text.
            LogUtil::D(kTencentAnswerTag, "网络错误>>>>" + (response.Completed() ? std::to_string(response.status) : ErrorOf(response)));
            LogUtil::Error(kTag, "微信回调失败");
            return;
        }
        // This answer can carry tokens, so it is redacted before it is clipped; clipping first
        // could cut a field in half and keep the redaction from recognising it.
        LogUtil::D(kTencentAnswerTag, "返回数据>>>>" + Clipped(RequestText::RedactForLog(response.body)));
        WxModel answer;
        if (const zp::json::Result parsed = zp::json::FromJsonText(response.body, answer); !parsed) {
            // Nothing usable: the backend is asked with empty values and decides.
            LogUtil::Error(kTag, "微信返回无法解析: " + parsed.error);
            // A failed parse may have filled some fields already; the fresh record drops them.
            answer = WxModel{};
        }
        // An error code is logged but does not stop the flow: the login goes out with the
        // access_token and openid the answer held.
        if (answer.errcode != 0) LogUtil::Error(kTag, "微信返回错误 " + std::to_string(answer.errcode));
        LogUtil::Error(kTag, "微信回调成功");
        // Looked up when the answer arrives, not when the request starts, so no pointer to the
        // backend client is kept across the wait.
        if (HttpWithdrawal* http = HttpWithdrawal::Instance()) {
            // The success callback is empty because nothing here uses the number it delivers.
            http->Login([](std::int32_t) {}, 1, answer.access_token, answer.openid);
        } else {
            LogUtil::Error(kTag, "no backend client: the WeChat login is not sent");
        }
    });
}

void RegisterOtherHttpClientComponent() {
    zp::ComponentRegistry::Global().Register<OtherHttpClient>("OtherHttpClient");
}

// The backend client's set-up and request pipeline; its operations are in
// HttpWithdrawalAccount.cpp and HttpWithdrawalConfig.cpp, the start-up sequence in
// HttpWithdrawalStartUp.cpp.
#include "backend/HttpWithdrawal.h"

#include "backend/AesCbcUtil.h"
#include "backend/BuildConfig.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawalSupport.h"
#include "backend/RequestText.h"
#include "backend/SdkData.h"
#include "device/Consent.h"
#include "device/LogUtil.h"
#include "device/SdkAll.h"
#include "state/DataManager.h"

#include "platform/core/Template.h"
#include "platform/net/HttpSystem.h"

using namespace http_withdrawal_detail;

namespace {

using zp::net::HttpRequest;
using zp::net::HttpResponse;

// The host follows SdkAll's server type; without the start scene, the build setting's.
bool ReleaseHost() {
    if (const SdkAll* sdk = SdkAll::Instance()) return sdk->ServerType == ServerType::RELEASE;
    return BuildConfig::Current().Text(BuildConfig::Key::ServerType) == "release";
}

} // namespace

std::string HttpWithdrawal::KEY() { return BuildConfig::Current().Text(BuildConfig::Key::AesKey); }
std::string HttpWithdrawal::IV() { return AesCbcUtil::IV(); }

GameEvent<>& HttpWithdrawal::newPlayerLoggedIn() {
    static GameEvent<> event;
    return event;
}

void HttpWithdrawal::Awake() {
    SingletonGetMono<HttpWithdrawal>::Awake();
    // Whichever client is the registered one at the time of use.
    RemoteValues::SetSource([]() -> RemoteValues* { return HttpWithdrawal::Instance(); });
    if (m_moneyListener == 0) {
        const zp::Ref<HttpWithdrawal> self(this);
        m_moneyListener = DataManager::events().moneyAdded.Add([self](float, float) {
            // The backend keeps the balance too.
            HttpWithdrawal* http = self.Get();
            if (http && http->IsRegisteredInstance()) http->UpdateUserInfo(-1);
        });
    }
    if (!IsRegisteredInstance() || !startUpOnAwake || m_startUpAttempts > 0 || m_waitingForConsent) return;
    // The guest login sends the device id: nothing goes to the backend before the player
    // agreed to the consent (on later launches that is at once).
    m_waitingForConsent = true;
    const zp::Ref<HttpWithdrawal> self(this);
    Consent::Of(GetRuntime()).WhenGiven([self] {
        HttpWithdrawal* http = self.Get();
        if (!http || http->m_startUpAttempts > 0) return;
        http->m_waitingForConsent = false;
        http->StartUpSequence();
    });
}

void HttpWithdrawal::OnDestroy() {
    DataManager::events().moneyAdded.Remove(m_moneyListener);
    m_moneyListener = 0;
    SingletonGetMono<HttpWithdrawal>::OnDestroy();
}

std::function<void()> HttpWithdrawal::CountAsStartUpAnswer() {
    return [] { ++HttpOK; };
}

// --- the pipeline ---

std::string HttpWithdrawal::getEncodeUrl(const std::string& oldUrl) const {
    const BuildConfig& settings = BuildConfig::Current();
    std::string url =
        settings.Text(ReleaseHost() ? BuildConfig::Key::BackendReleaseUrl : BuildConfig::Key::BackendTestUrl) + oldUrl;
    // The keyed query is ciphertext; the log keeps the path only.
    const std::size_t query = url.find('?');
    LogUtil::D("http>>>>request>>>url>>>", query == std::string::npos ? url : url.substr(0, query) + "?en=...");
    return url;
}

std::string HttpWithdrawal::KeyedPath(const std::string& url, const std::string& key, std::int32_t id) const {
    const std::string query = RequestText::KeyedQuery(key, SdkData::Current().VersionCode, id);
    zp::net::CryptoResult encrypted = AesCbcUtil::Encrypt(query, KEY());
    // Without a usable key the request still goes out and the backend refuses it.
    return url + "?en=" + RequestText::EscapeForUrl(encrypted.ValueOr(""));
}

HttpRequest HttpWithdrawal::BuildGet(std::string fullUrl, std::int32_t id, std::optional<std::string> parameter) const {
    HttpRequest request = HttpRequest::Get(std::move(fullUrl));
    request.body = std::move(parameter);
    request.headers = RequestText::Headers(IV(), SdkData::Current().APPLICATION_ID, id, HttpDataManager::getCookie());
    RequestText::ApplyTimeLimits(request);
    LogUtil::D("http>>>res>>>app_id code=", std::to_string(id));
    return request;
}

std::optional<HttpRequest> HttpWithdrawal::BuildPost(std::string fullUrl, std::optional<std::string> parameter) const {
    HttpRequest request;
    request.method = zp::net::HttpMethod::Post;
    request.url = std::move(fullUrl);
    if (parameter) {
        zp::net::CryptoResult encrypted = AesCbcUtil::Encrypt(*parameter, KEY());
        if (!encrypted) {
            LogUtil::Error("http>>>res>>>error", "the request body cannot be encrypted: " + encrypted.error);
            return std::nullopt;
        }
        request.body = *encrypted;
    }
    const std::int32_t appId = AppId();
    request.headers = RequestText::Headers(IV(), SdkData::Current().APPLICATION_ID, appId, HttpDataManager::getCookie());
    RequestText::ApplyTimeLimits(request);
    LogUtil::D("http>>>res>>>app_id code=", std::to_string(appId));
    return request;
}

void HttpWithdrawal::Send(HttpRequest request, AnswerHandler handler) {
    zp::net::HttpClient& client = zp::net::HttpSystem::Install(GetRuntime()).Client();
    zp::Ref<HttpWithdrawal> self(this);
    client.Start(std::move(request), [self, handler = std::move(handler)](HttpResponse response) {
        // The component went with its scene: nobody is left to hear the answer.
        if (!self) return;
        handler(response);
    });
}

bool HttpWithdrawal::CheckStatus(const HttpResponse& response) {
    if (response.Completed() && response.status == 200) return true;
    std::string why = response.ErrorText();
    if (why.empty()) why = "status " + std::to_string(response.status);
    LogUtil::D("http>>>res>>>error", why);
    return false;
}

void HttpWithdrawal::LogDecrypted(const std::string& path, const std::string& plainText) {
    LogUtil::D("url-->" + path + "-->解密后数据--->", RequestText::RedactForLog(plainText));
}

void RegisterHttpWithdrawalComponent() {
    zp::ComponentRegistry::Global().Register<HttpWithdrawal>(
        "HttpWithdrawal", [](HttpWithdrawal& http, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "startUpOnAwake", http.startUpOnAwake);
        });
}

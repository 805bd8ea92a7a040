#include "backend/HttpWithdrawal.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/AesCbcUtil.h"
#include "backend/BuildConfig.h"
#include "backend/HttpConstant.h"
#include "backend/HttpDataManager.h"
#include "backend/RequestText.h"
#include "backend/SdkData.h"
#include "board/Config.h"
#include "device/Consent.h"
#include "device/LogUtil.h"
#include "device/RegionRule.h"
#include "device/SdkAll.h"
#include "device/Tools.h"
#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/json/JsonRecord.h"
#include "platform/net/HttpSystem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

using zp::net::HttpRequest;
using zp::net::HttpResponse;

// The host follows SdkAll's server type; without the start scene, the build setting's.
bool ReleaseHost() {
    if (const SdkAll* sdk = SdkAll::Instance()) return sdk->ServerType == ServerType::RELEASE;
    return BuildConfig::Current().Text(BuildConfig::Key::ServerType) == "release";
}

std::string Decimal(double value) { return zp::json::ToJsonText(value); }

std::int32_t AppId() { return SdkData::Current().appID(); }

// Parses a configuration record carried as text; logs and returns nothing when it does not fit.
template <class T>
std::optional<T> ParseValue(std::string_view what, const std::string& text) {
    T record{};
    if (zp::json::Result parsed = zp::json::FromJsonText(text, record); !parsed) {
        LogUtil::Error("http>>>res>>>error", std::string(what) + ": the value text does not fit: " + parsed.error);
        return std::nullopt;
    }
    return record;
}

// The public address as text: surrounding space trimmed; anything but an address is refused.
std::string AddressFrom(std::string_view body) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!body.empty() && space(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
    while (!body.empty() && space(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
    const bool plausible = !body.empty() && body.size() <= 45 && std::all_of(body.begin(), body.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':';
    });
    if (!plausible) {
        LogUtil::Error("http>>>res>>>error", "the public address answer is not an address");
        return {};
    }
    return std::string(body);
}

} // namespace

std::string HttpWithdrawal::KEY() { return BuildConfig::Current().Text(BuildConfig::Key::AesKey); }
std::string HttpWithdrawal::IV() { return AesCbcUtil::IV(); }

void HttpWithdrawal::Awake() {
    SingletonGetMono<HttpWithdrawal>::Awake();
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

// --- operations ---

void HttpWithdrawal::GetServertime(std::function<void(std::int64_t)> callback) {
    SendServertime(std::move(callback), nullptr);
}

void HttpWithdrawal::SendServertime(std::function<void(std::int64_t)> callback, std::function<void()> onFailure) {
    GET<Servertime>(URL_TIME, AppId(), std::string("{}"),
                    [callback = std::move(callback), onFailure = std::move(onFailure)](bool ok, const Servertime* data) {
                        if (!ok) {
                            if (onFailure) onFailure();
                            return;
                        }
                        if (Tools* tools = Tools::Instance()) tools->serverTime = data->servertime;
                        if (callback) callback(data->servertime);
                    });
}

void HttpWithdrawal::Login(std::function<void(std::int32_t)> loginBack, std::int32_t loginType,
                           std::optional<std::string> token, std::optional<std::string> openid) {
    SendLogin(loginType, std::move(token), std::move(openid), std::move(loginBack), nullptr, [] { ++HttpOK; });
}

void HttpWithdrawal::SendLogin(std::int32_t loginType, std::optional<std::string> token,
                               std::optional<std::string> openid, std::function<void(std::int32_t)> loginBack,
                               std::function<void()> onFailure, std::function<void()> count) {
    RequestLogin request;
    request.app_id = AppId();
    request.platform = loginType;
    if (loginType != 0) {
        request.token = token.value_or("");
        request.openid = openid.value_or("");
        request.name = "";
        request.avatar_url = "";
    }
    request.device_id = WithdrawalData::GerDevicId();
    request.country = "cn";
    request.adid = "";
    request.app_version = std::to_string(SdkData::Current().VersionCode);
    // A guest request carries no openid at all; one that is present counts even when empty
    // only if it is not the empty text.
    std::optional<std::string> sentOpenid = loginType != 0 ? std::optional<std::string>(request.openid) : std::nullopt;
    zp::Ref<HttpWithdrawal> self(this);
    POST<LoginModel>(URL_LOGIN, zp::json::ToJsonText(request),
                     [self, loginType, sentOpenid, loginBack = std::move(loginBack), onFailure = std::move(onFailure),
                      count = std::move(count)](bool ok, const LoginModel* model) {
                         if (!ok) {
                             if (onFailure) onFailure();
                             return;
                         }
                         if (self) self->HandleLogin(*model, loginType, sentOpenid, loginBack, count);
                     });
}

void HttpWithdrawal::HandleLogin(const LoginModel& model, std::int32_t loginType,
                                 const std::optional<std::string>& openid,
                                 const std::function<void(std::int32_t)>& loginBack,
                                 const std::function<void()>& count) {
    if (!openid || !openid->empty()) StatisticUtil::sendEvent("weixin_login");
    if (model.money == 0) {
        if (Config* config = Config::Instance()) config->newpeople = true;
        LogUtil::D("新人", "");
    }
    WithdrawalData::SetUserID(model.ID);
    WithdrawalData::SetUserName(model.name);
    WithdrawalData::SetUserImage(model.avatar_url);
    WithdrawalData::openId = model.openid;
    StatisticUtil::UserSet("new_user_id", model.ID);
    StatisticUtil::login(std::to_string(model.ID));
    AfStatisticUtil::setCustomerUserId(std::to_string(model.ID));
    if (loginType == 1) LogUtil::D("微信登陆成功", "");
    LogUtil::D("登陆接口", RequestText::RedactForLog(zp::json::ToJsonText(model)));
    WithdrawalData::SetUserMoney(static_cast<float>(model.money));
    if (loginBack) loginBack(-1);
    if (count) count();
}

void HttpWithdrawal::getConfig() {
    RequestConfig([](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestConfig(std::function<void(bool)> answered) {
    GET<ConfigDataInfo>(URL_USER_CONFIG, std::string(HttpConstant::KEY_CONFIG), AppId(), std::string("{}"),
                        [answered = std::move(answered)](bool ok, const ConfigDataInfo* answer) {
                            if (answered) answered(ok);
                            if (!ok) return;
                            if (auto inner = ParseValue<ConfigDataInfo>("config", answer->value)) {
                                HttpDataManager::saveConfig(inner->data);
                            }
                        });
}

void HttpWithdrawal::getProgressConfig() {
    GET<ProgressDataInfo>(URL_USER_CONFIG, std::string("xiaoetixian"), AppId(), std::string("{}"),
                          [](bool ok, const ProgressDataInfo* answer) {
                              if (!ok) return;
                              ++HttpOK;
                              if (auto inner = ParseValue<ProgressDataInfo>("xiaoetixian", answer->value)) {
                                  ProgressRewardManager::ProgressInfo = inner->data;
                              }
                          });
}

void HttpWithdrawal::getProgressTaskConfig() {
    GET<ProgressTaskDataInfo>(URL_USER_CONFIG, std::string("tixiandang"), AppId(), std::string("{}"),
                              [](bool ok, const ProgressTaskDataInfo* answer) {
                                  if (!ok) return;
                                  if (auto inner = ParseValue<ProgressTaskDataInfo>("tixiandang", answer->value)) {
                                      WithdrawalData::getProgressTask(inner->data);
                                  }
                              });
}

void HttpWithdrawal::getUpdateConfig() {
    GET<ConfigModel>(URL_USER_CONFIG, std::string(HttpConstant::KEY_UPDATE), AppId(), std::string("{}"),
                     [](bool ok, const ConfigModel* answer) {
                         if (!ok) return;
                         if (auto update = ParseValue<UpdateConfig>("update", answer->value)) {
                             HttpDataManager::saveUpdateConfig(*update);
                         }
                     });
}

void HttpWithdrawal::GetNeeBeeConfig(std::function<void()> ac) {
    RequestDayTask(std::move(ac), [](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestDayTask(std::function<void()> ac, std::function<void(bool)> answered) {
    zp::Ref<HttpWithdrawal> self(this);
    GET<ConfigModel>(URL_USER_CONFIG, std::string("daytask"), AppId(), std::string("{}"),
                     [self, ac = std::move(ac), answered = std::move(answered)](bool ok, const ConfigModel* answer) {
                         if (answered) answered(ok);
                         if (!ok) return;
                         const int count = self ? ++self->m_neeBeeCount : 0;
                         LogUtil::D("neb", std::to_string(count));
                         if (auto tasks = ParseValue<EveryTask>("daytask", answer->value)) {
                             WithdrawalData::myTaskday = std::move(*tasks);
                         }
                         WithdrawalData::setConfigEveryTask(answer->value);
                         if (ac) ac();
                     });
}

std::string HttpWithdrawal::TierKey(double money) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", money);
    return text;
}

void HttpWithdrawal::GetUserConfig() {
    RequestTierTable([](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestTierTable(std::function<void(bool)> answered) {
    zp::Ref<HttpWithdrawal> self(this);
    GET<AppConfigInfo>(URL_USER_CONFIG, SdkData::Current().configKey, AppId(), zp::json::ToJsonText(AppConfigRequest{}),
                       [self, answered = std::move(answered)](bool ok, const AppConfigInfo* answer) {
                           if (answered) answered(ok);
                           if (!ok) return;
                           const int count = self ? ++self->m_userConfigCount : 0;
                           LogUtil::D("userconfig", std::to_string(count));
                           std::optional<AppConfigInfo> table = ParseValue<AppConfigInfo>("userconfig", answer->value);
                           if (!table) return;
                           for (const Withdrawal& tier : table->data.tixian) {
                               // Two tiers that read alike after rounding: the first one stays.
                               WithdrawalData::myConfigTask.emplace(TierKey(tier.money), tier);
                           }
                       });
}

void HttpWithdrawal::GetIP(std::function<void(std::string)> done) {
    HttpRequest request = HttpRequest::Get(BuildConfig::Current().Text(BuildConfig::Key::IpEchoUrl));
    RequestText::ApplyTimeLimits(request);
    zp::net::HttpClient& client = zp::net::HttpSystem::Install(GetRuntime()).Client();
    zp::Ref<HttpWithdrawal> self(this);
    client.Start(std::move(request), [self, done = std::move(done)](HttpResponse response) {
        if (!self) return;
        std::string address;
        if (CheckStatus(response)) address = AddressFrom(response.body);
        if (done) done(std::move(address));
    });
}

void HttpWithdrawal::GetIpinfo() {
    zp::Ref<HttpWithdrawal> self(this);
    GetIP([self](std::string address) {
        if (!self) return;
        IpinfoModel request;
        request.user_id = WithdrawalData::GetUserId();
        request.app_id = AppId();
        request.user_ip = std::move(address);
        self->POST<Ipdata>(URL_IPINFO, zp::json::ToJsonText(request), [self](bool ok, const Ipdata* data) {
            if (ok && self) self->Remote = data->Region;
        });
    });
}

bool HttpWithdrawal::isRemoteAreas() const { return RegionRule::isRemoteAreas(Remote.value_or("")); }

void HttpWithdrawal::UpdateUserInfo(float money) {
    UpdateUser request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    const SdkAll* sdk = SdkAll::Instance();
    request.app_version = sdk ? sdk->VERSION_CODE : std::string(SdkAll::DEFAULT_VERSION_CODE);
    request.money = money < 0 ? DataManager::getCurrentMoney() : money;
    request.rv_count = DataManager::getRvCount();
    request.name = "";
    POST<LoginModel>(URL_UPDATEUSERINFO, zp::json::ToJsonText(request), [](bool ok, const LoginModel*) {
        if (ok) LogUtil::D("更新数据", "");
    });
}

void HttpWithdrawal::requestCash(float cash, std::int32_t withdrawltype, std::function<void(bool)> callBack) {
    StatisticUtil::userAdd({{"withdraw_type", cash}});
    UploadWithdrawal request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.wd_type = withdrawltype;
    request.withdraw_value = cash;
    request.openid = WithdrawalData::openId;
    // The user id stays out of the log, as in the answers.
    LogUtil::D("上报的数据", std::to_string(request.app_id) + "-" + RequestText::kRedacted + "-" +
                                std::to_string(withdrawltype) + "-" + Decimal(cash));
    zp::Ref<HttpWithdrawal> self(this);
    POST<UploadWithdrawal>(URL_WITHDRAW, zp::json::ToJsonText(request),
                           [self, callBack = std::move(callBack)](bool ok, const UploadWithdrawal*) {
                               if (ok && self) {
                                   self->getCash(callBack);
                               } else if (callBack) {
                                   callBack(false);
                               }
                           });
}

void HttpWithdrawal::getCash(std::function<void(bool)> callBack) {
    RequestHistory(std::move(callBack), [](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestHistory(std::function<void(bool)> callBack, std::function<void(bool)> answered) {
    WithDrawResponse request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.wd_type = 1;
    request.GetUserWithdrawResp.emplace();
    POST<WithDrawResponse>(
        URL_USERWITHDRAW, zp::json::ToJsonText(request),
        [callBack = std::move(callBack), answered = std::move(answered)](bool ok, const WithDrawResponse* answer) {
            if (answered) answered(ok);
            if (!ok) {
                if (callBack) callBack(false);
                return;
            }
            WithdrawalData::BigmySuccessAndIn.clear();
            if (!answer->GetUserWithdrawResp) return;
            double applied = 0;
            double paid = 0;
            const auto count = static_cast<std::int32_t>(answer->GetUserWithdrawResp->size());
            std::vector<Amount> amounts;
            for (const WithDrawResponseData& entry : *answer->GetUserWithdrawResp) {
                if (entry.status == 2) {
                    applied += entry.withdraw_value;
                    paid += entry.withdraw_value;
                    WithdrawalData::BigmySuccessAndIn.push_back(entry);
                    LogUtil::D("大额提现记录", Decimal(entry.withdraw_value));
                    amounts.push_back(Amount{entry.withdraw_value});
                } else if (entry.status == 1) {
                    applied += entry.withdraw_value;
                    WithdrawalData::BigmySuccessAndIn.push_back(entry);
                    LogUtil::D("大额提现中记录", Decimal(entry.withdraw_value));
                }
            }
            StatisticUtil::UserSetOnce("tixian_apply_number", applied);
            StatisticUtil::UserSetOnce("tixian_apply_times", count);
            StatisticUtil::UserSetOnce("tixian_account_number", paid);
            if (!amounts.empty()) WithdrawalData::getWithdrawStatus(amounts);
            if (callBack) callBack(true);
        });
}

void HttpWithdrawal::SetUserActivityDay(std::int32_t day) {
    ActivityModel request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.level = 0;
    if (day != -1) request.days = day;
    POST<ActivityDays>(URL_SETACTIVITY, zp::json::ToJsonText(request), [](bool ok, const ActivityDays* answer) {
        if (!ok) return;
        WithdrawalData::ActivityDayNumber = answer->days;
        LogUtil::D("老接口的天数上传给新服务", std::to_string(answer->days));
    });
}

void HttpWithdrawal::GetUserActivityDay(std::int32_t) {
    RequestActivityDays([](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestActivityDays(std::function<void(bool)> answered) {
    ActivityModel request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    zp::Ref<HttpWithdrawal> self(this);
    POST<ActivityDays>(URL_GETACTIVITY, zp::json::ToJsonText(request),
                       [self, answered = std::move(answered)](bool ok, const ActivityDays* answer) {
                           if (answered) answered(ok);
                           if (!ok) return;
                           const int count = self ? ++self->m_activityCount : 0;
                           LogUtil::D("获取连续活跃天数", std::to_string(count));
                           WithdrawalData::ActivityDayNumber = answer->days;
                       });
}

void HttpWithdrawal::SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action) {
    UserDataModel<std::vector<GetUserDataModelKV>> request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.data = std::vector<GetUserDataModelKV>{{key, value}};
    POST<zp::json::Json>(URL_USER_DATA, zp::json::ToJsonText(request),
                         [action = std::move(action)](bool ok, const zp::json::Json*) {
                             if (ok && action) action();
                         });
}

void HttpWithdrawal::GetKeyValue(const std::string& key, std::function<void(std::optional<std::string>)> call) {
    GetUserDataModel<std::vector<std::string>> request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.key = {key};
    using Answer = UserDataModel<std::vector<GetUserDataModelKV>>;
    POST<Answer>(URL_GET_USER_DATA, zp::json::ToJsonText(request),
                 [call = std::move(call)](bool ok, const Answer* answer) {
                     if (!ok) return;
                     if (!answer->data || answer->data->empty()) {
                         if (call) call(std::nullopt);
                         return;
                     }
                     const std::string& value = answer->data->front().data_v;
                     LogUtil::D("获取参数--》", value);
                     if (call) call(value);
                 });
}

void HttpWithdrawal::RemoveUserData(std::function<void()> action) {
    ResetUser request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.device_id = WithdrawalData::GerDevicId();
    POST<ResetUser>(URL_RESET_USER, zp::json::ToJsonText(request),
                    [action = std::move(action)](bool ok, const ResetUser*) {
                        if (ok && action) action();
                    });
}

// --- start-up ---

std::chrono::milliseconds HttpWithdrawal::RetryDelay(int failedAttempts) {
    const int doublings = std::clamp(failedAttempts - 1, 0, 5);
    return std::min(std::chrono::milliseconds(1000) * (1 << doublings), std::chrono::milliseconds(30'000));
}

const char* HttpWithdrawal::StepName(StartUpStep step) {
    switch (step) {
    case StartUpStep::Login: return "login";
    case StartUpStep::Config: return "config";
    case StartUpStep::History: return "history";
    case StartUpStep::ActivityDays: return "activity days";
    case StartUpStep::DayTask: return "daytask";
    case StartUpStep::TierTable: return "tier table";
    }
    return "?";
}

bool HttpWithdrawal::StartUpComplete() const {
    return std::all_of(m_steps.begin(), m_steps.end(), [](const StepState& s) { return s.counted; });
}

bool HttpWithdrawal::StartUpWaitsForRetry() const {
    return m_sequenceRetryPending ||
           std::any_of(m_steps.begin(), m_steps.end(), [](const StepState& s) { return s.retryPending; });
}

void HttpWithdrawal::StartUpSequence() {
    if (m_startUpDone) return;
    m_sequenceRetryPending = false;
    ++m_startUpAttempts;
    StartUpTime();
}

void HttpWithdrawal::StartUpTime() {
    zp::Ref<HttpWithdrawal> self(this);
    SendServertime(
        [self](std::int64_t) {
            if (self) self->StartUpLogin();
        },
        [self] {
            if (self) self->RetryStartUp("the server time");
        });
}

void HttpWithdrawal::StartUpLogin() {
    zp::Ref<HttpWithdrawal> self(this);
    SendLogin(
        0, std::nullopt, std::nullopt,
        [self](std::int32_t) {
            if (self) self->StartUpFollowUps();
        },
        [self] {
            if (self) self->RetryStartUp("the guest login");
        },
        [self] {
            if (self) self->CountOnce(StartUpStep::Login);
        });
}

void HttpWithdrawal::StartUpFollowUps() {
    if (m_startUpDone) return;
    m_startUpDone = true;
    m_failedStartUps = 0;
    SendStep(StartUpStep::Config);
    GetIpinfo();
    SendStep(StartUpStep::History);
    SendStep(StartUpStep::ActivityDays);
    SetUserActivityDay(-1);
    LogUtil::D("老接口的天数-》", "-1");
    SendStep(StartUpStep::DayTask);
    SendStep(StartUpStep::TierTable);
}

void HttpWithdrawal::RetryStartUp(const char* what) {
    ++m_failedStartUps;
    const std::chrono::milliseconds delay = RetryDelay(m_failedStartUps);
    zp::Log::Warning(std::string("HttpWithdrawal: ") + what + " failed; the start-up tries again in " +
                     std::to_string(delay.count()) + " ms");
    m_sequenceRetryPending = true;
    Invoke("RetryStartUp", static_cast<float>(delay.count()) / 1000.0f, [this] { StartUpSequence(); });
}

void HttpWithdrawal::CountOnce(StartUpStep step) {
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    // However many answers come for one request (a late one after its retry went out), the
    // loading screen hears of it once.
    if (state.counted) return;
    state.counted = true;
    ++HttpOK;
}

void HttpWithdrawal::SendStep(StartUpStep step) {
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    if (state.counted || state.inFlight) return;
    state.inFlight = true;
    state.retryPending = false;
    zp::Ref<HttpWithdrawal> self(this);
    auto answered = [self, step](bool ok) {
        if (self) self->StepAnswered(step, ok);
    };
    switch (step) {
    case StartUpStep::Login:
        // The login belongs to the sequence (server time first); it is never sent alone.
        state.inFlight = false;
        break;
    case StartUpStep::Config: RequestConfig(answered); break;
    case StartUpStep::History: RequestHistory(nullptr, answered); break;
    case StartUpStep::ActivityDays: RequestActivityDays(answered); break;
    case StartUpStep::DayTask: RequestDayTask(nullptr, answered); break;
    case StartUpStep::TierTable: RequestTierTable(answered); break;
    }
}

void HttpWithdrawal::StepAnswered(StartUpStep step, bool ok) {
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    state.inFlight = false;
    if (ok) {
        state.failures = 0;
        CountOnce(step);
        return;
    }
    if (state.counted || state.retryPending) return;
    ++state.failures;
    const std::chrono::milliseconds delay = RetryDelay(state.failures);
    zp::Log::Warning(std::string("HttpWithdrawal: the start-up's ") + StepName(step) +
                     " request failed; it is sent again in " + std::to_string(delay.count()) + " ms");
    state.retryPending = true;
    Invoke(std::string("RetryStartUp.") + StepName(step), static_cast<float>(delay.count()) / 1000.0f,
           [this, step] { SendStep(step); });
}

void HttpWithdrawal::RetryNow() {
    if (!m_startUpDone) {
        if (!m_sequenceRetryPending) return;
        CancelInvoke("RetryStartUp");
        m_failedStartUps = 0;
        StartUpSequence();
        return;
    }
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        StepState& state = m_steps[i];
        if (!state.retryPending) continue;
        const auto step = static_cast<StartUpStep>(i);
        CancelInvoke(std::string("RetryStartUp.") + StepName(step));
        state.failures = 0;
        SendStep(step);
    }
}

void RegisterHttpWithdrawalComponent() {
    zp::ComponentRegistry::Global().Register<HttpWithdrawal>(
        "HttpWithdrawal", [](HttpWithdrawal& http, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "startUpOnAwake", http.startUpOnAwake);
        });
}

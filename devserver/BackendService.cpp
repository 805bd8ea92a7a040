#include "devserver/BackendService.h"

#include "platform/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/NumberFormat.h"
#include "platform/net/Crypto.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <limits>

namespace zp::devserver {
namespace {

namespace json = zp::json;

constexpr std::string_view kJsonType = "application/json; charset=utf-8";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Secrets are compared without an early exit, so timing tells nothing about them.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

double Yuan(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

bool Fit(std::initializer_list<const std::string*> texts, std::size_t limit = BackendService::kMaxText) {
    for (const std::string* text : texts) {
        if (text->size() > limit) return false;
    }
    return true;
}

// The one field every request record has.
struct AppOnly {
    std::int32_t app_id = 0;
    template <class V>
    void Fields(V& v) {
        v("app_id", app_id);
    }
};

template <class T>
std::optional<T> DecodeRecord(const json::Json& root, std::string* why) {
    T record{};
    if (json::Result decoded = json::FromJson(root, record); !decoded) {
        *why = "the request does not fit its record: " + decoded.error;
        return std::nullopt;
    }
    return record;
}

LoginModel ToLoginModel(const UserRecord& user, bool created) {
    LoginModel model;
    model.ID = Clamp32(user.id);
    model.created_at = Clamp32(user.createdAt);
    model.update_at = Clamp32(user.updateAt);
    model.login_at = Clamp32(user.loginAt);
    model.name = user.name;
    model.avatar_url = user.avatarUrl;
    model.invite_code = user.inviteCode;
    model.device_id = user.deviceId;
    model.openid = user.openid;
    model.country = user.country;
    model.adid = user.adid;
    model.app_id = user.appId;
    model.app_version = user.appVersion;
    model.coin = user.coin;
    model.money = Yuan(user.moneyCents);
    model.rv_count = user.rvCount;
    model.is_register = created ? 1 : 0;
    return model;
}

WithDrawResponseData ToResponseData(const WithdrawalRecord& record) {
    WithDrawResponseData data;
    data.id = Clamp32(record.id);
    data.created_at = Clamp32(record.createdAt);
    data.updated_at = Clamp32(record.updatedAt);
    data.uid = Clamp32(record.userId);
    data.app_id = record.appId;
    data.current_value = Yuan(record.balanceAfterCents);
    data.rv_count = record.rvCount;
    data.wd_type = record.wdType;
    data.withdraw_value = Yuan(record.amountCents);
    data.status = record.status;
    data.cheat_status = 0;
    return data;
}

HttpReply Plain(int status, std::string text) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(text);
    return reply;
}

HttpReply JsonReply(const json::Json& body) {
    HttpReply reply;
    reply.contentType = std::string(kJsonType);
    reply.body = json::WriteJsonText(body);
    return reply;
}

HttpReply WxError(int code, const char* message) {
    json::Json body = json::Json::object();
    body["errcode"] = code;
    body["errmsg"] = message;
    return JsonReply(body);
}

std::optional<std::string> QueryValue(const HttpCall& call, std::string_view name) {
    std::optional<std::string_view> raw = RawQueryParameter(call.target, name);
    if (!raw) return std::nullopt;
    return PercentDecode(*raw);
}

std::string Md5(std::string_view text) { return net::Crypto::Md5Hex(text).ValueOr({}); }

// Stable stand-ins for WeChat's per-app and cross-app ids: "o"/"u" and 27 hex digits.
std::string OpenidFor(std::string_view code) { return "o" + Md5("zephyra-wx-openid:" + std::string(code)).substr(0, 27); }
std::string UnionidFor(std::string_view openid) {
    return "u" + Md5("zephyra-wx-unionid:" + std::string(openid)).substr(0, 27);
}
std::string NicknameFor(std::string_view openid) {
    return "玩家" + std::string(openid.substr(openid.size() >= 4 ? openid.size() - 4 : 0));
}

std::optional<std::string> RandomHex(std::size_t bytes) {
    net::CryptoResult random = net::Crypto::RandomBytes(bytes);
    if (!random) return std::nullopt;
    return net::Crypto::ToHex(*random);
}

} // namespace

std::string HttpCall::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringCase(key, name)) return value;
    }
    return {};
}

std::string LocalDate(std::int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return "19700101";
    char text[16];
    const std::size_t size = std::strftime(text, sizeof text, "%Y%m%d", &local);
    return std::string(text, size);
}

struct BackendService::Context {
    const HttpCall& call;
    std::int32_t appId = 0;
};

BackendService::BackendService(const BackendOptions& options, RemoteRecords records, Storage& storage)
    : m_options(options),
      m_records(std::move(records)),
      m_storage(storage),
      m_cipher(options.payloadKey, options.iv),
      m_rules(m_records.tiers) {}

std::int64_t BackendService::Now() const {
    if (m_options.clock) return m_options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool BackendService::AcceptsAppId(std::int32_t appId) const {
    if (m_options.appIds.empty()) return appId > 0;
    return std::find(m_options.appIds.begin(), m_options.appIds.end(), appId) != m_options.appIds.end();
}

template <class T>
HttpReply BackendService::Sealed(AnswerCode code, std::string_view message, const T& data) const {
    HttpReply reply;
    // The client reads the Base64 text whatever the type says; JSON is what it sends too.
    reply.contentType = std::string(kJsonType);
    reply.body = m_cipher.Seal(EnvelopeText(code, message, data));
    return reply;
}

HttpReply BackendService::Refuse(const Context& ctx, AnswerCode code, const std::string& message) const {
    // The path only: queries carry encrypted texts and the OAuth secret.
    Log::Warning("backend: " + ctx.call.method + " " + ctx.call.path + " refused (" +
                 std::to_string(static_cast<int>(code)) + "): " + message);
    return Sealed(code, message, json::Json());
}

std::optional<HttpReply> BackendService::CheckUser(const Context& ctx, std::int32_t userId) {
    StoreStatus status = StoreStatus::Failed;
    if (userId > 0 && m_storage.FindUser(userId, ctx.appId, &status)) return std::nullopt;
    if (userId > 0 && status == StoreStatus::Failed) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
}

void BackendService::PayDueNow() {
    if (m_options.payoutDelay.count() >= 0) m_storage.PayDue(Now(), m_options.payoutDelay.count());
}

bool BackendService::PayWithdrawal(int withdrawalId) { return m_storage.Pay(withdrawalId, Now()); }

int BackendService::PayAllDue() { return m_storage.PayDue(Now(), m_options.payoutDelay.count()); }

HttpReply BackendService::Handle(const HttpCall& call) {
    const std::string& path = call.path;
    if (path.rfind("/en/", 0) == 0) return HandleBackend(call);
    if (path == "/ip") {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return Plain(200, call.remoteAddr);
    }
    if (path == "/lw/single-user/delete") {
        if (call.method != "DELETE") return Plain(405, "method not allowed");
        return HandleToolsDelete(call);
    }
    if (path == "/sns/oauth2/access_token") {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return HandleAccessToken(call);
    }
    if (path == "/sns/userinfo") {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return HandleUserInfo(call);
    }
    return Plain(404, "not found");
}

HttpReply BackendService::HandleBackend(const HttpCall& call) {
    static constexpr std::string_view kPostPaths[] = {
        "/en/user/login",    "/en/update/userinfo", "/en/set/userwithdraw", "/en/get/userwithdraw",
        "/en/set/useractivity", "/en/get/useractivity", "/en/user/data",     "/en/get/userdata",
        "/en/reset/user",    "/en/get/ipinfo"};
    const bool isGet = call.path == "/en/get/servertime" || call.path == "/en/user/config";
    const bool isPost = std::find(std::begin(kPostPaths), std::end(kPostPaths), call.path) != std::end(kPostPaths);
    if (!isGet && !isPost) return Plain(404, "not found");
    if (call.method != (isGet ? "GET" : "POST")) return Plain(405, "method not allowed");

    // A caller without our IV could not read an encrypted answer either.
    if (!SameSecret(call.Header("iv"), m_cipher.Iv())) {
        Log::Warning("backend: " + call.method + " " + call.path + " refused: the iv header does not match");
        return Plain(400, "the iv header does not match");
    }
    std::optional<int> appId = ParseInt(call.Header("app_id"));
    const Context ctx{call, appId.value_or(0)};
    if (!appId || !AcceptsAppId(*appId)) return Refuse(ctx, AnswerCode::Refused, "app id not accepted");

    if (call.path == "/en/get/servertime") {
        // The client sends "{}" in clear; nothing in it matters.
        Servertime time;
        time.servertime = Now();
        return Sealed(AnswerCode::Ok, "success", time);
    }
    if (call.path == "/en/user/config") return HandleConfig(call, ctx.appId);
    return HandlePost(call, ctx.appId);
}

HttpReply BackendService::HandleConfig(const HttpCall& call, std::int32_t appId) {
    const Context ctx{call, appId};
    std::optional<std::string_view> raw = RawQueryParameter(call.target, "en");
    std::optional<std::string> escaped = raw ? PercentDecode(*raw) : std::nullopt;
    std::optional<std::string> plain = escaped ? m_cipher.Open(*escaped) : std::nullopt;
    if (!plain) {
        Log::Warning("backend: GET " + call.path + " refused: the query does not decrypt");
        return Plain(400, "the query does not decrypt");
    }
    std::optional<KeyedQuery> query = ParseKeyedQuery(*plain);
    if (!query) return Refuse(ctx, AnswerCode::BadRequest, "the query is not key=&app_ver=&app_id=");
    if (query->appId != appId) return Refuse(ctx, AnswerCode::Refused, "the query's app id differs from the header's");
    if (!Fit({&query->key, &query->appVer}, 64)) return Refuse(ctx, AnswerCode::BadRequest, "the query is too long");

    auto wrapped = [&](const json::Json& record) {
        ConfigWrapper inner{query->key, query->appVer, "", record};
        ConfigWrapper outer{query->key, query->appVer, json::ToJsonText(inner), json::Json()};
        return Sealed(AnswerCode::Ok, "success", outer);
    };
    auto model = [&](std::string value) {
        ConfigModel answer;
        answer.value = std::move(value);
        answer.withdraw_daycap = m_records.withdrawDaycap;
        answer.withdraw_config = json::ToJsonText(m_records.tiers);
        return Sealed(AnswerCode::Ok, "success", answer);
    };
    const std::string& key = query->key;
    if (key == m_options.tierConfigKey) {
        AppConfigDataInfo table;
        table.tixian = m_records.tiers;
        return wrapped(json::ToJson(table));
    }
    if (key == "config") return wrapped(json::ToJson(m_records.config));
    if (key == "xiaoetixian") return wrapped(json::ToJson(m_records.xiaoetixian));
    if (key == "tixiandang") return wrapped(json::ToJson(m_records.tixiandang));
    if (key == "update") return model(json::ToJsonText(m_records.update));
    if (key == "daytask") return model(json::ToJsonText(m_records.daytask));
    return Refuse(ctx, AnswerCode::UnknownKey, "no configuration under that key");
}

HttpReply BackendService::HandlePost(const HttpCall& call, std::int32_t appId) {
    const Context ctx{call, appId};
    std::optional<std::string> plain = m_cipher.Open(call.body);
    if (!plain) {
        Log::Warning("backend: POST " + call.path + " refused: the body does not decrypt");
        return Plain(400, "the body does not decrypt");
    }
    json::Json root;
    if (json::Result parsed = json::ParseJsonText(*plain, root); !parsed) {
        return Refuse(ctx, AnswerCode::BadRequest, "the request is not JSON: " + parsed.error);
    }
    if (!root.is_object()) return Refuse(ctx, AnswerCode::BadRequest, "the request is not a JSON object");
    // Every record names its app; it must be the one the headers name.
    std::string why;
    std::optional<AppOnly> app = DecodeRecord<AppOnly>(root, &why);
    if (!app) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (app->app_id != appId) return Refuse(ctx, AnswerCode::Refused, "the record's app id differs from the header's");

    const std::string& path = call.path;
    if (path == "/en/user/login") return Login(ctx, root);
    if (path == "/en/update/userinfo") return UpdateUserInfo(ctx, root);
    if (path == "/en/set/userwithdraw") return SetWithdraw(ctx, root);
    if (path == "/en/get/userwithdraw") return GetWithdraw(ctx, root);
    if (path == "/en/set/useractivity") return SetActivity(ctx, root);
    if (path == "/en/get/useractivity") return GetActivity(ctx, root);
    if (path == "/en/user/data") return PutUserData(ctx, root);
    if (path == "/en/get/userdata") return GetUserData(ctx, root);
    if (path == "/en/reset/user") return ResetUserData(ctx, root);
    return IpInfo(ctx, root);
}

HttpReply BackendService::Login(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<RequestLogin> request = DecodeRecord<RequestLogin>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (!Fit({&request->token, &request->openid, &request->device_id, &request->name, &request->avatar_url,
              &request->country, &request->adid, &request->app_version})) {
        return Refuse(ctx, AnswerCode::BadRequest, "a text of the request is too long");
    }
    if (request->device_id.empty()) return Refuse(ctx, AnswerCode::BadRequest, "the device id is missing");

    const LoginProfile profile{request->device_id, request->country, request->adid, request->app_version};
    std::optional<LoginResult> result;
    if (request->platform == 0) {
        result = m_storage.GuestLogin(ctx.appId, profile, Now());
    } else if (request->platform == 1) {
        if (request->token.empty() || request->openid.empty()) {
            return Refuse(ctx, AnswerCode::Refused, "a WeChat login needs its token and openid");
        }
        std::optional<std::string> owner = m_storage.TokenOpenid(Md5(request->token), Now());
        if (!owner || !SameSecret(*owner, request->openid)) {
            return Refuse(ctx, AnswerCode::Refused, "the WeChat token is not valid for that openid");
        }
        result = m_storage.WeChatLogin(ctx.appId, request->openid, NicknameFor(request->openid), profile, Now());
    } else {
        return Refuse(ctx, AnswerCode::BadRequest, "unknown login platform " + std::to_string(request->platform));
    }
    if (!result) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    return Sealed(AnswerCode::Ok, "success", ToLoginModel(result->user, result->created));
}

HttpReply BackendService::UpdateUserInfo(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UpdateUser> request = DecodeRecord<UpdateUser>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (!Fit({&request->app_version, &request->name}, 64)) {
        return Refuse(ctx, AnswerCode::BadRequest, "a text of the request is too long");
    }
    // A NaN or infinite balance reaches us as null from the client's writer.
    if (!request->money) return Refuse(ctx, AnswerCode::BadRequest, "the balance is missing or not a number");
    std::optional<std::int64_t> cents = WithdrawalRules::ToCents(*request->money);
    if (!cents) return Refuse(ctx, AnswerCode::BadRequest, "the balance is negative or beyond the cap");
    if (request->rv_count < 0) return Refuse(ctx, AnswerCode::BadRequest, "the video count is negative");

    StoreStatus status = StoreStatus::Failed;
    std::optional<UserRecord> user = m_storage.UpdateUser(request->user_id, ctx.appId, *cents, request->rv_count,
                                                          request->app_version, request->name, Now(), &status);
    if (!user) {
        return status == StoreStatus::NoSuchUser ? Refuse(ctx, AnswerCode::UnknownUser, "unknown user")
                                                 : Refuse(ctx, AnswerCode::Failed, "storage failure");
    }
    return Sealed(AnswerCode::Ok, "success", ToLoginModel(*user, false));
}

HttpReply BackendService::SetWithdraw(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UploadWithdrawal> request = DecodeRecord<UploadWithdrawal>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->wd_type != WithdrawalRules::kTierType && request->wd_type != WithdrawalRules::kProgressType) {
        return Refuse(ctx, AnswerCode::BadRequest, "unknown withdrawal type " + std::to_string(request->wd_type));
    }
    std::optional<std::int64_t> cents =
        request->withdraw_value ? WithdrawalRules::ToCents(*request->withdraw_value) : std::nullopt;
    if (!cents || *cents <= 0) return Refuse(ctx, AnswerCode::BadRequest, "the amount must be positive");
    if (!Fit({&request->openid})) return Refuse(ctx, AnswerCode::BadRequest, "the openid is too long");
    StoreStatus found = StoreStatus::NoSuchUser;
    std::optional<UserRecord> user =
        request->user_id > 0 ? m_storage.FindUser(request->user_id, ctx.appId, &found) : std::nullopt;
    if (!user) {
        return found == StoreStatus::Failed ? Refuse(ctx, AnswerCode::Failed, "storage failure")
                                            : Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    }
    // A request that names a WeChat account must name the user's own.
    if (!request->openid.empty() && request->openid != user->openid) {
        return Refuse(ctx, AnswerCode::Refused, "the openid is not the user's");
    }

    WithdrawalResult result = m_storage.RequestWithdrawal(
        request->user_id, ctx.appId, request->wd_type, *cents, Now(),
        [this](const WithdrawalContext& context) { return m_rules.Check(context); });
    switch (result.status) {
    case StoreStatus::Ok:
        break;
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Refused:
        return Refuse(ctx, AnswerCode::Conflict, result.refusal);
    case StoreStatus::Failed:
        return Refuse(ctx, AnswerCode::Failed, "storage failure");
    }
    UploadWithdrawal answer = *request;
    answer.withdraw_value = Yuan(result.record.amountCents);
    answer.openid = user->openid;
    return Sealed(AnswerCode::Ok, "success", answer);
}

HttpReply BackendService::GetWithdraw(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<WithDrawResponse> request = DecodeRecord<WithDrawResponse>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->wd_type < 0) return Refuse(ctx, AnswerCode::BadRequest, "the withdrawal type is negative");
    if (request->page < 0 || request->page_size < 0 || request->page_size > 1000) {
        return Refuse(ctx, AnswerCode::BadRequest, "page and page_size must be within 0 and 1000");
    }
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    PayDueNow();
    std::optional<std::vector<WithdrawalRecord>> records = m_storage.Withdrawals(request->user_id, request->wd_type);
    if (!records) return Refuse(ctx, AnswerCode::Failed, "storage failure");

    std::size_t first = 0;
    std::size_t end = records->size();
    if (request->page_size > 0) {
        // Pages count from 1; 0 asks for the first.
        const std::size_t size = static_cast<std::size_t>(request->page_size);
        first = std::min(end, static_cast<std::size_t>(std::max(request->page, 1) - 1) * size);
        end = std::min(end, first + size);
    }
    WithDrawResponse answer = *request;
    answer.GetUserWithdrawResp.clear();
    for (std::size_t i = first; i < end; ++i) answer.GetUserWithdrawResp.push_back(ToResponseData((*records)[i]));
    return Sealed(AnswerCode::Ok, "success", answer);
}

HttpReply BackendService::SetActivity(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ActivityModel> request = DecodeRecord<ActivityModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    // The server's own date: the client's day count is not trusted.
    std::optional<int> days = m_storage.AddActiveDay(request->user_id, LocalDate(Now()));
    if (!days) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    ActivityDays answer;
    answer.days = *days;
    return Sealed(AnswerCode::Ok, "success", answer);
}

HttpReply BackendService::GetActivity(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ActivityModel> request = DecodeRecord<ActivityModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    std::optional<int> days = m_storage.ActiveDays(request->user_id);
    if (!days) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    ActivityDays answer;
    answer.days = *days;
    return Sealed(AnswerCode::Ok, "success", answer);
}

HttpReply BackendService::PutUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UserDataModel> request = DecodeRecord<UserDataModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->data.size() > kMaxPairsPerRequest) return Refuse(ctx, AnswerCode::BadRequest, "too many pairs");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const GetUserDataModelKV& pair : request->data) {
        if (pair.data_k.empty() || pair.data_k.size() > kMaxText) {
            return Refuse(ctx, AnswerCode::BadRequest, "a key is empty or longer than 256 bytes");
        }
        if (pair.data_v.size() > kMaxDataValue) return Refuse(ctx, AnswerCode::BadRequest, "a value is over 64 KiB");
        pairs.emplace_back(pair.data_k, pair.data_v);
    }
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    switch (m_storage.PutData(request->user_id, pairs, kMaxKeysPerUser)) {
    case StoreStatus::Ok:
        return Sealed(AnswerCode::Ok, "success", json::Json());
    case StoreStatus::Refused:
        return Refuse(ctx, AnswerCode::Refused, "the user has too many keys");
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Failed:
        break;
    }
    return Refuse(ctx, AnswerCode::Failed, "storage failure");
}

HttpReply BackendService::GetUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<GetUserDataModel> request = DecodeRecord<GetUserDataModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->key.size() > kMaxPairsPerRequest) return Refuse(ctx, AnswerCode::BadRequest, "too many keys");
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    auto pairs = m_storage.GetData(request->user_id, request->key);
    if (!pairs) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    UserDataModel answer;
    answer.user_id = request->user_id;
    answer.app_id = request->app_id;
    for (auto& [key, value] : *pairs) answer.data.push_back({std::move(key), std::move(value)});
    return Sealed(AnswerCode::Ok, "success", answer);
}

HttpReply BackendService::ResetUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ResetUser> request = DecodeRecord<ResetUser>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->device_id.empty()) return Refuse(ctx, AnswerCode::BadRequest, "the device id is missing");
    switch (m_storage.DeleteUser(request->user_id, ctx.appId, request->device_id)) {
    case StoreStatus::Ok:
        Log::Info("backend: deleted user " + std::to_string(request->user_id) + " with all their data");
        return Sealed(AnswerCode::Ok, "success", *request);
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Refused:
        return Refuse(ctx, AnswerCode::Refused, "the device is not the user's");
    case StoreStatus::Failed:
        break;
    }
    return Refuse(ctx, AnswerCode::Failed, "storage failure");
}

HttpReply BackendService::IpInfo(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<IpinfoModel> request = DecodeRecord<IpinfoModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    // A failed public-IP lookup leaves the text empty; the caller's own address is the
    // next best guess.
    const std::string& ip = request->user_ip.empty() ? ctx.call.remoteAddr : request->user_ip;
    auto it = m_records.ipRegions.find(ip);
    const Ipdata& region = it != m_records.ipRegions.end() ? it->second : m_records.defaultRegion;
    return Sealed(AnswerCode::Ok, "success", region);
}

HttpReply BackendService::HandleToolsDelete(const HttpCall& call) {
    (void)call;
    std::optional<std::string> session = RandomHex(16);
    if (!session) return Plain(500, "no secure random source");
    json::Json body = json::Json::object();
    body["msg"] = "ok";
    body["code"] = 200;
    body["data"] = nullptr;
    HttpReply reply = JsonReply(body);
    reply.headers.emplace_back("Set-Cookie", "zp_session=" + *session + "; Path=/; HttpOnly");
    return reply;
}

HttpReply BackendService::HandleAccessToken(const HttpCall& call) {
    const std::string appId = QueryValue(call, "appid").value_or("");
    const std::string secret = QueryValue(call, "secret").value_or("");
    const std::string code = QueryValue(call, "code").value_or("");
    const std::string grant = QueryValue(call, "grant_type").value_or("");
    // An unconfigured stand-in accepts nobody rather than an empty secret.
    if (m_options.wxAppId.empty() || appId != m_options.wxAppId) return WxError(40013, "invalid appid");
    if (m_options.wxAppSecret.empty() || !SameSecret(secret, m_options.wxAppSecret)) {
        return WxError(40125, "invalid appsecret");
    }
    if (grant != "authorization_code") return WxError(40002, "invalid grant_type");
    if (code.empty() || code.size() > kMaxText) return WxError(40029, "invalid code");

    const std::string openid = OpenidFor(code);
    std::optional<std::string> token = RandomHex(32);
    std::optional<std::string> refresh = RandomHex(32);
    const std::int64_t now = Now();
    if (!token || !refresh || !m_storage.SaveToken(Md5(*token), openid, now + kTokenLifetime, now)) {
        return WxError(-1, "system error");
    }
    json::Json body = json::Json::object();
    body["access_token"] = *token;
    body["expires_in"] = kTokenLifetime;
    body["refresh_token"] = *refresh;
    body["openid"] = openid;
    body["scope"] = "snsapi_userinfo";
    body["unionid"] = UnionidFor(openid);
    return JsonReply(body);
}

HttpReply BackendService::HandleUserInfo(const HttpCall& call) {
    const std::string token = QueryValue(call, "access_token").value_or("");
    const std::string openid = QueryValue(call, "openid").value_or("");
    std::optional<std::string> owner = token.empty() ? std::nullopt : m_storage.TokenOpenid(Md5(token), Now());
    if (!owner) return WxError(40001, "invalid credential, access_token is invalid or not latest");
    if (*owner != openid) return WxError(40003, "invalid openid");
    json::Json body = json::Json::object();
    body["openid"] = openid;
    body["nickname"] = NicknameFor(openid);
    body["sex"] = 0;
    body["province"] = m_records.defaultRegion.Region;
    body["city"] = m_records.defaultRegion.City;
    body["country"] = "CN";
    body["headimgurl"] = "";
    body["privilege"] = json::Json::array();
    body["unionid"] = UnionidFor(openid);
    return JsonReply(body);
}

} // namespace zp::devserver

// The request handling's entrance: routing by path and method, the checks every "en/..."
// request passes (IV header, app id, decryption, the record's app), the sealed envelope of
// the answers, and the paths answered from the records (server time, configuration, IP region).
#include "devserver/BackendServiceInternal.h"

#include "platform/core/Log.h"
#include "platform/json/NumberFormat.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace zp::devserver {

using detail::DecodeRecord;
using detail::Fit;
using detail::Plain;
using detail::SameSecret;

namespace {

namespace json = zp::json;

// Folds ASCII letters only and ignores the locale, which is enough for HTTP header names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The one field every request record has.
struct AppOnly {
    std::int32_t app_id = 0;
    // The visitor `v` is handed the JSON name and the field. DecodeRecord uses this to read the
    // one field it needs before the full record type is known.
    template <class V>
    void Fields(V& v) {
        v("app_id", app_id);
    }
};

} // namespace

// Gives the first header of that name, whatever its case. A missing header and an empty one look
// the same to the caller: both give an empty text.
std::string HttpCall::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringCase(key, name)) return value;
    }
    return {};
}

// The calendar day as eight digits in the machine's own time zone, not UTC. Second 0 is 19700101
// in London's winter-time offset of zero but 19691231 further west. A time that cannot be
// converted gives 19700101.
std::string LocalDate(std::int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return "19700101";
    char text[16];
    const std::size_t size = std::strftime(text, sizeof text, "%Y%m%d", &local);
    return std::string(text, size);
}

// The rules are built from m_records, since `records` has been moved from by then. Members are
// initialised in the order of their declaration, so m_records has to stay declared ahead of
// m_rules.
BackendService::BackendService(const BackendOptions& options, RemoteRecords records, Storage& storage)
    : m_options(options),
      m_records(std::move(records)),
      m_storage(storage),
      m_cipher(options.payloadKey, options.iv),
      m_rules(m_records.tiers) {}

// Every time taken in this class's code here goes through this method, so a clock set in the
// options governs server time and payouts alike.
std::int64_t BackendService::Now() const {
    if (m_options.clock) return m_options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool BackendService::AcceptsAppId(std::int32_t appId) const {
    // Without a list any positive id passes. With one, only its entries do, and OptionsProblem has
    // already required those to be positive.
    if (m_options.appIds.empty()) return appId > 0;
    return std::find(m_options.appIds.begin(), m_options.appIds.end(), appId) != m_options.appIds.end();
}

// Logs the refusal and answers with an encrypted envelope holding the code, the message and a null
// record. It is meant for callers whose IV header has matched; earlier failures are answered with
// Plain.
HttpReply BackendService::Refuse(const Context& ctx, AnswerCode code, const std::string& message) const {
    // The path only: queries carry encrypted texts and the OAuth secret.
    Log::Warning("backend: " + ctx.call.method + " " + ctx.call.path + " refused (" +
                 std::to_string(static_cast<int>(code)) + "): " + message);
    return Sealed(code, message, json::Json());
}

// Returns nothing when the user exists in the request's app, otherwise the refusal the caller
// should send back. Ids of zero or below are unknown users without a look at the storage.
std::optional<HttpReply> BackendService::CheckUser(const Context& ctx, std::int32_t userId) {
    // Starts as Failed, so that only a status written by the storage can turn a missing user into
    // "unknown user" rather than a storage failure.
    StoreStatus status = StoreStatus::Failed;
    if (userId > 0 && m_storage.FindUser(userId, ctx.appId, &status)) return std::nullopt;
    if (userId > 0 && status == StoreStatus::Failed) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
}

void BackendService::PayDueNow() {
    // A negative delay must stop here: PayDue would take it as an order to pay every pending
    // withdrawal, which is what PayAllDue wants when it passes the delay on unchecked.
    if (m_options.payoutDelay.count() >= 0) m_storage.PayDue(Now(), m_options.payoutDelay.count());
}

bool BackendService::PayWithdrawal(int withdrawalId) { return m_storage.Pay(withdrawalId, Now()); }

int BackendService::PayAllDue() { return m_storage.PayDue(Now(), m_options.payoutDelay.count()); }

// Routes by path first and method second, so a known path with the wrong method gives 405 and an
// unknown path 404. Paths under "/en/" do both checks in HandleBackend.
HttpReply BackendService::Handle(const HttpCall& call) {
    const std::string& path = call.path;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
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
    if (path == "/sns/desktop/authorize") {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return HandleAuthorize(call);
    }
    if (path.rfind("/packages/", 0) == 0) {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return HandlePackage(call);
    }
    if (path.rfind("/wx/avatar/", 0) == 0) {
        if (call.method != "GET") return Plain(405, "method not allowed");
        return HandleAvatar(call);
    }
    return Plain(404, "not found");
}

HttpReply BackendService::HandleBackend(const HttpCall& call) {
    // Has to agree with the chain of comparisons in HandlePost. A path listed here without a
    // branch there would be answered by IpInfo, the chain's last resort.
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
    // A missing or unreadable app_id becomes 0 in the context, just so that the refusal below can
    // be built; it is never accepted as an id.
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

// Answers one configuration record. The query passes through four steps: cut from the raw target,
// unescape, decrypt, split into key, version and app id. If one of the first three yields nothing,
// so do the rest, and a single check covers them.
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
    // The header's id was accepted in HandleBackend, but it travels in clear. The encrypted one
    // has to match it.
    if (query->appId != appId) return Refuse(ctx, AnswerCode::Refused, "the query's app id differs from the header's");
    // Both texts are echoed in the answer, twice over in the wrapped form, so their length is
    // limited first.
    if (!Fit({&query->key, &query->appVer}, 64)) return Refuse(ctx, AnswerCode::BadRequest, "the query is too long");

    // Nests two wrappers: the inner one carries the record as JSON, and the outer one carries the
    // inner as a text. The client therefore has to parse JSON again after reading the outer
    // wrapper.
    auto wrapped = [&](const json::Json& record) {
        ConfigWrapper inner{query->key, query->appVer, "", record};
        ConfigWrapper outer{query->key, query->appVer, json::ToJsonText(inner), json::Json()};
        return Sealed(AnswerCode::Ok, "success", outer);
    };
    // The other answer form: the record itself goes into `value` as JSON text, and the daily
    // withdrawal cap and the tier table come along with it whatever the key.
    auto model = [&](std::string value) {
        ConfigModel answer;
        answer.value = std::move(value);
        answer.withdraw_daycap = m_records.withdrawDaycap;
        answer.withdraw_config = json::ToJsonText(m_records.tiers);
        return Sealed(AnswerCode::Ok, "success", answer);
    };
    const std::string& key = query->key;
    // Tested first because this key comes from the options; the names below are fixed, and
    // OptionsProblem keeps it from equalling any of them.
    if (key == m_options.tierConfigKey) {
        AppConfigDataInfo table;
        table.tixian = m_records.tiers;
        return wrapped(json::ToJson(table));
    }
    if (key == "config") return wrapped(json::ToJson(m_records.config));
    if (key == "xiaoetixian") return wrapped(json::ToJson(m_records.xiaoetixian));
    if (key == "tixiandang") return wrapped(json::ToJson(m_records.tixiandang));
    if (key == "update") {
        // Works on a copy, because the path is rewritten for the answer and the stored record must
        // keep the original for the next request.
        UpdateConfig update = m_records.update;
        update.path = PackageAddress(update.path);
        return model(json::ToJsonText(update));
    }
    if (key == "daytask") return model(json::ToJsonText(m_records.daytask));
    return Refuse(ctx, AnswerCode::UnknownKey, "no configuration under that key");
}

// Decrypts and parses the body, checks the app id once for all the POST paths, then passes the
// parsed object to the path's own handler, which decodes the fields it needs.
HttpReply BackendService::HandlePost(const HttpCall& call, std::int32_t appId) {
    const Context ctx{call, appId};
    std::optional<std::string> plain = m_cipher.Open(call.body);
    if (!plain) {
        Log::Warning("backend: POST " + call.path + " refused: the body does not decrypt");
        // Sent in clear, like the other decryption failure in HandleConfig; from here on refusals
        // are encrypted.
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
    // Only "/en/get/ipinfo" can get this far, as HandleBackend has turned away the paths missing
    // from its table.
    return IpInfo(ctx, root);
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

} // namespace zp::devserver

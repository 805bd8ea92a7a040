// The paths beside the game's API: the tools service's delete and the WeChat OAuth
// stand-in (the desktop's authorisation codes, access tokens, user info and avatars).
#include "devserver/Avatar.h"
#include "devserver/BackendServiceInternal.h"

namespace zp::devserver {

using detail::kJsonType;
using detail::Md5;
using detail::NicknameFor;
using detail::Plain;
using detail::SameSecret;

namespace {

// Answers in readable JSON, unlike Sealed, which encrypts the game's own answers.
HttpReply JsonReply(const json::Json& body) {
    HttpReply reply;
    reply.contentType = std::string(kJsonType);
    reply.body = json::WriteJsonText(body);
    return reply;
}

// The HTTP status stays 200, as with WeChat's own API: a caller has to look for errcode in the
// body to notice the failure.
HttpReply WxError(int code, const char* message) {
    json::Json body = json::Json::object();
    body["errcode"] = code;
    body["errmsg"] = message;
    return JsonReply(body);
}

// Reads from the target, since the path has lost its query. The handlers turn a missing parameter
// into an empty text, so both meet the same checks.
std::optional<std::string> QueryValue(const HttpCall& call, std::string_view name) {
    std::optional<std::string_view> raw = RawQueryParameter(call.target, name);
    if (!raw) return std::nullopt;
    return PercentDecode(*raw);
}

// Stable stand-ins for WeChat's per-app and cross-app ids: "o"/"u" and 27 hex digits. A
// WeChat user has one openid per app: the same key under the same app id, the same openid.
std::string OpenidFor(std::string_view wxAppId, std::string_view userKey) {
    // The length keeps two pairs from running together: app "a:b" with key "c" and app "a" with
    // key "b:c" would both read "a:b:c", but with it they are "3:a:b:c" and "1:a:b:c". Changing
    // this text would give every desktop user a new openid.
    return "o" + Md5("zephyra-wx-openid:" + std::to_string(wxAppId.size()) + ":" + std::string(wxAppId) + ":" +
                     std::string(userKey))
                     .substr(0, 27);
}
// Computed from the openid alone, so HandleAccessToken and HandleUserInfo give the same id without
// storing it.
std::string UnionidFor(std::string_view openid) {
    return "u" + Md5("zephyra-wx-unionid:" + std::string(openid)).substr(0, 27);
}

// Each byte becomes two hex digits, so 16 bytes give 32 characters. When the random source fails
// there is no value, and the callers answer with an error instead of a weaker one.
std::optional<std::string> RandomHex(std::size_t bytes) {
    net::CryptoResult random = net::Crypto::RandomBytes(bytes);
    if (!random) return std::nullopt;
    return net::Crypto::ToHex(*random);
}

// The peer of a connection on this machine: 127.0.0.0/8 or ::1, also as a mapped address.
bool FromLoopback(std::string_view address) {
    constexpr std::string_view kMapped = "::ffff:";
    if (address.substr(0, kMapped.size()) == kMapped) address.remove_prefix(kMapped.size());
    return address == "::1" || address.substr(0, 4) == "127.";
}

} // namespace

void BackendService::SetBaseUrl(std::string baseUrl) {
    if (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    m_baseUrl = std::move(baseUrl);
}

std::string BackendService::AvatarAddress(const std::string& stored) const {
    // Searching back from position 0 tests only the start of the text. A picture address from
    // elsewhere does not begin with our prefix and is returned unchanged.
    if (stored.rfind(kAvatarPathPrefix, 0) != 0) return stored;
    return m_baseUrl + stored;
}

HttpReply BackendService::HandleAuthorize(const HttpCall& call) {
    // What a desktop's WeChat would do after the player agreed: only a program on this
    // machine may ask, since a code logs in as whichever user it names.
    if (!FromLoopback(call.remoteAddr)) return WxError(40164, "invalid ip, not in whitelist");
    const std::string appId = QueryValue(call, "appid").value_or("");
    // Without a configured app id nobody is served; otherwise an empty appid would match the empty
    // setting.
    if (m_options.wxAppId.empty() || appId != m_options.wxAppId) return WxError(40013, "invalid appid");
    const std::string user = QueryValue(call, "user").value_or("");
    if (user.empty() || user.size() > kMaxUserKey) return WxError(40035, "invalid user");

    std::optional<std::string> code = RandomHex(16);
    const std::int64_t now = Now();
    // Storage gets only the MD5 of the code, together with the app id and the openid it stands
    // for. HandleAccessToken must therefore hash the code it receives and name the same app. The
    // code expires after 300 seconds.
    if (!code || !m_storage.SaveCode(Md5(*code), appId, OpenidFor(appId, user), now + kCodeLifetime, now)) {
        return WxError(-1, "system error");
    }
    json::Json body = json::Json::object();
    body["code"] = *code;
    body["expires_in"] = kCodeLifetime;
    return JsonReply(body);
}

// The picture is drawn on each request from the openid in the path, so there is no picture file to
// keep or delete.
HttpReply BackendService::HandleAvatar(const HttpCall& call) {
    std::optional<std::string> openid = AvatarOpenid(call.path);
    if (!openid) return Plain(404, "not found");
    std::string png = AvatarPng(*openid);
    if (png.empty()) return Plain(500, "cannot draw the picture");
    HttpReply reply;
    reply.contentType = "image/png";
    reply.body = std::move(png);
    // The same openid always gets the same picture.
    reply.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return reply;
}

// The body is the same for each call; only the session cookie is new each time.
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

// Trades a code from HandleAuthorize for an access token. App id, secret and grant type are
// checked before UseCode, so a caller with the wrong secret cannot use up someone's code.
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

    std::string openid;
    // On success UseCode also fills in the openid that HandleAuthorize saved with the code; the
    // caller never names it.
    switch (m_storage.UseCode(Md5(code), appId, Now(), &openid)) {
    case CodeUse::Accepted:
        break;
    case CodeUse::Used:
        return WxError(40163, "code been used");
    // An expired code is answered just like one that was never issued.
    case CodeUse::Unknown:
    case CodeUse::Expired:
        return WxError(40029, "invalid code");
    case CodeUse::Failed:
        return WxError(-1, "system error");
    }
    std::optional<std::string> token = RandomHex(32);
    std::optional<std::string> refresh = RandomHex(32);
    const std::int64_t now = Now();
    // The token is saved under its MD5 with its openid and an end time 7200 seconds ahead. Login
    // and HandleUserInfo look it up by the same hash. It is sent only once it is saved, so a
    // client does not get a token the backend has no record of.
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
    // An empty token skips the lookup and is refused like an unknown one.
    std::optional<std::string> owner = token.empty() ? std::nullopt : m_storage.TokenOpenid(Md5(token), Now());
    if (!owner) return WxError(40001, "invalid credential, access_token is invalid or not latest");
    // A valid token opens only the profile of its own openid.
    if (*owner != openid) return WxError(40003, "invalid openid");
    json::Json body = json::Json::object();
    body["openid"] = openid;
    // The same helpers as in Login make the name and picture, so a client that sends no profile
    // ends up with the one shown here.
    body["nickname"] = NicknameFor(openid);
    body["sex"] = 0;
    body["province"] = m_records.defaultRegion.Region;
    body["city"] = m_records.defaultRegion.City;
    body["country"] = "CN";
    // Sent as a full address, because the client fetches the picture from it directly.
    body["headimgurl"] = AvatarAddress(AvatarPath(openid));
    body["privilege"] = json::Json::array();
    body["unionid"] = UnionidFor(openid);
    return JsonReply(body);
}

} // namespace zp::devserver

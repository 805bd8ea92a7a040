// The backend's request handling, apart from the HTTP server: the "en/..." paths of the
// game's client, the tools-service delete path, the public-IP echo and the WeChat OAuth
// stand-in with its desktop authorisation and avatar pictures. Safe to call from several
// threads at once.
#pragma once

#include "devserver/BackendOptions.h"
#include "devserver/RemoteRecords.h"
#include "devserver/Storage.h"
#include "devserver/Wire.h"
#include "devserver/WithdrawalRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zp::devserver {

struct HttpCall {
    std::string method;
    std::string path;    // without the query: "/en/user/login"
    std::string target;  // as it came, query included and still escaped
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddr;

    // The first header of that name, any letter case; empty when there is none.
    std::string Header(std::string_view name) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class BackendService {
public:
    // Limits on what one request may carry.
    static constexpr std::size_t kMaxText = 256;          // ids, names, tokens, keys
    static constexpr std::size_t kMaxDataValue = 64 * 1024;
    static constexpr std::size_t kMaxPairsPerRequest = 100;
    static constexpr int kMaxKeysPerUser = 1000;
    static constexpr std::int64_t kTokenLifetime = 7200;  // seconds, as WeChat's
    static constexpr std::int64_t kCodeLifetime = 300;    // seconds, as WeChat's
    static constexpr std::size_t kMaxUserKey = 128;       // bytes of a desktop WeChat user's key

    // `options` must have passed the server's checks (key and IV sizes, a tier key).
    BackendService(const BackendOptions& options, RemoteRecords records, Storage& storage);

    HttpReply Handle(const HttpCall& call);

    // Where this backend is reached, "http://127.0.0.1:8600/", for the addresses of its own
    // avatar pictures. Set before the first request (the server does, once it is bound);
    // until then those addresses are paths alone.
    void SetBaseUrl(std::string baseUrl);

    bool PayWithdrawal(int withdrawalId);
    int PayAllDue();

    // Unix seconds from the injected clock or the system's.
    std::int64_t Now() const;

private:
    struct Context;
    HttpReply HandleBackend(const HttpCall& call);
    HttpReply HandleConfig(const HttpCall& call, std::int32_t appId);
    HttpReply HandlePost(const HttpCall& call, std::int32_t appId);
    HttpReply HandleAccessToken(const HttpCall& call);
    HttpReply HandleUserInfo(const HttpCall& call);
    HttpReply HandleAuthorize(const HttpCall& call);
    HttpReply HandleAvatar(const HttpCall& call);
    // The full address of a stored avatar: our own pictures are stored as paths, since the
    // port of an embedded backend changes from run to run.
    std::string AvatarAddress(const std::string& stored) const;
    HttpReply HandleToolsDelete(const HttpCall& call);
    HttpReply HandlePackage(const HttpCall& call);
    // The update record's package address as a client can fetch it: a "/packages/..." path
    // of this backend becomes a full address (the port of an embedded backend changes).
    std::string PackageAddress(const std::string& recorded) const;

    HttpReply Login(const Context& ctx, const zp::json::Json& root);
    HttpReply UpdateUserInfo(const Context& ctx, const zp::json::Json& root);
    HttpReply SetWithdraw(const Context& ctx, const zp::json::Json& root);
    HttpReply GetWithdraw(const Context& ctx, const zp::json::Json& root);
    HttpReply SetActivity(const Context& ctx, const zp::json::Json& root);
    HttpReply GetActivity(const Context& ctx, const zp::json::Json& root);
    HttpReply PutUserData(const Context& ctx, const zp::json::Json& root);
    HttpReply GetUserData(const Context& ctx, const zp::json::Json& root);
    HttpReply ResetUserData(const Context& ctx, const zp::json::Json& root);
    HttpReply IpInfo(const Context& ctx, const zp::json::Json& root);

    template <class T>
    HttpReply Sealed(AnswerCode code, std::string_view message, const T& data) const;
    HttpReply Refuse(const Context& ctx, AnswerCode code, const std::string& message) const;
    // 401 unless the id names a user of the app (500 when storage fails).
    std::optional<HttpReply> CheckUser(const Context& ctx, std::int32_t userId);
    bool AcceptsAppId(std::int32_t appId) const;
    void PayDueNow();

    BackendOptions m_options;
    RemoteRecords m_records;
    Storage& m_storage;
    PayloadCipher m_cipher;
    WithdrawalRules m_rules;
    std::string m_baseUrl;
};

// The server's local date of a Unix time, "yyyyMMdd".
std::string LocalDate(std::int64_t unixSeconds);

} // namespace zp::devserver

// The account paths: guest and WeChat logins, the user's balance and profile updates, and
// deleting a user with all their data.
#include "devserver/Avatar.h"
#include "devserver/BackendServiceInternal.h"

#include "platform/core/Log.h"

namespace zp::devserver {

using detail::Clamp32;
using detail::DecodeRecord;
using detail::Fit;
using detail::Md5;
using detail::NicknameFor;
using detail::SameSecret;
using detail::Yuan;

namespace {

// Builds the answer that Login and UpdateUserInfo share. The 64-bit id and times are clamped to
// the client's 32-bit fields instead of wrapping, so 2147483648 goes out as 2147483647. The avatar
// address comes in ready made, because a free function cannot reach the base URL that
// AvatarAddress puts before a stored path.
LoginModel ToLoginModel(const UserRecord& user, bool created, std::string avatarUrl) {
    LoginModel model;
    model.ID = Clamp32(user.id);
    model.created_at = Clamp32(user.createdAt);
    model.update_at = Clamp32(user.updateAt);
    model.login_at = Clamp32(user.loginAt);
    model.name = user.name;
    model.avatar_url = std::move(avatarUrl);
    model.invite_code = user.inviteCode;
    model.device_id = user.deviceId;
    model.openid = user.openid;
    model.country = user.country;
    model.adid = user.adid;
    model.app_id = user.appId;
    model.app_version = user.appVersion;
    model.coin = user.coin;
    // The record keeps whole cents and the client reads yuan: 1234 cents go out as 12.34.
    model.money = Yuan(user.moneyCents);
    model.rv_count = user.rvCount;
    // Set to 1 just for the login that created the user; UpdateUserInfo passes false.
    model.is_register = created ? 1 : 0;
    return model;
}

} // namespace

// The form of the request is checked first, then the platform picks the storage call: 0 is a guest
// known by the device id, 1 a WeChat user who must first prove the openid with a token. Both
// branches leave their outcome in one optional, so the storage failure is handled once below.
HttpReply BackendService::Login(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<RequestLogin> request = DecodeRecord<RequestLogin>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    // Each text may have up to 256 bytes. Bytes are counted, not characters, so a Chinese name in
    // UTF-8 reaches the limit at about 85 characters.
    if (!Fit({&request->token, &request->openid, &request->device_id, &request->name, &request->avatar_url,
              &request->country, &request->adid, &request->app_version})) {
        return Refuse(ctx, AnswerCode::BadRequest, "a text of the request is too long");
    }
    // Needed on both platforms, since the device id is part of the profile given to either login.
    if (request->device_id.empty()) return Refuse(ctx, AnswerCode::BadRequest, "the device id is missing");

    const LoginProfile profile{request->device_id, request->country, request->adid, request->app_version};
    std::optional<LoginResult> result;
    if (request->platform == 0) {
        result = m_storage.GuestLogin(ctx.appId, profile, Now());
    } else if (request->platform == 1) {
        if (request->token.empty() || request->openid.empty()) {
            return Refuse(ctx, AnswerCode::Refused, "a WeChat login needs its token and openid");
        }
        // HandleAccessToken saves a token under its MD5, so the lookup must hash the same way or
        // no token would be found.
        std::optional<std::string> owner = m_storage.TokenOpenid(Md5(request->token), Now());
        // An unknown token and a token of another openid get the same refusal, so the answer does
        // not tell which of the two it was.
        if (!owner || !SameSecret(*owner, request->openid)) {
            return Refuse(ctx, AnswerCode::Refused, "the WeChat token is not valid for that openid");
        }
        // The WeChat profile, unless the request brings its own; a profile the user has is kept.
        const std::string name = request->name.empty() ? NicknameFor(request->openid) : request->name;
        // The default is stored as a path without host and port; AvatarAddress completes it when
        // the answer is built.
        const std::string avatar = request->avatar_url.empty() ? AvatarPath(request->openid) : request->avatar_url;
        result = m_storage.WeChatLogin(ctx.appId, request->openid, name, avatar, profile, Now());
    } else {
        return Refuse(ctx, AnswerCode::BadRequest, "unknown login platform " + std::to_string(request->platform));
    }
    if (!result) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    return Sealed(AnswerCode::Ok, "success",
                  ToLoginModel(result->user, result->created, AvatarAddress(result->user.avatarUrl)));
}

// Sets the user's balance and video count to the values the client sends, once they pass the range
// checks, and answers with the record as storage returns it.
HttpReply BackendService::UpdateUserInfo(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UpdateUser> request = DecodeRecord<UpdateUser>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    // These two texts have a tighter limit than at login: 64 bytes instead of 256.
    if (!Fit({&request->app_version, &request->name}, 64)) {
        return Refuse(ctx, AnswerCode::BadRequest, "a text of the request is too long");
    }
    // A NaN or infinite balance reaches us as null from the client's writer.
    if (!request->money) return Refuse(ctx, AnswerCode::BadRequest, "the balance is missing or not a number");
    // From here on the balance is whole cents. ToCents gives nothing for an amount it does not
    // take, which is refused before storage is touched.
    std::optional<std::int64_t> cents = WithdrawalRules::ToCents(*request->money);
    if (!cents) return Refuse(ctx, AnswerCode::BadRequest, "the balance is negative or beyond the cap");
    if (request->rv_count < 0) return Refuse(ctx, AnswerCode::BadRequest, "the video count is negative");

    // Starts as Failed, so an empty result is reported as an unknown user only when storage says
    // so.
    StoreStatus status = StoreStatus::Failed;
    std::optional<UserRecord> user = m_storage.UpdateUser(request->user_id, ctx.appId, *cents, request->rv_count,
                                                          request->app_version, request->name, Now(), &status);
    if (!user) {
        return status == StoreStatus::NoSuchUser ? Refuse(ctx, AnswerCode::UnknownUser, "unknown user")
                                                 : Refuse(ctx, AnswerCode::Failed, "storage failure");
    }
    return Sealed(AnswerCode::Ok, "success", ToLoginModel(*user, false, AvatarAddress(user->avatarUrl)));
}

// Does without CheckUser: DeleteUser gets the user, app and device ids together, and its status
// tells an unknown user from a device that is not the user's.
HttpReply BackendService::ResetUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ResetUser> request = DecodeRecord<ResetUser>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->device_id.empty()) return Refuse(ctx, AnswerCode::BadRequest, "the device id is missing");
    switch (m_storage.DeleteUser(request->user_id, ctx.appId, request->device_id)) {
    case StoreStatus::Ok:
        Log::Info("backend: deleted user " + std::to_string(request->user_id) + " with all their data");
        // The data of the answer is the request itself, as the record it described is gone.
        return Sealed(AnswerCode::Ok, "success", *request);
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Refused:
        return Refuse(ctx, AnswerCode::Refused, "the device is not the user's");
    // Leaves the switch for the shared failure answer below.
    case StoreStatus::Failed:
        break;
    }
    return Refuse(ctx, AnswerCode::Failed, "storage failure");
}

} // namespace zp::devserver

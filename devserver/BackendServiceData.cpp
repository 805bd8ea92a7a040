// The per-user key-value paths: storing pairs and reading them back.
#include "devserver/BackendServiceInternal.h"

namespace zp::devserver {

using detail::DecodeRecord;

// Checks the whole request before storing any of it: if the last of 100 pairs has a bad key, the
// 99 before it are not stored either.
HttpReply BackendService::PutUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UserDataModel> request = DecodeRecord<UserDataModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    // Tested before the loop, so an oversized list is refused without copying its pairs.
    if (request->data.size() > kMaxPairsPerRequest) return Refuse(ctx, AnswerCode::BadRequest, "too many pairs");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const GetUserDataModelKV& pair : request->data) {
        if (pair.data_k.empty() || pair.data_k.size() > kMaxText) {
            return Refuse(ctx, AnswerCode::BadRequest, "a key is empty or longer than 256 bytes");
        }
        if (pair.data_v.size() > kMaxDataValue) return Refuse(ctx, AnswerCode::BadRequest, "a value is over 64 KiB");
        pairs.emplace_back(pair.data_k, pair.data_v);
    }
    // CheckUser returns a reply only when the user is refused; an empty optional means carry on.
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    // The limit on keys is passed down because it concerns what the user already has in storage,
    // not just this request.
    switch (m_storage.PutData(request->user_id, pairs, kMaxKeysPerUser)) {
    case StoreStatus::Ok:
        return Sealed(AnswerCode::Ok, "success", json::Json());
    case StoreStatus::Refused:
        return Refuse(ctx, AnswerCode::Refused, "the user has too many keys");
    // Still possible after CheckUser, since another thread may delete the user in between.
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Failed:
        break;
    }
    return Refuse(ctx, AnswerCode::Failed, "storage failure");
}

// Reads the values of the requested keys, after the same limit of 100 per request that PutUserData
// sets.
HttpReply BackendService::GetUserData(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<GetUserDataModel> request = DecodeRecord<GetUserDataModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->key.size() > kMaxPairsPerRequest) return Refuse(ctx, AnswerCode::BadRequest, "too many keys");
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    auto pairs = m_storage.GetData(request->user_id, request->key);
    // An empty optional is a storage failure; an empty list is a valid answer and goes out as a
    // success without pairs.
    if (!pairs) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    UserDataModel answer;
    answer.user_id = request->user_id;
    answer.app_id = request->app_id;
    // The list is local and not used again, so its texts are moved; a value may be as long as 64
    // KiB.
    for (auto& [key, value] : *pairs) answer.data.push_back({std::move(key), std::move(value)});
    return Sealed(AnswerCode::Ok, "success", answer);
}

} // namespace zp::devserver

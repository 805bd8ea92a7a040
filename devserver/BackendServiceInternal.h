// Private to the request handling files (BackendService*.cpp): the request's context, the
// sealed answer, and the small helpers that several of the endpoint files use.
#pragma once

#include "devserver/BackendService.h"

#include "platform/json/JsonRecord.h"
#include "platform/net/Crypto.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zp::devserver {
namespace detail {

inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";

// Secrets are compared without an early exit, so timing tells nothing about them.
inline bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

inline std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

inline double Yuan(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

inline bool Fit(std::initializer_list<const std::string*> texts, std::size_t limit = BackendService::kMaxText) {
    for (const std::string* text : texts) {
        if (text->size() > limit) return false;
    }
    return true;
}

template <class T>
std::optional<T> DecodeRecord(const json::Json& root, std::string* why) {
    T record{};
    if (json::Result decoded = json::FromJson(root, record); !decoded) {
        *why = "the request does not fit its record: " + decoded.error;
        return std::nullopt;
    }
    return record;
}

inline HttpReply Plain(int status, std::string text) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(text);
    return reply;
}

inline std::string Md5(std::string_view text) { return net::Crypto::Md5Hex(text).ValueOr({}); }

inline std::string NicknameFor(std::string_view openid) {
    return "玩家" + std::string(openid.substr(openid.size() >= 4 ? openid.size() - 4 : 0));
}

} // namespace detail

struct BackendService::Context {
    const HttpCall& call;
    std::int32_t appId = 0;
};

template <class T>
HttpReply BackendService::Sealed(AnswerCode code, std::string_view message, const T& data) const {
    HttpReply reply;
    // The client reads the Base64 text whatever the type says; JSON is what it sends too.
    reply.contentType = std::string(detail::kJsonType);
    reply.body = m_cipher.Seal(EnvelopeText(code, message, data));
    return reply;
}

} // namespace zp::devserver

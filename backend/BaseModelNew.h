// The backend's answer envelope {"message", "code", "data"} and the decoding of an encrypted
// answer into it. Every way an answer can be damaged ends as a logged failure, never a throw.
#pragma once

#include "backend/AesCbcUtil.h"
#include "device/LogUtil.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

template <class T>
struct BaseModelNew {
    std::string message;  // only ever shown in the error log
    std::int32_t code = 0;
    T data{};

    template <class V>
    void Fields(V& v) {
        v("message", message);
        v("code", code);
        v("data", data);
    }

    // The backend answers 0 or 200 for success.
    bool IsSuccess() const { return code == 0 || code == 200; }
};

// What became of one answer. `data` is meaningful only when `success` is set.
template <class T>
struct DecodedAnswer {
    bool success = false;
    T data{};
    // Why it failed: the broken step (Base64, cipher, JSON, shape) or the envelope's code and
    // message. Never the answer's content or the key. Empty on success.
    std::string reason;
    // The decrypted text when deciphering worked (for the redacted POST log), else empty.
    std::string plainText;
    // The envelope as parsed; default when it did not parse.
    std::int32_t code = 0;
    std::string message;
};

namespace base_model_detail {

// Deciphers and parses; an empty optional when that failed (reason set, line logged).
inline std::optional<zp::json::Json> OpenAnswer(std::string_view cipherText, std::optional<std::string_view> key,
                                                std::string& plainText, std::string& reason) {
    zp::net::CryptoResult plain = AesCbcUtil::Decipher(cipherText, key);
    if (!plain) {
        reason = "the answer does not decipher: " + plain.error;
    } else {
        plainText = *plain;
        zp::json::Json json;
        if (zp::json::Result parsed = zp::json::ParseJsonText(plainText, json); !parsed) {
            reason = "the answer is not JSON: " + parsed.error;
        } else if (!json.is_object()) {
            reason = "the answer is not a JSON object";
        } else if (auto it = json.find("code"); it == json.end() || it->is_null()) {
            // Without a code the envelope says nothing about success; do not take it as one.
            reason = "the answer has no code";
        } else {
            return json;
        }
    }
    LogUtil::Error("http>>>res>>>error", reason);
    return std::nullopt;
}

} // namespace base_model_detail

// Base64-decodes, decrypts (no key: the fallback key) and parses an answer body as
// BaseModelNew<T>, then applies the success rule. Logs every failure, including the
// envelope's own ("http>>>res>>>error code=<code>>>>>msg:<message>"), so callers need not.
template <class T>
DecodedAnswer<T> DecodeAnswer(std::string_view cipherText, std::optional<std::string_view> key = std::nullopt) {
    DecodedAnswer<T> answer;
    std::optional<zp::json::Json> json =
        base_model_detail::OpenAnswer(cipherText, key, answer.plainText, answer.reason);
    if (!json) return answer;

    BaseModelNew<T> envelope;
    if (zp::json::Result decoded = zp::json::FromJson(*json, envelope); !decoded) {
        answer.reason = "the answer does not fit its record: " + decoded.error;
        LogUtil::Error("http>>>res>>>error", answer.reason);
        return answer;
    }
    answer.code = envelope.code;
    answer.message = envelope.message;
    if (!envelope.IsSuccess()) {
        answer.reason = "code=" + std::to_string(envelope.code) + ">>>>msg:" + envelope.message;
        LogUtil::D("http>>>res>>>error code=" + std::to_string(envelope.code), "msg:" + envelope.message);
        return answer;
    }
    answer.success = true;
    answer.data = std::move(envelope.data);
    return answer;
}

// The backend's wire format: the AES-128-CBC payload cipher with Base64 text, the keyed
// query of "en/user/config", the URL escapes the client uses, and the answer envelope
// {"message", "code", "data"}.
#pragma once

#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp::devserver {

// Envelope codes; 0 is success, every other code a refusal the client logs.
enum class AnswerCode : std::int32_t {
    Ok = 0,
    BadRequest = 400,   // the record does not fit or its values are out of bounds
    UnknownUser = 401,  // the user id names no user of this app
    Refused = 403,      // the request is understood and not allowed
    UnknownKey = 404,   // no configuration under that key
    Conflict = 409,     // the withdrawal breaks the ladder or the balance
    Failed = 500,       // the backend could not store or read its data
};

class PayloadCipher {
public:
    // Both exactly 16 bytes (checked by the server before it starts).
    PayloadCipher(std::string key, std::string iv);

    // Base64 text (surrounding ASCII whitespace allowed) to plain text; nothing when it is
    // not Base64, not a whole number of blocks, or the padding is wrong.
    std::optional<std::string> Open(std::string_view base64Text) const;
    // Plain text to the Base64 text of its ciphertext.
    std::string Seal(std::string_view plain) const;

    const std::string& Iv() const { return m_iv; }

private:
    std::string m_key;
    std::string m_iv;
};

// Decodes every %XX (either case); other bytes stay as they are ("+" too: the client
// escapes it). Nothing when a "%" is not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text);

// The raw (still escaped) value of the first `name` parameter in the query of a request
// target ("/en/user/config?en=..."); nothing when there is none.
std::optional<std::string_view> RawQueryParameter(std::string_view target, std::string_view name);

// "key=<k>&app_ver=<v>&app_id=<id>", in any order, each exactly once.
struct KeyedQuery {
    std::string key;
    std::string appVer;
    std::int32_t appId = 0;
};
std::optional<KeyedQuery> ParseKeyedQuery(std::string_view text);

// The envelope's JSON text; `data` is any record (or Json, null for none).
template <class T>
std::string EnvelopeText(AnswerCode code, std::string_view message, const T& data) {
    std::string out = "{\"message\":";
    zp::json::detail::AppendString(out, message);
    out += ",\"code\":" + std::to_string(static_cast<std::int32_t>(code)) + ",\"data\":";
    out += zp::json::ToJsonText(data);
    out += '}';
    return out;
}

} // namespace zp::devserver

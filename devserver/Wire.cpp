/*
 * Turns the client's text into values and back: encrypted payloads, percent escapes and two kinds
 * of query. The cipher reads its key and IV without changing them, and the free functions keep no
 * state. Input that can't be read gives nullopt. RawQueryParameter returns a view into the
 * caller's text, still escaped, so the target must outlive it and PercentDecode comes afterwards.
 */
#include "devserver/Wire.h"

#include "platform/json/NumberFormat.h"
#include "platform/net/Crypto.h"

#include <utility>

namespace zp::devserver {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

PayloadCipher::PayloadCipher(std::string key, std::string iv) : m_key(std::move(key)), m_iv(std::move(iv)) {}

std::optional<std::string> PayloadCipher::Open(std::string_view base64Text) const {
    // A failure in either step gives the same nullopt, so the caller can't tell bad Base64 from a
    // failed decryption.
    net::CryptoResult cipher = net::Crypto::Base64Decode(Trim(base64Text));
    if (!cipher) return std::nullopt;
    net::CryptoResult plain = net::Crypto::AesCbcDecrypt(*cipher, m_key, m_iv);
    if (!plain) return std::nullopt;
    return std::move(plain.value);
}

std::string PayloadCipher::Seal(std::string_view plain) const {
    // Key and IV sizes are checked before the server starts, so this cannot fail.
    net::CryptoResult cipher = net::Crypto::AesCbcEncrypt(plain, m_key, m_iv);
    return cipher ? net::Crypto::Base64Encode(*cipher) : std::string();
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow: "%41" passes because 0 + 2 is below its size of 3, while
        // "%4" stops here before text[i + 2] reads past the end.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits, and the loop's ++i the "%". Decoded bytes are not scanned again:
        // "%2541" becomes "%41".
        i += 2;
    }
    return out;
}

std::optional<std::string_view> RawQueryParameter(std::string_view target, std::string_view name) {
    const auto mark = target.find('?');
    if (mark == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(mark + 1);
    if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const auto equals = pair.find('=');
        // Without an "=" the whole pair is the name, and the value is empty rather than missing:
        // "?en" finds "en".
        if (pair.substr(0, equals) == name) {
            return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::optional<KeyedQuery> ParseKeyedQuery(std::string_view text) {
    KeyedQuery query;
    bool haveKey = false;
    bool haveVer = false;
    bool haveId = false;
    while (true) {
        const auto end = text.find('&');
        const std::string_view pair = text.substr(0, end);
        const auto equals = pair.find('=');
        // Empty text or a trailing "&" leaves an empty pair, which is refused here.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view name = pair.substr(0, equals);
        // Only the first "=" splits, so "key=a=b" gives the value "a=b".
        const std::string_view value = pair.substr(equals + 1);
        // A repeated name fails its own test and falls to the last branch, which refuses it like
        // an unknown one.
        if (name == "key" && !haveKey) {
            query.key = std::string(value);
            haveKey = true;
        } else if (name == "app_ver" && !haveVer) {
            query.appVer = std::string(value);
            haveVer = true;
        } else if (name == "app_id" && !haveId) {
            std::optional<int> id = ParseInt(value);
            if (!id) return std::nullopt;
            query.appId = *id;
            haveId = true;
        } else {
            return std::nullopt;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (!haveKey || !haveVer || !haveId) return std::nullopt;
    return query;
}

} // namespace zp::devserver

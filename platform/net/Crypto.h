// The ciphers and digests the backend client and the conversion reports speak: AES-128 in
// CBC and ECB mode with PKCS#7 padding, standard Base64, MD5 as hex, and random bytes.
// Bytes travel in std::string. Nothing here throws or logs (keys and texts may be secret);
// what can fail returns a CryptoResult whose error says why without quoting any input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zp::net {

struct CryptoResult {
    std::optional<std::string> value;  // set on success
    std::string error;                 // why it failed; empty on success

    static CryptoResult Success(std::string bytes) { return {std::move(bytes), {}}; }
    static CryptoResult Failure(std::string why) { return {std::nullopt, std::move(why)}; }

    bool Ok() const { return value.has_value(); }
    explicit operator bool() const { return Ok(); }
    const std::string& operator*() const { return *value; }
    const std::string* operator->() const { return &*value; }
    // The value, or `fallback` when it failed.
    std::string ValueOr(std::string fallback) const { return value ? *value : std::move(fallback); }
};

struct Crypto {
    static constexpr std::size_t kAesKeySize = 16;  // AES-128
    static constexpr std::size_t kAesBlockSize = 16;

    // Key and IV are exactly 16 bytes each (a 16-character ASCII text is 16 bytes). The
    // ciphertext is always a whole number of blocks, at least one (padding is always added).
    static CryptoResult AesCbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv);
    // Fails on a wrong key or IV size, a length that is not a whole number of blocks, or
    // padding that is not valid PKCS#7.
    static CryptoResult AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv);
    static CryptoResult AesEcbEncrypt(std::string_view plain, std::string_view key);
    static CryptoResult AesEcbDecrypt(std::string_view cipher, std::string_view key);

    // Standard alphabet ("+", "/"), "=" padding, no line breaks.
    static std::string Base64Encode(std::string_view bytes);
    // Strict: only the standard alphabet, a length that is a multiple of 4, at most two "="
    // and only at the end, unused bits zero; no spaces or line breaks.
    static CryptoResult Base64Decode(std::string_view text);

    // MD5 digest as 32 lower-case hex digits. Fails only when the library offers no MD5.
    static CryptoResult Md5Hex(std::string_view bytes);
    // Lower-case hex of any bytes.
    static std::string ToHex(std::string_view bytes);

    // Bytes from a cryptographically secure source; fails rather than fall back to a weak one.
    static CryptoResult RandomBytes(std::size_t count);
};

} // namespace zp::net

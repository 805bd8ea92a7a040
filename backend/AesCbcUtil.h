// The payload cipher of the backend client and the conversion reports: AES-128-CBC with
// PKCS#7 padding, the ciphertext carried as standard Base64 text. Key and IV are the UTF-8
// bytes of their texts; the IV and the fallback key come from the build settings.
#pragma once

#include "platform/net/Crypto.h"

#include <optional>
#include <string>
#include <string_view>

class AesCbcUtil {
public:
    // The IV text (build setting "aes_iv"); also sent in clear in the "iv" header.
    static std::string IV();
    // The key used when a caller passes none (build setting "fallback_key").
    static std::string KEY();

    // UTF-8 bytes of `content` encrypted and Base64-encoded. No key means the fallback key.
    // On failure (key or IV not 16 bytes) the result says why and an error line is logged;
    // neither the key nor the content ever appears in the log.
    static zp::net::CryptoResult Encrypt(std::string_view content, std::optional<std::string_view> key = std::nullopt);

    // Base64-decodes `content`, decrypts it, strips the padding and checks that the bytes
    // are UTF-8. Any failure (bad Base64, bad length or padding, wrong key size, invalid
    // UTF-8) gives a failed result and an error line without the key or the content.
    static zp::net::CryptoResult Decipher(std::string_view content, std::optional<std::string_view> key = std::nullopt);

    // Whether `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
    static bool IsValidUtf8(std::string_view bytes);
};

/*
 * Encrypts text into Base64 and turns such Base64 back into text checked to be UTF-8. Both
 * directions take the caller's key or the fallback key, and read the IV from the current build
 * settings on each call. Decipher decodes, decrypts and then checks the text; the first step that
 * fails ends it through Fail, which logs the reason and returns it in the result.
 */
#include "backend/AesCbcUtil.h"

#include "backend/BuildConfig.h"
#include "device/LogUtil.h"

#include <cstdint>

namespace {

constexpr const char* kTag = "AesCbcUtil";

zp::net::CryptoResult Fail(std::string_view what, std::string why) {
    LogUtil::Error(kTag, std::string(what) + ": " + why);
    return zp::net::CryptoResult::Failure(std::move(why));
}

// Only an absent key selects the fallback; a key that is present but empty is passed on as it is.
std::string ChosenKey(std::optional<std::string_view> key) {
    return key ? std::string(*key) : AesCbcUtil::KEY();
}

} // namespace

std::string AesCbcUtil::IV() {
    return BuildConfig::Current().Text(BuildConfig::Key::AesIv);
}

std::string AesCbcUtil::KEY() {
    return BuildConfig::Current().Text(BuildConfig::Key::FallbackKey);
}

zp::net::CryptoResult AesCbcUtil::Encrypt(std::string_view content, std::optional<std::string_view> key) {
    zp::net::CryptoResult cipher = zp::net::Crypto::AesCbcEncrypt(content, ChosenKey(key), IV());
    if (!cipher) return Fail("encrypt failed", cipher.error);
    return zp::net::CryptoResult::Success(zp::net::Crypto::Base64Encode(*cipher));
}

zp::net::CryptoResult AesCbcUtil::Decipher(std::string_view content, std::optional<std::string_view> key) {
    zp::net::CryptoResult bytes = zp::net::Crypto::Base64Decode(content);
    if (!bytes) return Fail("decipher failed", "not Base64 (" + bytes.error + ")");
    zp::net::CryptoResult plain = zp::net::Crypto::AesCbcDecrypt(*bytes, ChosenKey(key), IV());
    if (!plain) return Fail("decipher failed", plain.error);
    // A wrong key can by chance leave acceptable padding, so a decryption that succeeds does not
    // yet prove the text is right.
    if (!IsValidUtf8(*plain)) return Fail("decipher failed", "the plain text is not UTF-8");
    return plain;
}

bool AesCbcUtil::IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        } else {
            return false;  // stray continuation byte, overlong two-byte lead or past U+10FFFF
        }
        // Rejects a sequence cut off by the end of the text before the loop below could read past
        // it.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82 and ends
            // as 0x20AC.
            point = (point << 6) | (next & 0x3Fu);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, an overlong form, and
        // ED A0 80 to the surrogate 0xD800.
        if (length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) return false;
        if (length == 4 && (point < 0x10000 || point > 0x10FFFF)) return false;
        i += length;
    }
    return true;
}

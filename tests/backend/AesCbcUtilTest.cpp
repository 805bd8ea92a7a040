/*
 * Checks the helper that turns text into Base64 AES-128-CBC ciphertext and back, using known
 * ciphertexts, round trips and damaged input. The fixture supplies the configured fallback key and
 * IV; the fallback applies when a caller passes no key, while the IV is needed either way. A
 * refused call gives a false CryptoResult and one logged error. Damaged blocks are built through
 * the lower-level Crypto calls, so that a chosen fault reaches Decipher.
 */
#include "backend/AesCbcUtil.h"

#include "platform/core/Log.h"
#include "platform/net/Crypto.h"
#include "tests/backend/PipelineFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pipeline_test::kFallbackKey;
using pipeline_test::kIv;
using pipeline_test::kPayloadKey;

class AesCbcUtilTest : public pipeline_test::CipherSettings {};

// Reference ciphertexts made with `openssl enc -aes-128-cbc` over the same key and IV bytes.
TEST_F(AesCbcUtilTest, MatchesReferenceCiphertexts) {
    struct Case {
        const char* plain;
        const char* key;  // null: the fallback key
        const char* base64;
    };
    const Case cases[] = {
        {"key=config&app_ver=19&app_id=18", kPayloadKey, "nLHXp6RuW44s2lIpUb68NIfv1TRi/tT06ff5gBlCko0="},
        {"{\"message\":\"成功\",\"code\":200,\"data\":{\"name\":\"ok\",\"count\":3}}", kPayloadKey,
         "Q0KE2NhmLMT2+fINrBrch5ipLA+VERvCgZxGl+SWq3F8mfomhXvXv8EHDju6yn0HI/sDShbm7eDKViBZisOk2A=="},
        {"hello", nullptr, "Ky8EYa/6wD4qxr/QAXJy6w=="},
    };
    for (const Case& c : cases) {
        // A missing key and an empty one differ: nullopt selects the fallback, while an empty
        // string is taken as a key and refused, as the damaged-input test shows.
        const auto key = c.key ? std::optional<std::string_view>(c.key) : std::nullopt;
        zp::net::CryptoResult sealed = AesCbcUtil::Encrypt(c.plain, key);
        ASSERT_TRUE(sealed) << sealed.error;
        EXPECT_EQ(*sealed, c.base64) << c.plain;
        zp::net::CryptoResult opened = AesCbcUtil::Decipher(c.base64, key);
        ASSERT_TRUE(opened) << opened.error;
        EXPECT_EQ(*opened, c.plain);
    }
}

TEST_F(AesCbcUtilTest, RoundTripsAnyUtf8TextIncludingEmpty) {
    // Lengths sit around the 16-byte block: 15 takes one byte of padding, 16 gains a whole extra
    // block, and empty text still makes one block. The 1000-byte text is long enough to show line
    // breaks from an encoder that wraps.
    for (const std::string& plain : {std::string(), std::string("a"), std::string(15, 'x'), std::string(16, 'y'),
                                    std::string("提现成功 ✓ 🎉"), std::string(1000, 'z')}) {
        zp::net::CryptoResult sealed = AesCbcUtil::Encrypt(plain, kPayloadKey);
        ASSERT_TRUE(sealed) << sealed.error;
        EXPECT_EQ(sealed->size() % 4, 0u);
        EXPECT_EQ(sealed->find('\n'), std::string::npos);
        zp::net::CryptoResult opened = AesCbcUtil::Decipher(*sealed, kPayloadKey);
        ASSERT_TRUE(opened) << opened.error;
        EXPECT_EQ(*opened, plain);
    }
}

TEST_F(AesCbcUtilTest, TheFallbackKeyIsOnlyUsedWithoutAKey) {
    zp::net::CryptoResult withFallback = AesCbcUtil::Encrypt("same text");
    zp::net::CryptoResult withPayloadKey = AesCbcUtil::Encrypt("same text", kPayloadKey);
    zp::net::CryptoResult withExplicitFallback = AesCbcUtil::Encrypt("same text", kFallbackKey);
    ASSERT_TRUE(withFallback && withPayloadKey && withExplicitFallback);
    EXPECT_NE(*withFallback, *withPayloadKey);
    EXPECT_EQ(*withFallback, *withExplicitFallback);
    EXPECT_EQ(AesCbcUtil::IV(), kIv);
    EXPECT_EQ(AesCbcUtil::KEY(), kFallbackKey);
}

// Ciphertext whose single block decrypts (CBC) to `plainBlock`, padding and all, as it stands.
std::string BlockDecryptingTo(std::string plainBlock) {
    // CBC decryption of the first block is the raw block decryption XORed with the IV, so XORing
    // the IV in beforehand makes the two cancel and plainBlock comes out unchanged. plainBlock
    // must not be longer than the IV.
    for (std::size_t i = 0; i < plainBlock.size(); ++i) plainBlock[i] = static_cast<char>(plainBlock[i] ^ kIv[i]);
    zp::net::CryptoResult ecb = zp::net::Crypto::AesEcbEncrypt(plainBlock, kPayloadKey);
    EXPECT_TRUE(ecb);
    // Keeps one block, cutting off the padding block that follows a full 16-byte input.
    return zp::net::Crypto::Base64Encode(ecb->substr(0, 16));
}

TEST_F(AesCbcUtilTest, DamagedInputFailsWithALogLineThatQuotesNeitherKeyNorContent) {
    // Sealed through Crypto with the right key, IV and padding, so the UTF-8 check is what has to
    // refuse it.
    zp::net::CryptoResult sealedInvalidUtf8 =
        zp::net::Crypto::AesCbcEncrypt(std::string("ok\xff\xfe secret-ish"), kPayloadKey, kIv);
    ASSERT_TRUE(sealedInvalidUtf8);
    const std::string invalidUtf8 = zp::net::Crypto::Base64Encode(*sealedInvalidUtf8);
    const std::string goodPadding = BlockDecryptingTo(std::string(15, 'p') + "\x01");
    ASSERT_TRUE(AesCbcUtil::Decipher(goodPadding, kPayloadKey));  // the crafted block itself is sound

    struct Case {
        const char* what;
        std::string input;
        std::string key;
    };
    // The padding cases end in 0, in 0x11 (17, more than a block) and in 03 02 03, where the last
    // byte claims three equal bytes. The short and empty keys come with the valid ciphertext of
    // hello, so the key is the sole fault.
    const Case cases[] = {
        {"not Base64", "this is not base64!!", kPayloadKey},
        {"Base64 with a line break", "Ky8EYa/6wD4q\nxr/QAXJy6w==", kFallbackKey},
        {"not whole blocks", zp::net::Crypto::Base64Encode("0123456789"), kPayloadKey},
        {"empty", "", kPayloadKey},
        {"padding byte zero", BlockDecryptingTo(std::string(16, 'p').replace(15, 1, 1, '\0')), kPayloadKey},
        {"padding byte too large", BlockDecryptingTo(std::string(15, 'p') + "\x11"), kPayloadKey},
        {"padding bytes differ", BlockDecryptingTo(std::string(13, 'p') + "\x03\x02\x03"), kPayloadKey},
        {"key too short", "Ky8EYa/6wD4qxr/QAXJy6w==", "short-key-15chr"},
        {"empty key", "Ky8EYa/6wD4qxr/QAXJy6w==", ""},
        {"invalid UTF-8", invalidUtf8, kPayloadKey},
    };
    for (const Case& c : cases) {
        // A fresh capture per case makes the expected count of one error apply to this call alone.
        zp::LogCapture log;
        zp::net::CryptoResult opened = AesCbcUtil::Decipher(c.input, c.key);
        EXPECT_FALSE(opened) << c.what;
        EXPECT_FALSE(opened.error.empty()) << c.what;
        EXPECT_EQ(log.Count(zp::LogLevel::Error), 1) << c.what;
        for (const zp::LogEntry& entry : log.Entries()) {
            // Searching for an empty string succeeds at position 0, so an empty key or input would
            // fail the check without having leaked.
            if (!c.key.empty()) {
                EXPECT_EQ(entry.message.find(c.key), std::string::npos) << c.what;
            }
            if (!c.input.empty()) {
                EXPECT_EQ(entry.message.find(c.input), std::string::npos) << c.what;
            }
            EXPECT_EQ(entry.message.find("secret-ish"), std::string::npos) << c.what;
        }
    }
}

TEST_F(AesCbcUtilTest, EncryptFailsCleanlyWithoutUsableKeys) {
    zp::LogCapture log;
    EXPECT_FALSE(AesCbcUtil::Encrypt("private text", "0123456789abcdef0"));  // 17 bytes
    EXPECT_FALSE(AesCbcUtil::Encrypt("private text", "密钥密钥密"));  // 5 characters, 15 bytes

    // Has to come after the two key-length checks, which need a configured IV to fail for the key
    // alone.
    BuildConfig::SetCurrent(BuildConfig::Defaults());  // no secrets configured
    EXPECT_FALSE(AesCbcUtil::Encrypt("private text"));
    EXPECT_FALSE(AesCbcUtil::Encrypt("private text", kPayloadKey));  // no IV either
    EXPECT_FALSE(AesCbcUtil::Decipher("Ky8EYa/6wD4qxr/QAXJy6w=="));
    // One error for each refused call above: two bad key lengths and three without settings.
    EXPECT_EQ(log.Count(zp::LogLevel::Error), 5);
    EXPECT_FALSE(log.Contains("private text"));
}

TEST(AesCbcUtilUtf8, AcceptsWellFormedAndRejectsMalformedSequences) {
    // The upper limit is tested from both sides: F4 8F BF BF is the last code point and passes, F4
    // 90 80 80 would be the next one and fails.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"中文 ñ €", true},
        {"\xF0\x9F\x8E\x89", true},          // U+1F389
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"\x80", false},                     // lone continuation
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xE0\x80\xAF", false},             // overlong, three bytes
        {"\xED\xA0\x80", false},             // surrogate U+D800
        {"\xF4\x90\x80\x80", false},         // past U+10FFFF
        {"\xE4\xB8", false},                 // truncated
        {"\xE4\x41\xAD", false},             // bad continuation
        {"\xFF", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(AesCbcUtil::IsValidUtf8(bytes), valid) << bytes;
}

} // namespace

/*
 * Checks AES-128 in ECB and CBC mode with PKCS#7 padding, strict Base64, MD5 and random bytes
 * against published vectors, known answers and round trips. Binary data travels in std::string, so
 * its length comes from the string and zero bytes are ordinary content. Each operation that can
 * fail returns a CryptoResult, which is tested first and then read through *, -> or ValueOr, or
 * through its error text. For transport as text, data is encrypted and then Base64-encoded;
 * reading it back needs the reverse order, decoding before decryption.
 */
#include "platform/net/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zp::net::Crypto;
using zp::net::CryptoResult;

namespace {

// Turns binary results into printable digits, so that a failed comparison can be read.
std::string Hex(const std::string& bytes) { return Crypto::ToHex(bytes); }

// Takes two digits at a time: "2b" is parsed in base 16 as 43 and becomes one byte. An odd digit
// at the end would be dropped, because a pair needs both places.
std::string Unhex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// NIST SP 800-38A, appendix F: AES-128 key and the four plaintext blocks.
const std::string kNistKey = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
// The first byte is zero. Unhex appends byte by byte, so the string still has all sixteen;
// building it from a C string literal would stop at once.
const std::string kNistIv = Unhex("000102030405060708090a0b0c0d0e0f");
const std::string kNistPlain = Unhex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");

// The game's key and IV are 16-character texts.
const std::string kTextKey = "0123456789abcdef";
// The characters themselves are the sixteen bytes; they are not hex digits to be decoded first.
const std::string kTextIv = "1234567890123456";

TEST(CryptoAesTest, EcbMatchesTheNistVectorsPlusAPaddingBlock) {
    const CryptoResult r = Crypto::AesEcbEncrypt(kNistPlain, kNistKey);
    ASSERT_TRUE(r) << r.error;
    // Padding is added even when the input already fills its blocks: 64 bytes are four blocks, and
    // a fifth makes 80.
    ASSERT_EQ(r->size(), 80u) << "64 bytes of data and a whole block of padding";
    EXPECT_EQ(Hex(r->substr(0, 64)),
              "3ad77bb40d7a3660a89ecaf32466ef97"
              "f5d3d58503b9699de785895a96fdbaaf"
              "43b1cd7f598ece23881b00e3ed030688"
              "7b0c785e27e8ad3f8223207104725dd4");
    // The last block is E(16 x 0x10), the PKCS#7 block for a whole-block input.
    EXPECT_EQ(Hex(r->substr(64)), "a254be88e037ddd9d79fb6411c3f9df8");
    const CryptoResult back = Crypto::AesEcbDecrypt(*r, kNistKey);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(*back, kNistPlain);

    // FIPS-197, appendix C.1.
    const CryptoResult fips = Crypto::AesEcbEncrypt(Unhex("00112233445566778899aabbccddeeff"),
                                                    Unhex("000102030405060708090a0b0c0d0e0f"));
    // One block of input gives two blocks of output. The published answer covers only the first,
    // so the padding block is cut off before comparing.
    ASSERT_TRUE(fips);
    EXPECT_EQ(Hex(fips->substr(0, 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(CryptoAesTest, CbcMatchesTheNistVectors) {
    const CryptoResult r = Crypto::AesCbcEncrypt(kNistPlain, kNistKey, kNistIv);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r->size(), 80u);
    // The first block differs from the ECB result for the same key and text because CBC mixes in
    // the IV before encrypting. Each later block depends on the one before, so a chaining mistake
    // would show from the second block on.
    EXPECT_EQ(Hex(r->substr(0, 64)),
              "7649abac8119b246cee98e9b12e9197d"
              "5086cb9b507219ee95db113a917678b2"
              "73bed6b8e3c1743b7116e69e22229516"
              "3ff1caa1681fac09120eca307586e1a7");
    const CryptoResult back = Crypto::AesCbcDecrypt(*r, kNistKey, kNistIv);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(*back, kNistPlain);
}

TEST(CryptoAesTest, TextKeysWithBase64MatchKnownAnswers) {
    struct Case {
        std::string plain;
        std::string base64;
    };
    // The first text has 31 characters, so one padding byte fills it to 32, and those 32 bytes
    // become 44 Base64 characters.
    const std::vector<Case> cbc = {
        {"key=config&app_ver=19&app_id=18", "nLHXp6RuW44s2lIpUb68NIfv1TRi/tT06ff5gBlCko0="},
        {"{\"code\":0,\"message\":\"成功\"}", "wLmfydn7Qy+TUB2kXwI6sWooX/CgtVBtyuyHJtb0CkE="},
    };
    for (const Case& c : cbc) {
        const CryptoResult enc = Crypto::AesCbcEncrypt(c.plain, kTextKey, kTextIv);
        ASSERT_TRUE(enc);
        EXPECT_EQ(Crypto::Base64Encode(*enc), c.base64);
        const CryptoResult raw = Crypto::Base64Decode(c.base64);
        ASSERT_TRUE(raw) << raw.error;
        const CryptoResult dec = Crypto::AesCbcDecrypt(*raw, kTextKey, kTextIv);
        ASSERT_TRUE(dec) << dec.error;
        EXPECT_EQ(*dec, c.plain);
    }
    // Fifteen characters plus one padding byte make a single block, which Base64 writes as 24
    // characters ending in "==".
    const CryptoResult ecb = Crypto::AesEcbEncrypt("860000000000001", kTextKey);
    ASSERT_TRUE(ecb);
    EXPECT_EQ(Crypto::Base64Encode(*ecb), "QjPhJ0FxyXUhRwrUIXgMWw==");
}

TEST(CryptoAesTest, RoundTripsAtEveryLengthAroundTheBlockSize) {
    // Lengths just below, at and just above one and two blocks, where a mistake in the padding
    // size would show.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
        std::string plain;
        for (std::size_t i = 0; i < n; ++i) plain += static_cast<char>((i * 37 + 11) & 0xFF);  // includes NUL bytes
        // Integer division makes this the next multiple of 16 strictly above n: 15 gives 16, but
        // 16 gives 32, and an empty text still gives one block.
        const std::size_t expected = (n / 16 + 1) * 16;
        const CryptoResult cbc = Crypto::AesCbcEncrypt(plain, kTextKey, kTextIv);
        const CryptoResult ecb = Crypto::AesEcbEncrypt(plain, kTextKey);
        ASSERT_TRUE(cbc && ecb) << n;
        EXPECT_EQ(cbc->size(), expected) << n;
        EXPECT_EQ(ecb->size(), expected) << n;
        // The fallback must differ from the plain text. An empty one would hide a failure when n
        // is 0.
        EXPECT_EQ(Crypto::AesCbcDecrypt(*cbc, kTextKey, kTextIv).ValueOr("<failed>"), plain) << n;
        EXPECT_EQ(Crypto::AesEcbDecrypt(*ecb, kTextKey).ValueOr("<failed>"), plain) << n;
    }
    // The IV matters: the same text under another IV gives another ciphertext and does not
    // decrypt back to the original.
    const std::string plain = "the same text, two different IVs";
    const CryptoResult a = Crypto::AesCbcEncrypt(plain, kTextKey, kTextIv);
    const CryptoResult b = Crypto::AesCbcEncrypt(plain, kTextKey, "6543210987654321");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // In CBC decryption the IV affects only the first block. This text has 32 characters, so its
    // padding fills a third block and stays valid: the call can succeed and still return a
    // different text.
    EXPECT_NE(Crypto::AesCbcDecrypt(*a, kTextKey, "6543210987654321").ValueOr(""), plain);
    const CryptoResult wrongKey = Crypto::AesCbcDecrypt(*a, "fedcba9876543210", kTextIv);
    // A wrong key usually breaks the padding, but by chance the last block can still end in valid
    // padding. Either outcome is accepted, as long as the original text does not come back.
    EXPECT_TRUE(!wrongKey || *wrongKey != plain);
}

TEST(CryptoAesTest, WrongKeyAndIvSizesAreErrors) {
    // 32 bytes would be a valid AES-256 key, but these functions accept only the 16 bytes of
    // AES-128.
    for (const std::string& key : {std::string(), std::string(15, 'k'), std::string(17, 'k'), std::string(32, 'k')}) {
        SCOPED_TRACE(key.size());
        // The ciphertexts here are one whole block long, so their length gives no cause for an
        // error and the message has to be about the key.
        const std::vector<CryptoResult> results = {
            Crypto::AesCbcEncrypt("text", key, kTextIv),
            Crypto::AesCbcDecrypt(std::string(16, 'x'), key, kTextIv),
            Crypto::AesEcbEncrypt("text", key),
            Crypto::AesEcbDecrypt(std::string(16, 'x'), key),
        };
        for (const CryptoResult& r : results) {
            EXPECT_FALSE(r);
            EXPECT_NE(r.error.find("key"), std::string::npos) << r.error;
            // Searching for an empty string finds it at position 0 in any message, so the check
            // makes sense only for a key with content.
            if (!key.empty()) {
                EXPECT_EQ(r.error.find(key), std::string::npos) << "the key is not quoted";
            }
        }
    }
    // Only the CBC calls are tried, since ECB takes no IV.
    for (const std::string& iv : {std::string(), std::string(8, '1'), std::string(17, '1')}) {
        EXPECT_FALSE(Crypto::AesCbcEncrypt("text", kTextKey, iv)) << iv.size();
        EXPECT_FALSE(Crypto::AesCbcDecrypt(std::string(16, 'x'), kTextKey, iv)) << iv.size();
    }
}

TEST(CryptoAesTest, CiphertextsOfTheWrongLengthOrWithBadPaddingAreErrors) {
    // Zero is among the bad lengths: padding makes even an empty text one block long, so no valid
    // ciphertext is empty.
    for (std::size_t n : {0u, 1u, 15u, 17u, 33u}) {
        EXPECT_FALSE(Crypto::AesCbcDecrypt(std::string(n, 'x'), kTextKey, kTextIv)) << n;
        EXPECT_FALSE(Crypto::AesEcbDecrypt(std::string(n, 'x'), kTextKey)) << n;
    }
    // The first block of a ciphertext, on its own, decrypts to the first 16 bytes of the
    // plain text; choosing those bytes makes the final block's padding whatever we need.
    struct Case {
        std::string lastBytes;
        bool valid;
        // Sixteen minus the number of padding bytes; it is not used in the rows that must fail.
        std::size_t keptLength;
    };
    // The last byte gives the padding length, from 1 to 16, and that many final bytes must all
    // repeat it. Sixteen times 0x10 is valid and leaves an empty text. 0x00 and 0x11 (17) are out
    // of range, and 02 03 03 asks for three bytes of 3 but has only two. The explicit lengths keep
    // the zero byte in its string.
    const std::vector<Case> cases = {
        {std::string("\x01", 1), true, 15},
        {std::string("\x03\x03\x03", 3), true, 13},
        {std::string(16, '\x10'), true, 0},
        {std::string("\x00", 1), false, 0},
        {std::string("\x11", 1), false, 0},
        {std::string("\x02\x03\x03", 3), false, 0},
        {std::string("\x01\x03\x03", 3), false, 0},
    };
    for (const Case& c : cases) {
        const std::string block = std::string(16 - c.lastBytes.size(), 'a') + c.lastBytes;
        const CryptoResult cbc = Crypto::AesCbcEncrypt(block, kTextKey, kTextIv);
        const CryptoResult ecb = Crypto::AesEcbEncrypt(block, kTextKey);
        ASSERT_TRUE(cbc && ecb);
        // Encrypting a full block gives 32 bytes, the chosen block and then the encryption's own
        // padding. Keeping only the first 16 makes the chosen bytes the ones that are checked.
        const CryptoResult cbcBack = Crypto::AesCbcDecrypt(cbc->substr(0, 16), kTextKey, kTextIv);
        const CryptoResult ecbBack = Crypto::AesEcbDecrypt(ecb->substr(0, 16), kTextKey);
        EXPECT_EQ(cbcBack.Ok(), c.valid) << Hex(c.lastBytes);
        EXPECT_EQ(ecbBack.Ok(), c.valid) << Hex(c.lastBytes);
        if (c.valid) {
            EXPECT_EQ(*cbcBack, block.substr(0, c.keptLength));
            EXPECT_EQ(*ecbBack, block.substr(0, c.keptLength));
        } else {
            // The message has to name the padding, which tells this failure apart from one about
            // length or key.
            EXPECT_NE(cbcBack.error.find("padding"), std::string::npos) << cbcBack.error;
        }
    }
}

TEST(CryptoBase64Test, Rfc4648VectorsAndTheWholeAlphabet) {
    // Lengths of one, two and three bytes cover the three endings "==", "=" and none. The bytes fb
    // ff split into the six-bit values 62, 63 and 60, which brings in the two symbols + and /.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},  {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& [plain, text] : vectors) {
        EXPECT_EQ(Crypto::Base64Encode(plain), text);
        const CryptoResult back = Crypto::Base64Decode(text);
        ASSERT_TRUE(back) << text << ": " << back.error;
        EXPECT_EQ(*back, plain) << text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    const std::string encoded = Crypto::Base64Encode(all);
    // 256 bytes become 344 characters, long enough to expose an encoder that wraps its lines at 64
    // or 76.
    EXPECT_EQ(encoded.find_first_of("\r\n-_"), std::string::npos);
    EXPECT_EQ(Crypto::Base64Decode(encoded).ValueOr(""), all);
}

TEST(CryptoBase64Test, StrictDecodingRejectsAnythingNonCanonical) {
    // Some rows look almost right. "f" encodes as "Zg==", and the "h" in "Zh==" differs only in
    // the four low bits that no output byte uses. Accepting it would let two different texts stand
    // for the same data.
    const std::vector<std::string> bad = {
        "Zg",         // length not a multiple of 4
        "Zg=",        //
        "Zm9vY",      //
        "Z===",       // three pads
        "====",       //
        "=Zm9",       // pad at the start
        "Zg==Zg==",   // pad in the middle
        "Zm9v!A==",   // outside the alphabet
        "Zm9vYg-_",   // URL-safe alphabet
        "Zm 9",       // space
        "Zm9v\n",     // line break
        "Zm9v\r\nYmFy",
        "Zh==",       // unused bits set (would decode as "f")
        "Zm9=",       // unused bits set (would decode as "fo")
        "Zm9vYg=a",   // data after a pad
        std::string("Zm9v\0\0\0\0", 8),
        "Zm9v\xC3\xA9==",
    };
    for (const std::string& text : bad) {
        const CryptoResult r = Crypto::Base64Decode(text);
        EXPECT_FALSE(r) << '"' << text << '"';
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CryptoDigestTest, Md5MatchesRfc1321AndAlwaysHas32LowerCaseDigits) {
    // The lengths matter as well as the contents. MD5 works on 64-byte blocks and appends at least
    // nine bytes, so the 62-character input spills into a second block through its padding, and
    // the 80-character one through its own data.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"168", "006f52e9102a8d3be2fe5614f42ba989"},  // leading zero bytes stay
        {"小球", "1c81433276ea4a8d42bb47eac505db18"},  // UTF-8 bytes
    };
    for (const auto& [input, digest] : vectors) {
        const CryptoResult r = Crypto::Md5Hex(input);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(*r, digest) << input;
    }
}

TEST(CryptoRandomTest, RandomBytesHaveTheAskedLengthAndDiffer) {
    // Asking for no bytes is a success with an empty result; the fallback "x" would give a failure
    // away.
    EXPECT_EQ(Crypto::RandomBytes(0).ValueOr("x"), "");
    const CryptoResult a = Crypto::RandomBytes(32);
    const CryptoResult b = Crypto::RandomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    // Two independent draws of 32 bytes match with a chance of 1 in 2^256, so a match here would
    // mean that the generator repeats itself.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(Crypto::RandomBytes(1000)->size(), 1000u);
}

} // namespace

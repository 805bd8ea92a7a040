/*
 * Wraps OpenSSL's EVP ciphers, MD5 and random source, and does Base64 and hex by hand. The four
 * AES entry points differ just in the cipher and direction they hand to RunCipher, which checks
 * sizes, runs the cipher and removes or adds padding. Failures, including exceptions from
 * allocation, come back as a CryptoResult with a fixed text or a size in it. There is no shared
 * mutable state: each cipher call makes its own context, and the Base64 table is a constant.
 */
#include "platform/net/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <exception>
#include <memory>

namespace zp::net {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Leaves room for the padding block inside OpenSSL's int lengths.
constexpr std::size_t kMaxCipherInput = static_cast<std::size_t>(INT_MAX) - 2 * Crypto::kAesBlockSize;

// Returns the problem as text, or nothing when the sizes fit. The message names the size and
// leaves out the bytes.
std::optional<std::string> CheckKey(std::string_view key, std::string_view iv, bool needsIv) {
    if (key.size() != Crypto::kAesKeySize) {
        return "the AES key must be 16 bytes, not " + std::to_string(key.size());
    }
    if (needsIv && iv.size() != Crypto::kAesBlockSize) {
        return "the AES IV must be 16 bytes, not " + std::to_string(iv.size());
    }
    return std::nullopt;
}

// Shared path of the AES functions. The checks come first because OpenSSL takes bare pointers for
// key and IV and would read 16 bytes whatever their real length.
CryptoResult RunCipher(const EVP_CIPHER* cipher, bool encrypt, std::string_view input, std::string_view key,
                       std::string_view iv) {
    try {
        // ECB reports an IV length of 0, so its empty IV passes the check and a null pointer goes
        // to OpenSSL.
        const bool needsIv = EVP_CIPHER_get_iv_length(cipher) > 0;
        if (auto problem = CheckKey(key, iv, needsIv)) return CryptoResult::Failure(std::move(*problem));
        if (input.size() > kMaxCipherInput) return CryptoResult::Failure("the input is too large to encrypt");
        // Padding makes even an empty plaintext one full block, so empty ciphertext cannot come
        // from the encrypt side. Encrypting accepts an empty input.
        if (!encrypt && (input.empty() || input.size() % Crypto::kAesBlockSize != 0)) {
            return CryptoResult::Failure("the ciphertext is not a whole number of 16-byte blocks");
        }
        // The context is freed on every return below, error paths included.
        CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), needsIv ? Bytes(iv) : nullptr,
                                      encrypt ? 1 : 0) != 1) {
            return CryptoResult::Failure("the cipher could not be set up");
        }
        EVP_CIPHER_CTX_set_padding(ctx.get(), 1);  // PKCS#7
        // One spare block covers the padding: 16 bytes in give 32 out, and 20 bytes in also give
        // 32.
        std::string out(input.size() + Crypto::kAesBlockSize, '\0');
        auto* dst = reinterpret_cast<unsigned char*>(out.data());
        int written = 0;
        // Update may hold data back, so written can be less than the input; when decrypting, the
        // last block waits for the padding check in the final call.
        if (EVP_CipherUpdate(ctx.get(), dst, &written, Bytes(input), static_cast<int>(input.size())) != 1) {
            return CryptoResult::Failure("the cipher failed");
        }
        int tail = 0;
        // The final block goes right after what Update wrote. A wrong key of the right size is
        // usually noticed here, since the decrypted padding then rarely makes sense.
        if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) {
            return CryptoResult::Failure(encrypt ? "the cipher failed" : "the padding is not valid PKCS#7");
        }
        // Cuts the buffer to the real length: 32 bytes of ciphertext holding 20 bytes of text end
        // as 16 + 4.
        out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
        return CryptoResult::Success(std::move(out));
    } catch (const std::exception&) {
        return CryptoResult::Failure("out of memory");
    }
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time: the index is the character as an unsigned byte, the entry
// its 6-bit value or -1. '=' stays -1, so padding in the middle of a text is refused like a
// foreign character.
constexpr std::array<signed char, 256> MakeBase64Table() {
    std::array<signed char, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return table;
}
constexpr std::array<signed char, 256> kBase64Table = MakeBase64Table();

} // namespace

CryptoResult Crypto::AesCbcEncrypt(std::string_view plain, std::string_view key, std::string_view iv) {
    return RunCipher(EVP_aes_128_cbc(), true, plain, key, iv);
}

CryptoResult Crypto::AesCbcDecrypt(std::string_view cipher, std::string_view key, std::string_view iv) {
    return RunCipher(EVP_aes_128_cbc(), false, cipher, key, iv);
}

// ECB has no IV, so the same text and key give the same ciphertext each time.
CryptoResult Crypto::AesEcbEncrypt(std::string_view plain, std::string_view key) {
    return RunCipher(EVP_aes_128_ecb(), true, plain, key, {});
}

CryptoResult Crypto::AesEcbDecrypt(std::string_view cipher, std::string_view key) {
    return RunCipher(EVP_aes_128_ecb(), false, cipher, key, {});
}

std::string Crypto::Base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is read as four 6-bit indexes: "Man" becomes
        // "TWFu". The unsigned casts keep bytes above 127 from spreading sign bits over their
        // neighbours.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // One or two bytes may remain, and the missing low bits count as zero: "M" gives "TQ==", "Ma"
    // gives "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

CryptoResult Crypto::Base64Decode(std::string_view text) {
    try {
        if (text.size() % 4 != 0) return CryptoResult::Failure("the Base64 text's length is not a multiple of 4");
        // At most two trailing '=' are taken off. In "====" the first two stay as data and fail
        // the table lookup.
        std::size_t padding = 0;
        if (!text.empty() && text.back() == '=') {
            padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
        }
        const std::size_t dataChars = text.size() - padding;
        std::string out;
        out.reserve(text.size() / 4 * 3);
        // The low `bits` bits of buffer are still to be written; older ones are pushed out at the
        // top by the shifts, which is well defined for unsigned.
        unsigned buffer = 0;
        int bits = 0;
        for (std::size_t i = 0; i < dataChars; ++i) {
            const signed char v = kBase64Table[static_cast<unsigned char>(text[i])];
            if (v < 0) return CryptoResult::Failure("the Base64 text has a character outside the alphabet");
            buffer = (buffer << 6) | static_cast<unsigned>(v);
            bits += 6;
            // For "TQ==" the values 19 and 16 make 1232 with 12 bits; 1232 >> 4 is 77, 'M', and 4
            // bits are left over. "TR==" would leave 1 in those bits and is refused below.
            if (bits >= 8) {
                bits -= 8;
                out += static_cast<char>((buffer >> bits) & 0xFF);
            }
        }
        // Left-over bits are the padding of the last group; a canonical encoder writes zeros.
        if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) {
            return CryptoResult::Failure("the Base64 text's last group has bits set that carry no data");
        }
        return CryptoResult::Success(std::move(out));
    } catch (const std::exception&) {
        return CryptoResult::Failure("out of memory");
    }
}

CryptoResult Crypto::Md5Hex(std::string_view bytes) {
    try {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // A digest of another length counts as a failure too, so a success carries exactly 32 hex
        // digits.
        if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
            return CryptoResult::Failure("MD5 is not available");
        }
        return CryptoResult::Success(ToHex(std::string_view(reinterpret_cast<const char*>(digest), length)));
    } catch (const std::exception&) {
        return CryptoResult::Failure("out of memory");
    }
}

std::string Crypto::ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the unsigned cast a byte such as 0xAB could be negative and index outside the
        // digits.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

CryptoResult Crypto::RandomBytes(std::size_t count) {
    try {
        // RAND_bytes takes an int count, so larger requests are refused before the cast. A count
        // of zero succeeds with an empty string.
        if (count > static_cast<std::size_t>(INT_MAX)) return CryptoResult::Failure("too many random bytes asked for");
        std::string out(count, '\0');
        if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
            return CryptoResult::Failure("the secure random source failed");
        }
        return CryptoResult::Success(std::move(out));
    } catch (const std::exception&) {
        return CryptoResult::Failure("out of memory");
    }
}

} // namespace zp::net

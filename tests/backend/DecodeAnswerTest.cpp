/*
 * Checks how an encrypted, Base64-encoded answer becomes a typed result with a success flag, code,
 * message and data. Seal plays the backend by encrypting JSON with the payload key, and
 * DecodeAnswer then has to undo it. The tests go from sound answers through lenient cases to
 * damaged and randomly mutated ones, where a failure must give a reason, a log entry and no data.
 * The log capture belongs to the fixture, so loops clear it before each decode to tie the entries
 * to one answer.
 */
#include "backend/BaseModelNew.h"

#include "platform/core/Log.h"
#include "platform/net/Crypto.h"
#include "tests/backend/PipelineFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using pipeline_test::kPayloadKey;

// Sample data type for the decoder. Count starts at -1, a value none of the fixed answers sends as
// data, so finding -1 afterwards means that the field was never filled.
struct Payload {
    std::string name;
    int count = -1;
    std::vector<int> list;
    // Pairs each JSON key with its member for whatever visitor is passed in, so the decoder needs
    // no knowledge of this type.
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("count", count);
        v("list", list);
    }
};

class DecodeAnswerTest : public pipeline_test::CipherSettings {
protected:
    // If encryption fails, the test is marked failed and an empty answer is returned.
    static std::string Seal(const std::string& plain) {
        zp::net::CryptoResult sealed = AesCbcUtil::Encrypt(plain, kPayloadKey);
        EXPECT_TRUE(sealed) << sealed.error;
        return sealed.ValueOr("");
    }
    // Keeps the first cipher block: it decrypts to `{"code":0,"data"`, whose last byte is no padding.
    static std::string FirstBlockOnly(const std::string& base64) {
        // The cut is made on the decoded bytes because a cipher block is 16 bytes of ciphertext,
        // not 16 Base64 characters. CBC decrypts the first block without the later ones, and its
        // last byte, a quote with value 34, exceeds the 16 that PKCS#7 padding allows.
        zp::net::CryptoResult bytes = zp::net::Crypto::Base64Decode(base64);
        EXPECT_TRUE(bytes);
        return zp::net::Crypto::Base64Encode(bytes.ValueOr("").substr(0, 16));
    }
    zp::LogCapture m_log;
};

TEST_F(DecodeAnswerTest, CodesZeroAndTwoHundredAreSuccessesOthersAreNot) {
    // 1, -1 and 201 lie right beside the accepted codes, so a test for a range or for a sign
    // instead of the two exact values would fail.
    const std::pair<int, bool> cases[] = {{0, true}, {200, true}, {1, false}, {-1, false}, {201, false}, {500, false}};
    for (const auto& [code, success] : cases) {
        m_log.Clear();
        const std::string answer = Seal("{\"message\":\"服务器忙\",\"code\":" + std::to_string(code) +
                                        ",\"data\":{\"name\":\"n\",\"count\":7}}");
        DecodedAnswer<Payload> decoded = DecodeAnswer<Payload>(answer, kPayloadKey);
        EXPECT_EQ(decoded.success, success) << code;
        EXPECT_EQ(decoded.code, code);
        EXPECT_EQ(decoded.message, "服务器忙");
        if (success) {
            EXPECT_EQ(decoded.data.name, "n");
            EXPECT_EQ(decoded.data.count, 7);
            EXPECT_TRUE(decoded.reason.empty());
            EXPECT_EQ(m_log.Entries().size(), 0u);
        } else {
            EXPECT_EQ(decoded.data.count, -1) << "a failed answer hands out no data";
            // A well-formed refusal is logged at level Log with its code and message, whereas a
            // damaged answer is logged as an Error.
            EXPECT_TRUE(m_log.Contains(zp::LogLevel::Log, "http>>>res>>>error code=" + std::to_string(code) +
                                                              ">>>>msg:服务器忙"));
        }
    }
}

TEST_F(DecodeAnswerTest, UnknownKeysAreIgnoredAndMissingKeysKeepDefaults) {
    DecodedAnswer<Payload> decoded = DecodeAnswer<Payload>(
        Seal("{\"code\":0,\"extra\":[1,2],\"data\":{\"name\":\"x\",\"unknown\":{\"deep\":true}}}"), kPayloadKey);
    ASSERT_TRUE(decoded.success) << decoded.reason;
    EXPECT_EQ(decoded.data.name, "x");
    EXPECT_EQ(decoded.data.count, -1);
    EXPECT_TRUE(decoded.data.list.empty());
    EXPECT_EQ(decoded.message, "");

    // Null data counts as missing data: the answer still succeeds and the payload keeps its
    // initial values.
    DecodedAnswer<Payload> noData = DecodeAnswer<Payload>(Seal("{\"code\":200,\"data\":null}"), kPayloadKey);
    ASSERT_TRUE(noData.success) << noData.reason;
    EXPECT_EQ(noData.data.count, -1);
    EXPECT_EQ(noData.plainText, "{\"code\":200,\"data\":null}");
}

TEST_F(DecodeAnswerTest, PlainTextDataAndTheFallbackKeyWork) {
    // Neither this call nor the decode names a key, so both must settle on the same one. The data
    // is a quoted number and has to stay text.
    zp::net::CryptoResult sealed = AesCbcUtil::Encrypt("{\"code\":0,\"data\":\"1700000000\"}");
    ASSERT_TRUE(sealed);
    DecodedAnswer<std::string> decoded = DecodeAnswer<std::string>(*sealed);
    ASSERT_TRUE(decoded.success) << decoded.reason;
    EXPECT_EQ(decoded.data, "1700000000");
}

TEST_F(DecodeAnswerTest, DamagedAnswersAreLoggedFailures) {
    struct Case {
        const char* what;
        std::string answer;
    };
    // The first cases break the transport or the cipher, the later ones the JSON or its shape.
    // Several would pass as code 0 if converted carelessly: 0.5 cut to a whole number, 4294967296
    // (2 to the power of 32) cut to 32 bits, and a missing or null code left at zero. The 5000
    // nested arrays test that depth is handled without exhausting the stack.
    const Case cases[] = {
        {"empty body", ""},
        {"not Base64", "<html>502 Bad Gateway</html>"},
        {"plain JSON instead of ciphertext", "{\"code\":0}"},
        {"wrong padding", FirstBlockOnly(Seal("{\"code\":0,\"data\":\"xxxxx\"}"))},
        {"sealed with another key", AesCbcUtil::Encrypt("{\"code\":0}", "fedcba9876543210").ValueOr("")},
        {"not JSON", Seal("code=0&data=1")},
        {"truncated JSON", Seal("{\"code\":0,\"data\":{\"name\":")},
        {"top-level null", Seal("null")},
        {"top-level array", Seal("[{\"code\":0}]")},
        {"top-level number", Seal("200")},
        {"code as text", Seal("{\"code\":\"0\",\"data\":{}}")},
        {"code as fraction", Seal("{\"code\":0.5}")},
        {"code out of range", Seal("{\"code\":4294967296}")},
        {"data of the wrong kind", Seal("{\"code\":0,\"data\":[1,2,3]}")},
        {"field of the wrong kind", Seal("{\"code\":0,\"data\":{\"count\":\"3\"}}")},
        {"no code at all", Seal("{\"message\":\"ok\",\"data\":{\"name\":\"x\"}}")},
        {"null code", Seal("{\"code\":null,\"data\":{}}")},
        {"deeply nested", Seal(std::string(5000, '[') + std::string(5000, ']'))},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        DecodedAnswer<Payload> decoded = DecodeAnswer<Payload>(c.answer, kPayloadKey);
        EXPECT_FALSE(decoded.success) << c.what;
        EXPECT_FALSE(decoded.reason.empty()) << c.what;
        // Also covers answers whose data is partly sound: nothing decoded before the error may be
        // handed out.
        EXPECT_EQ(decoded.data.count, -1) << c.what;
        EXPECT_GE(m_log.Count(zp::LogLevel::Error), 1) << c.what;
        EXPECT_FALSE(m_log.Contains(kPayloadKey)) << c.what;
    }
}

// Random bytes, random Base64, valid answers with flipped characters and sealed answers whose
// plain text was mutated: none of them may crash, and the outcome is always self-consistent.
TEST_F(DecodeAnswerTest, SurvivesThousandsOfRandomAndMutatedAnswers) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20240611u);
    // Draws from 0 to n - 1, so n must not be 0: the subtraction would wrap around. This is why
    // the editing loops below stop once the text is empty.
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto randomBytes = [&](std::size_t length) {
        std::string bytes(length, '\0');
        for (char& c : bytes) c = static_cast<char>(below(256));
        return bytes;
    };
    const std::string seeds[] = {
        "{\"message\":\"ok\",\"code\":0,\"data\":{\"name\":\"a\",\"count\":3,\"list\":[1,2,3]}}",
        "{\"code\":200,\"data\":{\"list\":[null,4],\"name\":\"提现\"}}",
        "{\"code\":-7,\"message\":\"\\u00e9rr\\\"or\",\"data\":null}",
    };
    // Mostly characters with a meaning in JSON, so that edits often stay close to valid input,
    // plus a control character and two bytes that are not valid UTF-8 on their own.
    const std::string alphabet = "{}[]\":,0123456789-.eEnulltrfase\\ \x01\xff\xc3";

    int successes = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string answer;
        // Each of the four kinds gets 1000 of the 4000 rounds.
        switch (round % 4) {
        case 0:  // raw bytes
            answer = randomBytes(below(80));
            break;
        case 1:  // well-formed Base64 of whole blocks: decrypts to garbage
            // Gives 16, 32, 48 or 64 bytes, so the input has a valid block length and gets as far
            // as decryption.
            answer = zp::net::Crypto::Base64Encode(randomBytes(16 * (1 + below(4))));
            break;
        case 2: {  // a sound answer with characters flipped, cut or doubled
            answer = Seal(seeds[below(std::size(seeds))]);
            for (std::size_t edits = 1 + below(3); edits > 0 && !answer.empty(); --edits) {
                const std::size_t at = below(answer.size());
                switch (below(3)) {
                case 0: answer[at] = static_cast<char>(below(256)); break;
                // Cutting at position 0 empties the answer, which ends the loop early.
                case 1: answer.resize(at); break;
                default: answer.insert(at, answer.substr(at, 1 + below(8))); break;
                }
            }
            break;
        }
        default: {  // the plain text mutated before sealing: exercises the JSON decoding
            std::string plain = seeds[below(std::size(seeds))];
            for (std::size_t edits = 1 + below(4); edits > 0 && !plain.empty(); --edits) {
                const std::size_t at = below(plain.size());
                if (below(2) == 0) plain[at] = alphabet[below(alphabet.size())];
                else plain.erase(at, 1 + below(4));
            }
            answer = Seal(plain);
            break;
        }
        }
        m_log.Clear();
        DecodedAnswer<Payload> decoded = DecodeAnswer<Payload>(answer, kPayloadKey);
        if (decoded.success) {
            ++successes;
            EXPECT_TRUE(decoded.reason.empty());
            EXPECT_TRUE(decoded.code == 0 || decoded.code == 200);
        } else {
            EXPECT_FALSE(decoded.reason.empty());
            EXPECT_GE(m_log.Entries().size(), 1u);
        }
    }
    // Some mutations leave a valid answer; a decoder that failed everything would be wrong too.
    EXPECT_GT(successes, 0);
}

} // namespace

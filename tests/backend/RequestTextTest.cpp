/*
 * Pins the exact text that goes into a backend request and into the log about it: the query, its
 * escaped ciphertext, the header list, the redacted bodies and the time limits. The query is built
 * raw, encrypted, and only then escaped, so the escaping covers the ciphertext and not the query's
 * own separators. Most checks are tables of input and expected output compared as whole strings,
 * so a change in spacing, key order or hex case fails them. The cipher and time limit tests depend
 * on the current BuildConfig, which is shared state and is put back to the defaults afterwards.
 */
#include "backend/RequestText.h"

#include "backend/AesCbcUtil.h"
#include "backend/BuildConfig.h"
#include "tests/backend/PipelineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pipeline_test::kPayloadKey;

TEST(RequestTextTest, KeyedQueryIsPlainDecimalWithoutEscaping) {
    EXPECT_EQ(RequestText::KeyedQuery("config", 19, 18), "key=config&app_ver=19&app_id=18");
    // The space and the ampersand in the key pass through unchanged and the minus sign is kept, so
    // the result is input for the cipher and not yet fit for a URL.
    EXPECT_EQ(RequestText::KeyedQuery("a b&c", -1, 22), "key=a b&c&app_ver=-1&app_id=22");
}

// Escaping works byte by byte with lowercase hex: the two UTF-8 bytes c3 a9 become %c3%a9. Even
// marks that URLs normally leave alone, such as - and ~, are escaped.
TEST(RequestTextTest, EscapeKeepsOnlyLettersAndDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"a+b/c=", "a%2bb%2fc%3d"},
        {"==", "%3d%3d"},
        {"-_.~ %", "%2d%5f%2e%7e%20%25"},
        {"\xc3\xa9", "%c3%a9"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(RequestText::EscapeForUrl(text), escaped) << text;
}

class KeyedQueryCipherTest : public pipeline_test::CipherSettings {};

TEST_F(KeyedQueryCipherTest, TheEscapedQueryUnescapesToCiphertextOfTheQuery) {
    // The query is 31 bytes, which pads to two AES blocks of 32 bytes and gives 44 Base64
    // characters, the last one an equals sign. That is why the expected text ends in %3d.
    zp::net::CryptoResult sealed = AesCbcUtil::Encrypt(RequestText::KeyedQuery("config", 19, 18), kPayloadKey);
    // Stops the test on a failed encryption, before the result is dereferenced below.
    ASSERT_TRUE(sealed);
    const std::string escaped = RequestText::EscapeForUrl(*sealed);
    EXPECT_EQ(escaped, "nLHXp6RuW44s2lIpUb68NIfv1TRi%2ftT06ff5gBlCko0%3d");
    EXPECT_EQ(escaped.find_first_of("+/="), std::string::npos);
}

TEST(RequestTextTest, HeadersComeInOrderAndAnEmptyCookieSendsNoHeader) {
    using H = zp::net::HttpHeader;
    // Vector equality also checks the order, so moving a header fails the test. A cookie, when
    // there is one, comes last.
    const std::vector<H> base{
        {"lang", "cn"},
        {"iv", "1234567890123456"},
        {"Pkg-Name", "com.quillon.zephyra"},
        {"Content-Type", "application/json;charset=utf-8"},
        {"app_id", "22"},
        {"test_test", "test_val"},
    };
    EXPECT_EQ(RequestText::Headers("1234567890123456", "com.quillon.zephyra", 22, ""), base);

    std::vector<H> withCookie = base;
    withCookie.push_back({"Set-Cookie", "sid=abc"});
    EXPECT_EQ(RequestText::Headers("1234567890123456", "com.quillon.zephyra", 22, "sid=abc"), withCookie);
}

// A key matches in any letter case when it is token or ends in _token, so tokens and token_type
// keep their values. The whole value is replaced by a string, whether it was a number, null or an
// object. In text that does not parse, an escaped quote or a bracket inside a string must not end
// the value early, and a cut-off string is masked up to the end of the text.
TEST(RequestTextTest, RedactionDropsEveryTokenValue) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"code":0,"data":{"thirdparty_token":"wx-secret","name":"n"}})",
         R"({"code":0,"data":{"thirdparty_token":"***","name":"n"}})"},
        {R"({"token":"abc","Access_TOKEN":123,"tokens":"kept","token_type":"kept"})",
         R"({"token":"***","Access_TOKEN":"***","tokens":"kept","token_type":"kept"})"},
        {R"([{"token":{"inner":"x"}},{"list":[{"refresh_token":null}]}])",
         R"([{"token":"***"},{"list":[{"refresh_token":"***"}]}])"},
        {R"({"code":0,"message":"no tokens here"})", R"({"code":0,"message":"no tokens here"})"},
        // Text that does not parse is still scanned.
        {R"({"token" : "abc\"def", "name":"n", "user_token":9} junk)", R"({"token":"***", "name":"n", "user_token":"***"} junk)"},
        {R"({"thirdparty_token":"cut-off)", R"({"thirdparty_token":"***")"},
        {R"({"token":{"a":[1,"]"]},"x":1,)", R"({"token":"***","x":1,)"},
        {"not json at all", "not json at all"},
        {"", ""},
    };
    for (const auto& [text, redacted] : cases) EXPECT_EQ(RequestText::RedactTokens(text), redacted) << text;
}

TEST(RequestTextTest, TheLoggedFormAlsoLeavesOutWhatNamesTheDeviceOrThePlayer) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"code":0,"data":{"ID":7,"name":"n","invite_code":"INV1","device_id":"dev","openid":"o","money":0.5}})",
         R"({"code":0,"data":{"ID":"***","name":"n","invite_code":"***","device_id":"***","openid":"***","money":0.5}})"},
        // The withdrawal's own id stays; its user's goes.
        {R"({"data":{"GetUserWithdrawResp":[{"id":3,"uid":7,"withdraw_value":0.3}],"user_id":7}})",
         R"({"data":{"GetUserWithdrawResp":[{"id":3,"uid":"***","withdraw_value":0.3}],"user_id":"***"}})"},
        {R"({"Device_ID":"x","adid":"a","imei":"i","unionid":"u","thirdparty_token":"t","id":1})",
         R"({"Device_ID":"***","adid":"***","imei":"***","unionid":"***","thirdparty_token":"***","id":1})"},
        {R"({"device_id":"dev", "invite_code":"INV1"} cut)", R"({"device_id":"***", "invite_code":"***"} cut)"},
    };
    // A failure prints the input, which tells the rows of the table apart.
    for (const auto& [text, redacted] : cases) EXPECT_EQ(RequestText::RedactForLog(text), redacted) << text;
    // The token redaction alone keeps the ids.
    EXPECT_EQ(RequestText::RedactTokens(R"({"device_id":"dev","token":"t"})"), R"({"device_id":"dev","token":"***"})");
}

TEST(RequestTextTest, TimeLimitsComeFromTheSettingsAndFallBackWhenUnusable) {
    struct Case {
        const char* connect;
        const char* total;
        long long connectMs;
        long long totalMs;
    };
    // Zero, negative numbers, words and digits with trailing letters all count as unusable: 12x
    // must not be read as 12.
    const Case cases[] = {
        {"2500", "9000", 2500, 9000},
        {"", "", 5000, 15000},
        {"soon", "-3", 5000, 15000},
        {"0", "12x", 5000, 15000},
    };
    for (const Case& c : cases) {
        // Each row starts from the defaults, so no value carries over from the row before.
        BuildConfig config = BuildConfig::Defaults();
        config.Set(BuildConfig::Key::HttpConnectTimeoutMs, c.connect);
        config.Set(BuildConfig::Key::HttpTotalTimeoutMs, c.total);
        BuildConfig::SetCurrent(config);
        zp::net::HttpRequest request = zp::net::HttpRequest::Get("http://127.0.0.1/");
        RequestText::ApplyTimeLimits(request);
        EXPECT_EQ(request.connectTimeout.count(), c.connectMs) << c.connect;
        EXPECT_EQ(request.totalTimeout.count(), c.totalMs) << c.total;
    }
    // There is no fixture here to restore the settings. The checks above are EXPECTs, which do not
    // leave the test on failure, so this line is still reached after a mismatch.
    BuildConfig::SetCurrent(BuildConfig::Defaults());
}

} // namespace

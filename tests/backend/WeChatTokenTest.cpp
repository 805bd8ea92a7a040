// The WeChat binding's client side over real HTTP on loopback: the code the native layer hands
// over is exchanged for a token (every value of the address escaped, the secret never
// logged), and the answer's token and openid go to the backend login of type 1; a failed
// exchange stops there, a WeChat error answer still asks the backend, which decides.
#include "tests/backend/FakeBackend.h"
#include "tests/backend/PipelineFixture.h"
#include "tests/state/StateFixture.h"

#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "backend/OtherHttpClient.h"
#include "device/Consent.h"
#include "economy/WithdrawalData.h"

#include "platform/core/Node.h"
#include "platform/net/HttpSystem.h"
#include "platform/store/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using backend_test::FakeAnswer;
using backend_test::FakeBackend;
using namespace pipeline_test;

constexpr const char* kAppId = "wx0123456789abcdef";
constexpr const char* kSecret = "00112233445566778899aabbccddeeff";
constexpr const char* kTokenPath = "sns/oauth2/access_token";
constexpr const char* kLoginPath = "en/user/login";

// Points the backend and WeChat addresses at one fake server, so a test reads both halves of a
// login from the same place: the token request under kTokenPath and the login under kLoginPath.
class WeChatTokenTest : public state_test::StateFixture {
protected:
    // The settings become current before the HTTP system and the components are created, so
    // nothing starts with the default addresses or keys. The backend gets the same key and IV as
    // the settings, because both ends must agree on the payload cipher.
    WeChatTokenTest() : backend(kPayloadKey, kIv) {
        BuildConfig config = BuildConfig::Defaults();
        config.Set(BuildConfig::Key::AesKey, kPayloadKey);
        config.Set(BuildConfig::Key::AesIv, kIv);
        config.Set(BuildConfig::Key::FallbackKey, kFallbackKey);
        config.Set(BuildConfig::Key::BackendReleaseUrl, backend.BaseUrl());
        config.Set(BuildConfig::Key::BackendTestUrl, backend.BaseUrl());
        config.Set(BuildConfig::Key::WxApiUrl, backend.BaseUrl());
        config.Set(BuildConfig::Key::WxAppId, kAppId);
        config.Set(BuildConfig::Key::WxAppSecret, kSecret);
        BuildConfig::SetCurrent(config);
        zp::net::HttpSystem::Install(runtime);
        zp::PlayerPrefs::SetString(Consent::KEY_YES, "yes");

        zp::Node* node = runtime.CreateNode("HttpWithdrawal");
        // The component joins an inactive node so that startUpOnAwake is already false when the
        // node is activated. Otherwise a start-up request could mix with the ones the tests count.
        node->SetActive(false);
        node->AddComponent<HttpWithdrawal>()->startUpOnAwake = false;
        node->SetActive(true);
        wechat = runtime.CreateNode("OtherHttpClient")->AddComponent<OtherHttpClient>();
        backend.AnswerData(kLoginPath, R"({"ID":41,"name":"微信用户","avatar_url":"","money":0.5,"openid":"o-bound"})");
    }
    // The settings are process-wide, so the defaults go back for the tests that follow.
    ~WeChatTokenTest() override { BuildConfig::SetCurrent(BuildConfig::Defaults()); }

    // Runs frames until the client has been idle for three frames in a row. One idle frame is not
    // enough of a sign, because handling the token answer starts the login request; a new request
    // sets the count back to 0. Returns false after ten seconds.
    bool Settle() {
        zp::net::HttpClient& client = zp::net::HttpSystem::Find(runtime)->Client();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int quiet = 0; quiet < 3;) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime.RunFrame();
            quiet = client.PendingCount() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Sets the answer for the token exchange, replacing the one before. The body is marked raw
    // because it is WeChat's own text and not a backend record, so even "busy" or "not json" can
    // be given.
    void AnswerToken(int status, const std::string& body) {
        FakeAnswer answer;
        answer.status = status;
        answer.envelope = body;
        answer.raw = true;
        backend.Answer(kTokenPath, answer);
    }
    // Gives a null value when no login arrived and a discarded one when the body does not parse.
    // Neither is an object, so a test can check is_object() before it reads fields.
    nlohmann::json LastLogin() {
        const auto logins = backend.Requests(kLoginPath);
        return logins.empty() ? nlohmann::json() : nlohmann::json::parse(logins.back().plainBody, nullptr, false);
    }

    FakeBackend backend;
    OtherHttpClient* wechat = nullptr;
};

TEST_F(WeChatTokenTest, TheCodeBecomesATokenAndTheTokenABoundLogin) {
    AnswerToken(200, R"({"access_token":"tok-123","expires_in":7200,"refresh_token":"ref-9","openid":"o-abc","scope":"snsapi_userinfo"})");
    // As the native layer hands it over: a message to the node by name.
    ASSERT_EQ(wechat->GetNode()->SendMessage("getToken", "c0de"), 1);
    ASSERT_TRUE(Settle());

    // The exchange must have happened once; a retry or a doubled message would show up in the
    // size.
    const auto exchanges = backend.Requests(kTokenPath);
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].method, "GET");
    EXPECT_EQ(exchanges[0].query, std::string("appid=") + kAppId + "&secret=" + kSecret + "&code=c0de&grant_type=authorization_code");
    const nlohmann::json login = LastLogin();
    ASSERT_TRUE(login.is_object()) << "the backend login follows";
    EXPECT_EQ(login["platform"], 1);
    EXPECT_EQ(login["token"], "tok-123");
    EXPECT_EQ(login["openid"], "o-abc");
    // The two answers carry different ids on purpose: "o-abc" comes from the token exchange and
    // "o-bound" from the login, so this shows which of them is kept.
    EXPECT_EQ(WithdrawalData::openId, "o-bound") << "the backend's answer binds the account";
    EXPECT_EQ(WithdrawalData::GetUserId(), 41);

    EXPECT_FALSE(logs.Contains(kSecret)) << "the secret never reaches the log";
    EXPECT_FALSE(logs.Contains("tok-123")) << "nor the token";
    EXPECT_TRUE(logs.Contains("微信回调成功"));
}

TEST_F(WeChatTokenTest, EveryValueOfTheAddressIsEscaped) {
    AnswerToken(200, R"({"access_token":"t","openid":"o"})");
    // The code holds the characters that would change a query if sent as they are: "&" starts a
    // parameter, "#" ends the query and a blank breaks the request line.
    wechat->getToken("a&grant_type=x#y z");
    ASSERT_TRUE(Settle());
    const auto exchanges = backend.Requests(kTokenPath);
    ASSERT_EQ(exchanges.size(), 1u);
    const std::string& query = exchanges[0].query;
    EXPECT_NE(query.find("&code=a%26"), std::string::npos) << query;
    EXPECT_EQ(query.find('#'), std::string::npos) << "nothing cuts the address short: " << query;
    EXPECT_EQ(query.find(' '), std::string::npos) << query;
    // The first and the last match are the same position only if the name stands there once. An
    // unescaped code would add a second "grant_type=" before the real one.
    EXPECT_EQ(query.find("grant_type="), query.rfind("grant_type=")) << "the code adds no parameter: " << query;
    EXPECT_TRUE(query.ends_with("&grant_type=authorization_code")) << query;
}

// Three exchanges run one after another on the same fixture, so the login count adds up: 0 after
// the status 500, 1 after the WeChat error record, 2 after the text that is not JSON.
TEST_F(WeChatTokenTest, AFailedExchangeEndsThereAndAWeChatErrorLetsTheBackendDecide) {
    AnswerToken(500, "busy");
    wechat->getToken("c1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(backend.Count(kLoginPath), 0u) << "no login after a failed exchange";
    EXPECT_TRUE(logs.Contains("微信回调失败"));

    AnswerToken(200, R"({"errcode":40029,"errmsg":"invalid code"})");
    wechat->getToken("c2");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(backend.Count(kLoginPath), 1u) << "an error answer with status 200 still asks the backend";
    // The error record has neither field, and the login then carries empty texts instead of
    // leaving the fields out.
    EXPECT_EQ(LastLogin()["token"], "");
    EXPECT_EQ(LastLogin()["openid"], "");

    AnswerToken(200, "not json");
    wechat->getToken("c3");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(backend.Count(kLoginPath), 2u) << "nor does an answer that is no record crash anything";
}

// Both codes are handed over before a frame runs, so the second call meets the first exchange
// still open. It is neither dropped nor merged, and each exchange leads to its own login.
TEST_F(WeChatTokenTest, ASecondCodeWhileTheFirstIsOnItsWayIsASecondExchange) {
    AnswerToken(200, R"({"access_token":"t","openid":"o"})");
    wechat->getToken("first");
    wechat->getToken("second");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(backend.Count(kTokenPath), 2u);
    EXPECT_EQ(backend.Count(kLoginPath), 2u);
}

} // namespace

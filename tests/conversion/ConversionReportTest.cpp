/*
 * Sends the OPPO and Tencent ads reports through OtherHttpClient to a recording server on loopback
 * and compares the received bytes with fixed expectations. The fixture supplies the settings, the
 * IMEI and a clock set by hand, so a report's content is fully known. A test triggers sendOppo or
 * sendCL, runs frames until the requests are done, then reads the server's record and the log. Bad
 * settings must stop a report before it is queued, and no answer may do more than leave a log
 * line.
 */
#include "backend/OppoRequest.h"
#include "backend/OtherHttpClient.h"
#include "backend/OtherRequest.h"

#include "backend/BuildConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/json/JsonText.h"
#include "platform/net/Crypto.h"
#include "platform/net/HttpSystem.h"
#include "platform/sdk/NativeBridge.h"
#include "tests/net/LoopbackServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using zp::net::Crypto;
using zp::sdk::DesktopNativeBridge;
using zp::sdk::NativeBridge;
using zp::test::ParseRawRequest;
using zp::test::RawRequest;
using zp::test::RecordingServer;

namespace {

// Throwaway values of the shapes a real build uses.
constexpr const char* kKeyBytes = "0123456789abcdef";
constexpr const char* kKey = "MDEyMzQ1Njc4OWFiY2RlZg==";  // Base64 of kKeyBytes
constexpr const char* kSalt = "s4lt0123456789ab";
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr const char* kImei = "861234567890123";
// The MD5 of kImei as a fixed text, so the hash code is compared with a known value and not with
// itself.
constexpr const char* kImeiMd5 = "ee7312e93d57adefe4b880dcf13ab6b5";

// Holds one run of the game with its own server, log capture and clock. The members are
// constructed in the order they stand, so the server already has its address when the constructor
// body puts it into the settings.
struct ConversionTest : ::testing::Test {
    zp::LogCapture logs;
    // Copied before the constructor body replaces the current settings, so the destructor can put
    // back what was there.
    BuildConfig previous = BuildConfig::Current();
    std::shared_ptr<DesktopNativeBridge> bridge;
    // Shared with the runtime, so a test that sets the time here changes the timestamp of the next
    // report.
    std::shared_ptr<zp::ManualClock> clock = std::make_shared<zp::ManualClock>();
    std::unique_ptr<zp::Runtime> rt;
    RecordingServer server;
    OtherHttpClient* client = nullptr;

    // Settings and IMEI come first, then the runtime, the HTTP system and at last the component,
    // which so finds everything it uses in place.
    ConversionTest() {
        UseSettings({});
        UseImei(kImei);
        zp::RuntimeOptions options;
        options.fixedStep = true;
        options.clock = clock;
        rt = std::make_unique<zp::Runtime>(options);
        zp::net::HttpSystem::Install(*rt);
        client = rt->CreateNode("OtherHttpClient")->AddComponent<OtherHttpClient>();
    }
    ~ConversionTest() override {
        // The runtime goes first, while the bridge, the settings and the server still exist. Left
        // to the member order, the server would be destroyed before the runtime whose requests go
        // to it.
        rt.reset();
        NativeBridge::SetCurrent(nullptr);
        BuildConfig::SetCurrent(previous);
    }

    // The reports' settings pointed at the capture server, with `changes` on top. The OPPO
    // host ends in "/", the Tencent one does not: both forms must give the same paths.
    void UseSettings(const std::vector<std::pair<const char*, std::string>>& changes) {
        // Starts from the defaults on each call, so the changes of an earlier call do not carry
        // over.
        BuildConfig settings = BuildConfig::Defaults();
        settings.Set(BuildConfig::Key::OppoUrl, server.Url("/"));
        settings.Set(BuildConfig::Key::OppoKey, kKey);
        settings.Set(BuildConfig::Key::OppoSalt, kSalt);
        settings.Set(BuildConfig::Key::TencentAdsUrl, server.Url(""));
        settings.Set(BuildConfig::Key::TencentAccessToken, kToken);
        settings.Set(BuildConfig::Key::TencentAccountId, "2000000002");
        settings.Set(BuildConfig::Key::TencentActionSetId, "3000000003");
        // Applied last, so a change wins over the value set above for the same key.
        for (const auto& [key, value] : changes) settings.Set(key, value);
        BuildConfig::SetCurrent(settings);
    }

    // Installs a new bridge with the given IMEI. Reports sent afterwards read it, so a test can
    // change the IMEI between two sends without a new runtime.
    void UseImei(const std::string& imei) {
        DesktopNativeBridge::Options options;
        options.values = {{"imei", imei}};
        bridge = std::make_shared<DesktopNativeBridge>(options);
        NativeBridge::SetCurrent(bridge);
    }

    zp::net::HttpClient& Http() { return zp::net::HttpSystem::Find(*rt)->Client(); }

    // Runs frames like the game would, until `done` holds or a generous deadline passes.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is checked before the first frame: if it already holds, no frame runs.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rt->RunFrame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Waits until the capture server holds `count` requests and every answer was handled.
    std::vector<RawRequest> Captured(std::size_t count) {
        // More requests than asked for also end the wait, and a timeout is only a soft failure
        // that still returns what came. The callers therefore check the exact size before they
        // index the list.
        EXPECT_TRUE(RunUntil([&] { return server.Requests().size() >= count && Http().PendingCount() == 0; }))
            << "the reports did not arrive";
        std::vector<RawRequest> out;
        for (const std::string& raw : server.Requests()) out.push_back(ParseRawRequest(raw));
        return out;
    }

    static std::map<std::string, std::string> Headers(const RawRequest& request) {
        std::map<std::string, std::string> out;
        // Names are kept as they were sent, so a lookup must match their case; if a name comes
        // twice, the later value stays.
        for (const auto& [name, value] : request.headers) out[name] = value;
        return out;
    }

    // Log lines that begin with `prefix` and contain `text`.
    int LinesWith(std::string_view prefix, std::string_view text) const {
        int count = 0;
        for (const zp::LogEntry& entry : logs.Entries()) {
            // The prefix must stand at the start of the line. That separates the two reports: the
            // OPPO lines begin with "OtherHttpClient http>>>>" and the Tencent lines with
            // "http>>>>" alone.
            if (entry.message.starts_with(prefix) && entry.message.find(text) != std::string::npos) ++count;
        }
        return count;
    }

    // No line of the log may carry a secret of the build settings.
    void ExpectNoSecretLogged() const {
        for (const zp::LogEntry& entry : logs.Entries()) {
            for (const char* secret : {kKey, kSalt, kToken}) {
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
            }
        }
    }
};

TEST_F(ConversionTest, OppoReportSendsTheSignedRecordWithItsTimestampHeader) {
    // Milliseconds that are not a whole second, so a timestamp cut to seconds would be noticed in
    // both the body and the header.
    clock->SetUnixMillis(1767225600123);
    client->sendOppo();
    const std::vector<RawRequest> requests = Captured(1);
    ASSERT_EQ(requests.size(), 1u);
    const RawRequest& request = requests[0];

    EXPECT_EQ(request.requestLine, "POST /api/uploadActiveData HTTP/1.1");
    // Key order, nulls for the unset texts, and the values (the IMEI cipher is the AES-128-ECB
    // vector of kImei under kKeyBytes).
    EXPECT_EQ(request.body,
              R"({"appType":0,"dataType":1,"channerl":1,"imei":"9OWGNtnEz6HhOtdk+TMRaQ==","android":null,)"
              R"("oaid":null,"pkg":"com.quillon.zephyra","timestamp":1767225600123,"salt":"s4lt0123456789ab"})");
    // A missing header makes at() throw, which fails the test with the name of the call instead of
    // comparing an empty text.
    const auto headers = Headers(request);
    EXPECT_EQ(headers.at("timestamp"), "1767225600123");
    // MD5 of body + "1767225600123" + salt, worked out independently of the game's code.
    EXPECT_EQ(headers.at("signature"), "814d858d383c500a4d38cae5cafc400c");
    // The same rule applied to the bytes received: the signature has to match the body exactly as
    // sent, so a change in key order or spacing after signing would break it.
    EXPECT_EQ(headers.at("signature"), *Crypto::Md5Hex(request.body + headers.at("timestamp") + kSalt));
    EXPECT_EQ(headers.at("Content-Type"), "application/json;charset=utf-8");

    EXPECT_TRUE(logs.Contains("other>>>>{\"appType\":0"));
    // The salt is part of the body on the wire, but the logged copy shows stars in its place.
    EXPECT_TRUE(logs.Contains("\"salt\":\"***\""));
    EXPECT_TRUE(logs.Contains("OtherHttpClient http>>>>返回数据>>>>ok"));
    ExpectNoSecretLogged();
}

// Decrypts what was sent instead of comparing cipher texts, so the check holds for ids of any
// length. The 33 characters of the long id go past two full blocks of 16.
TEST_F(ConversionTest, OppoImeiDecryptsBackWithTheKey) {
    // Empty (still sent), a real IMEI (one block) and a longer id that spans two blocks.
    const std::vector<std::string> imeis = {"", kImei, "A1000049A3C1F2-0123456789-long-id"};
    // All reports are started before a frame runs, each after its own bridge was installed, so
    // each must take the IMEI at the time of the call.
    for (const std::string& imei : imeis) {
        UseImei(imei);
        client->sendOppo();
    }
    const std::vector<RawRequest> requests = Captured(imeis.size());
    ASSERT_EQ(requests.size(), imeis.size());
    // The reports travel on parallel connections and may arrive in any order.
    std::vector<std::string> decrypted;
    bool sawEmptyVector = false;
    for (const RawRequest& request : requests) {
        SCOPED_TRACE(request.body);
        zp::json::Json body;
        ASSERT_TRUE(zp::json::ParseJsonText(request.body, body));
        // An unset text would be null, as "android" and "oaid" are; an empty IMEI must still be an
        // encrypted string.
        ASSERT_TRUE(body["imei"].is_string());
        const std::string imei = body["imei"].get<std::string>();
        // The empty IMEI is one block of padding, as any AES-ECB/PKCS#7 implementation makes it.
        sawEmptyVector = sawEmptyVector || imei == "N3Ii4GGpJMWRzZwn6hY+1A==";
        const auto cipher = Crypto::Base64Decode(imei);
        ASSERT_TRUE(cipher);
        const auto plain = Crypto::AesEcbDecrypt(*cipher, kKeyBytes);
        ASSERT_TRUE(plain);
        decrypted.push_back(*plain);
    }
    std::vector<std::string> expected = imeis;
    // Both lists are sorted, so the comparison does not depend on which connection finished first,
    // yet still notices a lost or doubled report.
    std::sort(expected.begin(), expected.end());
    std::sort(decrypted.begin(), decrypted.end());
    EXPECT_EQ(decrypted, expected);
    EXPECT_TRUE(sawEmptyVector);
}

// The key must be the padded Base64 text of exactly 16 bytes. Several cases are valid Base64 of
// another length: the key text itself has 16 characters, which decode to 12 bytes. Each refusal
// must leave an error that does not quote the key.
TEST_F(ConversionTest, OppoReportWithABadKeyOrNoSaltSendsNothing) {
    struct Case {
        const char* what;
        const char* key;
        const char* salt;
        const char* error;
    };
    const Case cases[] = {
        {"no key", "", kSalt, "not the Base64 text of 16 bytes"},
        {"not Base64", "not Base64 at all!", kSalt, "not the Base64 text of 16 bytes"},
        {"unpadded", "MDEyMzQ1Njc4OWFiY2RlZg", kSalt, "not the Base64 text of 16 bytes"},
        {"14 bytes", "MDEyMzQ1Njc4OWFiY2Q=", kSalt, "not the Base64 text of 16 bytes"},
        {"24 bytes", "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3", kSalt, "not the Base64 text of 16 bytes"},
        {"the key text itself", kKeyBytes, kSalt, "not the Base64 text of 16 bytes"},
        {"no salt", kKey, "", "no OPPO signing salt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this an error left by the case before could satisfy the checks of this one.
        logs.Clear();
        UseSettings({{BuildConfig::Key::OppoKey, c.key}, {BuildConfig::Key::OppoSalt, c.salt}});
        client->sendOppo();
        // Checked without running a frame: the report is refused inside the call and never queued.
        EXPECT_EQ(Http().PendingCount(), 0u);
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, c.error));
        EXPECT_TRUE(logs.Contains("is not sent"));
        for (const zp::LogEntry& entry : logs.Entries()) {
            // An empty text is found at position 0 of any message, so the case without a key skips
            // the search.
            if (*c.key) {
                EXPECT_EQ(entry.message.find(c.key), std::string::npos) << entry.message;
            }
        }
    }
    // A few more frames give anything queued late the chance to show up before the server's record
    // is declared empty.
    rt->RunFrames(5);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ConversionTest, TencentReportCarriesOneSecondInTimestampNonceAndActionTime) {
    // 1767225600999 / 1000 drops the 999 and leaves 1767225600. Rounding up would give ...601, and
    // a second clock reading could make the three values differ.
    clock->SetUnixMillis(1767225600999);  // the report counts whole seconds
    client->sendCL();
    const std::vector<RawRequest> requests = Captured(1);
    ASSERT_EQ(requests.size(), 1u);
    const RawRequest& request = requests[0];

    EXPECT_EQ(request.requestLine, std::string("POST /v1.1/user_actions/add?access_token=") + kToken +
                                       "&timestamp=1767225600&nonce=1767225600 HTTP/1.1");
    // The plain record, in the shape the user-action interface reads (not the payload cipher).
    EXPECT_EQ(request.body, std::string(R"({"account_id":"2000000002","user_action_set_id":"3000000003",)") +
                                R"("actions":[{"action_time":1767225600,"user_id":{"hash_imei":")" + kImeiMd5 +
                                R"("},"action_type":"START_APP","action_param":{"length_of_stay":1}}]})");
    const auto headers = Headers(request);
    // The signature header belongs to the OPPO report alone; here the token in the address does
    // that job.
    EXPECT_EQ(headers.count("signature"), 0u);
    EXPECT_EQ(headers.at("Content-Type"), "application/json;charset=utf-8");

    EXPECT_TRUE(logs.Contains("time>>>>1767225600"));
    // The address is logged with the token replaced, while its other parameters stay readable.
    EXPECT_TRUE(logs.Contains("access_token=***&timestamp=1767225600&nonce=1767225600"));
    EXPECT_TRUE(logs.Contains("http>>>>返回数据>>>>ok"));
    ExpectNoSecretLogged();
}

TEST_F(ConversionTest, TencentTokenCannotReshapeTheAddress) {
    // A token with the characters that divide an address. Sent as they are, it would add a second
    // timestamp and cut off the rest at "#".
    UseSettings({{BuildConfig::Key::TencentAccessToken, "abc&timestamp=1#frag"}});
    client->sendCL();
    const std::vector<RawRequest> requests = Captured(1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& line = requests[0].requestLine;
    // "&" becomes %26, "=" becomes %3d and "#" becomes %23, with lower-case digits. The
    // "&timestamp=" that follows is the report's own parameter.
    EXPECT_NE(line.find("access_token=abc%26timestamp%3d1%23frag&timestamp="), std::string::npos) << line;
    EXPECT_FALSE(logs.Contains("abc&timestamp"));

    logs.Clear();
    // The second half: an empty token is refused before anything is queued, with an error in the
    // log.
    UseSettings({{BuildConfig::Key::TencentAccessToken, ""}});
    client->sendCL();
    EXPECT_EQ(Http().PendingCount(), 0u);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "no Tencent ads access token"));
}

// Both request classes have an Md5Sum of their own, so each case is run through the two of them.
// If the leading 00 were dropped, the first text would come out with 30 digits instead of 32.
TEST_F(ConversionTest, Md5TextIsAlwaysThirtyTwoLowerCaseDigits) {
    // "zephyra-468" has a digest whose first byte is 0x00: a formatter that drops leading
    // zeros, or writes bytes below 16 as one digit, gets it wrong.
    const std::pair<const char*, const char*> cases[] = {
        {"zephyra-468", "00faaf3fb833e76860a8ea1379bde941"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {kImei, kImeiMd5},
    };
    for (const auto& [text, md5] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(OppoRequest::Md5Sum(text), md5);
        EXPECT_EQ(OtherRequest::Md5Sum(text), md5);
    }
    // And on the wire, as the hashed IMEI.
    UseImei("zephyra-468");
    client->sendCL();
    const std::vector<RawRequest> requests = Captured(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find(R"("hash_imei":"00faaf3fb833e76860a8ea1379bde941")"), std::string::npos);
}

// Sends both reports at answers of very different kinds, from a good record to a refused
// connection. In each case the report must finish and leave one line in the log, with no secret in
// it.
TEST_F(ConversionTest, AnswersOfAnyKindAreOnlyLogged) {
    zp::test::LoopbackServer answers;
    auto& routes = answers.Routes();
    routes.Post("/ok/api/uploadActiveData", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("{\"ret\":0}", "application/json");
    });
    // The two good routes are exact paths under "/ok/", so they also show that a host with a path
    // of its own is kept in front of the report's path.
    routes.Post("/ok/v1.1/user_actions/add", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("{\"code\":0}", "application/json");
    });
    routes.Post("/empty/.*", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
    routes.Post("/broken/.*", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        // 0xff and 0xfe cannot occur in UTF-8, so this body would upset code that takes an answer
        // for valid text.
        r.set_content("\xff\xfe not text", "text/plain");
    });
    routes.Post("/huge/.*", [](const httplib::Request&, httplib::Response& r) {
        // 1 << 20 is 1048576 bytes, the number the log is expected to give for the long body.
        r.set_content(std::string(1 << 20, 'x'), "text/plain");
    });
    // Started after the routes are in place, so no request can meet a half-filled table.
    answers.Start();
    zp::test::RefusingPort refusing;

    struct Case {
        std::string host;
        const char* expected;  // in both answer lines
    };
    // "/missing/" has no route and so gets the server's 404. The last two never reach a server:
    // one port refuses the connection, and ftp is not a scheme the client can use.
    const std::vector<Case> cases = {
        {answers.Url("/ok/"), "返回数据>>>>{\""},
        {answers.Url("/empty/"), "http>>>res>>>errorHTTP status 204"},
        {answers.Url("/broken/"), "http>>>res>>>errorHTTP/1.1 500"},
        {answers.Url("/missing/"), "http>>>res>>>errorHTTP/1.1 404"},
        {answers.Url("/huge/"), "(1048576 bytes)"},
        {"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/", "http>>>res>>>error"},
        {"ftp://127.0.0.1/", "http>>>res>>>error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        logs.Clear();
        // Both reports go to the same host, so one expected text serves for the two of them.
        UseSettings({{BuildConfig::Key::OppoUrl, c.host}, {BuildConfig::Key::TencentAdsUrl, c.host}});
        client->sendOppo();
        client->sendCL();
        ASSERT_TRUE(RunUntil([&] { return Http().PendingCount() == 0; }));
        // Exactly one line for each report: 0 would mean a lost answer, 2 an answer handled twice.
        EXPECT_EQ(LinesWith("OtherHttpClient http>>>>", c.expected), 1);
        EXPECT_EQ(LinesWith("http>>>>", c.expected), 1);
        ExpectNoSecretLogged();
    }
}

// A server that accepts and never answers is left after the 200 ms of the settings. The connect
// limit "soon" is not a number; it is reported as an error but does not keep the report from being
// sent.
TEST_F(ConversionTest, TimeLimitsComeFromTheBuildSettings) {
    zp::test::SilentPort silent;
    const std::string host = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    UseSettings({{BuildConfig::Key::OppoUrl, host},
                 {BuildConfig::Key::HttpConnectTimeoutMs, "soon"},
                 {BuildConfig::Key::HttpTotalTimeoutMs, "200"}});
    client->sendOppo();
    // With the default 15 s limit this would still be waiting at the deadline.
    ASSERT_TRUE(RunUntil([&] { return Http().PendingCount() == 0; }, 8s));
    EXPECT_TRUE(logs.Contains("OtherHttpClient http>>>>http>>>res>>>error"));
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "http_connect_timeout_ms is not a positive number"));
}

TEST_F(ConversionTest, TemplatesAndCallsByNameReachTheReports) {
    // The type must be registered before the template is instantiated, because the template names
    // the component by its text "OtherHttpClient".
    RegisterOtherHttpClientComponent();
    const auto tmpl = zp::Templates::Parse(
        R"({"name": "Managers", "components": [{"type": "OtherHttpClient"}]})", "test");
    ASSERT_TRUE(tmpl);
    // Set after the fixture made its own component, so the values checked below can only have been
    // read when the template's component was created.
    UseSettings({{BuildConfig::Key::WxAppId, "wx0123456789abcdef"},
                 {BuildConfig::Key::WxAppSecret, "fedcba9876543210fedcba9876543210"}});
    zp::Node* managers = zp::Templates::Instantiate(*tmpl, nullptr);
    ASSERT_TRUE(managers);
    OtherHttpClient* fromTemplate = managers->GetComponent<OtherHttpClient>();
    ASSERT_TRUE(fromTemplate);
    EXPECT_EQ(fromTemplate->wxid, "wx0123456789abcdef");
    EXPECT_EQ(fromTemplate->wxsecret, "fedcba9876543210fedcba9876543210");
    // The fixture's component became active first and stays the instance.
    EXPECT_EQ(OtherHttpClient::Instance(), client);

    // Called by name with no delay. Nothing is sent until frames run, which Captured sees to.
    client->Invoke("sendOppo", 0);
    client->Invoke("sendCL", 0);
    const std::vector<RawRequest> requests = Captured(2);
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> paths;
    // Cuts the line at the query. The OPPO line has none, so find gives npos and the whole line
    // stays, with its "HTTP/1.1"; the Tencent line ends before "?". That is why the two expected
    // texts differ in form.
    for (const RawRequest& r : requests) paths.push_back(r.requestLine.substr(0, r.requestLine.find('?')));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"POST /api/uploadActiveData HTTP/1.1", "POST /v1.1/user_actions/add"}));
}

// The HTTP system is left out of this runtime on purpose. Key, salt and token are valid, so the
// reports get past their own checks and the missing client is the one thing left to stop them.
TEST(ConversionWithoutHttp, ARunWithoutAnHttpClientLogsAndSendsNothing) {
    zp::LogCapture logs;
    const BuildConfig previous = BuildConfig::Current();
    BuildConfig settings = BuildConfig::Defaults();
    settings.Set(BuildConfig::Key::OppoKey, kKey);
    settings.Set(BuildConfig::Key::OppoSalt, kSalt);
    settings.Set(BuildConfig::Key::TencentAccessToken, kToken);
    BuildConfig::SetCurrent(settings);
    {
        // The inner scope ends the runtime before the settings are put back, so its components
        // never see them change.
        zp::Runtime rt;
        auto* client = rt.CreateNode("OtherHttpClient")->AddComponent<OtherHttpClient>();
        client->sendOppo();
        client->sendCL();
        rt.RunFrame();
    }
    BuildConfig::SetCurrent(previous);
    // One error for each of the two reports, and the frame that follows adds no more.
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 2);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "no HTTP client in this run"));
}

} // namespace

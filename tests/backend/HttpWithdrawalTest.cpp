// The backend client over real HTTP on loopback: the wire form of the three request kinds,
// the success rule and every way an answer can fail, and what the operations do with the
// answers (login, history, tier table, key-value store, region), and the balance upload that
// never loses a credit.
#include "tests/backend/FakeBackend.h"
#include "tests/backend/PipelineFixture.h"
#include "tests/net/LoopbackServers.h"
#include "tests/state/StateFixture.h"

#include "backend/BuildConfig.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "backend/SdkData.h"
#include "board/Config.h"
#include "device/Consent.h"
#include "device/SdkAll.h"
#include "device/Tools.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/json/JsonText.h"
#include "platform/net/Crypto.h"
#include "platform/net/HttpSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using backend_test::FakeAnswer;
using backend_test::FakeBackend;
using backend_test::SeenRequest;
using backend_test::StartUpScript;
using namespace pipeline_test;

// With exceptions switched off, a text that is not JSON gives a discarded value here; looking up a
// member of that value then throws and fails the test.
nlohmann::json Parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

// Joins the state fixture's runtime with a scripted backend. Frame time passes when a test runs
// frames, while the HTTP exchange goes on in real time on other threads, so the tests wait with
// RunUntil and Settle instead of assuming that an answer has arrived.
class HttpWithdrawalTest : public state_test::StateFixture {
protected:
    HttpWithdrawalTest() : backend(kPayloadKey, kIv) {
        // The fixture's services reset HttpOK and what the backend told earlier tests.
        UseHosts(backend.BaseUrl(), backend.BaseUrl());
        // Settle looks the system up on this runtime and uses it without a null check, so it has
        // to be installed before a test waits.
        zp::net::HttpSystem::Install(runtime);
        // The player agreed on an earlier launch; the first launch's wait has its own test.
        zp::PlayerPrefs::SetString(Consent::KEY_YES, "yes");
    }
    ~HttpWithdrawalTest() override {
        // The current BuildConfig is static. Without this, later tests in the same process would
        // keep this fixture's keys and the address of a backend that is gone.
        BuildConfig::SetCurrent(BuildConfig::Defaults());
    }

    // Starts from the defaults on each call, so it also undoes single settings a test has changed,
    // such as a shorter time limit. The IP lookup stays on the fixture's backend even when both
    // hosts point elsewhere. Tests may call it after Client(): the host is looked up when a
    // request is made.
    void UseHosts(const std::string& release, const std::string& test, const std::string& serverType = "release") {
        BuildConfig config = BuildConfig::Defaults();
        config.Set(BuildConfig::Key::AesKey, kPayloadKey);
        config.Set(BuildConfig::Key::AesIv, kIv);
        config.Set(BuildConfig::Key::FallbackKey, kFallbackKey);
        config.Set(BuildConfig::Key::BackendReleaseUrl, release);
        config.Set(BuildConfig::Key::BackendTestUrl, test);
        config.Set(BuildConfig::Key::ServerType, serverType);
        config.Set(BuildConfig::Key::IpEchoUrl, backend.BaseUrl() + "ip");
        config.Set(BuildConfig::Key::HttpConnectTimeoutMs, "2000");
        // Well below the ten seconds RunUntil waits, so a request without an answer ends as a
        // failure before the test gives up on it.
        config.Set(BuildConfig::Key::HttpTotalTimeoutMs, "3000");
        BuildConfig::SetCurrent(config);
    }

    // The client on a node of its own; the start-up sequence stays off unless asked for.
    HttpWithdrawal& Client(bool startUp = false) {
        zp::Node* node = runtime.CreateNode("HttpWithdrawal");
        // The node is inactive while the component is added, so that startUpOnAwake is set before
        // activation wakes the client. Each call makes a further node; a test that wants the
        // earlier client gone must destroy its node.
        node->SetActive(false);
        http = node->AddComponent<HttpWithdrawal>();
        http->startUpOnAwake = startUp;
        node->SetActive(true);
        return *http;
    }

    // Runs frames until `done` holds (or a generous deadline passes).
    bool RunUntil(const std::function<bool()>& done) {
        // The deadline is in real time, not in frames. The condition is tested before the first
        // frame, so one that already holds runs no frame at all. A timeout is reported as false,
        // which callers turn into a failure with ASSERT_TRUE.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime.RunFrame();
            // Gives the server and network threads time to work; without it thousands of frames
            // could pass before an answer arrives, and the frame counts in the tests would mean
            // little.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until the client has nothing in flight.
    bool Settle() {
        // A retry that is waiting out its delay is not in flight, so this returns during such a
        // wait. The extra frame lets work left by the last answers run, and the second look at the
        // count catches a request started in it.
        zp::net::HttpClient& client = zp::net::HttpSystem::Find(runtime)->Client();
        const bool ok = RunUntil([&] { return client.PendingCount() == 0; });
        runtime.RunFrame();
        return ok && client.PendingCount() == 0;
    }

    // As a member of the derived fixture it is destroyed before the base fixture's runtime, so it
    // may stop while requests of the client are still under way.
    FakeBackend backend;
    // The client made last; its node owns it, so the pointer is stale once that node is destroyed.
    HttpWithdrawal* http = nullptr;
};

// What a callback was told. The count shows that it ran exactly once; success holds the latest
// result.
struct Calls {
    int count = 0;
    bool success = false;
};

// --- the wire ---

TEST_F(HttpWithdrawalTest, PlainGetSendsItsParameterAsItStandsAndNoBodyWithoutOne) {
    HttpWithdrawal& client = Client();
    zp::test::RecordingServer recorder;
    // The recording server keeps the request as raw text, which the checks of the request line,
    // the header order and the missing body need.
    UseHosts(recorder.Url("/"), recorder.Url("/"));
    client.GET<Servertime>("en/get/servertime", 18, std::string("{}"), nullptr);
    client.GET<Servertime>("en/get/servertime", 18, std::nullopt, nullptr);
    ASSERT_TRUE(Settle());

    const std::vector<std::string> raw = recorder.Requests();
    ASSERT_EQ(raw.size(), 2u);
    const zp::test::RawRequest withBody = zp::test::ParseRawRequest(raw[0]);
    const zp::test::RawRequest without = zp::test::ParseRawRequest(raw[1]);
    EXPECT_EQ(withBody.requestLine, "GET /en/get/servertime HTTP/1.1");
    EXPECT_EQ(withBody.body, "{}");
    EXPECT_EQ(without.body, "");
    bool lengthHeader = false;
    // A Content-Length of 0 is accepted for the request without a body; a length other than 0 is
    // what must not appear.
    for (const auto& [name, value] : without.headers) lengthHeader |= name == "Content-Length" && value != "0";
    EXPECT_FALSE(lengthHeader);

    // The headers in the backend's order, with the argument's app id, and no cookie header.
    std::vector<std::string> names;
    for (const auto& [name, value] : withBody.headers) {
        // Keeps the headers in the order they arrived and drops those the HTTP library adds.
        // Set-Cookie is let through on purpose: if it were sent, the list below would have one
        // entry too many.
        if (name == "lang" || name == "iv" || name == "Pkg-Name" || name == "Content-Type" || name == "app_id" ||
            name == "test_test" || name == "Set-Cookie") {
            names.push_back(name + "=" + value);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lang=cn", std::string("iv=") + kIv, "Pkg-Name=com.quillon.zephyra",
                                               "Content-Type=application/json;charset=utf-8", "app_id=18",
                                               "test_test=test_val"}));
}

TEST_F(HttpWithdrawalTest, AStoredCookieIsSentAndAnEmptyOneIsNot) {
    HttpWithdrawal& client = Client();
    client.POST<zp::json::Json>("en/user/data", std::string("{}"), nullptr);
    ASSERT_TRUE(Settle());
    // Saved while the client is already running: the cookie is read for each request, so the next
    // POST carries it without a restart.
    HttpDataManager::saveCookie("session=abc");
    client.POST<zp::json::Json>("en/user/data", std::string("{}"), nullptr);
    ASSERT_TRUE(Settle());

    const std::vector<SeenRequest> seen = backend.Requests("en/user/data");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].Header("Set-Cookie").has_value());
    EXPECT_EQ(seen[1].Header("Set-Cookie").value_or(""), "session=abc");
}

TEST_F(HttpWithdrawalTest, KeyedGetEncryptsTheQueryAndEscapesItsBase64) {
    HttpWithdrawal& client = Client();
    zp::test::RecordingServer recorder;
    UseHosts(recorder.Url("/"), recorder.Url("/"));
    client.GET<ConfigModel>("en/user/config", std::string("config"), 18, std::string("{}"), nullptr);
    // Settling between the two calls fixes their order, so that Requests()[0] is the keyed GET and
    // Requests()[1] the tier table's request.
    ASSERT_TRUE(Settle());
    // The tier table's request sends the empty record in clear.
    client.GetUserConfig();
    ASSERT_TRUE(Settle());

    ASSERT_EQ(recorder.Requests().size(), 2u);
    EXPECT_EQ(zp::test::ParseRawRequest(recorder.Requests()[1]).body, R"({"key":"","app_ver":"","value":""})");
    const std::string line = zp::test::ParseRawRequest(recorder.Requests()[0]).requestLine;
    const std::string prefix = "GET /en/user/config?en=";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // The encrypted part runs from the end of the prefix to the space before "HTTP/1.1".
    std::string escaped = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    // Base64 also uses "+", "/" and "=", which have a meaning of their own in a query; a bare "+",
    // for instance, is commonly read as a space. They may therefore appear only as percent
    // escapes.
    for (char c : escaped) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << escaped;
    std::string base64;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        // Undoes the escapes by hand: the digits 2B are 43, which is "+". Comparing them with
        // ToHex also pins the letter case of the digits. Adding 2 to i skips the two digits, and
        // the loop's own step skips the "%".
        if (escaped[i] == '%') {
            const std::string hex = escaped.substr(i + 1, 2);
            EXPECT_EQ(hex, zp::net::Crypto::ToHex(std::string(1, static_cast<char>(std::stoi(hex, nullptr, 16)))));
            base64.push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
            i += 2;
        } else {
            base64.push_back(escaped[i]);
        }
    }
    auto raw = zp::net::Crypto::Base64Decode(base64);
    ASSERT_TRUE(raw);
    // The app id in the query is the 18 given as argument, and the key goes in as plain text
    // before the encryption.
    EXPECT_EQ(zp::net::Crypto::AesCbcDecrypt(*raw, kPayloadKey, kIv).ValueOr(""), "key=config&app_ver=19&app_id=18");
}

TEST_F(HttpWithdrawalTest, TheHostFollowsSdkAllAndTheAppIdFollowsSdkData) {
    FakeBackend testHost(kPayloadKey, kIv);
    UseHosts(backend.BaseUrl(), testHost.BaseUrl());
    zp::Node* settings = runtime.CreateNode("Settings");
    // The two components disagree on purpose. The requests reach the release host, so SdkAll
    // decides the host; they carry app id 22, while SdkData set to RELEASE gives 18 in the login
    // test below, so SdkData decides the id.
    settings->AddComponent<SdkAll>()->ServerType = ServerType::RELEASE;
    settings->AddComponent<SdkData>()->ServerType = ServerType::DEBUG;
    HttpWithdrawal& client = Client();
    client.POST<zp::json::Json>("en/user/data", std::string("{}"), nullptr);
    client.GET<Servertime>("en/get/servertime", SdkData::Current().appID(), std::string("{}"), nullptr);
    ASSERT_TRUE(Settle());

    EXPECT_EQ(testHost.Requests().size(), 0u);
    ASSERT_EQ(backend.Requests().size(), 2u);
    for (const SeenRequest& seen : backend.Requests()) EXPECT_EQ(seen.Header("app_id").value_or(""), "22") << seen.path;
}

// --- answers ---

TEST_F(HttpWithdrawalTest, CodesZeroAndTwoHundredSucceedEveryOtherAnswerFailsWithOneCallback) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        bool success;
    };
    // The failures happen at different stages: the HTTP status, the Base64 text, the decryption,
    // the JSON, the code and the data. Status 500 fails in spite of a good envelope, and a missing
    // code is not taken as 0, which would be a success.
    const Case cases[] = {
        {"code 0", {200, R"({"message":"ok","code":0,"data":{"servertime":5}})", false}, true},
        {"code 200", {200, R"({"message":"ok","code":200,"data":{"servertime":5}})", false}, true},
        {"code 500", {200, R"({"message":"broken","code":500,"data":{"servertime":5}})", false}, false},
        {"no code", {200, R"({"message":"ok","data":{"servertime":5}})", false}, false},
        {"status 500", {500, R"({"message":"ok","code":0,"data":{}})", false}, false},
        {"not Base64", {200, "this is not base64!", true}, false},
        {"wrong key", {200, "AAAAAAAAAAAAAAAAAAAAAA==", true}, false},
        {"not JSON", {200, "", false}, false},
        {"data of the wrong shape", {200, R"({"message":"ok","code":0,"data":{"servertime":"five"}})", false}, false},
    };
    HttpWithdrawal& client = Client();
    for (const Case& c : cases) {
        backend.Answer("en/get/servertime", c.answer);
        Calls calls;
        std::int32_t value = -1;
        client.GET<Servertime>("en/get/servertime", 18, std::string("{}"), [&](bool ok, const Servertime* data) {
            ++calls.count;
            calls.success = ok;
            // The data pointer is set exactly when the request succeeded, so a callback must not
            // use it after a failure.
            EXPECT_EQ(data != nullptr, ok) << c.name;
            if (data) value = data->servertime;
        });
        // Waiting until nothing is in flight, and not just for the first callback, gives a second
        // call the chance to show in the count.
        ASSERT_TRUE(Settle()) << c.name;
        EXPECT_EQ(calls.count, 1) << c.name;
        EXPECT_EQ(calls.success, c.success) << c.name;
        if (c.success) {
            EXPECT_EQ(value, 5) << c.name;
        }
    }
}

TEST_F(HttpWithdrawalTest, ARequestThatIsNeverAnsweredEndsAsOneFailureAtTheTimeLimit) {
    zp::test::SilentPort silent;
    UseHosts("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", backend.BaseUrl());
    // Changes one setting of the current configuration. It has to follow UseHosts, which would put
    // the limit back to 3000.
    BuildConfig config = BuildConfig::Current();
    config.Set(BuildConfig::Key::HttpTotalTimeoutMs, "300");
    BuildConfig::SetCurrent(config);
    HttpWithdrawal& client = Client();
    Calls calls;
    client.POST<zp::json::Json>("en/user/data", std::string("{}"), [&](bool ok, const zp::json::Json*) {
        ++calls.count;
        calls.success = ok;
    });
    ASSERT_TRUE(RunUntil([&] { return calls.count > 0; }));
    // The first callback has already come; settling afterwards would let a second one for the same
    // request show up.
    EXPECT_TRUE(Settle());
    EXPECT_EQ(calls.count, 1);
    EXPECT_FALSE(calls.success);
}

TEST_F(HttpWithdrawalTest, APostWithoutCallbackStillDecryptsAndLogsTheAnswerWithoutTokensOrIds) {
    backend.AnswerData("en/user/login", R"({"ID":7,"thirdparty_token":"wx-secret-token","money":1.5,)"
                                        R"("device_id":"dev-4711","invite_code":"INV42X","openid":"o-wx-99"})");
    HttpWithdrawal& client = Client();
    client.POST<LoginModel>("en/user/login", std::string("{}"), nullptr);
    ASSERT_TRUE(Settle());
    // A normal answer is a diagnostic, not an error.
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Log, "url-->en/user/login-->解密后数据--->"));
    // Ordinary values stay readable in the log, while the number 7 of the ID is replaced by the
    // text "***".
    EXPECT_TRUE(logs.Contains("\"money\":1.5"));
    EXPECT_TRUE(logs.Contains("\"ID\":\"***\""));
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 0);
    for (const zp::LogEntry& entry : logs.Entries()) {
        // Searches the whole message of each entry at whatever level, so a value leaking through
        // another log line is found too. The ID itself is too short to search for, hence the check
        // of its mask above.
        for (const char* secret : {"wx-secret-token", kPayloadKey, "dev-4711", "INV42X", "o-wx-99"}) {
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        }
    }
}

TEST_F(HttpWithdrawalTest, ABodyIsEncryptedWithThePayloadKeyAndTheRecordKeepsItsFieldOrder) {
    zp::Node* node = runtime.CreateNode("Settings");
    node->AddComponent<SdkData>()->ServerType = ServerType::RELEASE;
    HttpWithdrawal& client = Client();
    client.Login(nullptr, 0, std::nullopt, std::nullopt);
    ASSERT_TRUE(Settle());
    const std::vector<SeenRequest> seen = backend.Requests("en/user/login");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("app_id").value_or(""), "18");
    // The device id is not fixed by the test, so it is read from the same source the client uses
    // and put into the expected text.
    const std::string device = WithdrawalData::GerDevicId();
    EXPECT_FALSE(device.empty());
    // The body is compared as text, which pins the order of the members. Texts without a value go
    // out as "" and are neither null nor left out; app_id is a number, app_version a text.
    EXPECT_EQ(seen[0].plainBody, R"({"user_id":0,"app_id":18,"platform":0,"token":"","openid":"","device_id":")" +
                                     device + R"(","name":"","avatar_url":"","country":"cn","adid":"","app_version":"19"})");
}

// --- operations ---

TEST_F(HttpWithdrawalTest, ALoginWithNoMoneyMarksANewPlayerAndStoresTheUser) {
    zp::Node* board = runtime.CreateNode("Config");
    Config* config = board->AddComponent<Config>();
    struct Case {
        const char* money;
        bool newPlayer;
    };
    // The smallest difference decides: 0 marks a new player, and 0.01 is already enough not to.
    for (const Case c : {Case{"0", true}, Case{"0.01", false}}) {
        // The same Config serves both passes, so the mark left by the first one has to be cleared.
        config->newpeople = false;
        backend.AnswerData("en/user/login", std::string(R"({"ID":41,"name":"Ann","avatar_url":"http://a/b.png",)") +
                                                R"("openid":"","money":)" + c.money + "}");
        HttpWithdrawal& client = Client();
        std::vector<std::int32_t> backs;
        // HttpOK is static and goes on counting through both passes, so the step is checked and
        // not the value.
        const int before = HttpWithdrawal::HttpOK;
        client.Login([&](std::int32_t v) { backs.push_back(v); }, 0, std::nullopt, std::nullopt);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(config->newpeople, c.newPlayer) << c.money;
        EXPECT_EQ(backs, std::vector<std::int32_t>{-1});
        EXPECT_EQ(HttpWithdrawal::HttpOK, before + 1);
        EXPECT_EQ(WithdrawalData::GetUserId(), 41);
        EXPECT_EQ(WithdrawalData::GetUserName(), "Ann");
        EXPECT_EQ(WithdrawalData::GetUserImage(), "http://a/b.png");
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), static_cast<float>(std::stod(c.money)));
        ASSERT_TRUE(analytics->UserProperty("new_user_id").has_value());
    }
    // A guest login carries no openid, so the WeChat event goes out for it as well.
    const std::vector<std::string> events = AnalyticsEvents();
    // Two passes with one guest login each give the two events.
    EXPECT_EQ(std::count(events.begin(), events.end(), "weixin_login"), 2);
    EXPECT_EQ(attribution->CustomerUserId(), "41");
}

TEST_F(HttpWithdrawalTest, TheHistorySumsAppliedAndPaidAndAMissingListIsAnEmptyHistory) {
    // Status 2 counts as paid and status 1 as applied for, while status 3 is in neither sum. The
    // applied amount is 0.3 + 100 = 100.3 and the paid one 0.3; the number of applications counts
    // all three rows, and two rows are kept in BigmySuccessAndIn.
    backend.AnswerData("en/get/userwithdraw", R"({"GetUserWithdrawResp":[
        {"id":1,"wd_type":1,"withdraw_value":0.3,"status":2},
        {"id":2,"wd_type":1,"withdraw_value":100,"status":1},
        {"id":3,"wd_type":1,"withdraw_value":150,"status":3}]})");
    HttpWithdrawal& client = Client();
    std::vector<bool> results;
    client.getCash([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(HttpWithdrawal::HttpOK, 1);
    ASSERT_EQ(WithdrawalData::BigmySuccessAndIn.size(), 2u);
    EXPECT_EQ(analytics->UserProperty("tixian_apply_number"), zp::sdk::PropertyValue(100.3));
    EXPECT_EQ(analytics->UserProperty("tixian_account_number"), zp::sdk::PropertyValue(0.3));
    EXPECT_EQ(analytics->UserProperty("tixian_apply_times"), zp::sdk::PropertyValue(std::int32_t{3}));
    // The request asks for the tier withdrawals, with an empty list.
    const nlohmann::json sent = Parse(backend.Requests("en/get/userwithdraw")[0].plainBody);
    EXPECT_EQ(sent["wd_type"], 1);
    EXPECT_EQ(sent["GetUserWithdrawResp"], nlohmann::json::array());
    // The paid amount is reported once through the key-value store.
    EXPECT_EQ(backend.Count("en/get/userdata"), 1u);

    // The envelope is a success but holds no list. The callback must still get true, and the two
    // rows kept from the first answer must go, otherwise an old history would remain visible.
    backend.AnswerData("en/get/userwithdraw", R"({"user_id":1})");
    client.getCash([&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(results, (std::vector<bool>{true, true})) << "no list: an empty history, still answered";
    EXPECT_TRUE(WithdrawalData::BigmySuccessAndIn.empty());
    EXPECT_EQ(HttpWithdrawal::HttpOK, 2);
}

TEST_F(HttpWithdrawalTest, TierKeysHaveOneDecimalAndTheFirstOfTwoAlikeStays) {
    // The key is the amount rounded to one decimal, so 100 and 100.04 both become "100.0" and
    // compete for one entry in the table below.
    EXPECT_EQ(HttpWithdrawal::TierKey(100), "100.0");
    EXPECT_EQ(HttpWithdrawal::TierKey(0.3), "0.3");
    EXPECT_EQ(HttpWithdrawal::TierKey(100.04), "100.0");
    const std::string table = R"({"key":"tixian_config","app_ver":"","value":"","data":{"tixian":[)"
                              R"({"money":0.3,"activity_day":0},{"money":100,"activity_day":3},)"
                              R"({"money":100.04,"activity_day":9}]}})";
    // The value member is JSON inside a JSON text: wrapping the table in a json string and dumping
    // it adds the quotes and escapes.
    backend.AnswerData("en/user/config", R"({"key":"tixian_config","value":)" + nlohmann::json(table).dump() + "}");
    HttpWithdrawal& client = Client();
    client.GetUserConfig();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(HttpWithdrawal::HttpOK, 1);
    // Three rows give two entries. The row for 100.04 comes last and is dropped, so activity_day
    // stays 3 and does not become 9.
    ASSERT_EQ(WithdrawalData::myConfigTask.size(), 2u);
    EXPECT_EQ(WithdrawalData::myConfigTask.at("100.0").activity_day, 3);
    EXPECT_TRUE(WithdrawalData::myConfigTask.contains("0.3"));
    const SeenRequest seen = backend.Requests("en/user/config").at(0);
    EXPECT_EQ(seen.query, "key=tixian_config&app_ver=19&app_id=18");
}

TEST_F(HttpWithdrawalTest, UpdateUserInfoSendsTheBalanceForMinusOneAndTheAmountOtherwise) {
    DataManager::setCurrentMoney(12.5f);
    HttpWithdrawal& client = Client();
    // -1 stands for the current balance, here 12.5. Zero is an amount like others and must be sent
    // as 0, not replaced by the balance.
    client.UpdateUserInfo(-1);
    client.UpdateUserInfo(0);
    ASSERT_TRUE(Settle());
    std::vector<double> sent;
    for (const SeenRequest& seen : backend.Requests("en/update/userinfo")) sent.push_back(Parse(seen.plainBody)["money"]);
    // Both requests are on their way together, so the order in which the backend sees them is not
    // fixed; sorting makes the comparison independent of it.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<double>{0.0, 12.5}));
}

TEST_F(HttpWithdrawalTest, AKeyTheBackendDoesNotKnowAnswersWithNoValue) {
    HttpWithdrawal& client = Client();
    std::vector<std::optional<std::string>> values;
    // An empty list, a missing list and a matching entry are tried in turn. The first two reach
    // the callback as no value, so a caller is answered even when the key is unknown.
    backend.AnswerData("en/get/userdata", R"({"user_id":1,"app_id":18,"data":[]})");
    client.GetKeyValue("key_user_day", [&](std::optional<std::string> v) { values.push_back(v); });
    ASSERT_TRUE(Settle());
    backend.AnswerData("en/get/userdata", R"({"user_id":1,"app_id":18})");
    client.GetKeyValue("key_user_day", [&](std::optional<std::string> v) { values.push_back(v); });
    ASSERT_TRUE(Settle());
    backend.AnswerData("en/get/userdata", R"({"data":[{"data_k":"key_user_day","data_v":"2026-12-23"}]})");
    client.GetKeyValue("key_user_day", [&](std::optional<std::string> v) { values.push_back(v); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(values, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "2026-12-23"}));
    // The key travels as a list, even for a single one.
    EXPECT_EQ(Parse(backend.Requests("en/get/userdata")[0].plainBody)["key"], nlohmann::json::array({"key_user_day"}));
}

TEST_F(HttpWithdrawalTest, TheRegionComesFromTheIpLookupFollowedByTheBackend) {
    // The blank and the line break around the address have to be removed before it is passed on;
    // the request to the backend is expected to hold the bare address.
    backend.Answer("ip", FakeAnswer{200, " 203.0.113.9\n", true});
    backend.AnswerData("en/get/ipinfo", R"({"Region":"Xinjiang Uygur","CountryLong":"China","City":"Urumqi"})");
    HttpWithdrawal& client = Client();
    EXPECT_TRUE(client.isRemoteAreas()) << "no region known yet";
    client.GetIpinfo();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(backend.Count("en/get/ipinfo"), 1u);
    EXPECT_EQ(Parse(backend.Requests("en/get/ipinfo")[0].plainBody)["user_ip"], "203.0.113.9");
    EXPECT_EQ(client.Remote.value_or(""), "Xinjiang Uygur");
    // The result is true while no region is known and for "Guangdong", and false for "Xinjiang
    // Uygur". Callers have to go by these values.
    EXPECT_FALSE(client.isRemoteAreas());

    // An echo that is not an address sends an empty one, and the region still arrives.
    backend.Answer("ip", FakeAnswer{200, "<html>oops</html>", true});
    backend.AnswerData("en/get/ipinfo", R"({"Region":"Guangdong"})");
    client.GetIpinfo();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Parse(backend.Requests("en/get/ipinfo")[1].plainBody)["user_ip"], "");
    EXPECT_TRUE(client.isRemoteAreas());
}

TEST_F(HttpWithdrawalTest, ConfigurationAnswersCarryTheirRecordsInsideTheValueText) {
    // The text for "config" wraps its record in a data member, while the texts for "update" and
    // "daytask" below are the bare records. Both forms have to be read.
    const std::string inner = R"({"key":"config","app_ver":"19","value":"","data":{"lvmax":7,"cash_out":false}})";
    backend.Answer("en/user/config", [inner](const SeenRequest& seen) {
        FakeAnswer answer;
        // The "&" after the name makes sure that the whole key is compared and not just its
        // beginning.
        if (seen.query.rfind("key=config&", 0) == 0) {
            answer.envelope = R"({"code":0,"message":"","data":{"key":"config","value":)" + nlohmann::json(inner).dump() + "}}";
        } else if (seen.query.rfind("key=update&", 0) == 0) {
            answer.envelope = R"({"code":0,"message":"","data":{"value":"{\"latest_version\":\"21\",\"force_version\":\"20\"}"}})";
        } else if (seen.query.rfind("key=daytask&", 0) == 0) {
            answer.envelope = R"({"code":0,"message":"","data":{"value":"{\"newBieTasks\":[{\"task\":[{\"name\":\"a\",\"taskNumber\":3,\"reward\":0.5}]}]}"}})";
        } else {
            // Reached by getProgressConfig, whose key is none of the three above. Code 1 is a
            // refusal, so this request must not move the counter.
            answer.envelope = R"({"code":1,"message":"unknown key","data":null})";
        }
        return answer;
    });
    HttpWithdrawal& client = Client();
    int actions = 0;
    client.getConfig();
    client.getUpdateConfig();
    client.GetNeeBeeConfig([&] { ++actions; });
    client.getProgressConfig();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(HttpDataManager::GetConfigInfo().lvmax, 7);
    EXPECT_FALSE(HttpDataManager::GetConfigInfo().cash_out);
    EXPECT_EQ(HttpDataManager::GetUpdateInfo().latest_version, "21");
    ASSERT_EQ(WithdrawalData::myTaskday.newBieTasks.size(), 1u);
    EXPECT_EQ(WithdrawalData::myTaskday.newBieTasks[0].task.at(0).taskNumber, 3);
    EXPECT_NE(WithdrawalData::getConfigEveryTask().find("newBieTasks"), std::string::npos);
    EXPECT_EQ(actions, 1);
    // "config" and "daytask" count; "update" does not; the refused key neither.
    EXPECT_EQ(HttpWithdrawal::HttpOK, 2);
}

// --- start-up ---

TEST_F(HttpWithdrawalTest, TheStartUpSequenceBringsTheCounterToSix) {
    backend.AnswerData("en/get/servertime", R"({"servertime":1766448000})");
    backend.AnswerData("en/user/login", R"({"ID":5,"money":0.01})");
    backend.AnswerData("en/get/userwithdraw", R"({"GetUserWithdrawResp":[]})");
    backend.AnswerData("en/get/useractivity", R"({"days":2})");
    backend.AnswerData("en/set/useractivity", R"({"days":2})");
    backend.AnswerData("en/user/config", R"({"value":"{}"})");
    backend.Answer("ip", FakeAnswer{200, "127.0.0.1", true});
    // Made before the client starts, so that there is a Tools to take the server time when the
    // first answer arrives.
    zp::Node* tools = runtime.CreateNode("Tools");
    Tools* time = tools->AddComponent<Tools>();
    Client(true);
    // Waits for at least six, then settles and compares with exactly six, so a step counted twice
    // is caught. The six are the login, the history, the activity days, the configuration, the day
    // tasks and the tier table; the server time is not counted.
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
    EXPECT_EQ(time->serverTime, 1766448000);
    EXPECT_EQ(WithdrawalData::ActivityDayNumber, 2);
    // Server time first, then the login, then the follow-ups.
    const std::vector<SeenRequest> seen = backend.Requests();
    ASSERT_GE(seen.size(), 3u);
    // Only the first two places are pinned. The requests after the login may reach the backend in
    // varying order.
    EXPECT_EQ(seen[0].path, "en/get/servertime");
    EXPECT_EQ(seen[1].path, "en/user/login");
    // The configuration, the day tasks, the tier table and the update record; the update
    // record is not one of the six steps the loading screen counts.
    EXPECT_EQ(backend.Count("en/user/config"), 4u);
    EXPECT_EQ(backend.Count("en/get/ipinfo"), 1u);
    EXPECT_EQ(Parse(backend.Requests("en/set/useractivity")[0].plainBody)["days"], 0);
}

TEST_F(HttpWithdrawalTest, AFailedStartUpIsTriedAgainWithAGrowingDelay) {
    // The delay doubles from one second, 1000 * 2^(n-1) ms for attempt n, and is capped at 30
    // seconds: attempt 10 would otherwise wait 512000 ms.
    EXPECT_EQ(HttpWithdrawal::RetryDelay(1), std::chrono::milliseconds(1000));
    EXPECT_EQ(HttpWithdrawal::RetryDelay(2), std::chrono::milliseconds(2000));
    EXPECT_EQ(HttpWithdrawal::RetryDelay(3), std::chrono::milliseconds(4000));
    EXPECT_EQ(HttpWithdrawal::RetryDelay(10), std::chrono::milliseconds(30000));

    // The count lives with the answer: the backend may still answer after the test body.
    backend.Answer("en/get/servertime", [timeCalls = std::make_shared<std::atomic<int>>(0)](const SeenRequest&) {
        const int n = ++*timeCalls;
        // The first two requests for the server time fail and the third succeeds, which makes
        // three attempts with two waits between them.
        return n < 3 ? FakeAnswer{503, "", true} : FakeAnswer{200, R"({"code":0,"data":{"servertime":9}})"};
    });
    backend.AnswerData("en/user/login", R"({"ID":5,"money":1})");
    HttpWithdrawal& client = Client(true);
    // Returns although the start-up is not finished, because a client waiting for its retry has
    // nothing in flight.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(client.StartUpAttempts(), 1);
    EXPECT_EQ(backend.Count("en/user/login"), 0u) << "no login before the server time";
    // Frames run at 1/60 s: the retry waits a second, the next one two.
    for (int i = 0; i < 70; ++i) runtime.RunFrame();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(client.StartUpAttempts(), 2);
    for (int i = 0; i < 70; ++i) runtime.RunFrame();
    EXPECT_EQ(client.StartUpAttempts(), 2) << "the second wait is longer";
    for (int i = 0; i < 60; ++i) runtime.RunFrame();
    ASSERT_TRUE(RunUntil([&] { return backend.Count("en/user/login") == 1; }));
    EXPECT_EQ(client.StartUpAttempts(), 3);
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 1; }));
}

// On the first launch the client is there from the start but waits for the player's answer:
// no request, not even the server time, before "同意"; then the sequence runs as usual.
TEST_F(HttpWithdrawalTest, TheStartUpWaitsForTheConsentAndRunsOnTheAnswer) {
    // Takes back the consent the fixture has stored. It must happen before the client is made, or
    // the client would start at once.
    zp::PlayerPrefs::DeleteKey(Consent::KEY_YES);
    StartUpScript script(backend, nullptr);
    HttpWithdrawal& client = Client(true);
    // Sleeping in each frame gives a request sent too early the time to reach the backend, so that
    // the empty list below means something.
    for (int i = 0; i < 120; ++i) {
        runtime.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(backend.Requests().empty());
    EXPECT_EQ(client.StartUpAttempts(), 0);
    // The analytics, too, must have received nothing before the player agrees.
    EXPECT_TRUE(analytics->Calls().empty());

    Consent::Of(runtime).Give();
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }));
    // The answer is stored, so the next launch finds it and does not have to wait again.
    EXPECT_EQ(zp::PlayerPrefs::GetString(Consent::KEY_YES), "yes");
    EXPECT_EQ(backend.Requests().front().path, "en/get/servertime");
    EXPECT_EQ(attribution->CustomerUserId(), "5");
}

// Every counted request of the start-up that fails (an error status, a refused envelope, an
// answer that does not decode, no answer in time) is sent again after the growing delay until
// it is answered, and is counted once: the counter ends at 6, never more.
TEST_F(HttpWithdrawalTest, EachCountedStartUpRequestThatFailsOnceIsSentAgainAndCountsOnce) {
    const FakeAnswer serverError{500, "", true};
    const FakeAnswer refused{200, R"({"message":"busy","code":1,"data":null})", false};
    const FakeAnswer garbled{200, "not base64 at all!", true};
    struct Case {
        const char* kind;
        FakeAnswer failure;
        bool slow;  // answered after the time limit instead
    };
    // The kinds of failure are spread over the six counted requests, one for each. The failure
    // given for "daytask" is not used, since a slow case answers late instead.
    const Case cases[] = {
        {"en/user/login", serverError, false},   {"config", serverError, false},
        {"en/get/userwithdraw", refused, false}, {"en/get/useractivity", garbled, false},
        {"daytask", serverError, true},          {"tixian_config", refused, false},
    };
    zp::Node* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.slow ? " (time-out)" : ""));
        // The client of the previous case has to be gone before the counter is reset; a late step
        // or retry of it would otherwise count towards this case.
        if (previous) runtime.Destroy(previous);
        runtime.RunFrame();
        HttpWithdrawal::HttpOK = 0;
        if (c.slow) {
            // The backend holds the first "daytask" request for 900 ms, three times this limit, so
            // the client gives up long before the answer is sent.
            BuildConfig config = BuildConfig::Current();
            config.Set(BuildConfig::Key::HttpTotalTimeoutMs, "300");
            BuildConfig::SetCurrent(config);
        }
        StartUpScript script(backend, [c](const std::string& kind, int nth) -> std::optional<FakeAnswer> {
            // Twists the first request of the kind under test. Its second try and the other kinds
            // get healthy answers.
            if (kind != c.kind || nth != 1) return std::nullopt;
            if (c.slow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(900));
                // By now the client has timed out. The healthy answer sent here arrives too late
                // and must not be counted in addition to the second try's.
                return std::nullopt;
            }
            return c.failure;
        });
        HttpWithdrawal& client = Client(true);
        previous = client.GetNode();

        // The failure comes first; the second try waits a second (60 frames) at the least.
        ASSERT_TRUE(RunUntil([&] { return script.Count(c.kind) == 1; }));
        int frames = 0;
        ASSERT_TRUE(RunUntil([&] {
            ++frames;
            return script.Count(c.kind) == 2;
        }));
        // The bound lies a little under the 60 frames of the one-second delay, which leaves some
        // room in the count but rules out an immediate second try.
        EXPECT_GE(frames, 55);
        ASSERT_TRUE(RunUntil([&] { return HttpWithdrawal::HttpOK >= 6; }));
        EXPECT_TRUE(client.StartUpComplete());
        // 200 frames are more than three seconds, longer than the first two retry delays, so a
        // needless third request or a seventh count would appear before the checks below.
        for (int i = 0; i < 200; ++i) runtime.RunFrame();
        EXPECT_TRUE(Settle());
        EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
        EXPECT_EQ(script.Count(c.kind), 2);
        for (const char* other : {"config", "en/get/userwithdraw", "en/get/useractivity", "daytask", "tixian_config"}) {
            if (std::string(other) != c.kind) {
                // A retry repeats what failed and nothing else. The login is not in this list
                // because the follow-ups are sent after it has succeeded, so its failure does not
                // repeat them.
                EXPECT_EQ(script.Count(other), 1) << other;
            }
        }
        // A failed login starts the sequence again from the server time.
        EXPECT_EQ(script.Count("en/get/servertime"), std::string(c.kind) == "en/user/login" ? 2 : 1);
        EXPECT_EQ(WithdrawalData::myConfigTask.size(), 2u);
        // Builds the configuration anew from the defaults, which brings the time limit back from
        // 300 to 3000 ms for the remaining case.
        if (c.slow) UseHosts(backend.BaseUrl(), backend.BaseUrl());
    }
}

// The loading screen's "Btn_Play" asks for what waits at once; a request on its way is not
// sent a second time, and its answer counts once.
TEST_F(HttpWithdrawalTest, RetryNowSendsWhatWaitsAtOnceAndLeavesRequestsOnTheirWayAlone) {
    // Switched by the test while the server's threads read it, hence atomic; shared, because the
    // script may still be asked after the test body has returned.
    auto configUp = std::make_shared<std::atomic<bool>>(false);
    StartUpScript script(backend, [configUp](const std::string& kind, int) -> std::optional<FakeAnswer> {
        if (kind == "config" && !*configUp) return FakeAnswer{503, "", true};
        // Keeps the tier table's request on its way for 600 ms, long enough for the test to call
        // RetryNow in the meantime.
        if (kind == "tixian_config") std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return std::nullopt;
    });
    HttpWithdrawal& client = Client(true);
    // Both conditions are needed: the configuration has failed and waits for its retry, and the
    // tier table's request has reached the backend but has no answer yet.
    ASSERT_TRUE(RunUntil([&] { return client.StartUpWaitsForRetry() && script.Count("tixian_config") == 1; }));
    // The configuration waits a second (60 frames) for its retry; the tier table is still on
    // its way.
    *configUp = true;
    client.RetryNow();
    // The waiting state ends with the call itself, before another frame has run.
    EXPECT_FALSE(client.StartUpWaitsForRetry());
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return script.Count("config") == 2;
    }));
    // An ordinary retry would need about 60 frames, so fewer than 55 shows that the delay was
    // skipped.
    EXPECT_LT(frames, 55) << "sent at once, not after the delay";
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }));
    EXPECT_TRUE(Settle());
    // Two seconds of frames, in which the skipped timer or a doubled tier request would make
    // itself known.
    for (int i = 0; i < 120; ++i) runtime.RunFrame();
    EXPECT_EQ(script.Count("config"), 2);
    EXPECT_EQ(script.Count("tixian_config"), 1);
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
}

// --- the balance upload ---

// The balances the client uploaded, in the order the backend saw them.
std::vector<double> UploadedMoney(const FakeBackend& backend) {
    std::vector<double> sent;
    // The requests come in the order of their arrival. As one upload is on its way at a time, this
    // is also the order in which the client sent them.
    for (const SeenRequest& seen : backend.Requests("en/update/userinfo")) sent.push_back(Parse(seen.plainBody)["money"]);
    return sent;
}

// The backend has confirmed this balance, and the phone holds it.
void BackendHas(float money) {
    // Whether a balance is unconfirmed is decided by comparing these two values, so setting both
    // alike gives a test a settled start.
    DataManager::setCurrentMoney(money);
    zp::PlayerPrefs::SetFloat(HttpWithdrawal::KEY_MONEY_CONFIRMED, money);
}

// Answers the nth (1, 2, ...) balance upload; `slow` ones are held for 300 ms first, so that
// the game can credit again while they are on their way.
struct UploadScript {
    struct Step {
        bool ok;
        bool slow;
    };
    // The steps are filled in before the answer function is set, because the server's threads read
    // them without a lock and nothing changes them afterwards. The count alone goes on changing
    // and is atomic.
    explicit UploadScript(FakeBackend& backend, std::vector<Step> steps) : state(std::make_shared<State>()) {
        state->steps = std::move(steps);
        backend.Answer("en/update/userinfo", [s = state](const SeenRequest&) {
            // Counted before the sleep, so Count() == 1 means that the first upload has arrived
            // but may still be held. The tests make their second credit in that gap. Uploads
            // beyond the listed steps succeed at once.
            const std::size_t n = s->count++;
            const Step step = n < s->steps.size() ? s->steps[n] : Step{true, false};
            if (step.slow) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return step.ok ? FakeAnswer{} : FakeAnswer{503, "", true};
        });
    }
    int Count() const { return state->count; }
    struct State {
        std::atomic<int> count{0};
        std::vector<Step> steps;
    };
    std::shared_ptr<State> state;
};

TEST_F(HttpWithdrawalTest, AFailedBalanceUploadIsSentAgainLaterWithTheNewestBalance) {
    EXPECT_EQ(HttpWithdrawal::MoneyRetryDelay(1), std::chrono::milliseconds(1000));
    EXPECT_EQ(HttpWithdrawal::MoneyRetryDelay(2), std::chrono::milliseconds(2000));
    // The delay doubles from one second: the sixth is 1000 * 2^5 = 32000 ms, and the seventh would
    // be 64000 but is capped at 60000. The fortieth shows that a long run of failures stays at the
    // cap.
    EXPECT_EQ(HttpWithdrawal::MoneyRetryDelay(6), std::chrono::milliseconds(32000));
    EXPECT_EQ(HttpWithdrawal::MoneyRetryDelay(7), std::chrono::milliseconds(60000));
    EXPECT_EQ(HttpWithdrawal::MoneyRetryDelay(40), std::chrono::milliseconds(60000));

    // The first upload is held and then fails, the second fails at once, and the third, which has
    // no step of its own, succeeds.
    UploadScript script(backend, {{false, true}, {false, false}});
    BackendHas(1.0f);
    HttpWithdrawal& client = Client();
    EXPECT_FALSE(HttpWithdrawal::MoneyUnconfirmed());
    DataManager::addMoney(0.5f);
    EXPECT_TRUE(HttpWithdrawal::MoneyUnconfirmed()) << "the credit alone makes it so";
    // From here the upload of 1.5 is held by the backend for 300 ms, so the credit below falls
    // into the time it is on its way.
    ASSERT_TRUE(RunUntil([&] { return script.Count() == 1; }));
    // A second credit while the first upload is on its way waits for it.
    DataManager::addMoney(0.25f);
    ASSERT_TRUE(RunUntil([&] { return client.MoneyUploadWaitsForRetry(); }));
    EXPECT_EQ(script.Count(), 1) << "one upload on its way at a time";

    // Frames run at 1/60 s: the retry waits a second, the next one two.
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return script.Count() == 2;
    }));
    EXPECT_GE(frames, 55);
    ASSERT_TRUE(RunUntil([&] { return client.MoneyUploadWaitsForRetry(); }));
    EXPECT_TRUE(HttpWithdrawal::MoneyUnconfirmed());
    frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return script.Count() == 3;
    }));
    // The second delay is two seconds or 120 frames; the bound leaves the same five frames of room
    // as the first one.
    EXPECT_GE(frames, 115);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(HttpWithdrawal::MoneyUnconfirmed()) << "the backend took the latest balance";
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat(HttpWithdrawal::KEY_MONEY_CONFIRMED), 1.75f);
    EXPECT_FALSE(client.MoneyUploadWaitsForRetry());
    // 1.5 is the balance after the first credit; both retries carry the newest balance of 1.75 and
    // not the amount that had failed. These numbers are exact in binary, so they can be compared
    // without a tolerance.
    EXPECT_EQ(UploadedMoney(backend), (std::vector<double>{1.5, 1.75, 1.75}));
    for (int i = 0; i < 200; ++i) runtime.RunFrame();
    EXPECT_EQ(script.Count(), 3) << "nothing more once confirmed";
}

// Only the answer to the upload of the latest balance confirms: the older one's success sends
// the newest at once, and when that fails the balance stays unconfirmed.
TEST_F(HttpWithdrawalTest, TheAnswerToAnOlderBalanceDoesNotConfirm) {
    UploadScript script(backend, {{true, true}, {false, false}});
    BackendHas(1.0f);
    HttpWithdrawal& client = Client();
    DataManager::addMoney(0.5f);
    ASSERT_TRUE(RunUntil([&] { return script.Count() == 1; }));
    DataManager::addMoney(0.25f);
    // Two uploads lie behind this state: 1.5 was taken, its answer sent 1.75 at once, and that one
    // was refused. The waiting therefore belongs to the newer balance.
    ASSERT_TRUE(RunUntil([&] { return client.MoneyUploadWaitsForRetry(); }));
    EXPECT_TRUE(HttpWithdrawal::MoneyUnconfirmed());
    EXPECT_EQ(UploadedMoney(backend), (std::vector<double>{1.5, 1.75}));
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat(HttpWithdrawal::KEY_MONEY_CONFIRMED), 1.5f)
        << "the backend took the older balance, not the latest";

    ASSERT_TRUE(RunUntil([&] { return script.Count() == 3; }));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(HttpWithdrawal::MoneyUnconfirmed());
    EXPECT_EQ(UploadedMoney(backend), (std::vector<double>{1.5, 1.75, 1.75}));
}

// A restart: the stored confirmed balance tells whether the local one holds money the backend
// has not taken. While it does, a login answer never lowers the balance and the upload follows
// the login; once confirmed, the backend's balance is the truth (a withdrawal lowered it there).
TEST_F(HttpWithdrawalTest, ALoginAnswerKeepsAnUnconfirmedBalanceAndSetsAConfirmedOne) {
    zp::Node* board = runtime.CreateNode("Config");
    Config* config = board->AddComponent<Config>();
    struct Case {
        const char* what;
        std::optional<float> confirmed;  // stored before the start; none on a new phone
        float local;
        const char* backendMoney;
        float kept;
        bool newPlayer;
    };
    // With 1.0 confirmed and 2.5 on the phone, an answer of 1 keeps 2.5; an answer of 3 against
    // 1.0 raises it to 3. With 2.5 confirmed, an answer of 1 is taken as it is. The third and the
    // last case both get 0 from the backend, but only the last marks a new player, as the third
    // still holds 0.5 never uploaded.
    const Case cases[] = {
        {"lower answer, unconfirmed", 1.0f, 2.5f, "1", 2.5f, false},
        {"higher answer, unconfirmed", 0.5f, 1.0f, "3", 3.0f, false},
        {"a first credit never uploaded", std::nullopt, 0.5f, "0", 0.5f, false},
        {"lower answer, confirmed", 2.5f, 2.5f, "1", 1.0f, false},
        {"no money there, confirmed", 0.5f, 0.5f, "0", 0.0f, true},
    };
    zp::Node* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (previous) runtime.Destroy(previous);
        runtime.RunFrame();
        config->newpeople = false;
        // Removed first, so that the case without a confirmed balance does not inherit the one of
        // the case before.
        zp::PlayerPrefs::DeleteKey(HttpWithdrawal::KEY_MONEY_CONFIRMED);
        if (c.confirmed) zp::PlayerPrefs::SetFloat(HttpWithdrawal::KEY_MONEY_CONFIRMED, *c.confirmed);
        DataManager::setCurrentMoney(c.local);
        const bool unconfirmed = HttpWithdrawal::MoneyUnconfirmed();
        // An empty optional differs from every number, so a balance with no confirmed value beside
        // it is expected to count as unconfirmed.
        EXPECT_EQ(unconfirmed, c.confirmed != c.local);
        backend.AnswerData("en/user/login", std::string(R"({"ID":41,"money":)") + c.backendMoney + "}");
        // The backend keeps its records through all the cases, so uploads are counted from this
        // point.
        const std::size_t before = backend.Count("en/update/userinfo");
        HttpWithdrawal& client = Client();
        previous = client.GetNode();
        // Half a second of frames in which an unconfirmed balance left from an earlier run could
        // be uploaded too early; it has to wait for the login's answer, which may raise it.
        for (int i = 0; i < 30; ++i) runtime.RunFrame();
        EXPECT_EQ(backend.Count("en/update/userinfo"), before) << "nothing is uploaded before the login";

        client.Login(nullptr, 0, std::nullopt, std::nullopt);
        ASSERT_TRUE(Settle());
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), c.kept);
        EXPECT_EQ(config->newpeople, c.newPlayer);
        const std::vector<double> sent = UploadedMoney(backend);
        if (unconfirmed) {
            ASSERT_EQ(sent.size(), before + 1) << "the upload follows the login";
            // What follows the login is the balance after the comparison, so in the case with the
            // higher answer 3.0 is sent and not the 1.0 held before.
            EXPECT_FLOAT_EQ(static_cast<float>(sent.back()), c.kept);
        } else {
            EXPECT_EQ(sent.size(), before);
        }
        EXPECT_FALSE(HttpWithdrawal::MoneyUnconfirmed());
        EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat(HttpWithdrawal::KEY_MONEY_CONFIRMED), c.kept);
    }
}

// The login's answer may be older than a credit made while it was on its way, even when that
// credit's upload was confirmed first.
TEST_F(HttpWithdrawalTest, ACreditWhileTheLoginIsOnItsWayIsNotUndoneByItsAnswer) {
    backend.Answer("en/user/login", [](const SeenRequest&) {
        // Holds the login's answer long enough for the credit below, and perhaps its upload, to be
        // finished first. The answer still names the balance from before the credit.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return FakeAnswer{200, R"({"message":"ok","code":0,"data":{"ID":41,"money":1}})"};
    });
    BackendHas(1.0f);
    HttpWithdrawal& client = Client();
    bool loggedIn = false;
    client.Login([&](std::int32_t) { loggedIn = true; }, 0, std::nullopt, std::nullopt);
    runtime.RunFrame();
    // Once the upload of 1.5 is confirmed, the phone looks settled when the login's answer of 1
    // arrives. Going by the confirmed state alone would then set the balance back to 1 and lose
    // the credit.
    DataManager::addMoney(0.5f);
    ASSERT_TRUE(RunUntil([&] { return loggedIn; }));
    ASSERT_TRUE(Settle());
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.5f);
    EXPECT_FALSE(HttpWithdrawal::MoneyUnconfirmed());
    const std::vector<double> sent = UploadedMoney(backend);
    ASSERT_FALSE(sent.empty());
    // How many uploads there are depends on which answer comes first, so the test pins the last
    // one: the backend must end with 1.5.
    EXPECT_EQ(sent.back(), 1.5);
}

} // namespace

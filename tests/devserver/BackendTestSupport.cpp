/*
 * Gives backend tests a server whose clock they move by hand, and a client that encrypts requests
 * and unpacks replies. Post encrypts its record and sends it through m_http, then Decode turns the
 * reply into an Answer, whose accessors return fallback values when no envelope was read.
 * StartServer has to come before Client(), which takes its port from m_server. The options go to
 * the server's constructor, so tests set them before starting it.
 */
#include "tests/devserver/BackendTestSupport.h"

#include "platform/core/Log.h"
#include "platform/net/Crypto.h"

#include <ctime>

namespace zp::test {

namespace json = zp::json;
using zp::net::Crypto;

std::int64_t LocalNoon() {
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 4;  // May
    day.tm_mday = 15;
    day.tm_hour = 12;
    // With -1, mktime works out daylight saving for that date; a fixed 0 would land an hour off
    // noon in zones that are on summer time in May.
    day.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&day));
}

std::string Encrypt(const std::string& plain, const std::string& key) {
    auto cipher = Crypto::AesCbcEncrypt(plain, key, kTestIv);
    // EXPECT marks the test failed but does not stop it, so after a failed encryption the function
    // still returns, encoding an empty string.
    EXPECT_TRUE(cipher.Ok()) << cipher.error;
    return Crypto::Base64Encode(cipher.ValueOr(""));
}

std::optional<std::string> Decrypt(const std::string& base64, const std::string& key) {
    auto cipher = Crypto::Base64Decode(base64);
    if (!cipher) return std::nullopt;
    auto plain = Crypto::AesCbcDecrypt(*cipher, key, kTestIv);
    if (!plain) return std::nullopt;
    return *plain;
}

std::string EscapeForUrl(const std::string& text) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    // Reading the bytes as unsigned keeps both table indexes within 0 to 15: '+' is 0x2b, so c >>
    // 4 gives 2 and c & 15 gives 11, which makes %2b.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int Answer::Code() const {
    if (!envelope || !envelope->contains("code")) return -1;
    return (*envelope)["code"].get<int>();
}

// The reference points into this Answer's envelope, or to a shared null when there is no data, so
// copy the value if it must outlive the Answer.
const json::Json& Answer::Data() const {
    static const json::Json kNull;
    if (!envelope || !envelope->contains("data")) return kNull;
    return (*envelope)["data"];
}

std::string Answer::Message() const {
    if (!envelope || !envelope->contains("message")) return {};
    return (*envelope)["message"].get<std::string>();
}

BackendClient::BackendClient(const std::string& host, int port, int appId) : m_http(host, port), m_appId(appId) {
    m_http.set_keep_alive(true);
    m_http.set_tcp_nodelay(true);
    m_http.set_connection_timeout(10);
    m_http.set_read_timeout(30);
}

httplib::Headers BackendClient::Headers() const {
    return {{"lang", "cn"},
            {"iv", m_iv},
            {"Pkg-Name", "com.quillon.zephyra"},
            {"app_id", std::to_string(m_appId)},
            {"test_test", "test_val"}};
}

// Stops at the first step that fails and keeps what is known so far: status 0 without a reply,
// status and body for anything but 200, no envelope when decryption or parsing fails. Decryption
// uses kTestIv, so SetIv changes the header sent, not the cipher.
Answer BackendClient::Decode(const httplib::Result& result) const {
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = result->body;
    if (answer.status != 200) return answer;
    std::optional<std::string> plain = Decrypt(result->body);
    if (!plain) return answer;
    json::Json parsed;
    if (json::ParseJsonText(*plain, parsed)) answer.envelope = std::move(parsed);
    return answer;
}

Answer BackendClient::Post(const std::string& path, const std::string& recordJson) {
    return PostRaw(path, Encrypt(recordJson));
}

Answer BackendClient::PostRaw(const std::string& path, const std::string& body) {
    return Decode(m_http.Post(path.c_str(), Headers(), body, "application/json;charset=utf-8"));
}

Answer BackendClient::Config(const std::string& key, const std::string& appVer, std::optional<int> queryAppId) {
    // queryAppId replaces the app id in the encrypted query alone; the header keeps m_appId, so a
    // test can make the two differ.
    const std::string query =
        "key=" + key + "&app_ver=" + appVer + "&app_id=" + std::to_string(queryAppId.value_or(m_appId));
    httplib::Request request;
    request.method = "GET";
    request.path = "/en/user/config?en=" + EscapeForUrl(Encrypt(query));
    request.headers = Headers();
    request.body = "{}";
    request.set_header("Content-Type", "application/json;charset=utf-8");
    return Decode(m_http.send(request));
}

Answer BackendClient::Servertime() {
    // Like the game's client: a GET that carries "{}" in clear.
    httplib::Request request;
    request.method = "GET";
    request.path = "/en/get/servertime";
    request.headers = Headers();
    request.body = "{}";
    request.set_header("Content-Type", "application/json;charset=utf-8");
    return Decode(m_http.send(request));
}

httplib::Result BackendClient::Get(const std::string& pathAndQuery) { return m_http.Get(pathAndQuery.c_str()); }

json::Json BackendClient::Login(const std::string& deviceId) {
    json::Json record = {{"user_id", 0},      {"app_id", m_appId},  {"platform", 0},  {"token", ""},
                         {"openid", ""},      {"device_id", deviceId}, {"name", ""},  {"avatar_url", ""},
                         {"country", "cn"},   {"adid", ""},         {"app_version", "19"}};
    Answer answer = Post("/en/user/login", json::WriteJsonText(record));
    EXPECT_EQ(answer.Code(), 0) << answer.status << " " << answer.Message();
    return answer.Data();
}

Answer BackendClient::SetMoney(int userId, double money, int rvCount) {
    json::Json record = {{"user_id", userId}, {"app_id", m_appId}, {"app_version", "19"}, {"coin", 0},
                         {"money", money},    {"rv_count", rvCount}, {"name", ""}};
    return Post("/en/update/userinfo", json::WriteJsonText(record));
}

BackendTest::BackendTest() : m_now(std::make_shared<std::atomic<std::int64_t>>(LocalNoon())) {
    m_options.payloadKey = kTestKey;
    m_options.iv = kTestIv;
    m_options.appIds = {kAppId, kTestAppId};
    m_options.wxAppId = kWxAppId;
    m_options.wxAppSecret = kWxSecret;
    m_options.threads = 2;
    // The lambda holds its own share of the counter, so the clock works wherever the options are
    // copied, and server threads can read the atomic while a test calls Advance().
    auto now = m_now;
    m_options.clock = [now] { return now->load(); };
    // Refusals are logged on purpose; keep the test output to the failures.
    Log::SetConsoleLevel(LogLevel::Error);
}

BackendTest::~BackendTest() {
    m_client.reset();
    m_server.reset();
    Log::SetConsoleLevel(LogLevel::Log);
}

zp::devserver::BackendServer& BackendTest::StartServer() {
    // A cached client is bound to the previous server's port, so it is dropped here and Client()
    // makes a new one on demand.
    m_client.reset();
    m_server = std::make_unique<zp::devserver::BackendServer>(m_options);
    std::string error;
    EXPECT_TRUE(m_server->Start(&error)) << error;
    return *m_server;
}

BackendClient& BackendTest::Client() {
    if (!m_client) m_client = std::make_unique<BackendClient>("127.0.0.1", m_server->Port());
    return *m_client;
}

void BackendTest::StopServer() {
    m_client.reset();
    if (m_server) m_server->Stop();
}

} // namespace zp::test

// A backend on a free loopback port with an injected clock and a temporary folder, and a
// client that speaks the game's wire format to it (headers, AES-CBC with Base64, the
// envelope), written here from the wire rules rather than taken from the game.
#pragma once

#include "devserver/BackendServer.h"
#include "platform/json/JsonText.h"
#include "tests/store/TempFolder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zp::test {

inline constexpr const char* kTestKey = "0f1e2d3c4b5a6978";  // throwaway test values
inline constexpr const char* kTestIv = "3141592653589793";
inline constexpr int kAppId = 18;
inline constexpr int kTestAppId = 22;
inline constexpr const char* kWxAppId = "wx00112233445566aa";
inline constexpr const char* kWxSecret = "00112233445566778899aabbccddeeff";

// Local noon of a fixed day, so that a minute later is the same date in every time zone.
std::int64_t LocalNoon();

std::string Encrypt(const std::string& plain, const std::string& key = kTestKey);
std::optional<std::string> Decrypt(const std::string& base64, const std::string& key = kTestKey);
// The client's escape of Base64 for a URL: "+", "/", "=" as %2b, %2f, %3d.
std::string EscapeForUrl(const std::string& text);

struct Answer {
    int status = 0;  // 0: no answer at all
    std::string body;
    std::optional<zp::json::Json> envelope;  // set when the body decrypted to JSON

    int Code() const;
    const zp::json::Json& Data() const;
    std::string Message() const;
};

class BackendClient {
public:
    BackendClient(const std::string& host, int port, int appId = kAppId);

    // POST of the record text, encrypted, with the game's headers.
    Answer Post(const std::string& path, const std::string& recordJson);
    // POST of a body as it stands.
    Answer PostRaw(const std::string& path, const std::string& body);
    // The keyed GET of "en/user/config".
    Answer Config(const std::string& key, const std::string& appVer = "19", std::optional<int> queryAppId = {});
    Answer Servertime();
    // Plain requests to the other services.
    httplib::Result Get(const std::string& pathAndQuery);

    void SetAppId(int appId) { m_appId = appId; }
    void SetIv(std::string iv) { m_iv = std::move(iv); }
    httplib::Client& Http() { return m_http; }

    // A guest login; the answer's LoginModel.
    zp::json::Json Login(const std::string& deviceId);
    // Sets the balance (and video count) through "en/update/userinfo".
    Answer SetMoney(int userId, double money, int rvCount = 0);

    Answer Decode(const httplib::Result& result) const;

private:
    httplib::Headers Headers() const;

    httplib::Client m_http;
    int m_appId;
    std::string m_iv = kTestIv;
};

// The options every test starts from: test keys, app ids 18 and 22, the WeChat app, the
// injected clock.
class BackendTest : public ::testing::Test {
protected:
    BackendTest();
    ~BackendTest() override;

    zp::devserver::BackendOptions& Options() { return m_options; }
    // Starts a server with the current options; the test fails when it does not start.
    zp::devserver::BackendServer& StartServer();
    zp::devserver::BackendServer& Server() { return *m_server; }
    BackendClient& Client();
    void StopServer();

    std::int64_t Now() const { return *m_now; }
    void Advance(std::int64_t seconds) { *m_now += seconds; }

    TempFolder m_folder;

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_now;
    zp::devserver::BackendOptions m_options;
    std::unique_ptr<zp::devserver::BackendServer> m_server;
    std::unique_ptr<BackendClient> m_client;  // destroyed first: its connection ends before the server
};

} // namespace zp::test

// The backend under the game's own HTTP client (libcurl, several connections, GETs that
// carry "{}"), the way the start-up sequence hits it: a burst of requests at once.
#include "tests/devserver/BackendTestSupport.h"

#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using zp::net::HttpRequest;
using zp::net::HttpResponse;

// Sends requests through the game's HttpClient to the server of the base fixture. Request sets the
// headers, Keyed and Post build the encrypted query or body on top of it, and RunAll sends a batch
// and reduces each reply to one number.
class GameTransportTest : public BackendTest {
protected:
    HttpRequest Request(zp::net::HttpMethod method, const std::string& path, std::string body) {
        HttpRequest request;
        request.method = method;
        // Paths here carry no leading slash, unlike those BackendClient sends; they are appended
        // straight to BaseUrl().
        request.url = Server().BaseUrl() + path;
        request.body = std::move(body);
        request.Header("lang", "cn")
            .Header("iv", kTestIv)
            .Header("Pkg-Name", "com.quillon.zephyra")
            .Header("Content-Type", "application/json;charset=utf-8")
            .Header("app_id", std::to_string(kAppId))
            .Header("test_test", "test_val");
        return request;
    }
    HttpRequest Keyed(const std::string& key) {
        const std::string query = "key=" + key + "&app_ver=19&app_id=" + std::to_string(kAppId);
        return Request(zp::net::HttpMethod::Get, "en/user/config?en=" + EscapeForUrl(Encrypt(query)), "{}");
    }
    HttpRequest Post(const std::string& path, const json::Json& record) {
        return Request(zp::net::HttpMethod::Post, path, Encrypt(json::WriteJsonText(record)));
    }

    // Sends them all at once and waits for every answer; each answer's envelope code.
    std::vector<int> RunAll(std::vector<HttpRequest> requests) {
        // A -2 stays where no callback ran, -1 marks a failed request or an unreadable body, and
        // other values are the envelope's own code. The vector has its full size before the first
        // Start, so callbacks write by index and the results keep request order, whatever order
        // the replies arrive in.
        std::vector<int> codes(requests.size(), -2);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            m_client.Start(std::move(requests[i]), [&codes, i](HttpResponse response) {
                if (!response.Succeeded()) {
                    codes[i] = -1;
                    return;
                }
                std::optional<std::string> plain = Decrypt(response.body);
                json::Json envelope;
                codes[i] = plain && json::ParseJsonText(*plain, envelope) ? envelope["code"].get<int>() : -1;
            });
        }
        // One limit of 30 seconds covers the whole batch; the waits are cut into 50 ms slices so
        // that it is checked between them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_client.PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            m_client.WaitForActivity(std::chrono::milliseconds(50));
            m_client.Poll();
        }
        EXPECT_EQ(m_client.PendingCount(), 0u);
        return codes;
    }

    // Hides the base fixture's private m_client, the BackendClient that Client() still uses. As a
    // member of the derived class it is destroyed before the base destructor takes the server
    // down.
    zp::net::HttpClient m_client;
};

TEST_F(GameTransportTest, TheStartUpBurstIsAnsweredOverReusedConnections) {
    StartServer();
    const std::vector<int> first = RunAll({Request(zp::net::HttpMethod::Get, "en/get/servertime", "{}")});
    ASSERT_EQ(first, std::vector<int>{0});
    // The login goes through the base fixture's own client; the records below need the ID it
    // returns.
    const int id = Client().Login("device-a")["ID"].get<int>();
    const json::Json user = {{"user_id", id}, {"app_id", kAppId}};
    const json::Json days = {{"code", 0}, {"user_id", id}, {"level", 0}, {"app_id", kAppId}, {"days", 0}};
    const json::Json history = {{"user_id", id}, {"app_id", kAppId}, {"wd_type", 1}, {"page", 0},
                                {"page_size", 0}, {"GetUserWithdrawResp", json::Json::array()}};
    const json::Json ip = {{"user_id", id}, {"app_id", kAppId}, {"user_ip", "127.0.0.1"}};

    // Twice, so that the second round goes over the connections the first left open.
    for (int round = 0; round < 2; ++round) {
        const std::vector<int> codes =
            RunAll({Keyed("config"), Post("en/get/ipinfo", ip), Post("en/get/userwithdraw", history),
                    Post("en/get/useractivity", user), Post("en/set/useractivity", days), Keyed("daytask"),
                    Keyed("tixian_config"), Request(zp::net::HttpMethod::Get, "en/get/servertime", "{}")});
        // Eight requests, eight zeros: the count has to follow the list above when a request is
        // added or removed.
        EXPECT_EQ(codes, std::vector<int>(8, 0)) << "round " << round;
    }
}

}  // namespace
}  // namespace zp::test

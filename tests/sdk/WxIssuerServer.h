// A tiny WeChat stand-in on loopback for the desktop's WeChat app: it answers the issuing
// path "sns/desktop/authorize?appid=APPID&user=KEY" with a fresh code bound to the app id it
// was made for, or as a test tells it to (an errcode, a server error, silence for a while),
// and keeps every request it got.
#pragma once

#include "tests/net/LoopbackServers.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zp::test {

class WxIssuerServer {
public:
    enum class Mode { Issue, ErrCode, ServerError, NotJson };

    struct Request {
        std::string target;  // path and query as sent
        std::string appid, user;
        bool hasSecret = false;  // any parameter named like a secret
    };

    explicit WxIssuerServer(std::string appId) : m_appId(std::move(appId)) {
        m_server.Routes().Get("/sns/desktop/authorize", [this](const httplib::Request& req, httplib::Response& res) {
            Request seen;
            seen.target = req.target;
            seen.appid = req.get_param_value("appid");
            seen.user = req.get_param_value("user");
            seen.hasSecret = req.has_param("secret") || req.target.find("secret") != std::string::npos;
            Mode mode;
            std::chrono::milliseconds delay{};
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(seen);
                mode = m_mode;
                delay = m_delay;
            }
            if (delay.count() > 0) std::this_thread::sleep_for(delay);
            switch (mode) {
            case Mode::Issue:
                if (seen.appid != m_appId || seen.user.empty()) {
                    res.set_content(R"({"errcode":40013,"errmsg":"invalid appid"})", "application/json");
                } else {
                    res.set_content(R"({"code":")" + NextCode() + R"(","expires_in":300})", "application/json");
                }
                break;
            case Mode::ErrCode:
                res.set_content("{\"errcode\":40029,\"errmsg\":\"invalid code\\nforged line\"}", "application/json");
                break;
            case Mode::ServerError:
                res.status = 500;
                res.set_content("oops", "text/plain");
                break;
            case Mode::NotJson:
                res.set_content("<html>hello</html>", "text/html");
                break;
            }
        });
        m_server.Start();
    }

    // The API address the game is given ("http://127.0.0.1:<port>/").
    std::string ApiUrl() const { return m_server.Url("/"); }
    void SetMode(Mode mode) {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
    }
    void SetDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::vector<std::string> Issued() const {
        std::lock_guard lock(m_mutex);
        return m_issued;
    }

private:
    std::string NextCode() {
        std::lock_guard lock(m_mutex);
        char code[33];
        std::snprintf(code, sizeof code, "c0de%028zx", m_issued.size() + 0x5eedu);
        m_issued.emplace_back(code);
        return code;
    }

    std::string m_appId;
    mutable std::mutex m_mutex;
    Mode m_mode = Mode::Issue;
    std::chrono::milliseconds m_delay{};
    std::vector<Request> m_requests;
    std::vector<std::string> m_issued;
    LoopbackServer m_server;  // last: it stops (and its handlers end) before the rest goes
};

} // namespace zp::test

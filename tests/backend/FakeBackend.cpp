/*
 * Runs an HTTP server inside the test process that speaks the backend's encrypted protocol, with a
 * scripted start-up sequence on top. Handle receives each request, decrypts and records it, looks
 * up the answer by path and encrypts the reply unless it is marked raw. Recorded requests and
 * registered answers are shared between the server's threads and the test, so both are used under
 * one mutex. StartUpScript registers handlers that count requests by kind and let a twist replace
 * the healthy answer.
 */
#include "tests/backend/FakeBackend.h"

#include "platform/net/Crypto.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace backend_test {

using zp::net::Crypto;

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Header names are compared without regard to case, as HTTP requires. The first match wins, and
// nullopt separates an absent header from an empty one.
std::optional<std::string> SeenRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (Lower(key) == Lower(name)) return value;
    }
    return std::nullopt;
}

// The routes are registered before Start, so no request can arrive without a handler. They capture
// this, so the object must stay at its address while the server runs.
FakeBackend::FakeBackend(std::string key, std::string iv) : m_key(std::move(key)), m_iv(std::move(iv)) {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    m_server.Routes().Get(".*", handle);
    m_server.Routes().Post(".*", handle);
    // One request per connection, so that stopping never waits for an idle client.
    m_server.Routes().set_keep_alive_max_count(1);
    m_server.Start();
}

void FakeBackend::Answer(const std::string& path, FakeAnswer answer) {
    Answer(path, [answer](const SeenRequest&) { return answer; });
}

void FakeBackend::Answer(const std::string& path, std::function<FakeAnswer(const SeenRequest&)> answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
}

void FakeBackend::AnswerData(const std::string& path, const std::string& dataJson, int code) {
    FakeAnswer answer;
    // The data is inserted as it stands, so it must be valid JSON itself: {} with code 0 gives
    // {"message":"ok","code":0,"data":{}}.
    answer.envelope = R"({"message":"ok","code":)" + std::to_string(code) + R"(,"data":)" + dataJson + "}";
    Answer(path, answer);
}

std::string FakeBackend::BaseUrl() const { return m_server.Url("/"); }

std::vector<SeenRequest> FakeBackend::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<SeenRequest> FakeBackend::Requests(const std::string& path) const {
    std::vector<SeenRequest> matching;
    // Loops over the copy made by the other overload, so the lock is already released and moving
    // elements out leaves the record intact.
    for (SeenRequest& request : Requests()) {
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

void FakeBackend::Handle(const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.method = req.method;
    // Paths are stored without the leading slash, as in the registered answers: /en/user/login
    // becomes en/user/login, and / becomes empty.
    seen.path = req.path.size() > 1 ? req.path.substr(1) : "";
    for (const auto& [name, value] : req.headers) {
        // httplib adds these entries to the header map itself; the client did not send them.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        seen.headers.emplace_back(name, value);
    }
    // A declared but empty body still counts as sent; without a length and without content the
    // field stays unset.
    if (req.has_header("Content-Length") || !req.body.empty()) seen.body = req.body;
    if (req.method == "POST") {
        zp::net::CryptoResult raw = Crypto::Base64Decode(req.body);
        // A failed Base64 decode is passed on as the result, so the marker below covers both kinds
        // of failure.
        zp::net::CryptoResult plain = raw ? Crypto::AesCbcDecrypt(*raw, m_key, m_iv) : raw;
        seen.plainBody = plain.ValueOr("<undecryptable>");
    } else {
        seen.plainBody = req.body;
    }
    if (req.has_param("en")) {
        // httplib has unescaped the query already; the client's own escape is checked apart.
        zp::net::CryptoResult raw = Crypto::Base64Decode(req.get_param_value("en"));
        zp::net::CryptoResult plain = raw ? Crypto::AesCbcDecrypt(*raw, m_key, m_iv) : raw;
        seen.query = plain.ValueOr("<undecryptable>");
    } else if (const auto mark = req.target.find('?'); mark != std::string::npos) {
        seen.query = req.target.substr(mark + 1);  // as sent, escapes and all
    }

    // Copied out under the lock but called after its release, so an answer function may call
    // Requests or Answer without a deadlock. The request is recorded first and is already visible
    // to that function.
    std::function<FakeAnswer(const SeenRequest&)> answerFor;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(seen);
        if (auto it = m_answers.find(seen.path); it != m_answers.end()) answerFor = it->second;
    }
    FakeAnswer answer = answerFor ? answerFor(seen) : FakeAnswer{};
    res.status = answer.status;
    if (answer.raw) {
        res.set_content(answer.envelope, "text/plain");
        return;
    }
    zp::net::CryptoResult encrypted = Crypto::AesCbcEncrypt(answer.envelope, m_key, m_iv);
    res.set_content(Crypto::Base64Encode(encrypted.ValueOr("")), "text/plain");
}

std::string KindOf(const SeenRequest& seen) {
    if (seen.path == "en/user/config") {
        for (const char* key : {"config", "daytask", "tixian_config"}) {
            // The match needs the key parameter first and another one after it: key=daytask&x=1
            // gives daytask, while key=daytask alone counts as other config.
            if (seen.query.rfind(std::string("key=") + key + "&", 0) == 0) return key;
        }
        return "other config";
    }
    return seen.path;
}

StartUpScript::StartUpScript(FakeBackend& backend, Twist twist) : m_state(std::make_shared<State>()) {
    m_state->twist = std::move(twist);
    for (const char* path : {"en/get/servertime", "en/user/login", "en/user/config", "en/get/userwithdraw",
                             "en/get/useractivity", "en/set/useractivity", "en/get/ipinfo", "en/user/data",
                             "en/get/userdata", "ip"}) {
        // The handlers stay in the backend and may outlive the script. A weak pointer does not
        // keep the state alive, and once it is gone they give healthy answers.
        std::weak_ptr<State> weak = m_state;
        backend.Answer(path, [weak](const SeenRequest& seen) {
            const std::string kind = KindOf(seen);
            auto state = weak.lock();
            if (!state) return Healthy(kind);
            int nth = 0;
            Twist scripted;
            {
                std::lock_guard lock(state->mutex);
                nth = ++state->counts[kind];
                // The twist is copied so that it runs without the lock and may call Count. The
                // number it receives starts at 1 for each kind.
                scripted = state->twist;
            }
            if (scripted) {
                if (std::optional<FakeAnswer> answer = scripted(kind, nth)) return *answer;
            }
            return Healthy(kind);
        });
    }
}

int StartUpScript::Count(const std::string& kind) const {
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->counts.find(kind);
    return it == m_state->counts.end() ? 0 : it->second;
}

FakeAnswer StartUpScript::Healthy(const std::string& kind) {
    auto data = [](const std::string& json) {
        return FakeAnswer{200, R"({"message":"ok","code":0,"data":)" + json + "}", false};
    };
    if (kind == "en/get/servertime") return data(R"({"servertime":1766448000})");
    if (kind == "en/user/login") return data(R"({"ID":5,"money":0.5,"device_id":"d","invite_code":"c"})");
    if (kind == "config") {
        const std::string inner = R"({"key":"config","value":"","data":{"lvmax":7}})";
        // The value is JSON wrapped in a string, so dump adds the quotes and escapes the inner
        // ones.
        return data(R"({"key":"config","value":)" + nlohmann::json(inner).dump() + "}");
    }
    if (kind == "daytask") return data(R"({"value":"{\"newBieTasks\":[]}"})");
    if (kind == "tixian_config") {
        const std::string table = R"({"key":"tixian_config","data":{"tixian":[{"money":0.3},{"money":100}]}})";
        return data(R"({"key":"tixian_config","value":)" + nlohmann::json(table).dump() + "}");
    }
    if (kind == "en/get/userwithdraw") return data(R"({"GetUserWithdrawResp":[]})");
    if (kind == "en/get/useractivity" || kind == "en/set/useractivity") return data(R"({"days":2})");
    if (kind == "en/get/ipinfo") return data(R"({"Region":"Guangdong"})");
    if (kind == "ip") return FakeAnswer{200, "127.0.0.1", true};
    // Kinds without an entry above, such as en/user/data or other config, succeed with an empty
    // object.
    return data("{}");
}

} // namespace backend_test

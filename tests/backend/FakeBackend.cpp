#include "tests/backend/FakeBackend.h"

#include "platform/net/Crypto.h"

#include <cctype>

namespace backend_test {

using zp::net::Crypto;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::optional<std::string> SeenRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (Lower(key) == Lower(name)) return value;
    }
    return std::nullopt;
}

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
    for (SeenRequest& request : Requests()) {
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

void FakeBackend::Handle(const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.method = req.method;
    seen.path = req.path.size() > 1 ? req.path.substr(1) : "";
    for (const auto& [name, value] : req.headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        seen.headers.emplace_back(name, value);
    }
    if (req.has_header("Content-Length") || !req.body.empty()) seen.body = req.body;
    if (req.method == "POST") {
        zp::net::CryptoResult raw = Crypto::Base64Decode(req.body);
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
    }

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

} // namespace backend_test

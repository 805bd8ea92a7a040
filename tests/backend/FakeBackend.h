// A scripted backend on 127.0.0.1 for the client's tests: it records every request as the
// client sent it (decrypting POST bodies and keyed queries with the test key) and answers
// each path with the envelope a test set, encrypted like the real backend's answers.
//
// Requests are handled, and answer functions called, on the server's own threads, from the
// moment it is made until it is destroyed: destroying it first stops the server and waits for
// the requests being handled, and only then lets its records and answers go. An answer
// function may run after the test body has returned (the client's requests are still on
// their way then), so what it uses must live as long as the backend: capture by value or
// share it, never a local of the test by reference.
#pragma once

#include "tests/net/LoopbackServers.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backend_test {

struct SeenRequest {
    std::string method;
    std::string path;            // without the leading "/" and without the query
    std::string query;           // the decrypted keyed query, or the raw query text
    std::optional<std::string> body;  // as sent
    std::string plainBody;       // POST: the decrypted body; GET: the body as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> Header(const std::string& name) const;
};

struct FakeAnswer {
    int status = 200;
    // The envelope as JSON text, encrypted before sending unless `raw` is set.
    std::string envelope = R"({"message":"ok","code":0,"data":{}})";
    bool raw = false;
};

class FakeBackend {
public:
    FakeBackend(std::string key, std::string iv);

    // Answers for a path ("en/user/login"); the last one set is used for every request, or
    // a function of the request.
    void Answer(const std::string& path, FakeAnswer answer);
    void Answer(const std::string& path, std::function<FakeAnswer(const SeenRequest&)> answer);
    // Shorthand: a success envelope with this data JSON.
    void AnswerData(const std::string& path, const std::string& dataJson, int code = 0);

    std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
    std::vector<SeenRequest> Requests() const;
    std::vector<SeenRequest> Requests(const std::string& path) const;
    std::size_t Count(const std::string& path) const { return Requests(path).size(); }

private:
    void Handle(const httplib::Request& req, httplib::Response& res);

    std::string m_key;
    std::string m_iv;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_requests;
    std::map<std::string, std::function<FakeAnswer(const SeenRequest&)>> m_answers;
    // Last, so that it is destroyed first: its threads use everything above until they are
    // joined.
    zp::test::LoopbackServer m_server;
};

// The kind of a start-up request as the backend tells them apart: its path, or for the
// configuration requests the key of their query ("config", "daytask", "tixian_config").
std::string KindOf(const SeenRequest& seen);

// A scripted start-up: every request answered as a healthy backend would, except where `twist`
// returns an answer for the nth (1, 2, ...) request of a kind (KindOf). Counts the requests by
// kind. The answers stay set on the backend after the script goes (as healthy ones).
class StartUpScript {
public:
    using Twist = std::function<std::optional<FakeAnswer>(const std::string& kind, int nth)>;

    StartUpScript(FakeBackend& backend, Twist twist);
    int Count(const std::string& kind) const;
    static FakeAnswer Healthy(const std::string& kind);

private:
    struct State {
        mutable std::mutex mutex;
        std::map<std::string, int> counts;
        Twist twist;
    };
    std::shared_ptr<State> m_state;
};

} // namespace backend_test

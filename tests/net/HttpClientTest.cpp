/*
 * Drives HttpClient against real servers on the loopback interface and checks the answers it hands
 * back, the bytes it sends and the files it saves. A test starts requests with callbacks made by
 * Answers, then polls until the named keys have arrived, because callbacks are delivered from Poll
 * and not from Start or a background thread. Servers answer on their own side meanwhile, so waits
 * are loops with a real-time limit rather than fixed sleeps. Most HTTP cases share the routes set
 * up in HttpClientTest; the wire, failure, cancel, TLS and frame-loop cases build their own
 * servers and clients.
 */
#include "LoopbackServers.h"

#include "platform/net/HttpClient.h"
#include "platform/net/HttpSystem.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace zp::net;
using zp::test::LoopbackServer;
using zp::test::RefusingPort;
using zp::test::SilentPort;

namespace {

// Polls like a frame loop would, until `done` holds or `limit` of real time has passed.
bool PollUntil(HttpClient& client, const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    // A steady clock keeps the limit right even if the system time is changed during the run. The
    // condition is tested before the clock, so a result that is already there counts even when the
    // limit has passed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.Poll();
        // The short sleep leaves processor time for the servers and transfers this loop is waiting
        // on, instead of spinning through Poll.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Starts from the default options and lets the caller change just the fields a test is about, so
// the client can be constructed with finished options in one expression.
HttpClientOptions WithOptions(const std::function<void(HttpClientOptions&)>& change) {
    HttpClientOptions options;
    change(options);
    return options;
}

// Collects answers and checks that each arrives from inside Poll on the test's thread.
class Answers {
public:
    // Keeps a reference, so the client must outlive this object's use of it. The thread that
    // constructs the object is taken as the one on which callbacks are expected.
    explicit Answers(HttpClient& client) : m_client(client) {}

    // The callback holds a pointer to this object, so the object must live for as long as an
    // answer can still be delivered. Polling the client directly, as PollUntil does, leaves
    // m_inPoll false, and a callback made here would then fail its first check.
    HttpCallback Expect(std::string key) {
        return [this, key = std::move(key)](HttpResponse r) {
            EXPECT_TRUE(m_inPoll) << key << ": called back outside Poll";
            EXPECT_EQ(std::this_thread::get_id(), m_thread) << key << ": called back on another thread";
            // The count starts at zero through the map's operator[], and it grows with each
            // delivery. A second answer replaces the first in m_last but still shows up as a count
            // of 2.
            ++m_calls[key];
            m_last[key] = std::move(r);
        };
    }

    void Poll() {
        // The flag is up only while the client's Poll runs, so a callback made from Start, Cancel
        // or a destructor finds it down.
        m_inPoll = true;
        m_client.Poll();
        m_inPoll = false;
    }

    // Waits until each key has been answered at least once. Answers are not cleared, so a key that
    // was answered earlier counts at once without a Poll; a second request in the same test needs
    // a key of its own.
    bool WaitForAll(const std::vector<std::string>& keys, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            bool all = true;
            // The answered keys are looked up afresh in each round, so the answers may come in
            // whatever order the servers finish.
            for (const auto& k : keys) all = all && m_calls.contains(k);
            if (all) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            Poll();
            std::this_thread::sleep_for(1ms);
        }
    }
    bool WaitFor(const std::string& key, std::chrono::milliseconds limit = 10s) {
        return WaitForAll({key}, limit);
    }
    // Keeps polling for a while, so a stray second callback would show.
    void PollFor(std::chrono::milliseconds span) {
        // Unlike WaitForAll this does not stop early: it uses up the whole span, which is what
        // gives an unwanted callback the time to appear.
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            Poll();
            std::this_thread::sleep_for(1ms);
        }
    }

    // A key that was never called back gives 0 rather than an exception, so tests can check
    // directly that a callback did not happen.
    int Calls(const std::string& key) const { return m_calls.contains(key) ? m_calls.at(key) : 0; }
    int TotalCalls() const {
        int n = 0;
        for (const auto& [k, c] : m_calls) n += c;
        return n;
    }
    // Throws std::out_of_range when the key has had no answer, so call it after a successful wait.
    // The reference stays valid while other answers come in, since inserting into a std::map does
    // not move its elements, but another answer under the same key overwrites what it refers to.
    const HttpResponse& operator[](const std::string& key) const { return m_last.at(key); }

private:
    HttpClient& m_client;
    std::thread::id m_thread = std::this_thread::get_id();
    bool m_inPoll = false;
    std::map<std::string, int> m_calls;
    std::map<std::string, HttpResponse> m_last;
};

// What the echo routes saw of a request, one "key=value" line each.
std::string Describe(const httplib::Request& req) {
    // A header or parameter that was not sent is written as an empty value, so these lines cannot
    // tell "absent" from "sent empty"; the raw wire tests can.
    std::string out = "method=" + req.method + "\n";
    out += "q=" + req.get_param_value("q") + "\n";
    out += "x-test=" + req.get_header_value("X-Test") + "\n";
    out += "content-type=" + req.get_header_value("Content-Type") + "\n";
    out += "content-length=" + req.get_header_value("Content-Length") + "\n";
    out += "cookie=" + req.get_header_value("Cookie") + "\n";
    out += "set-cookie=" + req.get_header_value("Set-Cookie") + "\n";
    out += "authorization=" + req.get_header_value("Authorization") + "\n";
    // The body goes last because it may hold line breaks or "key=" text of its own. Seen takes the
    // first match, so the lines above cannot be hidden by the body.
    out += "body=" + req.body + "\n";
    return out;
}

// The value of one line of Describe's text.
std::string Seen(const std::string& described, const std::string& key) {
    // Matching happens at the start of a line and includes the equals sign, so looking for
    // "cookie" finds "cookie=..." and passes over "set-cookie=...".
    const std::string prefix = key + "=";
    std::size_t pos = 0;
    while (pos < described.size()) {
        const std::size_t end = described.find('\n', pos);
        // Cuts out one line without its line break; a last line that has none runs to the end of
        // the text. For "method=GET\nq=hi\n" and key "q", the first line is passed over and the
        // second gives "hi".
        const std::string line = described.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.starts_with(prefix)) return line.substr(prefix.size());
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    // The marker differs from an empty value, so a comparison with "" fails when the text did not
    // come from Describe at all, for example when it is an error page.
    return "<missing " + key + ">";
}

// One handler serves three methods, so after a redirect the "method" line tells which method
// really arrived.
void AddEchoRoutes(httplib::Server& s) {
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Reply", "pong");
        res.set_content(Describe(req), "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Delete("/echo", echo);
}

class HttpClientTest : public ::testing::Test {
protected:
    // Routes are added before the server starts, so no request can arrive ahead of its route.
    void SetUp() override {
        auto& s = server.Routes();
        AddEchoRoutes(s);
        s.Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
            // set_header adds a header and does not replace one of the same name, so the answer
            // carries three separate Set-Cookie headers.
            res.set_header("Set-Cookie", "session=abc; Path=/; HttpOnly");
            res.set_header("Set-Cookie", "lang=cn");
            res.set_header("Set-Cookie", "theme=dark; Max-Age=60");
            res.set_content("ok", "text/plain");
        });
        // The pattern lets through digits only, and the captured digits become both the status and
        // part of the body: "/status/404" answers 404 with "status 404".
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status " + std::string(req.matches[1]), "text/plain");
        });
        // Each number has its own body, which lets a test notice an answer delivered to the wrong
        // callback.
        s.Get(R"(/id/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("id " + std::string(req.matches[1]), "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200 * 1024, 'x'), "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        // 64 KiB in four pieces, a pause before each but the first; the size is announced.
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(4 * 16384, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The provider is called again with the offset reached so
                                         // far, so there are pauses before offsets 16384, 32768
                                         // and 49152. The whole body takes at least 450 ms, long
                                         // enough for a polling test to see it half done.
                                         if (offset > 0) std::this_thread::sleep_for(150ms);
                                         // The letter follows from the offset: 0 gives 'a', 16384
                                         // gives 'b' and 49152 gives 'd'.
                                         const std::string piece(16384, static_cast<char>('a' + offset / 16384));
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        // Returns a handler that holds its own copies of the status and target, because it runs
        // long after this call has returned.
        auto redirect = [](int status, std::string to) {
            return [status, to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to, status); };
        };
        s.Get("/r302", redirect(302, "/echo?q=moved"));
        s.Post("/r302", redirect(302, "/echo"));
        s.Post("/r303", redirect(303, "/echo"));
        s.Post("/r307", redirect(307, "/echo"));
        // The target is relative to the request's own path: from "/relative/r", ".." leads up to
        // the root and the result is "/echo?q=relative".
        s.Get("/relative/r", redirect(301, "../echo?q=relative"));
        // Redirects to itself without end, so only the client's own limit can stop it.
        s.Get("/loop", redirect(302, "/loop"));
        s.Get("/to-ftp", redirect(302, "ftp://127.0.0.1/file"));
        s.Get("/to-file", redirect(302, "file:///etc/passwd"));
        server.Start();
    }

    // The order of these members matters. They are destroyed from the bottom up, so the server is
    // still there while the client shuts down, and answers is built after the client it refers to.
    LoopbackServer server;
    HttpClient client;
    Answers answers{client};
};

TEST_F(HttpClientTest, GetSendsQueryAndHeadersAndReadsTheAnswer) {
    HttpRequest req = HttpRequest::Get(server.Url("/echo?q=hello%20world"));
    // The spaces in this value must come through unchanged, while the %20 in the URL is decoded by
    // the server before it is echoed.
    req.Header("X-Test", "value with spaces");
    client.Start(std::move(req), answers.Expect("get"));
    ASSERT_TRUE(answers.WaitFor("get"));
    const HttpResponse& r = answers["get"];
    // Stops the test here on a transport failure, since the checks below would then only repeat
    // that there is no answer.
    ASSERT_TRUE(r.Completed()) << r.errorMessage;
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.protocol, "HTTP/1.1");
    EXPECT_EQ(r.Header("x-reply"), "pong") << "header names compare without case";
    EXPECT_EQ(r.Header("Content-Type"), "text/plain");
    EXPECT_FALSE(r.Header("X-Absent").has_value());
    EXPECT_EQ(Seen(r.body, "method"), "GET");
    EXPECT_EQ(Seen(r.body, "q"), "hello world");
    EXPECT_EQ(Seen(r.body, "x-test"), "value with spaces");
    EXPECT_EQ(r.ErrorText(), "");
}

// What goes on the wire, read off a raw socket: method, headers in order, body bytes.
TEST(HttpClientWireTest, RequestsGoOutExactlyAsGiven) {
    struct Case {
        std::string name;
        HttpMethod method;
        // No body and an empty body are different cases here: std::nullopt means the caller gave
        // none, "" means a body of zero bytes.
        std::optional<std::string> body;
        std::string contentType;  // empty: none given
    };
    const std::vector<Case> cases = {
        {"get-without-body", HttpMethod::Get, std::nullopt, ""},
        {"get-with-json", HttpMethod::Get, "{}", "application/json;charset=utf-8"},
        {"post-base64", HttpMethod::Post, "U2FsdGVk+/==", "application/json;charset=utf-8"},
        {"post-utf8", HttpMethod::Post, "{\"name\":\"小球\"}", ""},
        {"post-empty-body", HttpMethod::Post, "", ""},
        {"post-without-body", HttpMethod::Post, std::nullopt, ""},
        {"delete", HttpMethod::Delete, std::nullopt, ""},
        {"delete-with-body", HttpMethod::Delete, "x", ""},
    };
    zp::test::RecordingServer wire;
    HttpClient client;
    Answers answers(client);
    for (const Case& c : cases) {
        HttpRequest req;
        req.method = c.method;
        // The query holds an escaped plus sign in lower-case hex. It must arrive as "%2b", neither
        // decoded to "+" nor rewritten as "%2B", because the request line is compared as text.
        req.url = wire.Url("/" + c.name + "?a=1&b=%2b");
        req.body = c.body;
        if (!c.contentType.empty()) req.Header("Content-Type", c.contentType);
        client.Start(std::move(req), answers.Expect(c.name));
        // One at a time, so the recorded requests line up with the cases.
        ASSERT_TRUE(answers.WaitFor(c.name)) << c.name;
        EXPECT_TRUE(answers[c.name].Succeeded()) << c.name << ": " << answers[c.name].ErrorText();
        EXPECT_EQ(answers[c.name].body, "ok");
    }
    const std::vector<std::string> raw = wire.Requests();
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(raw.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto seen = zp::test::ParseRawRequest(raw[i]);
        EXPECT_EQ(seen.requestLine, std::string(HttpMethodName(c.method)) + " /" + c.name + "?a=1&b=%2b HTTP/1.1");
        EXPECT_EQ(seen.body, c.body.value_or(""));
        // Header names are folded to lower case because HTTP compares them without case; otherwise
        // "Content-Type" and "content-type" could pass as two different headers.
        std::map<std::string, std::string> lower;
        for (const auto& [name, value] : seen.headers) {
            std::string key;
            // std::tolower is undefined for negative values other than EOF, and a plain char can
            // be negative, so the character goes through unsigned char first.
            for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_FALSE(lower.contains(key)) << "header sent twice: " << name;
            lower[key] = value;
        }
        // A POST announces a length even without a body, so "post-without-body" and
        // "post-empty-body" both expect "0". A GET or DELETE announces one only when a body was
        // given, as with "x", which expects "1".
        const bool sendsLength = c.body.has_value() || c.method == HttpMethod::Post;
        if (sendsLength) {
            // The length counts bytes, not characters: in UTF-8 the two Chinese characters take
            // three bytes each, so "post-utf8" expects 17. A missing header reads as "" here and
            // fails the comparison.
            EXPECT_EQ(lower["content-length"], std::to_string(c.body.value_or("").size()));
        } else {
            EXPECT_FALSE(lower.contains("content-length")) << "no body, no length";
        }
        if (c.contentType.empty()) {
            EXPECT_FALSE(lower.contains("content-type")) << "no content type the caller did not ask for";
        } else {
            EXPECT_EQ(lower["content-type"], c.contentType);
        }
        EXPECT_FALSE(lower.contains("expect")) << "no waiting for 100 Continue";
        // The body goes out under its announced length and not in chunks, so the two ways of
        // marking its end are not mixed.
        EXPECT_FALSE(lower.contains("transfer-encoding"));
    }
}

TEST(HttpClientWireTest, HeadersKeepTheirOrderAndEmptyValues) {
    zp::test::RecordingServer wire;
    HttpClient client;
    Answers answers(client);
    HttpRequest req = HttpRequest::Post(wire.Url("/en/user/login"), "cipher");
    req.Header("lang", "cn")
        .Header("iv", "1234567890123456")
        .Header("Pkg-Name", "com.quillon.zephyra")
        .Header("Content-Type", "application/json;charset=utf-8")
        .Header("app_id", "18")
        .Header("test_test", "test_val")
        .Header("Set-Cookie", "session=abc")
        .Header("X-Empty", "");
    client.Start(std::move(req), answers.Expect("ordered"));
    ASSERT_TRUE(answers.WaitFor("ordered"));
    // Checked with ASSERT because the next line takes the first element.
    ASSERT_EQ(wire.Requests().size(), 1u);
    const auto seen = zp::test::ParseRawRequest(wire.Requests()[0]);
    std::vector<std::pair<std::string, std::string>> ours;
    for (const auto& h : seen.headers) {
        // Leaves out the headers that the client adds by itself. Everything else is kept, so an
        // extra header that the caller did not ask for makes the comparison below fail.
        if (h.first != "Host" && h.first != "User-Agent" && h.first != "Accept" && h.first != "Accept-Encoding" &&
            h.first != "Content-Length") {
            ours.push_back(h);
        }
    }
    // Comparing the whole vectors checks the order, the exact spelling of the names, with their
    // upper and lower case and underscores, and that the header with an empty value is sent and
    // not dropped.
    EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{{"lang", "cn"},
                                                                     {"iv", "1234567890123456"},
                                                                     {"Pkg-Name", "com.quillon.zephyra"},
                                                                     {"Content-Type", "application/json;charset=utf-8"},
                                                                     {"app_id", "18"},
                                                                     {"test_test", "test_val"},
                                                                     {"Set-Cookie", "session=abc"},
                                                                     {"X-Empty", ""}}));
    EXPECT_EQ(seen.body, "cipher");
}

TEST_F(HttpClientTest, EverySetCookieOfTheAnswerIsKeptInOrder) {
    client.Start(HttpRequest::Get(server.Url("/cookies")), answers.Expect("c"));
    ASSERT_TRUE(answers.WaitFor("c"));
    EXPECT_EQ(answers["c"].SetCookies(),
              (std::vector<std::string>{"session=abc; Path=/; HttpOnly", "lang=cn", "theme=dark; Max-Age=60"}));
    // With several headers of the same name, Header gives the first; SetCookies is the way to get
    // them all.
    EXPECT_EQ(answers["c"].Header("set-cookie"), "session=abc; Path=/; HttpOnly");
}

TEST_F(HttpClientTest, ErrorStatusesAreCompletedAnswersNotTransportFailures) {
    const std::vector<std::pair<int, std::string>> cases = {
        {404, "HTTP/1.1 404 Not Found"}, {500, "HTTP/1.1 500 Internal Server Error"}, {201, ""}, {400, "HTTP/1.1 400 Bad Request"}};
    // All four requests are started before the first wait, so they are pending together and the
    // order of the answers does not matter.
    for (const auto& [status, text] : cases) {
        client.Start(HttpRequest::Get(server.Url("/status/" + std::to_string(status))), answers.Expect(std::to_string(status)));
    }
    for (const auto& [status, text] : cases) {
        const std::string key = std::to_string(status);
        ASSERT_TRUE(answers.WaitFor(key));
        const HttpResponse& r = answers[key];
        EXPECT_TRUE(r.Completed()) << key;
        EXPECT_EQ(r.failure, HttpFailure::None) << key;
        EXPECT_EQ(r.status, status);
        // The listed statuses are all above 200, so "below 300" is enough here to single out the
        // 201 as the success.
        EXPECT_EQ(r.Succeeded(), status < 300) << key;
        EXPECT_EQ(r.body, "status " + key);
        // A success gives an empty text, as 201 does; an error status gives the protocol, the
        // number and the standard reason phrase.
        EXPECT_EQ(r.ErrorText(), text);
    }
}

TEST_F(HttpClientTest, RequestsThatCannotBeSentFailAtTheNextPollNotInsideStart) {
    struct Case {
        std::string name;
        HttpRequest request;
        HttpFailure failure;
    };
    std::vector<Case> cases = {
        {"empty", HttpRequest::Get(""), HttpFailure::BadUrl},
        {"no-scheme", HttpRequest::Get("127.0.0.1/echo"), HttpFailure::BadUrl},
        {"words", HttpRequest::Get("not a url"), HttpFailure::BadUrl},
        {"space", HttpRequest::Get(server.Url("/echo?q=a b")), HttpFailure::BadUrl},
        {"ftp", HttpRequest::Get("ftp://127.0.0.1/file"), HttpFailure::BadUrl},
        {"file", HttpRequest::Get("file:///etc/passwd"), HttpFailure::BadUrl},
        {"header-crlf", HttpRequest::Get(server.Url("/echo")).Header("X-Test", "a\r\nInjected: yes"), HttpFailure::BadRequest},
        {"header-lf", HttpRequest::Get(server.Url("/echo")).Header("X-Test", "a\nb"), HttpFailure::BadRequest},
        {"header-name-colon", HttpRequest::Get(server.Url("/echo")).Header("X:Test", "a"), HttpFailure::BadRequest},
        {"header-name-empty", HttpRequest::Get(server.Url("/echo")).Header("", "a"), HttpFailure::BadRequest},
    };
    std::vector<std::string> keys;
    for (Case& c : cases) {
        // Start hands out a real id even for a request that cannot work, and the request counts as
        // pending until its failure is delivered. Only the request is moved out of the case; its
        // name and expected failure are still read after the Poll.
        const HttpRequestId id = client.Start(std::move(c.request), answers.Expect(c.name));
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(client.IsPending(id));
        keys.push_back(c.name);
    }
    EXPECT_EQ(answers.TotalCalls(), 0) << "nothing is called back from inside Start";
    // Goes through answers and not client, so that the callbacks see themselves inside a Poll. One
    // call must be enough, as these failures need no network.
    answers.Poll();
    EXPECT_EQ(answers.TotalCalls(), static_cast<int>(cases.size())) << "all fail at the very next Poll";
    for (const Case& c : cases) {
        EXPECT_EQ(answers[c.name].failure, c.failure) << c.name;
        EXPECT_FALSE(answers[c.name].errorMessage.empty()) << c.name;
        EXPECT_EQ(answers[c.name].status, 0) << c.name;
    }
    EXPECT_EQ(answers["header-crlf"].errorMessage.find("Injected"), std::string::npos) << "header values are not quoted";
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(HttpClientTest, ManyRequestsInFlightAtOnceEachGetTheirOwnAnswerOnce) {
    constexpr int kCount = 60;
    std::vector<std::string> keys;
    for (int i = 0; i < kCount; ++i) {
        keys.push_back(std::to_string(i));
        client.Start(HttpRequest::Get(server.Url("/id/" + keys.back())), answers.Expect(keys.back()));
    }
    EXPECT_EQ(client.PendingCount(), static_cast<std::size_t>(kCount));
    ASSERT_TRUE(answers.WaitForAll(keys, 20s));
    // Polls on after the last answer, so that the count of exactly one per key below also covers
    // late repeats.
    answers.PollFor(50ms);
    for (const std::string& k : keys) {
        EXPECT_EQ(answers.Calls(k), 1) << k;
        EXPECT_EQ(answers[k].body, "id " + k);
    }
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(HttpClientTest, RequestsStartedFromACallbackAreDeliveredByALaterPoll) {
    // These locals are captured by reference and must stay alive until the chained callback has
    // run, which happens in the wait below.
    int chainedCalls = 0;
    bool chainedInSamePoll = false;
    bool inFirst = false;
    client.Start(HttpRequest::Get("nonsense"), [&](HttpResponse) {
        inFirst = true;
        // Fails at once, but must still wait for the next Poll.
        client.Start(HttpRequest::Get("nonsense"), [&](HttpResponse r) {
            // inFirst is cleared only after the first Poll has returned, so finding it true here
            // would mean that the same Poll also delivered the chained request.
            chainedInSamePoll = inFirst;
            EXPECT_EQ(r.failure, HttpFailure::BadUrl);
            ++chainedCalls;
        });
        client.Start(HttpRequest::Get(server.Url("/id/7")), answers.Expect("chained-live"));
    });
    client.Poll();
    inFirst = false;
    EXPECT_EQ(chainedCalls, 0);
    // The chained live request is still open, so this polls at least once, and that also delivers
    // the chained failure counted below.
    ASSERT_TRUE(answers.WaitFor("chained-live"));
    EXPECT_EQ(chainedCalls, 1);
    EXPECT_FALSE(chainedInSamePoll);
    EXPECT_EQ(answers["chained-live"].body, "id 7");
}

TEST_F(HttpClientTest, AnAnswerOverTheSizeLimitFails) {
    // The limit is 65536 bytes and "/big" sends 204800, so the transfer has to fail. The small
    // request on the same client shows that the limit counts for each answer by itself.
    HttpClient small(WithOptions([](HttpClientOptions& o) { o.maxResponseBytes = 64 * 1024; }));
    Answers smallAnswers(small);
    small.Start(HttpRequest::Get(server.Url("/big")), smallAnswers.Expect("big"));
    small.Start(HttpRequest::Get(server.Url("/id/1")), smallAnswers.Expect("small"));
    ASSERT_TRUE(smallAnswers.WaitForAll({"big", "small"}));
    EXPECT_EQ(smallAnswers["big"].failure, HttpFailure::ResponseTooLarge);
    EXPECT_TRUE(smallAnswers["big"].body.empty()) << "no partial body is handed on";
    EXPECT_TRUE(smallAnswers["small"].Succeeded());

    // The same body passes with the default options, so the failure above comes from the lowered
    // limit and not from the route.
    client.Start(HttpRequest::Get(server.Url("/big")), answers.Expect("default"));
    ASSERT_TRUE(answers.WaitFor("default"));
    EXPECT_EQ(answers["default"].body.size(), 200u * 1024u);
}

// Reads a whole file; "<none>" when there is none.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the request by value and returns it, so a test can wrap a freshly built request inside the
// call to Start.
HttpRequest SaveTo(HttpRequest request, const std::filesystem::path& path) {
    request.saveTo = path;
    return request;
}

TEST_F(HttpClientTest, ABodySavedToAFileArrivesWholeUnderItsNameOnly) {
    zp::test::TempFolder folder;
    const auto path = folder / "package";
    {
        // The inner block closes the stream, so the old content is on disk before the download
        // starts.
        std::ofstream old(path);
        old << "the old package";
    }
    client.Start(SaveTo(HttpRequest::Get(server.Url("/big")), path), answers.Expect("big"));
    client.Start(SaveTo(HttpRequest::Get(server.Url("/r302")), folder / "moved"), answers.Expect("moved"));
    client.Start(SaveTo(HttpRequest::Get(server.Url("/empty")), folder / "empty"), answers.Expect("empty"));
    ASSERT_TRUE(answers.WaitForAll({"big", "moved", "empty"}));

    ASSERT_TRUE(answers["big"].Succeeded());
    EXPECT_EQ(answers["big"].savedTo, path);
    EXPECT_TRUE(answers["big"].body.empty()) << "the body is in the file, not in memory as well";
    EXPECT_EQ(FileText(path), std::string(200 * 1024, 'x')) << "the old file is replaced by the whole new body";
    EXPECT_EQ(Seen(FileText(folder / "moved"), "q"), "moved") << "only the final hop's body is saved";
    EXPECT_EQ(FileText(folder / "empty"), "") << "an empty body still makes its (empty) file";
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_NE(entry.path().extension(), ".part") << "no part file is left: " << entry.path();
    }
}

TEST_F(HttpClientTest, AFailedSaveLeavesNoFileAndTheOldOneUntouched) {
    zp::test::TempFolder folder;
    const auto path = folder / "package";
    {
        std::ofstream old(path);
        old << "the old package";
    }
    // Only the limit for saved files is lowered. The limit for bodies in memory keeps its default,
    // which lets 200 KiB through, so the failure of "/big" below must come from maxDownloadBytes.
    HttpClient small(WithOptions([](HttpClientOptions& o) { o.maxDownloadBytes = 64 * 1024; }));
    Answers smallAnswers(small);
    // The 404 and the oversized download aim at the same path as the old file, so one comparison
    // at the end shows that neither of them touched it.
    small.Start(SaveTo(HttpRequest::Get(server.Url("/status/404")), path), smallAnswers.Expect("404"));
    small.Start(SaveTo(HttpRequest::Get(server.Url("/big")), path), smallAnswers.Expect("big"));
    // The folder "missing" does not exist and is not created by the test, so the file cannot be
    // opened.
    small.Start(SaveTo(HttpRequest::Get(server.Url("/id/3")), folder / "missing" / "file"), smallAnswers.Expect("nodir"));
    ASSERT_TRUE(smallAnswers.WaitForAll({"404", "big", "nodir"}));

    EXPECT_EQ(smallAnswers["404"].status, 404);
    EXPECT_EQ(smallAnswers["404"].body, "status 404") << "an error answer keeps its body in memory";
    EXPECT_TRUE(smallAnswers["404"].savedTo.empty());
    EXPECT_EQ(smallAnswers["big"].failure, HttpFailure::ResponseTooLarge) << "the download limit applies";
    EXPECT_EQ(smallAnswers["nodir"].failure, HttpFailure::Internal) << "a file that cannot be made fails the request";
    EXPECT_EQ(FileText(path), "the old package");
    EXPECT_FALSE(std::filesystem::exists(folder / "package.part"));
}

TEST_F(HttpClientTest, ADownloadShowsItsProgressAndACancelLeavesNothing) {
    zp::test::TempFolder folder;
    const HttpRequestId id = client.Start(SaveTo(HttpRequest::Get(server.Url("/slow")), folder / "slow"),
                                          answers.Expect("slow"));
    std::optional<HttpProgress> midway;
    // Waits for a moment strictly between the first byte and the full 65536. The pauses in "/slow"
    // are far longer than the 1 ms between polls, which makes such a moment easy to catch.
    ASSERT_TRUE(PollUntil(client, [&] {
        const auto progress = client.Progress(id);
        if (progress && progress->received > 0 && progress->received < 4 * 16384) midway = progress;
        return midway.has_value();
    }));
    ASSERT_TRUE(midway->total.has_value()) << "the announced size is known";
    EXPECT_EQ(*midway->total, 4u * 16384u);
    EXPECT_GT(*midway->Percent(), 0);
    EXPECT_LT(*midway->Percent(), 100);

    EXPECT_TRUE(client.Cancel(id));
    EXPECT_FALSE(client.Progress(id).has_value()) << "no progress once it has ended";
    // Gives a callback that wrongly survived the cancel time to show, before the count and the
    // folder are checked.
    answers.PollFor(50ms);
    EXPECT_EQ(answers.Calls("slow"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "neither the file nor its part is left";

    // These need no transfer. A total of 0 must not lead to a division by zero, 1 of 3 bytes gives
    // 33, and without a known total there is no percentage at all.
    EXPECT_EQ((HttpProgress{5, 0}.Percent()), 100) << "an empty body is all there";
    EXPECT_EQ((HttpProgress{1, 3}.Percent()), 33);
    EXPECT_FALSE((HttpProgress{7, std::nullopt}.Percent()).has_value());
}

TEST_F(HttpClientTest, RedirectsAreFollowedTheWayBrowsersDo) {
    client.Start(HttpRequest::Get(server.Url("/r302")), answers.Expect("302-get"));
    client.Start(HttpRequest::Get(server.Url("/relative/r")), answers.Expect("relative"));
    client.Start(HttpRequest::Post(server.Url("/r302"), "payload"), answers.Expect("302-post"));
    client.Start(HttpRequest::Post(server.Url("/r303"), "payload"), answers.Expect("303"));
    client.Start(HttpRequest::Post(server.Url("/r307"), "payload").Header("X-Test", "kept"), answers.Expect("307"));
    ASSERT_TRUE(answers.WaitForAll({"302-get", "relative", "302-post", "303", "307"}));

    EXPECT_EQ(answers["302-get"].status, 200);
    // Counts the redirects that were followed, not the requests sent: one redirect means two
    // requests.
    EXPECT_EQ(answers["302-get"].redirects, 1);
    EXPECT_EQ(Seen(answers["302-get"].body, "q"), "moved");
    EXPECT_FALSE(answers["302-get"].Header("Location").has_value()) << "only the final answer's headers";
    EXPECT_EQ(Seen(answers["relative"].body, "q"), "relative");
    // After a 302 or 303 a POST goes on as a GET and loses its body, while the 307 checked below
    // repeats the method, the body and the caller's headers.
    for (const char* key : {"302-post", "303"}) {
        EXPECT_EQ(Seen(answers[key].body, "method"), "GET") << key;
        EXPECT_EQ(Seen(answers[key].body, "body"), "") << key;
    }
    EXPECT_EQ(Seen(answers["307"].body, "method"), "POST");
    EXPECT_EQ(Seen(answers["307"].body, "body"), "payload");
    EXPECT_EQ(Seen(answers["307"].body, "x-test"), "kept");
}

TEST_F(HttpClientTest, RedirectLoopsAndOtherSchemesAreRefused) {
    HttpClient limited(WithOptions([](HttpClientOptions& o) { o.maxRedirects = 3; }));
    Answers limitedAnswers(limited);
    limited.Start(HttpRequest::Get(server.Url("/loop")), limitedAnswers.Expect("loop"));
    limited.Start(HttpRequest::Get(server.Url("/to-ftp")), limitedAnswers.Expect("ftp"));
    limited.Start(HttpRequest::Get(server.Url("/to-file")), limitedAnswers.Expect("file"));
    ASSERT_TRUE(limitedAnswers.WaitForAll({"loop", "ftp", "file"}));
    EXPECT_EQ(limitedAnswers["loop"].failure, HttpFailure::TooManyRedirects);
    // Three redirects are followed and counted; the next one would be the fourth, so the request
    // fails with the count still at 3.
    EXPECT_EQ(limitedAnswers["loop"].redirects, 3);
    EXPECT_EQ(limitedAnswers["ftp"].failure, HttpFailure::BadRedirect);
    EXPECT_EQ(limitedAnswers["file"].failure, HttpFailure::BadRedirect);
    // Polls on, so that a refused redirect that reported its failure twice would raise the total
    // above three.
    limitedAnswers.PollFor(30ms);
    EXPECT_EQ(limitedAnswers.TotalCalls(), 3);
}

TEST(HttpClientRedirectTest, CredentialsDoNotFollowARedirectToAnotherOrigin) {
    LoopbackServer other;
    AddEchoRoutes(other.Routes());
    // The second server is running before its URL is put into the other server's redirect.
    other.Start();
    LoopbackServer first;
    AddEchoRoutes(first.Routes());
    const std::string away = other.Url("/echo");
    first.Routes().Get("/away", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(away, 302); });
    // A path without a host stays on the same server, which is the counter-case: here the
    // credentials must be kept.
    first.Routes().Get("/home", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 302); });
    first.Start();

    HttpClient client;
    Answers answers(client);
    // Set-Cookie is here a request header set by the caller. It is expected to be held back like
    // Cookie and Authorization, while X-Test shows that ordinary headers still go along.
    auto withSecrets = [](std::string url) {
        return HttpRequest::Get(std::move(url))
            .Header("Cookie", "session=secret")
            .Header("Set-Cookie", "stored-cookie")
            .Header("Authorization", "Bearer secret")
            .Header("X-Test", "plain");
    };
    client.Start(withSecrets(first.Url("/away")), answers.Expect("away"));
    client.Start(withSecrets(first.Url("/home")), answers.Expect("home"));
    ASSERT_TRUE(answers.WaitForAll({"away", "home"}));

    const std::string& away_seen = answers["away"].body;
    EXPECT_EQ(Seen(away_seen, "cookie"), "");
    EXPECT_EQ(Seen(away_seen, "set-cookie"), "");
    EXPECT_EQ(Seen(away_seen, "authorization"), "");
    EXPECT_EQ(Seen(away_seen, "x-test"), "plain");
    const std::string& home_seen = answers["home"].body;
    EXPECT_EQ(Seen(home_seen, "cookie"), "session=secret");
    EXPECT_EQ(Seen(home_seen, "set-cookie"), "stored-cookie");
    EXPECT_EQ(Seen(home_seen, "authorization"), "Bearer secret");
}

TEST(HttpClientFailureTest, AClosedPortIsConnectionRefused) {
    RefusingPort port;
    HttpClient client;
    Answers answers(client);
    client.Start(HttpRequest::Get("http://127.0.0.1:" + std::to_string(port.Port()) + "/"), answers.Expect("refused"));
    ASSERT_TRUE(answers.WaitFor("refused"));
    EXPECT_EQ(answers["refused"].failure, HttpFailure::ConnectionRefused) << answers["refused"].errorMessage;
    EXPECT_FALSE(answers["refused"].Completed());
    // With no status to report, ErrorText falls back to the transport's own message.
    EXPECT_EQ(answers["refused"].ErrorText(), answers["refused"].errorMessage);
    EXPECT_FALSE(answers["refused"].errorMessage.empty());
}

TEST(HttpClientFailureTest, AServerThatNeverAnswersTimesOutWithOneFailure) {
    SilentPort silent;
    HttpClient client;
    Answers answers(client);
    HttpRequest req = HttpRequest::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/never");
    // This limit belongs to the single request; the client's options stay at their defaults.
    req.totalTimeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    const HttpRequestId id = client.Start(std::move(req), answers.Expect("silent"));
    ASSERT_TRUE(answers.WaitFor("silent", 10s));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(answers["silent"].failure, HttpFailure::Timeout) << answers["silent"].errorMessage;
    // The lower bound shows that the request really waited and did not fail at once; it lies below
    // 300 ms to leave room for timer rounding. The upper bound is wide so that a busy machine does
    // not fail the test.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(client.IsPending(id));
    EXPECT_FALSE(client.Cancel(id)) << "an ended request cannot be cancelled";
    // The request has timed out already, so further polling must not report it a second time.
    answers.PollFor(100ms);
    EXPECT_EQ(answers.Calls("silent"), 1);
}

TEST(HttpClientFailureTest, PollNeverWaitsForTheNetwork) {
    SilentPort silent;
    HttpClient client;
    // A null callback is allowed: the request runs and counts as pending like the others.
    for (int i = 0; i < 10; ++i) client.Start(HttpRequest::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/"), nullptr);
    for (int i = 0; i < 20; ++i) {
        const auto before = std::chrono::steady_clock::now();
        client.Poll();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    }
    // All ten are still open, so the quick polls above were measured with unfinished transfers and
    // not on an idle client.
    EXPECT_EQ(client.PendingCount(), 10u);
}

TEST(HttpClientCancelTest, CancelledRequestsNeverCallBack) {
    SilentPort silent;
    LoopbackServer server;
    AddEchoRoutes(server.Routes());
    server.Start();
    HttpClient client;
    Answers answers(client);
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";

    // In flight.
    const HttpRequestId inFlight = client.Start(HttpRequest::Get(silentUrl), answers.Expect("in-flight"));
    // Polls for a while first, so that the cancel meets a request that is under way and not one
    // that was only just started.
    answers.PollFor(30ms);
    EXPECT_TRUE(client.Cancel(inFlight));
    EXPECT_FALSE(client.Cancel(inFlight)) << "only once";
    // Already failed but not yet delivered.
    const HttpRequestId ended = client.Start(HttpRequest::Get("nonsense"), answers.Expect("ended"));
    EXPECT_TRUE(client.Cancel(ended));
    // Cancelled by an earlier callback of the same Poll.
    HttpRequestId later = 0;
    // This depends on failures being delivered in the order of Start: the canceller has to run
    // before "later" gets its turn.
    client.Start(HttpRequest::Get("nonsense"), [&](HttpResponse) { EXPECT_TRUE(client.Cancel(later)); });
    later = client.Start(HttpRequest::Get("nonsense"), answers.Expect("later"));
    // A live request finishes normally alongside.
    client.Start(HttpRequest::Get(server.Url("/echo")), answers.Expect("live"));

    ASSERT_TRUE(answers.WaitFor("live"));
    // Time for a cancelled request to call back by mistake after the live one has finished.
    answers.PollFor(50ms);
    EXPECT_EQ(answers.Calls("in-flight"), 0);
    EXPECT_EQ(answers.Calls("ended"), 0);
    EXPECT_EQ(answers.Calls("later"), 0);
    EXPECT_EQ(answers.Calls("live"), 1);
    // An id with no pending request gives false and leaves the client as it was.
    EXPECT_FALSE(client.Cancel(12345));
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST(HttpClientCancelTest, CancelAllAndDestroyingTheClientEndEverythingSilently) {
    SilentPort silent;
    LoopbackServer server;
    AddEchoRoutes(server.Routes());
    server.Start();
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    // Each callback holds a share of the counter, so it stays valid for as long as the client
    // keeps a copy, even past the end of the block below.
    auto calls = std::make_shared<int>(0);
    auto count = [calls](HttpResponse) { ++*calls; };
    {
        HttpClient client;
        // Three kinds are cancelled together: requests that get no answer, one that would succeed
        // and one that has failed but is not yet delivered.
        for (int i = 0; i < 5; ++i) client.Start(HttpRequest::Get(silentUrl), count);
        client.Start(HttpRequest::Get(server.Url("/echo")), count);
        client.Start(HttpRequest::Get("nonsense"), count);
        client.CancelAll();
        EXPECT_EQ(client.PendingCount(), 0u);
        // The condition is never true, so this simply polls for 50 ms; the false it returns is
        // expected and ignored.
        PollUntil(client, [] { return false; }, 50ms);
        EXPECT_EQ(*calls, 0);

        for (int i = 0; i < 5; ++i) client.Start(HttpRequest::Get(silentUrl), count);
        client.Start(HttpRequest::Get(server.Url("/echo")), count);
        client.Start(HttpRequest::Get("nonsense"), count);
        client.Poll();  // the bad address is delivered here
        // At least one and not exactly one, because the live echo may have been answered by the
        // same Poll.
        EXPECT_GE(*calls, 1);
        PollUntil(client, [] { return false; }, 20ms);
        *calls = 0;
        // The counter is back at zero, and there are no polls from here on. The client is
        // destroyed with the unanswered requests still open and a fresh failure undelivered, and
        // none of them may count.
        for (int i = 0; i < 3; ++i) client.Start(HttpRequest::Get(silentUrl), count);
        client.Start(HttpRequest::Get("nonsense"), count);
    }
    EXPECT_EQ(*calls, 0) << "no callback from the destructor";
}

// --- TLS: verification of the peer and the host name stays on ---

class HttpClientTlsTest : public ::testing::Test {
protected:
    // Holds the generated certificates and keys, and so has to last while the servers and clients
    // of a test use those files.
    zp::test::TempFolder folder;
};

TEST_F(HttpClientTlsTest, OnlyATrustedCertificateForTheRightHostIsAccepted) {
    // The last argument lists the hosts the certificate is valid for. This one covers the loopback
    // address, while the next one names a host that the test never contacts.
    const auto good = zp::test::MakeSelfSignedCertificate(folder.Path(), "loopback", "IP:127.0.0.1,DNS:localhost");
    const auto wrongHost = zp::test::MakeSelfSignedCertificate(folder.Path(), "elsewhere", "DNS:elsewhere.invalid");
    LoopbackServer goodServer(good.certFile, good.keyFile);
    AddEchoRoutes(goodServer.Routes());
    goodServer.Start();
    LoopbackServer wrongServer(wrongHost.certFile, wrongHost.keyFile);
    AddEchoRoutes(wrongServer.Routes());
    wrongServer.Start();

    HttpClient systemTrust;  // the system's bundle does not know our certificate
    Answers systemAnswers(systemTrust);
    systemTrust.Start(HttpRequest::Get(goodServer.Url("/echo")), systemAnswers.Expect("untrusted"));
    ASSERT_TRUE(systemAnswers.WaitFor("untrusted"));
    EXPECT_EQ(systemAnswers["untrusted"].failure, HttpFailure::Tls) << systemAnswers["untrusted"].errorMessage;

    // A self-signed certificate is its own issuer, so giving its file as the CA bundle is enough
    // to make the server trusted.
    HttpClient trusting(WithOptions([&](HttpClientOptions& o) { o.caBundlePath = good.certFile; }));
    Answers trusted(trusting);
    trusting.Start(HttpRequest::Get(goodServer.Url("/echo?q=tls")), trusted.Expect("trusted"));
    ASSERT_TRUE(trusted.WaitFor("trusted"));
    ASSERT_TRUE(trusted["trusted"].Succeeded()) << trusted["trusted"].errorMessage;
    EXPECT_EQ(Seen(trusted["trusted"].body, "q"), "tls");

    // Trusts exactly the certificate that wrongServer shows. The issuer check therefore passes,
    // and the mismatch of the host name is the one reason left for the failure.
    HttpClient trustingWrong(WithOptions([&](HttpClientOptions& o) { o.caBundlePath = wrongHost.certFile; }));
    Answers wrongAnswers(trustingWrong);
    trustingWrong.Start(HttpRequest::Get(wrongServer.Url("/echo")), wrongAnswers.Expect("wrong-host"));
    ASSERT_TRUE(wrongAnswers.WaitFor("wrong-host"));
    EXPECT_EQ(wrongAnswers["wrong-host"].failure, HttpFailure::Tls) << "trusted, but issued for another host";
}

TEST_F(HttpClientTlsTest, ARedirectFromHttpsDownToHttpIsRefused) {
    const auto cert = zp::test::MakeSelfSignedCertificate(folder.Path(), "loopback", "IP:127.0.0.1");
    LoopbackServer plain;
    AddEchoRoutes(plain.Routes());
    plain.Start();
    LoopbackServer secure(cert.certFile, cert.keyFile);
    const std::string down = plain.Url("/echo");
    secure.Routes().Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(down, 302); });
    secure.Start();

    // The client trusts the first server, so the handshake succeeds and the redirect is reached;
    // without this the request would end as a Tls failure instead.
    HttpClient client(WithOptions([&](HttpClientOptions& o) { o.caBundlePath = cert.certFile; }));
    Answers answers(client);
    client.Start(HttpRequest::Get(secure.Url("/down")).Header("Cookie", "session=secret"), answers.Expect("down"));
    ASSERT_TRUE(answers.WaitFor("down"));
    // Plain http is an accepted scheme for a request of its own, so it is the step down from https
    // that is refused here.
    EXPECT_EQ(answers["down"].failure, HttpFailure::BadRedirect);
}

// --- the frame-loop adapter ---

TEST(HttpSystemTest, AnswersArriveDuringFramesAndDieWithTheRuntime) {
    LoopbackServer server;
    AddEchoRoutes(server.Routes());
    server.Start();
    SilentPort silent;

    // Shared with the callback below, so the counter can still be read after the runtime and its
    // client are gone.
    auto lateCalls = std::make_shared<int>(0);
    {
        zp::RuntimeOptions options;
        options.fixedStep = true;
        zp::Runtime runtime(options);
        EXPECT_EQ(HttpSystem::Find(runtime), nullptr);
        HttpSystem& http = HttpSystem::Install(runtime);
        EXPECT_EQ(&HttpSystem::Install(runtime), &http) << "one per runtime";
        EXPECT_EQ(HttpSystem::Find(runtime), &http);

        // Stays at -1 until the callback stores the frame number, so it also serves as the "not
        // answered yet" mark in the loop below.
        std::int64_t answeredInFrame = -1;
        std::string body;
        http.Client().Start(HttpRequest::Get(server.Url("/echo?q=frame")), [&](HttpResponse r) {
            answeredInFrame = runtime.Time().frameCount;
            body = r.body;
        });
        EXPECT_EQ(answeredInFrame, -1);
        // Limits the wait, so a missing answer ends in a failed check and not in an endless loop.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (answeredInFrame < 0 && std::chrono::steady_clock::now() < end) {
            // Nothing polls the client by hand here: running frames is what has to deliver the
            // answer.
            runtime.RunFrame();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_GE(answeredInFrame, 1) << "delivered by a frame";
        EXPECT_EQ(Seen(body, "q"), "frame");

        // The silent port gives no answer, so this request is still open when the block ends and
        // takes the runtime with it.
        http.Client().Start(HttpRequest::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/"),
                            [lateCalls](HttpResponse) { ++*lateCalls; });
        // A few frames pass with the request open, so the runtime is torn down in the middle of
        // its work and not right after Start.
        runtime.RunFrames(3);
    }
    EXPECT_EQ(*lateCalls, 0);
}

} // namespace

// What the backend takes of a request, over raw sockets on loopback so that requests no
// ordinary client would send can be sent: bodies (chunked or not) up to 1 MiB, at most 64
// header fields in at most 16 KiB, 413 and 431 beyond, with the server's memory not growing
// with what a client sends; framing it cannot trust is refused; ordinary requests, pipelined
// ones, 100-continue and GETs that carry a body keep working.
#include "tests/devserver/BackendTestSupport.h"

#include "tests/net/LoopbackServers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::test {
namespace {

namespace json = zp::json;
using namespace std::chrono_literals;

// Sends hand-written HTTP over loopback sockets and checks the status, the connection's fate and
// the growth of the process's memory. Head, PostFields, Chunk and Chunked build the request text;
// RawConnection sends it, whole with Send or without end with Flood, and then Read takes answers
// one at a time from a buffer that outlives the call. Client and server share one process, so
// memory is measured before and after a flood and compared with generous margins. The last test
// repeats the main limits through an HTTPS client.
constexpr std::size_t kMiB = 1024 * 1024;
// The tests send exactly this many bytes and one byte more, so it has to equal the server's own
// limit.
constexpr std::size_t kBodyLimit = kMiB;

// The resident memory of this process (client and server alike), in bytes.
std::size_t ResidentBytes() {
    // The first two numbers in statm are the total and the resident size, both in pages, hence the
    // multiplication by the page size.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// When the head never arrives in full, everything stays empty. When only the body is cut short,
// status and head are set and body is empty.
struct Reply {
    int status = 0;  // 0: none
    std::string head;
    std::string body;
    // The search is case-sensitive and covers the status line as well as the fields.
    bool Has(std::string_view text) const { return head.find(text) != std::string::npos; }
};

// One connection that sends bytes as they are and reads answers as they come.
class RawConnection {
public:
    explicit RawConnection(int port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Connecting while the socket still blocks gives a definite result here. It becomes
        // non-blocking afterwards because the other methods do their waiting in poll, with time
        // limits.
        EXPECT_EQ(::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL, 0) | O_NONBLOCK);
    }
    ~RawConnection() { ::close(m_socket); }
    // The object owns its descriptor; a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // All of it; false when the server ended the connection first.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE it
            // would otherwise raise ends the whole test program by default.
            const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            // A full socket buffer is no failure: it waits up to 5 seconds for room and tries
            // again. When no room appears in that time, the result is false too.
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT, 5s)) continue;
            return false;
        }
        return true;
    }

    // Keeps sending `piece` after `head` until an answer arrives or `most` bytes went out;
    // the answer, and how much was sent before it came.
    Reply Flood(const std::string& head, const std::string& piece, std::size_t most, std::size_t* sent) {
        *sent = 0;
        std::string_view pending = head;
        // The count includes the head, and the last send may carry it past `most` by less than one
        // piece.
        while (*sent < most) {
            pollfd entry{m_socket, POLLIN | POLLOUT, 0};
            if (::poll(&entry, 1, 5000) <= 0) break;
            // Looked at before sending, so that an answer or a hang-up stops the flood even while
            // the socket still takes bytes.
            if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0) break;
            // A new piece starts only when the previous one is completely out. Partial sends
            // therefore never break the chunk or field syntax.
            if (pending.empty()) pending = piece;
            const ssize_t n = ::send(m_socket, pending.data(), pending.size(), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
            if (n > 0) {
                pending.remove_prefix(static_cast<std::size_t>(n));
                *sent += static_cast<std::size_t>(n);
            }
        }
        return Read(30s);
    }

    // The next answer (head and a Content-Length body).
    Reply Read(std::chrono::milliseconds wait = 10s) {
        Reply reply;
        const auto until = std::chrono::steady_clock::now() + wait;
        std::size_t headEnd;
        // Bytes left from an earlier call are searched first, so a pipelined answer may be found
        // without receiving anything.
        while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(until)) return reply;
        }
        // The + 2 keeps the line break of the last field and leaves out the blank line.
        reply.head = m_buffer.substr(0, headEnd + 2);
        reply.status = std::atoi(reply.head.c_str() + 9);  // "HTTP/1.1 413 ..."
        // An answer without a Content-Length counts as having no body, which is how a bare 100 is
        // read without touching the answer after it.
        std::size_t length = 0;
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            const std::size_t at = reply.head.find(name);
            // 16 is the length of "Content-Length: ", so the number is parsed from just behind the
            // name.
            if (at != std::string::npos) length = std::strtoull(reply.head.c_str() + at + 16, nullptr, 10);
        }
        while (m_buffer.size() < headEnd + 4 + length) {
            if (!Fill(until)) return reply;
        }
        reply.body = m_buffer.substr(headEnd + 4, length);
        // Only this answer is removed; what follows belongs to the next Read.
        m_buffer.erase(0, headEnd + 4 + length);
        return reply;
    }

    // Whether the server ends the connection within `wait` (bytes it still sends are dropped).
    bool Ends(std::chrono::milliseconds wait = 10s) {
        const auto until = std::chrono::steady_clock::now() + wait;
        // Reading on is necessary because the end of the connection shows only after the bytes
        // before it are taken. A reset counts as an end just like an orderly close.
        while (std::chrono::steady_clock::now() < until) {
            char scratch[4096];
            const ssize_t got = ::recv(m_socket, scratch, sizeof scratch, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
            if (got < 0) Wait(POLLIN, 100ms);
        }
        return false;
    }

private:
    bool Wait(short events, std::chrono::milliseconds wait) {
        pollfd entry{m_socket, events, 0};
        // Also true on an error or hang-up, which the caller's next send or recv then reports.
        return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
    }

    // Adds whatever one successful recv brings, not a full answer, so callers loop. False means
    // the connection ended, failed or ran out of time.
    bool Fill(std::chrono::steady_clock::time_point until) {
        while (std::chrono::steady_clock::now() < until) {
            char chunk[16 * 1024];
            const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
            // Waiting in steps of 100 ms lets the loop check the deadline, which is overrun by
            // about one step at most.
            Wait(POLLIN, 100ms);
        }
        return false;
    }

    int m_socket;
    // Bytes received but not yet handed out by Read; Ends does not look at them.
    std::string m_buffer;
};

std::string Head(const std::string& requestLine, const std::vector<std::string>& fields) {
    // Host is always added, so a head has one field more than the caller lists. The limit tests
    // count on that.
    std::string head = requestLine + "\r\nHost: 127.0.0.1\r\n";
    for (const std::string& field : fields) head += field + "\r\n";
    return head + "\r\n";
}

// The game's headers for an "en/..." POST, and a framing field.
std::vector<std::string> PostFields(const std::string& framing) {
    return {"lang: cn", std::string("iv: ") + kTestIv, "app_id: " + std::to_string(kAppId),
            "Content-Type: application/json;charset=utf-8", framing};
}

std::string Chunk(std::string_view data) {
    char size[32];
    // Chunk sizes are hexadecimal: 65536 bytes are announced as "10000". Empty data would give
    // "0", which marks the end of the body, so it must not be passed for an ordinary chunk.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + std::string(data) + "\r\n";
}

std::string Chunked(std::string_view body, std::size_t piece) {
    std::string out;
    // `piece` must not be 0, or the loop would never advance. A body of 1,048,576 bytes in pieces
    // of 100,000 becomes ten full chunks and one of 48,576.
    for (std::size_t at = 0; at < body.size(); at += piece) out += Chunk(body.substr(at, piece));
    return out + "0\r\n\r\n";
}

// Returns plain JSON; the login requests encrypt it before sending.
std::string LoginRecord(const std::string& device) {
    json::Json record = {{"user_id", 0},    {"app_id", kAppId}, {"platform", 0}, {"token", ""},
                         {"openid", ""},    {"device_id", device}, {"name", ""}, {"avatar_url", ""},
                         {"country", "cn"}, {"adid", ""},       {"app_version", "19"}};
    return json::WriteJsonText(record);
}

int EnvelopeCode(const Reply& reply) {
    std::optional<std::string> plain = Decrypt(reply.body);
    json::Json envelope;
    // -1 covers a body that does not decrypt, does not parse or has no code, so a 0 can only come
    // from a real envelope.
    if (!plain || !json::ParseJsonText(*plain, envelope) || !envelope.contains("code")) return -1;
    return envelope["code"].get<int>();
}

class RequestLimitsTest : public BackendTest {
protected:
    void SetUp() override { StartServer(); }
    // Asked of the current server each time, because a test may start another one with different
    // options.
    int Port() { return Server().Port(); }
};

TEST_F(RequestLimitsTest, AChunkedBodyOverTheLimitIs413AndNeverKept) {
    const std::size_t before = ResidentBytes();
    RawConnection connection(Port());
    std::size_t sent = 0;
    const std::string piece = Chunk(std::string(64 * 1024, 'A'));
    // The flood never includes the closing zero chunk, so the request has no end and the server
    // has to answer in the middle of it.
    const Reply reply = connection.Flood(Head("POST /en/update/userinfo HTTP/1.1",
                                              PostFields("Transfer-Encoding: chunked")),
                                         piece, 96 * kMiB, &sent);
    EXPECT_EQ(reply.status, 413) << reply.head;
    EXPECT_TRUE(reply.Has("Connection: close")) << reply.head;
    // The answer came once the limit was passed, not once the client was done; what the
    // client sent meanwhile filled socket buffers only.
    EXPECT_LT(sent, 32 * kMiB);
    // The figure includes the test's own memory, hence a margin far above the 1 MiB limit, yet far
    // below the 96 MiB on offer.
    EXPECT_LT(ResidentBytes(), before + 24 * kMiB);
    EXPECT_TRUE(connection.Ends());
    // A separate client shows that the server still serves others after the refusal.
    EXPECT_EQ(Client().Servertime().Code(), 0);
}

TEST_F(RequestLimitsTest, BodiesUpToTheLimitReachTheHandlerChunkedOrNot) {
    // Base64 that decodes to whole blocks with no valid padding: the handler's own refusal
    // ("does not decrypt") shows that the body got through.
    struct Case {
        const char* what;
        std::size_t size;
        bool chunked;
        int status;
    };
    const std::vector<Case> cases = {
        {"sized, at the limit", kBodyLimit, false, 400},
        {"sized, a byte over", kBodyLimit + 1, false, 413},
        {"chunked, at the limit", kBodyLimit, true, 400},
        {"chunked, a byte over", kBodyLimit + 1, true, 413},
    };
    for (const Case& c : cases) {
        // At the limit, 1,048,576 letters decode to 786,432 bytes, which is 49,152 blocks of 16.
        const std::string body(c.size, 'A');
        RawConnection connection(Port());
        const std::string framing =
            c.chunked ? "Transfer-Encoding: chunked" : "Content-Length: " + std::to_string(body.size());
        ASSERT_TRUE(connection.Send(Head("POST /en/update/userinfo HTTP/1.1", PostFields(framing))));
        // The result is not checked: for a body over the limit the server may answer and close
        // before it has taken everything.
        connection.Send(c.chunked ? Chunked(body, 100 * 1000) : body);
        const Reply reply = connection.Read();
        EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.head;
        if (c.status == 400) {
            EXPECT_NE(reply.body.find("does not decrypt"), std::string::npos) << c.what;
        }
    }

    // A real record in small chunks, with chunk extensions and a trailer, is a login.
    RawConnection connection(Port());
    const std::string body = Encrypt(LoginRecord("device-chunked"));
    std::string chunked;
    // Pieces of 7 do not line up with Base64's groups of 4, so the text decodes only if the chunks
    // are joined correctly.
    for (std::size_t at = 0; at < body.size(); at += 7) chunked += Chunk(body.substr(at, 7));
    // The first line break ends the first size line, which turns "7" into "7;ext=1".
    chunked.insert(chunked.find("\r\n"), ";ext=1");
    chunked += "0\r\nX-Trailer: yes\r\n\r\n";
    ASSERT_TRUE(connection.Send(Head("POST /en/user/login HTTP/1.1", PostFields("Transfer-Encoding: chunked")) +
                                chunked));
    const Reply reply = connection.Read();
    ASSERT_EQ(reply.status, 200) << reply.head;
    EXPECT_EQ(EnvelopeCode(reply), 0);
    // The connection can stay open only if the trailer was read as part of this request.
    EXPECT_FALSE(reply.Has("Connection: close")) << reply.head;
}

TEST_F(RequestLimitsTest, TooManyOrTooLargeHeaderFieldsAre431) {
    auto fields = [](std::size_t count, std::size_t valueSize) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back("X-Field-" + std::to_string(i) + ": " + std::string(valueSize, 'v'));
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::string> fields;  // besides Host
        int status;
    };
    // Host makes 63 listed fields 64. "X-Big: " has 7 characters, so 4096 - 7 more make a field of
    // exactly 4096. In the last case each field has 11 + 3500 characters, under the limit for one,
    // but five come to 17,555, over 16,384 for all.
    const std::vector<Case> cases = {
        {"64 fields", fields(63, 8), 200},
        {"65 fields", fields(64, 8), 431},
        {"a field of 4 KiB", {"X-Big: " + std::string(4096 - 7, 'b')}, 200},
        {"a field a byte longer", {"X-Big: " + std::string(4096 - 6, 'b')}, 431},
        {"fields of 17 KiB together", fields(5, 3500), 431},
    };
    for (const Case& c : cases) {
        RawConnection connection(Port());
        ASSERT_TRUE(connection.Send(Head("GET /ip HTTP/1.1", c.fields)));
        const Reply reply = connection.Read();
        EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.head;
        if (c.status == 200) {
            EXPECT_EQ(reply.body, "127.0.0.1") << c.what;
        } else {
            EXPECT_TRUE(connection.Ends()) << c.what;
        }
    }

    // 200,000 fields: refused as soon as there are too many, not kept.
    const std::size_t before = ResidentBytes();
    RawConnection connection(Port());
    std::string manyFields;
    // One piece holds 1000 fields and is sent up to 200 times. No blank line follows, so the head
    // never ends and the refusal cannot depend on having read it whole.
    for (int i = 0; i < 1000; ++i) manyFields += "X-Flood-" + std::to_string(i) + ": value\r\n";
    std::size_t sent = 0;
    const Reply reply = connection.Flood("GET /ip HTTP/1.1\r\nHost: 127.0.0.1\r\n", manyFields, 200 * manyFields.size(), &sent);
    EXPECT_EQ(reply.status, 431) << reply.head;
    EXPECT_LT(ResidentBytes(), before + 16 * kMiB);
    EXPECT_TRUE(connection.Ends());
    EXPECT_EQ(Client().Servertime().Code(), 0);
}

TEST_F(RequestLimitsTest, FramingTheServerCannotTrustIsRefused) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string post = "POST /en/update/userinfo HTTP/1.1";
    // Where the end of a request is in doubt, as with two framings or two different lengths, the
    // server must not guess: the leftover bytes could be taken for another request.
    const std::vector<Case> cases = {
        {"both framings", Head(post, {"Content-Length: 4", "Transfer-Encoding: chunked"}) + "4\r\nAAAA\r\n0\r\n\r\n", 400},
        {"a coding before chunked", Head(post, {"Transfer-Encoding: gzip, chunked"}) + "0\r\n\r\n", 501},
        {"not chunked last", Head(post, {"Transfer-Encoding: chunked, gzip"}) + "0\r\n\r\n", 400},
        {"a chunk size that is no number", Head(post, {"Transfer-Encoding: chunked"}) + "zz\r\n", 400},
        {"a chunk longer than its size", Head(post, {"Transfer-Encoding: chunked"}) + "2\r\nAAAA\r\n0\r\n\r\n", 400},
        {"a length that is no number", Head(post, {"Content-Length: 4x"}) + "AAAA", 400},
        {"two lengths", Head(post, {"Content-Length: 4", "Content-Length: 5"}) + "AAAAA", 400},
        {"a compressed body", Head(post, {"Content-Length: 4", "Content-Encoding: gzip"}) + "AAAA", 415},
        {"an unknown expectation", Head(post, {"Content-Length: 4", "Expect: coffee"}) + "AAAA", 417},
        {"a folded field", Head("GET /ip HTTP/1.1", {"X-A: one", " two"}), 400},
        {"a space before the colon", Head("GET /ip HTTP/1.1", {"X-A : one"}), 400},
        {"a request line of 9000 bytes", Head("GET /ip?" + std::string(9000, 'q') + " HTTP/1.1", {}), 414},
        {"HTTP/2.0", Head("GET /ip HTTP/2.0", {}), 505},
        {"a request line of two words", Head("GET /ip", {}), 400},
    };
    for (const Case& c : cases) {
        RawConnection connection(Port());
        ASSERT_TRUE(connection.Send(c.request)) << c.what;
        const Reply reply = connection.Read();
        EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.head;
        // The close is required as well as the status, since nothing after such a request can be
        // read reliably as a new one.
        EXPECT_TRUE(reply.Has("Connection: close")) << c.what;
        EXPECT_TRUE(connection.Ends()) << c.what;
    }
    // Repeating the same length is one length.
    RawConnection connection(Port());
    // The bad iv is deliberate: the handler can complain about it only if "3, 3" was accepted as a
    // length of 3.
    ASSERT_TRUE(connection.Send(Head("POST /en/user/login HTTP/1.1", {"Content-Length: 3, 3", "iv: x"}) + "abc"));
    const Reply handled = connection.Read();
    EXPECT_EQ(handled.status, 400);
    EXPECT_NE(handled.body.find("iv header"), std::string::npos) << handled.body;  // the handler's own refusal
}

TEST_F(RequestLimitsTest, ConnectionsStayUsableAcrossBodiesPipelinesAndContinues) {
    // The game's GETs carry "{}": read with the request, so the connection stays open.
    RawConnection connection(Port());
    const std::vector<std::string> gameFields = {std::string("iv: ") + kTestIv, "app_id: " + std::to_string(kAppId),
                                                 "Content-Type: application/json;charset=utf-8", "Content-Length: 2"};
    ASSERT_TRUE(connection.Send(Head("GET /en/get/servertime HTTP/1.1", gameFields) + "{}"));
    Reply first = connection.Read();
    ASSERT_EQ(first.status, 200) << first.head;
    EXPECT_EQ(EnvelopeCode(first), 0);
    // Unread, the two bytes "{}" would stand in front of the next request on this connection, so
    // the pipelined pair below also depends on their being consumed.
    EXPECT_FALSE(first.Has("Connection: close")) << first.head;

    // Two requests in one write are answered in order on that connection.
    const std::string login = Encrypt(LoginRecord("device-pipelined"));
    ASSERT_TRUE(connection.Send(Head("GET /en/get/servertime HTTP/1.1", gameFields) + "{}" +
                                Head("POST /en/user/login HTTP/1.1",
                                     PostFields("Content-Length: " + std::to_string(login.size()))) +
                                login));
    // Read hands out one answer per call. The servertime text in the first and the login envelope
    // in the second confirm the order.
    const Reply time = connection.Read();
    const Reply user = connection.Read();
    EXPECT_EQ(time.status, 200);
    EXPECT_TRUE(Decrypt(time.body).value_or("").find("servertime") != std::string::npos);
    ASSERT_EQ(user.status, 200);
    EXPECT_EQ(EnvelopeCode(user), 0);

    // 100-continue: the go-ahead comes once the head is within the limits, then the answer.
    const std::string body = Encrypt(LoginRecord("device-continue"));
    std::vector<std::string> fields = PostFields("Content-Length: " + std::to_string(body.size()));
    fields.push_back("Expect: 100-continue");
    // Only the head goes out here; the body waits for the 100, as a client using this expectation
    // does.
    ASSERT_TRUE(connection.Send(Head("POST /en/user/login HTTP/1.1", fields)));
    EXPECT_EQ(connection.Read().status, 100);
    ASSERT_TRUE(connection.Send(body));
    const Reply continued = connection.Read();
    ASSERT_EQ(continued.status, 200);
    EXPECT_EQ(EnvelopeCode(continued), 0);

    // ...and none for a body over the limit, which is refused before it is sent.
    RawConnection refused(Port());
    // No byte of the 2 MiB is ever sent, so the 413 has to come from the announced length alone.
    fields = PostFields("Content-Length: " + std::to_string(2 * kMiB));
    fields.push_back("Expect: 100-continue");
    ASSERT_TRUE(refused.Send(Head("POST /en/user/login HTTP/1.1", fields)));
    EXPECT_EQ(refused.Read().status, 413);
}

TEST_F(RequestLimitsTest, TheLimitsHoldOverHttpsToo) {
    const TestCertificate cert = MakeSelfSignedCertificate(m_folder.Path(), "backend", "IP:127.0.0.1,DNS:localhost");
    // SetUp has already started a plain server. The certificate options take effect with the
    // StartServer call below, and Port() is read after it.
    Options().certFile = cert.certFile;
    Options().keyFile = cert.keyFile;
    StartServer();
    httplib::SSLClient tls("127.0.0.1", Port());
    tls.set_ca_cert_path(cert.certFile.c_str());
    tls.enable_server_certificate_verification(true);
    tls.set_read_timeout(30);
    const httplib::Headers headers = {{"iv", kTestIv}, {"app_id", std::to_string(kAppId)}};

    // A chunked body (the client sends one when it does not know the length) of 2 MiB.
    std::size_t offered = 0;
    auto result = tls.Post(
        "/en/update/userinfo", headers,
        [&offered](size_t, httplib::DataSink& sink) {
            const std::string piece(64 * 1024, 'A');
            // Each call offers 64 KiB, so 32 calls make 2 MiB and the next one ends the body.
            if (offered >= 2 * kMiB) {
                sink.done();
                return true;
            }
            offered += piece.size();
            return sink.write(piece.data(), piece.size());
        },
        "application/json;charset=utf-8");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 413);

    httplib::Headers many = headers;
    // A hundred fields exceed the limit of 64 on their own, whatever else the client adds.
    for (int i = 0; i < 100; ++i) many.emplace("X-Field-" + std::to_string(i), "v");
    auto crowded = tls.Get("/ip", many);
    ASSERT_TRUE(crowded) << httplib::to_string(crowded.error());
    EXPECT_EQ(crowded->status, 431);

    // The same client with ordinary headers gets its answer, so the two refusals did not outlast
    // their requests.
    auto fine = tls.Get("/ip", headers);
    ASSERT_TRUE(fine) << httplib::to_string(fine.error());
    EXPECT_EQ(fine->status, 200);
}

}  // namespace
}  // namespace zp::test

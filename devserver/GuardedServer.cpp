#include "devserver/GuardedServer.h"

#include "platform/core/Log.h"
#include "platform/net/TlsServerSession.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace zp::devserver {
namespace {

using Clock = std::chrono::steady_clock;

// An idle connection looks this often whether the server is stopping.
constexpr auto kStopCheck = std::chrono::milliseconds(50);
// After a refusal the client's unread bytes are read and dropped for at most this long, so
// that closing does not reset the connection before the client has read the answer.
constexpr auto kLinger = std::chrono::seconds(2);
// An answer larger than this leaves in pieces rather than all at once.
constexpr std::size_t kAnswerBuffer = 256 * 1024;

void NumericName(const sockaddr_storage& address, socklen_t size, std::string& ip, int& port) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host.data(), host.size(), service.data(),
                    service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

// One accepted connection, plain or TLS, non-blocking underneath: every read waits no
// longer than the read time-out and the current request's deadline, every write no longer
// than the write time-out without progress.
class Connection final : public RequestPeer {
public:
    Connection(socket_t sock, ssl_ctx_st* tls, const ConnectionSettings& settings)
        : m_sock(sock), m_tls(tls), m_settings(settings) {}

    ~Connection() override {
        m_ssl.reset();  // its close_notify goes out before the socket closes
        ::shutdown(m_sock, SHUT_RDWR);
        ::close(m_sock);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Non-blocking mode, and the TLS handshake when the server speaks TLS.
    bool Open() {
        const int flags = fcntl(m_sock, F_GETFL, 0);
        if (flags < 0 || fcntl(m_sock, F_SETFL, flags | O_NONBLOCK) < 0) return false;
        const int on = 1;
        setsockopt(m_sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (m_tls == nullptr) return true;
        m_ssl = std::make_unique<net::TlsServerSession>(m_tls, m_sock);
        if (!m_ssl->Valid()) return false;
        const auto until = Clock::now() + m_settings.readTimeout;
        while (true) {
            const net::TlsServerSession::Step step = m_ssl->Accept();
            if (step == net::TlsServerSession::Step::Done) return true;
            if (!WaitFor(step, until)) {
                // A client that gives up on the handshake (say, one that does not trust our
                // certificate) is no failure of ours; nothing to log.
                m_ssl->Abandon();  // no close_notify over a connection that never was
                return false;
            }
        }
    }

    // Until the next request begins; false when the connection went idle for the keep-alive
    // time, ended or the server stops.
    bool WaitForRequest(const std::function<bool()>& stopping) {
        if (m_ssl != nullptr && m_ssl->HasPending()) return true;
        const auto until = Clock::now() + m_settings.keepAlive;
        while (!stopping()) {
            const auto now = Clock::now();
            if (now >= until) return false;
            const auto slice = std::min<Clock::duration>(until - now, kStopCheck);
            const int ready = Poll(POLLIN, slice);
            if (ready < 0) return false;
            if (ready > 0) return true;
        }
        return false;
    }

    void BeginRequest() { m_deadline = Clock::now() + m_settings.requestTime; }
    void EndRequest() { m_deadline = Clock::time_point::max(); }

    long Read(char* buffer, std::size_t size) override {
        const auto until = std::min(Clock::now() + m_settings.readTimeout, m_deadline);
        size = std::min<std::size_t>(size, INT_MAX);
        while (true) {
            if (m_ssl != nullptr) {
                const net::TlsServerSession::Result got = m_ssl->Read(buffer, size);
                if (got.step == net::TlsServerSession::Step::Done) return static_cast<long>(got.bytes);
                if (got.step == net::TlsServerSession::Step::Ended) return 0;
                if (!WaitFor(got.step, until)) return -1;
                continue;
            }
            const ssize_t got = ::recv(m_sock, buffer, size, 0);
            if (got >= 0) return static_cast<long>(got);
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntil(POLLIN, until)) return -1;
        }
    }

    bool Write(std::string_view bytes) override {
        auto until = Clock::now() + m_settings.writeTimeout;
        while (!bytes.empty()) {
            const std::size_t size = std::min<std::size_t>(bytes.size(), INT_MAX);
            if (m_ssl != nullptr) {
                const net::TlsServerSession::Result sent = m_ssl->Write(bytes.substr(0, size));
                if (sent.step == net::TlsServerSession::Step::Done) {
                    bytes.remove_prefix(sent.bytes);
                    until = Clock::now() + m_settings.writeTimeout;
                    continue;
                }
                if (!WaitFor(sent.step, until)) return false;
                continue;
            }
            const ssize_t sent = ::send(m_sock, bytes.data(), size, MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                until = Clock::now() + m_settings.writeTimeout;
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntil(POLLOUT, until)) return false;
        }
        return true;
    }

    // Answers a refused request, then ends the connection so that the client gets to read
    // the answer: our side is closed for writing and what the client still sends is dropped
    // for a while, never kept.
    void Refuse(const Refusal& refusal) {
        if (!Write(RefusalAnswer(refusal))) return;
        if (m_ssl != nullptr) m_ssl->Shutdown();
        ::shutdown(m_sock, SHUT_WR);
        const auto until = Clock::now() + kLinger;
        std::array<char, 16 * 1024> scratch;
        while (WaitUntil(POLLIN, until)) {
            const ssize_t got = ::recv(m_sock, scratch.data(), scratch.size(), 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
        }
    }

    void Remote(std::string& ip, int& port) const { Name(&getpeername, ip, port); }
    void Local(std::string& ip, int& port) const { Name(&getsockname, ip, port); }
    socket_t Socket() const { return m_sock; }

private:
    using NameCall = int (*)(int, sockaddr*, socklen_t*);
    void Name(NameCall call, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (call(m_sock, reinterpret_cast<sockaddr*>(&address), &size) == 0) NumericName(address, size, ip, port);
    }

    // -1 on an error, 0 when the time passed, 1 when ready (or hung up: the next call says how).
    int Poll(short events, Clock::duration wait) const {
        pollfd entry{m_sock, events, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        while (true) {
            const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)));
            if (ready < 0 && errno == EINTR) continue;
            return ready < 0 ? -1 : (ready == 0 ? 0 : 1);
        }
    }

    bool WaitUntil(short events, Clock::time_point until) const {
        const auto now = Clock::now();
        if (now >= until) return false;
        // Rounded up, so that a wait of a fraction of a millisecond still waits.
        return Poll(events, until - now + std::chrono::milliseconds(1)) > 0;
    }

    // After a TLS call that did not finish: waits for what it wants; false on anything else.
    bool WaitFor(net::TlsServerSession::Step step, Clock::time_point until) const {
        if (step == net::TlsServerSession::Step::WantRead) return WaitUntil(POLLIN, until);
        if (step == net::TlsServerSession::Step::WantWrite) return WaitUntil(POLLOUT, until);
        return false;
    }

    socket_t m_sock;
    ssl_ctx_st* m_tls;
    const ConnectionSettings& m_settings;
    std::unique_ptr<net::TlsServerSession> m_ssl;
    Clock::time_point m_deadline = Clock::time_point::max();
};

// What the library reads one request from and writes its answer to. The answer is kept and
// leaves in one write, so that a client never waits for the body behind the head.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(Connection& connection, std::string request)
        : m_connection(connection), m_request(std::move(request)) {}

    bool is_readable() const override { return m_read < m_request.size(); }
    bool is_writable() const override { return m_ok; }

    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, m_request.size() - m_read);
        std::memcpy(ptr, m_request.data() + m_read, count);
        m_read += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!m_ok) return -1;
        m_answer.append(ptr, size);
        if (m_answer.size() >= kAnswerBuffer && !Flush()) return -1;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { m_connection.Remote(ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { m_connection.Local(ip, port); }
    socket_t socket() const override { return m_connection.Socket(); }

    bool Flush() {
        if (m_ok && !m_answer.empty()) m_ok = m_connection.Write(m_answer);
        m_answer.clear();
        return m_ok;
    }

private:
    Connection& m_connection;
    std::string m_request;
    std::size_t m_read = 0;
    std::string m_answer;
    bool m_ok = true;
};

using ProcessRequest = std::function<bool(httplib::Stream&, bool closeConnection, bool& connectionClosed)>;

// The keep-alive loop of one connection, in place of the library's.
bool Serve(socket_t sock, ssl_ctx_st* tls, const ConnectionSettings& settings, const std::function<bool()>& stopping,
           const ProcessRequest& process) {
    Connection connection(sock, tls, settings);
    if (!connection.Open()) return false;
    RequestReader reader(connection, settings.limits);
    std::string request;
    Refusal refusal;
    for (std::size_t served = 0; served < settings.requestsPerConnection; ++served) {
        if (!reader.HasBuffered() && !connection.WaitForRequest(stopping)) return true;
        connection.BeginRequest();
        const RequestReader::Outcome outcome = reader.Next(request, refusal);
        connection.EndRequest();
        if (outcome == RequestReader::Outcome::Ended) return true;
        if (outcome == RequestReader::Outcome::Refused) {
            std::string ip = "?";
            int port = 0;
            connection.Remote(ip, port);
            Log::Warning("backend: a request from " + ip + " refused (" + std::to_string(refusal.status) +
                         "): " + refusal.reason);
            connection.Refuse(refusal);
            return true;
        }
        RequestStream stream(connection, std::move(request));
        request = std::string();
        const bool last = served + 1 == settings.requestsPerConnection || stopping();
        bool closed = false;
        const bool processed = process(stream, last, closed);
        if (!stream.Flush() || !processed || closed) return processed;
    }
    return true;
}

class GuardedPlainServer final : public httplib::Server {
public:
    explicit GuardedPlainServer(const ConnectionSettings& settings) : m_settings(settings) {}

private:
    bool process_and_close_socket(socket_t sock) override {
        return Serve(
            sock, nullptr, m_settings, [this] { return svr_sock_ == INVALID_SOCKET; },
            [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
                return process_request(stream, closeConnection, connectionClosed, nullptr);
            });
    }

    ConnectionSettings m_settings;
};

class GuardedTlsServer final : public httplib::SSLServer {
public:
    GuardedTlsServer(const ConnectionSettings& settings, const std::string& certFile, const std::string& keyFile)
        : httplib::SSLServer(certFile.c_str(), keyFile.c_str()), m_settings(settings) {}

private:
    bool process_and_close_socket(socket_t sock) override {
        return Serve(
            sock, ssl_context(), m_settings, [this] { return svr_sock_ == INVALID_SOCKET; },
            [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
                return process_request(stream, closeConnection, connectionClosed, nullptr);
            });
    }

    ConnectionSettings m_settings;
};

} // namespace

std::unique_ptr<httplib::Server> MakeGuardedServer(const ConnectionSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile) {
    if (certFile.empty() && keyFile.empty()) return std::make_unique<GuardedPlainServer>(settings);
    return std::make_unique<GuardedTlsServer>(settings, certFile, keyFile);
}

} // namespace zp::devserver

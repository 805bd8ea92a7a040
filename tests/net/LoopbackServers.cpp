#include "LoopbackServers.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace zp::test {
namespace {

// A TCP socket bound to a free loopback port; returns the port.
int BindLoopback(int& fd) {
    // The caller owns fd even when bind fails: the result is then 0, but the socket stays open
    // until the caller's destructor closes it.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        ADD_FAILURE() << "socket() failed";
        return 0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; the number is known only once getsockname has read it back.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ADD_FAILURE() << "bind() failed";
        return 0;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

} // namespace

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_tls(true) {
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(m_server->is_valid()) << "the TLS server could not load its certificate";
}

LoopbackServer::~LoopbackServer() {
    // stop() makes listen_after_bind return, which lets the join finish. Without Start there is no
    // thread to join.
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void LoopbackServer::Start() {
    // Binding on the caller's thread means m_port is set before Start returns, so Url can use it.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    ASSERT_GT(m_port, 0) << "no free loopback port";
    // The socket already listens, so early connections wait in the backlog; but stop() is
    // ignored until the accept loop runs, so wait for it.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(m_server->is_running()) << "the test server did not start";
}

std::string LoopbackServer::Url(const std::string& path) const {
    // `path` is appended as it stands, so it brings its own leading slash.
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

SilentPort::SilentPort() {
    m_port = BindLoopback(m_fd);
    if (m_fd >= 0 && ::listen(m_fd, 64) != 0) ADD_FAILURE() << "listen() failed";
}

SilentPort::~SilentPort() {
    if (m_fd >= 0) ::close(m_fd);
}

RefusingPort::RefusingPort() { m_port = BindLoopback(m_fd); }

RefusingPort::~RefusingPort() {
    if (m_fd >= 0) ::close(m_fd);
}

RecordingServer::RecordingServer() {
    m_port = BindLoopback(m_fd);
    if (m_fd >= 0 && ::listen(m_fd, 64) != 0) ADD_FAILURE() << "listen() failed";
    m_thread = std::thread([this] { Serve(); });
}

RecordingServer::~RecordingServer() {
    // The flag comes first, then the join, then the close, so Serve never polls a descriptor that
    // is already closed.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
}

std::string RecordingServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> RecordingServer::Requests() const {
    // The copy is made under the lock, so the test can walk it while Serve goes on appending.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RecordingServer::Serve() {
    while (!m_stop) {
        pollfd waitFor{m_fd, POLLIN, 0};
        // The 10 ms limit brings the loop back to m_stop; a plain blocking accept would leave the
        // destructor stuck in join.
        if (::poll(&waitFor, 1, 10) <= 0) continue;
        const int conn = ::accept(m_fd, nullptr, nullptr);
        if (conn < 0) continue;
        std::string raw;
        // npos is the largest size_t, so the read loop goes on until the real length is known.
        std::size_t wanted = std::string::npos;  // total length once the headers are in
        char buffer[4096];
        // A client that announces more body than it sends holds the loop for five seconds at most;
        // what did arrive is still recorded.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (raw.size() < wanted && std::chrono::steady_clock::now() < end && !m_stop) {
            pollfd readable{conn, POLLIN, 0};
            if (::poll(&readable, 1, 10) <= 0) continue;
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, static_cast<std::size_t>(n));
            // Searches everything received so far, as the blank line may be split between two recv
            // calls.
            const std::size_t headerEnd = raw.find("\r\n\r\n");
            if (wanted == std::string::npos && headerEnd != std::string::npos) {
                std::size_t length = 0;
                for (const auto& [name, value] : ParseRawRequest(raw.substr(0, headerEnd + 4)).headers) {
                    if (strcasecmp(name.c_str(), "Content-Length") == 0) length = std::stoul(value);
                }
                // For "POST / HTTP/1.1" with "Content-Length: 5", headerEnd is 34 and the total 34
                // + 4 + 5 = 43. Without that header the request ends at the blank line.
                wanted = headerEnd + 4 + length;
            }
        }
        {
            // Recorded before the answer goes out, so a client that has its response already finds
            // its request in Requests().
            std::lock_guard lock(m_mutex);
            m_requests.push_back(raw);
        }
        // sizeof counts the closing NUL, hence the - 1 when sending. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE.
        static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::send(conn, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        ::close(conn);
    }
}

// Cuts each header at its first colon and drops one leading space from the value: "Host: a:80"
// gives "Host" and "a:80". Repeated headers are all kept, and a line without a colon is skipped.
RawRequest ParseRawRequest(const std::string& raw) {
    RawRequest r;
    const std::size_t headerEnd = raw.find("\r\n\r\n");
    // With no blank line headerEnd is npos, so the whole input counts as head and the body stays
    // empty.
    const std::string head = raw.substr(0, headerEnd);
    if (headerEnd != std::string::npos) r.body = raw.substr(headerEnd + 4);
    std::size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
        std::size_t eol = head.find("\r\n", pos);
        if (eol == std::string::npos) eol = head.size();
        const std::string line = head.substr(pos, eol - pos);
        if (first) {
            r.requestLine = line;
            first = false;
        } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            if (!value.empty() && value.front() == ' ') value.erase(0, 1);
            r.headers.emplace_back(line.substr(0, colon), value);
        }
        pos = eol + 2;
    }
    return r;
}

TestCertificate MakeSelfSignedCertificate(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& altNames) {
    TestCertificate files{folder / (name + ".crt"), folder / (name + ".key")};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert) {
        ADD_FAILURE() << "could not make a key or certificate";
        return files;
    }
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // Issuer and serial together identify a certificate, so those made in one process under the
    // same name still differ.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Starting an hour back keeps a certificate used at once from looking not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    // Issuer equal to subject, signed below with its own key, is what makes it self-signed.
    X509_set_issuer_name(cert.get(), subject);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, altNames},
                              std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        if (!ext) {
            ADD_FAILURE() << "bad certificate extension " << value;
            continue;
        }
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // The signature covers all the fields above, so signing has to come last.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) ADD_FAILURE() << "could not sign the certificate";

    FILE* out = std::fopen(files.certFile.c_str(), "wb");
    if (out) {
        PEM_write_X509(out, cert.get());
        std::fclose(out);
    }
    out = std::fopen(files.keyFile.c_str(), "wb");
    if (out) {
        // No cipher is given, so the key is written unencrypted and loads without a passphrase.
        PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
    }
    return files;
}

} // namespace zp::test

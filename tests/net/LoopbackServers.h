// Servers on 127.0.0.1 for the HTTP client's tests: a real cpp-httplib server (plain or
// TLS) on a free port, a port that accepts connections and never answers, and a port that
// refuses connections.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zp::test {

class LoopbackServer {
public:
    // Plain HTTP.
    LoopbackServer();
    // HTTPS with this certificate and key (PEM files).
    LoopbackServer(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes are added before Start.
    httplib::Server& Routes() { return *m_server; }
    void Start();

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https), followed by `path`.
    std::string Url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    int m_port = 0;
    std::thread m_thread;
};

// A listening socket nobody accepts on: connections complete in the kernel's backlog and
// the request is sent, but no answer ever comes.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A bound socket that does not listen: connecting to its port is refused, and no other
// program can take the port while it lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Takes connections one at a time and keeps each request exactly as it came off the wire
// (request line, headers in order, body), answering each with a plain 200 "ok".
class RecordingServer {
public:
    RecordingServer();
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const;

private:
    void Serve();

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

struct RawRequest {
    std::string requestLine;
    std::vector<std::pair<std::string, std::string>> headers;  // in wire order
    std::string body;
};
RawRequest ParseRawRequest(const std::string& raw);

struct TestCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

// A fresh self-signed certificate and key written into `folder`, valid for the given
// subject-alternative names in OpenSSL's notation ("IP:127.0.0.1,DNS:localhost").
TestCertificate MakeSelfSignedCertificate(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& altNames);

} // namespace zp::test

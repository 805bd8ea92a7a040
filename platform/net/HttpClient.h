// HTTP client over libcurl's multi interface, driven by the frame loop: Start queues a
// request and returns at once, Poll (once per frame) moves every transfer on without
// blocking and delivers finished ones. Every request ends with exactly one callback, made
// from Poll on the polling thread and never from inside Start; a cancelled request, and
// every request still running when the client is destroyed, gets none.
//
// Not thread-safe: start, cancel, poll and destroy from one thread (the frame loop). The
// client must not be destroyed from inside one of its own callbacks.
#pragma once

#include "platform/net/HttpTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zp::net {

struct HttpClientOptions {
    // Certificates trusted for https, instead of the system's bundle. Verification of the
    // peer and of the host name is always on; there is no switch to turn it off.
    std::filesystem::path caBundlePath;
    int maxRedirects = 5;
    // A larger answer body ends the request with ResponseTooLarge.
    std::size_t maxResponseBytes = 32u * 1024u * 1024u;
    // The same for a body saved to a file (HttpRequest::saveTo).
    std::uint64_t maxDownloadBytes = 1024ull * 1024u * 1024u;
    // Parallel connections to one host; further requests wait for a free connection.
    int maxConnectionsPerHost = 6;
    std::string userAgent = "Zephyra/0.1";
};

using HttpRequestId = std::uint64_t;  // never 0
using HttpCallback = std::function<void(HttpResponse)>;

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request; the transfer begins at the next Poll. A request that cannot be
    // sent (bad address, bad header) fails through its callback at the next Poll as well.
    // A null callback is allowed: the request runs and nothing is called back.
    HttpRequestId Start(HttpRequest request, HttpCallback callback);
    // Ends the request without a callback. False when it is unknown or already called back.
    bool Cancel(HttpRequestId id);
    void CancelAll();

    // Advances every transfer without waiting and makes the callbacks of those that ended,
    // in the order they ended. Requests started by those callbacks are delivered by a later
    // Poll. A nested call from inside a callback does nothing.
    void Poll();

    // Waits up to `timeout` for network activity of the running transfers (returns at once
    // when none is running). For callers that choose to block, such as a deterministic run.
    void WaitForActivity(std::chrono::milliseconds timeout);

    // Requests started and neither called back nor cancelled yet.
    std::size_t PendingCount() const;
    bool IsPending(HttpRequestId id) const;
    // The answer body's progress of a running request; nothing once it has ended (or for an
    // unknown id). Counts the current redirect hop only.
    std::optional<HttpProgress> Progress(HttpRequestId id) const;

    const HttpClientOptions& Options() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zp::net

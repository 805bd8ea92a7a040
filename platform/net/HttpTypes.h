// The plain data of an HTTP exchange: what a caller asks for and what it gets back. No curl
// type leaks through here; the game and the local backend's tests only see these.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::net {

enum class HttpMethod { Get, Post, Delete };

const char* HttpMethodName(HttpMethod method);

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  // absolute http:// or https:// address, query included
    std::vector<HttpHeader> headers;  // sent in this order; an empty value is sent as "Name:"
    // Absent: nothing is sent. Present, even empty, for any method (a GET may carry "{}").
    std::optional<std::string> body;
    // Zero or less means no limit. The total limit covers every redirect hop.
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    // Set: the body of a 2xx answer goes into this file instead of memory (other answers keep
    // theirs in memory, as usual). It is written to the same path with ".part" appended and
    // renamed into place only once the whole body has arrived; a failed, cancelled or
    // non-2xx request leaves no file behind and an existing file at the path untouched.
    std::filesystem::path saveTo;

    static HttpRequest Get(std::string url);
    static HttpRequest Post(std::string url, std::string body);
    static HttpRequest Delete(std::string url);
    HttpRequest& Header(std::string name, std::string value);
};

// Why a request ended without an answer. Any answer that arrived, whatever its status
// (404, 500 ...), is not a failure.
enum class HttpFailure {
    None = 0,
    BadRequest,         // a header name or value that cannot be sent as it stands
    BadUrl,             // malformed, or a scheme other than http and https
    HostNotFound,
    ConnectionRefused,
    ConnectionFailed,   // unreachable, reset while connecting ...
    Timeout,            // connect or total time limit reached
    Tls,                // handshake failed, or the certificate or host name did not verify
    BadRedirect,        // a redirect to another scheme, or from https down to http
    TooManyRedirects,
    ResponseTooLarge,
    Network,            // the connection broke while sending or receiving
    Internal,           // the client itself could not run the request
};

const char* HttpFailureName(HttpFailure failure);

struct HttpResponse {
    HttpFailure failure = HttpFailure::None;
    std::string errorMessage;  // set with a failure; never carries header values or bodies
    int status = 0;            // 0 when no answer arrived
    std::string protocol;      // "HTTP/1.1", "HTTP/2" ... from the status line
    std::string reason;        // the status line's reason text, when the server sent one
    // The final answer's headers in arrival order, duplicates kept (every Set-Cookie).
    std::vector<HttpHeader> headers;
    std::string body;  // empty when a 2xx body was saved to the request's file
    int redirects = 0;  // redirect hops followed to reach this answer
    // The file the body was saved to (the request's saveTo), for a 2xx answer that asked for one.
    std::filesystem::path savedTo;

    // An answer arrived (any status).
    bool Completed() const { return failure == HttpFailure::None; }
    // An answer with a 2xx status.
    bool Succeeded() const { return Completed() && status >= 200 && status < 300; }
    // The first header of that name, compared without regard to case.
    std::optional<std::string> Header(std::string_view name) const;
    // Every header of that name, in arrival order.
    std::vector<std::string> HeaderValues(std::string_view name) const;
    std::vector<std::string> SetCookies() const { return HeaderValues("Set-Cookie"); }
    // What went wrong, for logs: the failure's message, or "HTTP/1.1 404 Not Found" style
    // text for a status of 400 or more; empty otherwise.
    std::string ErrorText() const;
};

// How far a running request's answer body has come: bytes received, and the size the answer
// announced (nothing when it gave none).
struct HttpProgress {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;

    // Whole percent received, when the size is known (a zero-length body is 100).
    std::optional<int> Percent() const;
};

bool HeaderNameEquals(std::string_view a, std::string_view b);

} // namespace zp::net

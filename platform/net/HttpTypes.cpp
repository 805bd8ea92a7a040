/*
 * Builds requests and reads answers, as plain data with no network access. The factories fill in a
 * request that Header then extends in place. Both header lookups on an answer share one case-blind
 * name comparison, so they agree on what matches.
 */
#include "platform/net/HttpTypes.h"

#include <algorithm>

#include <utility>

namespace zp::net {

const char* HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Delete: return "DELETE";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a new one is not handled.
    return "?";
}

const char* HttpFailureName(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::None: return "none";
        case HttpFailure::BadRequest: return "bad request";
        case HttpFailure::BadUrl: return "bad url";
        case HttpFailure::HostNotFound: return "host not found";
        case HttpFailure::ConnectionRefused: return "connection refused";
        case HttpFailure::ConnectionFailed: return "connection failed";
        case HttpFailure::Timeout: return "time-out";
        case HttpFailure::Tls: return "tls";
        case HttpFailure::BadRedirect: return "bad redirect";
        case HttpFailure::TooManyRedirects: return "too many redirects";
        case HttpFailure::ResponseTooLarge: return "response too large";
        case HttpFailure::Network: return "network";
        case HttpFailure::Internal: return "internal";
    }
    return "?";
}

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Get;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::Post(std::string url, std::string body) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    // Assigning makes the optional present even for an empty string, whereas Get and Delete leave
    // it absent.
    r.body = std::move(body);
    return r;
}

HttpRequest HttpRequest::Delete(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Delete;
    r.url = std::move(url);
    return r;
}

HttpRequest& HttpRequest::Header(std::string name, std::string value) {
    // Appends without looking for the same name, so repeated calls keep duplicates.
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

bool HeaderNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only ASCII letters, independent of the locale; other bytes must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        // Returns a copy; an empty value is still a found header, distinct from nullopt.
        if (HeaderNameEquals(h.name, name)) return h.value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpResponse::HeaderValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const HttpHeader& h : headers) {
        if (HeaderNameEquals(h.name, name)) values.push_back(h.value);
    }
    return values;
}

std::optional<int> HttpProgress::Percent() const {
    if (!total) return std::nullopt;
    // Also keeps the division below from dividing by zero.
    if (*total == 0) return 100;
    // Capping at the total keeps the result within 100, and multiplying first keeps the fraction:
    // 999 of 1000 bytes gives 99, rounded down.
    return static_cast<int>(std::min<std::uint64_t>(received, *total) * 100 / *total);
}

std::string HttpResponse::ErrorText() const {
    if (!Completed()) return errorMessage;
    if (status < 400) return {};
    std::string text = protocol.empty() ? std::string("HTTP") : protocol;
    text += ' ';
    text += std::to_string(status);
    // Without a reason no trailing space is left, as in "HTTP/2 404".
    if (!reason.empty()) {
        text += ' ';
        text += reason;
    }
    return text;
}

} // namespace zp::net

/*
 * Runs HTTP requests on one curl multi handle without blocking. Start checks a request and hands
 * it to curl; Poll lets curl move data through OnHeader and OnBody into the Transfer, and Complete
 * then turns the outcome into a next redirect hop or a Finished entry. Callbacks are run from Poll
 * alone, including those of requests that failed in Start, so callers must keep polling. A request
 * moves from running to finished to delivering, and Cancel, IsPending and PendingCount look in all
 * three. There is no locking, so one client's calls must not overlap between threads.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zp::net {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The outcome is remembered for the process: after a failure, later clients get no multi handle
// and Start answers each request with an Internal failure.
bool CurlReady() {
    // Once per process, before the first handle; the function-local static makes it safe
    // when several clients start on different threads.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

// Takes over a string that curl allocated: copies it, then frees it with curl's own function. Null
// gives an empty string.
std::string TakeCurlText(char* text) {
    std::string s = text ? text : "";
    curl_free(text);
    return s;
}

// Parses an absolute address the way curl will; nothing when curl would reject it.
std::optional<UrlParts> ParseUrl(const std::string& url) {
    // With flags of 0 curl does not guess a missing scheme, so "example.com/x" is rejected as not
    // absolute.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UrlParts parts;
    char* text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &text, 0) != CURLUE_OK) return std::nullopt;
    parts.scheme = TakeCurlText(text);
    text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &text, 0) != CURLUE_OK) return std::nullopt;
    parts.host = TakeCurlText(text);
    text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_PORT, &text, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        parts.port = TakeCurlText(text);
    }
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

bool IsWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The characters HTTP permits in a header name. Space, colon and line breaks are not among them,
// so a name cannot run into the value or the next line.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Why the headers cannot be sent as they stand (a line break would smuggle in headers of
// its own); nothing when they are fine. Values are never quoted: they may be secrets.
std::optional<std::string> CheckHeaders(const std::vector<HttpHeader>& headers) {
    // Names are checked before values, so the name quoted in the second message is already known
    // to be plain characters.
    for (const HttpHeader& h : headers) {
        if (h.name.empty() || !std::all_of(h.name.begin(), h.name.end(), IsTokenChar)) {
            return std::string("a header name is empty or has characters a header name cannot have");
        }
        // The length of 3 is given explicitly because a plain literal would end at the NUL and
        // leave it out of the search.
        if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return "the value of header \"" + h.name + "\" contains a line break or NUL";
        }
    }
    return std::nullopt;
}

// Headers that carry credentials; they do not follow a redirect to another origin.
bool IsCredentialHeader(std::string_view name) {
    return HeaderNameEquals(name, "Cookie") || HeaderNameEquals(name, "Set-Cookie") ||
           HeaderNameEquals(name, "Authorization") || HeaderNameEquals(name, "Proxy-Authorization");
}

bool HasHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return HeaderNameEquals(h.name, name); });
}

// The end also loses CR and LF, since curl hands over header lines with their line ending.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// Gathers curl's many TLS codes so that Complete can report them as a single kind of failure.
bool IsTlsError(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

// One request from Start to its end, across all redirect hops. Curl keeps raw pointers to this
// object, its error buffer, header list and body, so it must not move or be copied; the map holds
// it by unique_ptr, which keeps the address fixed when the map grows.
struct Transfer {
    HttpRequestId id = 0;
    HttpCallback callback;
    HttpRequest request;  // the current hop: redirects rewrite address, method and body
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Set once in Start and shared by all hops; empty means no total limit.
    std::optional<SteadyClock::time_point> deadline;
    HttpResponse response;
    std::size_t maxBytes = 0;
    std::size_t receivedBytes = 0;  // headers and body of the current hop, kept in memory
    // Set by the curl callbacks just before they abort, because curl itself reports just a write
    // error. Complete reads this flag and fileFailed to name the real cause.
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Saving the body to a file: decided at the current hop's first body bytes (a 2xx answer
    // to a request with saveTo), then written to the ".part" file.
    std::uint64_t maxFileBytes = 0;
    std::uint64_t bodyBytes = 0;  // of the current hop, wherever they went
    bool bodyStarted = false;
    bool toFile = false;
    bool fileFailed = false;
    std::FILE* file = nullptr;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle must have been detached from the multi handle by now. It goes before the
    // header list, which curl does not copy.
    ~Transfer() {
        DropFile();
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    // += appends to the file name itself: "data/a.zip" gives "data/a.zip.part", in the same
    // directory, so CommitFile needs just a rename.
    std::filesystem::path PartPath() const {
        std::filesystem::path part = request.saveTo;
        part += ".part";
        return part;
    }

    // Whether this answer's body goes to the file; opens it the first time.
    bool StartBody() {
        if (bodyStarted) return true;
        bodyStarted = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Other answers keep their body in memory even when saveTo is set, so a 404 page does not
        // end up in the file.
        toFile = !request.saveTo.empty() && status >= 200 && status < 300;
        if (!toFile) return true;
        file = std::fopen(PartPath().c_str(), "wb");
        if (!file) fileFailed = true;
        return file != nullptr;
    }

    // A half-written file goes (a failure, a cancel, a redirect hop, the client's end).
    void DropFile() {
        // CommitFile clears the pointer, so the destructor finds nothing to remove after a
        // successful save.
        if (!file) return;
        std::fclose(file);
        file = nullptr;
        // The error_code form of remove does not throw on a file error, which matters because the
        // destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove(PartPath(), ignored);
    }

    // The whole body has arrived: the file is closed and takes its place. False when that
    // could not be done (nothing is left behind then).
    bool CommitFile() {
        if (!file && !StartBody()) return false;  // a 2xx answer without a body: an empty file
        if (!file) return true;
        // Buffered data may reach the disk only at flush or close, so a full disk can show up here
        // for the first time. Both results must be good before the rename; until then an older
        // file at saveTo is untouched.
        const bool written = std::fflush(file) == 0;
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        std::error_code error;
        if (written && closed) std::filesystem::rename(PartPath(), request.saveTo, error);
        if (!written || !closed || error) {
            std::filesystem::remove(PartPath(), error);
            return false;
        }
        response.savedTo = request.saveTo;
        return true;
    }

    // Counts bytes held in memory against maxBytes. Subtracting instead of adding avoids overflow:
    // with a limit of 100 and 90 received, 10 more fit and 11 are refused; the min keeps the
    // difference from going below zero.
    bool Account(std::size_t bytes) {
        if (bytes > maxBytes - std::min(maxBytes, receivedBytes)) {
            tooLarge = true;
            return false;
        }
        receivedBytes += bytes;
        return true;
    }
};

// curl calls these from inside curl_multi_perform, that is from Poll. They must not throw.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    // Returning a number other than `bytes` makes curl abort the transfer with a write error,
    // which reaches Complete.
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (!t->StartBody()) return 0;
    if (t->toFile) {
        // Same overflow-free test as in Account, but against the separate file limit, since these
        // bytes are not kept in memory.
        if (bytes > t->maxFileBytes - std::min(t->maxFileBytes, t->bodyBytes)) {
            t->tooLarge = true;
            return 0;
        }
        if (std::fwrite(data, 1, bytes, t->file) != bytes) {
            t->fileFailed = true;
            return 0;
        }
        t->bodyBytes += bytes;
        return bytes;
    }
    if (!t->Account(bytes)) return 0;
    t->bodyBytes += bytes;
    // An exception must not pass through curl's C code. Running out of memory sets no flag, so
    // Complete reports it as an Internal failure.
    try {
        t->response.body.append(data, bytes);
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Headers count towards the same memory limit as the body, so an endless header block is cut
    // off as well.
    if (!t->Account(bytes)) return 0;
    try {
        HttpResponse& r = t->response;
        const std::string_view raw(data, bytes);
        if (raw.empty()) return bytes;
        if (raw.starts_with("HTTP/")) {
            // A new answer begins (after an interim 1xx): only the last one's headers count.
            r.headers.clear();
            const std::string_view line = Trim(raw);
            // "HTTP/1.1 404 Not Found" gives protocol "HTTP/1.1" and reason "Not Found". "HTTP/2
            // 200" has no second space and leaves the reason empty. The status code is taken from
            // curl in Complete.
            const std::size_t firstSpace = line.find(' ');
            r.protocol = std::string(line.substr(0, firstSpace));
            r.reason.clear();
            if (firstSpace != std::string_view::npos) {
                std::string_view rest = line.substr(firstSpace + 1);
                const std::size_t secondSpace = rest.find(' ');
                if (secondSpace != std::string_view::npos) r.reason = std::string(Trim(rest.substr(secondSpace + 1)));
            }
            return bytes;
        }
        if (raw.front() == ' ' || raw.front() == '\t') {
            // An old-style folded line continues the previous header's value.
            const std::string_view more = Trim(raw);
            if (!r.headers.empty() && !more.empty()) {
                r.headers.back().value += ' ';
                r.headers.back().value += more;
            }
            return bytes;
        }
        // Just the first colon separates, so a value may contain colons itself.
        const std::size_t colon = raw.find(':');
        if (colon == std::string_view::npos) return bytes;  // the blank line that ends the block
        r.headers.push_back({std::string(Trim(raw.substr(0, colon))), std::string(Trim(raw.substr(colon + 1)))});
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

// A request that has ended but whose callback has not run. The cancelled mark is for entries in
// the batch being delivered; those still queued are simply erased.
struct Finished {
    HttpRequestId id = 0;
    HttpCallback callback;
    HttpResponse response;
    bool cancelled = false;
};

HttpResponse FailureResponse(HttpFailure failure, std::string message) {
    HttpResponse r;
    r.failure = failure;
    r.errorMessage = std::move(message);
    return r;
}

} // namespace

// Owns the curl multi handle and the three places a request can be in. A null multi means the
// setup failed.
struct HttpClient::Impl {
    HttpClientOptions options;
    CURLM* multi = nullptr;
    // Ids count up, and a request that fails in Start uses one too, so its failure can be matched
    // or cancelled.
    HttpRequestId nextId = 1;
    std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> running;
    std::deque<Finished> finished;     // ended, waiting for the next Poll to call back
    std::vector<Finished> delivering;  // the batch the current Poll is calling back
    // Index of the entry whose callback is running. Only entries after it still count as pending,
    // hence the loops from deliverIndex + 1.
    std::size_t deliverIndex = 0;
    bool polling = false;

    explicit Impl(HttpClientOptions o) : options(std::move(o)) {
        if (!CurlReady()) return;
        multi = curl_multi_init();
        if (!multi) return;
        // Curl reads 0 as "no limit", so the option is raised to at least 1.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(std::max(1, options.maxConnectionsPerHost)));
    }

    // Easy handles have to leave the multi handle before it is cleaned up, so everything is
    // cancelled first.
    ~Impl() {
        CancelAll();
        if (multi) curl_multi_cleanup(multi);
    }

    // Needed before an easy handle is destroyed or set up for another hop, as it must not be in
    // use by the multi handle then.
    void Detach(Transfer& t) {
        if (multi && t.easy) curl_multi_remove_handle(multi, t.easy);
    }

    // Drops requests without calling them back. Entries of the current batch are marked rather
    // than erased, because this may be called from a callback while Poll walks that vector.
    void CancelAll() {
        for (auto& [id, t] : running) Detach(*t);
        running.clear();
        finished.clear();
        for (std::size_t i = deliverIndex + 1; i < delivering.size(); ++i) delivering[i].cancelled = true;
    }

    // Queues the failure instead of calling back at once, so a callback does not run inside Start,
    // before the caller has the id.
    HttpRequestId Fail(HttpRequestId id, HttpCallback callback, HttpFailure failure, std::string message) {
        finished.push_back({id, std::move(callback), FailureResponse(failure, std::move(message))});
        return id;
    }

    // Sets the easy handle up for the transfer's current hop. False when curl refuses.
    bool Configure(Transfer& t) {
        // Called by Start and again for each redirect. The handle must be outside the multi
        // handle; the reset clears old options while curl keeps its live connections for reuse.
        CURL* e = t.easy;
        curl_easy_reset(e);
        if (t.headerList) {
            // The reset above has already made curl forget this list, so it can be freed and
            // rebuilt from the headers that remain.
            curl_slist_free_all(t.headerList);
            t.headerList = nullptr;
        }
        t.errorBuffer[0] = '\0';
        t.receivedBytes = 0;

        CURLcode rc = CURLE_OK;
        // Keeps the first error and skips the options after it, so one check at the end is enough.
        // Values are passed on with their exact type, which is why numbers are written as long or
        // cast: curl_easy_setopt is variadic and converts nothing.
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
        };
        set(CURLOPT_PRIVATE, static_cast<void*>(&t));
        set(CURLOPT_ERRORBUFFER, t.errorBuffer);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_URL, t.request.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed here, one hop at a time, so that each can be checked.
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_WRITEFUNCTION, &OnBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
        set(CURLOPT_HEADERFUNCTION, &OnHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caBundlePath.empty()) set(CURLOPT_CAINFO, options.caBundlePath.c_str());
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_USERAGENT, options.userAgent.c_str());

        // Negative values become 0, which curl takes as its built-in connect timeout.
        const auto connectMs = t.request.connectTimeout.count();
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(0, connectMs)));
        // Each hop gets just what is left of the total: with a 10 s limit and 4 s used, the next
        // hop has 6 s. The minimum is 1 ms because 0 would mean no limit to curl.
        if (t.deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*t.deadline - SteadyClock::now()).count();
            set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, left)));
        }

        const bool hasBody = t.request.body.has_value();
        // Setting post fields turns a request into a POST, so GET and DELETE with a body override
        // the method name. A POST without a body sets zero-length post fields to get the method
        // and an explicit empty body.
        switch (t.request.method) {
            case HttpMethod::Get:
                if (hasBody) set(CURLOPT_CUSTOMREQUEST, "GET");
                else set(CURLOPT_HTTPGET, 1L);
                break;
            case HttpMethod::Post:
                if (!hasBody) {
                    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
                    set(CURLOPT_POSTFIELDS, "");
                }
                break;
            case HttpMethod::Delete:
                set(CURLOPT_CUSTOMREQUEST, "DELETE");
                break;
        }
        // The size is set explicitly because the body may contain NUL bytes. Curl reads the data
        // in place, so t.request.body must stay unchanged until the hop ends.
        if (hasBody) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body->size()));
            set(CURLOPT_POSTFIELDS, t.request.body->data());
        }
        if (rc != CURLE_OK) return false;

        std::vector<std::string> lines;
        for (const HttpHeader& h : t.request.headers) {
            // curl's way of sending a header with an empty value is "Name;".
            lines.push_back(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
        }
        // In curl's list a name with a colon and no value removes the header curl would add on its
        // own.
        if (hasBody || t.request.method == HttpMethod::Post) {
            // No waiting for "100 Continue", and no form content type the caller did not ask for.
            lines.emplace_back("Expect:");
            if (!HasHeader(t.request.headers, "Content-Type")) lines.emplace_back("Content-Type:");
        }
        // curl_slist_append copies the text, so the local strings may go. On failure it returns
        // null and leaves the old list alone, which t.headerList still owns.
        for (const std::string& line : lines) {
            curl_slist* grown = curl_slist_append(t.headerList, line.c_str());
            if (!grown) return false;
            t.headerList = grown;
        }
        if (t.headerList && curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList) != CURLE_OK) return false;
        return true;
    }

    // Always returns an id, whatever happens; problems found here arrive through the callback at a
    // later Poll. The checks come before the request is moved into its Transfer.
    HttpRequestId Start(HttpRequest request, HttpCallback callback) {
        const HttpRequestId id = nextId++;
        if (!multi) return Fail(id, std::move(callback), HttpFailure::Internal, "the HTTP client could not be initialised");
        const std::optional<UrlParts> parts = ParseUrl(request.url);
        if (!parts) return Fail(id, std::move(callback), HttpFailure::BadUrl, "the address is not a valid absolute URL");
        // Curl may be built with other protocols such as ftp, so a valid address is not enough.
        if (!IsWebScheme(parts->scheme)) {
            return Fail(id, std::move(callback), HttpFailure::BadUrl,
                        "unsupported scheme \"" + parts->scheme + "\" (only http and https)");
        }
        if (auto problem = CheckHeaders(request.headers)) {
            return Fail(id, std::move(callback), HttpFailure::BadRequest, std::move(*problem));
        }

        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->callback = std::move(callback);
        t->request = std::move(request);
        t->maxBytes = options.maxResponseBytes;
        t->maxFileBytes = options.maxDownloadBytes;
        // The total time runs from here, not from the first Poll. Zero or less means no deadline.
        if (t->request.totalTimeout.count() > 0) t->deadline = SteadyClock::now() + t->request.totalTimeout;
        t->easy = curl_easy_init();
        // On failure the Transfer is not yet in running and frees its handle itself; the callback
        // is moved back out so that it can still be told.
        if (!t->easy || !Configure(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
            return Fail(id, std::move(t->callback), HttpFailure::Internal, "the request could not be set up");
        }
        running.emplace(id, std::move(t));
        return id;
    }

    // The id is copied first and t is gone afterwards, so callers must return without touching it.
    // Destroying it also removes a half-written file.
    void Finish(Transfer& t) {
        const HttpRequestId id = t.id;
        finished.push_back({id, std::move(t.callback), std::move(t.response)});
        running.erase(id);  // destroys t
    }

    // Partial headers and body are thrown away; just the number of redirects followed survives
    // into the failure.
    void FailTransfer(Transfer& t, HttpFailure failure, std::string message) {
        HttpResponse r = FailureResponse(failure, std::move(message));
        r.redirects = t.response.redirects;
        t.response = std::move(r);
        Finish(t);
    }

    // After a 3xx answer with a Location: either the next hop is under way (true), or the
    // transfer was finished with the reason it could not go on (false).
    bool FollowRedirect(Transfer& t, int status, const std::string& location) {
        // With a limit of 5, five redirects are followed and the sixth redirect answer fails the
        // request. A limit of 0 refuses the first one.
        if (t.response.redirects >= options.maxRedirects) {
            FailTransfer(t, HttpFailure::TooManyRedirects,
                         "stopped after " + std::to_string(options.maxRedirects) + " redirects");
            return false;
        }
        const std::optional<UrlParts> to = ParseUrl(location);
        const std::optional<UrlParts> from = ParseUrl(t.request.url);
        if (!to || !from || !IsWebScheme(to->scheme)) {
            FailTransfer(t, HttpFailure::BadRedirect, "refused a redirect to an address that is not http or https");
            return false;
        }
        if (from->scheme == "https" && to->scheme == "http") {
            FailTransfer(t, HttpFailure::BadRedirect, "refused a redirect from https down to http");
            return false;
        }
        // Without this check the next hop would still be started with the 1 ms minimum from
        // Configure.
        if (t.deadline && SteadyClock::now() >= *t.deadline) {
            FailTransfer(t, HttpFailure::Timeout, "the time limit ran out while following redirects");
            return false;
        }
        // Scheme, host and port must all match, so moving from http to https on the same host
        // already drops the credentials. They are erased from the request itself and do not come
        // back if a later hop returns to the first origin.
        const bool sameOrigin = from->scheme == to->scheme && from->host == to->host && from->port == to->port;
        if (!sameOrigin) std::erase_if(t.request.headers, [](const HttpHeader& h) { return IsCredentialHeader(h.name); });
        // What browsers do: 303 asks for a GET; 301 and 302 turn a POST into a GET; 307 and
        // 308 repeat the request as it was.
        const bool toGet = status == 303 || ((status == 301 || status == 302) && t.request.method == HttpMethod::Post);
        if (toGet) {
            t.request.method = HttpMethod::Get;
            t.request.body.reset();
        }
        t.request.url = location;
        // The count is saved before the response is replaced, then put back, so headers and body
        // of the redirect answer do not leak into the final one.
        const int hops = t.response.redirects + 1;
        t.response = HttpResponse{};
        t.response.redirects = hops;
        t.tooLarge = false;
        // The body state starts afresh so that StartBody decides again, by the new hop's status,
        // where the bytes go.
        t.DropFile();
        t.bodyBytes = 0;
        t.bodyStarted = false;
        t.toFile = false;
        if (!Configure(t) || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
            FailTransfer(t, HttpFailure::Internal, "the redirected request could not be set up");
            return false;
        }
        return true;
    }

    // Called once curl is done with a hop. It ends in Finish, in FailTransfer or in a new hop, so
    // t may no longer exist when it returns. An HTTP error status such as 404 is a normal answer
    // here, not a failure.
    void Complete(Transfer& t, CURLcode code) {
        Detach(t);
        if (code != CURLE_OK) {
            HttpFailure failure = HttpFailure::Internal;
            // The buffer holds curl's detailed text when there is one; otherwise the general text
            // for the code is used.
            std::string message = t.errorBuffer[0] ? std::string(t.errorBuffer) : curl_easy_strerror(code);
            // The two flags are checked before the codes, because an abort from our own callbacks
            // reaches here as the same curl write error.
            if (t.tooLarge) {
                failure = HttpFailure::ResponseTooLarge;
                // The limit named is the one that applied: the file limit if the body was being
                // saved, else the memory limit.
                message = "the answer is larger than " +
                          std::to_string(t.toFile ? options.maxDownloadBytes : options.maxResponseBytes) + " bytes";
            } else if (t.fileFailed) {
                message = "the answer could not be written to its file";
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                failure = HttpFailure::Timeout;
            } else if (code == CURLE_COULDNT_CONNECT) {
                // Curl has one code for every failed connect; the system error behind it tells a
                // refused port from an unreachable host.
                long osError = 0;
                curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osError);
                failure = osError == ECONNREFUSED ? HttpFailure::ConnectionRefused : HttpFailure::ConnectionFailed;
            } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) {
                failure = HttpFailure::HostNotFound;
            } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
                failure = HttpFailure::BadUrl;
            } else if (IsTlsError(code)) {
                failure = HttpFailure::Tls;
            } else if (code == CURLE_TOO_MANY_REDIRECTS) {
                failure = HttpFailure::TooManyRedirects;
            } else if (code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
                       code == CURLE_PARTIAL_FILE || code == CURLE_HTTP2 || code == CURLE_HTTP2_STREAM ||
                       code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_BAD_CONTENT_ENCODING ||
                       code == CURLE_HTTP3 || code == CURLE_QUIC_CONNECT_ERROR) {
                failure = HttpFailure::Network;
            }
            FailTransfer(t, failure, std::move(message));
            return;
        }
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            char* location = nullptr;
            // Curl gives the target as an absolute address, with a relative Location already
            // resolved. The text belongs to the easy handle, so it is copied before Configure
            // resets that handle.
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            // Without a Location the 3xx answer itself is what the caller gets.
            if (location) {
                FollowRedirect(t, static_cast<int>(status), std::string(location));
                return;
            }
        }
        // The file gets its final name before the callback can run, so a successful save is
        // complete when the caller hears of it.
        if (!t.request.saveTo.empty() && status >= 200 && status < 300 && !t.CommitFile()) {
            FailTransfer(t, HttpFailure::Internal, "the answer could not be written to its file");
            return;
        }
        Finish(t);
    }

    void Pump() {
        if (!multi || running.empty()) return;
        int stillRunning = 0;
        // Does what can be done without waiting; OnHeader and OnBody run inside this call.
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The handle and result are copied out because the message becomes invalid once
            // Complete detaches the handle. A redirect hop added there goes on with the next Pump.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            void* user = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
            if (auto* t = static_cast<Transfer*>(user)) Complete(*t, code);
        }
    }

    void Poll() {
        // A callback that calls Poll gets nothing done; otherwise it would replace the batch being
        // walked.
        if (polling) return;
        polling = true;
        // Whatever a callback does (even throw), the flag is reset and the rest of the batch
        // is kept for the next Poll.
        struct Restore {
            Impl& self;
            ~Restore() {
                // Going backwards with push_front keeps the order: if the callback at index 1 of 4
                // throws, entries 3 and then 2 are put in front, so the next Poll starts with 2.
                // After a normal run the index is at the end and nothing is put back.
                for (std::size_t i = self.delivering.size(); i > self.deliverIndex + 1; --i) {
                    Finished& item = self.delivering[i - 1];
                    if (!item.cancelled) self.finished.push_front(std::move(item));
                }
                self.delivering.clear();
                self.deliverIndex = 0;
                self.polling = false;
            }
        } restore{*this};

        Pump();
        if (finished.empty()) return;
        // The queue is emptied into a batch first, so requests that callbacks start and that fail
        // at once wait for the next Poll instead of prolonging this one.
        delivering.assign(std::make_move_iterator(finished.begin()), std::make_move_iterator(finished.end()));
        finished.clear();
        for (deliverIndex = 0; deliverIndex < delivering.size(); ++deliverIndex) {
            Finished& item = delivering[deliverIndex];
            if (item.cancelled) continue;
            // Both are moved into locals, so the entry is spent before the callback runs and
            // cannot be cancelled or delivered a second time.
            HttpCallback callback = std::move(item.callback);
            HttpResponse response = std::move(item.response);
            if (callback) callback(std::move(response));
        }
    }

    // True means the callback will not run. False covers unknown ids, requests already delivered
    // and the one whose callback is running now.
    bool Cancel(HttpRequestId id) {
        if (auto it = running.find(id); it != running.end()) {
            // Curl must let go of the handle before erasing destroys the Transfer, which also
            // removes its partial file.
            Detach(*it->second);
            running.erase(it);
            return true;
        }
        if (auto it = std::find_if(finished.begin(), finished.end(), [&](const Finished& f) { return f.id == id; });
            it != finished.end()) {
            finished.erase(it);
            return true;
        }
        for (std::size_t i = deliverIndex + 1; i < delivering.size(); ++i) {
            if (delivering[i].id == id && !delivering[i].cancelled) {
                delivering[i].cancelled = true;
                return true;
            }
        }
        return false;
    }

    // Leaves out the entry whose callback is running, so a callback that sees 0 knows it is the
    // last one.
    std::size_t PendingCount() const {
        std::size_t n = running.size() + finished.size();
        for (std::size_t i = deliverIndex + 1; i < delivering.size(); ++i) {
            if (!delivering[i].cancelled) ++n;
        }
        return n;
    }

    // Known just while the transfer runs; a finished request gives nothing even before its
    // callback. The bytes are those of the current hop, so a redirect starts the count again.
    std::optional<HttpProgress> Progress(HttpRequestId id) const {
        const auto it = running.find(id);
        if (it == running.end()) return std::nullopt;
        const Transfer& t = *it->second;
        HttpProgress progress;
        progress.received = t.bodyBytes;
        // Curl reports -1 when the server sent no length; total is then left unset.
        curl_off_t length = -1;
        if (t.easy && curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
            progress.total = static_cast<std::uint64_t>(length);
        }
        return progress;
    }

    bool IsPending(HttpRequestId id) const {
        if (running.contains(id)) return true;
        if (std::any_of(finished.begin(), finished.end(), [&](const Finished& f) { return f.id == id; })) return true;
        for (std::size_t i = deliverIndex + 1; i < delivering.size(); ++i) {
            if (delivering[i].id == id && !delivering[i].cancelled) return true;
        }
        return false;
    }
};

HttpClient::HttpClient(HttpClientOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
HttpClient::~HttpClient() = default;

HttpRequestId HttpClient::Start(HttpRequest request, HttpCallback callback) {
    return m_impl->Start(std::move(request), std::move(callback));
}

bool HttpClient::Cancel(HttpRequestId id) { return m_impl->Cancel(id); }

void HttpClient::CancelAll() { m_impl->CancelAll(); }

void HttpClient::Poll() { m_impl->Poll(); }

void HttpClient::WaitForActivity(std::chrono::milliseconds timeout) {
    // With nothing running it returns at once, so queued failures do not have to wait for a Poll.
    if (!m_impl->multi || m_impl->running.empty()) return;
    // Sleeps until a socket is ready or the time is up, and moves no data itself; Poll must
    // follow. A negative timeout counts as 0.
    curl_multi_poll(m_impl->multi, nullptr, 0, static_cast<int>(std::max<long long>(0, timeout.count())), nullptr);
}

std::size_t HttpClient::PendingCount() const { return m_impl->PendingCount(); }

bool HttpClient::IsPending(HttpRequestId id) const { return m_impl->IsPending(id); }

std::optional<HttpProgress> HttpClient::Progress(HttpRequestId id) const { return m_impl->Progress(id); }

const HttpClientOptions& HttpClient::Options() const { return m_impl->options; }

} // namespace zp::net

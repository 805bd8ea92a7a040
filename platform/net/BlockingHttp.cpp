/*
 * Runs one request on a private HttpClient by alternating Poll with short waits until the callback
 * has stored a response.
 */
#include "platform/net/BlockingHttp.h"

#include <chrono>
#include <optional>
#include <utility>

namespace zp::net {

HttpResponse FetchBlocking(HttpRequest request, const HttpClientOptions& options, const std::function<bool()>& abandon) {
    HttpClient client(options);
    std::optional<HttpResponse> answer;
    const HttpRequestId id = client.Start(std::move(request), [&answer](HttpResponse response) { answer = std::move(response); });
    // The first Poll starts the transfer; a request that cannot be sent answers there too.
    client.Poll();
    while (!answer) {
        // Asked before each wait, so a true answer is noticed about 50 ms late at most; Cancel
        // drops the callback, so the response is built here.
        if (abandon && abandon()) {
            client.Cancel(id);
            HttpResponse abandoned;
            abandoned.failure = HttpFailure::Internal;
            abandoned.errorMessage = "abandoned";
            return abandoned;
        }
        client.WaitForActivity(std::chrono::milliseconds(50));
        client.Poll();
    }
    return std::move(*answer);
}

} // namespace zp::net

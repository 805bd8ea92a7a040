// One request run to its end on the calling thread, for threads that may wait: an SDK
// stand-in's own thread, never the frame loop. It uses a client of its own, so the
// verification, limits and failures are the frame loop's HttpClient's exactly.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/net/HttpTypes.h"

#include <functional>

namespace zp::net {

// Returns when the answer is in or the request failed (its own time limits bound the wait).
// `abandon`, when given, is asked now and then while waiting; true ends the request at once
// with an Internal failure ("abandoned").
HttpResponse FetchBlocking(HttpRequest request, const HttpClientOptions& options = {},
                           const std::function<bool()>& abandon = {});

} // namespace zp::net

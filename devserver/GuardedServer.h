// The backend's HTTP(S) server: cpp-httplib's routing and answers over connections that
// are served here. Each request is read first by RequestReader within RequestLimits (the
// library itself bounds neither chunked bodies nor the number of header fields), then handed
// to the library whole; a request over a limit is answered 413, 414 or 431 and its
// connection ends. Answers leave in one write.
#pragma once

#include "devserver/RequestReader.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace zp::devserver {

struct ConnectionSettings {
    RequestLimits limits;
    std::chrono::seconds keepAlive{2};        // an idle connection ends after this
    std::size_t requestsPerConnection = 1000;
    std::chrono::seconds readTimeout{5};      // no byte for this long ends the connection
    std::chrono::seconds writeTimeout{5};
    std::chrono::seconds requestTime{30};     // a whole request (head and body) must arrive within this
};

// A plain server when both paths are empty, else HTTPS with that certificate and key. Check
// is_valid() before use.
std::unique_ptr<httplib::Server> MakeGuardedServer(const ConnectionSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile);

} // namespace zp::devserver

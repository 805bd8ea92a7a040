/*
 * Runs the HTTP client from the runtime's input step, normally with one poll per frame.
 */
#include "platform/net/HttpSystem.h"

#include <memory>
#include <utility>

namespace zp::net {

HttpSystem::HttpSystem(HttpClientOptions options) : m_client(std::move(options)) {}

HttpSystem& HttpSystem::Install(Runtime& runtime, HttpClientOptions options) {
    return runtime.GetOrAddSystem<HttpSystem>([&] { return std::make_unique<HttpSystem>(std::move(options)); });
}

HttpSystem* HttpSystem::Find(const Runtime& runtime) { return runtime.GetSystem<HttpSystem>(); }

void HttpSystem::OnInput(Runtime&) {
    m_client.Poll();
    // Callbacks made by Poll may start new requests, which only a later Poll delivers, so the
    // count is read again each round.
    while (m_settle && m_client.PendingCount() > 0) {
        m_client.WaitForActivity(std::chrono::milliseconds(20));
        m_client.Poll();
    }
}

} // namespace zp::net

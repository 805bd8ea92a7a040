// Plugs an HttpClient into a runtime's frame loop: it polls at the start of every frame,
// with the input, so answers are handled before Update and before routines resume. It dies
// with the runtime, after the scene tree, cancelling whatever is still running.
#pragma once

#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"

namespace zp::net {

class HttpSystem final : public RuntimeSystem {
public:
    explicit HttpSystem(HttpClientOptions options = {});

    // Creates the runtime's HTTP system with these options; when the runtime already has
    // one, that one is returned unchanged.
    static HttpSystem& Install(Runtime& runtime, HttpClientOptions options = {});
    // The runtime's HTTP system, or null when none was installed.
    static HttpSystem* Find(const Runtime& runtime);

    HttpClient& Client() { return m_client; }

    // When set, every frame's poll waits until no request is left in flight, including those
    // the answers start, so that answers land on the same frames on every run. Only for
    // deterministic runs against a local server: the frame loop blocks meanwhile (each
    // request's own time limits bound the wait).
    void SetSettleEachFrame(bool settle) { m_settle = settle; }
    bool SettlesEachFrame() const { return m_settle; }

    void OnInput(Runtime& runtime) override;

private:
    HttpClient m_client;
    bool m_settle = false;
};

} // namespace zp::net

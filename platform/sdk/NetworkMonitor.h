// Whether the device can reach the network. The system monitor says yes when an interface
// other than loopback is up and running with a routable address, or when a configured probe
// address (host:port, e.g. the local backend) accepts a TCP connection within a short
// time-out. The program and tests can force the answer either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::sdk {

class NetworkMonitor {
public:
    virtual ~NetworkMonitor() = default;

    virtual bool IsReachable() = 0;

    // The forced answer when set, otherwise the current monitor's.
    static bool Reachable();
    // Forces Reachable() to `reachable`; nothing lifts the force.
    static void Force(std::optional<bool> reachable);
    static std::optional<bool> Forced();

    // The monitor in use. Without an installed one, a SystemNetworkMonitor with the defaults.
    static std::shared_ptr<NetworkMonitor> Current();
    // Null puts the default back.
    static void SetCurrent(std::shared_ptr<NetworkMonitor> monitor);
};

class SystemNetworkMonitor final : public NetworkMonitor {
public:
    // The longest a probe may hold up its caller (the frame loop).
    static constexpr std::chrono::milliseconds kMaxProbeTimeout{200};

    struct Options {
        // Ask the system's interfaces first.
        bool useInterfaces = true;
        // "host:port", "[v6]:port"; the host a numeric address or "localhost". Empty: no probe.
        std::string probeAddress;
        // Capped at kMaxProbeTimeout.
        std::chrono::milliseconds probeTimeout{150};
    };

    struct Endpoint {
        std::string host;  // numeric address
        std::uint16_t port = 0;
    };

    explicit SystemNetworkMonitor(Options options);
    SystemNetworkMonitor() : SystemNetworkMonitor(Options{}) {}

    bool IsReachable() override;

    // Whether an interface other than loopback is up and running with an IPv4 or IPv6
    // address that is not link-local.
    static bool HasUsableInterface();
    // Whether `endpoint` accepts a TCP connection within `timeout`.
    static bool ProbeAccepts(const Endpoint& endpoint, std::chrono::milliseconds timeout);
    // The endpoints a probe address stands for ("localhost" gives both loopback addresses);
    // empty for an address that is not usable.
    static std::vector<Endpoint> ParseProbeAddress(std::string_view address);

private:
    Options m_options;
    std::vector<Endpoint> m_probe;
};

} // namespace zp::sdk

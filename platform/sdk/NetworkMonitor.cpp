/*
 * Decides whether the network can be reached, from a forced answer, the system's interfaces or a
 * short TCP probe. Reachable looks at the forced answer first and otherwise asks the current
 * monitor. SystemNetworkMonitor parses its probe address once, at construction; IsReachable then
 * tries the cheap interface check before it connects to the parsed endpoints. Hosts are numeric
 * throughout, so no name lookup can stall the caller.
 */
#include "platform/sdk/NetworkMonitor.h"

#include "platform/core/Log.h"
#include "platform/sdk/CurrentInstance.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zp::sdk {
namespace {

CurrentInstance<NetworkMonitor>& Instance() {
    static CurrentInstance<NetworkMonitor> instance([] { return std::make_shared<SystemNetworkMonitor>(); });
    return instance;
}

// An empty forced value means no override, which differs from a forced false. The mutex keeps a
// reader from seeing the optional half written.
struct ForceState {
    std::mutex mutex;
    std::optional<bool> forced;
};

ForceState& SharedForce() {
    static ForceState state;
    return state;
}

// Judges the address alone, not whether anything answers. Private ranges count as routable, since
// a local network may lead further.
bool IsRoutable(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        const std::uint32_t ip = ntohl(v4->sin_addr.s_addr);
        const bool loopback = (ip >> 24) == 127;
        const bool linkLocal = (ip >> 16) == 0xA9FE;  // 169.254.0.0/16: no DHCP answer
        return ip != 0 && !loopback && !linkLocal;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        const in6_addr& a = v6->sin6_addr;
        // fe80::/10 exists on every interface that is up; it reaches no further than the link.
        const bool linkLocal = a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80;
        return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a) && !linkLocal;
    }
    // The interface list also holds entries of other families, such as link-layer ones, which say
    // nothing about IP.
    return false;
}

// A socket address for a numeric `host`; false when it is not one.
bool ToSocketAddress(const SystemNetworkMonitor::Endpoint& endpoint, sockaddr_storage& out, socklen_t& length) {
    // Clears the fields not set below, such as the IPv6 flow label and scope.
    std::memset(&out, 0, sizeof out);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    // inet_pton accepts only numeric text and returns 1 on success, so a host name falls through
    // both attempts.
    if (inet_pton(AF_INET, endpoint.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(endpoint.port);
        // The length must be that of the family in use, not of the larger storage.
        length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET6, endpoint.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(endpoint.port);
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

} // namespace

bool NetworkMonitor::Reachable() {
    // Forced returns a copy with its lock already released, so the monitor is queried without it.
    if (const auto forced = Forced()) return *forced;
    return Current()->IsReachable();
}

void NetworkMonitor::Force(std::optional<bool> reachable) {
    ForceState& state = SharedForce();
    std::lock_guard lock(state.mutex);
    state.forced = reachable;
}

std::optional<bool> NetworkMonitor::Forced() {
    ForceState& state = SharedForce();
    std::lock_guard lock(state.mutex);
    return state.forced;
}

std::shared_ptr<NetworkMonitor> NetworkMonitor::Current() { return Instance().Get(); }

void NetworkMonitor::SetCurrent(std::shared_ptr<NetworkMonitor> monitor) { Instance().Set(std::move(monitor)); }

SystemNetworkMonitor::SystemNetworkMonitor(Options options) : m_options(std::move(options)) {
    // A negative time-out becomes 0 and 500 ms becomes 200 ms. With 0 the probe is effectively
    // off, as IsReachable finds no time left.
    m_options.probeTimeout = std::clamp(m_options.probeTimeout, std::chrono::milliseconds(0), kMaxProbeTimeout);
    if (!m_options.probeAddress.empty()) {
        m_probe = ParseProbeAddress(m_options.probeAddress);
        // An unusable address is not fatal; the monitor goes on with the interface check alone, if
        // that is enabled.
        if (m_probe.empty()) {
            Log::Warning("Network: the probe address is not a numeric host (or localhost) with a port; no probe");
        }
    }
}

bool SystemNetworkMonitor::IsReachable() {
    if (m_options.useInterfaces && HasUsableInterface()) return true;
    // One time budget for all of the probe's endpoints, so the caller never waits longer.
    const auto deadline = std::chrono::steady_clock::now() + m_options.probeTimeout;
    for (const Endpoint& endpoint : m_probe) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remainder is cut to whole milliseconds, so less than one counts as spent. With a
        // budget of 150 ms, an endpoint that is refused after 10 ms leaves about 140 ms for the
        // next.
        if (left.count() <= 0) break;
        if (ProbeAccepts(endpoint, left)) return true;
    }
    return false;
}

// A failure to list the interfaces counts as no interface, so a configured probe still gets its
// turn.
bool SystemNetworkMonitor::HasUsableInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        Log::Warning(std::string("Network: cannot list the interfaces: ") + std::strerror(errno));
        return false;
    }
    bool usable = false;
    // An interface appears once for each of its addresses; the loop ends at the first usable one,
    // which also keeps a later entry from overwriting the result.
    for (const ifaddrs* it = list; it && !usable; it = it->ifa_next) {
        // Interfaces without an address are listed with a null pointer here.
        if (!it->ifa_addr) continue;
        const unsigned flags = it->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        usable = IsRoutable(it->ifa_addr);
    }
    // The entries belong to this list, so it is freed only after the last look at them.
    freeifaddrs(list);
    return usable;
}

bool SystemNetworkMonitor::ProbeAccepts(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (endpoint.port == 0 || !ToSocketAddress(endpoint, address, length)) return false;
    // Non-blocking, so that connect returns at once and poll can enforce the time limit;
    // close-on-exec keeps the descriptor out of programs started meanwhile.
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool accepted = false;
    // A connection can succeed immediately; any error other than EINPROGRESS is final.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        accepted = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, timeout.count())));
        // 0 is a time-out and -1 an error, and both leave the endpoint as not accepting.
        if (ready == 1) {
            int error = 0;
            socklen_t size = sizeof error;
            // Being writable only means that the attempt has ended. A refused connection gets here
            // too, and SO_ERROR tells the two apart.
            accepted = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    ::close(fd);
    return accepted;
}

std::vector<SystemNetworkMonitor::Endpoint> SystemNetworkMonitor::ParseProbeAddress(std::string_view address) {
    std::string_view host;
    std::string_view port;
    if (!address.empty() && address.front() == '[') {
        const auto close = address.find(']');
        // The bracket must be followed directly by a colon. For "[::1]:8080" it closes at index 4,
        // so the host is the three characters "::1" and the port starts at index 6.
        if (close == std::string_view::npos || close + 1 >= address.size() || address[close + 1] != ':') return {};
        host = address.substr(1, close - 1);
        port = address.substr(close + 2);
    } else {
        const auto colon = address.rfind(':');
        if (colon == std::string_view::npos) return {};
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) return {};  // a bare IPv6 address needs brackets
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be a number from 1 to 65535: "80x" stops early, an empty port does not
    // parse, and 70000 is out of range.
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return {};
    const auto portNumber = static_cast<std::uint16_t>(value);
    // Names other than localhost would need a resolver, which can block for seconds.
    if (host == "localhost") return {{"127.0.0.1", portNumber}, {"::1", portNumber}};
    Endpoint endpoint{std::string(host), portNumber};
    sockaddr_storage scratch{};
    socklen_t length = 0;
    // The converted address is thrown away; this only proves that the host is numeric.
    if (!ToSocketAddress(endpoint, scratch, length)) return {};
    return {endpoint};
}

} // namespace zp::sdk

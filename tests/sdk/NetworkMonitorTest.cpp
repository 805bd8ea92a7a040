/*
 * Checks how reachability is decided: a forced answer first, then the current NetworkMonitor, and
 * for SystemNetworkMonitor a TCP connection to a probe address. Real loopback sockets play the
 * backend, either listening, closed, or silent with a full backlog. The forced answer and the
 * current monitor are static, so the fixture resets both after each test. The probe tests switch
 * the interface check off, which leaves the connection attempt as the only source of a yes.
 */
#include "platform/core/Log.h"
#include "platform/sdk/NetworkMonitor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace zp::sdk;
using namespace std::chrono_literals;

namespace {

// A TCP listener on a free loopback port.
class Listener {
public:
    explicit Listener(int backlog = 8) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        // Nothing here ever calls accept(). The kernel completes connections into the backlog by
        // itself, which is all that a probe needs to succeed.
        EXPECT_EQ(::listen(m_fd, backlog), 0);
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        // Setting -1 makes a second Close() harmless: the destructor runs it again after a test
        // has closed the listener, and the number may by then belong to another descriptor.
        m_fd = -1;
        if (m_filler >= 0) ::close(m_filler);
        m_filler = -1;
    }
    // Takes the only place in a backlog of 0 and never lets it go: from then on the kernel
    // drops further connection attempts silently, like a host that does not answer.
    void FillBacklog() {
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        EXPECT_EQ(::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    std::uint16_t Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
};

struct NetworkMonitorTest : ::testing::Test {
    zp::LogCapture logs;
    ~NetworkMonitorTest() override {
        NetworkMonitor::Force(std::nullopt);
        NetworkMonitor::SetCurrent(nullptr);
    }
    // The short default time-out keeps the failing probes from slowing the tests.
    static std::shared_ptr<SystemNetworkMonitor> ProbeOnly(std::string address,
                                                          std::chrono::milliseconds timeout = 150ms) {
        return std::make_shared<SystemNetworkMonitor>(SystemNetworkMonitor::Options{
            .useInterfaces = false, .probeAddress = std::move(address), .probeTimeout = timeout});
    }
};

// A monitor with a fixed answer, counting questions.
struct FixedMonitor : NetworkMonitor {
    explicit FixedMonitor(bool answer) : answer(answer) {}
    bool IsReachable() override {
        ++asked;
        return answer;
    }
    bool answer;
    int asked = 0;
};

TEST_F(NetworkMonitorTest, AForcedAnswerWinsOverTheMonitor) {
    auto monitor = std::make_shared<FixedMonitor>(true);
    NetworkMonitor::SetCurrent(monitor);
    EXPECT_TRUE(NetworkMonitor::Reachable());
    NetworkMonitor::Force(false);
    EXPECT_FALSE(NetworkMonitor::Reachable());
    monitor->answer = false;
    NetworkMonitor::Force(true);
    EXPECT_TRUE(NetworkMonitor::Reachable());
    // Three questions so far but one reached the monitor: while an answer is forced, the monitor
    // is not asked.
    EXPECT_EQ(monitor->asked, 1);
    NetworkMonitor::Force(std::nullopt);
    // With the force lifted the monitor counts again, and its own answer was changed to false
    // above.
    EXPECT_FALSE(NetworkMonitor::Reachable());
}

TEST_F(NetworkMonitorTest, TheProbeFindsAListeningBackendAndMissesAClosedOne) {
    Listener backend;
    const auto monitor = ProbeOnly(backend.Address());
    EXPECT_TRUE(monitor->IsReachable());
    EXPECT_TRUE(ProbeOnly("localhost:" + std::to_string(backend.Port()))->IsReachable());
    backend.Close();
    // The same monitor is asked again, so a yes remembered from the first probe would fail here.
    EXPECT_FALSE(monitor->IsReachable());
}

TEST_F(NetworkMonitorTest, ASilentEndpointHoldsTheCallerForTheTimeOutAtMost) {
    Listener silent(0);
    silent.FillBacklog();
    // The second pair shows the upper limit: a time-out of 10000 ms is cut to 200 ms, while 60 ms
    // is used as given.
    for (const auto& [asked, expected] : {std::pair{60ms, 60ms}, std::pair{10000ms, 200ms}}) {
        SCOPED_TRACE(asked.count());
        const auto monitor = ProbeOnly(silent.Address(), asked);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(monitor->IsReachable());
        const auto waited = std::chrono::steady_clock::now() - start;
        // For 60 ms the accepted wait runs from 50 to below 210 ms. The lower bound shows that the
        // probe really waited and was not refused at once.
        EXPECT_GE(waited, expected - 10ms);
        EXPECT_LT(waited, expected + 150ms);
    }
}

TEST_F(NetworkMonitorTest, ProbeAddresses) {
    struct Case {
        const char* text;
        std::size_t endpoints;
    };
    // A count of 0 means the text is refused: port 0 or above 65535, trailing characters, an IPv6
    // address without brackets, a missing colon, and any host name other than "localhost".
    for (const Case& c : {Case{"127.0.0.1:8443", 1}, Case{"[::1]:8443", 1}, Case{"localhost:80", 2},
                          Case{"10.0.0.2:65535", 1}, Case{"127.0.0.1", 0}, Case{"127.0.0.1:0", 0},
                          Case{"127.0.0.1:65536", 0}, Case{"127.0.0.1:80x", 0}, Case{"::1:80", 0},
                          Case{"[::1]80", 0}, Case{"backend.example:443", 0}, Case{":443", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SystemNetworkMonitor::ParseProbeAddress(c.text).size(), c.endpoints);
    }
    EXPECT_EQ(SystemNetworkMonitor::ParseProbeAddress("[::1]:8443").at(0).host, "::1");
    EXPECT_EQ(SystemNetworkMonitor::ParseProbeAddress("[::1]:8443").at(0).port, 8443);

    // An unusable probe is said so once, and it never answers yes.
    EXPECT_FALSE(ProbeOnly("backend.example:443")->IsReachable());
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "probe address"));
}

TEST_F(NetworkMonitorTest, WithNeitherInterfacesNorAProbeNothingIsReachable) {
    // An empty address is no probe at all, and with interfaces off too the answer falls to no
    // rather than yes.
    EXPECT_FALSE(ProbeOnly("")->IsReachable());
}

} // namespace

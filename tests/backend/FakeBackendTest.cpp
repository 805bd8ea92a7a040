// The scripted backend's own lifetime: the client tests end with requests still on their way,
// so the backend is destroyed while its server threads are handling them.
#include "tests/backend/FakeBackend.h"
#include "tests/backend/PipelineFixture.h"

#include "platform/net/BlockingHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using backend_test::FakeAnswer;
using backend_test::FakeBackend;
using backend_test::SeenRequest;

int PortOf(const std::string& baseUrl) {
    const std::size_t colon = baseUrl.rfind(':');
    return std::stoi(baseUrl.substr(colon + 1));
}

// Whether a connection to the loopback port is refused (nobody listens there any more).
bool Refused(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    ::close(fd);
    return refused;
}

// The answer is held until the backend has begun to go (its port no longer takes connections);
// the request being handled then still finds the backend's records, and is answered.
TEST(FakeBackendTest, DestroyingItWaitsForTheRequestBeingHandledAndKeepsItsRecordsUntilThen) {
    auto backend = std::make_unique<FakeBackend>(pipeline_test::kPayloadKey, pipeline_test::kIv);
    FakeBackend* const raw = backend.get();
    const std::string url = backend->BaseUrl() + "slow";
    const int port = PortOf(backend->BaseUrl());

    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<SeenRequest> seenWhileGoing;
    backend->Answer("slow", [&, released](const SeenRequest&) {
        entered.set_value();
        released.wait();
        seenWhileGoing = raw->Requests();
        return FakeAnswer{};
    });

    zp::net::HttpResponse response;
    std::thread client([&] { response = zp::net::FetchBlocking(zp::net::HttpRequest::Get(url)); });
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    std::thread destroyer([&] { backend.reset(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Refused(port) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool stopped = Refused(port);
    release.set_value();
    destroyer.join();
    client.join();

    EXPECT_TRUE(stopped) << "the server stops listening as the backend goes";
    ASSERT_EQ(seenWhileGoing.size(), 1u) << "the records live until the server has stopped";
    EXPECT_EQ(seenWhileGoing[0].path, "slow");
    EXPECT_EQ(seenWhileGoing[0].method, "GET");
    EXPECT_EQ(response.status, 200) << "the request on its way is answered, not cut off";
}

} // namespace

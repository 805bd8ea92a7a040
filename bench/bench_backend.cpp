// Requests per second of the local backend over keep-alive connections, with one and with
// four client threads, each thread with its own connection:
//   plain_ip_echo          GET /ip, answered in clear: the HTTP floor.
//   encrypted_userinfo     POST en/update/userinfo with a real AES-CBC + Base64 body: decrypt,
//                          parse, check the user, one SQLite write, encrypt the answer.
// The server runs in this process on a loopback port with a database file in a temporary
// folder. After the runs the two rates and their ratio are printed per thread count.
#include "devserver/BackendServer.h"
#include "platform/core/Log.h"
#include "platform/json/JsonText.h"
#include "platform/net/Crypto.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <iostream>
#include <map>
#include <utility>
#include <memory>
#include <string>

namespace {

namespace json = zp::json;
using zp::net::Crypto;

// Throwaway values for this run only.
constexpr const char* kKey = "5a4b3c2d1e0f6789";
constexpr const char* kIv = "2718281828459045";
constexpr int kAppId = 18;
constexpr int kClientThreads = 4;

struct Shared {
    std::unique_ptr<zp::devserver::BackendServer> server;
    std::string updateBody;  // Base64 of the encrypted UpdateUser record
};

Shared& State() {
    static Shared shared;
    return shared;
}

std::string Encrypt(const std::string& plain) {
    return Crypto::Base64Encode(Crypto::AesCbcEncrypt(plain, kKey, kIv).ValueOr(""));
}

httplib::Headers BackendHeaders() {
    return {{"lang", "cn"}, {"iv", kIv}, {"Pkg-Name", "com.quillon.zephyra"}, {"app_id", std::to_string(kAppId)},
            {"test_test", "test_val"}};
}

std::unique_ptr<httplib::Client> NewClient() {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", State().server->Port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return client;
}

// Starts the server and logs a user in; the user's update body is what the POSTs send.
bool SetUp(const std::filesystem::path& folder) {
    zp::devserver::BackendOptions options;
    options.payloadKey = kKey;
    options.iv = kIv;
    options.appIds = {kAppId};
    options.databaseFile = folder / "bench.db";
    options.threads = 8;
    State().server = std::make_unique<zp::devserver::BackendServer>(options);
    std::string error;
    if (!State().server->Start(&error)) {
        std::cerr << "bench_backend: the backend did not start: " << error << "\n";
        return false;
    }
    json::Json login = {{"user_id", 0},     {"app_id", kAppId}, {"platform", 0}, {"token", ""},
                        {"openid", ""},     {"device_id", "bench-device"}, {"name", ""}, {"avatar_url", ""},
                        {"country", "cn"},  {"adid", ""},       {"app_version", "19"}};
    auto client = NewClient();
    auto answer = client->Post("/en/user/login", BackendHeaders(), Encrypt(json::WriteJsonText(login)),
                               "application/json;charset=utf-8");
    auto cipher = answer ? Crypto::Base64Decode(answer->body) : zp::net::CryptoResult::Failure("no answer");
    auto plain = cipher ? Crypto::AesCbcDecrypt(*cipher, kKey, kIv) : cipher;
    json::Json envelope;
    if (!plain || !json::ParseJsonText(*plain, envelope) || envelope["code"] != 0) {
        std::cerr << "bench_backend: the login failed\n";
        return false;
    }
    json::Json update = {{"user_id", envelope["data"]["ID"]}, {"app_id", kAppId}, {"app_version", "19"},
                         {"coin", 0}, {"money", 12.34}, {"rv_count", 5}, {"name", ""}};
    State().updateBody = Encrypt(json::WriteJsonText(update));
    return true;
}

void plain_ip_echo(benchmark::State& state) {
    auto client = NewClient();
    for (auto _ : state) {
        auto result = client->Get("/ip");
        if (!result || result->status != 200) {
            state.SkipWithError("the IP echo failed");
            break;
        }
        benchmark::DoNotOptimize(result->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void encrypted_userinfo(benchmark::State& state) {
    auto client = NewClient();
    const httplib::Headers headers = BackendHeaders();
    const std::string& body = State().updateBody;
    for (auto _ : state) {
        auto result = client->Post("/en/update/userinfo", headers, body, "application/json;charset=utf-8");
        // A refusal is also a 200 with an encrypted envelope; a short body is one.
        if (!result || result->status != 200 || result->body.size() < 64) {
            state.SkipWithError("the encrypted update failed");
            break;
        }
        benchmark::DoNotOptimize(result->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(plain_ip_echo)->Threads(1)->Threads(kClientThreads)->UseRealTime()->MinTime(1.0);
BENCHMARK(encrypted_userinfo)->Threads(1)->Threads(kClientThreads)->UseRealTime()->MinTime(1.0);

// Remembers each run's rate while printing as usual.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && !run.error_occurred) {
                rates[{run.run_name.function_name, run.threads}] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::pair<std::string, int>, double> rates;  // by benchmark and thread count
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zp::Log::SetConsoleLevel(zp::LogLevel::Error);

    std::string pattern = (std::filesystem::temp_directory_path() / "zephyra-bench-backend-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "bench_backend: cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path folder = pattern;
    int status = 1;
    if (SetUp(folder)) {
        RateReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (int threads : {1, kClientThreads}) {
            const double plain = reporter.rates[{"plain_ip_echo", threads}];
            const double encrypted = reporter.rates[{"encrypted_userinfo", threads}];
            std::printf("\nlocal backend, %d client thread%s, keep-alive:\n", threads, threads == 1 ? "" : "s");
            std::printf("  plain GET /ip                 %10.0f requests/s\n", plain);
            std::printf("  encrypted POST userinfo       %10.0f requests/s\n", encrypted);
            if (plain > 0 && encrypted > 0) std::printf("  encrypted / plain             %10.2f\n", encrypted / plain);
        }
        status = 0;
    }
    State().server.reset();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}

// Requests per second of the local backend over keep-alive connections, with one and with
// four client threads, each thread with its own connection and its own player:
//   plain_ip_echo          GET /ip, answered in clear: the HTTP floor.
//   encrypted_userinfo     POST en/update/userinfo with a real AES-CBC + Base64 body: decrypt,
//                          parse, read the user, encrypt the answer. The body repeats the
//                          stored balance, so nothing is written.
//   encrypted_userinfo_credit
//                          the same POST with a balance that differs from the one before, as
//                          after every credit: one SQLite write each (requests that arrive
//                          together share a commit).
// The server runs in this process on a loopback port with a database file in a temporary
// folder. After the runs the rates and their ratios to the plain rate are printed per thread
// count; with --benchmark_repetitions the figures are the medians of the repetitions, with
// their lowest and highest.
#include "devserver/BackendServer.h"
#include "platform/core/Log.h"
#include "platform/json/JsonText.h"
#include "platform/net/Crypto.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace json = zp::json;
using zp::net::Crypto;

// Throwaway values for this run only.
constexpr const char* kKey = "5a4b3c2d1e0f6789";
constexpr const char* kIv = "2718281828459045";
constexpr int kAppId = 18;
constexpr int kClientThreads = 4;

// Two balances: the credit benchmark alternates them, so that each update changes the row.
constexpr std::array<double, 2> kBalances = {12.34, 12.35};

struct Player {
    std::array<std::string, 2> updates;  // Base64 of the encrypted UpdateUser records, one per balance
};

struct Shared {
    std::unique_ptr<zp::devserver::BackendServer> server;
    std::vector<Player> players;  // one per client thread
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

std::string UpdateBody(const json::Json& userId, double money) {
    json::Json update = {{"user_id", userId}, {"app_id", kAppId}, {"app_version", "19"},
                         {"coin", 0},         {"money", money},   {"rv_count", 5}, {"name", ""}};
    return Encrypt(json::WriteJsonText(update));
}

// Logs one player in; their update bodies are what the POSTs send.
bool AddPlayer(const std::string& device) {
    json::Json login = {{"user_id", 0},     {"app_id", kAppId}, {"platform", 0}, {"token", ""},
                        {"openid", ""},     {"device_id", device}, {"name", ""}, {"avatar_url", ""},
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
    Player player;
    for (std::size_t i = 0; i < kBalances.size(); ++i) player.updates[i] = UpdateBody(envelope["data"]["ID"], kBalances[i]);
    State().players.push_back(std::move(player));
    return true;
}

// Starts the server and logs in one player per client thread.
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
    for (int i = 0; i < kClientThreads; ++i) {
        if (!AddPlayer("bench-device-" + std::to_string(i))) return false;
    }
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

void PostUpdates(benchmark::State& state, bool changing) {
    auto client = NewClient();
    const httplib::Headers headers = BackendHeaders();
    const Player& player = State().players.at(static_cast<std::size_t>(state.thread_index()));
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::string& body = player.updates[changing ? turn++ % player.updates.size() : 0];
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

void encrypted_userinfo(benchmark::State& state) { PostUpdates(state, false); }
void encrypted_userinfo_credit(benchmark::State& state) { PostUpdates(state, true); }

BENCHMARK(plain_ip_echo)->Threads(1)->Threads(kClientThreads)->UseRealTime();
BENCHMARK(encrypted_userinfo)->Threads(1)->Threads(kClientThreads)->UseRealTime();
BENCHMARK(encrypted_userinfo_credit)->Threads(1)->Threads(kClientThreads)->UseRealTime();

// A benchmark's rate over its repetitions.
struct Rate {
    double median = 0;
    double lowest = 0;
    double highest = 0;
    std::size_t repetitions = 0;
};

// Remembers the rate of every repetition while printing as usual. The aggregates (mean,
// median, stddev, cv) are figures about the rates, not rates, so they are never taken for
// one; only when the repetitions themselves are not reported does the median aggregate serve.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end() || run.error_occurred) continue;
            const std::pair<std::string, int> key{run.run_name.function_name, run.threads};
            if (run.run_type == Run::RT_Iteration) m_repetitions[key].push_back(it->second.value);
            else if (run.aggregate_name == "median") m_medians[key] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Rate Of(const std::string& benchmark, int threads) const {
        Rate rate;
        const std::pair<std::string, int> key{benchmark, threads};
        if (auto it = m_repetitions.find(key); it != m_repetitions.end() && !it->second.empty()) {
            std::vector<double> values = it->second;
            std::sort(values.begin(), values.end());
            const std::size_t n = values.size();
            rate.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
            rate.lowest = values.front();
            rate.highest = values.back();
            rate.repetitions = n;
        } else if (auto median = m_medians.find(key); median != m_medians.end()) {
            rate.median = rate.lowest = rate.highest = median->second;
        }
        return rate;
    }

private:
    std::map<std::pair<std::string, int>, std::vector<double>> m_repetitions;  // by benchmark and thread count
    std::map<std::pair<std::string, int>, double> m_medians;
};

void PrintRate(const char* label, const Rate& rate) {
    std::printf("  %-34s %10.0f requests/s", label, rate.median);
    if (rate.repetitions > 1) std::printf("  (%zu runs, %.0f to %.0f)", rate.repetitions, rate.lowest, rate.highest);
    std::printf("\n");
}

void PrintRatio(const char* label, const Rate& encrypted, const Rate& plain) {
    if (plain.median > 0 && encrypted.median > 0) std::printf("  %-34s %10.2f\n", label, encrypted.median / plain.median);
}

} // namespace

int main(int argc, char** argv) {
    // A second a run unless the command line says otherwise (a quick check of the report
    // passes a short time).
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=1";
    if (std::none_of(args.begin(), args.end(), [](const char* arg) {
            return std::string_view(arg).rfind("--benchmark_min_time", 0) == 0;
        })) {
        args.insert(args.begin() + 1, minTime.data());
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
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
            const Rate plain = reporter.Of("plain_ip_echo", threads);
            const Rate encrypted = reporter.Of("encrypted_userinfo", threads);
            const Rate credit = reporter.Of("encrypted_userinfo_credit", threads);
            std::printf("\nlocal backend, %d client thread%s, keep-alive:\n", threads, threads == 1 ? "" : "s");
            PrintRate("plain GET /ip", plain);
            PrintRate("encrypted POST userinfo", encrypted);
            PrintRate("  with a new balance each", credit);
            PrintRatio("encrypted / plain", encrypted, plain);
            PrintRatio("  with a new balance each / plain", credit, plain);
        }
        status = 0;
    }
    State().server.reset();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}

// Time from launch to a ready backend: a fresh game (new data folder, new settings, the
// embedded backend started on its own database) until the six start-up answers are in
// (HttpOK = 6). The loading bar's own pace is left out: only the backend work is timed,
// with the frame loop running as fast as it can and never waiting on the network.
//   launch_to_ready      whole launch: settings, store, embedded backend, start scene,
//                        server time, guest login (a new user each time) and the follow-ups
//   second_launch_ready  the same on a folder that has launched before (the user exists)
// Times are wall-clock milliseconds.
#include "app/Game.h"
#include "backend/HttpWithdrawal.h"
#include "platform/core/Log.h"
#include "platform/net/HttpSystem.h"
#include "platform/sdk/NetworkMonitor.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// A fresh folder, removed afterwards.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Runs one launch on `folder` until the backend is ready; false when it never got there.
bool LaunchUntilReady(const std::filesystem::path& folder) {
    static std::ostringstream err;
    zephyra::GameOptions options;
    options.dataDir = folder;
    auto game = std::make_unique<zephyra::Game>(options, err);
    if (!game->Ok()) return false;
    // The player has agreed: the start-up waits for that on a first launch.
    game->AcceptConsent();
    // Answers arrive as they come, as in the window.
    zp::net::HttpSystem::Find(game->GetRuntime())->SetSettleEachFrame(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (HttpWithdrawal::HttpOK < 6) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        game->RunFrames(1);
    }
    return true;
}

void Measure(benchmark::State& state, bool fresh) {
    zp::LogCapture quiet;
    zp::sdk::NetworkMonitor::Force(true);
    Folder reused;
    if (!fresh && !LaunchUntilReady(reused.path)) {
        state.SkipWithError("the first launch never became ready");
        return;
    }
    for (auto _ : state) {
        Folder own;
        const auto start = std::chrono::steady_clock::now();
        const bool ready = LaunchUntilReady(fresh ? own.path : reused.path);
        const auto end = std::chrono::steady_clock::now();
        if (!ready) {
            state.SkipWithError("the backend never answered six times");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void launch_to_ready(benchmark::State& state) { Measure(state, true); }
void second_launch_ready(benchmark::State& state) { Measure(state, false); }

BENCHMARK(launch_to_ready)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(second_launch_ready)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();

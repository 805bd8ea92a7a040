// The board's costs, measured on the real game (headless, a temporary data folder with its
// SQLite preference store and "Config.txt"):
//   merge_bookkeeping  every read and write of stored state that one merge causes: the merge
//                      counter, the ball counter of the value applied twice, the points
//                      (record read, change, write, best score), the score display (three
//                      record reads), the balance read and the largest-ball check of the
//                      merge's end (one more record read), and the frame-end write of it all.
//   save_60_balls      Config::Save of a board of 60 balls (one atomic write of the record).
//   bot_game_10000     10,000 frames of the --autoplay bot playing, the whole frame loop
//                      without drawing; reported as frames per second, with the process's
//                      peak resident memory at the end.
// Times are printed in microseconds.
#include "app/Game.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/sdk/NetworkMonitor.h"
#include "state/DataManager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

std::unique_ptr<demo::Game> NewGame(bool autoplay) {
    static std::ostringstream err;
    zp::sdk::NetworkMonitor::Force(true);
    ClassSphere::sphereQueue.clear();
    Scene_Main::isOpenCreatMerge = false;
    demo::GameOptions options;
    options.temporaryDataFolder = true;
    options.seed = 7;
    options.autoplay = autoplay;
    auto game = std::make_unique<demo::Game>(options, err);
    if (!game->Ok()) return nullptr;
    game->OpenBoard();
    game->RunFrames(2);
    return game;
}

void merge_bookkeeping(benchmark::State& state) {
    auto game = NewGame(false);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    DataManager::setCurrentMoney(1.25f);
    for (auto _ : state) {
        // The value applied twice.
        zp::PlayerPrefs::SetInt("dijigeQQ", zp::PlayerPrefs::GetInt("dijigeQQ", 0) + 1);
        zp::PlayerPrefs::SetInt("dijigeQQ", zp::PlayerPrefs::GetInt("dijigeQQ", 0) + 1);
        DataManager::compositeBall();
        DataManager::addScore(4);
        benchmark::DoNotOptimize(DataManager::getExp());
        benchmark::DoNotOptimize(DataManager::getMaxScore());
        benchmark::DoNotOptimize(DataManager::getScore());
        benchmark::DoNotOptimize(DataManager::getCurrentMoney());
        zp::PlayerPrefs::SetInt("SkyCartRed", zp::PlayerPrefs::GetInt("SkyCartRed", 0) + 1);
        benchmark::DoNotOptimize(DataManager::getInfo());
        // What the frame's end writes of it.
        DataManager::flush();
    }
}
BENCHMARK(merge_bookkeeping)->Unit(benchmark::kMicrosecond);

void save_60_balls(benchmark::State& state) {
    auto game = NewGame(false);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    Config* config = Config::Instance();
    zp::Node* container = config->SphereParent.Get();
    for (int i = 0; i < 60; ++i) {
        const float x = -450.0f + static_cast<float>(i % 10) * 100.0f;
        const float y = -700.0f + static_cast<float>(i / 10) * 100.0f;
        config->CreateSphere(container, 2 << (i % 6), {x, y}, ClassSphere::Type::nomal);
    }
    for (auto _ : state) config->Save();
    state.counters["balls"] = static_cast<double>(DataManager::getSphereInfo().size());
}
BENCHMARK(save_60_balls)->Unit(benchmark::kMicrosecond);

void bot_game_10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = NewGame(true);
        if (!game) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        game->RunFrames(10000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        state.counters["frames_per_second"] = 10000.0 / seconds;
        const auto report = game->Report();
        state.counters["merges"] = report["merges"].get<int>();
        game.reset();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(bot_game_10000)->Unit(benchmark::kMicrosecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The game's own log lines would bury the table.
    zp::Log::SetConsoleLevel(zp::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

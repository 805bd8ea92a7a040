// The board's costs, measured on the real game (headless, a temporary data folder with its
// SQLite preference store and "Config.txt"):
//   merge_bookkeeping  every read and write of stored state that one merge causes, on a board
//                      of 30 balls: the merge counter, the ball counter of the value applied
//                      twice, the points, the score display, the balance read and the
//                      largest-ball check, and the frame-end write of it all (one commit with
//                      the record and its balls).
//   save_60_balls      Config::Save of a board of 60 balls, written at once and durably (as
//                      on going to the background).
//   frame_write_60_balls  a score change on a board of 60 balls written at the frame's end.
//   bot_game_10000     10,000 frames of the --autoplay bot playing, the whole frame loop
//                      without drawing; reported as frames per second, with the process's
//                      peak resident memory at the end.
// Times are wall times in microseconds.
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

std::unique_ptr<zephyra::Game> NewGame(bool autoplay) {
    static std::ostringstream err;
    zp::sdk::NetworkMonitor::Force(true);
    ClassSphere::sphereQueue.clear();
    Scene_Main::isOpenCreatMerge = false;
    zephyra::GameOptions options;
    options.temporaryDataFolder = true;
    options.seed = 7;
    options.autoplay = autoplay;
    auto game = std::make_unique<zephyra::Game>(options, err);
    if (!game->Ok()) return nullptr;
    game->OpenBoard();
    game->RunFrames(2);
    return game;
}

// Balls held in a grid over the container, so that nothing merges while it is measured.
void FillBoard(int count) {
    Config* config = Config::Instance();
    zp::Node* container = config->SphereParent.Get();
    for (int i = 0; i < count; ++i) {
        const float x = -450.0f + static_cast<float>(i % 10) * 100.0f;
        const float y = -700.0f + static_cast<float>(i / 10) * 100.0f;
        config->CreateSphere(container, 2 << (i % 6), {x, y}, ClassSphere::Type::nomal);
    }
}

void merge_bookkeeping(benchmark::State& state) {
    auto game = NewGame(false);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    FillBoard(30);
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
        // The end of the merge's frame.
        DataManager::flush();
    }
    state.counters["balls_written"] = static_cast<double>(DataManager::getSphereInfo().size());
}
BENCHMARK(merge_bookkeeping)->Unit(benchmark::kMicrosecond)->UseRealTime();

void save_60_balls(benchmark::State& state) {
    auto game = NewGame(false);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    FillBoard(60);
    Config* config = Config::Instance();
    for (auto _ : state) config->Save();
    state.counters["balls"] = static_cast<double>(DataManager::getSphereInfo().size());
}
BENCHMARK(save_60_balls)->Unit(benchmark::kMicrosecond)->UseRealTime();

void frame_write_60_balls(benchmark::State& state) {
    auto game = NewGame(false);
    if (!game) {
        state.SkipWithError("the game did not start");
        return;
    }
    FillBoard(60);
    for (auto _ : state) {
        DataManager::addScore(1);
        DataManager::flush();
    }
    state.counters["balls"] = static_cast<double>(DataManager::getSphereInfo().size());
}
BENCHMARK(frame_write_60_balls)->Unit(benchmark::kMicrosecond)->UseRealTime();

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

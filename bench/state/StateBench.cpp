// What writing the player's stored state costs, on the real game (headless, a temporary data
// folder with its SQLite preference store and "Config.txt"), in wall time:
//   merge_bookkeeping    every read and write of stored state that one merge makes (the ball
//                        counter of the value applied twice, the merge counter, the points
//                        with the best score, the score display's reads, the balance read,
//                        the largest-ball check, the shopping counter) and then the frame's
//                        end, which writes the record with the board's 30 balls and the
//                        preferences in one commit. Goal: 200 us.
//   save_60_balls        Config::Save of a board of 60 balls, as going to the background
//                        does: the record written and everything flushed to the disk.
//   frame_write_60_balls a frame's write of the record when 60 balls are on the board (a
//                        point scored, then the frame's end), not waiting for the disk.
//   bot_game_10000       10,000 frames of the --autoplay bot, the whole frame loop without
//                        drawing, as frames per second.
#include "app/Game.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/sdk/NetworkMonitor.h"
#include "platform/store/PlayerPrefs.h"
#include "state/DataManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
        state.counters["merges"] = game->Report()["merges"].get<int>();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(bot_game_10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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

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
//   bot_frame_vs_raw_box2d/full_board and /own_board  the whole headless frame of the game
//                      with the bot playing (input, the UI, game code, physics with its
//                      contacts, tweens, stored state, the run's statistics; no drawing)
//                      against raw Box2D stepping the same balls for the same simulated time.
//                      The bot first plays a warm-up untimed. Then, in slices of one second
//                      of game time, the game's Box2D world is copied body by body into a
//                      plain b2World (untimed, with one untimed step so that its contacts
//                      exist), the game runs the slice's frames (timed) and the copy steps as
//                      many times as the game stepped (timed), so each slice starts the copy
//                      from the board as it really is, the bot's drops and merges in it.
//                      full_board: before each slice the board is topped up (untimed) to 60
//                      balls of 2, 4 and 8 in free places, so the bot plays on a full board
//                      (about 55 balls on average); own_board: the board as the bot keeps it
//                      (about 14 balls), where the physics is a small part of the frame.
// Times are wall times in microseconds. The program ends with "ratio game/raw = X.XX" of the full
// board, after the own board's ratio.
#include "app/Game.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/sdk/NetworkMonitor.h"
#include "state/DataManager.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiSystem.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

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

// A plain Box2D world with the same bodies, fixtures and settings. Bodies and fixtures are
// made in the reverse of Box2D's newest-first lists, so the copy's lists run in the same order
// and its solver visits them alike. (A body's time towards sleep cannot be read; the copy
// starts it at zero.)
std::unique_ptr<b2World> CopyWorld(const b2World& from) {
    auto to = std::make_unique<b2World>(from.GetGravity());
    to->SetAllowSleeping(from.GetAllowSleeping());
    to->SetWarmStarting(from.GetWarmStarting());
    to->SetContinuousPhysics(from.GetContinuousPhysics());
    to->SetSubStepping(from.GetSubStepping());
    std::vector<const b2Body*> bodies;
    for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        const b2Body* b = *it;
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.allowSleep = b->IsSleepingAllowed();
        def.awake = b->IsAwake();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = to->CreateBody(&def);
        std::vector<const b2Fixture*> fixtures;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
        for (auto f = fixtures.rbegin(); f != fixtures.rend(); ++f) {
            b2FixtureDef fd;
            fd.shape = (*f)->GetShape();
            fd.friction = (*f)->GetFriction();
            fd.restitution = (*f)->GetRestitution();
            fd.restitutionThreshold = (*f)->GetRestitutionThreshold();
            fd.density = (*f)->GetDensity();
            fd.isSensor = (*f)->IsSensor();
            fd.filter = (*f)->GetFilterData();
            copy->CreateFixture(&fd);
        }
        b2MassData mass;
        b->GetMassData(&mass);
        copy->SetMassData(&mass);
    }
    return to;
}

constexpr int kWarmUpFrames = 20000;
constexpr int kMeasuredSlices = 100;
constexpr int kSliceFrames = 60;  // one second of game time at the fixed 1/60 s frame

// Each run's game/raw ratio (all its slices' game time over all their raw time), per variant
// (0: own board, 1: full board). The figure printed is the best run's, as the physics
// benchmark keeps the best run: the machine's other work only ever slows a run down.
std::vector<double> g_runRatios[2];

// Adds balls of 2, 4 and 8 at random free places in the lower part of the container until
// it holds `target` balls (or no free place is found in a few hundred tries).
void TopUp(int target, std::uint32_t& seed) {
    Config* config = Config::Instance();
    zp::Node* container = config->SphereParent.Get();
    std::vector<std::pair<zp::Vec2, float>> balls;
    for (zp::Node* c : container->ChildrenView()) {
        if (!c->GetComponent<ClassSphere>()) continue;
        const zp::Vec3 p = c->LocalPosition();
        balls.push_back({{p.x, p.y}, c->RectSize().x * 0.5f});
    }
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    constexpr float kDiameters[3] = {78, 116, 162};
    int have = static_cast<int>(balls.size());
    for (int tries = 0; have < target && tries < 400; ++tries) {
        const int v = std::min(2, static_cast<int>(next() * 3));
        const float r = kDiameters[v] * 0.5f;
        // The container is 1000 x 1500 around its centre; its top part stays clear of the
        // death line.
        const zp::Vec2 at{-500 + r + next() * (1000 - 2 * r), -750 + r + next() * (1100 - 2 * r)};
        bool free = true;
        for (const auto& [q, qr] : balls) free = free && zp::Vec2::Distance(q, at) > qr + r + 2;
        if (!free) continue;
        config->CreateSphere(container, 2 << v, at, ClassSphere::Type::nomal);
        balls.push_back({at, r});
        ++have;
    }
}

// One measured slice of the game; a function of its own so that a profiler can be pointed at
// the measured frames alone (valgrind --toggle-collect='*RunSlice*').
[[gnu::noinline]] void RunSlice(zephyra::Game& game) {
    game.RunFrames(kSliceFrames);
    benchmark::ClobberMemory();  // no tail call, so that a profiler sees the slice end here
}

void bot_frame_vs_raw_box2d(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = NewGame(true);
        if (!game) {
            state.SkipWithError("the game did not start");
            return;
        }
        game->RunFrames(kWarmUpFrames);
        const zp::PhysicsWorld& physics = zp::PhysicsWorld::Of(game->GetRuntime());
        const float step = game->GetRuntime().Time().fixedDeltaTime;
        double gameSeconds = 0, rawSeconds = 0;
        std::uint32_t seed = 99;  // the same top-ups in every run
        std::int64_t steps = 0, dynamicBodies = 0;
        const zp::UiSystem& ui = zp::UiSystem::Of(game->GetRuntime());
        const std::uint64_t buildsBefore = ui.VisualListBuilds();
        for (int slice = 0; slice < kMeasuredSlices; ++slice) {
            if (full) TopUp(60, seed);
            std::unique_ptr<b2World> raw = CopyWorld(physics.NativeWorld());
            for (const b2Body* b = raw->GetBodyList(); b; b = b->GetNext()) dynamicBodies += b->GetType() == b2_dynamicBody;
            raw->Step(step, 8, 3);  // its contacts are made here, untimed
            const std::int64_t before = physics.StepCount();
            auto start = std::chrono::steady_clock::now();
            RunSlice(*game);
            gameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::int64_t sliceSteps = physics.StepCount() - before;
            start = std::chrono::steady_clock::now();
            for (std::int64_t i = 0; i < sliceSteps; ++i) raw->Step(step, 8, 3);
            rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            steps += sliceSteps;
        }
        const int frames = kMeasuredSlices * kSliceFrames;
        state.counters["game_us_per_frame"] = gameSeconds * 1e6 / frames;
        state.counters["raw_us_per_frame"] = rawSeconds * 1e6 / frames;
        state.counters["balls"] = static_cast<double>(dynamicBodies) / kMeasuredSlices;
        state.counters["steps"] = static_cast<double>(steps);
        state.counters["joints"] = physics.NativeWorld().GetJointCount();
        // How often the UI had to make its visual list anew (the tree changed), per frame.
        state.counters["visual_list_builds"] = static_cast<double>(ui.VisualListBuilds() - buildsBefore) / frames;
        if (rawSeconds > 0) g_runRatios[full].push_back(gameSeconds / rawSeconds);
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(bot_frame_vs_raw_box2d)->ArgName("full_board")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The game's own log lines would bury the table.
    zp::Log::SetConsoleLevel(zp::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto print = [](const char* label, const std::vector<double>& runs) {
        if (runs.empty()) return;
        std::printf("%s = %.2f (runs:", label, *std::min_element(runs.begin(), runs.end()));
        for (double r : runs) std::printf(" %.2f", r);
        std::printf(")\n");
    };
    print("own board (the bot's, few balls): game/raw", g_runRatios[0]);
    print("ratio game/raw", g_runRatios[1]);
    return 0;
}

// The runtime's physics path against raw Box2D on the same board.
//
// Scene (identical in every variant, built in the same order with the same numbers, so the
// Box2D worlds inside evolve the same way): a container 1000 units wide with solid box walls,
// 60 balls of the game's sizes (mostly small: eighteen 2s, fourteen 4s, ten 8s, seven 16s,
// five 32s, three 64s, two 128s and one 256; radius = diameter / 2 - 1, mass 2n + 3, gravity
// scale 1 + i * 3/11) dropped in rows and left to settle for 12 s (not measured).
//
// Measured: one episode of 300 fixed steps (6 s) during which 20 more balls (2 to 16) are
// dropped from the top, one every 15 steps; creating them is part of the measurement.
//   raw      b2World::Step only.
//   runtime  PhysicsWorld::Step, the whole physics path of a fixed step: nodes (under a
//            container under a canvas root) synced into bodies, Box2D's step, moved bodies
//            written back into their nodes, and contacts delivered to a component on every
//            ball that counts enters, stays and exits. Balls are nodes with Rigidbody2D,
//            CircleCollider2D and that counter.
//   frames   the same scene run through Runtime::RunFrame in fixed-step mode (1/60 s frames,
//            0.02 s steps: 360 frames for the 300 steps), so the frame loop's own work
//            (Update/LateUpdate passes over every component, routines, end of frame) is in.
// Figures are per physics step. The program ends with "ratio runtime/raw = X.XX" (and the
// frame-loop ratio on the line after).
#include "platform/physics/Physics.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace zp;

constexpr float kDiameters[11] = {78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};
constexpr int kRestingCounts[11] = {18, 14, 10, 7, 5, 3, 2, 1, 0, 0, 0};
constexpr int kEpisodeSteps = 300;
constexpr int kDropEvery = 15;
constexpr int kSettleSteps = 600;
constexpr float kStep = 0.02f;

// Container placement in the world: canvas root at (540, 960), container at (0, -800) in it.
constexpr float kOriginX = 540.0f;
constexpr float kOriginY = 160.0f;
constexpr float kHalfWidth = 500.0f;
constexpr float kWall = 100.0f;
constexpr float kHeight = 3000.0f;

struct BallSpec {
    int index;  // value 2^(index+1)
    float x, y; // container space
};

struct WallSpec {
    float x, y, w, h;
};

float Radius(int i) { return kDiameters[i] * 0.5f - 1.0f; }
float Mass(int i) { return 2.0f * static_cast<float>(i + 1) + 3.0f; }
float GravityScale(int i) { return 1.0f + static_cast<float>(i) * 0.27272728f; }

// Deterministic scene: the same for every variant and every run.
struct Scene {
    std::vector<WallSpec> walls;
    std::vector<BallSpec> resting;
    std::vector<BallSpec> stream;

    Scene() {
        walls = {{0, -kWall / 2, 2 * kHalfWidth + 2 * kWall, kWall},
                 {-kHalfWidth - kWall / 2, kHeight / 2, kWall, kHeight},
                 {kHalfWidth + kWall / 2, kHeight / 2, kWall, kHeight}};
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        std::vector<int> values;
        for (int i = 0; i < 11; ++i) values.insert(values.end(), static_cast<std::size_t>(kRestingCounts[i]), i);
        for (std::size_t k = values.size(); k > 1; --k) std::swap(values[k - 1], values[next() % k]);
        // Rows from the floor up, a little apart so that nothing starts overlapping.
        float x = -kHalfWidth, rowY = 0, rowHeight = 0;
        for (int i : values) {
            const float d = kDiameters[i] + 4;
            if (x + d > kHalfWidth) {
                x = -kHalfWidth;
                rowY += rowHeight;
                rowHeight = 0;
            }
            resting.push_back({i, x + d / 2, rowY + d / 2});
            x += d;
            rowHeight = std::max(rowHeight, d);
        }
        for (int k = 0; k < kEpisodeSteps / kDropEvery; ++k) {
            const int i = static_cast<int>(next() % 4);
            const float px = -400.0f + static_cast<float>(next() % 800);
            stream.push_back({i, px, 2400.0f});
        }
    }
};

const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

// Container space to Box2D metres, computed exactly as the runtime's sync computes it.
b2Vec2 ToWorld(float x, float y) { return {(x + kOriginX) * (1.0f / kUnitsPerMetre), (y + kOriginY) * (1.0f / kUnitsPerMetre)}; }

// --- raw Box2D ---

struct RawBoard {
    b2World world{b2Vec2(0.0f, -9.81f)};

    RawBoard() {
        for (const WallSpec& w : TheScene().walls) {
            b2BodyDef def;
            def.position = ToWorld(w.x, w.y);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(w.w * 0.5f * (1.0f / kUnitsPerMetre), w.h * 0.5f * (1.0f / kUnitsPerMetre), b2Vec2(0, 0), 0.0f);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.friction = 0.4f;
            fd.density = 1.0f;
            body->CreateFixture(&fd);
        }
        for (const BallSpec& b : TheScene().resting) Drop(b);
    }

    void Drop(const BallSpec& b) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = ToWorld(b.x, b.y);
        def.angularDamping = 0.05f;
        def.gravityScale = GravityScale(b.index);
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = Radius(b.index) * (1.0f / kUnitsPerMetre);
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.friction = 0.4f;
        fd.density = 1.0f;
        body->CreateFixture(&fd);
        // The game's mass with the shape's spread, as the runtime applies it.
        b2MassData md;
        body->GetMassData(&md);
        const float mass = Mass(b.index);
        md.I = (md.I - md.mass * b2Dot(md.center, md.center)) * (mass / md.mass) + mass * b2Dot(md.center, md.center);
        md.mass = mass;
        body->SetMassData(&md);
    }

    void Step() { world.Step(kStep, 8, 3); }
};

// --- the runtime ---

class ContactCounter final : public Component {
public:
    std::int64_t enters = 0, stays = 0, exits = 0;
    void OnCollisionEnter2D(const Collision2D& c) override { enters += c.contactCount; }
    void OnCollisionStay2D(const Collision2D& c) override { stays += c.contactCount; }
    void OnCollisionExit2D(const Collision2D&) override { ++exits; }
};

struct RuntimeBoard {
    std::unique_ptr<Runtime> runtime;
    PhysicsWorld* world = nullptr;
    Node* container = nullptr;
    std::vector<ContactCounter*> counters;

    RuntimeBoard() {
        RuntimeOptions options;
        options.fixedStep = true;
        options.clock = std::make_shared<ManualClock>();
        runtime = std::make_unique<Runtime>(options);
        world = &PhysicsWorld::Of(*runtime);
        Node* canvas = runtime->CreateNode("Canvas");
        canvas->SetLocalPosition({540, 960, 0});
        canvas->SetRectSize({1080, 1920});
        container = runtime->CreateNode("SphereParent", canvas);
        container->SetLocalPosition({0, -800, 0});
        int n = 0;
        for (const WallSpec& w : TheScene().walls) {
            Node* wall = runtime->CreateNode("Wall" + std::to_string(n++), container);
            // Set up inactive and switched on when complete, as a template instance is, so
            // that every body enters the world in its final shape.
            wall->SetActive(false);
            wall->SetTag("Border");
            wall->SetLocalPosition({w.x, w.y, 0});
            wall->AddComponent<BoxCollider2D>()->SetSize({w.w, w.h});
            wall->SetActive(true);
        }
        for (const BallSpec& b : TheScene().resting) Drop(b);
    }

    void Drop(const BallSpec& b) {
        Node* ball = runtime->CreateNode("Sphere", container);
        ball->SetActive(false);
        ball->SetTag("m_Sphere");
        ball->SetRectSize({kDiameters[b.index], kDiameters[b.index]});
        ball->SetLocalPosition({b.x, b.y, 0});
        auto* rb = ball->AddComponent<Rigidbody2D>();
        rb->SetMass(Mass(b.index));
        rb->SetGravityScale(GravityScale(b.index));
        ball->AddComponent<CircleCollider2D>()->SetRadius(Radius(b.index));
        counters.push_back(ball->AddComponent<ContactCounter>());
        ball->SetActive(true);
    }

    std::int64_t Stays() const {
        std::int64_t n = 0;
        for (const ContactCounter* c : counters) n += c->stays;
        return n;
    }
};

template <class Board, class StepFn>
void RunEpisodes(benchmark::State& state, StepFn&& step) {
    double awake = 0, touching = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto board = std::make_unique<Board>();
        for (int i = 0; i < kSettleSteps; ++i) step(*board, -1);
        state.ResumeTiming();
        for (int i = 0; i < kEpisodeSteps; ++i) step(*board, i);
        state.PauseTiming();
        if constexpr (std::is_same_v<Board, RawBoard>) {
            int n = 0, t = 0;
            for (b2Body* b = board->world.GetBodyList(); b; b = b->GetNext()) n += b->IsAwake() ? 1 : 0;
            for (b2Contact* c = board->world.GetContactList(); c; c = c->GetNext()) t += c->IsTouching() ? 1 : 0;
            awake += n;
            touching += t;
        } else {
            awake += board->world->AwakeBodyCount();
            touching += board->world->TouchingContactCount();
        }
        board.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(kEpisodeSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["awake_at_end"] = benchmark::Counter(awake, benchmark::Counter::kAvgIterations);
    state.counters["touching_at_end"] = benchmark::Counter(touching, benchmark::Counter::kAvgIterations);
}

void BM_RawBox2D(benchmark::State& state) {
    RunEpisodes<RawBoard>(state, [](RawBoard& b, int step) {
        if (step >= 0 && step % kDropEvery == 0) b.Drop(TheScene().stream[static_cast<std::size_t>(step / kDropEvery)]);
        b.Step();
    });
}

void BM_RuntimePhysicsStep(benchmark::State& state) {
    RunEpisodes<RuntimeBoard>(state, [](RuntimeBoard& b, int step) {
        if (step >= 0 && step % kDropEvery == 0) b.Drop(TheScene().stream[static_cast<std::size_t>(step / kDropEvery)]);
        b.world->Step(kStep);
    });
}

// Frames until one more fixed step has run (five of every six 1/60 s frames carry one).
void BM_RuntimeFrames(benchmark::State& state) {
    RunEpisodes<RuntimeBoard>(state, [](RuntimeBoard& b, int step) {
        if (step >= 0 && step % kDropEvery == 0) b.Drop(TheScene().stream[static_cast<std::size_t>(step / kDropEvery)]);
        const std::int64_t target = b.world->StepCount() + 1;
        while (b.world->StepCount() < target) b.runtime->RunFrame();
    });
}

BENCHMARK(BM_RawBox2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimePhysicsStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimeFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the console output and remembers the time per step of each benchmark.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perStep;  // seconds, best run of each benchmark

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
            const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations) / kEpisodeSteps;
            std::string name = r.run_name.function_name;
            auto it = perStep.find(name);
            if (it == perStep.end() || seconds < it->second) perStep[name] = seconds;
        }
    }
};

// The two worlds must really be the same: after the settle and the episode, both boards
// have their balls in the same places.
bool SameSimulation() {
    RawBoard raw;
    RuntimeBoard rt;
    for (int i = -kSettleSteps; i < kEpisodeSteps; ++i) {
        if (i >= 0 && i % kDropEvery == 0) {
            raw.Drop(TheScene().stream[static_cast<std::size_t>(i / kDropEvery)]);
            rt.Drop(TheScene().stream[static_cast<std::size_t>(i / kDropEvery)]);
        }
        raw.Step();
        rt.world->Step(kStep);
    }
    std::vector<b2Vec2> rawPositions;
    for (b2Body* b = raw.world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody) rawPositions.push_back(b->GetPosition());
    }
    // Box2D lists bodies newest first; the runtime's balls are in creation order.
    std::size_t k = rawPositions.size();
    float worst = 0;
    for (Node* ball : rt.container->Children()) {
        if (!ball->GetComponent<Rigidbody2D>()) continue;
        if (k == 0) return false;
        const b2Vec2 p = rawPositions[--k];
        const Vec3 w = ball->WorldPosition();
        worst = std::max({worst, std::fabs(w.x - p.x * kUnitsPerMetre), std::fabs(w.y - p.y * kUnitsPerMetre)});
    }
    std::printf("same simulation check: %zu balls, largest difference %.4f units, %lld stays delivered\n",
                rawPositions.size(), static_cast<double>(worst), static_cast<long long>(rt.Stays()));
    return k == 0 && worst < 0.01f;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!SameSimulation()) {
        std::fprintf(stderr, "the runtime and raw boards diverged; the comparison would not be fair\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.perStep;
    auto find = [&t](const char* name) {
        auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
    };
    const double raw = find("BM_RawBox2D"), step = find("BM_RuntimePhysicsStep"), frames = find("BM_RuntimeFrames");
    if (raw > 0 && step > 0) {
        std::printf("raw Box2D: %.2f us/step, runtime physics step: %.2f us/step\n", raw * 1e6, step * 1e6);
        std::printf("ratio runtime/raw = %.2f\n", step / raw);
    }
    if (raw > 0 && frames > 0) {
        std::printf("frames: %.2f us/step, ratio frames/raw = %.2f\n", frames * 1e6, frames / raw);
    }
    return 0;
}

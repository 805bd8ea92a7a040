// Particle emitters: bursts, rates, lifetimes, repeatability and drawing.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

// Runs particle systems for a fixed number of frames (60 to the second) and reads back their
// counts, their particles or the quads they draw. Make builds a node asleep, lets the test set the
// fields and then wakes it, so the first burst already uses those settings. RunWithSeed does the
// same in a Runtime of its own, so that runs with equal and different seeds can be compared.
struct ParticleTest : UiTest {
    // Runs setup before returning, so a lambda may capture the caller's locals by reference.
    // Without a parent the node goes directly under the canvas.
    ParticleSystem* Make(std::function<void(ParticleSystem&)> setup, Node* parent = nullptr) {
        Node* n = rt->CreateNode("Burst", parent ? parent : canvas);
        n->SetActive(false);  // configure before it wakes up
        auto* ps = n->AddComponent<ParticleSystem>();
        setup(*ps);
        // Waking the node starts a system that has playOnAwake set and emits its burst at once;
        // tests read ParticleCount before any frame has run.
        n->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleTest, BurstLivesItsLifetimeThenTheSystemStops) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.burstCount = 12;
        p.startLifetime = 0.5f;
        // Shorter than the lifetime: emission is over after 0.2 s, yet IsPlaying must hold until
        // the last particle dies.
        p.duration = 0.2f;
    });
    EXPECT_TRUE(ps->IsPlaying());  // playOnAwake
    EXPECT_EQ(ps->ParticleCount(), 12);
    Frame(29);  // just under 0.5 s
    EXPECT_EQ(ps->ParticleCount(), 12);
    EXPECT_TRUE(ps->IsPlaying());
    // 31 frames in all, about 0.517 s, so the 0.5 s lifetime is over.
    Frame(2);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, RateLoopStopAndClear) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.emissionRate = 30;
        // Outlives the whole test (100 frames, about 1.7 s), so no particle dies of age and the
        // counts show emission alone.
        p.startLifetime = 10;
        p.duration = 1;
        p.loop = true;
        p.burstCount = 2;
    });
    EXPECT_EQ(ps->ParticleCount(), 2);
    Frame(30);  // half a cycle: 15 from the rate
    EXPECT_NEAR(ps->ParticleCount(), 2 + 15, 1);
    Frame(40);  // into the second cycle: its burst and 5 more from the rate
    // 70 frames are 1.167 s: 2 + 30 from the first cycle, then a burst of 2 and 0.167 * 30 = 5, so
    // 39.
    EXPECT_NEAR(ps->ParticleCount(), 2 + 30 + 2 + 5, 1);
    const int count = ps->ParticleCount();
    ps->Stop();
    EXPECT_FALSE(ps->IsPlaying());
    Frame(30);
    EXPECT_EQ(ps->ParticleCount(), count);  // alive, but no new ones
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
    // Play after Stop and Clear begins a new cycle, with its burst emitted inside the call.
    ps->Play();
    EXPECT_EQ(ps->ParticleCount(), 2);

    // Never more than the cap.
    ps->maxParticles = 5;
    // Two particles are alive already, so only 3 of the 100 fit under the cap of 5.
    ps->Emit(100);
    EXPECT_EQ(ps->ParticleCount(), 5);
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.playOnAwake = false;
        p.burstCount = 3;
    });
    Frame(3);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->Play();
    EXPECT_EQ(ps->ParticleCount(), 3);
}

std::vector<ParticleSystem::Particle> RunWithSeed(std::uint64_t seed) {
    Runtime rt(FixedOptions(seed));
    UiSystem::Of(rt);
    Node* n = rt.CreateNode("Fx");
    n->SetActive(false);
    auto* ps = n->AddComponent<ParticleSystem>();
    ps->burstCount = 20;
    ps->startSpeed = {50, 150};
    ps->startSize = {10, 30};
    ps->startLifetime = {0.5f, 1.5f};
    ps->gravity = 100;
    n->SetActive(true);
    // 20 frames are 0.33 s, less than the shortest lifetime of 0.5 s, so all 20 particles are
    // still there to compare.
    rt.RunFrames(20);
    // Returned by value: the particles must outlive rt, which is destroyed here.
    return ps->Particles();
}

TEST(Particles, SameSeedSameParticles) {
    const auto a = RunWithSeed(42), b = RunWithSeed(42), c = RunWithSeed(43);
    ASSERT_EQ(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    bool allSame = true, anyDifferent = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        allSame = allSame && a[i].position == b[i].position && a[i].size == b[i].size && a[i].lifetime == b[i].lifetime;
        // The size check comes first and keeps c[i] in range; c's size is not asserted, unlike
        // b's.
        anyDifferent = anyDifferent || i >= c.size() || a[i].position != c[i].position;
    }
    EXPECT_TRUE(allSame);
    EXPECT_TRUE(anyDifferent);
    // Ranges hold.
    for (const auto& p : a) {
        EXPECT_GE(p.size, 10);
        EXPECT_LE(p.size, 30);
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.5f);
    }
}

TEST_F(ParticleTest, GravityAndShapeDirection) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.burstCount = 10;
        p.startSpeed = 100;
        p.shapeAngle = 0;  // straight up
        p.gravity = 600;
        p.startLifetime = 5;
    });
    // No frame has run yet, so this is the velocity at emission, before gravity acts.
    for (const auto& p : ps->Particles()) {
        EXPECT_NEAR(p.velocity.x, 0, 1e-3);
        EXPECT_NEAR(p.velocity.y, 100, 1e-3);
    }
    Frame(30);  // 0.5 s: 100 - 300
    for (const auto& p : ps->Particles()) EXPECT_NEAR(p.velocity.y, -200, 1e-2);
}

TEST_F(ParticleTest, DrawsFadingQuadsAtItsSortingOrder) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.burstCount = 4;
        p.startSpeed = 0;
        p.startSize = 10;
        p.startLifetime = 1;
        p.startColor = {1, 1, 0, 1};
        p.endColor = {1, 1, 1, 0};
    });
    ps->GetNode()->SetAnchoredPosition({100, 200});
    DrawList list;
    ui->BuildDrawList(list);
    // Four particles, each a quad of two triangles.
    ASSERT_EQ(list.TriangleCount(), 8);
    const UiVertex& v0 = list.Batches()[0].vertices[0];
    // Speed 0 leaves the particle on its node, and the quad is centred there: 100 - 10 / 2 = 95
    // and 200 - 10 / 2 = 195.
    EXPECT_EQ(v0.position, (Vec2{95, 195}));
    EXPECT_FLOAT_EQ(v0.color.a, 1);
    Frame(30);
    ui->BuildDrawList(list);
    // Half of the 1 s lifetime takes alpha from 1 to 0.5; the tolerance is a little more than one
    // frame's fade of 1/60.
    EXPECT_NEAR(list.Batches()[0].vertices[0].color.a, 0.5f, 0.02f);
    // Blue stays 0 although endColor has blue 1; a blend of the whole colour would give 0.5 here.
    EXPECT_FLOAT_EQ(list.Batches()[0].vertices[0].color.b, 0);
    // Under a transparent group the particles fade too.
    canvas->AddComponent<CanvasGroup>()->alpha = 0;
    // At alpha 0 the quads are left out of the list, not added as transparent ones.
    ui->BuildDrawList(list);
    EXPECT_EQ(list.TriangleCount(), 0);
}

// A burst on a node that shrinks and moves right after it was emitted (a merged ball's pop):
// in the local space it shrinks and moves with the node; in the world space it stays where
// and as large as it was emitted.
TEST_F(ParticleTest, WorldSpaceBurstKeepsItsSizeAndPlaceWhateverItsNodeDoes) {
    struct Run {
        ParticleSystem::SimulationSpace space;
        Vec2 corner;
        float width = 0;
    };
    Run runs[] = {{ParticleSystem::SimulationSpace::Local, {}, 0}, {ParticleSystem::SimulationSpace::World, {}, 0}};
    for (Run& run : runs) {
        Node* ball = rt->CreateNode("Ball", canvas);
        ball->SetAnchoredPosition({100, 200});
        // The particle is emitted inside Make, while the ball is still at {100, 200} and at full
        // scale; the changes below come after it.
        Make(
            [&](ParticleSystem& p) {
                p.burstCount = 1;
                p.startSpeed = 0;
                p.startSize = 10;
                p.startLifetime = 1;
                p.simulationSpace = run.space;
            },
            ball);
        ball->SetLocalScale({0.1f, 0.1f, 1});
        ball->SetAnchoredPosition({-300, 0});
        Frame(1);
        DrawList list;
        ui->BuildDrawList(list);
        ASSERT_EQ(list.TriangleCount(), 2);
        const auto& v = list.Batches()[0].vertices;
        run.corner = v[0].position;
        run.width = v[1].position.x - v[0].position.x;
        // The ball goes before the next run, whose list must hold one quad of its own: the
        // triangle count and the first batch are read on that assumption.
        rt->Destroy(ball);
        Frame(1);
    }
    // Size 10 times the scale 0.1 is 1, so the corner checked next lies half a unit from the
    // node's new x of -300.
    EXPECT_NEAR(runs[0].width, 1, 1e-3) << "local: scaled with the node";
    EXPECT_NEAR(runs[0].corner.x, -300 - 0.5f, 1e-3) << "local: moved with the node";
    EXPECT_NEAR(runs[1].width, 10, 1e-3) << "world: the size it was emitted at";
    EXPECT_EQ(runs[1].corner, (Vec2{95, 195})) << "world: where it was emitted";
}

} // namespace

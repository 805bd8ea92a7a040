// A fixed step of a settled board must not touch the heap: counts every operator new while
// the counter is armed.
#include "PhysicsTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

// The replacements pair malloc with free, which GCC cannot see through once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zp;
using namespace zp::test;

namespace {

struct PhysicsAllocationTest : PhysicsTest {};

// Listens without allocating, so that only the physics path is counted.
struct Tally : Component {
    long touches = 0;
    void OnCollisionEnter2D(const Collision2D& c) override { touches += c.contactCount; }
    void OnCollisionStay2D(const Collision2D& c) override { touches += c.contactCount; }
    void OnCollisionExit2D(const Collision2D&) override { ++touches; }
};

TEST_F(PhysicsAllocationTest, SteadyStepsDoNotAllocate) {
    MakeBox();
    for (int i = 0; i < 24; ++i) {
        Node* ball = Ball("Ball" + std::to_string(i), {-240.0f + 80.0f * static_cast<float>(i % 7), kFloor + 40 + 80.0f * static_cast<float>(i / 7)}, 38);
        ball->AddComponent<Tally>();
    }
    Node* moving = Ball("Moving", {20, 60}, 38);
    auto* tally = moving->AddComponent<Tally>();
    RunSteps(60);  // contacts begin, caches fill, buffers reach their size
    ASSERT_GT(tally->touches, 0) << "it rests on the pile";
    ASSERT_GT(world.TouchingContactCount(), 20);
    // Lifted by code: it leaves its contacts and lands again during the counted steps.
    moving->SetAnchoredPosition({20, 150});
    tally->touches = 0;

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 30; ++i) world.Step(0.02f);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0) << "allocations in 30 steps with contacts and moving bodies";
    EXPECT_GT(tally->touches, 1) << "it left and landed again";
}

} // namespace

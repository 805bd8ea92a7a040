/*
 * Checks that actions posted from other threads are run later on the frame loop, one per tick and
 * in posting order, while actions posted from the frame loop itself run at once. Tests post from
 * short-lived threads, then run frames and look at what was recorded. The recording vectors have
 * no lock because the actions that write to them run on the frame loop's thread. Joining a thread
 * before running frames fixes what is in the queue, except in the stress test, where posting and
 * ticking overlap.
 */
#include "ShellFixture.h"

#include "shell/base/ShellBaseComponents.h"
#include "shell/base/ThreadManager.h"

#include "platform/core/Template.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using shelltest::HeadlessOptions;

namespace {

// The runtime is declared before the manager pointer because member initialisers run in that
// order, and the manager is a component inside that runtime.
struct ThreadManagerTest : ::testing::Test {
    std::unique_ptr<zp::Runtime> rt = std::make_unique<zp::Runtime>(HeadlessOptions());
    ThreadManager* tm = rt->CreateNode("Managers")->AddComponent<ThreadManager>();
    std::vector<std::string> ran;  // touched by actions only, so only on the frame loop

    // Posts from a thread of its own, as an SDK callback does, and waits for it.
    void PostFromSdkThread(std::vector<std::string> names) {
        std::thread sdk([&] {
            for (const std::string& name : names) {
                // The name is captured by value: the action runs in a later frame, when the vector
                // that held the name is already gone.
                tm->runOnMainThread([this, name] { ran.push_back(name); });
            }
        });
        sdk.join();
    }
};

TEST_F(ThreadManagerTest, RegistersAsTheInstanceAndRemembersTheFrameLoopThread) {
    EXPECT_EQ(ThreadManager::Instance(), tm);
    EXPECT_EQ(tm->mainThreadId, ThreadManager::CurrentManagedThreadId());
    std::int32_t other = 0;
    // The join comes before the value is read, so the write in the other thread is complete.
    std::thread([&] { other = ThreadManager::CurrentManagedThreadId(); }).join();
    EXPECT_NE(other, tm->mainThreadId);
}

TEST_F(ThreadManagerTest, ActionFromTheFrameLoopRunsBeforeTheCallReturns) {
    bool done = false;
    tm->runOnMainThread([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(tm->queue.Count(), 0u);
    // On the frame loop an empty action is dropped, while one from another thread is queued and
    // uses up a tick.
    tm->runOnMainThread(nullptr);  // nothing, and nothing queued
    EXPECT_EQ(tm->queue.Count(), 0u);
}

TEST_F(ThreadManagerTest, ActionsFromAnSdkThreadRunOnePerTickInPostingOrder) {
    PostFromSdkThread({"a", "b", "c"});
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(tm->queue.Count(), 3u);
    rt->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    rt->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    rt->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    rt->RunFrame();
    EXPECT_EQ(ran.size(), 3u);
    ASSERT_TRUE(tm->a);  // the last action taken
}

TEST_F(ThreadManagerTest, AnEmptyActionFromAnotherThreadTakesATickAndRunsNothing) {
    std::thread([&] {
        tm->runOnMainThread(nullptr);
        tm->runOnMainThread([this] { ran.push_back("after"); });
    }).join();
    rt->RunFrame();
    EXPECT_TRUE(ran.empty());
    rt->RunFrame();
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
}

TEST_F(ThreadManagerTest, ManyProducersLoseNothingAndKeepEachOnesOrder) {
    constexpr int kThreads = 6;
    constexpr int kEach = 150;
    // One list per producer, so order can be checked for each alone; how the producers interleave
    // is left open.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> started{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            ++started;
            while (started.load() < kThreads) std::this_thread::yield();  // all at once
            for (int i = 0; i < kEach; ++i) {
                tm->runOnMainThread([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
            }
        });
    }
    // The frame loop keeps ticking while they post.
    int ranBefore = 0;
    int mostInATick = 0;
    auto total = [&] {
        int n = 0;
        for (const auto& s : seen) n += static_cast<int>(s.size());
        return n;
    };
    // An empty tick costs far less than the wait for a producer to be scheduled on a busy
    // machine, so the loop is bounded by time, not by a count of ticks, and yields while idle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop ends once all six producers have started and all 900 actions (6 x 150) have run, or
    // at the deadline, in which case the count below fails instead of the test hanging.
    while ((started.load() < kThreads || total() < kThreads * kEach) &&
           std::chrono::steady_clock::now() < deadline) {
        rt->RunFrame();
        const int now = total();
        mostInATick = std::max(mostInATick, now - ranBefore);
        if (now == ranBefore) std::this_thread::yield();
        ranBefore = now;
    }
    // The producers use locals of this test by reference, so they have to be finished before it
    // returns.
    for (auto& p : producers) p.join();
    rt->RunFrames(3);
    // The value must be exactly 1: 0 would mean that nothing ran during the loop, and 2 that a
    // tick took more than one action.
    EXPECT_EQ(mostInATick, 1) << "one action per tick";
    EXPECT_EQ(total(), kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected(kEach);
        for (int i = 0; i < kEach; ++i) expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], expected) << "producer " << t;
    }
    EXPECT_EQ(tm->queue.Count(), 0u);
}

TEST_F(ThreadManagerTest, AFailingActionIsLoggedAndTheQueueGoesOn) {
    zp::LogCapture logs;
    std::thread([&] {
        tm->runOnMainThread([] { throw std::runtime_error("sdk broke"); });
        tm->runOnMainThread([this] { ran.push_back("next"); });
    }).join();
    // The first frame runs the action that throws and the second the one behind it, so the
    // exception must not leave the tick or block the queue.
    rt->RunFrames(2);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "sdk broke"));
    EXPECT_EQ(ran, (std::vector<std::string>{"next"}));
}

TEST(ThreadManagerTemplateTest, TheStartSceneCanCarryIt) {
    // The template names its component by a type string, so the types have to be registered before
    // it is instantiated.
    RegisterShellBaseComponents();
    zp::Runtime rt(HeadlessOptions());
    auto tmpl = zp::Templates::Parse(R"({"name": "Start", "children": [
        {"name": "ThreadManager", "components": [{"type": "ThreadManager"}]}]})",
                                     "test");
    ASSERT_TRUE(tmpl);
    zp::Node* start = zp::Templates::Instantiate(*tmpl, nullptr);
    ASSERT_NE(start, nullptr);
    // No frame has run yet: instantiating the template already activates the component, and that
    // registers it.
    ThreadManager* tm = ThreadManager::Instance();
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->GetNode()->Name(), "ThreadManager");
}

} // namespace

/*
 * Checks three ways of keeping a single instance, and the event type that calls a list of
 * handlers. The plain singleton is made once on first access, the Mono kind finds or makes its
 * component on a shared root node, and the GetMono kind merely reports a component that registered
 * itself on becoming active. Both component kinds depend on the current runtime, so the tests
 * make, nest and end runtimes to show that no stale pointer is handed out. Destroyed objects stay
 * readable until a frame has run, which is why RunFrame follows Destroy.
 */
#include "ShellFixture.h"

#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"

#include <string>
#include <vector>

using shelltest::HeadlessOptions;

namespace {

// The static count covers the whole process, so the expected 1 holds only while a single object is
// ever made; do not create a Counter directly in another test.
struct Counter : Singleton<Counter> {
    static inline int constructed = 0;
    int value = 0;
    Counter() { ++constructed; }
};

// The hits value tells a new component from an old one: a test sets it, ends the component or its
// runtime, and expects 0 afterwards.
struct MonoManager : SingletonMono<MonoManager> {
    int hits = 0;
};

struct GetMonoManager : SingletonGetMono<GetMonoManager> {};

// Overrides the activation hooks without calling the base.
struct ForgetfulManager : SingletonGetMono<ForgetfulManager> {
    // Counts the calls to show that the override really ran, so registration has to happen
    // somewhere other than in the base OnEnable.
    int enables = 0;
    void OnEnable() override { ++enables; }
};

TEST(SingletonTest, PlainSingletonIsMadeOnceOnFirstAccess) {
    Counter& a = Counter::Instance();
    a.value = 42;
    Counter& b = Counter::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.value, 42);
    EXPECT_EQ(Counter::constructed, 1);
}

TEST(SingletonTest, MonoMakesRootAndComponentOnFirstAccess) {
    zp::Runtime rt(HeadlessOptions());
    MonoManager* m = MonoManager::Instance();
    ASSERT_NE(m, nullptr);
    zp::Node* root = m->GetNode();
    // The root is found by this exact spelling. The tests below place a node of that name
    // themselves, so correcting it on one side would give a second root.
    EXPECT_EQ(root->Name(), "MonoSingletionRoot");
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(MonoManager::Instance(), m);
    EXPECT_EQ(rt.Roots().size(), 1u);
    EXPECT_EQ(root->GetComponents<MonoManager>().size(), 1u);
}

TEST(SingletonTest, MonoUsesAnExistingRootAndComponent) {
    zp::Runtime rt(HeadlessOptions());
    zp::Node* root = rt.CreateNode("MonoSingletionRoot");
    auto* placed = root->AddComponent<MonoManager>();
    EXPECT_EQ(MonoManager::Instance(), placed);
    EXPECT_EQ(rt.Roots().size(), 1u);
}

TEST(SingletonTest, MonoAddsItsComponentToAnExistingRoot) {
    zp::Runtime rt(HeadlessOptions());
    zp::Node* root = rt.CreateNode("MonoSingletionRoot");
    MonoManager* m = MonoManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetNode(), root);
    EXPECT_EQ(rt.Roots().size(), 1u);
}

TEST(SingletonTest, MonoIsMadeAgainAfterItsComponentWasDestroyed) {
    zp::Runtime rt(HeadlessOptions());
    MonoManager* first = MonoManager::Instance();
    first->hits = 7;
    // Destroys the component but not its node, so the next access finds the old root and adds a
    // new component there.
    rt.Destroy(first);
    rt.RunFrame();
    MonoManager* second = MonoManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->hits, 0);
    EXPECT_EQ(second->GetNode()->GetComponents<MonoManager>().size(), 1u);
}

TEST(SingletonTest, MonoStartsCleanInAFreshRuntime) {
    {
        // The inner scope ends this runtime before the next one is made, so the two follow each
        // other instead of nesting.
        zp::Runtime rt(HeadlessOptions());
        MonoManager::Instance()->hits = 3;
    }
    zp::Runtime rt(HeadlessOptions());
    MonoManager* m = MonoManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hits, 0);
    EXPECT_EQ(&m->GetRuntime(), &rt);
}

TEST(SingletonTest, MonoOfAnOuterRuntimeDoesNotServeAnInnerOne) {
    zp::Runtime outer(HeadlessOptions());
    MonoManager* outerManager = MonoManager::Instance();
    {
        zp::Runtime inner(HeadlessOptions());
        MonoManager* innerManager = MonoManager::Instance();
        ASSERT_NE(innerManager, nullptr);
        // While the inner runtime lives it is the current one, so the instance known from the
        // outer runtime must not be returned.
        EXPECT_NE(innerManager, outerManager);
        EXPECT_EQ(&innerManager->GetRuntime(), &inner);
    }
    // The inner one went with its runtime; the outer one is found again on its root.
    EXPECT_EQ(MonoManager::Instance(), outerManager);
}

TEST(SingletonTest, GetMonoHasNoInstanceUntilOneBecomesActive) {
    zp::Runtime rt(HeadlessOptions());
    EXPECT_EQ(GetMonoManager::Instance(), nullptr);
    zp::Node* node = rt.CreateNode("Managers");
    // The node is made inactive before the component is added; on an active node the component
    // would register at once and the null check below would fail.
    node->SetActive(false);
    auto* m = node->AddComponent<GetMonoManager>();
    EXPECT_EQ(GetMonoManager::Instance(), nullptr);
    node->SetActive(true);
    EXPECT_EQ(GetMonoManager::Instance(), m);
    EXPECT_TRUE(m->IsRegisteredInstance());
}

TEST(SingletonTest, GetMonoSecondComponentIsNeitherRegisteredNorRemoved) {
    zp::Runtime rt(HeadlessOptions());
    auto* first = rt.CreateNode("A")->AddComponent<GetMonoManager>();
    zp::Node* otherNode = rt.CreateNode("B");
    auto* second = otherNode->AddComponent<GetMonoManager>();
    EXPECT_EQ(GetMonoManager::Instance(), first);
    EXPECT_FALSE(second->IsRegisteredInstance());

    // Re-activating the second does not steal the registration either.
    otherNode->SetActive(false);
    // Switching the second off and on runs both its hooks: the first must not clear the
    // registration and the second must not take it over.
    otherNode->SetActive(true);
    rt.RunFrame();
    EXPECT_EQ(GetMonoManager::Instance(), first);
    EXPECT_EQ(otherNode->GetComponent<GetMonoManager>(), second);

    // Destroying the unregistered one leaves the registration alone.
    rt.Destroy(otherNode);
    rt.RunFrame();
    EXPECT_EQ(GetMonoManager::Instance(), first);
}

TEST(SingletonTest, GetMonoRegistrationEndsWithTheComponent) {
    zp::Runtime rt(HeadlessOptions());
    zp::Node* node = rt.CreateNode("A");
    auto* first = node->AddComponent<GetMonoManager>();
    auto* second = rt.CreateNode("B")->AddComponent<GetMonoManager>();
    rt.Destroy(node);
    // Readable until the end of the frame, like every destroyed object.
    EXPECT_EQ(GetMonoManager::Instance(), first);
    rt.RunFrame();
    // The other component is alive and active, yet it does not move up by itself; registration
    // happens only on activation.
    EXPECT_EQ(GetMonoManager::Instance(), nullptr);
    // The survivor registers the next time it becomes active.
    second->GetNode()->SetActive(false);
    second->GetNode()->SetActive(true);
    EXPECT_EQ(GetMonoManager::Instance(), second);
}

TEST(SingletonTest, GetMonoRegistrationEndsWithTheRuntime) {
    {
        zp::Runtime rt(HeadlessOptions());
        rt.CreateNode("A")->AddComponent<GetMonoManager>();
        ASSERT_NE(GetMonoManager::Instance(), nullptr);
    }
    // No runtime is alive at this point, so the answer has to be null rather than the address of a
    // component that went with its runtime.
    EXPECT_EQ(GetMonoManager::Instance(), nullptr);
    zp::Runtime rt(HeadlessOptions());
    EXPECT_EQ(GetMonoManager::Instance(), nullptr);
}

TEST(SingletonTest, GetMonoRegistersEvenWhenTheDerivedClassOverridesOnEnable) {
    zp::Runtime rt(HeadlessOptions());
    auto* m = rt.CreateNode("A")->AddComponent<ForgetfulManager>();
    EXPECT_EQ(m->enables, 1);
    EXPECT_EQ(ForgetfulManager::Instance(), m);
}

TEST(GameEventTest, HandlersRunInOrderAndCanBeRemoved) {
    GameEvent<bool> event;
    std::vector<std::string> calls;
    const int a = event.Add([&](bool on) { calls.push_back(std::string("a") + (on ? "1" : "0")); });
    event.Add([&](bool on) { calls.push_back(std::string("b") + (on ? "1" : "0")); });
    // An empty handler is refused with the id 0 and does not count, which is why Count gives 1 at
    // the end: "a" was removed and "b" is left.
    EXPECT_EQ(event.Add(nullptr), 0);
    event.Invoke(true);
    event.Remove(a);
    event.Invoke(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b0"}));
    EXPECT_EQ(event.Count(), 1);
}

TEST(GameEventTest, ChangesDuringACallAreSafe) {
    GameEvent<> event;
    std::vector<std::string> calls;
    int second = 0;
    int self = 0;
    // The handler captures both ids by reference, because they are assigned only after Add
    // returns. By the time Invoke runs it, they hold the real values.
    self = event.Add([&] {
        calls.push_back("first");
        event.Remove(self);
        event.Remove(second);                               // removed before its turn: skipped
        event.Add([&] { calls.push_back("added"); });  // waits for the next call
    });
    second = event.Add([&] { calls.push_back("second"); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    event.Invoke();
    // On the second call the first two handlers are gone and the one added during the first call
    // runs, so "added" is the one new entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

} // namespace

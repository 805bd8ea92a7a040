/*
 * Checks how nodes and components are destroyed: Destroy marks its target at once, and the
 * deletion follows at the end of the frame. The tests keep Ref handles beside raw pointers, call
 * Destroy, run frames and then ask the handles, because a raw pointer to a deleted object may no
 * longer be read. The last test follows Runtime::Current while several runtimes come and go.
 */
#include "Recorder.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace zp::test;

namespace {

struct DestroyTest : ::testing::Test {
    Runtime rt{FixedOptions()};
};

// Destroys a target node during Update and checks what is still reachable in that frame.
class Destroyer : public Component {
public:
    Ref<Node> target;
    // Both flags are stored during Update, since the target is gone by the time RunFrame returns
    // and could no longer be asked.
    bool readableAfterDestroy = false;
    bool destroyingFlag = false;
    void Update() override {
        if (Node* t = target.Get()) {
            GetRuntime().Destroy(t);
            readableAfterDestroy = target.Get() != nullptr && t->Name() == "victim";
            destroyingFlag = t->IsDestroying();
        }
    }
};

TEST_F(DestroyTest, DestroyedNodeStaysReadableUntilEndOfFrame) {
    Node* victim = Node::Create("victim");
    Node* child = Node::Create("child", victim);
    Ref<Node> childRef(child);
    Ref<Node> victimRef(victim);
    // The destroyer sits on a node of its own, so it outlives the victim and d can still be read
    // after the frame.
    auto* d = Node::Create("killer")->AddComponent<Destroyer>();
    d->target = victim;

    rt.RunFrame();
    EXPECT_TRUE(d->readableAfterDestroy);
    EXPECT_TRUE(d->destroyingFlag);
    EXPECT_FALSE(victimRef) << "deleted at the end of the frame";
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(rt.Find("victim"), nullptr);
}

TEST_F(DestroyTest, DestroyingSubtreeMarksChildrenAndComponents) {
    Node* root = Node::Create("root");
    Node* child = Node::Create("child", root);
    auto* r = child->AddComponent<Recorder>();
    rt.Destroy(root);
    EXPECT_TRUE(child->IsDestroying());
    EXPECT_TRUE(r->IsDestroying());
    // IsUsable turns false as soon as the node is marked, while the plain truth test of a Ref
    // waits for the deletion.
    EXPECT_FALSE(Ref<Node>(child).IsUsable());
    EXPECT_TRUE(Ref<Node>(child)) << "still there within the frame";
}

TEST_F(DestroyTest, DestroyComponentOnlyRemovesItAtEndOfFrame) {
    Node* node = Node::Create("n");
    auto journal = std::make_shared<Journal>();
    auto* r = node->AddComponent<Recorder>();
    // Awake and OnEnable ran inside AddComponent, before the journal was attached, so the expected
    // list begins with Start.
    r->journal = journal;
    Ref<Recorder> ref(r);
    rt.Destroy(r);
    EXPECT_EQ(node->GetComponent<Recorder>(), r);
    rt.RunFrame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(node->GetComponent<Recorder>(), nullptr);
    // Marked for destruction, it still takes part in the rest of its frame.
    EXPECT_EQ(*journal, (Journal{"R.Start", "R.OnDisable", "R.OnDestroy"}));
}

// OnDestroy may destroy other nodes; they go in the same end-of-frame pass.
class ChainDestroy : public Component {
public:
    Ref<Node> next;
    void OnDestroy() override {
        // This runs inside the end-of-frame pass, so that pass has to pick up nodes marked while
        // it is under way.
        if (next) GetRuntime().Destroy(next.Get());
    }
};

TEST_F(DestroyTest, DestructionCascadesWithinTheSameFrame) {
    Node* a = Node::Create("a");
    Node* b = Node::Create("b");
    a->AddComponent<ChainDestroy>()->next = b;
    Ref<Node> bRef(b);
    rt.Destroy(a);
    rt.Destroy(a);  // twice is harmless
    rt.RunFrame();
    EXPECT_FALSE(bRef);
}

TEST_F(DestroyTest, DelayedDestroyUsesScaledTime) {
    Node* n = Node::Create("n");
    Ref<Node> ref(n);
    rt.Destroy(n, 0.5f);
    rt.RunFrames(29);  // 29/60 s < 0.5 s
    EXPECT_TRUE(ref);
    // The thirtieth frame brings the time to 30/60 = 0.5 s, which reaches the delay.
    rt.RunFrames(1);
    EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, RuntimeShutdownRunsDisableAndDestroy) {
    auto journal = std::make_shared<Journal>();
    {
        // The newest runtime becomes the current one, so the node created next belongs to inner.
        // Leaving the block destroys inner, and the shared journal outlives it to show what the
        // shutdown called.
        Runtime inner(FixedOptions());
        auto* r = Node::Create("n")->AddComponent<Recorder>();
        r->journal = journal;
        inner.RunFrame();
        EXPECT_EQ(Runtime::Current(), &inner);
    }
    EXPECT_EQ(Runtime::Current(), &rt);
    EXPECT_EQ(*journal, (Journal{"R.Start", "R.OnDisable", "R.OnDestroy"}));
}

TEST_F(DestroyTest, RefsCompareAndReset) {
    Node* n = Node::Create("n");
    Ref<Node> a(n), b(n), empty;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(empty);
    a.Reset();
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
}

} // namespace

namespace {

// No fixture here: a runtime held by one would still be current at the end, where nullptr is
// expected.
TEST(RuntimeChainTest, RuntimesMayDieInAnyOrder) {
    auto first = std::make_unique<Runtime>(FixedOptions());
    auto second = std::make_unique<Runtime>(FixedOptions());
    EXPECT_EQ(Runtime::Current(), second.get());
    first.reset();  // the older one goes first
    EXPECT_EQ(Runtime::Current(), second.get());
    auto third = std::make_unique<Runtime>(FixedOptions());
    // By now second is the older of the two left, so third stays current. Once third goes too,
    // Current must give nullptr and not a runtime that has already died.
    second.reset();
    EXPECT_EQ(Runtime::Current(), third.get());
    third.reset();
    EXPECT_EQ(Runtime::Current(), nullptr);
}

} // namespace

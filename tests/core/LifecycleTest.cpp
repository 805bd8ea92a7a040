/*
 * Checks when the lifecycle handlers of components run: on activation, at the first frame, on
 * disabling and on destruction. Recorders write their calls to a shared journal, and each test
 * compares it with the exact order expected. Activation changes call their handlers at once, while
 * Start and the updates wait for RunFrame. The last test covers component lookups across a
 * hierarchy.
 */
#include "Recorder.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace zp::test;

namespace {

struct LifecycleTest : ::testing::Test {
    Runtime rt{FixedOptions()};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    // The journal is attached after AddComponent returns. On an active node Awake and OnEnable are
    // over by then and go unrecorded, so a test that wants to see them adds the recorder to an
    // inactive node and activates it later.
    Recorder* Add(Node* node, const std::string& label) {
        auto* r = node->AddComponent<Recorder>();
        r->journal = journal;
        r->label = label;
        return r;
    }
};

TEST_F(LifecycleTest, OrderAcrossFramesActivationAndDestruction) {
    Node* node = Node::Create("A");
    Recorder* r = node->AddComponent<Recorder>();
    // The component did not have its journal during Awake; attach and check the remaining order.
    EXPECT_TRUE(r->IsActiveAndEnabled());
    r->journal = journal;
    r->logUpdates = true;
    rt.RunFrame();
    rt.RunFrame();
    // 1/60 s frames accumulate one 0.02 s fixed step in the second frame, not the first.
    Journal expected = {"R.Start", "R.Update", "R.LateUpdate", "R.FixedUpdate", "R.Update", "R.LateUpdate"};
    EXPECT_EQ(*journal, expected);

    journal->clear();
    r->logUpdates = false;
    node->SetActive(false);
    node->SetActive(true);
    rt.Destroy(node);
    // SetActive has already called its handlers, but Destroy has added nothing yet: its OnDisable
    // and OnDestroy come with the end of the next frame.
    EXPECT_EQ(*journal, (Journal{"R.OnDisable", "R.OnEnable"}));
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"R.OnDisable", "R.OnEnable", "R.OnDisable", "R.OnDestroy"}));
}

TEST_F(LifecycleTest, AwakeWaitsForActiveHierarchyAndRunsOnce) {
    Node* parent = Node::Create("P");
    parent->SetActive(false);
    Node* child = Node::Create("C", parent);
    Recorder* r = Add(child, "C");
    EXPECT_TRUE(journal->empty()) << "no Awake under an inactive parent";
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    parent->SetActive(true);
    EXPECT_EQ(*journal, (Journal{"C.Awake", "C.OnEnable"}));
    // A second round off and on repeats OnDisable and OnEnable, but not Awake.
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(*journal, (Journal{"C.Awake", "C.OnEnable", "C.OnDisable", "C.OnEnable"}));
    rt.RunFrame();
    EXPECT_EQ(r->updates, 1);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "C.Start"), 1);
}

TEST_F(LifecycleTest, DisabledComponentAwakesButNeitherStartsNorUpdates) {
    Node* node = Node::Create("N");
    node->SetActive(false);
    Recorder* r = Add(node, "R");
    // Disabled before the node ever becomes active. Awake follows the node's activation, OnEnable
    // and Start also need the component enabled, so three frames bring nothing but Awake.
    r->SetEnabled(false);
    node->SetActive(true);
    rt.RunFrames(3);
    EXPECT_EQ(*journal, (Journal{"R.Awake"}));
    EXPECT_EQ(r->updates, 0);

    r->SetEnabled(true);
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"R.Awake", "R.OnEnable", "R.Start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST_F(LifecycleTest, ParentsBeforeChildrenInHierarchyOrder) {
    Node* root = Node::Create("root");
    root->SetActive(false);
    Node* a = Node::Create("a", root);
    Node* b = Node::Create("b", root);
    Node* a1 = Node::Create("a1", a);
    // Added in the order root, b, a1, a, which differs from the tree order. The journal can then
    // match only if activation walks the hierarchy: a node, its children, then its next sibling,
    // with Awake and OnEnable together for each component.
    Add(root, "root");
    Add(b, "b");
    Add(a1, "a1");
    Add(a, "a");
    root->SetActive(true);
    EXPECT_EQ(*journal, (Journal{"root.Awake", "root.OnEnable", "a.Awake", "a.OnEnable", "a1.Awake",
                                 "a1.OnEnable", "b.Awake", "b.OnEnable"}));
}

// A component that deactivates its own node while it is being enabled.
class SelfDeactivator : public Component {
public:
    // Runs while the activation from the parent is still passing over this node, so the components
    // after this one must be skipped.
    void OnEnable() override { GetNode()->SetActive(false); }
};

TEST_F(LifecycleTest, HandlersMayChangeActivationMidPropagation) {
    Node* root = Node::Create("root");
    root->SetActive(false);
    Node* child = Node::Create("child", root);
    child->AddComponent<SelfDeactivator>();
    Recorder* later = Add(child, "later");
    root->SetActive(true);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_FALSE(later->IsActiveAndEnabled());
    // The later component was never enabled, so it never sees OnEnable/OnDisable.
    EXPECT_EQ(*journal, Journal{});
    rt.RunFrame();
    EXPECT_EQ(later->updates, 0);
}

TEST_F(LifecycleTest, ReparentingUnderInactiveParentDisables) {
    Node* off = Node::Create("off");
    off->SetActive(false);
    Node* n = Node::Create("n");
    Recorder* r = Add(n, "n");
    journal->clear();
    // The node itself is not switched off; the inactive parent alone disables it. That is why
    // moving it back to the top level enables it again without a SetActive.
    n->SetParent(off);
    EXPECT_FALSE(n->ActiveInHierarchy());
    EXPECT_EQ(*journal, (Journal{"n.OnDisable"}));
    n->SetParent(nullptr);
    EXPECT_TRUE(n->ActiveInHierarchy());
    EXPECT_TRUE(r->IsActiveAndEnabled());
}

TEST_F(LifecycleTest, ComponentsQueries) {
    struct Base : Component {};
    // Derived counts as a Base in the lookups, so a search for Base finds both classes.
    struct Derived : Base {};
    Node* root = Node::Create("root");
    Node* hidden = Node::Create("hidden", root);
    hidden->SetActive(false);
    Node* shown = Node::Create("shown", root);
    root->AddComponent<Base>();
    hidden->AddComponent<Derived>();
    auto* d2 = shown->AddComponent<Derived>();
    // Without inactive nodes these are the Base on root and the Derived on shown; with them the
    // one on hidden makes three.
    EXPECT_EQ(root->GetComponentsInChildren<Base>(false).size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Base>(true).size(), 3u);
    EXPECT_EQ(root->GetComponentsInChildren<Derived>(true).front(), hidden->GetComponent<Derived>());
    EXPECT_EQ(root->GetComponentInChildren<Derived>(false), d2);
    // The search starts at the node itself, so its own Derived is found before the Base on root.
    EXPECT_EQ(shown->GetComponentInParent<Base>(), d2);
    EXPECT_EQ(root->GetComponent<Derived>(), nullptr);
    // The node the search starts from is left out too when it is inactive.
    EXPECT_EQ(hidden->GetComponentsInChildren<Derived>(false).size(), 0u);
}

} // namespace

/*
 * Checks the node tree and its geometry: sibling order, lookups by name and path, world
 * transforms, reparenting, anchored rectangles and messages to components. Most geometry tests set
 * local values by hand and compare the world or rectangle values with numbers worked out on paper.
 * World transforms are cached, so several tests change an ancestor after a value was read and read
 * it again.
 */
#include "Recorder.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zp;
using namespace zp::test;

namespace {

struct NodeTest : ::testing::Test {
    Runtime rt{FixedOptions()};
};

// Rotations go through floating-point sines and cosines, so positions are compared within a small
// margin.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

std::vector<std::string> Names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(n->Name());
    return out;
}

TEST_F(NodeTest, SiblingIndexOperations) {
    Node* p = Node::Create("p");
    Node* a = Node::Create("a", p);
    Node* b = Node::Create("b", p);
    Node* c = Node::Create("c", p);
    c->SetAsFirstSibling();
    EXPECT_EQ(Names(p->Children()), (std::vector<std::string>{"c", "a", "b"}));
    c->SetAsLastSibling();
    EXPECT_EQ(Names(p->Children()), (std::vector<std::string>{"a", "b", "c"}));
    // The index counts in the order without the moved node: taking a out of a, b, c leaves b, c,
    // and a goes in at 1.
    a->SetSiblingIndex(1);
    EXPECT_EQ(Names(p->Children()), (std::vector<std::string>{"b", "a", "c"}));
    a->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(a->SiblingIndex(), 2);
    EXPECT_EQ(b->SiblingIndex(), 0);
}

TEST_F(NodeTest, FindSearchesSubtreeRootFirstIncludingInactive) {
    Node* root = Node::Create("Label");
    Node* a = Node::Create("a", root);
    Node* hidden = Node::Create("Label", a);
    a->SetActive(false);
    Node* b = Node::Create("b", root);
    Node* later = Node::Create("Label", b);
    // Two nodes below share the name, but the starting node is tried first.
    EXPECT_EQ(root->Find("Label"), root);
    EXPECT_EQ(a->Find("Label"), hidden);
    EXPECT_EQ(b->Find("Label"), later);
    EXPECT_EQ(root->Find("missing"), nullptr);
    // The path starts below the node it is asked of, so root's own name is not part of it, whereas
    // Path() includes it.
    EXPECT_EQ(root->FindChild("a/Label"), hidden);
    EXPECT_EQ(root->FindChild("Label"), nullptr) << "a path names direct children";
    EXPECT_EQ(hidden->Path(), "Label/a/Label");
}

TEST_F(NodeTest, WorldTransformFollowsParents) {
    Node* parent = Node::Create("parent");
    parent->SetLocalPosition({100, 50, 0});
    parent->SetLocalEulerAngles({0, 0, 90});
    parent->SetLocalScale({2, 2, 1});
    Node* child = Node::Create("child", parent);
    child->SetLocalPosition({10, 0, 0});
    // The parent scales (10, 0) to (20, 0), turns it by 90 degrees to (0, 20) and adds (100, 50).
    ExpectNear(child->WorldPosition(), {100, 70, 0});
    EXPECT_NEAR(child->WorldRotationZ(), 90, 1e-3);
    ExpectNear(child->LossyScale(), {2, 2, 1});

    // The way back: (80, 50) less (100, 50) is (-20, 0), turned by -90 degrees (0, 20), divided by
    // the scale (0, 10).
    child->SetWorldPosition({80, 50, 0});
    ExpectNear(child->LocalPosition(), {0, 10, 0});
    ExpectNear(child->InverseTransformPoint(child->WorldPosition()), {0, 0, 0});

    // Cached world transforms follow later changes of any ancestor.
    Node* grandchild = Node::Create("grandchild", child);
    // This read fills the cache, so the checks after it would catch a value that was not renewed.
    ExpectNear(grandchild->WorldPosition(), {80, 50, 0});
    parent->SetLocalPosition({0, 0, 0});
    // The child's local (0, 10) doubles to (0, 20) and turns to (-20, 0), with the parent now at
    // the origin.
    ExpectNear(grandchild->WorldPosition(), {-20, 0, 0});
    // With false the child keeps its local (0, 10, 0), which becomes its world position at the top
    // level.
    child->SetParent(nullptr, false);
    ExpectNear(grandchild->WorldPosition(), {0, 10, 0});
}

// The world position is worked out on its own when the matrix is stale; it must be the very
// value the matrix gives, bit for bit (saved games and seeded runs compare positions).
TEST_F(NodeTest, WorldPositionIsExactlyTheWorldMatrixsPosition) {
    // The fixed seed makes a failing round come up again on the next run.
    Random random(11);
    Node* root = Node::Create("Root");
    root->SetSizeDelta({1080, 1920});
    Node* mid = Node::Create("Mid", root);
    Node* leaf = Node::Create("Leaf", mid);
    for (int round = 0; round < 500; ++round) {
        auto any = [&](float lo, float hi) { return random.Range(lo, hi); };
        // Values in braces are evaluated from left to right, so the draws come in the same order
        // with every compiler. The new position also makes the matrices below it stale.
        root->SetLocalPosition({any(-900, 900), any(-900, 900), 0});
        mid->SetAnchors({any(0, 1), any(0, 1)}, {any(0, 1), any(0, 1)});
        mid->SetPivot({any(0, 1), any(0, 1)});
        mid->SetSizeDelta({any(-50, 300), any(-50, 300)});
        mid->SetLocalEulerAngles({0, 0, any(-180, 180)});
        mid->SetLocalScale({any(0.2f, 3), any(0.2f, 3), 1});
        leaf->SetAnchoredPosition({any(-500, 500), any(-500, 500)});
        leaf->SetLocalEulerAngles({0, 0, any(-180, 180)});
        leaf->SetLocalScale({any(-2, 2), any(0.2f, 2), 1});
        // This must be read before WorldMatrix, which brings the matrix up to date and would leave
        // the separate calculation untested.
        const Vec3 quick = leaf->WorldPosition();  // the matrix is stale here
        const Vec3 full = leaf->WorldMatrix().t;
        // Comparing the bytes is stricter than ==, which takes 0 and -0 for equal.
        ASSERT_EQ(std::memcmp(&quick, &full, sizeof quick), 0) << "round " << round;
        ASSERT_EQ(root->WorldPosition().x, root->WorldMatrix().t.x);
    }
}

TEST_F(NodeTest, ReparentKeepsWorldPlacementOnRequest) {
    Node* a = Node::Create("a");
    a->SetLocalPosition({100, 0, 0});
    a->SetLocalEulerAngles({0, 0, 30});
    Node* b = Node::Create("b");
    b->SetLocalPosition({-50, 20, 0});
    b->SetLocalScale({0.5f, 0.5f, 1});
    Node* n = Node::Create("n", a);
    n->SetLocalPosition({10, 10, 0});
    const Vec3 world = n->WorldPosition();
    const float angle = n->WorldRotationZ();

    // Under b, which scales by 0.5, the local scale has to become 2 to keep the world scale at 1.
    n->SetParent(b, true);
    ExpectNear(n->WorldPosition(), world);
    EXPECT_NEAR(n->WorldRotationZ(), angle, 1e-3);
    ExpectNear(n->LossyScale(), {1, 1, 1});

    // With false the local scale of 2 stays, so going back to a does not restore the node's first
    // placement.
    n->SetParent(a, false);
    ExpectNear(n->LocalScale(), {2, 2, 1});  // local values kept as they are
    EXPECT_EQ(n->Parent(), a);
}

TEST_F(NodeTest, ReparentRefusesCycles) {
    LogCapture log;
    Node* a = Node::Create("a");
    Node* b = Node::Create("b", a);
    // b is already below a, so this would close a loop. The call logs an error and leaves a at the
    // top level.
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "under itself"));
}

TEST_F(NodeTest, RectAnchorsPivotAndStretch) {
    Node* canvas = Node::Create("Canvas");
    canvas->SetSizeDelta({1080, 1920});
    // A stretched panel with 20-unit margins.
    Node* panel = Node::Create("panel", canvas);
    // The anchors span the whole canvas and the size delta is added to that span: 1080 - 40 = 1040
    // and 1920 - 40 = 1880.
    panel->SetAnchors({0, 0}, {1, 1});
    panel->SetSizeDelta({-40, -40});
    EXPECT_EQ(panel->RectSize(), Vec2(1040, 1880));
    ExpectNear(panel->LocalPosition(), {0, 0, 0});

    // Anchored to the top-left corner with a top-left pivot.
    Node* corner = Node::Create("corner", panel);
    corner->SetAnchors({0, 1}, {0, 1});
    corner->SetPivot({0, 1});
    corner->SetSizeDelta({100, 50});
    corner->SetAnchoredPosition({10, -10});
    // The panel's middle is its origin, so its top-left corner lies at (-520, 940), and the
    // anchored position is counted from there.
    ExpectNear(corner->LocalPosition(), {-520 + 10, 940 - 10, 0});
    // With the pivot at the top left the rectangle runs from 0 to 100 across and from -50 to 0
    // down.
    EXPECT_EQ(corner->RectMin(), Vec2(0, -50));

    // Setting the local position writes the anchored position back.
    corner->SetLocalPosition({0, 0, 5});
    // Local (0, 0) less the anchor point (-520, 940) gives (520, -940).
    EXPECT_EQ(corner->AnchoredPosition(), Vec2(520, -940));

    // A resized canvas carries stretched and anchored children along.
    canvas->SetSizeDelta({1080, 2400});
    EXPECT_EQ(panel->RectSize(), Vec2(1040, 2360));
    // The panel is now 2400 - 40 = 2360 high, so its top edge is at 1180. The corner keeps its
    // anchored position and moves up to 1180 - 940 = 240.
    ExpectNear(corner->WorldPosition(), {-520 + 520, 1180 - 940, 5});

    corner->SetRectSize({200, 80});
    EXPECT_EQ(corner->RectSize(), Vec2(200, 80));
}

// A message from outside reaches the components that registered it, each once, with its
// text; a node without a taker says so, and a handler may destroy its own component.
TEST_F(NodeTest, MessagesReachTheComponentsThatTakeThem) {
    Node* node = Node::Create("OtherHttpClient");
    auto* first = node->AddComponent<Component>();
    Component* second = node->AddComponent<Component>();
    node->AddComponent<Component>();  // takes nothing
    std::vector<std::string> heard;
    first->RegisterMessage("getToken", [&](const std::string& code) { heard.push_back("first " + code); });
    // The handler destroys the component that holds it. Destroy merely marks it within the frame,
    // so the running handler stays valid and second can still be used below.
    second->RegisterMessage("getToken", [&, second](const std::string& code) {
        heard.push_back("second " + code);
        rt.Destroy(second);
    });
    // The result counts the components that took the message; the third registered nothing and is
    // not counted.
    EXPECT_EQ(node->SendMessage("getToken", "abc"), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first abc", "second abc"}));
    EXPECT_EQ(node->SendMessage("sendOppo", ""), 0) << "nobody registered it";
    // Registering the same name again replaces the earlier handler, here with an empty one.
    second->RegisterMessage("getToken", nullptr);
    EXPECT_FALSE(second->ReceiveMessage("getToken", "x")) << "an empty handler takes nothing";
}

} // namespace

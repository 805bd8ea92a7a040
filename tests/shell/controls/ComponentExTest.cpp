// ComponentEx: finding controls by name, get-or-add, and the chaining placement setters.
#include "ControlsFixture.h"

#include "shell/controls/ComponentEx.h"

using namespace zp;
using namespace controls_test;

namespace {

// Builds small node trees with the fixture's runtime, runs the static helpers on them, and
// compares the results with the nodes' and components' own state. The root field stays null until
// BuildTree is called, so the search tests call it first, while the others create their own nodes
// under canvas. The helpers take either a node or a component, and the tests use both, as well as
// typed null pointers, which must come back as null or a zero value and not crash.
struct ComponentExTest : ControlsTest {
    Node* root = nullptr;

    // Root
    //   Panel (inactive)
    //     LeveNumber: Text "inactive"
    //   LeveNumber: no Text
    //   Group
    //     LeveNumber: Text "second"
    //     LoadSlider: Slider
    void BuildTree() {
        // Creation order is sibling order here, and the search tests depend on it: Panel has to
        // come before the other children so that its inactive LeveNumber is the first one met.
        root = rt->CreateNode("Root", canvas);
        Node* panel = rt->CreateNode("Panel", root);
        rt->CreateNode("LeveNumber", panel)->AddComponent<Text>()->text = "inactive";
        panel->SetActive(false);
        rt->CreateNode("LeveNumber", root);
        Node* group = rt->CreateNode("Group", root);
        rt->CreateNode("LeveNumber", group)->AddComponent<Text>()->text = "second";
        rt->CreateNode("LoadSlider", group)->AddComponent<Slider>();
    }
};

TEST_F(ComponentExTest, SeachTrsReturnsTheFirstMatchInHierarchyOrderInactiveIncluded) {
    BuildTree();
    Text* found = ComponentEx::SeachTrs<Text>(root, "LeveNumber");
    // Stops the test on null, since the next check reads through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, "inactive") << "met first, though inactive";
    EXPECT_NE(ComponentEx::SeachTrs<Slider>(root, "LoadSlider"), nullptr);
    // The kind matters: a node of that name without one is passed over.
    EXPECT_EQ(ComponentEx::SeachTrs<Slider>(root, "LeveNumber"), nullptr);
    // Exact names only.
    EXPECT_EQ(ComponentEx::SeachTrs<Text>(root, "levenumber"), nullptr);
    EXPECT_EQ(ComponentEx::SeachTrs<Text>(root, "LeveNumber "), nullptr);
    EXPECT_EQ(ComponentEx::SeachTrs<Text>(root, "Missing"), nullptr);
    // The cast gives the null a pointer type, as the same helper is called with nodes and with
    // components.
    EXPECT_EQ(ComponentEx::SeachTrs<Text>(static_cast<Node*>(nullptr), "LeveNumber"), nullptr);
    // Nodes themselves; from a component, its node is the root.
    Node* node = ComponentEx::SeachTrs<Node>(root, "LeveNumber");
    ASSERT_NE(node, nullptr);
    // Root has a LeveNumber of its own one level higher, yet the one under Panel wins. The search
    // therefore goes down into each child before moving on to the next sibling, and does not go
    // level by level.
    EXPECT_EQ(node->Parent()->Name(), "Panel");
    Slider* slider = ComponentEx::SeachTrs<Slider>(root, "LoadSlider");
    // The slider sits on the LoadSlider node itself, so the search must test its starting node as
    // well as the descendants.
    EXPECT_EQ(ComponentEx::SeachTrs<Slider>(slider, "LoadSlider"), slider);
}

TEST_F(ComponentExTest, SeachTrsLooksAtTheRootFirst) {
    BuildTree();
    // With the root renamed, both it and the node under Panel match. The text "root" tells them
    // apart from "inactive".
    root->SetName("LeveNumber");
    root->AddComponent<Text>()->text = "root";
    EXPECT_EQ(ComponentEx::SeachTrs<Text>(root, "LeveNumber")->text, "root");
}

TEST_F(ComponentExTest, GetOrAddComponentAddsOnlyWhenMissing) {
    Node* n = rt->CreateNode("Btn_Go", canvas);
    Image* added = ComponentEx::GetOrAddComponent<Image>(n);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ComponentEx::GetOrAddComponent<Image>(n), added);
    // Passing the component instead of the node works on the node that carries it, so the same
    // Image comes back.
    EXPECT_EQ(ComponentEx::GetOrAddComponent<Image>(added), added);
    EXPECT_EQ(n->GetComponents<Image>().size(), 1u);
    EXPECT_EQ(ComponentEx::GetOrAddComponent<Image>(static_cast<Node*>(nullptr)), nullptr);
}

TEST_F(ComponentExTest, SettersChainAndGettersReadBack) {
    Node* parent = rt->CreateNode("Parent", canvas);
    // The offset and the 30 degree turn make world and local values differ. Without them the world
    // checks further down would pass even if the setters wrote local values.
    parent->SetLocalPosition({100, 50, 0});
    parent->SetLocalEulerAngles({0, 0, 30});
    Image* image = MakeImage("Icon", parent, {0, 0}, {80, 80});

    // The innermost call runs first: rotation, then position, then scale. Each returns the image
    // it was given, which is what makes the nesting work. The single number 2.0f sets all three
    // axes.
    Image* same = ComponentEx::localScale(
        ComponentEx::anchoredPosition(ComponentEx::localEulerAngles(image, 0, 0, 15), 10, 20), 2.0f);
    EXPECT_EQ(same, image);
    EXPECT_EQ(ComponentEx::localEulerAngles(image), Vec3(0, 0, 15));
    // Despite its name, localRotation deals in Euler angles in degrees, so it reads back the same
    // vector as localEulerAngles.
    EXPECT_EQ(ComponentEx::localRotation(image), Vec3(0, 0, 15));
    EXPECT_EQ(ComponentEx::anchoredPosition(image), Vec2(10, 20));
    EXPECT_EQ(ComponentEx::localScale(image), Vec3(2, 2, 2));

    ComponentEx::localScale(ComponentEx::localScale(image, 1, 2, 3), Vec3(1, 2, 3));
    EXPECT_EQ(image->GetNode()->LocalScale(), Vec3(1, 2, 3));
    ComponentEx::localRotation(image, Vec3(0, 0, -45));
    EXPECT_EQ(image->GetNode()->LocalEulerAngles(), Vec3(0, 0, -45));

    ComponentEx::anchoredPosition3D(image, 5, 6, 7);
    EXPECT_EQ(ComponentEx::anchoredPosition3D(image), Vec3(5, 6, 7));
    // The two-dimensional getter sees the same position with z left out: (5, 6, 7) reads as (5,
    // 6).
    EXPECT_EQ(ComponentEx::anchoredPosition(image), Vec2(5, 6));

    ComponentEx::localPosition(image, Vec3(-30, 40, 1));
    EXPECT_EQ(ComponentEx::localPosition(image), Vec3(-30, 40, 1));

    // World placement under the moved and turned parent.
    ComponentEx::position(image, 300, 400, 0);
    // Compared with a tolerance, because the value is converted through the parent's turn into
    // local space and back, which costs float precision.
    const Vec3 world = ComponentEx::position(image);
    EXPECT_NEAR(world.x, 300, 1e-3);
    EXPECT_NEAR(world.y, 400, 1e-3);
    ComponentEx::rotation(image, 0, 0, 90);
    EXPECT_NEAR(ComponentEx::rotation(image).z, 90, 1e-3);
    // The local angle is the world angle less the parent's: 90 - 30 = 60.
    EXPECT_NEAR(image->GetNode()->LocalEulerAngles().z, 60, 1e-3) << "the parent turns 30 of it";

    // Nodes chain the same way.
    Node* node = ComponentEx::localPosition(ComponentEx::localScale(parent, 0.5f), 1, 2, 0);
    EXPECT_EQ(node, parent);
    EXPECT_EQ(parent->LocalScale(), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(parent->LocalPosition(), Vec3(1, 2, 0));

    // Nothing to set: nothing happens.
    EXPECT_EQ(ComponentEx::localScale(static_cast<Image*>(nullptr), 2.0f), nullptr);
    EXPECT_EQ(ComponentEx::position(static_cast<const Image*>(nullptr)), Vec3());
}

} // namespace

/*
 * Builds node trees from JSON templates and checks their names, poses, component fields, wake-up
 * order and error messages. The fixture points a runtime at a temporary directory and registers
 * the component types; a test then writes a template there and instantiates it by its path without
 * the extension. Types must be registered and files written before Instantiate is called. The last
 * test sets up its own directories and runtime to check the order in which several resource roots
 * are searched.
 */
#include "Recorder.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zp;
using namespace zp::test;

namespace {

// A component with one field of each kind the loader reads: number, text, vector and node
// reference. Its Awake records how often it ran and whether the reference was already filled in at
// that point.
class Spinner : public Component {
public:
    float speed = 1;
    std::string label;
    Vec3 axis;
    Ref<Node> target;
    int awakeCount = 0;
    bool targetKnownAtAwake = false;
    void Awake() override {
        ++awakeCount;
        targetKnownAtAwake = static_cast<bool>(target);
    }
};

struct TemplateTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<Runtime> rt;

    void SetUp() override {
        // The test's name is part of the path, which keeps the directories of this fixture's tests
        // apart.
        dir = std::filesystem::temp_directory_path() /
              ("zp_templates_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "Prefabs");
        RuntimeOptions o = FixedOptions();
        // The root has to be in the options before the runtime is built from them.
        o.resourceRoot = dir;
        rt = std::make_unique<Runtime>(o);
        // The registration goes into a global registry, not into the runtime, so TearDown does not
        // undo it and each SetUp makes it again.
        ComponentRegistry::Global().Register<Spinner>(
            "Spinner", [](Spinner& s, const nlohmann::json& j, TemplateContext& ctx) {
                ctx.Read(j, "speed", s.speed);
                ctx.Read(j, "label", s.label);
                ctx.Read(j, "axis", s.axis);
                // The target is optional: without the key the reference stays empty, while a key
                // whose path leads nowhere makes the whole template fail, as the "path" case below
                // shows.
                if (j.contains("target")) s.target = ctx.ReadNode(j, "target");
            });
        // Registered without a loader function, since the template gives a Recorder no fields.
        ComponentRegistry::Global().Register<Recorder>("Recorder");
    }
    void TearDown() override {
        // The runtime uses the directory as its resource root, so it goes before the files do.
        rt.reset();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((dir / path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read by the next one.
        std::ofstream(dir / (path + ".json")) << text;
    }
};

// Covers the loader's main features in one tree. The root's target "zha/4" lies two levels below
// it, so the reference can only be resolved once the children exist. Three nodes are inactive, one
// of them with a component.
const char* kBall = R"({
  "name": "m_Sphere", "tag": "m_Sphere",
  "position": [10, 20, 0], "rotation": 45, "scale": 2,
  "rect": { "size": [78, 78] },
  "components": [ { "type": "Spinner", "speed": 3.5, "label": "ball", "axis": [0, 0, 1], "target": "zha/4" } ],
  "children": [
    { "name": "BG", "components": [ { "type": "Spinner", "target": "./Glow" } ],
      "children": [ { "name": "Glow" } ] },
    { "name": "zha", "children": [ { "name": "4", "active": false }, { "name": "8", "active": false } ] },
    { "name": "Halo", "active": false, "components": [ { "type": "Recorder" } ] }
  ]
})";

TEST_F(TemplateTest, InstantiatesTreeWithCloneNameInactiveChildrenAndFields) {
    Write("Prefabs/m_Sphere", kBall);
    Node* parent = Node::Create("container");
    Node* ball = Templates::Instantiate("Prefabs/m_Sphere", parent);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->Name(), "m_Sphere(Clone)");
    EXPECT_EQ(ball->Tag(), "m_Sphere");
    EXPECT_EQ(ball->Parent(), parent);
    EXPECT_EQ(ball->RectSize(), Vec2(78, 78));
    EXPECT_EQ(ball->AnchoredPosition(), Vec2(10, 20));
    // A single rotation number turns the node about z, and a single scale number applies to all
    // three axes.
    EXPECT_FLOAT_EQ(ball->LocalEulerAngles().z, 45);
    EXPECT_EQ(ball->LocalScale(), Vec3(2, 2, 2));

    ASSERT_EQ(ball->ChildCount(), 3);
    Node* four = ball->FindChild("zha/4");
    ASSERT_NE(four, nullptr);
    // The path lookup also finds inactive nodes.
    EXPECT_FALSE(four->ActiveSelf());
    EXPECT_EQ(ball->FindChild("zha")->ChildCount(), 2);

    auto* spinner = ball->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FLOAT_EQ(spinner->speed, 3.5f);
    EXPECT_EQ(spinner->label, "ball");
    EXPECT_EQ(spinner->axis, Vec3(0, 0, 1));
    EXPECT_EQ(spinner->target.Get(), four);
    EXPECT_EQ(spinner->awakeCount, 1);
    EXPECT_TRUE(spinner->targetKnownAtAwake) << "fields load before Awake";
    // "./" paths start at the node whose component is loading.
    EXPECT_EQ(ball->FindChild("BG")->GetComponent<Spinner>()->target.Get(), ball->FindChild("BG/Glow"));

    // The inactive child's component exists but has not woken up.
    auto* halo = ball->FindChild("Halo")->GetComponent<Recorder>();
    ASSERT_NE(halo, nullptr);
    EXPECT_FALSE(halo->IsActiveAndEnabled());
    // The flag says whether components on inactive nodes are included; the only Recorder sits on
    // the inactive "Halo", so the count goes from 1 to 0.
    EXPECT_EQ(ball->GetComponentsInChildren<Recorder>(true).size(), 1u);
    EXPECT_EQ(ball->GetComponentsInChildren<Recorder>(false).size(), 0u);

    // Every instance is a fresh copy.
    Node* second = Templates::Instantiate("Prefabs/m_Sphere", parent);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, ball);
    EXPECT_EQ(parent->ChildCount(), 2);
}

TEST_F(TemplateTest, KeepWorldPlacementTakesTemplatePoseAsWorld) {
    Write("Prefabs/m_Sphere", kBall);
    Node* parent = Node::Create("container");
    parent->SetLocalPosition({100, 100, 0});
    Node* kept = Templates::Instantiate("Prefabs/m_Sphere", parent, true);
    ASSERT_NE(kept, nullptr);
    // With the flag set, the template's (10, 20) is the world position and the parent's offset of
    // 100 is not added. Without it the position is local, so x becomes 100 + 10 = 110.
    EXPECT_NEAR(kept->WorldPosition().x, 10, 1e-3);
    EXPECT_NEAR(kept->WorldPosition().y, 20, 1e-3);
    Node* local = Templates::Instantiate("Prefabs/m_Sphere", parent, false);
    EXPECT_NEAR(local->WorldPosition().x, 110, 1e-3);
}

TEST_F(TemplateTest, BrokenTemplatesAreLoggedAndYieldNothing) {
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
        const char* logged;
    };
    // Each row breaks one thing: the file, the JSON syntax, the shape of the children list, the
    // component type, a field's kind or a node path.
    const Case cases[] = {
        {"missing", nullptr, "no such resource"},
        {"notjson", "{ \"name\": ", "not valid JSON"},
        {"children", R"({"name":"x","children":{}})", "children must be a list"},
        {"type", R"({"name":"x","components":[{"speed":1}]})", "needs a \"type\""},
        {"unknown", R"({"name":"x","components":[{"type":"NoSuchThing"}]})", "unknown component type"},
        {"field", R"({"name":"x","components":[{"type":"Spinner","speed":"fast"}]})", "must be a number"},
        {"path", R"({"name":"x","components":[{"type":"Spinner","target":"nope"}]})", "no node at path"},
    };
    Node* parent = Node::Create("parent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) Write(std::string("Prefabs/") + c.name, c.text);
        // A new capture for each case, so a message logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        EXPECT_EQ(Templates::Instantiate(std::string("Prefabs/") + c.name, parent), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << "expected log: " << c.logged;
    }
    // No failed case may leave a half-built node under the parent.
    EXPECT_EQ(parent->ChildCount(), 0);
    LogCapture log;
    EXPECT_EQ(Templates::Load("../outside"), nullptr);
    // A path with ".." is refused because of its form, with a different message from that for a
    // missing file.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a resource path"));
}

TEST_F(TemplateTest, InactiveRootAwakesOnlyWhenActivated) {
    Write("Prefabs/off", R"({"name":"off","active":false,"components":[{"type":"Spinner"}]})");
    Node* node = Templates::Instantiate("Prefabs/off", nullptr);
    ASSERT_NE(node, nullptr);
    auto* s = node->GetComponent<Spinner>();
    // The component exists and can be found, but Awake waits until its node first becomes active.
    EXPECT_EQ(s->awakeCount, 0);
    node->SetActive(true);
    EXPECT_EQ(s->awakeCount, 1);
}

} // namespace

namespace {

TEST(ResourceRootsTest, FirstRootWinsAndExtraRootsAreSearched) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / "zp_roots_test";
    // The directory name is fixed, so files left by an interrupted run are cleared first.
    fs::remove_all(base);
    fs::create_directories(base / "a/Prefabs");
    fs::create_directories(base / "b/Prefabs");
    std::ofstream(base / "a/Prefabs/shared.json") << R"({"name":"fromA"})";
    std::ofstream(base / "b/Prefabs/shared.json") << R"({"name":"fromB"})";
    std::ofstream(base / "b/Prefabs/onlyB.json") << R"({"name":"onlyB"})";
    RuntimeOptions o = FixedOptions();
    o.resourceRoot = base / "a";
    o.extraResourceRoots = {base / "b"};
    Runtime rt(o);
    // "shared" exists in both roots and the main root wins; "onlyB" is found only by going on to
    // the extra root.
    EXPECT_EQ(Templates::Instantiate("Prefabs/shared", nullptr)->Name(), "fromA(Clone)");
    EXPECT_EQ(Templates::Instantiate("Prefabs/onlyB", nullptr)->Name(), "onlyB(Clone)");
    // Refused forms are an empty path, an absolute one, "..", a leading ".", an empty segment and
    // a backslash.
    for (const char* bad : {"", "/etc/passwd", "Prefabs/../x", "./Prefabs/shared", "Prefabs//shared", "a\\b"}) {
        EXPECT_FALSE(Runtime::IsResourcePath(bad)) << bad;
    }
    // There is no .png under either root, so the search goes on to .json and still prefers root a.
    EXPECT_TRUE(rt.FindResource("Prefabs/shared", {".png", ".json"}).string().ends_with("a/Prefabs/shared.json"));
    fs::remove_all(base);
}

} // namespace

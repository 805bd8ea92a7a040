/*
 * Checks loading, caching and cloning of resources through the resource manager, with files
 * written to a temporary folder that serves as the runtime's resource root. Tests write or delete
 * files between loads, so an unchanged answer shows that the cache replied and a changed one that
 * the disk was read. The manager's hashtable is keyed by resource path and also remembers misses.
 * Warnings are captured and compared in full, because a failed load or instantiation is reported
 * by a log entry and a null result.
 */
#include "ShellFixture.h"

#include "shell/base/ResourceMgr.h"

#include <fstream>
#include <string>

namespace {

// Both prefixes are compared byte for byte with the path appended directly, so a change to the
// manager's wording has to be made here too.
const std::string kMissing = "Resources中找不到资源：";
const std::string kFailed = "从Resource创建对象失败：";

// The folder is a member, so it exists before SetUp asks for ResourceRoot, and it is removed after
// TearDown has ended the runtime that reads from it.
struct ResourceMgrTest : shelltest::ShellTest {
    shelltest::TempDir dir;
    std::filesystem::path ResourceRoot() override { return dir.path; }

    // Replaces a file that already exists, which the tests use to change a resource between loads.
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // next load, and binary mode keeps the line ends as given.
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path file = dir.path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The path is given without ".json", just as the manager's callers give it. The single child
    // "Label" lets a test see that children are cloned with the root.
    void Template(const std::string& path, const std::string& name) {
        Write(path + ".json", R"({"name": ")" + name + R"(", "children": [{"name": "Label"}]})");
    }
};

TEST_F(ResourceMgrTest, GetInstanceMakesItsNodeOnce) {
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->GetNode()->Name(), "_ResourceMgr");
    EXPECT_EQ(ResourceMgr::GetInstance(), mgr);
    EXPECT_EQ(rt->Roots().size(), 1u);
}

TEST_F(ResourceMgrTest, CachedLoadAnswersLaterLoadsOfThePath) {
    Template("Panel/PanelMask", "PanelMask");
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    auto cached = mgr->Load<zp::NodeTemplate>("Panel/PanelMask", true);
    ASSERT_TRUE(cached);
    // Gone from the disk: the cache still answers, with or without caching asked for.
    std::filesystem::remove(dir.path / "Panel/PanelMask.json");
    // Passing false means that the result is not stored; an entry already in the cache is still
    // used.
    EXPECT_EQ(mgr->Load<zp::NodeTemplate>("Panel/PanelMask", false), cached);
    EXPECT_EQ(mgr->Load<zp::NodeTemplate>("Panel/PanelMask", true), cached);
}

TEST_F(ResourceMgrTest, UncachedLoadReadsTheResourcesEachTime) {
    Template("Scene/Scene_Load", "Scene_Load");
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    auto first = mgr->Load<zp::NodeTemplate>("Scene/Scene_Load", false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(mgr->hashtable.empty());
    Template("Scene/Scene_Load", "Changed");
    auto second = mgr->Load<zp::NodeTemplate>("Scene/Scene_Load", false);
    ASSERT_TRUE(second);
    // The first template is still held here, so a newly loaded one cannot happen to share its
    // address.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->root.value("name", ""), "Changed");
    // An uncached load followed by a cached one caches the second.
    auto third = mgr->Load<zp::NodeTemplate>("Scene/Scene_Load", true);
    EXPECT_EQ(mgr->Load<zp::NodeTemplate>("Scene/Scene_Load", false), third);
}

TEST_F(ResourceMgrTest, MissingAssetWarnsOnceWhenItsMissIsCached) {
    zp::LogCapture logs;
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    EXPECT_FALSE(mgr->Load<zp::NodeTemplate>("Prefabs/None", true));
    EXPECT_FALSE(mgr->Load<zp::NodeTemplate>("Prefabs/None", true));
    // Even once the file appears, the cached miss stands.
    Template("Prefabs/None", "None");
    EXPECT_FALSE(mgr->Load<zp::NodeTemplate>("Prefabs/None", false));
    // Three loads give one warning: the first stores the miss, and the next two are answered from
    // the cache without a look at the disk.
    ASSERT_EQ(logs.Entries().size(), 1u);
    EXPECT_EQ(logs.Entries()[0].level, zp::LogLevel::Warning);
    EXPECT_EQ(logs.Entries()[0].message, kMissing + "Prefabs/None");
}

TEST_F(ResourceMgrTest, MissingAssetWarnsEveryTimeWithoutCaching) {
    zp::LogCapture logs;
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    EXPECT_FALSE(mgr->Load<TextAsset>("File/none", false));
    EXPECT_FALSE(mgr->Load<TextAsset>("File/none", false));
    EXPECT_EQ(logs.Count(zp::LogLevel::Warning), 2);
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 0);
    EXPECT_TRUE(mgr->hashtable.empty());
}

TEST_F(ResourceMgrTest, CachedEntryAnswersOnlyForItsKind) {
    Write("File/number.txt", "1,0.3\n2,0.5\n");
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    auto text = mgr->Load<TextAsset>("File/number", true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->name, "number");
    EXPECT_EQ(text->text, "1,0.3\n2,0.5\n");
    // The path is cached as a text asset, so asking for a template under it gives null. The next
    // line shows that the wrong request did not push the text out.
    EXPECT_FALSE(mgr->Load<zp::NodeTemplate>("File/number", false));
    EXPECT_EQ(mgr->Load<TextAsset>("File/number", false), text);
}

TEST_F(ResourceMgrTest, LoadsTheBuildsAudioClips) {
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    // The test writes no such file to its folder, so the clip has to come from the build's own
    // audio.
    auto clip = mgr->Load<zp::AudioClip>("Audio/04", true);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "04");
    EXPECT_GT(clip->Duration(), 0);
}

TEST_F(ResourceMgrTest, InstantiateMakesACloneOfTheTemplate) {
    Template("Prefabs/m_Sphere", "m_Sphere");
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    zp::Node* a = mgr->Instantiate("Prefabs/m_Sphere", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "m_Sphere(Clone)");
    ASSERT_NE(a->FindChild("Label"), nullptr);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(mgr->hashtable.count("Prefabs/m_Sphere"), 1u);
    zp::Node* b = mgr->CreateTransform("Prefabs/m_Sphere", true);
    ASSERT_NE(b, nullptr);
    // The cache holds the template, not the node made from it, so two calls for one path give two
    // separate nodes.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->Name(), "m_Sphere(Clone)");
}

TEST_F(ResourceMgrTest, FailedInstantiationWarnsAndGivesNothing) {
    // The JSON is well formed and the unknown component type is what fails, so this reaches the
    // instantiation step rather than the missing-file one.
    Write("Prefabs/Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchComponent"}]})");
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    zp::LogCapture logs;
    EXPECT_EQ(mgr->Instantiate("Prefabs/Broken", false), nullptr);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, kFailed + "Prefabs/Broken"));
    logs.Clear();
    EXPECT_EQ(mgr->CreateTransform("Prefabs/Gone", false), nullptr);
    std::vector<std::string> warnings;
    for (const auto& e : logs.Entries()) {
        if (e.level == zp::LogLevel::Warning) warnings.push_back(e.message);
    }
    // A missing file warns twice, in this order: first the load that found nothing, then the
    // instantiation that had nothing to clone.
    EXPECT_EQ(warnings, (std::vector<std::string>{kMissing + "Prefabs/Gone", kFailed + "Prefabs/Gone"}));
    EXPECT_EQ(rt->Roots().size(), 1u);  // only the manager's node
}

TEST_F(ResourceMgrTest, AFreshRuntimeStartsWithAnEmptyCache) {
    Template("Panel/PanelTips", "PanelTips");
    ResourceMgr::GetInstance()->Load<zp::NodeTemplate>("Panel/PanelTips", true);
    rt.reset();  // runtimes nest: the old one goes before the next one comes
    rt = std::make_unique<zp::Runtime>(shelltest::HeadlessOptions(dir.path));
    ResourceMgr* mgr = ResourceMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    // The second runtime reads the same folder, so the file is still there; what has to be gone is
    // the manager and its cache.
    EXPECT_EQ(&mgr->GetRuntime(), rt.get());
    EXPECT_TRUE(mgr->hashtable.empty());
}

} // namespace

/*
 * Switches between two journalling test scenes and checks what SceneMgr does on the way: the order
 * of the hooks, the node and skin it builds, the scenes it keeps and the records it uses to go
 * back. The journal tells which hooks ran, while current, scenes and switchRecoders show the state
 * left behind. Hiding happens within the switch itself, but a hidden scene's node goes away later,
 * so tests run a frame before they expect it gone. Tests that care about a single switch clear the
 * journal just before it.
 */
#include "ViewsFixture.h"

#include "shell/views/LayerMgr.h"

#include <gtest/gtest.h>

namespace {

using namespace viewstest;
using Strings = std::vector<std::string>;

struct SceneMgrTest : ViewsTest {};

TEST_F(SceneMgrTest, ANewSceneRunsItsHooksInOrderAndLandsOnTheSceneLayer) {
    std::vector<SceneType> switched;
    // The handler captures a local by reference, which is fine because the fixture's tear-down
    // resets the manager before the next test can call it.
    Mgr().OnSwitchingSceneHandler = [&](SceneType t) { switched.push_back(t); };
    Mgr().SwitchingScene(SceneType::Scene_Load, {std::any(7)});

    // The order matters to scene code: the skin path is chosen before the skin exists, and
    // InitData comes after the skin is in place.
    EXPECT_EQ(Journal(), (Strings{"Scene_Load.OnInitFront", "Scene_Load.OnInitSkinFront", "Scene_Load.OnInitSkin",
                                  "Scene_Load.InitData", "Scene_Load.OnShowing", "Scene_Load.OnShowed"}));
    SceneBase* scene = Mgr().current.Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<LoadScene*>(scene), nullptr);
    EXPECT_EQ(scene->type(), SceneType::Scene_Load);
    ASSERT_EQ(scene->sceneArgs().size(), 1u);
    // any_cast throws unless the stored type matches exactly, so the argument has to arrive as the
    // int that was passed in.
    EXPECT_EQ(std::any_cast<int>(scene->sceneArgs()[0]), 7);

    zp::Node* node = scene->GetNode();
    EXPECT_EQ(node->Name(), "Scene_Load");
    EXPECT_EQ(node->Parent(), LayerMgr::GetInstance()->Layer(LayerType::Scene));
    EXPECT_EQ(node->Parent()->Parent(), canvas);
    EXPECT_EQ(node->LocalPosition().x, 0);
    EXPECT_EQ(node->LocalPosition().y, 0);
    EXPECT_EQ(node->LocalScale().x, 1);

    ASSERT_NE(scene->skin(), nullptr);
    EXPECT_EQ(scene->skin()->Name(), "Scene_Load(Clone)");
    EXPECT_EQ(scene->skin()->Parent(), node);
    EXPECT_EQ(scene->skin()->RectSize().x, 1080) << "a scene's skin fills the canvas";
    EXPECT_EQ(scene->skin()->RectSize().y, 1920);
    EXPECT_NE(scene->skin()->FindChild("Btn_Start")->GetComponent<ButtonEx>(), nullptr);

    // The size is checked before the lookup below, because operator[] adds an empty entry for a
    // missing key.
    ASSERT_EQ(Mgr().scenes.size(), 1u);
    EXPECT_EQ(Mgr().scenes[SceneType::Scene_Load], scene);
    ASSERT_EQ(Mgr().switchRecoders.size(), 1u);
    EXPECT_EQ(Mgr().switchRecoders[0].sceneType, SceneType::Scene_Load);
    EXPECT_EQ(switched, (std::vector<SceneType>{SceneType::Scene_Load}));
}

TEST_F(SceneMgrTest, LoadToMainDestroysTheLoadSceneAndLeavesOnlyTheBoardsRecord) {
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    // Held as a zp::Ref so that the test can still ask about the node after it is destroyed.
    zp::Ref<zp::Node> loadNode = Mgr().current->GetNode();
    Journal().clear();

    Mgr().SwitchingScene(SceneType::Scene_Main, {});
    EXPECT_EQ(Entries("Scene_Load."), (Strings{"Scene_Load.OnHiding", "Scene_Load.OnHided"}));
    EXPECT_FALSE(loadNode->ActiveSelf()) << "hiding deactivates before the node goes";
    EXPECT_TRUE(Noted("Scene_Main.OnShowed"));
    // Until this frame runs the old node is inactive but still there, which is why ActiveSelf
    // could be read above.
    rt->RunFrame();

    EXPECT_FALSE(loadNode) << "the load scene's node is destroyed";
    EXPECT_TRUE(Noted("Scene_Load.OnDestroy"));
    // The switch to Scene_Main drops the record of Scene_Load, so one record is left instead of
    // two.
    ASSERT_EQ(Mgr().switchRecoders.size(), 1u);
    EXPECT_EQ(Mgr().switchRecoders[0].sceneType, SceneType::Scene_Main);
    ASSERT_EQ(Mgr().scenes.size(), 1u);
    EXPECT_EQ(Mgr().scenes.count(SceneType::Scene_Main), 1u);
    EXPECT_EQ(Mgr().current->type(), SceneType::Scene_Main);
}

TEST_F(SceneMgrTest, SwitchingToTheCurrentSceneOnlyWarns) {
    int handlerCalls = 0;
    Mgr().OnSwitchingSceneHandler = [&](SceneType) { ++handlerCalls; };
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    SceneBase* before = Mgr().current.Get();
    Journal().clear();
    zp::LogCapture log;

    // The new argument must not reach the scene either: no OnResetArgs shows up in the journal.
    Mgr().SwitchingScene(SceneType::Scene_Load, {std::any(1)});
    EXPECT_TRUE(log.Contains(zp::LogLevel::Warning, "试图切换场景至当前场景：Scene_Load"));
    EXPECT_TRUE(Journal().empty()) << "nothing hidden, nothing created";
    EXPECT_EQ(Mgr().current.Get(), before);
    EXPECT_TRUE(before->GetNode()->ActiveSelf());
    EXPECT_EQ(Mgr().switchRecoders.size(), 1u);
    // The one call comes from the first switch; the refused one does not reach the handler.
    EXPECT_EQ(handlerCalls, 1);
}

TEST_F(SceneMgrTest, BackNavigationNeedsTwoRecords) {
    struct Case {
        const char* what;
        std::vector<SceneType> switches;
    };
    const Case cases[] = {
        {"no switch yet", {}},
        {"only the board", {SceneType::Scene_Main}},
        {"the board clears the earlier records", {SceneType::Scene_Load, SceneType::Scene_Main}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without records or a current scene, so that the switches of the case
        // before do not count.
        ResetSceneMgr();
        for (SceneType t : c.switches) Mgr().SwitchingScene(t, {});
        // The counts are 0, 1 and 1: in the last case Scene_Main has removed the record of
        // Scene_Load, so there is nothing to go back to.
        const std::size_t records = Mgr().switchRecoders.size();
        SceneBase* before = Mgr().current.Get();
        zp::LogCapture log;
        Mgr().SwitchingToPrevScene();
        EXPECT_TRUE(log.Contains(zp::LogLevel::Warning, "切换至上一个场景时，没有上一个场景记录！请检查逻辑!"));
        EXPECT_EQ(Mgr().switchRecoders.size(), records);
        EXPECT_EQ(Mgr().current.Get(), before);
        rt->RunFrame();
    }
}

TEST_F(SceneMgrTest, BackNavigationReturnsWithTheRecordedArguments) {
    // The text is wrapped in std::string on purpose. A bare literal would be stored as const
    // char*, and the any_cast to std::string below would throw.
    Mgr().SwitchingScene(SceneType::Scene_Main, {std::any(std::string("first"))});
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    ASSERT_EQ(Mgr().switchRecoders.size(), 2u);

    Mgr().SwitchingToPrevScene();
    SceneBase* scene = Mgr().current.Get();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->type(), SceneType::Scene_Main);
    ASSERT_EQ(scene->sceneArgs().size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(scene->sceneArgs()[0]), "first");
    // Before going back the records are Scene_Main and Scene_Load; afterwards a single one for
    // Scene_Main is left, still carrying its argument.
    ASSERT_EQ(Mgr().switchRecoders.size(), 1u) << "the taken record is appended again";
    EXPECT_EQ(Mgr().switchRecoders[0].sceneType, SceneType::Scene_Main);
}

TEST_F(SceneMgrTest, ASceneTypeWithoutAClassFailsAfterHidingTheOldScene) {
    // The registration outlives a test, but the fixture's SetUp registers both scenes again, so
    // later tests find the class.
    SceneRegistry::Unregister("Scene_Main");
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    zp::Ref<zp::Node> loadNode = Mgr().current->GetNode();
    zp::LogCapture log;

    Mgr().SwitchingScene(SceneType::Scene_Main, {});
    EXPECT_EQ(log.Count(zp::LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(zp::LogLevel::Error, "Scene_Main"));
    // The old scene is hidden before the new one is found to have no class, so a failed switch
    // ends with nothing current and does not return to the old scene.
    EXPECT_FALSE(Mgr().current);
    EXPECT_TRUE(Mgr().scenes.empty());
    rt->RunFrame();
    EXPECT_FALSE(loadNode);
    EXPECT_EQ(rt->Find("Scene_Main"), nullptr) << "no empty scene node is left behind";

    // With nothing current, any scene may be entered again.
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    EXPECT_TRUE(Mgr().current);
}

TEST_F(SceneMgrTest, SwitchingToNoneHidesTheSceneAndLeavesNothingCurrent) {
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    zp::LogCapture log;
    Mgr().SwitchingScene(SceneType::None, {});
    EXPECT_FALSE(Mgr().current);
    EXPECT_EQ(log.Count(zp::LogLevel::Error), 0);
    EXPECT_TRUE(Noted("Scene_Load.OnHided"));
    // SceneType::None has no scene to create and logs no error, yet the switch is recorded like
    // the others: Scene_Load and then None.
    EXPECT_EQ(Mgr().switchRecoders.size(), 2u);
}

TEST_F(SceneMgrTest, ACachedSceneIsHiddenAliveAndShownAgainWithNewArguments) {
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    SceneBase* load = Mgr().current.Get();
    // Set while the scene is still current, because the next switch hides it and then decides
    // between keeping and destroying it.
    load->cache = true;
    Mgr().SwitchingScene(SceneType::Scene_Main, {});
    rt->RunFrame();
    ASSERT_TRUE(zp::Ref<SceneBase>(load)) << "a cached scene survives being hidden";
    EXPECT_FALSE(load->GetNode()->ActiveSelf());
    // Two scenes are held: the hidden, cached Scene_Load and the current Scene_Main.
    EXPECT_EQ(Mgr().scenes.size(), 2u);
    Journal().clear();

    Mgr().SwitchingScene(SceneType::Scene_Load, {std::any(3)});
    EXPECT_EQ(Mgr().current.Get(), load);
    // None of the init hooks runs again. The note says "placed" because the cached node still has
    // its parent, while a new scene gets OnShowing before it is put on the layer.
    EXPECT_EQ(Entries("Scene_Load."),
              (Strings{"Scene_Load.OnShowing(placed)", "Scene_Load.OnResetArgs", "Scene_Load.OnShowed"}));
    EXPECT_TRUE(load->GetNode()->ActiveSelf());
    ASSERT_EQ(load->sceneArgs().size(), 1u);
    EXPECT_EQ(std::any_cast<int>(load->sceneArgs()[0]), 3);
    EXPECT_EQ(Mgr().scenes.size(), 1u) << "the board was not cached";
}

TEST_F(SceneMgrTest, DestroyDropsHandlerRecordsAndScenes) {
    Mgr().OnSwitchingSceneHandler = [](SceneType) {};
    Mgr().SwitchingScene(SceneType::Scene_Load, {});
    EXPECT_TRUE(SceneMgr::hasInstance());
    Mgr().Destroy();
    // Mgr() asks for the instance again on each call, so these checks read whatever GetInstance
    // returns after Destroy.
    EXPECT_FALSE(Mgr().OnSwitchingSceneHandler);
    EXPECT_TRUE(Mgr().switchRecoders.empty());
    EXPECT_TRUE(Mgr().scenes.empty());
}

} // namespace

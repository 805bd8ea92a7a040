/*
 * Moves the game from one scene to the next: a switch is recorded, the current scene is hidden,
 * the new one is shown, and then the handler is told. Hiding destroys a scene unless it is marked
 * as cached; showing reuses a live scene from the map or builds one through SceneRegistry. Going
 * back is an ordinary switch to the record before the last.
 */
#include "shell/views/SceneMgr.h"

#include "shell/views/LayerMgr.h"
#include "shell/views/SceneRegistry.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <string>

std::unique_ptr<SceneMgr>& SceneMgr::Slot() {
    static std::unique_ptr<SceneMgr> instance;
    return instance;
}

SceneMgr* SceneMgr::GetInstance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<SceneMgr>();
    return slot.get();
}

bool SceneMgr::hasInstance() { return static_cast<bool>(Slot()); }

void SceneMgr::ResetInstance() { Slot().reset(); }

void SceneMgr::SwitchingScene(SceneType sceneType, std::vector<std::any> sceneArgs) {
    if (SceneBase* now = current.Get(); now && now->type() == sceneType) {
        zp::Log::Warning(std::string("试图切换场景至当前场景：") + SceneTypeName(sceneType));
        return;
    }
    if (sceneType == mainSceneType) switchRecoders.clear();
    // The record takes a copy of the arguments, because ShowScene is given the originals below.
    switchRecoders.push_back(SwitchRecorder{sceneType, sceneArgs});
    HideCurrentScene();
    ShowScene(sceneType, std::move(sceneArgs));
    if (OnSwitchingSceneHandler) OnSwitchingSceneHandler(sceneType);
}

void SceneMgr::SwitchingToPrevScene() {
    if (switchRecoders.size() < 2) {
        zp::Log::Warning("切换至上一个场景时，没有上一个场景记录！请检查逻辑!");
        return;
    }
    // Copied out before the pops destroy it. Both records go because SwitchingScene adds the
    // target's again: from [Scene_Main, Scene_Load], going back leaves [Scene_Main].
    SwitchRecorder prev = switchRecoders[switchRecoders.size() - 2];
    switchRecoders.pop_back();
    switchRecoders.pop_back();
    SwitchingScene(prev.sceneType, std::move(prev.sceneArgs));
}

void SceneMgr::HideCurrentScene() {
    SceneBase* scene = current.Get();
    if (!scene) return;
    scene->OnHiding();
    scene->OnHided();
    if (!scene->cache) {
        // The entry is dropped only if it still refers to this scene, and before the node is
        // destroyed.
        if (auto it = scenes.find(scene->type()); it != scenes.end() && it->second == scene) scenes.erase(it);
        scene->GetRuntime().Destroy(scene->GetNode());
    }
}

void SceneMgr::ShowScene(SceneType sceneType, std::vector<std::any> sceneArgs) {
    if (auto it = scenes.find(sceneType); it != scenes.end()) {
        if (SceneBase* cached = it->second.Get(); cached && !cached->IsDestroying()) {
            current = cached;
            // OnShowing runs with the node still inactive and sceneArgs() still holding the
            // previous arguments; both are up to date by OnShowed.
            cached->OnShowing();
            cached->OnResetArgs(std::move(sceneArgs));
            cached->GetNode()->SetActive(true);
            cached->OnShowed();
            return;
        }
        scenes.erase(it);  // its node was destroyed behind our back
    }
    if (sceneType == SceneType::None) {
        current.Reset();
        return;
    }
    const char* name = SceneTypeName(sceneType);
    zp::Node* node = zp::Node::Create(name);
    SceneBase* scene = SceneRegistry::Create(name, node);
    if (!scene) {
        zp::Log::Error(std::string("切换场景失败，没有继承SceneBase的场景类：") + name);
        current.Reset();
        node->GetRuntime().Destroy(node);  // no empty scene node left lying around
        return;
    }
    current = scene;
    scene->OnInit(std::move(sceneArgs));
    // Filed under the type the scene itself reports once OnInit has run, the same type()
    // HideCurrentScene searches by.
    scenes[scene->type()] = scene;
    scene->OnShowing();
    LayerMgr::GetInstance()->SetLayer(node, LayerType::Scene);
    node->SetLocalPosition({0, 0, 0});
    node->SetLocalEulerAngles({0, 0, 0});
    node->SetLocalScale(zp::Vec3::One());
    scene->OnShowed();
}

void SceneMgr::Destroy() {
    OnSwitchingSceneHandler = nullptr;
    switchRecoders.clear();
    switchRecoders.shrink_to_fit();
    scenes.clear();
}

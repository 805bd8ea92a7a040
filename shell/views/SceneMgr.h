// Keeps exactly one current scene: switches, hides and shows scenes, and records every
// switch so that the player can go back. Frame-loop thread only.
#pragma once

#include "shell/views/SceneBase.h"
#include "shell/views/SceneType.h"

#include "platform/core/Object.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using OnSwitchingScene = std::function<void(SceneType)>;

struct SwitchRecorder {
    SceneType sceneType = SceneType::None;
    std::vector<std::any> sceneArgs;
};

class SceneMgr {
public:
    static constexpr SceneType mainSceneType = SceneType::Scene_Main;

    // Made on first use, alive for the run.
    static SceneMgr* GetInstance();
    static bool hasInstance();
    // Drops the manager; the next GetInstance makes a fresh one (ResetShellState).
    static void ResetInstance();

    OnSwitchingScene OnSwitchingSceneHandler;
    std::map<SceneType, zp::Ref<SceneBase>> scenes;
    zp::Ref<SceneBase> current;
    // One record per switch, oldest first; cleared whenever the board scene is entered.
    std::vector<SwitchRecorder> switchRecoders;

    void SwitchingScene(SceneType sceneType, std::vector<std::any> sceneArgs);
    void SwitchingToPrevScene();
    void ShowScene(SceneType sceneType, std::vector<std::any> sceneArgs);
    void HideCurrentScene();
    // Drops the handler, the records and the scene map.
    void Destroy();

private:
    static std::unique_ptr<SceneMgr>& Slot();
};

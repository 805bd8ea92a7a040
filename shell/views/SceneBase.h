// Base of the full-screen scenes that SceneMgr switches between, and the empty scene.
#pragma once

#include "shell/views/SceneType.h"
#include "shell/views/ViewBase.h"

#include <any>
#include <vector>

class SceneBase : public ViewBase {
public:
    // Whether a hidden scene survives (deactivated) instead of being destroyed.
    bool cache = false;
    SceneType _type = SceneType::None;
    std::vector<std::any> _sceneArgs;

    SceneType type() const { return _type; }
    const std::vector<std::any>& sceneArgs() const { return _sceneArgs; }

    // The skin always fills the root canvas.
    void OnInitSkin() override;

    // Only stores the arguments (a cached scene shown again).
    virtual void OnResetArgs(std::vector<std::any> args);
    // Stores the arguments and initialises the view.
    virtual void OnInit(std::vector<std::any> args);
    virtual void OnShowing();
    virtual void OnShowed();
    // Deactivates the scene's node.
    virtual void OnHiding();
    virtual void OnHided();
};

// A scene with no behaviour at all.
class NullScence : public SceneBase {};

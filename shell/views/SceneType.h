// The full-screen scenes. An enumerator's name is also the name of the scene's class, of the
// node made for it and the last part of its skin's resource path.
#pragma once

#include <array>

enum class SceneType { None = 0, Scene_Main = 1, Scene_Load = 2 };

inline constexpr std::array<SceneType, 3> kSceneTypes = {SceneType::None, SceneType::Scene_Main,
                                                          SceneType::Scene_Load};

inline const char* SceneTypeName(SceneType type) {
    switch (type) {
    case SceneType::None: return "None";
    case SceneType::Scene_Main: return "Scene_Main";
    case SceneType::Scene_Load: return "Scene_Load";
    }
    return "None";
}

// The full-screen scenes. An enumerator's name is also the name of the scene's class, of the
// node made for it and the last part of its skin's resource path.
#pragma once

#include <array>

// Every scene, written once: its enumerator and its value.
#define ZEPHYRA_SCENE_TYPES(X) \
    X(None, 0)                 \
    X(Scene_Main, 1)           \
    X(Scene_Load, 2)

enum class SceneType {
#define ZEPHYRA_SCENE_ENUMERATOR(name, value) name = value,
    ZEPHYRA_SCENE_TYPES(ZEPHYRA_SCENE_ENUMERATOR)
#undef ZEPHYRA_SCENE_ENUMERATOR
};

inline constexpr std::array kSceneTypes = {
#define ZEPHYRA_SCENE_VALUE(name, value) SceneType::name,
    ZEPHYRA_SCENE_TYPES(ZEPHYRA_SCENE_VALUE)
#undef ZEPHYRA_SCENE_VALUE
};

inline const char* SceneTypeName(SceneType type) {
    switch (type) {
#define ZEPHYRA_SCENE_CASE(name, value) \
    case SceneType::name: return #name;
        ZEPHYRA_SCENE_TYPES(ZEPHYRA_SCENE_CASE)
#undef ZEPHYRA_SCENE_CASE
    }
    return "None";
}

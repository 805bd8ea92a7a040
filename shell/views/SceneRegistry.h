// Which scene class stands behind each SceneType name: the game registers its scenes once at
// start-up ("Scene_Load" -> Scene_Load ...), and SceneMgr adds them to new scene nodes by name.
#pragma once

#include "shell/views/SceneBase.h"

#include "platform/core/Node.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

class SceneRegistry {
public:
    using Factory = std::function<SceneBase*(zp::Node*)>;

    // Registering a name again replaces its class.
    template <class T>
    static void Register(const std::string& name) {
        static_assert(std::is_base_of_v<SceneBase, T>, "a scene class derives from SceneBase");
        Table()[name] = [](zp::Node* node) -> SceneBase* { return node->AddComponent<T>(); };
    }
    static void Unregister(std::string_view name);
    static bool Has(std::string_view name);
    // Adds the scene class registered under `name` to `node`; null when there is none.
    static SceneBase* Create(std::string_view name, zp::Node* node);

private:
    static std::map<std::string, Factory, std::less<>>& Table();
};

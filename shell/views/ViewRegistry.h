// Which view class stands behind a name: the game registers its scenes and panels once at
// start-up ("Scene_Load" -> Scene_Load, "Panel_Version" -> Panel_Version ...), each folder
// its own, and SceneMgr and PanelMgr add them to new view nodes by name. A name without a
// class stays unregistered (a request for it fails and is logged by the manager).
#pragma once

#include "platform/core/Node.h"
#include "platform/core/Registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

template <class Base>
class ViewRegistry {
public:
    using Factory = std::function<Base*(zp::Node*)>;

    // Registering a name again replaces its class.
    template <class T>
    static void Register(const std::string& name) {
        static_assert(std::is_base_of_v<Base, T>, "a registered view class derives from the registry's base");
        Table().Register(name, [](zp::Node* node) -> Base* { return node->template AddComponent<T>(); });
    }
    static void Unregister(std::string_view name) { Table().Unregister(name); }
    static bool Has(std::string_view name) { return Table().Has(name); }
    static std::vector<std::string> Names() { return Table().Names(); }
    // Adds the class registered under `name` to `node`; null when there is none.
    static Base* Create(std::string_view name, zp::Node* node) {
        const Factory* factory = node ? Table().Find(name) : nullptr;
        return factory ? (*factory)(node) : nullptr;
    }

private:
    static zp::Registry<Factory>& Table() {
        static zp::Registry<Factory> table;
        return table;
    }
};

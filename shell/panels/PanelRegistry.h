// Which panel class stands behind each PanelName: the game registers its panels once at
// start-up ("Panel_Version" -> Panel_Version ...), and PanelMgr adds them to new panel nodes
// by name. Names without a class (Panel_Over, Panel_NewbieWithdraw ...) stay unregistered.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Node.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

class PanelRegistry {
public:
    using Factory = std::function<PanelBase*(zp::Node*)>;

    // Registering a name again replaces its class.
    template <class T>
    static void Register(const std::string& name) {
        static_assert(std::is_base_of_v<PanelBase, T>, "a panel class derives from PanelBase");
        Table()[name] = [](zp::Node* node) -> PanelBase* { return node->AddComponent<T>(); };
    }
    static void Unregister(std::string_view name);
    static bool Has(std::string_view name);
    // Adds the panel class registered under `name` to `node`; null when there is none.
    static PanelBase* Create(std::string_view name, zp::Node* node);

private:
    static std::map<std::string, Factory, std::less<>>& Table();
};

/*
 * Keeps the factories by name and runs the one asked for on the given node. The table is a
 * function-local static, so it exists from its first use; an unknown name or null node gives null.
 */
#include "shell/views/SceneRegistry.h"

std::map<std::string, SceneRegistry::Factory, std::less<>>& SceneRegistry::Table() {
    static std::map<std::string, Factory, std::less<>> table;
    return table;
}

void SceneRegistry::Unregister(std::string_view name) {
    auto& table = Table();
    if (auto it = table.find(name); it != table.end()) table.erase(it);
}

bool SceneRegistry::Has(std::string_view name) { return Table().find(name) != Table().end(); }

SceneBase* SceneRegistry::Create(std::string_view name, zp::Node* node) {
    if (!node) return nullptr;
    auto& table = Table();
    auto it = table.find(name);
    if (it == table.end()) return nullptr;
    return it->second(node);
}

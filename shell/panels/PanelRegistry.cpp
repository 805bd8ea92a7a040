/*
 * Keeps one table from panel name to factory; Create runs the factory registered for a name on the
 * node it is given.
 */
#include "shell/panels/PanelRegistry.h"

std::map<std::string, PanelRegistry::Factory, std::less<>>& PanelRegistry::Table() {
    static std::map<std::string, Factory, std::less<>> table;
    return table;
}

void PanelRegistry::Unregister(std::string_view name) {
    auto& table = Table();
    if (auto it = table.find(name); it != table.end()) table.erase(it);
}

bool PanelRegistry::Has(std::string_view name) { return Table().find(name) != Table().end(); }

PanelBase* PanelRegistry::Create(std::string_view name, zp::Node* node) {
    if (!node) return nullptr;
    auto& table = Table();
    auto it = table.find(name);
    // An unregistered name gives null and leaves the node to the caller; PanelMgr::Show then
    // destroys it.
    if (it == table.end()) return nullptr;
    return it->second(node);
}

// A table of entries by name: what the runtime and the shell look things up by when a
// template, a scene switch or a panel request names them (component types, scene and panel
// classes). Registering a name again replaces its entry. Lookups take any string view
// without copying it. Not thread-safe: registration happens at start-up on the frame-loop
// thread, lookups on that thread afterwards.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zp {

template <class Entry>
class Registry {
public:
    void Register(std::string name, Entry entry) { m_entries[std::move(name)] = std::move(entry); }
    // Whether the name was registered.
    bool Unregister(std::string_view name) {
        auto it = m_entries.find(name);
        if (it == m_entries.end()) return false;
        m_entries.erase(it);
        return true;
    }
    bool Has(std::string_view name) const { return m_entries.find(name) != m_entries.end(); }
    // The entry under the name, or null. Valid until that name is registered again or removed.
    const Entry* Find(std::string_view name) const {
        auto it = m_entries.find(name);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    // Every registered name, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        names.reserve(m_entries.size());
        for (const auto& entry : m_entries) names.push_back(entry.first);
        return names;
    }

private:
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace zp

// Node templates: JSON files under the resources folder, addressed by resource path without
// extension ("Prefabs/m_Sphere"). A template is one node object:
//
//   { "name": "m_Sphere", "tag": "m_Sphere", "active": true,
//     "position": [x, y, z],            anchored position and z
//     "rotation": [x, y, z] or z,       local Euler angles in degrees
//     "scale": [x, y, z] or s,
//     "rect": { "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y], "size": [w, h] },
//     "components": [ { "type": "CircleCollider2D", "radius": 38 }, ... ],
//     "children": [ { ...node... }, ... ] }
//
// Component types come from the ComponentRegistry, which maps a type name to a factory and
// a field loader. Loaders run after the whole instance is built, so they can refer to other
// nodes of the instance by path.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Node.h"
#include "platform/core/Registry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

class Runtime;

// A parsed and structurally checked template. Immutable; share it freely.
struct NodeTemplate {
    std::string source;  // resource path or a name for logs
    nlohmann::json root;
};

// What a field loader sees: the instance being built and typed readers that record errors.
class TemplateContext {
public:
    TemplateContext(Node& root, std::string source) : m_root(root), m_source(std::move(source)) {}

    Node& Root() const { return m_root; }
    const std::string& Source() const { return m_source; }

    // Reads j[key] into `out` when present; a value of the wrong type is an error and leaves
    // `out` unchanged. Returns whether the key was present and read.
    bool Read(const nlohmann::json& j, std::string_view key, bool& out);
    bool Read(const nlohmann::json& j, std::string_view key, int& out);
    bool Read(const nlohmann::json& j, std::string_view key, std::int64_t& out);
    bool Read(const nlohmann::json& j, std::string_view key, float& out);
    bool Read(const nlohmann::json& j, std::string_view key, double& out);
    bool Read(const nlohmann::json& j, std::string_view key, std::string& out);
    bool Read(const nlohmann::json& j, std::string_view key, Vec2& out);
    bool Read(const nlohmann::json& j, std::string_view key, Vec3& out);
    bool Read(const nlohmann::json& j, std::string_view key, std::vector<float>& out);
    bool Read(const nlohmann::json& j, std::string_view key, std::vector<std::string>& out);
    // Reads an enumeration given as its name (or its integer value).
    bool ReadEnum(const nlohmann::json& j, std::string_view key, int& out,
                  const std::vector<std::pair<std::string, int>>& names);
    // A node of the instance by path: from the instance's root ("" is the root itself, "A/B"
    // a descendant), or, starting with "./", from the node whose component is loading ("."
    // alone is that node). An unknown path is an error.
    Node* ReadNode(const nlohmann::json& j, std::string_view key);
    Node* ResolvePath(std::string_view path);
    // The node whose component's fields are being loaded.
    void SetCurrentNode(Node* node) { m_current = node; }
    Node* CurrentNode() const { return m_current ? m_current : &m_root; }

    void Fail(const std::string& message);
    bool Failed() const { return m_failed; }

private:
    Node& m_root;
    Node* m_current = nullptr;
    std::string m_source;
    bool m_failed = false;
};

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    using Loader = std::function<void(Component&, const nlohmann::json&, TemplateContext&)>;

    // The process-wide registry. Each layer registers its types once at start-up through its
    // own Register...Components function; registering a name again replaces it.
    static ComponentRegistry& Global();

    template <class T>
    void Register(const std::string& typeName,
                  std::function<void(T&, const nlohmann::json&, TemplateContext&)> loader = {}) {
        Entry e;
        e.factory = [] { return std::unique_ptr<Component>(Component::Make<T>()); };
        if (loader) {
            e.loader = [loader](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                loader(static_cast<T&>(c), j, ctx);
            };
        }
        m_entries.Register(typeName, std::move(e));
    }
    bool Has(const std::string& typeName) const { return m_entries.Has(typeName); }
    std::unique_ptr<Component> Create(const std::string& typeName) const;
    const Loader* FindLoader(const std::string& typeName) const;

private:
    struct Entry {
        Factory factory;
        Loader loader;
    };
    Registry<Entry> m_entries;
};

class Templates {
public:
    // Reads "<resource root>/<path>.json". Null when the file is missing or malformed (logged).
    static std::shared_ptr<const NodeTemplate> Load(std::string_view resourcePath);
    static std::shared_ptr<const NodeTemplate> Load(Runtime& runtime, std::string_view resourcePath);
    // Parses template text; null when malformed (logged with `source`).
    static std::shared_ptr<const NodeTemplate> Parse(std::string_view text, const std::string& source);

    // Builds a copy named "<name>(Clone)" under `parent` (a root when null). With
    // keepWorldPlacement the template's placement is taken as a world placement, otherwise
    // as local values under the parent. Null (logged) when a component type is unknown or a
    // field does not load.
    static Node* Instantiate(const NodeTemplate& tmpl, Node* parent, bool keepWorldPlacement = false);
    static Node* Instantiate(std::string_view resourcePath, Node* parent, bool keepWorldPlacement = false);
};

} // namespace zp

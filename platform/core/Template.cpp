/*
 * Turns JSON text into node trees. Parse checks the structure of the whole document, and
 * Instantiate then builds a detached tree in two passes: first nodes and components, then the
 * components' loaders, which pull their fields through the TemplateContext. Both passes share the
 * context's failure flag; once it is set, the instance is dropped and the caller gets null. Only a
 * complete instance is adopted into the world.
 */
#include "platform/core/Template.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <fstream>
#include <sstream>

namespace zp {

using nlohmann::json;

// --- context readers ---

namespace {

// A missing key, a null value and a non-object all count as absent. The Read overloads then return
// false without failing, so the caller's default stays in place.
const json* Lookup(const json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

// On a non-number, out may already hold the earlier elements, so callers pass a scratch buffer.
// The size check keeps the writes within maxCount floats.
bool ReadFloats(const json& v, float* out, int minCount, int maxCount) {
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || static_cast<int>(v.size()) > maxCount) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

} // namespace

// Nothing here clears the flag again, so reading may go on after an error and report further ones;
// the build checks Failed() before the result is used.
void TemplateContext::Fail(const std::string& message) {
    m_failed = true;
    Log::Error("template '" + m_source + "': " + message);
}

// False means an absent key or a wrong type, and only the wrong type sets the failure flag. Either
// way out keeps its value, a rule the other overloads share.
bool TemplateContext::Read(const json& j, std::string_view key, bool& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    if (!v->is_boolean()) {
        Fail("field '" + std::string(key) + "' must be true or false");
        return false;
    }
    out = v->get<bool>();
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, std::int64_t& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    if (!v->is_number_integer()) {
        Fail("field '" + std::string(key) + "' must be an integer");
        return false;
    }
    out = v->get<std::int64_t>();
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, int& out) {
    // Goes through the 64-bit overload so that 3000000000 is caught by the range check rather than
    // cut down to 32 bits.
    std::int64_t wide = out;
    if (!Read(j, key, wide)) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        Fail("field '" + std::string(key) + "' is out of range");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, double& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    if (!v->is_number()) {
        Fail("field '" + std::string(key) + "' must be a number");
        return false;
    }
    out = v->get<double>();
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, float& out) {
    double d = out;
    if (!Read(j, key, d)) return false;
    out = static_cast<float>(d);
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, std::string& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    if (!v->is_string()) {
        Fail("field '" + std::string(key) + "' must be a text");
        return false;
    }
    out = v->get<std::string>();
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, Vec2& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    float f[2] = {};
    if (!ReadFloats(*v, f, 2, 2)) {
        Fail("field '" + std::string(key) + "' must be [x, y]");
        return false;
    }
    out = {f[0], f[1]};
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, Vec3& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    float f[3] = {0, 0, out.z};
    if (!ReadFloats(*v, f, 2, 3)) {
        Fail("field '" + std::string(key) + "' must be [x, y] or [x, y, z]");
        return false;
    }
    // Two elements keep the caller's z: [1, 2] over a default z of 5 gives (1, 2, 5).
    out = {f[0], f[1], v->size() == 3 ? f[2] : out.z};
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, std::vector<float>& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    // Collected aside and moved in at the end, so a bad element in the middle leaves the caller's
    // list as it was.
    std::vector<float> values;
    bool ok = v->is_array();
    if (ok) {
        for (const auto& e : *v) {
            if (!e.is_number()) {
                ok = false;
                break;
            }
            values.push_back(e.get<float>());
        }
    }
    if (!ok) {
        Fail("field '" + std::string(key) + "' must be a list of numbers");
        return false;
    }
    out = std::move(values);
    return true;
}

bool TemplateContext::Read(const json& j, std::string_view key, std::vector<std::string>& out) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    std::vector<std::string> values;
    bool ok = v->is_array();
    if (ok) {
        for (const auto& e : *v) {
            if (!e.is_string()) {
                ok = false;
                break;
            }
            values.push_back(e.get<std::string>());
        }
    }
    if (!ok) {
        Fail("field '" + std::string(key) + "' must be a list of texts");
        return false;
    }
    out = std::move(values);
    return true;
}

// Accepts a listed number or its exact, case-sensitive name. With the pair Left and 0, both "Left"
// and 0 give 0, while "left" and 0.0 fail.
bool TemplateContext::ReadEnum(const json& j, std::string_view key, int& out,
                               const std::vector<std::pair<std::string, int>>& names) {
    const json* v = Lookup(j, key);
    if (!v) return false;
    if (v->is_number_integer()) {
        const auto value = v->get<std::int64_t>();
        for (const auto& [name, n] : names) {
            if (n == value) {
                out = n;
                return true;
            }
        }
    } else if (v->is_string()) {
        const auto text = v->get<std::string>();
        for (const auto& [name, n] : names) {
            if (name == text) {
                out = n;
                return true;
            }
        }
    }
    Fail("field '" + std::string(key) + "' has an unknown value " + v->dump());
    return false;
}

// Paths start at the instance root, except that "." is the current node and "./Icon" looks for
// Icon from there. The empty path is the root itself. A miss sets the failure flag, so a bad
// reference in a loader costs the whole instance.
Node* TemplateContext::ResolvePath(std::string_view path) {
    if (path.empty()) return &m_root;
    Node* base = &m_root;
    if (path == ".") return CurrentNode();
    if (path.starts_with("./")) {
        base = CurrentNode();
        path.remove_prefix(2);
    }
    Node* found = base->FindChild(path);
    if (!found) Fail("no node at path '" + std::string(path) + "'");
    return found;
}

// Null without a failure means the key was absent; null with one means a bad value or path.
Node* TemplateContext::ReadNode(const json& j, std::string_view key) {
    std::string path;
    if (!Read(j, key, path)) return nullptr;
    return ResolvePath(path);
}

// --- registry ---

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    const Entry* entry = m_entries.Find(typeName);
    return entry ? entry->factory() : nullptr;
}

// Null covers both an unknown type and a type registered without a loader.
const ComponentRegistry::Loader* ComponentRegistry::FindLoader(const std::string& typeName) const {
    const Entry* entry = m_entries.Find(typeName);
    return entry && entry->loader ? &entry->loader : nullptr;
}

// --- loading ---

namespace {

// Structural check of one node object; returns an error text or empty.
std::string CheckNode(const json& n, const std::string& where) {
    // BuildNode reads these fields with plain get calls, so wrong types, including an explicit
    // null, have to be refused here. Position, rotation, scale and the fields inside rect are
    // checked later through the context. An error names its place, such as
    // root.children[2].components[0].
    if (!n.is_object()) return where + " is not an object";
    if (auto it = n.find("name"); it != n.end() && !it->is_string()) return where + ".name must be a text";
    if (auto it = n.find("tag"); it != n.end() && !it->is_string()) return where + ".tag must be a text";
    if (auto it = n.find("active"); it != n.end() && !it->is_boolean()) return where + ".active must be true or false";
    if (auto it = n.find("components"); it != n.end()) {
        if (!it->is_array()) return where + ".components must be a list";
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& c = (*it)[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                return where + ".components[" + std::to_string(i) + "] needs a \"type\" text";
            }
        }
    }
    if (auto it = n.find("rect"); it != n.end() && !it->is_object()) return where + ".rect must be an object";
    if (auto it = n.find("children"); it != n.end()) {
        if (!it->is_array()) return where + ".children must be a list";
        for (std::size_t i = 0; i < it->size(); ++i) {
            std::string err = CheckNode((*it)[i], where + ".children[" + std::to_string(i) + "]");
            if (!err.empty()) return err;
        }
    }
    return {};
}

// One component waiting for its loader. fields points into the template's JSON, which must outlive
// the load pass; the component belongs to the detached tree.
struct PendingLoad {
    Component* component;
    const json* fields;
    std::string type;
};

} // namespace

// Builds a detached instance tree from a checked template.
class TemplateBuilder {
public:
    static bool BuildNode(Node& node, const json& desc, TemplateContext& ctx, std::vector<PendingLoad>& loads);
};

// Fills one node, then its children, depth first. A bad field only sets the failure flag and
// building goes on; the check at the end turns it into false, which stops the parent's loop.
// Components are attached but not loaded, only queued in loads, a parent's before its children's.
bool TemplateBuilder::BuildNode(Node& node, const json& desc, TemplateContext& ctx, std::vector<PendingLoad>& loads) {
    if (auto it = desc.find("tag"); it != desc.end()) node.SetTag(it->get<std::string>());
    if (auto it = desc.find("active"); it != desc.end()) node.m_activeSelf = it->get<bool>();

    RectData rect;
    if (auto it = desc.find("rect"); it != desc.end()) {
        ctx.Read(*it, "anchorMin", rect.anchorMin);
        ctx.Read(*it, "anchorMax", rect.anchorMax);
        ctx.Read(*it, "pivot", rect.pivot);
        ctx.Read(*it, "size", rect.sizeDelta);
    }
    Vec3 position;
    ctx.Read(desc, "position", position);
    // The template's x and y are the anchored position, not the local one. SetRect therefore goes
    // first, and the local x and y are read back so that the next call changes only z.
    rect.anchoredPosition = position.XY();
    node.SetRect(rect);
    node.SetLocalPosition(Vec3(node.LocalPosition().XY(), position.z));

    if (auto it = desc.find("rotation"); it != desc.end()) {
        // A lone number is a turn about z: 90 gives (0, 0, 90).
        if (it->is_number()) {
            node.SetLocalEulerAngles({0, 0, it->get<float>()});
        } else {
            Vec3 euler;
            ctx.Read(desc, "rotation", euler);
            node.SetLocalEulerAngles(euler);
        }
    }
    if (auto it = desc.find("scale"); it != desc.end()) {
        if (it->is_number()) {
            const float s = it->get<float>();
            node.SetLocalScale({s, s, s});
        } else {
            // Starts at one so that a two-element scale keeps its depth: [2, 3] gives (2, 3, 1),
            // while a lone 2 gives (2, 2, 2).
            Vec3 scale = Vec3::One();
            ctx.Read(desc, "scale", scale);
            node.SetLocalScale(scale);
        }
    }

    if (auto it = desc.find("components"); it != desc.end()) {
        for (const json& c : *it) {
            const std::string type = c["type"].get<std::string>();
            std::unique_ptr<Component> component = ComponentRegistry::Global().Create(type);
            if (!component) {
                ctx.Fail("unknown component type '" + type + "' on node '" + node.Name() + "'");
                return false;
            }
            Component* raw = node.AttachComponent(std::move(component));
            loads.push_back({raw, &c, type});
        }
    }
    if (auto it = desc.find("children"); it != desc.end()) {
        for (const json& childNode : *it) {
            Node* child = node.GetRuntime().CreateNode(childNode.value("name", std::string("Node")), &node);
            if (!BuildNode(*child, childNode, ctx, loads)) return false;
        }
    }
    return !ctx.Failed();
}

std::shared_ptr<const NodeTemplate> Templates::Parse(std::string_view text, const std::string& source) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value instead
    // of throwing.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        Log::Error("template '" + source + "': not valid JSON");
        return nullptr;
    }
    std::string err = CheckNode(root, "root");
    if (!err.empty()) {
        Log::Error("template '" + source + "': " + err);
        return nullptr;
    }
    auto tmpl = std::make_shared<NodeTemplate>();
    tmpl->source = source;
    tmpl->root = std::move(root);
    return tmpl;
}

std::shared_ptr<const NodeTemplate> Templates::Load(std::string_view resourcePath) {
    return Load(Runtime::Get(), resourcePath);
}

std::shared_ptr<const NodeTemplate> Templates::Load(Runtime& runtime, std::string_view resourcePath) {
    const std::string source(resourcePath);
    if (!Runtime::IsResourcePath(resourcePath)) {
        Log::Error("template '" + source + "': not a resource path");
        return nullptr;
    }
    const std::filesystem::path file = runtime.FindResource(resourcePath, {".json"});
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) {
        Log::Error("template '" + source + "': no such resource");
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), source);
}

Node* Templates::Instantiate(const NodeTemplate& tmpl, Node* parent, bool keepWorldPlacement) {
    Runtime& runtime = parent ? parent->GetRuntime() : Runtime::Get();
    const std::string name = tmpl.root.value("name", std::string("Node"));
    // The tree stays outside the world until Adopt, and an early return deletes the half-built
    // instance through this pointer.
    std::unique_ptr<Node> root = runtime.CreateDetached(name + "(Clone)");
    TemplateContext ctx(*root, tmpl.source);
    std::vector<PendingLoad> loads;
    if (!TemplateBuilder::BuildNode(*root, tmpl.root, ctx, loads)) return nullptr;
    // Loaders run once the whole tree exists, so a path may name a node that comes later in the
    // template. The current node is set before each one for "./" paths. Types without a loader are
    // skipped and their fields ignored.
    for (const PendingLoad& load : loads) {
        if (const auto* loader = ComponentRegistry::Global().FindLoader(load.type)) {
            ctx.SetCurrentNode(load.component->GetNode());
            (*loader)(*load.component, *load.fields, ctx);
            if (ctx.Failed()) return nullptr;
        }
    }
    // Comes last because Adopt runs the lifecycle, which then finds the loaders' work done.
    return runtime.Adopt(std::move(root), parent, keepWorldPlacement);
}

Node* Templates::Instantiate(std::string_view resourcePath, Node* parent, bool keepWorldPlacement) {
    // The parent's runtime also decides which resource folders are searched, so template and
    // instance come from the same runtime.
    Runtime& runtime = parent ? parent->GetRuntime() : Runtime::Get();
    auto tmpl = Load(runtime, resourcePath);
    if (!tmpl) return nullptr;
    return Instantiate(*tmpl, parent, keepWorldPlacement);
}

} // namespace zp

// A node of the scene tree: name, tag, active state, ordered children, a local pose and a
// rect in canvas units, and the components that give it behaviour.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

class Component;
class Runtime;

// A read-only view of a node's children or components (or the runtime's roots) in their
// order, without a copy. It is valid while that list does not change: a walk that may add,
// remove, reparent or reorder what it walks takes the copy instead (Node::Children(),
// Node::Components(), Runtime::Roots()).
template <class T>
class PtrListView {
public:
    using Owned = std::unique_ptr<T>;
    class iterator {
    public:
        explicit iterator(const Owned* at) : m_at(at) {}
        T* operator*() const { return m_at->get(); }
        iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const iterator& other) const { return m_at != other.m_at; }

    private:
        const Owned* m_at;
    };

    explicit PtrListView(const std::vector<Owned>& list) : m_begin(list.data()), m_size(list.size()) {}
    iterator begin() const { return iterator(m_begin); }
    iterator end() const { return iterator(m_begin + m_size); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* operator[](std::size_t index) const { return m_begin[index].get(); }

private:
    const Owned* m_begin;
    std::size_t m_size;
};

// Rect layout of a node relative to its parent's rect. Anchors and pivot are fractions of the
// parent's and the node's own size; the anchored position places the pivot relative to the
// anchor reference point. A node with default values behaves like a plain transform.
struct RectData {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{0, 0};
};

class Node final : public Object {
public:
    ~Node() override;

    // Creates a node under `parent`, or as a root of the current runtime when parent is null.
    static Node* Create(std::string name, Node* parent = nullptr);

    Runtime& GetRuntime() const { return *m_runtime; }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    // --- hierarchy ---
    Node* Parent() const { return m_parent; }
    // Moves the node under `parent` (null: a root). With keepWorldPlacement the world
    // position, Z rotation and scale are kept; otherwise the local values are.
    void SetParent(Node* parent, bool keepWorldPlacement = false);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Node* Child(int index) const;
    // A copy of the child list: safe to walk while the walk changes the tree.
    std::vector<Node*> Children() const;
    // The child list itself, for walks that change nothing (see PtrListView).
    PtrListView<Node> ChildrenView() const { return PtrListView<Node>(m_children); }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(INT32_MAX); }
    bool IsChildOf(const Node* ancestor) const;
    // The first node named `name` in this subtree: this node first, then depth first in
    // hierarchy order, inactive nodes included.
    Node* Find(std::string_view name);
    // Hands the message `name` with its text to every component of this node that registered
    // it (Component::RegisterMessage), in component order; how many took it. Frame-loop thread.
    int SendMessage(const std::string& name, const std::string& argument);
    // A descendant by a path of child names such as "TipsSprite/Label" (direct children only
    // at each step), or null.
    Node* FindChild(std::string_view path) const;
    // "Canvas/Scene_Main/Skin" style path from the root, for logs.
    std::string Path() const;

    // --- transform ---
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 position);
    Vec3 LocalEulerAngles() const { return m_euler; }
    void SetLocalEulerAngles(Vec3 degrees);
    Vec3 LocalScale() const { return m_scale; }
    void SetLocalScale(Vec3 scale);
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    float WorldRotationZ() const;
    void SetWorldRotationZ(float degrees);
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // --- rect ---
    const RectData& Rect() const { return m_rect; }
    void SetRect(const RectData& rect);
    Vec2 AnchoredPosition() const { return m_rect.anchoredPosition; }
    void SetAnchoredPosition(Vec2 position);
    Vec2 SizeDelta() const { return m_rect.sizeDelta; }
    void SetSizeDelta(Vec2 size);
    void SetAnchors(Vec2 anchorMin, Vec2 anchorMax);
    void SetPivot(Vec2 pivot);
    // The node's actual size: size delta plus the anchors' share of the parent's size.
    Vec2 RectSize() const;
    // Sets the size delta so that RectSize() becomes `size`.
    void SetRectSize(Vec2 size);
    // The rect's lower-left corner relative to the pivot, in the node's local units.
    Vec2 RectMin() const;
    // Bumped on every change of pose, rect or parent in this node; caches compare it.
    std::uint64_t PoseVersion() const { return m_poseVersion; }
    // Changes whenever the world transform or the rect size may have changed, through this
    // node or any ancestor (it counts the times they were worked out anew); hit-test caches
    // compare it.
    std::uint64_t WorldStamp() const {
        EnsureWorld();
        return m_worldStamp;
    }

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    // A copy of the component list: safe to walk while handlers add or remove components.
    std::vector<Component*> Components() const;
    // The component list itself, for walks that change nothing (see PtrListView).
    PtrListView<Component> ComponentsView() const { return PtrListView<Component>(m_components); }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    // The kind bits of all components on this node (Component::Kinds), kept as components
    // come and go: one test tells whether any of them is of a kind.
    std::uint32_t KindMask() const { return m_kindMask; }
    // The first component with any of the kind bits, as T: the cast-free GetComponent of hot
    // paths. T must be the class that sets those bits (or a base of it).
    template <class T>
    T* FirstOfKind(std::uint32_t kind) const;

private:
    friend class Runtime;
    friend class Component;
    friend class TemplateBuilder;
    Node(Runtime& runtime, std::string name);

    Component* AttachComponent(std::unique_ptr<Component> component);
    void RefreshActiveState();
    void EnterActive();
    void LeaveActive();
    Vec2 AnchorReference() const;
    // Sets the local pose so that the world pose becomes `world` (Z rotation, scale, position).
    void ApplyWorldPlacement(const Affine& world);
    // A change of this node's pose, rect or parent: its cached world transform and those of
    // its whole subtree are stale from now on.
    void Touch() {
        ++m_poseVersion;
        MarkWorldDirty();
    }
    void MarkWorldDirty();
    void EnsureWorld() const;
    void RefreshKindMask();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

    Runtime* m_runtime;
    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_isRoot = false;  // owned by the runtime's root list
    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    RectData m_rect;
    float m_z = 0;
    Vec3 m_euler;
    Vec3 m_scale = Vec3::One();
    std::uint64_t m_poseVersion = 0;
    // World transform and rect size, computed on demand. Invariant: a clean node has clean
    // ancestors, so a dirty node's descendants are all dirty.
    mutable Affine m_world;
    mutable Vec2 m_size;
    mutable bool m_worldDirty = true;
    mutable std::uint64_t m_worldStamp = 0;
    std::uint32_t m_kindMask = 0;
};

} // namespace zp

#include "platform/core/Component.h"

#include <cstddef>
#include <typeinfo>

namespace zp {

namespace detail {

// dynamic_cast<T*>(component), remembered per dynamic type: whether a class is a T, and
// where its T part sits, never change, so a class pays for a real cast once per T and thread
// (again only when another class took its slot). The lookups of game code (GetComponent and
// its kin) go through here.
template <class T>
[[gnu::always_inline]] inline T* CastComponent(Component* component) {
    if constexpr (std::is_same_v<T, Component>) {
        return component;
    } else {
        struct Known {
            const std::type_info* type;
            std::ptrdiff_t offset;  // from the Component part to the T part (may be negative)
            bool isT;
        };
        constexpr std::size_t kSlots = 64;
        thread_local Known known[kSlots] = {};
        const std::type_info* type = &typeid(*component);
        Known& slot = known[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots];
        if (slot.type != type) {
            T* cast = dynamic_cast<T*>(component);
            slot = {type, cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(component) : 0, cast != nullptr};
            return cast;
        }
        if (!slot.isT) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + slot.offset);
    }
}

} // namespace detail

template <class T, class... Args>
T* Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->m_frameHooks = Component::FrameHooksOf<T>();
    return static_cast<T*>(AttachComponent(std::move(component)));
}

template <class T>
T* Node::GetComponent() const {
    for (const auto& c : m_components) {
        if (auto* t = detail::CastComponent<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* Node::FirstOfKind(std::uint32_t kind) const {
    static_assert(std::is_base_of_v<Component, T>, "FirstOfKind needs a Component type");
    if (!(m_kindMask & kind)) return nullptr;
    for (const auto& c : m_components) {
        if (c->Kinds() & kind) return static_cast<T*>(c.get());
    }
    return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components) {
        if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
void Node::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    for (const auto& c : m_components) {
        if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
    }
    for (const auto& child : m_children) child->CollectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : m_children) {
        if (T* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
T* Node::GetComponentInParent() const {
    for (const Node* n = this; n; n = n->m_parent) {
        if (T* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
}

} // namespace zp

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
    std::vector<Node*> Children() const;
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
    std::vector<Component*> Components() const;
    int ComponentCount() const { return static_cast<int>(m_components.size()); }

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
};

} // namespace zp

#include "platform/core/Component.h"

namespace zp {

template <class T, class... Args>
T* Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(AttachComponent(std::move(component)));
}

template <class T>
T* Node::GetComponent() const {
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
void Node::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    for (const auto& c : m_components) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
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

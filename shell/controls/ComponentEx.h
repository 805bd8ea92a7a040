// Small node utilities every screen uses: finding a control by name anywhere below a root,
// getting-or-adding a component, and placement setters that return what they were called on
// so that they chain:
//
//   ComponentEx::localScale(ComponentEx::anchoredPosition(image, 0, 120), 1.2f);
//
// The setters and getters take a node or any component (meaning its node). Angles are Euler
// degrees; this runtime has no quaternions, so localRotation is localEulerAngles, and
// rotation is the world rotation, where only Z composes through the parents (X and Y are the
// node's own).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Node.h"

#include <string_view>
#include <type_traits>

class ComponentEx {
public:
    // The first component of kind T in root's hierarchy (root first, then depth first in
    // hierarchy order, inactive nodes included) whose node is named `name`; null if none.
    // With T = zp::Node, the first such node.
    template <class T>
    static T* SeachTrs(zp::Node* root, std::string_view name) {
        if (!root) return nullptr;
        if constexpr (std::is_same_v<T, zp::Node>) {
            return root->Find(name);
        } else {
            for (T* c : root->GetComponentsInChildren<T>(true)) {
                if (c->GetNode()->Name() == name) return c;
            }
            return nullptr;
        }
    }
    template <class T>
    static T* SeachTrs(const zp::Component* root, std::string_view name) {
        return root ? SeachTrs<T>(root->GetNode(), name) : nullptr;
    }

    // The node's component of kind T, added when it has none.
    template <class T>
    static T* GetOrAddComponent(zp::Node* node) {
        if (!node) return nullptr;
        if (T* c = node->GetComponent<T>()) return c;
        return node->AddComponent<T>();
    }
    template <class T>
    static T* GetOrAddComponent(const zp::Component* component) {
        return component ? GetOrAddComponent<T>(component->GetNode()) : nullptr;
    }

    // --- world position ---
    template <class C>
    static C* position(C* c, zp::Vec3 value) {
        if (zp::Node* n = NodeOf(c)) n->SetWorldPosition(value);
        return c;
    }
    template <class C>
    static C* position(C* c, float x, float y, float z) { return position(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 position(const C* c) {
        const zp::Node* n = NodeOf(c);
        return n ? n->WorldPosition() : zp::Vec3();
    }

    // --- world rotation (Euler degrees) ---
    template <class C>
    static C* rotation(C* c, zp::Vec3 degrees) {
        if (zp::Node* n = NodeOf(c)) {
            const zp::Vec3 own = n->LocalEulerAngles();
            n->SetLocalEulerAngles({degrees.x, degrees.y, own.z});
            n->SetWorldRotationZ(degrees.z);
        }
        return c;
    }
    template <class C>
    static C* rotation(C* c, float x, float y, float z) { return rotation(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 rotation(const C* c) {
        const zp::Node* n = NodeOf(c);
        if (!n) return {};
        const zp::Vec3 own = n->LocalEulerAngles();
        return {own.x, own.y, n->WorldRotationZ()};
    }

    // --- local position ---
    template <class C>
    static C* localPosition(C* c, zp::Vec3 value) {
        if (zp::Node* n = NodeOf(c)) n->SetLocalPosition(value);
        return c;
    }
    template <class C>
    static C* localPosition(C* c, float x, float y, float z) { return localPosition(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 localPosition(const C* c) {
        const zp::Node* n = NodeOf(c);
        return n ? n->LocalPosition() : zp::Vec3();
    }

    // --- local rotation (Euler degrees; the same as localEulerAngles) ---
    template <class C>
    static C* localRotation(C* c, zp::Vec3 degrees) { return localEulerAngles(c, degrees); }
    template <class C>
    static C* localRotation(C* c, float x, float y, float z) { return localEulerAngles(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 localRotation(const C* c) { return localEulerAngles(c); }

    template <class C>
    static C* localEulerAngles(C* c, zp::Vec3 degrees) {
        if (zp::Node* n = NodeOf(c)) n->SetLocalEulerAngles(degrees);
        return c;
    }
    template <class C>
    static C* localEulerAngles(C* c, float x, float y, float z) { return localEulerAngles(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 localEulerAngles(const C* c) {
        const zp::Node* n = NodeOf(c);
        return n ? n->LocalEulerAngles() : zp::Vec3();
    }

    // --- local scale ---
    template <class C>
    static C* localScale(C* c, zp::Vec3 value) {
        if (zp::Node* n = NodeOf(c)) n->SetLocalScale(value);
        return c;
    }
    template <class C>
    static C* localScale(C* c, float x, float y, float z) { return localScale(c, zp::Vec3(x, y, z)); }
    // The same scale on every axis.
    template <class C>
    static C* localScale(C* c, float all) { return localScale(c, zp::Vec3(all, all, all)); }
    template <class C>
    static zp::Vec3 localScale(const C* c) {
        const zp::Node* n = NodeOf(c);
        return n ? n->LocalScale() : zp::Vec3::One();
    }

    // --- rect ---
    template <class C>
    static C* anchoredPosition(C* c, zp::Vec2 value) {
        if (zp::Node* n = NodeOf(c)) n->SetAnchoredPosition(value);
        return c;
    }
    template <class C>
    static C* anchoredPosition(C* c, float x, float y) { return anchoredPosition(c, zp::Vec2(x, y)); }
    template <class C>
    static zp::Vec2 anchoredPosition(const C* c) {
        const zp::Node* n = NodeOf(c);
        return n ? n->AnchoredPosition() : zp::Vec2();
    }

    // The anchored position with the node's z.
    template <class C>
    static C* anchoredPosition3D(C* c, zp::Vec3 value) {
        if (zp::Node* n = NodeOf(c)) {
            n->SetAnchoredPosition(value.XY());
            const zp::Vec3 local = n->LocalPosition();
            n->SetLocalPosition({local.x, local.y, value.z});
        }
        return c;
    }
    template <class C>
    static C* anchoredPosition3D(C* c, float x, float y, float z) { return anchoredPosition3D(c, zp::Vec3(x, y, z)); }
    template <class C>
    static zp::Vec3 anchoredPosition3D(const C* c) {
        const zp::Node* n = NodeOf(c);
        if (!n) return {};
        return zp::Vec3(n->AnchoredPosition(), n->LocalPosition().z);
    }

private:
    template <class C>
    static auto NodeOf(C* c) {
        using Bare = std::remove_cv_t<C>;
        static_assert(std::is_same_v<Bare, zp::Node> || std::is_base_of_v<zp::Component, Bare>,
                      "ComponentEx works on nodes and components");
        if constexpr (std::is_same_v<Bare, zp::Node>) {
            return c;
        } else {
            using Result = std::conditional_t<std::is_const_v<C>, const zp::Node*, zp::Node*>;
            return c ? static_cast<Result>(c->GetNode()) : static_cast<Result>(nullptr);
        }
    }
};

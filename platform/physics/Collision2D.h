// What a contact handler receives: the other object of a contact and where they touch.
// Pointers are valid for the duration of the call only; keep a Ref to hold on to anything.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Node.h"

#include <string_view>
#include <vector>

namespace zp {

class Collider2D;
class Rigidbody2D;

struct ContactPoint2D {
    Vec2 point;              // world position, canvas units
    Vec2 normal;             // unit vector pointing from the other collider towards this one
    float separation = 0;    // canvas units; negative while the shapes overlap
};

struct Collision2D {
    // The other object: the node of its rigidbody when it has one, else its collider's node.
    // Its tag is what CompareTag looks at. May be null in an exit caused by its destruction.
    Node* node = nullptr;
    Collider2D* collider = nullptr;        // the other collider
    Rigidbody2D* rigidbody = nullptr;      // the other rigidbody; null for a static collider
    Collider2D* ownCollider = nullptr;     // this side's collider
    Rigidbody2D* ownRigidbody = nullptr;   // this side's rigidbody, if any
    // Velocity of the other body relative to this one, metres per second.
    Vec2 relativeVelocity;
    // Contact points (none for exits). `point` and `normal` repeat the first one.
    int contactCount = 0;
    ContactPoint2D contacts[2];
    Vec2 point;
    Vec2 normal;

    bool CompareTag(std::string_view tag) const { return node && node->CompareTag(tag); }
};

namespace detail {

// The components of one node that hear about contacts (those whose class has a contact
// hook), cached so that delivery needs no allocation. Rebuilt when the node's component
// count changes or a cached one is gone.
struct ContactReceivers {
    std::vector<Ref<Component>> list;
    int componentCount = -1;
};

// A collider's geometry in its node's local space (canvas units), before the node's world
// transform and the body's placement are applied.
struct ColliderShape {
    enum class Type : std::uint8_t { Circle, Box, Edge, Loop };
    Type type = Type::Circle;
    Vec2 a;            // circle and box: centre; edge: first point
    Vec2 b;            // box: full size; edge: second point
    float radius = 0;  // circle radius, edge rounding
    std::vector<Vec2> points{};  // loop: the closed outline, in order
};

} // namespace detail

} // namespace zp

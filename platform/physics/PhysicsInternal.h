// Shared by the physics layer's sources only: the one place that includes Box2D.
#pragma once

#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <box2d/box2d.h>

#include <cmath>

namespace zp {

class Collider2D;
class Rigidbody2D;

namespace detail {

constexpr float kMetresPerUnit = 1.0f / kUnitsPerMetre;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }
inline b2Vec2 UnitsToMetres(Vec2 v) { return {v.x * kMetresPerUnit, v.y * kMetresPerUnit}; }
inline Vec2 MetresToUnits(const b2Vec2& v) { return {v.x * kUnitsPerMetre, v.y * kUnitsPerMetre}; }

inline b2BodyType ToB2(RigidbodyType2D type) {
    switch (type) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    case RigidbodyType2D::Dynamic: break;
    }
    return b2_dynamicBody;
}

inline Collider2D* ColliderOf(const b2Fixture* fixture) {
    // GetUserData has no const overload in Box2D 2.4.
    b2Fixture* f = const_cast<b2Fixture*>(fixture);
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

// The nearest rigidbody on the collider's node or an ancestor that is not being destroyed.
Rigidbody2D* FindAttachedRigidbody(const Collider2D& collider);

} // namespace detail
} // namespace zp

// Template support for the physics components. Field names in templates:
//   "Rigidbody2D": mass, gravityScale, linearDrag, angularDrag, bodyType ("Dynamic",
//       "Kinematic", "Static"), constraints (a name such as "FreezeRotation", names joined by
//       "|", a list of names, or the flag value 0-7), collisionDetection ("Discrete",
//       "Continuous"), simulated, enabled
//   "CircleCollider2D": radius, plus the collider fields below
//   "BoxCollider2D": size [w, h], plus the collider fields
//   "EdgeCollider2D": points [[x, y], ...], edgeRadius, plus the collider fields
//   "PolygonCollider2D": points [[x, y], ...] (at least three), plus the collider fields
//   collider fields: offset [x, y], isTrigger, friction, bounciness, enabled
#pragma once

namespace zp {

// Registers Rigidbody2D, CircleCollider2D, BoxCollider2D, EdgeCollider2D and
// PolygonCollider2D with the global component registry. Safe to call more than once.
void RegisterPhysicsComponents();

} // namespace zp

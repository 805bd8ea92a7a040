// Collision shapes. A collider belongs to the nearest Rigidbody2D on its node or an ancestor;
// without one it sits on a static body of its own at its node's placement. Sizes are in the
// node's local canvas units and follow the node's world scale. Disabling a collider takes it
// out of all contacts (its rigidbody keeps flying); a trigger reports overlaps through the
// OnTrigger* hooks and does not push anything.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision2D.h"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;

namespace zp {

class PhysicsWorld;
class Rigidbody2D;

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);
    Vec2 Offset() const { return m_offset; }
    void SetOffset(Vec2 offset);
    float Friction() const { return m_friction; }
    void SetFriction(float friction);
    float Bounciness() const { return m_bounciness; }
    void SetBounciness(float bounciness);

    // The rigidbody this collider belongs to; null when it sits on its own static body.
    Rigidbody2D* AttachedRigidbody() const;
    // Whether the collider currently takes part in the simulation.
    bool InWorld() const { return !m_fixtures.empty(); }
    // Whether this collider touches `other` after the latest step.
    bool IsTouching(const Collider2D& other) const;

    void OnEnable() override;
    void OnDisable() override;

    // The geometry in the node's local space; used by the physics world.
    virtual void CollectShapes(std::vector<detail::ColliderShape>& out) const = 0;

protected:
    Collider2D() = default;
    // Subclasses call this when their geometry changes.
    void GeometryChanged();

private:
    friend class PhysicsWorld;

    // Read for every contact on every step: kept together, first.
    Rigidbody2D* m_rigidbody = nullptr;  // owner of m_body, or null for an own static body
    detail::ContactReceivers m_receivers;

    bool m_isTrigger = false;
    Vec2 m_offset;
    float m_friction = 0.4f;
    float m_bounciness = 0.0f;

    PhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;            // the body holding m_fixtures
    int m_record = -1;                   // own static body's record
    int m_childSlot = -1;                // slot in the world's list of colliders below their body's node
    std::uint64_t m_localSignature = 0;  // pose of the nodes between this one and its body's node
    std::vector<b2Fixture*> m_fixtures;
};

class CircleCollider2D final : public Collider2D {
public:
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    void CollectShapes(std::vector<detail::ColliderShape>& out) const override;

private:
    float m_radius = 50.0f;
};

class BoxCollider2D final : public Collider2D {
public:
    Vec2 Size() const { return m_size; }
    void SetSize(Vec2 size);
    void CollectShapes(std::vector<detail::ColliderShape>& out) const override;

private:
    Vec2 m_size{100.0f, 100.0f};
};

// A line through `points`, solid from both sides, for walls. Moving bodies are swept against
// static lines, so even a very heavy ball does not press light ones through (keep that ball
// Discrete, see CollisionDetectionMode2D). edgeRadius rounds the line to a thickness.
class EdgeCollider2D final : public Collider2D {
public:
    const std::vector<Vec2>& Points() const { return m_points; }
    void SetPoints(std::vector<Vec2> points);
    float EdgeRadius() const { return m_edgeRadius; }
    void SetEdgeRadius(float radius);
    void CollectShapes(std::vector<detail::ColliderShape>& out) const override;

private:
    std::vector<Vec2> m_points{{-50.0f, 0.0f}, {50.0f, 0.0f}};
    float m_edgeRadius = 0.0f;
};

// A closed outline through `points` (either winding, concave allowed, no self-crossing), for
// shapes no box or circle fits. Only the outline collides, as a loop of edges: a body that
// starts inside stays inside. Fewer than three distinct points give no shape. The outline
// meets circles and boxes but not edges or other outlines, and adds no rotational inertia to
// a rigidbody (a body made of outlines alone does not turn). UI tap areas read the points too.
class PolygonCollider2D final : public Collider2D {
public:
    const std::vector<Vec2>& Points() const { return m_points; }
    void SetPoints(std::vector<Vec2> points);
    void CollectShapes(std::vector<detail::ColliderShape>& out) const override;

private:
    std::vector<Vec2> m_points{{-50.0f, -50.0f}, {50.0f, -50.0f}, {50.0f, 50.0f}, {-50.0f, 50.0f}};
};

} // namespace zp

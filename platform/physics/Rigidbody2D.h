// A 2D rigid body that moves its node. While the component is enabled on an active node it
// has a body in the node's PhysicsWorld; the node's colliders (and those of its children that
// have no rigidbody of their own) are its shapes. Deactivating the node (or disabling the
// component) takes the body out of the world, and its shapes with it; activating it again
// puts it back at the node's placement with the velocity it had. Moving the node, or one of
// its ancestors, from code moves the body at the next step and wakes it.
//
// Units (see PhysicsTypes.h): positions in canvas units; velocity in m/s, forces in newtons,
// mass in kg, angular velocity in degrees per second.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collision2D.h"
#include "platform/physics/PhysicsTypes.h"

#include <vector>

class b2Body;

namespace zp {

class Collider2D;
class PhysicsWorld;

class Rigidbody2D final : public Component {
public:
    Rigidbody2D() = default;
    ~Rigidbody2D() override;

    // Mass in kg (> 0). Kept whatever colliders are added, removed or resized; the shapes only
    // decide the centre of mass and how the mass spreads for rotation.
    float Mass() const { return m_mass; }
    void SetMass(float kilograms);
    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    float LinearDrag() const { return m_linearDrag; }
    void SetLinearDrag(float drag);
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);

    // The most speed, in m/s, this body may give the bodies it pushes (0: no limit). A body
    // far heavier than what it lands on squeezes a light body against a wall, the floor or a
    // third body, and the solver shoots the light one off at many times the heavy one's speed
    // (watermelon-seed style). With a limit, the body itself moves no faster than this while
    // other dynamic bodies are near it, and every dynamic body touching it, directly or through
    // other touching bodies, leaves each step no faster than this. Only dynamic bodies apply it.
    float PushSpeedLimit() const { return m_pushSpeedLimit; }
    void SetPushSpeedLimit(float metresPerSecond);

    Vec2 Velocity() const;
    void SetVelocity(Vec2 metresPerSecond);
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    // Frozen axes hold their coordinate exactly, whatever pushes or pulls (gravity included);
    // the node may still be moved there from code. A body frozen on both axes also does not
    // give way to what lands on it, however heavy. Frozen rotation ignores angular velocity.
    RigidbodyConstraints2D Constraints() const { return m_constraints; }
    void SetConstraints(RigidbodyConstraints2D constraints);
    RigidbodyType2D BodyType() const { return m_bodyType; }
    void SetBodyType(RigidbodyType2D type);
    // A body that is not simulated keeps its place in the world but neither moves nor touches.
    bool Simulated() const { return m_simulated; }
    void SetSimulated(bool simulated);
    CollisionDetectionMode2D CollisionDetection() const { return m_collisionDetection; }
    void SetCollisionDetection(CollisionDetectionMode2D mode);

    // Force in newtons through the centre of mass for the next step, or an impulse in N·s.
    // Does nothing while the body is out of the world or not dynamic.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float newtonMetres, ForceMode2D mode = ForceMode2D::Force);

    bool IsAwake() const;
    void WakeUp();
    void Sleep();

    // The body's world position (canvas units) and Z rotation (degrees); the node's while the
    // body is out of the world.
    Vec2 Position() const;
    float Rotation() const;
    // Whether the body is in the simulation right now.
    bool InWorld() const { return m_body != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;

    void ApplyMass();

    float m_mass = 1.0f;
    float m_gravityScale = 1.0f;
    float m_linearDrag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_pushSpeedLimit = 0;
    Vec2 m_velocity;             // kept while the body is out of the world
    float m_angularVelocity = 0; // degrees per second, likewise
    RigidbodyConstraints2D m_constraints = RigidbodyConstraints2D::None;
    RigidbodyType2D m_bodyType = RigidbodyType2D::Dynamic;
    CollisionDetectionMode2D m_collisionDetection = CollisionDetectionMode2D::Discrete;
    bool m_simulated = true;

    PhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;
    int m_record = -1;
    std::vector<Collider2D*> m_colliders;  // colliders whose shapes are on this body
    detail::ContactReceivers m_receivers;
};

} // namespace zp

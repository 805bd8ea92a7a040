#include "platform/physics/Rigidbody2D.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <string>

namespace zp {

using detail::FromB2;
using detail::IsFinite;
using detail::ToB2;

namespace {
constexpr float kMinMass = 1e-4f;
constexpr float kPinnedMass = 1e9f;

bool CheckFinite(bool ok, const Rigidbody2D& rb, const char* what) {
    if (!ok) Log::Warning(std::string("Rigidbody2D: ignored a ") + what + " that is not a finite number on '" + rb.GetNode()->Path() + "'");
    return ok;
}
} // namespace

Rigidbody2D::~Rigidbody2D() {
    // Normally gone with OnDisable; this only covers a world that still holds the body.
    if (m_world && m_body) m_world->RemoveBody(*this, false);
}

void Rigidbody2D::OnEnable() { PhysicsWorld::Of(GetRuntime()).AddBody(*this); }

void Rigidbody2D::OnDisable() {
    if (m_world) m_world->RemoveBody(*this);
}

void Rigidbody2D::ApplyMass() {
    if (!m_body || m_body->GetType() != b2_dynamicBody) return;
    // Box2D derives the mass from the shapes' density whenever shapes change; the game sets
    // masses explicitly, so keep the shapes' centre and spread and replace the amount.
    m_body->ResetMassData();
    b2MassData data;
    m_body->GetMassData(&data);
    const float derived = data.mass;
    const b2Vec2 centre = data.center;
    // Rotational inertia about the centre of mass, scaled to the game's mass.
    float centreInertia = 0.0f;
    if (data.I > 0.0f && derived > 0.0f) {
        centreInertia = (data.I - derived * b2Dot(centre, centre)) * (m_mass / derived);
    }
    // A body frozen on both axes must not give way to anything that lands on it, however
    // heavy: give it a mass nothing in the game comes near. Its axes are held exactly by the
    // world in any case; the mass only keeps the solver from pushing others into it.
    const bool pinned = HasConstraints(m_constraints, RigidbodyConstraints2D::FreezePosition);
    data.mass = pinned ? kPinnedMass : m_mass;
    data.I = centreInertia > 0.0f ? centreInertia + data.mass * b2Dot(centre, centre) : 0.0f;
    m_body->SetMassData(&data);
}

void Rigidbody2D::SetMass(float kilograms) {
    if (!CheckFinite(IsFinite(kilograms), *this, "mass")) return;
    m_mass = std::max(kilograms, kMinMass);
    ApplyMass();
}

void Rigidbody2D::SetPushSpeedLimit(float metresPerSecond) {
    if (!CheckFinite(IsFinite(metresPerSecond), *this, "push speed limit")) return;
    m_pushSpeedLimit = std::max(0.0f, metresPerSecond);
}

void Rigidbody2D::SetGravityScale(float scale) {
    if (!CheckFinite(IsFinite(scale), *this, "gravity scale")) return;
    m_gravityScale = scale;
    if (m_body) {
        m_body->SetGravityScale(scale);
        m_body->SetAwake(true);
    }
}

void Rigidbody2D::SetLinearDrag(float drag) {
    if (!CheckFinite(IsFinite(drag), *this, "linear drag")) return;
    m_linearDrag = std::max(0.0f, drag);
    if (m_body) m_body->SetLinearDamping(m_linearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    if (!CheckFinite(IsFinite(drag), *this, "angular drag")) return;
    m_angularDrag = std::max(0.0f, drag);
    if (m_body) m_body->SetAngularDamping(m_angularDrag);
}

Vec2 Rigidbody2D::Velocity() const { return m_body ? FromB2(m_body->GetLinearVelocity()) : m_velocity; }

void Rigidbody2D::SetVelocity(Vec2 metresPerSecond) {
    if (!CheckFinite(IsFinite(metresPerSecond), *this, "velocity")) return;
    m_velocity = metresPerSecond;
    if (m_body) m_body->SetLinearVelocity(ToB2(metresPerSecond));
}

float Rigidbody2D::AngularVelocity() const {
    return m_body ? m_body->GetAngularVelocity() * kRadToDeg : m_angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!CheckFinite(IsFinite(degreesPerSecond), *this, "angular velocity")) return;
    // Box2D would spin a body with fixed rotation when told to; a frozen rotation stays put.
    if (HasConstraints(m_constraints, RigidbodyConstraints2D::FreezeRotation)) degreesPerSecond = 0;
    m_angularVelocity = degreesPerSecond;
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::SetConstraints(RigidbodyConstraints2D constraints) {
    m_constraints = constraints & RigidbodyConstraints2D::FreezeAll;
    if (!m_body) return;
    // Fixed rotation resets the mass from the shapes, so the mass goes on again after it.
    m_body->SetFixedRotation(HasConstraints(m_constraints, RigidbodyConstraints2D::FreezeRotation));
    ApplyMass();
    m_world->RefreshBody(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (type == m_bodyType) return;
    m_bodyType = type;
    if (!m_body) return;
    m_body->SetType(detail::ToB2(type));
    ApplyMass();
    m_world->RefreshBody(*this);
}

void Rigidbody2D::SetSimulated(bool simulated) {
    m_simulated = simulated;
    if (m_body) m_body->SetEnabled(simulated);
}

void Rigidbody2D::SetCollisionDetection(CollisionDetectionMode2D mode) {
    m_collisionDetection = mode;
    if (m_body) m_body->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    if (!m_body || !CheckFinite(IsFinite(force), *this, "force")) return;
    if (mode == ForceMode2D::Impulse) {
        m_body->ApplyLinearImpulseToCenter(ToB2(force), true);
    } else {
        m_body->ApplyForceToCenter(ToB2(force), true);
    }
}

void Rigidbody2D::AddTorque(float newtonMetres, ForceMode2D mode) {
    if (!m_body || !CheckFinite(IsFinite(newtonMetres), *this, "torque")) return;
    if (mode == ForceMode2D::Impulse) {
        m_body->ApplyAngularImpulse(newtonMetres, true);
    } else {
        m_body->ApplyTorque(newtonMetres, true);
    }
}

bool Rigidbody2D::IsAwake() const { return m_body && m_body->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (m_body) m_body->SetAwake(true);
}

void Rigidbody2D::Sleep() {
    if (m_body) m_body->SetAwake(false);
}

Vec2 Rigidbody2D::Position() const {
    return m_body ? detail::MetresToUnits(m_body->GetPosition()) : GetNode()->WorldPosition().XY();
}

float Rigidbody2D::Rotation() const {
    return m_body ? m_body->GetAngle() * kRadToDeg : GetNode()->WorldRotationZ();
}

} // namespace zp

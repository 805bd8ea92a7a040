/*
 * Keeps collider settings and passes changes on to the physics world. Setters for numbers refuse
 * bad values, store good ones and, while m_world is set, have it refresh the geometry or the
 * material; without a world the value waits in its field. OnEnable attaches the collider, and
 * OnDisable or the destructor detaches it. Each shape class describes itself through CollectShapes
 * in its node's local space, with the offset included.
 */
#include "platform/physics/Collider2D.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

#include <algorithm>
#include <string>

namespace zp {

namespace detail {

// The walk starts at the collider's own node, so a body there wins over one on a parent. A body
// being destroyed is passed over and the search goes on upward.
Rigidbody2D* FindAttachedRigidbody(const Collider2D& collider) {
    for (const Node* n = collider.GetNode(); n; n = n->Parent()) {
        if (Rigidbody2D* rb = n->GetComponent<Rigidbody2D>(); rb && !rb->IsDestroying()) return rb;
    }
    return nullptr;
}

} // namespace detail

namespace {
// Negative or non-finite sizes are a mistake in the data: keep the old value and say so.
bool AcceptSize(float value, const Component& c, const char* what) {
    // Zero passes; -1, NaN and infinity are refused.
    if (detail::IsFinite(value) && value >= 0.0f) return true;
    Log::Warning(std::string("Collider2D: ignored ") + what + " " + std::to_string(value) + " on '" + c.GetNode()->Path() + "'");
    return false;
}
} // namespace

Collider2D::~Collider2D() {
    if (m_world) m_world->DetachCollider(*this);
}

void Collider2D::OnEnable() { PhysicsWorld::Of(GetRuntime()).AttachCollider(*this); }

void Collider2D::OnDisable() {
    if (m_world) m_world->DetachCollider(*this);
    // Cleared even when there was no world to detach from, so no old owner is kept while disabled.
    m_rigidbody = nullptr;
}

void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    if (m_world) m_world->RefreshGeometry(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
    if (!detail::IsFinite(offset)) {
        Log::Warning("Collider2D: ignored an offset that is not a finite number on '" + GetNode()->Path() + "'");
        return;
    }
    m_offset = offset;
    GeometryChanged();
}

void Collider2D::SetFriction(float friction) {
    if (!AcceptSize(friction, *this, "friction")) return;
    m_friction = friction;
    if (m_world) m_world->RefreshMaterial(*this);
}

void Collider2D::SetBounciness(float bounciness) {
    if (!AcceptSize(bounciness, *this, "bounciness")) return;
    m_bounciness = bounciness;
    if (m_world) m_world->RefreshMaterial(*this);
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    // In a world the stored owner is the answer, and null there means an own static body. Outside
    // one the tree is searched afresh, since m_rigidbody is not kept up to date.
    if (m_world) return m_rigidbody;
    return GetNode() ? detail::FindAttachedRigidbody(*this) : nullptr;
}

bool Collider2D::IsTouching(const Collider2D& other) const {
    if (!m_body || !other.m_body) return false;
    // The list belongs to the whole body, which may carry fixtures of several colliders, so each
    // contact is checked for this exact pair.
    for (const b2ContactEdge* ce = m_body->GetContactList(); ce; ce = ce->next) {
        const b2Contact* c = ce->contact;
        // Box2D lists a contact as soon as the fixtures' bounding boxes overlap; only this flag
        // says that the shapes meet.
        if (!c->IsTouching()) continue;
        const Collider2D* a = detail::ColliderOf(c->GetFixtureA());
        const Collider2D* b = detail::ColliderOf(c->GetFixtureB());
        // Which collider is fixture A is Box2D's choice, so both orders count.
        if ((a == this && b == &other) || (a == &other && b == this)) return true;
    }
    return false;
}

void Collider2D::GeometryChanged() {
    if (m_world) m_world->RefreshGeometry(*this);
}

// --- shapes ---

void CircleCollider2D::SetRadius(float radius) {
    if (!AcceptSize(radius, *this, "radius")) return;
    m_radius = radius;
    GeometryChanged();
}

void CircleCollider2D::CollectShapes(std::vector<detail::ColliderShape>& out) const {
    out.push_back({detail::ColliderShape::Type::Circle, Offset(), {}, m_radius});
}

void BoxCollider2D::SetSize(Vec2 size) {
    // Both sides are checked before either is stored: a size of (20, -1) leaves the old width in
    // place too.
    if (!AcceptSize(size.x, *this, "width") || !AcceptSize(size.y, *this, "height")) return;
    m_size = size;
    GeometryChanged();
}

void BoxCollider2D::CollectShapes(std::vector<detail::ColliderShape>& out) const {
    out.push_back({detail::ColliderShape::Type::Box, Offset(), m_size, 0.0f});
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
    for (const Vec2& p : points) {
        if (!detail::IsFinite(p)) {
            Log::Warning("EdgeCollider2D: ignored points that are not finite numbers on '" + GetNode()->Path() + "'");
            return;
        }
    }
    m_points = std::move(points);
    GeometryChanged();
}

void EdgeCollider2D::SetEdgeRadius(float radius) {
    if (!AcceptSize(radius, *this, "edge radius")) return;
    m_edgeRadius = radius;
    GeometryChanged();
}

void EdgeCollider2D::CollectShapes(std::vector<detail::ColliderShape>& out) const {
    // Each point is joined to the one before it, so n points give n - 1 edges, and none or one
    // gives nothing. The default points with an offset of (0, 10) give one edge from (-50, 10) to
    // (50, 10).
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        out.push_back({detail::ColliderShape::Type::Edge, m_points[i - 1] + Offset(), m_points[i] + Offset(), m_edgeRadius});
    }
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    for (const Vec2& p : points) {
        if (!detail::IsFinite(p)) {
            Log::Warning("PolygonCollider2D: ignored points that are not finite numbers on '" + GetNode()->Path() + "'");
            return;
        }
    }
    m_points = std::move(points);
    GeometryChanged();
}

void PolygonCollider2D::CollectShapes(std::vector<detail::ColliderShape>& out) const {
    if (m_points.size() < 3) return;
    detail::ColliderShape& s = out.emplace_back();
    s.type = detail::ColliderShape::Type::Loop;
    // The first point is not repeated at the end; the Loop type says that the outline closes.
    s.points.reserve(m_points.size());
    for (const Vec2& p : m_points) s.points.push_back(p + Offset());
}

} // namespace zp

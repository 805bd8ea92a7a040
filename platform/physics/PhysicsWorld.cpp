#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zp {

using detail::ColliderOf;
using detail::FromB2;
using detail::kMetresPerUnit;

namespace {

// A node moved by game code only moves its body when it really went somewhere: the round
// trip body -> node -> body is not exact in floating point.
constexpr float kTeleportUnits = 0.01f;
constexpr float kTeleportDegrees = 0.001f;
// Boxes thinner than this (metres) would have no area and poison the mass computation.
constexpr float kMinHalfExtent = 0.5f * b2_linearSlop;
constexpr float kMinEdgeLength = 1e-4f;

std::uint64_t MixNode(std::uint64_t h, const Node* n) {
    h ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(n));
    h *= 0x9E3779B97F4A7C15ull;
    h ^= n->PoseVersion();
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// Changes whenever the pose, rect or parent of any node from `n` up to (not including) `stop`
// changes. Walking a few parents is far cheaper than recomputing world matrices.
std::uint64_t ChainSignature(const Node* n, const Node* stop = nullptr) {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    for (; n && n != stop; n = n->Parent()) h = MixNode(h, n);
    return h;
}

float WrapDegrees(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

float ColumnLength(const Affine& a, int j) { return Vec3(a.m[0][j], a.m[1][j], a.m[2][j]).Length(); }

struct ShapeFrame {
    Vec2 bodyOrigin;         // body node world position, canvas units
    float cosB = 1, sinB = 0;  // body node world rotation
    Affine collider;         // collider node world matrix
    float colliderAngle = 0; // collider node world Z rotation, radians
    float bodyAngle = 0;     // radians

    // A point in the collider node's local space to body-local metres.
    b2Vec2 ToBody(Vec2 local) const {
        const Vec3 w = collider.TransformPoint(Vec3(local, 0));
        const float dx = w.x - bodyOrigin.x, dy = w.y - bodyOrigin.y;
        return {(cosB * dx + sinB * dy) * kMetresPerUnit, (-sinB * dx + cosB * dy) * kMetresPerUnit};
    }
};

ShapeFrame MakeFrame(const Affine& bodyWorld, const Affine& colliderWorld) {
    ShapeFrame f;
    f.bodyOrigin = bodyWorld.t.XY();
    f.bodyAngle = bodyWorld.AngleZ() * kDegToRad;
    f.cosB = std::cos(f.bodyAngle);
    f.sinB = std::sin(f.bodyAngle);
    f.collider = colliderWorld;
    f.colliderAngle = colliderWorld.AngleZ() * kDegToRad;
    return f;
}

// A shape ready for Box2D.
struct BuiltShape {
    b2Shape::Type type = b2Shape::e_circle;
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    // A loop's vertices. b2ChainShape owns a raw buffer and must not be copied, so the
    // shape itself is made only when the fixture is created.
    std::vector<b2Vec2> loop;

    const b2Shape& Shape() const {
        if (type == b2Shape::e_polygon) return polygon;
        if (type == b2Shape::e_edge) return edge;
        return circle;
    }
};

struct QueryWaker final : b2QueryCallback {
    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        if (body->GetType() != b2_staticBody) body->SetAwake(true);
        return true;
    }
};

// Brings the cache of a node's contact listeners up to date; false when nothing listens.
// Building it allocates, so it is built when a collider or body joins the world, not at its
// first contact.
bool RefreshReceivers(const Node* node, detail::ContactReceivers& cache) {
    bool stale = cache.componentCount != node->ComponentCount();
    for (std::size_t i = 0; !stale && i < cache.list.size(); ++i) stale = !cache.list[i];
    if (stale) {
        cache.list.clear();
        for (Component* c : node->ComponentsView()) {
            // A class without contact hooks would only be handed the base's empty ones.
            if (!(c->FrameHooks() & kContactHooks)) continue;
            if (dynamic_cast<Collider2D*>(c) || dynamic_cast<Rigidbody2D*>(c)) continue;
            cache.list.emplace_back(c);
        }
        cache.componentCount = node->ComponentCount();
    }
    return !cache.list.empty();
}

} // namespace

// --- state ---

struct BodyRecord {
    b2Body* body = nullptr;
    Node* node = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null: the own static body of `collider`
    Collider2D* collider = nullptr;
    // What the node's placement was derived from at the last sync.
    const Node* parent = nullptr;
    std::uint64_t parentSignature = 0;
    std::uint64_t version = 0;
    Affine parentWorld;
    Affine parentInverse;
    float parentAngle = 0;  // degrees
    Vec2 anchorReference;   // local position minus anchored position
    float worldZ = 0;
    Vec3 scale{1, 1, 1};    // node's world scale the shapes were built with
    // The body placement the node shows.
    b2Vec2 shownPosition{0, 0};
    float shownAngle = 0;
    b2Vec2 held{0, 0};      // coordinates of frozen axes
    std::uint8_t lockAxes = 0;  // 1: x, 2: y
    bool moves = false;         // dynamic or kinematic
    bool wasAwake = true;
    bool invertible = true;     // parent has an inverse (not scaled to zero)
    bool warnedNonFinite = false;
};

enum class EventKind : std::uint8_t { Enter, Stay, Exit };

struct ContactEvent {
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    Rigidbody2D* rbA = nullptr;
    Rigidbody2D* rbB = nullptr;
    b2Vec2 normal{0, 0};       // from A to B
    b2Vec2 relative{0, 0};     // velocity of B relative to A
    b2Vec2 points[2];
    float separations[2] = {0, 0};
    std::int8_t pointCount = 0;
    EventKind kind = EventKind::Stay;
    bool trigger = false;
};

// An exit that happened outside a step (a collider or body left the world); what it refers
// to may be gone by the time it is delivered.
struct PendingExit {
    Ref<Collider2D> a, b;
    Ref<Rigidbody2D> rbA, rbB;
    bool trigger = false;
};

struct PhysicsWorld::Impl final : b2ContactListener {
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<BodyRecord> records;
    std::vector<Collider2D*> childColliders;  // colliders on nodes below their body's node
    std::vector<Collider2D*> rehome;          // colliders to attach again after the sync

    std::vector<ContactEvent> stepEvents;  // enters and exits recorded during Step
    std::vector<b2Contact*> begun;         // contacts that began during Step
    std::vector<PendingExit> pendingExits;
    std::vector<PendingExit> exitsInDelivery;
    std::vector<ContactEvent> snapshot;

    std::vector<detail::ColliderShape> shapeScratch;
    std::vector<BuiltShape> builtScratch;

    bool inStep = false;
    bool dispatching = false;
    bool warnedShape = false;
    std::int64_t steps = 0;

    std::vector<b2Body*> pushCluster;  // scratch of LimitPushers

    static bool SolidDynamic(const b2Fixture* f) {
        return !f->IsSensor() && f->GetBody()->GetType() == b2_dynamicBody;
    }

    static void ClampSpeed(b2Body* body, float limit) {
        const b2Vec2 v = body->GetLinearVelocity();
        const float speed = v.Length();
        if (speed > limit && speed > 0.0f) body->SetLinearVelocity((limit / speed) * v);
    }

    // Before the step: a pusher with another dynamic body near (its contacts start when the
    // grown bounding boxes meet, a little before the shapes do) comes in at most at its limit.
    // After the step: the pusher and everything that touches it, directly or through touching
    // bodies, leave at most at its limit. The solver has already moved them this step, by one
    // step's worth of whatever it computed; from the next step on they go no faster.
    void LimitPushers(bool afterStep) {
        for (BodyRecord& r : records) {
            const Rigidbody2D* rb = r.rigidbody;
            if (!rb || rb->PushSpeedLimit() <= 0.0f || !r.body || r.body->GetType() != b2_dynamicBody) continue;
            const float limit = rb->PushSpeedLimit();
            if (!afterStep) {
                for (b2ContactEdge* e = r.body->GetContactList(); e; e = e->next) {
                    b2Contact* c = e->contact;
                    if (!c->IsEnabled() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
                    if (e->other->GetType() != b2_dynamicBody) continue;
                    ClampSpeed(r.body, limit);
                    break;
                }
                continue;
            }
            pushCluster.clear();
            pushCluster.push_back(r.body);
            for (std::size_t i = 0; i < pushCluster.size(); ++i) {
                b2Body* body = pushCluster[i];
                ClampSpeed(body, limit);
                for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) {
                    b2Contact* c = e->contact;
                    if (!c->IsTouching() || !c->IsEnabled()) continue;
                    if (!SolidDynamic(c->GetFixtureA()) || !SolidDynamic(c->GetFixtureB())) continue;
                    if (std::find(pushCluster.begin(), pushCluster.end(), e->other) == pushCluster.end()) {
                        pushCluster.push_back(e->other);
                    }
                }
            }
        }
    }

    Impl() {
        world.SetContactListener(this);
        world.SetAllowSleeping(true);
        // Room for a busy board, so that steps do not have to grow these as contacts come.
        stepEvents.reserve(128);
        begun.reserve(128);
        snapshot.reserve(512);
        pendingExits.reserve(32);
        exitsInDelivery.reserve(32);
    }

    static void Fill(ContactEvent& e, b2Contact* c, EventKind kind) {
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        e.a = ColliderOf(fa);
        e.b = ColliderOf(fb);
        e.rbA = e.a->m_rigidbody;
        e.rbB = e.b->m_rigidbody;
        e.kind = kind;
        e.trigger = fa->IsSensor() || fb->IsSensor();
        e.relative = fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity();
        e.pointCount = 0;
        e.normal.SetZero();
        const b2Manifold& m = *c->GetManifold();
        if (e.trigger || m.pointCount <= 0) return;
        if (m.type == b2Manifold::e_circles) {
            // Ball against ball, by far the most common pair: what b2WorldManifold does for
            // circles, without the call into the library.
            const b2Vec2 pA = b2Mul(fa->GetBody()->GetTransform(), m.localPoint);
            const b2Vec2 pB = b2Mul(fb->GetBody()->GetTransform(), m.points[0].localPoint);
            b2Vec2 normal(1.0f, 0.0f);
            if (b2DistanceSquared(pA, pB) > b2_epsilon * b2_epsilon) {
                normal = pB - pA;
                normal.Normalize();
            }
            const b2Vec2 cA = pA + fa->GetShape()->m_radius * normal;
            const b2Vec2 cB = pB - fb->GetShape()->m_radius * normal;
            e.normal = normal;
            e.points[0] = 0.5f * (cA + cB);
            e.separations[0] = b2Dot(cB - cA, normal);
            e.pointCount = 1;
            return;
        }
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        e.normal = wm.normal;
        e.pointCount = static_cast<std::int8_t>(m.pointCount);
        for (int i = 0; i < e.pointCount; ++i) {
            e.points[i] = wm.points[i];
            e.separations[i] = wm.separations[i];
        }
    }

    void BeginContact(b2Contact* contact) override {
        // Contacts only begin inside Step; record now, deliver after it.
        if (!inStep) return;
        ContactEvent& e = stepEvents.emplace_back();
        Fill(e, contact, EventKind::Enter);
        begun.push_back(contact);
    }

    void EndContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider2D* a = ColliderOf(fa);
        Collider2D* b = ColliderOf(fb);
        const bool trigger = fa->IsSensor() || fb->IsSensor();
        if (inStep) {
            ContactEvent& e = stepEvents.emplace_back();
            e.a = a;
            e.b = b;
            e.rbA = a->m_rigidbody;
            e.rbB = b->m_rigidbody;
            e.kind = EventKind::Exit;
            e.trigger = trigger;
            e.pointCount = 0;
            e.relative = fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity();
        } else {
            pendingExits.push_back({Ref<Collider2D>(a), Ref<Collider2D>(b), Ref<Rigidbody2D>(a->m_rigidbody),
                                    Ref<Rigidbody2D>(b->m_rigidbody), trigger});
        }
    }

    BodyRecord& RecordOf(const Rigidbody2D& rb) { return records[static_cast<std::size_t>(rb.m_record)]; }

    int NewRecord(Node* node) {
        BodyRecord& r = records.emplace_back();
        r.node = node;
        RefreshParent(r, node->Parent(), ChainSignature(node->Parent()));
        r.version = node->PoseVersion();
        return static_cast<int>(records.size() - 1);
    }

    static void RefreshParent(BodyRecord& r, const Node* parent, std::uint64_t signature) {
        r.parent = parent;
        r.parentSignature = signature;
        if (parent) {
            r.parentWorld = parent->WorldMatrix();
            r.invertible = r.parentWorld.Inverse(r.parentInverse);
            r.parentAngle = r.parentWorld.AngleZ();
        } else {
            r.parentWorld = Affine();
            r.parentInverse = Affine();
            r.invertible = true;
            r.parentAngle = 0;
        }
    }

    void RemoveRecord(int index) {
        const std::size_t i = static_cast<std::size_t>(index);
        const std::size_t last = records.size() - 1;
        if (i != last) {
            records[i] = records[last];
            BodyRecord& moved = records[i];
            if (moved.rigidbody) {
                moved.rigidbody->m_record = index;
            } else if (moved.collider) {
                moved.collider->m_record = index;
            }
        }
        records.pop_back();
    }

    void AddChildCollider(Collider2D& c) {
        if (c.m_childSlot >= 0) return;
        c.m_childSlot = static_cast<int>(childColliders.size());
        childColliders.push_back(&c);
    }

    void RemoveChildCollider(Collider2D& c) {
        if (c.m_childSlot < 0) return;
        const std::size_t i = static_cast<std::size_t>(c.m_childSlot);
        childColliders[i] = childColliders.back();
        childColliders[i]->m_childSlot = static_cast<int>(i);
        childColliders.pop_back();
        c.m_childSlot = -1;
    }

    static std::uint64_t LocalSignature(const Collider2D& c, const Node* bodyNode) {
        std::uint64_t h = ChainSignature(c.GetNode(), bodyNode);
        // The body node's own rect decides where its children's anchors sit.
        const Vec2 size = bodyNode->RectSize();
        const Vec2 pivot = bodyNode->Rect().pivot;
        const float values[4] = {size.x, size.y, pivot.x, pivot.y};
        for (float v : values) {
            std::uint32_t bits;
            static_assert(sizeof bits == sizeof v);
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
        }
        return h;
    }

    static void WakeOverlapping(b2World& w, b2Body* body) {
        QueryWaker waker;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) w.QueryAABB(&waker, f->GetAABB(i));
        }
    }

    void Wake(b2Body* body) {
        if (body->GetType() == b2_staticBody) {
            WakeOverlapping(world, body);
        } else {
            body->SetAwake(true);
        }
    }

    // Builds Box2D shapes for `c` on a body whose node has world matrix `bodyWorld`.
    void BuildShapes(const Collider2D& c, const Affine& bodyWorld, const Affine& colliderWorld) {
        shapeScratch.clear();
        c.CollectShapes(shapeScratch);
        builtScratch.clear();
        const ShapeFrame frame = MakeFrame(bodyWorld, colliderWorld);
        const float sx = ColumnLength(colliderWorld, 0), sy = ColumnLength(colliderWorld, 1);
        const float sMax = std::max(sx, sy);
        for (const auto& s : shapeScratch) {
            BuiltShape& out = builtScratch.emplace_back();
            bool keep = true;
            switch (s.type) {
            case detail::ColliderShape::Type::Circle:
                out.type = b2Shape::e_circle;
                out.circle.m_p = frame.ToBody(s.a);
                out.circle.m_radius = std::max(0.0f, s.radius * sMax * kMetresPerUnit);
                break;
            case detail::ColliderShape::Type::Box: {
                out.type = b2Shape::e_polygon;
                const float hx = std::max(kMinHalfExtent, std::fabs(s.b.x) * sx * 0.5f * kMetresPerUnit);
                const float hy = std::max(kMinHalfExtent, std::fabs(s.b.y) * sy * 0.5f * kMetresPerUnit);
                out.polygon.SetAsBox(hx, hy, frame.ToBody(s.a), frame.colliderAngle - frame.bodyAngle);
                break;
            }
            case detail::ColliderShape::Type::Edge: {
                const b2Vec2 v1 = frame.ToBody(s.a), v2 = frame.ToBody(s.b);
                if ((v2 - v1).Length() < kMinEdgeLength) {
                    keep = false;  // a point twice over: no segment there
                    break;
                }
                out.type = b2Shape::e_edge;
                out.edge.SetTwoSided(v1, v2);
                out.edge.m_radius = std::max(b2_polygonRadius, s.radius * sMax * kMetresPerUnit);
                break;
            }
            case detail::ColliderShape::Type::Loop: {
                out.type = b2Shape::e_chain;
                // Box2D needs the vertices of a loop further apart than its linear slop.
                for (const Vec2& p : s.points) {
                    const b2Vec2 v = frame.ToBody(p);
                    if (out.loop.empty() || b2DistanceSquared(v, out.loop.back()) > b2_linearSlop * b2_linearSlop) {
                        out.loop.push_back(v);
                    }
                }
                while (out.loop.size() > 1 &&
                       b2DistanceSquared(out.loop.back(), out.loop.front()) <= b2_linearSlop * b2_linearSlop) {
                    out.loop.pop_back();
                }
                keep = out.loop.size() >= 3;
                // Loop edges collide on their right-hand side only: wind them counter-clockwise
                // (in body space, so a mirroring scale is covered too) to face outwards.
                if (keep) {
                    float twiceArea = 0.0f;
                    for (std::size_t i = 0, j = out.loop.size() - 1; i < out.loop.size(); j = i++) {
                        twiceArea += b2Cross(out.loop[j], out.loop[i]);
                    }
                    if (twiceArea < 0.0f) std::reverse(out.loop.begin(), out.loop.end());
                }
                break;
            }
            }
            if (keep && !IsFinite(out)) {
                // A NaN in Box2D's broad phase would poison the whole world.
                keep = false;
                if (!warnedShape) {
                    Log::Warning("Collider2D: '" + c.GetNode()->Path() + "' has no finite size or placement; its shape is left out");
                    warnedShape = true;
                }
            }
            if (!keep) builtScratch.pop_back();
        }
    }

    static bool IsFinite(const BuiltShape& b) {
        auto ok = [](const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
        switch (b.type) {
        case b2Shape::e_circle: return ok(b.circle.m_p) && std::isfinite(b.circle.m_radius);
        case b2Shape::e_polygon:
            for (int i = 0; i < b.polygon.m_count; ++i) {
                if (!ok(b.polygon.m_vertices[i]) || !ok(b.polygon.m_normals[i])) return false;
            }
            return ok(b.polygon.m_centroid);
        case b2Shape::e_edge: return ok(b.edge.m_vertex1) && ok(b.edge.m_vertex2) && std::isfinite(b.edge.m_radius);
        case b2Shape::e_chain: return std::all_of(b.loop.begin(), b.loop.end(), ok);
        default: return false;
        }
    }

    // Puts `c`'s shapes on `body`: in place when only sizes changed (so contacts carry on),
    // else by replacing its fixtures.
    void ApplyShapes(Collider2D& c, b2Body* body, bool forceRecreate) {
        bool inPlace = !forceRecreate && c.m_fixtures.size() == builtScratch.size();
        for (std::size_t i = 0; inPlace && i < builtScratch.size(); ++i) {
            // A loop may change its vertex count: always made anew.
            inPlace = c.m_fixtures[i]->GetType() == builtScratch[i].type && builtScratch[i].type != b2Shape::e_chain;
        }
        if (inPlace) {
            for (std::size_t i = 0; i < builtScratch.size(); ++i) {
                b2Shape* shape = c.m_fixtures[i]->GetShape();
                const BuiltShape& b = builtScratch[i];
                switch (b.type) {
                case b2Shape::e_circle: *static_cast<b2CircleShape*>(shape) = b.circle; break;
                case b2Shape::e_polygon: *static_cast<b2PolygonShape*>(shape) = b.polygon; break;
                case b2Shape::e_edge: *static_cast<b2EdgeShape*>(shape) = b.edge; break;
                default: break;
                }
            }
            // Refreshes the broad-phase boxes of the changed shapes.
            body->SetTransform(body->GetPosition(), body->GetAngle());
            return;
        }
        for (b2Fixture* f : c.m_fixtures) body->DestroyFixture(f);
        c.m_fixtures.clear();
        for (const BuiltShape& b : builtScratch) {
            b2FixtureDef def;
            b2ChainShape loop;  // cloned by CreateFixture
            if (b.type == b2Shape::e_chain) {
                loop.CreateLoop(b.loop.data(), static_cast<int32>(b.loop.size()));
                def.shape = &loop;
            } else {
                def.shape = &b.Shape();
            }
            def.friction = c.m_friction;
            def.restitution = c.m_bounciness;
            def.isSensor = c.m_isTrigger;
            // Density only spreads the mass: the rigidbody's mass is applied afterwards.
            def.density = c.m_isTrigger ? 0.0f : 1.0f;
            def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
            c.m_fixtures.push_back(body->CreateFixture(&def));
        }
    }
};

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // Components outlive the world only when the runtime shuts down oddly; make sure none of
    // them keeps a pointer into the Box2D world that is about to go.
    for (BodyRecord& r : m_impl->records) {
        if (r.rigidbody) {
            for (Collider2D* c : r.rigidbody->m_colliders) {
                c->m_fixtures.clear();
                c->m_body = nullptr;
                c->m_world = nullptr;
                c->m_childSlot = -1;
            }
            r.rigidbody->m_colliders.clear();
            r.rigidbody->m_body = nullptr;
            r.rigidbody->m_record = -1;
            r.rigidbody->m_world = nullptr;
        } else if (r.collider) {
            r.collider->m_fixtures.clear();
            r.collider->m_body = nullptr;
            r.collider->m_record = -1;
            r.collider->m_world = nullptr;
        }
    }
    m_impl->world.SetContactListener(nullptr);
}

PhysicsWorld& PhysicsWorld::Of(Runtime& runtime) {
    return runtime.GetOrAddSystem<PhysicsWorld>([] { return std::make_unique<PhysicsWorld>(); });
}

Vec2 PhysicsWorld::Gravity() const { return FromB2(m_impl->world.GetGravity()); }

void PhysicsWorld::SetGravity(Vec2 gravity) {
    if (!detail::IsFinite(gravity)) {
        Log::Warning("PhysicsWorld: ignored a gravity that is not a finite number");
        return;
    }
    m_impl->world.SetGravity(detail::ToB2(gravity));
    for (BodyRecord& r : m_impl->records) {
        if (r.moves) r.body->SetAwake(true);
    }
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(m_impl->records.size()); }

int PhysicsWorld::AwakeBodyCount() const {
    int n = 0;
    for (const BodyRecord& r : m_impl->records) n += (r.moves && r.body->IsAwake()) ? 1 : 0;
    return n;
}

int PhysicsWorld::TouchingContactCount() const {
    int n = 0;
    for (const b2Contact* c = m_impl->world.GetContactList(); c; c = c->GetNext()) n += c->IsTouching() ? 1 : 0;
    return n;
}

std::int64_t PhysicsWorld::StepCount() const { return m_impl->steps; }

const b2World& PhysicsWorld::NativeWorld() const { return m_impl->world; }

// --- bodies ---

void PhysicsWorld::AddBody(Rigidbody2D& rb) {
    if (rb.m_body) return;
    Impl& w = *m_impl;
    Node* node = rb.GetNode();
    const int index = w.NewRecord(node);
    BodyRecord& r = w.records[static_cast<std::size_t>(index)];
    const Affine world = node->WorldMatrix();
    r.anchorReference = node->LocalPosition().XY() - node->AnchoredPosition();
    r.worldZ = world.t.z;
    r.scale = {ColumnLength(world, 0), ColumnLength(world, 1), ColumnLength(world, 2)};

    b2BodyDef def;
    def.type = detail::ToB2(rb.m_bodyType);
    Vec2 position = world.t.XY();
    float angle = world.AngleZ();
    if (!detail::IsFinite(position) || !detail::IsFinite(angle)) {
        Log::Warning("Rigidbody2D: '" + node->Path() + "' has no finite placement; its body starts at the origin");
        position = {};
        angle = 0;
    }
    def.position = detail::UnitsToMetres(position);
    def.angle = angle * kDegToRad;
    def.linearVelocity = detail::ToB2(rb.m_velocity);
    def.angularVelocity = rb.m_angularVelocity * kDegToRad;
    def.linearDamping = rb.m_linearDrag;
    def.angularDamping = rb.m_angularDrag;
    def.gravityScale = rb.m_gravityScale;
    def.fixedRotation = HasConstraints(rb.m_constraints, RigidbodyConstraints2D::FreezeRotation);
    def.bullet = rb.m_collisionDetection == CollisionDetectionMode2D::Continuous;
    def.enabled = rb.m_simulated;
    def.awake = true;
    def.allowSleep = true;

    r.body = w.world.CreateBody(&def);
    r.rigidbody = &rb;
    r.shownPosition = def.position;
    r.shownAngle = def.angle;
    rb.m_body = r.body;
    rb.m_record = index;
    rb.m_world = this;
    RefreshBody(rb);
    rb.ApplyMass();
    RefreshReceivers(node, rb.m_receivers);

    // Colliders that were waiting for this body (enabled before it, or on children).
    for (Collider2D* c : node->GetComponentsInChildren<Collider2D>()) {
        if (c->IsActiveAndEnabled() && !c->IsDestroying() && detail::FindAttachedRigidbody(*c) == &rb) {
            AttachCollider(*c);
        }
    }
}

void PhysicsWorld::RemoveBody(Rigidbody2D& rb, bool rehome) {
    if (!rb.m_body) return;
    Impl& w = *m_impl;
    rb.m_velocity = FromB2(rb.m_body->GetLinearVelocity());
    rb.m_angularVelocity = rb.m_body->GetAngularVelocity() * kRadToDeg;

    std::vector<Collider2D*> former = std::move(rb.m_colliders);
    rb.m_colliders.clear();
    for (Collider2D* c : former) {
        w.RemoveChildCollider(*c);
        c->m_fixtures.clear();  // they go with the body
        c->m_body = nullptr;
        c->m_world = nullptr;
    }
    b2Body* body = rb.m_body;
    const int record = rb.m_record;
    rb.m_body = nullptr;
    rb.m_record = -1;
    rb.m_world = nullptr;
    w.world.DestroyBody(body);
    w.RemoveRecord(record);

    // A rigidbody removed on its own (destroyed, or disabled) leaves its colliders behind:
    // they go to a rigidbody further up or onto static bodies of their own. Colliders whose
    // nodes are leaving the hierarchy along with it are left alone.
    if (!rehome) return;
    for (Collider2D* c : former) {
        if (!c->IsActiveAndEnabled() || c->IsDestroying()) continue;
        bool chainActive = true;
        for (const Node* n = c->GetNode(); n && chainActive; n = n->Parent()) chainActive = n->ActiveInHierarchy();
        if (chainActive) AttachCollider(*c);
    }
}

void PhysicsWorld::RefreshBody(Rigidbody2D& rb) {
    if (!rb.m_body) return;
    BodyRecord& r = m_impl->RecordOf(rb);
    r.moves = rb.m_bodyType != RigidbodyType2D::Static;
    r.lockAxes = 0;
    if (r.moves && HasConstraints(rb.m_constraints, RigidbodyConstraints2D::FreezePositionX)) r.lockAxes |= 1;
    if (r.moves && HasConstraints(rb.m_constraints, RigidbodyConstraints2D::FreezePositionY)) r.lockAxes |= 2;
    r.held = rb.m_body->GetPosition();
    r.wasAwake = true;
}

// --- colliders ---

void PhysicsWorld::AttachCollider(Collider2D& c) {
    if (c.m_body) DetachCollider(c);
    if (!c.IsActiveAndEnabled() || c.IsDestroying()) return;
    Impl& w = *m_impl;
    Rigidbody2D* rb = detail::FindAttachedRigidbody(c);
    c.m_rigidbody = rb;
    if (rb) {
        if (!rb->m_body) return;  // waits until its rigidbody enters the world
        // Shapes come from the nodes as they are now; the record's cached placement is the
        // step's business and stays as it is, so that the next step still sees what moved.
        const Affine bodyWorld = rb->GetNode()->WorldMatrix();
        const bool child = c.GetNode() != rb->GetNode();
        w.BuildShapes(c, bodyWorld, child ? c.GetNode()->WorldMatrix() : bodyWorld);
        c.m_body = rb->m_body;
        c.m_world = this;
        w.ApplyShapes(c, c.m_body, true);
        rb->m_colliders.push_back(&c);
        RefreshReceivers(c.GetNode(), c.m_receivers);
        if (child) {
            c.m_localSignature = Impl::LocalSignature(c, rb->GetNode());
            w.AddChildCollider(c);
        }
        rb->ApplyMass();
        w.Wake(c.m_body);
        return;
    }
    // No rigidbody: a static body of its own at the node's placement.
    Node* node = c.GetNode();
    const int index = w.NewRecord(node);
    BodyRecord& r = w.records[static_cast<std::size_t>(index)];
    const Affine world = node->WorldMatrix();
    r.scale = {ColumnLength(world, 0), ColumnLength(world, 1), ColumnLength(world, 2)};
    r.worldZ = world.t.z;
    r.anchorReference = node->LocalPosition().XY() - node->AnchoredPosition();
    Vec2 position = world.t.XY();
    float angle = world.AngleZ();
    if (!detail::IsFinite(position) || !detail::IsFinite(angle)) {
        Log::Warning("Collider2D: '" + node->Path() + "' has no finite placement; it sits at the origin");
        position = {};
        angle = 0;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = detail::UnitsToMetres(position);
    def.angle = angle * kDegToRad;
    r.body = w.world.CreateBody(&def);
    r.collider = &c;
    r.shownPosition = def.position;
    r.shownAngle = def.angle;
    c.m_body = r.body;
    c.m_record = index;
    c.m_world = this;
    w.BuildShapes(c, world, world);
    w.ApplyShapes(c, c.m_body, true);
    RefreshReceivers(node, c.m_receivers);
    w.Wake(c.m_body);
}

void PhysicsWorld::DetachCollider(Collider2D& c) {
    Impl& w = *m_impl;
    w.RemoveChildCollider(c);
    if (!c.m_body) {
        c.m_world = nullptr;
        return;
    }
    if (c.m_record >= 0) {
        b2Body* body = c.m_body;
        const int record = c.m_record;
        c.m_fixtures.clear();
        c.m_body = nullptr;
        c.m_record = -1;
        c.m_world = nullptr;
        w.world.DestroyBody(body);
        w.RemoveRecord(record);
        return;
    }
    for (b2Fixture* f : c.m_fixtures) c.m_body->DestroyFixture(f);
    c.m_fixtures.clear();
    c.m_body = nullptr;
    c.m_world = nullptr;
    if (Rigidbody2D* rb = c.m_rigidbody) {
        auto& list = rb->m_colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        rb->ApplyMass();
        if (rb->m_body) rb->m_body->SetAwake(true);
    }
}

void PhysicsWorld::RefreshMaterial(Collider2D& c) {
    if (!c.m_body) return;
    for (b2Fixture* f : c.m_fixtures) {
        f->SetFriction(c.m_friction);
        f->SetRestitution(c.m_bounciness);
    }
    // Touching pairs mixed the old values when they began.
    for (b2ContactEdge* ce = c.m_body->GetContactList(); ce; ce = ce->next) {
        b2Contact* contact = ce->contact;
        if (ColliderOf(contact->GetFixtureA()) == &c || ColliderOf(contact->GetFixtureB()) == &c) {
            contact->ResetFriction();
            contact->ResetRestitution();
        }
    }
}

void PhysicsWorld::RefreshGeometry(Collider2D& c) {
    if (!c.m_body) return;
    Impl& w = *m_impl;
    // A trigger flag change replaces the fixtures so that touching pairs end and begin again
    // as the other kind of contact.
    const bool triggerChanged = !c.m_fixtures.empty() && c.m_fixtures.front()->IsSensor() != c.m_isTrigger;
    if (c.m_record >= 0) {
        const Affine world = c.GetNode()->WorldMatrix();
        w.BuildShapes(c, world, world);
        w.ApplyShapes(c, c.m_body, triggerChanged);
        w.Wake(c.m_body);
        return;
    }
    Rigidbody2D* rb = c.m_rigidbody;
    if (!rb || !rb->m_body) return;
    const Affine bodyWorld = rb->GetNode()->WorldMatrix();
    const bool child = c.GetNode() != rb->GetNode();
    w.BuildShapes(c, bodyWorld, child ? c.GetNode()->WorldMatrix() : bodyWorld);
    w.ApplyShapes(c, c.m_body, triggerChanged);
    if (child) c.m_localSignature = Impl::LocalSignature(c, rb->GetNode());
    rb->ApplyMass();
    w.Wake(c.m_body);
}

// --- stepping ---

void PhysicsWorld::Step(float seconds) {
    Impl& w = *m_impl;
    if (w.inStep || w.dispatching) {
        Log::Error("PhysicsWorld::Step called from inside a step or a contact handler; ignored");
        return;
    }
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;

    // 1. Nodes moved by game code move their bodies.
    const Node* cachedParent = nullptr;
    std::uint64_t cachedSignature = 0;
    bool haveCache = false;
    for (std::size_t i = 0; i < w.records.size(); ++i) {
        BodyRecord& r = w.records[i];
        Node* node = r.node;
        const Node* parent = node->Parent();
        std::uint64_t ps;
        if (haveCache && parent == cachedParent) {
            ps = cachedSignature;
        } else {
            ps = ChainSignature(parent);
            cachedParent = parent;
            cachedSignature = ps;
            haveCache = true;
        }
        if (parent != r.parent || ps != r.parentSignature || node->PoseVersion() != r.version) {
            SyncFromNode(i, parent, ps);
        }
        if (r.moves) {
            b2Body* body = r.body;
            r.wasAwake = body->IsAwake();
            if (r.lockAxes) {
                r.held = body->GetPosition();
                if (r.wasAwake) {
                    b2Vec2 v = body->GetLinearVelocity();
                    if (r.lockAxes & 1) v.x = 0;
                    if (r.lockAxes & 2) v.y = 0;
                    body->SetLinearVelocity(v);
                }
            }
        }
    }
    for (std::size_t i = 0; i < w.childColliders.size(); ++i) {
        Collider2D* c = w.childColliders[i];
        if (!c->m_rigidbody) continue;
        if (detail::FindAttachedRigidbody(*c) != c->m_rigidbody) {
            w.rehome.push_back(c);  // moved out from under its rigidbody
        } else if (Impl::LocalSignature(*c, c->m_rigidbody->GetNode()) != c->m_localSignature) {
            RefreshGeometry(*c);
        }
    }
    // Colliders whose place in the tree now gives them another body. Done after the loops
    // above, since it adds and removes records.
    for (Collider2D* c : w.rehome) AttachCollider(*c);
    w.rehome.clear();

    // 2. Simulate; bodies with a push limit come in no faster than it and let nothing they
    // push leave faster than it.
    w.LimitPushers(/*afterStep=*/false);
    w.inStep = true;
    w.world.Step(seconds, detail::kVelocityIterations, detail::kPositionIterations);
    w.inStep = false;
    ++w.steps;
    w.LimitPushers(/*afterStep=*/true);

    // 3. Moved bodies write their placement back into their nodes.
    for (BodyRecord& r : w.records) {
        if (!r.moves) continue;
        b2Body* body = r.body;
        if (!r.wasAwake && !body->IsAwake()) continue;
        if (r.lockAxes) {
            b2Vec2 p = body->GetPosition();
            b2Vec2 v = body->GetLinearVelocity();
            bool moved = false;
            if ((r.lockAxes & 1) && p.x != r.held.x) {
                p.x = r.held.x;
                moved = true;
            }
            if ((r.lockAxes & 2) && p.y != r.held.y) {
                p.y = r.held.y;
                moved = true;
            }
            if (moved) body->SetTransform(p, body->GetAngle());
            if (r.lockAxes & 1) v.x = 0;
            if (r.lockAxes & 2) v.y = 0;
            body->SetLinearVelocity(v);
        }
        const b2Vec2& p = body->GetPosition();
        const float angle = body->GetAngle();
        if (p.x == r.shownPosition.x && p.y == r.shownPosition.y && angle == r.shownAngle) continue;
        WriteBack(static_cast<std::size_t>(&r - w.records.data()));
    }

    // 4. Contacts.
    DispatchContacts();
}

void PhysicsWorld::SyncFromNode(std::size_t index, const Node* parent, std::uint64_t parentSignature) {
    Impl& w = *m_impl;
    BodyRecord& r = w.records[index];
    Node* node = r.node;
    if (parent != r.parent || parentSignature != r.parentSignature) {
        Impl::RefreshParent(r, parent, parentSignature);
        // A static collider moved (or whose ancestors moved) below a rigidbody joins it.
        if (!r.rigidbody && r.collider && detail::FindAttachedRigidbody(*r.collider)) w.rehome.push_back(r.collider);
    }
    r.version = node->PoseVersion();
    const Affine world = parent ? r.parentWorld * node->LocalMatrix() : node->LocalMatrix();
    r.anchorReference = node->LocalPosition().XY() - node->AnchoredPosition();
    r.worldZ = world.t.z;

    const Vec2 position = world.t.XY();
    const float angle = world.AngleZ();
    b2Body* body = r.body;
    if (!detail::IsFinite(position) || !detail::IsFinite(angle)) {
        if (!r.warnedNonFinite) {
            Log::Warning("PhysicsWorld: '" + node->Path() + "' has no finite placement; its body stays where it was");
            r.warnedNonFinite = true;
        }
        return;
    }
    const Vec2 bodyPosition = detail::MetresToUnits(body->GetPosition());
    const float bodyDegrees = body->GetAngle() * kRadToDeg;
    const float turn = WrapDegrees(angle - bodyDegrees);
    if (Vec2::Distance(position, bodyPosition) > kTeleportUnits || std::fabs(turn) > kTeleportDegrees) {
        // Keep the body's angle continuous rather than snapping it into (-180, 180].
        body->SetTransform(detail::UnitsToMetres(position), body->GetAngle() + turn * kDegToRad);
        r.shownPosition = body->GetPosition();
        r.shownAngle = body->GetAngle();
        r.held = r.shownPosition;
        w.Wake(body);
    }

    const Vec3 scale{ColumnLength(world, 0), ColumnLength(world, 1), ColumnLength(world, 2)};
    const bool rescaled = !(scale == r.scale);
    r.scale = scale;
    if (r.rigidbody) {
        // Shapes follow the node's scale; colliders on children may also have moved relative
        // to the body when the body node's rect changed.
        for (Collider2D* c : r.rigidbody->m_colliders) {
            if (rescaled || c->GetNode() != node) RefreshGeometry(*c);
        }
    } else if (rescaled && r.collider) {
        RefreshGeometry(*r.collider);
    }
}

void PhysicsWorld::WriteBack(std::size_t index) {
    BodyRecord& r = m_impl->records[index];
    Node* node = r.node;
    const Node* parent = node->Parent();
    if (parent) {
        const std::uint64_t ps = ChainSignature(parent);
        if (parent != r.parent || ps != r.parentSignature) Impl::RefreshParent(r, parent, ps);
    }
    const b2Vec2 p = r.body->GetPosition();
    const float angle = r.body->GetAngle();
    if (r.invertible) {
        if (p.x != r.shownPosition.x || p.y != r.shownPosition.y) {
            const Vec3 world(p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, r.worldZ);
            const Vec3 local = parent ? r.parentInverse.TransformPoint(world) : world;
            Vec2 anchored = local.XY() - r.anchorReference;
            // A coordinate that did not move (a frozen axis) keeps its exact value when the
            // parent does not mix the axes: metres and back is not exact in floating point.
            const Affine& inv = r.parentInverse;
            if (p.x == r.shownPosition.x && (!parent || inv.m[0][1] == 0)) {
                anchored.x = node->AnchoredPosition().x;
            }
            if (p.y == r.shownPosition.y && (!parent || inv.m[1][0] == 0)) {
                anchored.y = node->AnchoredPosition().y;
            }
            node->SetAnchoredPosition(anchored);
        }
        if (angle != r.shownAngle) {
            Vec3 euler = node->LocalEulerAngles();
            euler.z = angle * kRadToDeg - r.parentAngle;
            node->SetLocalEulerAngles(euler);
        }
    }
    r.shownPosition = p;
    r.shownAngle = angle;
    r.version = node->PoseVersion();
}

// --- contacts ---

namespace {

// Calls `call` on every receiver that is still active and enabled; the cache must be fresh.
template <class F>
void ForEachReceiver(const detail::ContactReceivers& cache, F&& call) {
    for (const Ref<Component>& ref : cache.list) {
        Component* c = ref.Get();
        if (c && c->IsActiveAndEnabled()) call(*c);
    }
}

} // namespace

void PhysicsWorld::DispatchContacts() {
    Impl& w = *m_impl;
    auto& snapshot = w.snapshot;
    snapshot.clear();

    // Exits from colliders and bodies that left the world since the last step come first.
    w.exitsInDelivery.clear();
    w.exitsInDelivery.swap(w.pendingExits);
    for (const PendingExit& x : w.exitsInDelivery) {
        Collider2D* a = x.a.Get();
        Collider2D* b = x.b.Get();
        if (!a && !b) continue;
        ContactEvent& e = snapshot.emplace_back();
        e.a = a;
        e.b = b;
        e.rbA = x.rbA.Get();
        e.rbB = x.rbB.Get();
        e.kind = EventKind::Exit;
        e.trigger = x.trigger;
        e.pointCount = 0;
        e.relative.SetZero();
    }
    w.exitsInDelivery.clear();

    // Then what happened during the step, in order.
    snapshot.insert(snapshot.end(), w.stepEvents.begin(), w.stepEvents.end());
    w.stepEvents.clear();

    // Then every pair that still touches and did not begin in this step, asleep or not.
    auto& begun = w.begun;
    std::sort(begun.begin(), begun.end());
    for (b2Contact* c = w.world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        if (!begun.empty() && std::binary_search(begun.begin(), begun.end(), c)) continue;
        Impl::Fill(snapshot.emplace_back(), c, EventKind::Stay);
    }
    begun.clear();
    if (snapshot.empty()) return;

    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(w.dispatching);

    // Handlers run from here on. Nothing is deleted before the end of the frame, so the
    // snapshot's pointers stay valid; what handlers disable or deactivate is skipped below.
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const ContactEvent& e = snapshot[i];
        for (int side = 0; side < 2; ++side) {
            const bool first = side == 0;
            Collider2D* own = first ? e.a : e.b;
            Collider2D* other = first ? e.b : e.a;
            Rigidbody2D* ownRb = first ? e.rbA : e.rbB;
            Rigidbody2D* otherRb = first ? e.rbB : e.rbA;
            if (!own) continue;
            if (e.kind != EventKind::Exit && !own->IsActiveAndEnabled()) continue;
            Node* ownNode = own->GetNode();
            Node* rbNode = (ownRb && ownRb->GetNode() != ownNode) ? ownRb->GetNode() : nullptr;

            const bool onCollider = RefreshReceivers(ownNode, own->m_receivers);
            const bool onRigidbody = rbNode && RefreshReceivers(rbNode, ownRb->m_receivers);
            if (!onCollider && !onRigidbody) continue;

            if (e.trigger) {
                if (!other) continue;
                auto call = [&](Component& target) {
                    switch (e.kind) {
                    case EventKind::Enter: target.OnTriggerEnter2D(*other); break;
                    case EventKind::Stay: target.OnTriggerStay2D(*other); break;
                    case EventKind::Exit: target.OnTriggerExit2D(*other); break;
                    }
                };
                if (onCollider) ForEachReceiver(own->m_receivers, call);
                if (onRigidbody) ForEachReceiver(ownRb->m_receivers, call);
                continue;
            }

            Collision2D collision;
            collision.collider = other;
            collision.rigidbody = otherRb;
            collision.node = otherRb ? otherRb->GetNode() : (other ? other->GetNode() : nullptr);
            collision.ownCollider = own;
            collision.ownRigidbody = ownRb;
            const float sign = first ? 1.0f : -1.0f;
            collision.relativeVelocity = FromB2(e.relative) * sign;
            // Box2D's normal points from A to B; ours points from the other towards this side.
            const Vec2 normal = FromB2(e.normal) * -sign;
            collision.contactCount = e.pointCount;
            for (int k = 0; k < e.pointCount; ++k) {
                collision.contacts[k].point = detail::MetresToUnits(e.points[k]);
                collision.contacts[k].normal = normal;
                collision.contacts[k].separation = e.separations[k] * kUnitsPerMetre;
            }
            if (e.pointCount > 0) {
                collision.point = collision.contacts[0].point;
                collision.normal = normal;
            }
            auto call = [&](Component& target) {
                switch (e.kind) {
                case EventKind::Enter: target.OnCollisionEnter2D(collision); break;
                case EventKind::Stay: target.OnCollisionStay2D(collision); break;
                case EventKind::Exit: target.OnCollisionExit2D(collision); break;
                }
            };
            if (onCollider) ForEachReceiver(own->m_receivers, call);
            if (onRigidbody) ForEachReceiver(ownRb->m_receivers, call);
        }
    }
}

} // namespace zp

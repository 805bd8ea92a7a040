// The 2D physics of a runtime: one Box2D world stepped on every fixed step (0.02 s), with
// node <-> body placement kept in sync and contacts delivered to components after the step.
//
// One step, in order:
//  1. nodes that game code moved (or whose ancestors moved) move their bodies and wake them;
//  2. the simulation advances (8 velocity and 3 position iterations);
//  3. every body that moved writes its position and Z rotation back into its node;
//  4. contact callbacks run: enter and exit as pairs start and stop touching, stay for every
//     pair that still touches (sleeping pairs included), on both sides, each side on the
//     collider's node and, if different, its rigidbody's node. Only enabled components of
//     active nodes hear them; colliders and rigidbodies themselves are not called. A pair that
//     ends because a collider or body left the world (disabled, deactivated, destroyed)
//     reports its exit after the next step; the side that is gone by then is skipped, and the
//     other side sees null for what is gone. Triggers get the OnTrigger* hooks instead.
//     Handlers may destroy, disable, deactivate and create freely: delivery works from a
//     snapshot taken after the step, and what they change shows from the next step on.
//
// Box2D rules that show through: contacts need at least one dynamic body (kinematic and
// static bodies do not touch each other). Rigidbodies below other rigidbodies' nodes are not
// supported: the inner one is simulated on its own while its node also moves with the outer
// one, and which of the two wins in a step is not defined.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class b2World;

namespace zp {

class Collider2D;
class Rigidbody2D;

class PhysicsWorld final : public RuntimeSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The runtime's physics world, created on first use. Create it early (at start-up) rather
    // than from inside another system's hook.
    static PhysicsWorld& Of(Runtime& runtime);

    // Metres per second squared; (0, -9.81) by default. Each body scales it by its gravity scale.
    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);

    // One fixed step of `seconds`, exactly as the runtime runs it (see above). Exposed for
    // tools and benchmarks; game code lets the runtime call it.
    void Step(float seconds);
    void OnFixedStep(Runtime&, float dt) override { Step(dt); }

    // Counts for tests, reports and benchmarks.
    int BodyCount() const;
    int AwakeBodyCount() const;
    int TouchingContactCount() const;
    std::int64_t StepCount() const;
    // The Box2D world inside, read-only, for benchmarks that compare against raw Box2D
    // (they copy its bodies into a world of their own). Game code never needs it.
    const b2World& NativeWorld() const;

private:
    friend class Rigidbody2D;
    friend class Collider2D;

    void AddBody(Rigidbody2D& rb);
    // Without `rehome` the colliders that were on the body are left out of the world.
    void RemoveBody(Rigidbody2D& rb, bool rehome = true);
    void RefreshBody(Rigidbody2D& rb);       // settings changed
    void AttachCollider(Collider2D& c);
    void DetachCollider(Collider2D& c);
    void RefreshMaterial(Collider2D& c);     // friction, bounce, trigger
    void RefreshGeometry(Collider2D& c);     // shape or offset
    void SyncFromNode(std::size_t record, const Node* parent, std::uint64_t parentSignature);
    void WriteBack(std::size_t record);
    void DispatchContacts();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zp

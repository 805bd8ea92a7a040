// Test helpers: a fixed-step runtime with a canvas, a walled box to drop balls into, and a
// component that records the contacts it hears about.
#pragma once

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zp::test {

// Records every contact callback with the step it came in.
class ContactLog : public Component {
public:
    // A copy of what the callback was given. Name and tag are held as strings, so an entry can be
    // read after the other node is destroyed. Trigger callbacks carry no contact data, so their
    // entries leave the fields from normal down at their defaults.
    struct Entry {
        std::string kind;  // "enter", "stay", "exit", "trigger-enter", ...
        std::string other;  // other node's name ("" when it is gone)
        std::string otherTag;
        std::int64_t step = 0;
        Vec2 normal;
        Vec2 point;
        float separation = 0;
        int contactCount = 0;
        Vec2 relativeVelocity;
    };

    // Kept in order of arrival, which the backward searches below rely on.
    std::vector<Entry> entries;
    // Optional hooks, skipped when empty. Each runs after its callback has been logged, so the
    // entry exists even if the hook destroys or disables something.
    std::function<void(const Collision2D&)> onEnter;
    std::function<void(const Collision2D&)> onStay;
    std::function<void(const Collision2D&)> onExit;
    std::function<void(Collider2D&)> onTriggerEnter;

    // Counts over all partners. For a ball that touches both the floor and another ball, CountWith
    // tells them apart.
    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : entries) n += e.kind == kind ? 1 : 0;
        return n;
    }
    int CountWith(const std::string& kind, const std::string& other) const {
        int n = 0;
        for (const auto& e : entries) n += (e.kind == kind && e.other == other) ? 1 : 0;
        return n;
    }
    // Null when there is no such entry, so check the count before dereferencing. The pointer goes
    // into the vector, and a later callback or Clear may invalidate it.
    const Entry* Last(const std::string& kind) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->kind == kind) return &*it;
        }
        return nullptr;
    }
    const Entry* LastWith(const std::string& kind, const std::string& other) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->kind == kind && it->other == other) return &*it;
        }
        return nullptr;
    }
    // Forgets the entries but leaves the hooks armed.
    void Clear() { entries.clear(); }

    void OnCollisionEnter2D(const Collision2D& c) override {
        Note("enter", c);
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D& c) override {
        Note("stay", c);
        if (onStay) onStay(c);
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        Note("exit", c);
        if (onExit) onExit(c);
    }
    void OnTriggerEnter2D(Collider2D& other) override {
        NoteTrigger("trigger-enter", other);
        if (onTriggerEnter) onTriggerEnter(other);
    }
    void OnTriggerStay2D(Collider2D& other) override { NoteTrigger("trigger-stay", other); }
    void OnTriggerExit2D(Collider2D& other) override { NoteTrigger("trigger-exit", other); }

private:
    std::int64_t Step() const { return PhysicsWorld::Of(GetRuntime()).StepCount(); }
    void Note(const char* kind, const Collision2D& c) {
        Entry e;
        e.kind = kind;
        // The other node may be gone by the time an exit arrives. Name and tag then stay empty.
        if (c.node) {
            e.other = c.node->Name();
            e.otherTag = c.node->Tag();
        }
        e.step = Step();
        e.normal = c.normal;
        e.point = c.point;
        // Only the first contact's separation is kept. The count is tested first because a
        // callback may come without contacts.
        e.separation = c.contactCount > 0 ? c.contacts[0].separation : 0.0f;
        e.contactCount = c.contactCount;
        e.relativeVelocity = c.relativeVelocity;
        entries.push_back(e);
    }
    // Reads the node without a null test, so the collider must still be attached to one.
    void NoteTrigger(const char* kind, Collider2D& other) {
        Entry e;
        e.kind = kind;
        e.other = other.GetNode()->Name();
        e.otherTag = other.GetNode()->Tag();
        e.step = Step();
        entries.push_back(e);
    }
};

// Each call makes a new clock, so two runtimes in one test don't share time. The seed is fixed to
// keep runs alike.
inline RuntimeOptions FixedStepOptions() {
    RuntimeOptions o;
    o.fixedStep = true;
    o.seed = 7;
    o.clock = std::make_shared<ManualClock>();
    return o;
}

// A box in the container's space: inner floor at y = kFloor, inner walls at x = ±kHalfWidth.
struct PhysicsTest : ::testing::Test {
    static constexpr float kFloor = -400.0f;
    static constexpr float kHalfWidth = 300.0f;
    static constexpr float kWall = 100.0f;    // wall thickness
    static constexpr float kHeight = 1400.0f; // wall height above the floor

    Runtime rt{FixedStepOptions()};
    // Must stay below rt: members are initialised in the order they are declared, and this one
    // needs a finished runtime.
    PhysicsWorld& world = PhysicsWorld::Of(rt);
    Node* canvas = nullptr;
    Node* container = nullptr;

    PhysicsTest() {
        // A canvas that is not at the origin, so that local and world placements differ.
        canvas = Node::Create("Canvas");
        canvas->SetLocalPosition({540, 960, 0});
        canvas->SetRectSize({1080, 1920});
        container = Node::Create("SphereParent", canvas);
        container->SetLocalPosition({0, -200, 0});
    }

    // Has no rigidbody, so the collider is static. The size is the full width and height, not half
    // of it.
    Node* Wall(const std::string& name, Vec2 centre, Vec2 size, const std::string& tag = "Border") {
        Node* n = Node::Create(name, container);
        n->SetTag(tag);
        n->SetLocalPosition({centre.x, centre.y, 0});
        n->AddComponent<BoxCollider2D>()->SetSize(size);
        return n;
    }

    // Floor and two side walls, solid boxes.
    void MakeBox() {
        // Centred at -450 and 100 thick, so its top is at -400. The width of 800 reaches under
        // both side walls and leaves no gap in the corners. The walls run from -400 up to 1000,
        // and the box has no lid.
        Wall("Floor", {0, kFloor - kWall / 2}, {2 * kHalfWidth + 2 * kWall, kWall});
        Wall("Left", {-kHalfWidth - kWall / 2, kFloor + kHeight / 2}, {kWall, kHeight});
        Wall("Right", {kHalfWidth + kWall / 2, kFloor + kHeight / 2}, {kWall, kHeight});
    }

    // The position is in the space of the parent, which is the container when none is given.
    Node* Ball(const std::string& name, Vec2 local, float radius, float mass = 5.0f, float gravityScale = 1.0f,
               Node* parent = nullptr) {
        Node* n = Node::Create(name, parent ? parent : container);
        n->SetTag("m_Sphere");
        n->SetLocalPosition({local.x, local.y, 0});
        // The rect is 2 units larger than the circle: radius 38 gives 78, not 76.
        n->SetRectSize({2 * radius + 2, 2 * radius + 2});
        auto* rb = n->AddComponent<Rigidbody2D>();
        rb->SetMass(mass);
        rb->SetGravityScale(gravityScale);
        n->AddComponent<CircleCollider2D>()->SetRadius(radius);
        return n;
    }

    static Rigidbody2D* Body(Node* n) { return n->GetComponent<Rigidbody2D>(); }
    // Returns the node's log and adds one on the first call, so a late first call starts with an
    // empty log and misses earlier contacts.
    static ContactLog* Contacts(Node* n) {
        if (auto* log = n->GetComponent<ContactLog>()) return log;
        return n->AddComponent<ContactLog>();
    }
    // Position in the container's space.
    Vec2 Local(Node* n) const { return container->InverseTransformPoint(n->WorldPosition()).XY(); }

    // Runs whole frames until `steps` more physics steps have happened.
    void RunSteps(int steps) {
        // Measured in steps and not frames, so it doesn't matter how many steps a frame makes. A
        // frame with several could go past the target.
        const std::int64_t target = world.StepCount() + steps;
        while (world.StepCount() < target) rt.RunFrame();
    }
    // The result is false when the frames run out first, so callers should assert on it.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 3000) {
        return rt.RunUntil(condition, maxFrames);
    }
};

} // namespace zp::test

/*
 * Loads physics components from JSON templates. RegisterPhysicsComponents ties each type name to a
 * loader, which starts from the component's present values and calls a setter only for fields that
 * were read successfully, so a field left out keeps its value. A value refused here is reported
 * through ctx.Fail and skipped, and the loader goes on with the remaining fields. Collider loaders
 * read their own shape first and then share ReadColliderFields; `enabled` comes last for bodies
 * and colliders alike.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/core/Template.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zp {

using nlohmann::json;

namespace {

const std::pair<std::string_view, RigidbodyConstraints2D> kConstraintNames[] = {
    {"None", RigidbodyConstraints2D::None},
    {"FreezePositionX", RigidbodyConstraints2D::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints2D::FreezePositionY},
    {"FreezePosition", RigidbodyConstraints2D::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints2D::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints2D::FreezeAll},
};

// Names must match exactly, including case. `out` is written only on a match, so callers must
// check the result before using it.
bool ConstraintByName(std::string_view name, RigidbodyConstraints2D& out) {
    for (const auto& [n, value] : kConstraintNames) {
        if (n == name) {
            out = value;
            return true;
        }
    }
    return false;
}

// "FreezeRotation", "FreezePositionY|FreezeRotation", ["FreezePositionY", "FreezeRotation"] or 6.
void ReadConstraints(Rigidbody2D& rb, const json& j, TemplateContext& ctx) {
    auto it = j.find("constraints");
    if (it == j.end() || it->is_null()) return;
    // Starting from None makes the field replace the body's constraints instead of adding to them.
    RigidbodyConstraints2D flags = RigidbodyConstraints2D::None;
    bool ok = true;
    auto addName = [&](std::string_view name) {
        RigidbodyConstraints2D one;
        if (!ConstraintByName(name, one)) return false;
        flags = flags | one;
        return true;
    };
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        // The three flag bits span 0 to 7; 6 is FreezePositionY (2) plus FreezeRotation (4). A
        // number written as 6.0 is not an integer to the JSON library and ends in the error
        // branch.
        ok = v >= 0 && v <= 7;
        if (ok) flags = static_cast<RigidbodyConstraints2D>(v);
    } else if (it->is_string()) {
        // `rest` is a view into this string, so the copy has to live as long as the loop.
        const std::string text = it->get<std::string>();
        std::string_view rest = text;
        // In "FreezePositionY|FreezeRotation" the bar is at 15: the first pass adds 2 and drops 16
        // characters, the second finds no bar, adds 4 and stops with 6. Spaces are not trimmed,
        // and an empty name, as after a trailing bar, is an error.
        while (ok) {
            const std::size_t bar = rest.find('|');
            ok = addName(rest.substr(0, bar));
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    } else if (it->is_array()) {
        // An empty list passes with no flags and so clears the constraints.
        for (const json& e : *it) {
            ok = e.is_string() && addName(e.get<std::string>());
            if (!ok) break;
        }
    } else {
        ok = false;
    }
    // One bad name discards the flags gathered so far, and the body keeps its old constraints.
    if (!ok) {
        ctx.Fail("field 'constraints' has an unknown value " + it->dump());
        return;
    }
    rb.SetConstraints(flags);
}

// Reads a number that must be finite and at least `minimum`.
bool ReadAtLeast(const json& j, std::string_view key, float& out, float minimum, TemplateContext& ctx) {
    float v = out;
    if (!ctx.Read(j, key, v)) return false;
    // NaN compares false with everything, so `v < minimum` alone would let it through. `out`
    // changes only after both tests.
    if (!std::isfinite(v) || v < minimum) {
        ctx.Fail("field '" + std::string(key) + "' must be at least " + std::to_string(minimum));
        return false;
    }
    out = v;
    return true;
}

void ReadEnabled(Component& c, const json& j, TemplateContext& ctx) {
    bool enabled = c.Enabled();
    if (ctx.Read(j, "enabled", enabled)) c.SetEnabled(enabled);
}

void ReadColliderFields(Collider2D& c, const json& j, TemplateContext& ctx) {
    bool trigger = c.IsTrigger();
    if (ctx.Read(j, "isTrigger", trigger)) c.SetIsTrigger(trigger);
    Vec2 offset = c.Offset();
    if (ctx.Read(j, "offset", offset)) c.SetOffset(offset);
    float friction = c.Friction();
    if (ReadAtLeast(j, "friction", friction, 0.0f, ctx)) c.SetFriction(friction);
    float bounciness = c.Bounciness();
    if (ReadAtLeast(j, "bounciness", bounciness, 0.0f, ctx)) c.SetBounciness(bounciness);
    // Read last, so that whatever enabling sets off finds the other fields already loaded.
    ReadEnabled(c, j, ctx);
}

void LoadRigidbody(Rigidbody2D& rb, const json& j, TemplateContext& ctx) {
    float mass = rb.Mass();
    if (ctx.Read(j, "mass", mass)) {
        // Zero is refused here, which ReadAtLeast could not do because its minimum is itself
        // allowed.
        if (std::isfinite(mass) && mass > 0.0f) {
            rb.SetMass(mass);
        } else {
            ctx.Fail("field 'mass' must be greater than 0");
        }
    }
    float gravityScale = rb.GravityScale();
    if (ctx.Read(j, "gravityScale", gravityScale)) rb.SetGravityScale(gravityScale);
    float drag = rb.LinearDrag();
    if (ReadAtLeast(j, "linearDrag", drag, 0.0f, ctx)) rb.SetLinearDrag(drag);
    float angularDrag = rb.AngularDrag();
    if (ReadAtLeast(j, "angularDrag", angularDrag, 0.0f, ctx)) rb.SetAngularDrag(angularDrag);
    int type = static_cast<int>(rb.BodyType());
    // These numbers are cast straight to RigidbodyType2D, so they must follow the order of its
    // enumerators; the same holds for CollisionDetectionMode2D below.
    if (ctx.ReadEnum(j, "bodyType", type, {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}})) {
        rb.SetBodyType(static_cast<RigidbodyType2D>(type));
    }
    ReadConstraints(rb, j, ctx);
    int detection = static_cast<int>(rb.CollisionDetection());
    if (ctx.ReadEnum(j, "collisionDetection", detection, {{"Discrete", 0}, {"Continuous", 1}})) {
        rb.SetCollisionDetection(static_cast<CollisionDetectionMode2D>(detection));
    }
    bool simulated = rb.Simulated();
    if (ctx.Read(j, "simulated", simulated)) rb.SetSimulated(simulated);
    ReadEnabled(rb, j, ctx);
}

void LoadCircle(CircleCollider2D& c, const json& j, TemplateContext& ctx) {
    float radius = c.Radius();
    if (ReadAtLeast(j, "radius", radius, 0.0f, ctx)) c.SetRadius(radius);
    ReadColliderFields(c, j, ctx);
}

void LoadBox(BoxCollider2D& c, const json& j, TemplateContext& ctx) {
    Vec2 size = c.Size();
    if (ctx.Read(j, "size", size)) {
        // Checked before SetSize, which would only log a warning and ignore the size; here the
        // error reaches the template's context. A zero side is allowed.
        if (std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 0 && size.y >= 0) {
            c.SetSize(size);
        } else {
            ctx.Fail("field 'size' must not be negative");
        }
    }
    ReadColliderFields(c, j, ctx);
}

// "points": [[x, y], ...] with at least `minimum` entries; false (and an error) otherwise.
bool ReadPoints(const json& j, std::size_t minimum, std::vector<Vec2>& out, TemplateContext& ctx) {
    auto it = j.find("points");
    // A missing or null field is no error: false just tells the caller to leave the collider's
    // points alone.
    if (it == j.end() || it->is_null()) return false;
    bool ok = it->is_array() && it->size() >= minimum;
    if (ok) {
        for (const json& p : *it) {
            ok = p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number();
            if (!ok) break;
            // Points are added while the list is still being checked, so a bad entry further on
            // leaves some behind; the failure branch clears them.
            out.emplace_back(p[0].get<float>(), p[1].get<float>());
        }
    }
    if (!ok) {
        ctx.Fail("field 'points' must be a list of at least " + std::to_string(minimum) + " [x, y] points");
        out.clear();
    }
    return ok;
}

void LoadEdge(EdgeCollider2D& c, const json& j, TemplateContext& ctx) {
    // Two points make the shortest line, a single edge. ReadPoints checks form and count only;
    // SetPoints is what refuses values that are not finite.
    if (std::vector<Vec2> points; ReadPoints(j, 2, points, ctx)) c.SetPoints(std::move(points));
    float radius = c.EdgeRadius();
    if (ReadAtLeast(j, "edgeRadius", radius, 0.0f, ctx)) c.SetEdgeRadius(radius);
    ReadColliderFields(c, j, ctx);
}

void LoadPolygon(PolygonCollider2D& c, const json& j, TemplateContext& ctx) {
    // Three is also the least from which CollectShapes makes an outline.
    if (std::vector<Vec2> points; ReadPoints(j, 3, points, ctx)) c.SetPoints(std::move(points));
    ReadColliderFields(c, j, ctx);
}

} // namespace

// A new physics component needs a line here as well as a loader that takes its class, the JSON
// object and the context.
void RegisterPhysicsComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Register<Rigidbody2D>("Rigidbody2D", LoadRigidbody);
    registry.Register<CircleCollider2D>("CircleCollider2D", LoadCircle);
    registry.Register<BoxCollider2D>("BoxCollider2D", LoadBox);
    registry.Register<EdgeCollider2D>("EdgeCollider2D", LoadEdge);
    registry.Register<PolygonCollider2D>("PolygonCollider2D", LoadPolygon);
}

} // namespace zp

// An image that takes taps only inside a polygon: the points of the PolygonCollider2D on its
// node. The event system asks it after the rect test, so the tap area is the part of the
// polygon inside the rect.
//
// Geometry: screen pixels become canvas units through the UI's screen mapping; canvas units
// are world units, so the polygon is the collider's points moved by the node's world position
// (the node's rotation and scale do not apply to the tap area).
#pragma once

#include "platform/core/Object.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/Image.h"

#include <vector>

class PolygonImage : public zp::Image {
public:
    // The polygon of the tap area. Added when missing as the image becomes active: switched
    // off for physics (a tap area is no wall) and shaped like the image's rect.
    zp::Ref<zp::PolygonCollider2D> mCollider;

    PolygonImage() { MarkCustomHitArea(); }

    void OnEnable() override;
    bool IsRaycastLocationValid(zp::Vec2 screenPoint) const override;

    // Crossing-number test: whether the ray from `point` towards negative x crosses an odd
    // number of the polygon's edges. No points: outside.
    static bool Contains(const std::vector<zp::Vec2>& polygon, zp::Vec2 point);
};

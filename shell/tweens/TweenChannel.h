// One animated property of a tween component (a local position, the Euler angles, the
// scale, a group alpha) as the play modes see it: read it, write it, and make the library
// tween that moves it. Floats travel in the x of a vector.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"

#include <functional>

struct TweenChannel {
    // The node the property belongs to; endless plays stop with it.
    zp::Ref<zp::Node> node;
    std::function<zp::Vec3()> get;
    std::function<void(zp::Vec3)> set;
    // The library tween from the current value to `to` in `seconds`; `mode` only matters for
    // angles.
    std::function<zp::Tween(zp::Vec3 to, float seconds, zp::RotateMode mode)> tween;
    // Degrees: endless plays take the shortest way round, as the library's rotations do.
    bool angles = false;

    explicit operator bool() const { return node.IsUsable() && get && set && tween; }

    static TweenChannel LocalPosition(zp::Node* node);
    static TweenChannel LocalEulerAngles(zp::Node* node);
    static TweenChannel LocalScale(zp::Node* node);
};

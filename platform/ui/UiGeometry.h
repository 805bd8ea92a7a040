// Small geometry helpers shared by the controls that follow the pointer along an axis.
#pragma once

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

namespace zp::ui_geometry {

inline float AxisGet(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void AxisPut(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// A screen point in the local units of `node`; false without a UI or with a degenerate node.
inline bool ScreenToLocal(const Node& node, Vec2 screen, Vec2& out) {
    UiSystem* ui = node.GetRuntime().GetSystem<UiSystem>();
    if (!ui) return false;
    Affine inverse;
    if (!node.WorldMatrix().Inverse(inverse)) return false;
    out = inverse.TransformPoint(Vec3(ui->ScreenToCanvas(screen), 0)).XY();
    return true;
}

} // namespace zp::ui_geometry

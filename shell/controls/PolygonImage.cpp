/*
 * Limits an image's taps to the outline of a collider. OnEnable finds or builds that collider, and
 * the hit test moves its points to the node's world position, converts the tap to canvas units and
 * compares the two.
 */
#include "shell/controls/PolygonImage.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

void PolygonImage::OnEnable() {
    if (mCollider) return;
    zp::Node* node = GetNode();
    if (auto* existing = node->GetComponent<zp::PolygonCollider2D>()) {
        mCollider = existing;
        return;
    }
    auto* collider = node->AddComponent<zp::PolygonCollider2D>();
    collider->SetEnabled(false);
    // Corners stay relative to the node, because the hit test adds the position itself.
    const zp::Vec2 min = node->RectMin(), max = min + node->RectSize();
    collider->SetPoints({min, {max.x, min.y}, max, {min.x, max.y}});
    mCollider = collider;
}

bool PolygonImage::IsRaycastLocationValid(zp::Vec2 screenPoint) const {
    const zp::PolygonCollider2D* collider = mCollider.Get();
    zp::UiSystem* ui = GetRuntime().GetSystem<zp::UiSystem>();
    if (!collider || !ui) return false;
    const zp::Vec2 origin = GetNode()->WorldPosition().XY();
    std::vector<zp::Vec2> polygon = collider->Points();
    for (zp::Vec2& p : polygon) p += origin;
    return Contains(polygon, ui->ScreenToCanvas(screenPoint));
}

bool PolygonImage::Contains(const std::vector<zp::Vec2>& polygon, zp::Vec2 point) {
    const float x = point.x, y = point.y;
    bool inside = false;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const zp::Vec2 pi = polygon[i], pj = polygon[j];
        // Each edge includes its lower end but not its upper, so a shared corner is not counted
        // twice and a horizontal edge never reaches the division. In a square from (0,0) to
        // (10,10), the point (4,5) passes only the edge at x = 10: one flip, inside.
        if (((pi.y <= y && y < pj.y) || (pj.y <= y && y < pi.y)) &&
            x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) {
            inside = !inside;
        }
    }
    return inside;
}

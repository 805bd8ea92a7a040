/*
 * Converts points between screen pixels and world units, passing through canvas units, and finds
 * the camera to use. Both conversions take the camera node's position and the same zoom, one
 * dividing by it and the other multiplying.
 */
#include "platform/ui/Camera.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <functional>

namespace zp {

float Camera::Zoom() const {
    // Zero or less means one canvas unit per world unit; otherwise a canvas 1000 high with size 5
    // gives 500 / 5 = 100.
    if (orthographicSize <= 0) return 1;
    const float half = UiSystem::Of(GetRuntime()).CanvasSize().y * 0.5f;
    return half / orthographicSize;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec2 canvas = UiSystem::Of(GetRuntime()).ScreenToCanvas(screen.XY());
    const Vec3 eye = GetNode()->WorldPosition();
    const float zoom = Zoom();
    return {eye.x + canvas.x / zoom, eye.y + canvas.y / zoom, eye.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 eye = GetNode()->WorldPosition();
    const float zoom = Zoom();
    const Vec2 screen = UiSystem::Of(GetRuntime()).CanvasToScreen({(world.x - eye.x) * zoom, (world.y - eye.y) * zoom});
    return {screen.x, screen.y, world.z - eye.z};
}

Camera* Camera::Main(Runtime& runtime) {
    auto usable = [](Node* n) -> Camera* {
        if (!n || !n->ActiveInHierarchy()) return nullptr;
        Camera* c = n->GetComponent<Camera>();
        return c && c->IsActiveAndEnabled() ? c : nullptr;
    };
    // Named first (any such node), then tagged.
    Camera* byName = nullptr;
    Camera* byTag = nullptr;
    std::function<void(Node*)> visit = [&](Node* n) {
        // Parents come before children. A usable named camera ends the search, but a tagged one
        // does not, as a named one may follow.
        if (byName) return;
        if (n->Name() == "Main Camera") byName = usable(n);
        if (!byTag && n->CompareTag("MainCamera")) byTag = usable(n);
        for (Node* child : n->Children()) visit(child);
    };
    for (Node* root : runtime.Roots()) visit(root);
    return byName ? byName : byTag;
}

Camera* Camera::Main() {
    Runtime* rt = Runtime::Current();
    return rt ? Main(*rt) : nullptr;
}

} // namespace zp

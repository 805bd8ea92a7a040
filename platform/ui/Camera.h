// The orthographic camera that looks at the board. World units are canvas units, with the
// canvas centre at the world origin when the camera sits there; the camera's node position
// moves the view.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Color.h"

namespace zp {

class Runtime;

class Camera : public Component {
public:
    bool orthographic = true;
    // Half the view's height in world units; 0 follows the canvas (half its height).
    float orthographicSize = 0;
    Color backgroundColor{0, 0, 0, 1};

    // Screen pixels (origin bottom-left) to world units; z is passed through as a distance
    // in front of the camera (world z = camera z + screen z).
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;

    // The camera on the node named "Main Camera", else on a node tagged "MainCamera"; null
    // when there is none. Only active, enabled cameras count.
    static Camera* Main(Runtime& runtime);
    static Camera* Main();

private:
    float Zoom() const;  // canvas units per world unit
};

} // namespace zp

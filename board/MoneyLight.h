// A decoration of the board's skin that turns slowly: every frame in which its parent is
// active it rotates its own node by its step, in degrees about its own z axis. The step is
// (0, 0, 0.1) from creation.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class MoneyLight : public zp::Component {
public:
    void Awake() override;
    void Update() override;

    zp::Vec3 step;
};

// A decoration of the board's skin that turns slowly: every frame in which its parent is
// active it rotates its own node by its step, in degrees about its own z axis. The step is
// (0, 0, 0.1) from creation and is what one frame of 1/60 s turns: a longer or shorter frame
// turns in proportion, so the light keeps its pace on any display. The angles stay within
// one turn, so that a light left on for days still moves by its small step.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class MoneyLight : public zp::Component {
public:
    void Awake() override;
    void Update() override;

    zp::Vec3 step;
};

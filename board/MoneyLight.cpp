#include "board/MoneyLight.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"

#include <cmath>

namespace {

// The frame length the step is given for.
constexpr float kStepFrame = 1.0f / 60.0f;

float WithinOneTurn(float degrees) { return std::fmod(degrees, 360.0f); }

} // namespace

void MoneyLight::Awake() { step = {0, 0, 0.1f}; }

void MoneyLight::Update() {
    zp::Node* node = GetNode();
    const zp::Node* parent = node ? node->Parent() : nullptr;
    if (!parent || !parent->ActiveInHierarchy()) return;
    // Real time: the light is a decoration and turns on while the game is slowed or paused.
    const float frames = GetRuntime().Time().unscaledDeltaTime / kStepFrame;
    const zp::Vec3 turned = node->LocalEulerAngles() + step * frames;
    node->SetLocalEulerAngles({WithinOneTurn(turned.x), WithinOneTurn(turned.y), WithinOneTurn(turned.z)});
}

#include "board/MoneyLight.h"

#include "platform/core/Node.h"

void MoneyLight::Awake() { step = {0, 0, 0.1f}; }

void MoneyLight::Update() {
    zp::Node* node = GetNode();
    const zp::Node* parent = node ? node->Parent() : nullptr;
    if (!parent || !parent->ActiveInHierarchy()) return;
    node->SetLocalEulerAngles(node->LocalEulerAngles() + step);
}

#include "board/Config.h"

#include "platform/core/Node.h"
#include "platform/physics/Rigidbody2D.h"

void Config::SetFreeZeAll(bool isTrue) {
    zp::Node* parent = SphereParent.Get();
    if (!parent) return;
    for (zp::Node* ball : parent->Children()) {
        if (!ball->ActiveInHierarchy()) continue;
        auto* body = ball->GetComponent<zp::Rigidbody2D>();
        if (!body) continue;
        body->SetConstraints(isTrue ? zp::RigidbodyConstraints2D::FreezeAll : zp::RigidbodyConstraints2D::FreezeRotation);
    }
}

// Small helpers the board's rooms share for the skin's nodes and labels: each one tolerates a
// node the skin does not have (the handle reads as missing) and then does nothing.
#pragma once

#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

#include <string>

namespace boardui {

inline void SetText(const zp::Ref<zp::Text>& label, std::string text) {
    if (zp::Text* t = label.Get()) t->text = std::move(text);
}

inline void SetActive(const zp::Ref<zp::Node>& node, bool active) {
    if (zp::Node* n = node.Get()) n->SetActive(active);
}

} // namespace boardui

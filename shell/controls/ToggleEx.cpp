/*
 * Extends a toggle with control of its checkmark: node visibility when the state is set, and the
 * picture on a fixed child path.
 */
#include "shell/controls/ToggleEx.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

void ToggleEx::SetInChildOn(bool on) {
    SetIsOn(on);
    // Visibility follows CheckItemShow, not `on`; the state itself is already set.
    if (zp::Graphic* g = graphic.Get()) g->GetNode()->SetActive(CheckItemShow);
}

void ToggleEx::SetChildSprite(const std::string& sprite) {
    zp::Node* node = GetNode()->FindChild("Background/Checkmark/Image");
    zp::Image* image = node ? node->GetComponent<zp::Image>() : nullptr;
    if (!image) {
        zp::Log::Warning("ToggleEx: '" + GetNode()->Path() + "' has no image at Background/Checkmark/Image");
        return;
    }
    image->SetSprite(sprite);
}

// A toggle whose checkmark can be switched off for good (CheckItemShow on the skin) and whose
// checkmark picture can be swapped.
#pragma once

#include "platform/ui/Toggle.h"

#include <string>

class ToggleEx : public zp::Toggle {
public:
    // Whether the checkmark's node is shown when the state is set through InChildOn.
    bool CheckItemShow = false;

    // Sets the on state (listeners hear about a change), then shows or hides the
    // checkmark's node by CheckItemShow.
    void SetInChildOn(bool on);
    // Reads CheckItemShow.
    bool InChildOn() const { return CheckItemShow; }

    // Puts the sprite (a resource path) into the image at "Background/Checkmark/Image".
    void SetChildSprite(const std::string& sprite);
};

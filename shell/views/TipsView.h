// The component on a toast's node: shows the text, slides and fades the toast, and destroys
// it when the fade ends.
#pragma once

#include "platform/core/Component.h"

#include <string>

class TipsView : public zp::Component {
public:
    // Puts `content` into "TipsSprite/Label", then plays the slide and the fade forward.
    void StartTips(const std::string& content);
    // The end of the fade: the toast goes away.
    void ReturnPlayStop();
};

// A push button: a click with the left button on an interactable button fires onClick.
#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace zp {

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    // Clicks the button from code (does nothing when it is inactive or not interactable).
    void Press();
};

} // namespace zp

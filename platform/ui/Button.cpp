/*
 * Sends left-button clicks and presses from code through one check before onClick fires.
 */
#include "platform/ui/Button.h"

namespace zp {

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

} // namespace zp

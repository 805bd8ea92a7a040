#include "shell/controls/ButtonEx.h"

#include "platform/core/Node.h"

void ButtonEx::Call(const Handler& handler) {
    // A handler may replace itself (views re-wire their buttons): call a copy.
    if (Handler h = handler) h(GetNode());
}

void ButtonEx::OnPointerDown(zp::PointerEventData& e) {
    getPointerEventData = e;
    Button::OnPointerDown(e);
    Call(onDown);
}

void ButtonEx::OnPointerUp(zp::PointerEventData& e) {
    getPointerEventData = e;
    Button::OnPointerUp(e);
    Call(onUp);
}

void ButtonEx::OnPointerEnter(zp::PointerEventData& e) {
    getPointerEventData = e;
    Button::OnPointerEnter(e);
    Call(onEnter);
}

void ButtonEx::OnPointerExit(zp::PointerEventData& e) {
    getPointerEventData = e;
    Button::OnPointerExit(e);
    Call(onExit);
}

void ButtonEx::OnPointerClick(zp::PointerEventData& e) {
    getPointerEventData = e;
    Button::OnPointerClick(e);
    // A button switched off (greyed) does nothing on a click, like the standard one.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    switch (e.button) {
        case zp::PointerEventData::Middle: Call(onMiddleClick); break;
        case zp::PointerEventData::Right: Call(onRightClick); break;
        case zp::PointerEventData::Left:
            // The second tap of a double click is not a single click; a third quick tap is neither.
            if (e.clickCount == 1) {
                Call(onLeftClick);
            } else if (e.clickCount == 2) {
                Call(onDoubleClick);
            }
            break;
        default: break;
    }
}

void ButtonEx::OnBeginDrag(zp::PointerEventData& e) {
    getPointerEventData = e;
    Call(onBeginDrag);
}

void ButtonEx::OnDrag(zp::PointerEventData& e) {
    getPointerEventData = e;
    Call(onDrag);
}

void ButtonEx::OnEndDrag(zp::PointerEventData& e) {
    getPointerEventData = e;
    Call(onEndDrag);
}

// A button that hands every pointer event of its node to assignable handlers: clicks split
// by mouse button and click count, press, release, enter, exit and drags. The standard
// button's look and its onClick stay as they are; the handlers run after them.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/EventData.h"

#include <functional>
#include <optional>

class ButtonEx : public zp::Button,
                 public zp::IBeginDragHandler,
                 public zp::IDragHandler,
                 public zp::IEndDragHandler {
public:
    // Each handler receives the button's node.
    using Handler = std::function<void(zp::Node*)>;

    Handler onLeftClick;    // a single left click (click count 1)
    Handler onDoubleClick;  // the second left click of a quick pair (click count 2)
    Handler onMiddleClick;
    Handler onRightClick;
    Handler onEnter;
    Handler onExit;
    Handler onUp;
    Handler onDown;
    Handler onDrag;
    Handler onBeginDrag;
    Handler onEndDrag;
    // The latest pointer event the button received; none before the first.
    std::optional<zp::PointerEventData> getPointerEventData;
    // Never written by the button.
    std::optional<zp::PointerEventData> getBaseEventData;

    void OnPointerDown(zp::PointerEventData& eventData) override;
    void OnPointerUp(zp::PointerEventData& eventData) override;
    void OnPointerEnter(zp::PointerEventData& eventData) override;
    void OnPointerExit(zp::PointerEventData& eventData) override;
    void OnPointerClick(zp::PointerEventData& eventData) override;
    void OnBeginDrag(zp::PointerEventData& eventData) override;
    void OnDrag(zp::PointerEventData& eventData) override;
    void OnEndDrag(zp::PointerEventData& eventData) override;

private:
    void Call(const Handler& handler);
};

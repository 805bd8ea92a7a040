// What the event system tells a widget about the primary pointer, and the handler
// interfaces a component inherits to receive pointer events. An event goes to the topmost
// raycast target and bubbles up to the nearest ancestor (the target included) that has an
// enabled component handling that kind of event; every such component on that node gets it.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <vector>

namespace zp {

class Node;

struct PointerEventData {
    enum InputButton { Left = 0, Right = 1, Middle = 2 };

    Vec2 position;        // screen pixels, origin bottom-left
    Vec2 pressPosition;   // where the current press began (screen pixels)
    Vec2 delta;           // movement since the previous event (screen pixels)
    Vec2 canvasPosition;  // `position` in root canvas units
    int button = Left;
    // Presses on the same handler within the double-click interval and distance count up:
    // 1 for a single tap, 2 for a double tap, 3 for a third quick tap...
    int clickCount = 0;
    double clickTime = 0;  // unscaled time of the last press
    float scrollDelta = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;

    Ref<Node> pointerPress;     // the node that received the press (the handler, after bubbling)
    Ref<Node> rawPointerPress;  // the node that was hit by the press
    Ref<Node> lastPress;        // the previous press handler (for click counting)
    Ref<Node> pointerDrag;      // the node that handles the drag of this press
    Ref<Node> pointerEnter;     // the node the pointer is over (raycast hit)
    Ref<Node> pointerCurrentRaycast;  // what the latest raycast hit
    Ref<Node> pointerPressRaycast;    // what the press raycast hit
    std::vector<Ref<Node>> hovered;   // nodes that got an enter and no exit yet
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
// Sent to the drag handler of a press when the press begins, before any drag.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
// Selection: the last pressed selectable is selected until a press lands elsewhere.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

} // namespace zp

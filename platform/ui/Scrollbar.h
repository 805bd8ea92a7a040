// A scrollbar: a handle of `size` (0..1 of the track) at `value` (0..1). A vertical bar
// (BottomToTop) reads 0 at the bottom and 1 at the top.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace zp {

class Node;

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<Node> handleRect;
    Direction direction = Direction::BottomToTop;
    int numberOfSteps = 0;  // 0 or 1: continuous
    UiEvent<float> onValueChanged;

    float Value() const;
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float Size() const { return m_size; }
    void SetSize(float size);

    void OnEnable() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    void DragTo(const PointerEventData& e);
    int Axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

    float m_value = 0;
    float m_size = 0.2f;
    float m_grabOffset = 0;  // from the handle's centre, in track units
};

} // namespace zp

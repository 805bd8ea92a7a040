// A value between minValue and maxValue shown by a fill rect and a handle, set by
// pressing or dragging anywhere along it.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace zp {

class Node;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    // The fill grows from the start of the slider to the value (its anchors are driven; a
    // filled image's fillAmount is driven instead); the handle sits at the value.
    Ref<Node> fillRect;
    Ref<Node> handleRect;
    UiEvent<float> onValueChanged;

    // Always clamped to the range (and rounded with wholeNumbers).
    float Value() const { return Clamp(m_value); }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;

private:
    float Clamp(float v) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    int Axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

    float m_value = 0;
    float m_dragOffset = 0;  // where in the handle the press landed, along the axis
};

} // namespace zp

/*
 * Maps a value in a range to a fill and a handle, and pointer positions back to the value. A
 * pointer position becomes a fraction of the area in UpdateDrag, then a value in
 * SetNormalizedValue, and Set clamps, redraws and notifies. Update repeats the clamp and the
 * redraw each frame, so edits to the public range or direction take effect without a setter call.
 */
#include "platform/ui/Slider.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiGeometry.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace zp {
namespace {
using ui_geometry::AxisGet;
using ui_geometry::AxisPut;
using ui_geometry::ScreenToLocal;
} // namespace

float Slider::Clamp(float v) const {
    // The range may be given backwards, but std::clamp needs its bounds in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through std::clamp unchanged, so non-finite input falls back to the low end.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Rounding can leave the range: with a maximum of 2.6, 2.6 rounds to 3 and is brought back to
    // 2.6.
    return std::clamp(v, lo, hi);
}

float Slider::NormalizedValue() const {
    if (minValue == maxValue) return 0;
    // Also works for a backwards range: from 10 to 0, the value 2 gives -8 / -10 = 0.8.
    return std::clamp((Value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
    if (!std::isfinite(normalized)) return;
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::Set(float value, bool notify) {
    const float before = Value();
    m_value = Clamp(value);
    UpdateVisuals();
    if (notify && Value() != before) onValueChanged.Invoke(Value());
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    m_value = Clamp(m_value);
    UpdateVisuals();
}

// A value pulled in by a changed range raises no onValueChanged, since this bypasses Set.
void Slider::Update() {
    // The range may have changed since the last frame.
    m_value = Clamp(m_value);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const int axis = Axis();
    if (Node* fill = fillRect.Get()) {
        Image* image = fill->GetComponent<Image>();
        if (image && image->type == Image::Type::Filled) {
            image->fillAmount = n;
        } else {
            Vec2 aMin{0, 0}, aMax{1, 1};
            // One anchor stays at the slider's start and the other moves to the value; reversed,
            // the start is the far end.
            if (Reversed()) {
                AxisPut(aMin, axis, 1 - n);
            } else {
                AxisPut(aMax, axis, n);
            }
            if (fill->Rect().anchorMin != aMin || fill->Rect().anchorMax != aMax) fill->SetAnchors(aMin, aMax);
        }
    }
    if (Node* handle = handleRect.Get()) {
        Vec2 aMin{0, 0}, aMax{1, 1};
        const float at = Reversed() ? 1 - n : n;
        // Both anchors meet at the value, so along this axis the handle keeps its own size instead
        // of stretching.
        AxisPut(aMin, axis, at);
        AxisPut(aMax, axis, at);
        if (handle->Rect().anchorMin != aMin || handle->Rect().anchorMax != aMax) handle->SetAnchors(aMin, aMax);
    }
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    // Zero unless the handle is grabbed, so a press elsewhere centres the handle on the pointer.
    m_dragOffset = 0;
    Node* handle = handleRect.Get();
    Vec2 local;
    if (handle && handle->ActiveInHierarchy() && ScreenToLocal(*handle, e.position, local)) {
        const Vec2 min = handle->RectMin(), size = handle->RectSize();
        if (local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y) {
            // Grabbing the handle: keep it where it was grabbed instead of jumping.
            m_dragOffset = AxisGet(local, Axis()) - AxisGet(min + size * 0.5f, Axis());
            return;
        }
    }
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::UpdateDrag(const PointerEventData& e) {
    // The area the value spans: the fill's or the handle's parent.
    Node* area = nullptr;
    // The fill's parent wins when both exist; the handle's is used when there is no fill or it has
    // no parent.
    if (Node* fill = fillRect.Get(); fill && fill->Parent()) area = fill->Parent();
    if (!area) {
        if (Node* handle = handleRect.Get(); handle && handle->Parent()) area = handle->Parent();
    }
    if (!area) return;
    Vec2 local;
    if (!ScreenToLocal(*area, e.position, local)) return;
    const int axis = Axis();
    const float length = AxisGet(area->RectSize(), axis);
    if (length <= 0) return;
    // With the area starting at -50 and 100 long, a pointer at 10 and an offset of 5 give (10 - 5
    // + 50) / 100 = 0.55. Results outside 0..1 are clamped by SetNormalizedValue.
    float n = (AxisGet(local, axis) - m_dragOffset - AxisGet(area->RectMin(), axis)) / length;
    if (Reversed()) n = 1 - n;
    SetNormalizedValue(n);
}

} // namespace zp

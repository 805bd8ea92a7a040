/*
 * Shows a value as a handle on a track and turns presses and drags back into that value.
 * UpdateVisuals maps value and size to the handle's anchors, and DragTo is its inverse, working
 * from the pointer's place in the handle's parent. Both setters redraw at once; OnPointerDown
 * stores the grab offset that later drags subtract.
 */
#include "platform/ui/Scrollbar.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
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

float Scrollbar::Value() const {
    float v = m_value;
    // The stored value stays unrounded and is stepped on reading. With 5 steps, 0.3 becomes
    // round(1.2) / 4 = 0.25.
    if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float value, bool notify) {
    if (!std::isfinite(value)) return;
    const float before = Value();
    m_value = std::clamp(value, 0.0f, 1.0f);
    UpdateVisuals();
    // Compares stepped values, so movement within one step raises no event.
    if (notify && Value() != before) onValueChanged.Invoke(Value());
}

void Scrollbar::SetSize(float size) {
    if (!std::isfinite(size)) return;
    m_size = std::clamp(size, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    Node* handle = handleRect.Get();
    if (!handle) return;
    const int axis = Axis();
    Vec2 aMin{0, 0}, aMax{1, 1};
    // The value spans the track left over by the handle: at value 0.5 and size 0.2 the handle
    // covers 0.4 to 0.6.
    const float start = Value() * (1 - m_size);
    if (Reversed()) {
        AxisPut(aMin, axis, 1 - start - m_size);
        AxisPut(aMax, axis, 1 - start);
    } else {
        AxisPut(aMin, axis, start);
        AxisPut(aMax, axis, start + m_size);
    }
    if (handle->Rect().anchorMin != aMin || handle->Rect().anchorMax != aMax) handle->SetAnchors(aMin, aMax);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::Left || !IsInteractable()) return;
    m_grabOffset = 0;
    Node* handle = handleRect.Get();
    Vec2 local;
    if (handle && ScreenToLocal(*handle, e.position, local)) {
        const Vec2 min = handle->RectMin(), size = handle->RectSize();
        if (local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y) {
            // Remembers where the handle was held, so that dragging doesn't snap its centre to the
            // pointer.
            m_grabOffset = AxisGet(local, Axis()) - AxisGet(min + size * 0.5f, Axis());
            return;
        }
    }
    DragTo(e);  // a press on the track moves the handle there
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Left || !IsInteractable()) return;
    DragTo(e);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::DragTo(const PointerEventData& e) {
    Node* handle = handleRect.Get();
    Node* track = handle ? handle->Parent() : nullptr;
    if (!track) return;
    Vec2 local;
    if (!ScreenToLocal(*track, e.position, local)) return;
    const int axis = Axis();
    const float length = AxisGet(track->RectSize(), axis);
    const float travel = length * (1 - m_size);
    // A handle that fills the track has nowhere to go, and the division below needs a positive
    // travel.
    if (travel <= 0) return;
    // Start of the handle, from the pointer as its centre. On a track of 100 with size 0.2, a
    // pointer at 50 gives 40, and 40 / 80 = 0.5.
    const float handleStart = AxisGet(local, axis) - m_grabOffset - AxisGet(track->RectMin(), axis) - length * m_size * 0.5f;
    float v = handleStart / travel;
    if (Reversed()) v = 1 - v;
    SetValue(v);
}

} // namespace zp

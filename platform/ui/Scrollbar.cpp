#include "platform/ui/Scrollbar.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace zp {
namespace {

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Put(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

bool LocalPoint(const Node& node, Vec2 screen, Vec2& out) {
    UiSystem* ui = node.GetRuntime().GetSystem<UiSystem>();
    if (!ui) return false;
    Affine inverse;
    if (!node.WorldMatrix().Inverse(inverse)) return false;
    out = inverse.TransformPoint(Vec3(ui->ScreenToCanvas(screen), 0)).XY();
    return true;
}

} // namespace

float Scrollbar::Value() const {
    float v = m_value;
    if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float value, bool notify) {
    if (!std::isfinite(value)) return;
    const float before = Value();
    m_value = std::clamp(value, 0.0f, 1.0f);
    UpdateVisuals();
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
    const float start = Value() * (1 - m_size);
    if (Reversed()) {
        Put(aMin, axis, 1 - start - m_size);
        Put(aMax, axis, 1 - start);
    } else {
        Put(aMin, axis, start);
        Put(aMax, axis, start + m_size);
    }
    if (handle->Rect().anchorMin != aMin || handle->Rect().anchorMax != aMax) handle->SetAnchors(aMin, aMax);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::Left || !IsInteractable()) return;
    m_grabOffset = 0;
    Node* handle = handleRect.Get();
    Vec2 local;
    if (handle && LocalPoint(*handle, e.position, local)) {
        const Vec2 min = handle->RectMin(), size = handle->RectSize();
        if (local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y) {
            m_grabOffset = Get(local, Axis()) - Get(min + size * 0.5f, Axis());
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
    if (!LocalPoint(*track, e.position, local)) return;
    const int axis = Axis();
    const float length = Get(track->RectSize(), axis);
    const float travel = length * (1 - m_size);
    if (travel <= 0) return;
    const float handleStart = Get(local, axis) - m_grabOffset - Get(track->RectMin(), axis) - length * m_size * 0.5f;
    float v = handleStart / travel;
    if (Reversed()) v = 1 - v;
    SetValue(v);
}

} // namespace zp

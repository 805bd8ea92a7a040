/*
 * Moves a content node inside a viewport in response to drags, the wheel, inertia and linked
 * scrollbars. UpdateBounds measures both rectangles in the view node's local space,
 * CalculateOffset turns them into the correction that closes a gap at an edge, and the result goes
 * back into the content's anchored position. The drag handlers place the content directly while
 * the button is held; LateUpdate runs the spring and the glide, tracks the velocity and reports
 * changes. Code that reads m_view or m_content needs UpdateBounds first, because they are a
 * snapshot from the last call.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace zp {
namespace {

float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Turns the distance pulled past an edge into a smaller one that keeps its sign and approaches
// viewSize without reaching it. With a view of 100, a pull of 100 gives (1 - 1 / 1.55) * 100,
// about 35.5.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`, as game engines commonly do it.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // A rational approximation of e^-x. It stays between 0 and 1 for any positive step, so a long
    // frame can't make the spring blow up.
    const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True when the step reached or passed the target from the side it started on. Landing exactly
    // there with zero velocity prevents oscillation around the edge.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0;
    }
    return output;
}

} // namespace

Node* ScrollRect::ViewNode() const {
    Node* v = viewport.Get();
    return v ? v : GetNode();
}

// Gives the cursor in the same space as m_view and m_content. On false, for want of a UiSystem or
// an invertible matrix, out is left unwritten.
bool ScrollRect::LocalCursor(Vec2 screen, Vec2& out) const {
    UiSystem* ui = GetRuntime().GetSystem<UiSystem>();
    if (!ui) return false;
    Affine inverse;
    if (!ViewNode()->WorldMatrix().Inverse(inverse)) return false;
    out = inverse.TransformPoint(Vec3(ui->ScreenToCanvas(screen), 0)).XY();
    return true;
}

void ScrollRect::UpdateBounds() {
    Node* view = ViewNode();
    m_view.min = view->RectMin();
    m_view.max = m_view.min + view->RectSize();
    Node* c = content.Get();
    if (!c) {
        // Content equal to the view yields a zero offset and a normalized position of 0, so
        // callers need no special case.
        m_content = m_view;
        return;
    }
    Affine inverse;
    if (!view->WorldMatrix().Inverse(inverse)) {
        m_content = m_view;
        return;
    }
    const Affine toView = inverse * c->WorldMatrix();
    const Vec2 min = c->RectMin(), size = c->RectSize();
    // All four corners are transformed because the content may be rotated against the view; two
    // would not give its enclosing box.
    const Vec2 corners[4] = {min, {min.x + size.x, min.y}, min + size, {min.x, min.y + size.y}};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vec2& corner : corners) {
        const Vec2 p = toView.TransformPoint(Vec3(corner, 0)).XY();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Content smaller than the view counts as view-sized, around its pivot.
    const Vec2 pivot = c->Rect().pivot;
    // Padding keeps the divisions and edge tests meaningful for short content. Content 60 high in
    // a view of 100 with pivot y 1 gets all 40 units added below, so its top edge stays the one
    // that is aligned.
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = At(m_view.Size(), axis) - (At(hi, axis) - At(lo, axis));
        if (excess > 0) {
            At(lo, axis) -= excess * At(pivot, axis);
            At(hi, axis) += excess * (1 - At(pivot, axis));
        }
    }
    m_content = {lo, hi};
}

// Delta is a move not yet applied; the result is what must be added to it to close the gap. With
// the view at 0..100 and the content at 0..300, a delta of 20 leaves a gap of 20 on the left and
// returns -20. An axis that is switched off gets no correction.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vec2 min = m_content.min + delta, max = m_content.max + delta;
    if (horizontal) {
        if (min.x > m_view.min.x) {
            offset.x = m_view.min.x - min.x;
        } else if (max.x < m_view.max.x) {
            offset.x = m_view.max.x - max.x;
        }
    }
    if (vertical) {
        if (max.y < m_view.max.y) {
            offset.y = m_view.max.y - max.y;
        } else if (min.y > m_view.min.y) {
            offset.y = m_view.min.y - min.y;
        }
    }
    return offset;
}

// Writes just the enabled axes and refreshes the bounds after a real change, so that later offsets
// are measured from the new position.
void ScrollRect::SetContentPosition(Vec2 position) {
    Node* c = content.Get();
    if (!c) return;
    Vec2 p = c->AnchoredPosition();
    if (horizontal) p.x = position.x;
    if (vertical) p.y = position.y;
    if (p != c->AnchoredPosition()) {
        c->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    // A press stops a glide at once, even if no drag follows.
    m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Left || !IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    if (!LocalCursor(e.position, m_pointerStart)) return;
    m_contentStart = content->AnchoredPosition();
    // Set last, so OnDrag can't run with start points left over from an earlier drag.
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!m_dragging || e.button != PointerEventData::Left || !IsActiveAndEnabled() || !content) return;
    Vec2 cursor;
    if (!LocalCursor(e.position, cursor)) return;
    UpdateBounds();
    // Computed from the start of the drag, not summed from frame to frame, so pointer travel
    // beyond an edge is undone exactly when the pointer comes back.
    Vec2 position = m_contentStart + (cursor - m_pointerStart);
    // The bounds belong to the current anchored position, so the wanted position has to be passed
    // as a difference from it.
    const Vec2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    // Adding the offset put the content on the edge; this gives back a damped part of the
    // overshoot. In a view of 100, a pull of 20 gives an offset of -20 and leaves the content
    // about 9.9 past the edge.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, m_view.Size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, m_view.Size().y);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    // The velocity is kept, since LateUpdate continues the movement from it.
    m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    // The wheel turned away from the user shows what lies above: the content moves down.
    // A horizontal-only view scrolls sideways instead.
    Vec2 delta{0, e.scrollDelta};
    if (!vertical && horizontal) delta = {-e.scrollDelta, 0};
    Vec2 position = content->AnchoredPosition() - delta * scrollSensitivity;
    // Elastic content may overshoot here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->AnchoredPosition());
    SetContentPosition(position);
    UpdateScrollbars();
}

void ScrollRect::LateUpdate() {
    // Scrollbars assigned after the view was enabled get linked here.
    if (m_linkedH != horizontalScrollbar || m_linkedV != verticalScrollbar) LinkScrollbars(true);
    Node* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float dt = GetRuntime().Time().unscaledDeltaTime;
    const Vec2 offset = CalculateOffset({});
    // During a drag the pointer owns the position, so neither spring nor inertia may move it.
    if (!m_dragging && (offset != Vec2{} || m_velocity != Vec2{}) && dt > 0) {
        Vec2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            // Each axis picks its own motion: one can spring back from an edge while the other
            // still glides.
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(m_velocity, axis);
                At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed,
                                                elasticity, dt);
                // Speeds under one unit per second become zero, so the movement ends instead of
                // fading forever.
                if (std::fabs(speed) < 1) speed = 0;
                At(m_velocity, axis) = speed;
            } else if (inertia) {
                // The power makes the decay independent of the frame rate: at a rate of 0.135, a
                // speed of 1000 is 135 after one second, however many frames that took.
                At(m_velocity, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(m_velocity, axis)) < 1) At(m_velocity, axis) = 0;
                At(position, axis) += At(m_velocity, axis) * dt;
            } else {
                At(m_velocity, axis) = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Corrected before the write, so the content isn't placed outside the edge first.
            position += CalculateOffset(position - c->AnchoredPosition());
        }
        SetContentPosition(position);
    }
    if (m_dragging && inertia && dt > 0 && m_hasPrev) {
        const Vec2 newVelocity = (c->AnchoredPosition() - m_prevPosition) / dt;
        // Blends towards the newest speed so that one uneven frame doesn't decide the release
        // velocity. At 60 frames per second k is about 0.17; from 0.1 seconds per frame on, the
        // new speed replaces the old one.
        const float k = std::min(1.0f, dt * 10);
        m_velocity = m_velocity + (newVelocity - m_velocity) * k;
    }
    if (!horizontal) m_velocity.x = 0;
    if (!vertical) m_velocity.y = 0;
    // Recorded after this frame's movement and after the velocity was taken from the old value;
    // earlier, the difference would be lost.
    m_prevPosition = c->AnchoredPosition();
    m_hasPrev = true;
    UpdateScrollbars();
    const Vec2 normalized{NormalizedPosition(0), NormalizedPosition(1)};
    if (normalized != m_lastNormalized) {
        // The initial {-1, -1} marks that nothing was recorded yet, so the first position is
        // stored without an event.
        const bool first = m_lastNormalized == Vec2{-1, -1};
        m_lastNormalized = normalized;
        if (!first) onValueChanged.Invoke(normalized);
    }
}

// The share of the hidden length that lies before the view. With the view at 0..100 and the
// content at -50..250 this is 50 / 200 = 0.25. It isn't clamped: overshoot reads below 0 or above
// 1.
float ScrollRect::NormalizedPosition(int axis) {
    UpdateBounds();
    const float contentSize = At(m_content.Size(), axis), viewSize = At(m_view.Size(), axis);
    // Nothing is hidden, so the division below would be by about zero; the answer is one end or
    // the other.
    if (contentSize <= viewSize + 0.001f) return At(m_view.min, axis) > At(m_content.min, axis) ? 1.0f : 0.0f;
    return (At(m_view.min, axis) - At(m_content.min, axis)) / (contentSize - viewSize);
}

// The inverse of NormalizedPosition: with 200 hidden, 0.25 places the content's min 50 before the
// view's. It ignores the horizontal and vertical switches. Shifts of 0.01 or less leave both
// position and velocity alone.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    Node* c = content.Get();
    if (!c || !std::isfinite(value)) return;
    UpdateBounds();
    const float hidden = At(m_content.Size(), axis) - At(m_view.Size(), axis);
    const float targetMin = At(m_view.min, axis) - value * hidden;
    const float shift = targetMin - At(m_content.min, axis);
    if (std::fabs(shift) > 0.01f) {
        Vec2 p = c->AnchoredPosition();
        At(p, axis) += shift;
        c->SetAnchoredPosition(p);
        At(m_velocity, axis) = 0;
        UpdateBounds();
    }
}

float ScrollRect::VerticalNormalizedPosition() { return NormalizedPosition(1); }
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition(value, 1);
    UpdateScrollbars();
}
float ScrollRect::HorizontalNormalizedPosition() { return NormalizedPosition(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition(value, 0);
    UpdateScrollbars();
}

void ScrollRect::UpdateScrollbars() {
    if (!content) return;
    UpdateBounds();
    auto update = [&](Scrollbar* bar, int axis) {
        if (!bar) return;
        const float contentSize = At(m_content.Size(), axis);
        bar->SetSize(contentSize > 0 ? std::clamp(At(m_view.Size(), axis) / contentSize, 0.0f, 1.0f) : 1.0f);
        // Notifying would call the listener from LinkScrollbars, which would write the bar's
        // clamped or stepped value back into the content and cut off overshoot and inertia.
        bar->SetValueWithoutNotify(NormalizedPosition(axis));
    };
    update(horizontalScrollbar.Get(), 0);
    update(verticalScrollbar.Get(), 1);
}

void ScrollRect::LinkScrollbars(bool link) {
    // The old listeners are removed through the linked bars, not the public fields, which may
    // already name other bars.
    if (Scrollbar* h = m_linkedH.Get()) h->onValueChanged.RemoveListener(m_hListener);
    if (Scrollbar* v = m_linkedV.Get()) v->onValueChanged.RemoveListener(m_vListener);
    m_linkedH.Reset();
    m_linkedV.Reset();
    if (!link) return;
    // The listeners capture a Ref and resolve it on each call, so they do nothing once it yields
    // null.
    Ref<ScrollRect> self(this);
    if (Scrollbar* h = horizontalScrollbar.Get()) {
        m_linkedH = h;
        m_hListener = h->onValueChanged.AddListener([self](float v) {
            if (ScrollRect* s = self.Get()) s->SetNormalizedPosition(v, 0);
        });
    }
    if (Scrollbar* v = verticalScrollbar.Get()) {
        m_linkedV = v;
        m_vListener = v->onValueChanged.AddListener([self](float value) {
            if (ScrollRect* s = self.Get()) s->SetNormalizedPosition(value, 1);
        });
    }
}

void ScrollRect::OnEnable() {
    LinkScrollbars(true);
    // The content may have moved while this was disabled; that jump must not count as drag speed.
    m_hasPrev = false;
    UpdateScrollbars();
}

void ScrollRect::OnDisable() {
    LinkScrollbars(false);
    m_dragging = false;
    m_velocity = {};
}

} // namespace zp

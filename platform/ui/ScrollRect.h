// A scroll view: dragging moves the content inside the viewport, with elastic or clamped
// edges and inertia after release; linked scrollbars follow the position and move it.
// The content follows the pointer from where the drag began (once past the drag
// threshold), so it does not jump. Runs on unscaled time. Derived lists override the drag
// handlers, call these first and then do their own work (snapping to rows).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/EventData.h"
#include "platform/ui/UiEvent.h"

namespace zp {

class Node;
class Scrollbar;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<Node> content;
    Ref<Node> viewport;  // the own node when not set
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;         // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept per second
    float scrollSensitivity = 1;      // canvas units per wheel step
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    // The normalized position after it changed.
    UiEvent<Vec2> onValueChanged;

    Vec2 Velocity() const { return m_velocity; }
    void SetVelocity(Vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool IsDragging() const { return m_dragging; }

    // 0 at the bottom (left), 1 at the top (right), like the scrollbars.
    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

protected:
    Node* ViewNode() const;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 Size() const { return max - min; }
    };
    void UpdateBounds();
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 position);
    float NormalizedPosition(int axis);
    void SetNormalizedPosition(float value, int axis);
    void UpdateScrollbars();
    void LinkScrollbars(bool link);
    bool LocalCursor(Vec2 screen, Vec2& out) const;

    Bounds m_view, m_content;
    Vec2 m_velocity;
    bool m_dragging = false;
    Vec2 m_pointerStart;
    Vec2 m_contentStart;
    Vec2 m_prevPosition;
    bool m_hasPrev = false;
    Vec2 m_lastNormalized{-1, -1};
    Ref<Scrollbar> m_linkedH, m_linkedV;
    int m_hListener = 0, m_vListener = 0;
};

} // namespace zp

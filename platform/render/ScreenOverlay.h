// Something the render system draws in screen pixels above everything the game draws: the
// ad SDK's own views, which belong to no canvas. An overlay may take the pointer: all of it
// while it covers the screen, or the presses that land inside its own rectangles.
//
// Overlay pixels have their origin at the top-left corner of the target, y down (the way a
// phone lays out views). Every call comes on the frame loop.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/PointerInput.h"

namespace zp {

class OverlayPainter;

class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;

    // Twice a frame: at the start of the input stage, before the pointer is routed, and in
    // the render stage before Advance. The target's size in pixels comes with it.
    virtual void Sync(int screenWidth, int screenHeight) {
        (void)screenWidth;
        (void)screenHeight;
    }
    // Once a frame in the render stage, whether or not the frame is drawn; `seconds` is the
    // frame's unscaled length (exactly 1/60 under fixed steps).
    virtual void Advance(float seconds) { (void)seconds; }
    // Draws the overlay as it stands now; called only for frames that are drawn.
    virtual void Paint(OverlayPainter& painter) = 0;

    // While true the overlay takes every pointer event, typed text and key: the game sees
    // nothing at all, not even the raw pointer state.
    virtual bool CapturesInput() const { return false; }
    // Whether a press at this point belongs to the overlay (the rest of that press follows it).
    virtual bool Contains(Vec2 point) const {
        (void)point;
        return false;
    }
    // A pointer event the overlay took; the position is in overlay pixels.
    virtual void OnPointer(const PointerEvent& event) { (void)event; }
    // A key pressed while the overlay captured the input.
    virtual void OnKey(Key key) { (void)key; }
    // The overlay was taken off the render system, or the render system is going away:
    // nothing more is drawn or routed to it.
    virtual void OnDetached() {}
};

} // namespace zp

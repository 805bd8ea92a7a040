// Turns the window's SDL events into pointer input: the mouse is the touch pointer, text
// input becomes typed text and editing keys become key presses. Screen coordinates are
// drawable pixels with the origin at the bottom-left corner, y up.
#pragma once

#include "platform/ui/PointerInput.h"

union SDL_Event;

namespace zp {

struct WindowMetrics {
    int windowWidth = 0;  // window coordinates, as SDL reports mouse positions
    int windowHeight = 0;
    int drawableWidth = 0;  // pixels, larger than the window on high-density screens
    int drawableHeight = 0;
};

// The screen point at the centre of a window coordinate's pixel.
Vec2 WindowToScreen(float x, float y, const WindowMetrics& metrics);

// Feeds one event to the pointer; false when the event is not pointer or keyboard input.
bool TranslateInputEvent(const SDL_Event& event, const WindowMetrics& metrics, PointerInput& pointer);

} // namespace zp

/*
 * Converts SDL mouse, wheel, text and key events into calls on a PointerInput. TranslateInputEvent
 * picks the case, maps mouse positions through WindowToScreen and looks buttons and keys up in the
 * two small tables. Its result tells the caller whether the pointer was fed, so an unmapped button
 * or key gives false.
 */
#include "platform/render/WindowInput.h"

#include <SDL.h>

namespace zp {
namespace {

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

Key KeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_AC_BACK: return Key::Back;
    case SDLK_F12: return Key::F12;
    default: return Key::None;
    }
}

} // namespace

Vec2 WindowToScreen(float x, float y, const WindowMetrics& m) {
    // The scale is drawable pixels per window unit: 1600 drawable over 800 window gives 2. A zero
    // or negative window size falls back to 1 instead of dividing by zero.
    const float sx = m.windowWidth > 0 ? static_cast<float>(m.drawableWidth) / static_cast<float>(m.windowWidth) : 1.0f;
    const float sy = m.windowHeight > 0 ? static_cast<float>(m.drawableHeight) / static_cast<float>(m.windowHeight) : 1.0f;
    // Half a unit moves to the pixel's centre before scaling, and y is flipped: at scale 2 and a
    // drawable height of 1200, (10, 0) becomes (21, 1199).
    return {(x + 0.5f) * sx, static_cast<float>(m.drawableHeight) - (y + 0.5f) * sy};
}

bool TranslateInputEvent(const SDL_Event& event, const WindowMetrics& metrics, PointerInput& pointer) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        pointer.Move(WindowToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), metrics));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = ButtonIndex(event.button.button);
        if (button < 0) return false;
        const Vec2 at = WindowToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y), metrics);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            pointer.Down(at, button);
        } else {
            pointer.Up(at, button);
        }
        return true;
    }
    case SDL_MOUSEWHEEL: {
        float amount = event.wheel.preciseY;
        // A flipped wheel reports the opposite sign; negating it gives the same scroll for the
        // same turn under either setting.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
        if (amount == 0) return false;
        PointerEvent e;
        e.type = PointerEvent::Type::Scroll;
        e.position = WindowToScreen(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY), metrics);
        e.scroll = amount;
        pointer.Push(e);
        return true;
    }
    case SDL_TEXTINPUT:
        if (event.text.text[0] == '\0') return false;
        pointer.TypeText(event.text.text);
        return true;
    case SDL_KEYDOWN: {
        const Key key = KeyOf(event.key.keysym.sym);
        // Letters and digits are not in the table: what they type arrives as SDL_TEXTINPUT, so it
        // is not counted twice.
        if (key == Key::None) return false;
        pointer.PressKey(key);
        return true;
    }
    default:
        return false;
    }
}

} // namespace zp

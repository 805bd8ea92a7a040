/*
 * Folds arriving pointer events into per-button state; the frame start clears events, presses,
 * releases, text and keys, while held buttons and position carry over.
 */
#include "platform/ui/PointerInput.h"

namespace zp {

void PointerInput::BeginFrame() {
    m_events.clear();
    for (int i = 0; i < 3; ++i) {
        m_pressed[i] = false;
        m_released[i] = false;
    }
    m_text.clear();
    m_keys.clear();
}

void PointerInput::Push(const PointerEvent& event) {
    m_events.push_back(event);
    // A scroll leaves the pointer where the last other event put it.
    if (event.type != PointerEvent::Type::Scroll) m_position = event.position;
    if (event.button < 0 || event.button > 2) return;
    if (event.type == PointerEvent::Type::Down) {
        m_held[event.button] = true;
        m_pressed[event.button] = true;
    } else if (event.type == PointerEvent::Type::Up) {
        m_held[event.button] = false;
        m_released[event.button] = true;
    }
}

} // namespace zp

// Raw state of the primary pointer (mouse or touch) and keyboard text, fed once per frame
// by the window or by a script, read by the event system and by game code that polls it.
// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
#pragma once

#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace zp {

struct PointerEvent {
    enum class Type { Move, Down, Up, Scroll };
    Type type = Type::Move;
    Vec2 position;   // screen pixels
    int button = 0;  // 0 left, 1 right, 2 middle
    float scroll = 0;
};

// F12 is the game's developer key (it shows and hides the on-screen console).
enum class Key { None, Backspace, Delete, Enter, Escape, Left, Right, Home, End, Back, F12 };

class PointerInput {
public:
    // Called by the frame loop's input stage before new events arrive.
    void BeginFrame();
    // Event sources: the window, a script, a test.
    void Push(const PointerEvent& event);
    void Move(Vec2 position) { Push({PointerEvent::Type::Move, position, 0, 0}); }
    void Down(Vec2 position, int button = 0) { Push({PointerEvent::Type::Down, position, button, 0}); }
    void Up(Vec2 position, int button = 0) { Push({PointerEvent::Type::Up, position, button, 0}); }
    void TypeText(const std::string& utf8) { m_text += utf8; }
    void PressKey(Key key) { m_keys.push_back(key); }

    // Events of the current frame, in arrival order.
    const std::vector<PointerEvent>& Events() const { return m_events; }
    // Raw state after this frame's events.
    bool Held(int button = 0) const { return button >= 0 && button < 3 && m_held[button]; }
    bool PressedThisFrame(int button = 0) const { return button >= 0 && button < 3 && m_pressed[button]; }
    bool ReleasedThisFrame(int button = 0) const { return button >= 0 && button < 3 && m_released[button]; }
    Vec2 Position() const { return m_position; }
    const std::string& Text() const { return m_text; }
    const std::vector<Key>& Keys() const { return m_keys; }

private:
    std::vector<PointerEvent> m_events;
    bool m_held[3] = {false, false, false};
    bool m_pressed[3] = {false, false, false};
    bool m_released[3] = {false, false, false};
    Vec2 m_position;
    std::string m_text;
    std::vector<Key> m_keys;
};

} // namespace zp

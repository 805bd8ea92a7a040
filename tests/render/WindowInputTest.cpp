/*
 * Hand-built SDL events go through TranslateInputEvent, and the outcome is read back from a
 * PointerInput, so no window is needed. The return value says whether an event was used, and it is
 * checked together with what the pointer recorded. The first test takes a fresh pointer for each
 * case; the other two keep one pointer throughout, so their expected counts and back() lookups
 * depend on the order of the calls.
 */
#include "platform/render/WindowInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace zp {
namespace {

// SDL_Event is a union, so only the member that belongs to the type is filled; writing both would
// overwrite one with the other. For motion events the button argument is ignored.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
    }
    return e;
}

// A 540 x 960 window on a screen of twice the pixel density.
constexpr WindowMetrics kHighDensity{540, 960, 1080, 1920};
constexpr WindowMetrics kPlain{540, 960, 540, 960};

TEST(WindowInput, MousePositionsBecomeScreenPixelsFromTheBottomLeft) {
    struct Case {
        WindowMetrics metrics;
        int x, y;
        Vec2 expected;
    };
    // The expected point is the middle of the window pixel, scaled by the density and flipped. On
    // the dense screen 270, 480 gives x = 270.5 * 2 = 541 and y = 1920 - 480.5 * 2 = 959.
    const Case cases[] = {
        {kPlain, 0, 0, {0.5f, 959.5f}},        // top-left pixel of the window
        {kPlain, 539, 959, {539.5f, 0.5f}},    // bottom-right
        {kPlain, 270, 480, {270.5f, 479.5f}},
        {kHighDensity, 0, 0, {1, 1919}},
        {kHighDensity, 270, 480, {541, 959}},
    };
    for (const Case& c : cases) {
        PointerInput pointer;
        ASSERT_TRUE(TranslateInputEvent(Mouse(SDL_MOUSEMOTION, c.x, c.y), c.metrics, pointer));
        EXPECT_EQ(pointer.Position(), c.expected) << c.x << "," << c.y;
    }
}

TEST(WindowInput, ButtonsMapToPointerButtonsAndOthersAreIgnored) {
    PointerInput pointer;
    pointer.BeginFrame();
    EXPECT_TRUE(TranslateInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT), kPlain, pointer));
    EXPECT_TRUE(TranslateInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), kPlain, pointer));
    EXPECT_TRUE(TranslateInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_MIDDLE), kPlain, pointer));
    EXPECT_FALSE(TranslateInputEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_X1), kPlain, pointer));
    EXPECT_TRUE(pointer.Held(0));
    EXPECT_TRUE(pointer.Held(1));
    EXPECT_TRUE(pointer.Held(2));
    // The refused fourth button left no event behind. The size is asserted, not just expected,
    // because the next lines index up to 2.
    ASSERT_EQ(pointer.Events().size(), 3u);
    EXPECT_EQ(pointer.Events()[1].button, 1);
    EXPECT_EQ(pointer.Events()[2].button, 2);

    EXPECT_TRUE(TranslateInputEvent(Mouse(SDL_MOUSEBUTTONUP, 20, 30, SDL_BUTTON_LEFT), kPlain, pointer));
    EXPECT_FALSE(pointer.Held(0));
    EXPECT_TRUE(pointer.ReleasedThisFrame(0));
    // The release carries its own position, not that of the press: 20 + 0.5 and 960 - 30.5.
    EXPECT_EQ(pointer.Events().back().position, (Vec2{20.5f, 929.5f}));
}

TEST(WindowInput, WheelTextAndKeys) {
    PointerInput pointer;
    pointer.BeginFrame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.mouseX = 100;
    wheel.wheel.mouseY = 200;
    ASSERT_TRUE(TranslateInputEvent(wheel, kPlain, pointer));
    // A flipped wheel reports the opposite sign, so the same 1.5 has to arrive as -1.5.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_TRUE(TranslateInputEvent(wheel, kPlain, pointer));
    wheel.wheel.preciseY = 0;  // sideways only: nothing for a vertical scroller
    EXPECT_FALSE(TranslateInputEvent(wheel, kPlain, pointer));
    ASSERT_EQ(pointer.Events().size(), 2u);
    EXPECT_EQ(pointer.Events()[0].type, PointerEvent::Type::Scroll);
    EXPECT_FLOAT_EQ(pointer.Events()[0].scroll, 1.5f);
    EXPECT_FLOAT_EQ(pointer.Events()[1].scroll, -1.5f);
    // The position comes from the wheel event's own mouse fields: 100 + 0.5 and 960 - 200.5.
    EXPECT_EQ(pointer.Events()[0].position, (Vec2{100.5f, 759.5f}));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xE6\x8F\x90\xE7\x8E\xB0");  // 提现
    EXPECT_TRUE(TranslateInputEvent(text, kPlain, pointer));
    std::strcpy(text.text.text, "a");
    EXPECT_TRUE(TranslateInputEvent(text, kPlain, pointer));
    // The literal is split before the last letter because "a" is a hex digit and would otherwise
    // be read as part of the \xB0 escape. Both text events are joined in order of arrival.
    EXPECT_EQ(pointer.Text(), "\xE6\x8F\x90\xE7\x8E\xB0" "a");

    struct KeyCase {
        SDL_Keycode sdl;
        Key key;
    };
    const KeyCase keys[] = {{SDLK_BACKSPACE, Key::Backspace}, {SDLK_DELETE, Key::Delete}, {SDLK_RETURN, Key::Enter},
                            {SDLK_KP_ENTER, Key::Enter},      {SDLK_ESCAPE, Key::Escape}, {SDLK_LEFT, Key::Left},
                            {SDLK_RIGHT, Key::Right},         {SDLK_HOME, Key::Home},     {SDLK_END, Key::End},
                            {SDLK_AC_BACK, Key::Back}};
    for (const KeyCase& k : keys) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k.sdl;
        EXPECT_TRUE(TranslateInputEvent(e, kPlain, pointer));
        EXPECT_EQ(pointer.Keys().back(), k.key);
    }
    SDL_Event letter{};
    letter.type = SDL_KEYDOWN;
    letter.key.keysym.sym = SDLK_a;  // letters arrive as text input
    EXPECT_FALSE(TranslateInputEvent(letter, kPlain, pointer));
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_FALSE(TranslateInputEvent(up, kPlain, pointer));
    // Neither the letter nor the key release added an entry.
    EXPECT_EQ(pointer.Keys().size(), std::size(keys));
}

} // namespace
} // namespace zp

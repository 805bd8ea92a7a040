// Splits each frame's pointer input between the screen overlays and the game. While an
// overlay captures the input, every event, typed text and key is the overlay's and the game's
// pointer stays exactly as it was (no events, same held buttons, same position). Otherwise a
// press inside an overlay's rectangle is the overlay's, and the rest of that press (moves
// while held, the release) follows it; everything else is the game's.
//
// It is an input source that keeps itself the last one polled, so it sees what every other
// source (the window, a script, a test) pushed this frame and rewrites the game's view of it.
// A source added after it is polled after it once, in the frame it is added; from the next
// frame on the router is behind it again.
#pragma once

#include "platform/ui/InputSource.h"
#include "platform/ui/PointerInput.h"

#include <memory>
#include <vector>

namespace zp {

class ScreenOverlay;
class UiSystem;

class OverlayInputRouter : public InputSource {
public:
    using OverlayList = std::vector<std::shared_ptr<ScreenOverlay>>;

    // The list (topmost last) belongs to the caller and must outlive the router.
    OverlayInputRouter(UiSystem& ui, const OverlayList& overlays);

    void Poll(PointerInput& pointer, Runtime& runtime) override;

private:
    static constexpr int kButtons = 3;
    // Who a press of a button belongs to, from its press to its release.
    enum class Owner { None, Game, Overlay };

    std::shared_ptr<ScreenOverlay> Capturing() const;
    std::shared_ptr<ScreenOverlay> TopmostAt(Vec2 point) const;
    // Still on the render system (an overlay taken off gets nothing more).
    std::shared_ptr<ScreenOverlay> Attached(const std::weak_ptr<ScreenOverlay>& overlay) const;
    // Releases the game still believes held although the rest of the press went elsewhere
    // (to an overlay that came up meanwhile) are given to the game as soon as nothing
    // captures the input, before anything else and where the game last saw the pointer (the
    // way a phone cancels a touch that another view took); true when there were any.
    bool SettleGame(std::vector<PointerEvent>& gameEvents, Vec2 at);

    UiSystem& m_ui;
    const OverlayList& m_overlays;
    Owner m_owner[kButtons] = {Owner::None, Owner::None, Owner::None};
    std::weak_ptr<ScreenOverlay> m_ownerOverlay[kButtons];
    // The pointer as the game has seen it so far (it differs from the real one while an
    // overlay holds or held the pointer).
    bool m_gameHeld[kButtons] = {false, false, false};
    Vec2 m_gamePosition;
};

} // namespace zp

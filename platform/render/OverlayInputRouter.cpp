/*
 * Decides for each pointer event of the frame whether an overlay or the game gets it, then
 * rewrites the pointer so that the game finds only its own share. A press fixes the owner of its
 * button, and later moves and the release are routed by that owner unless an overlay captures the
 * input. Beside the real pointer it tracks the buttons and position the game has been shown, which
 * lets it rewind the pointer and replay the game's events. Overlays are called during the sorting
 * and may change the overlay list, so the live list is searched anew for each event.
 */
#include "platform/render/OverlayInputRouter.h"

#include "platform/render/ScreenOverlay.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <string>

namespace zp {

OverlayInputRouter::OverlayInputRouter(UiSystem& ui, const OverlayList& overlays) : m_ui(ui), m_overlays(overlays) {
    // Whatever the pointer holds now is what the game has seen so far.
    const PointerInput& pointer = ui.Pointer();
    // A button already down counts as the game's press, so its release will reach the game even
    // over an overlay that does not capture.
    for (int b = 0; b < kButtons; ++b) {
        m_gameHeld[b] = pointer.Held(b);
        if (m_gameHeld[b]) m_owner[b] = Owner::Game;
    }
    m_gamePosition = pointer.Position();
}

std::shared_ptr<ScreenOverlay> OverlayInputRouter::Capturing() const {
    // Backwards, because the topmost overlay is last in the list.
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        if ((*it)->CapturesInput()) return *it;
    }
    return nullptr;
}

std::shared_ptr<ScreenOverlay> OverlayInputRouter::TopmostAt(Vec2 point) const {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        if ((*it)->Contains(point)) return *it;
    }
    return nullptr;
}

std::shared_ptr<ScreenOverlay> OverlayInputRouter::Attached(const std::weak_ptr<ScreenOverlay>& overlay) const {
    std::shared_ptr<ScreenOverlay> o = overlay.lock();
    // A living overlay is not enough: someone else may still hold it after it left the list.
    if (!o || std::find(m_overlays.begin(), m_overlays.end(), o) == m_overlays.end()) return nullptr;
    return o;
}

bool OverlayInputRouter::SettleGame(std::vector<PointerEvent>& gameEvents, Vec2 at) {
    bool settled = false;
    for (int b = 0; b < kButtons; ++b) {
        // Example: the game saw button 0 go down, then a capturing overlay took the release. The
        // owner is now None but the game still holds the button, so it gets an Up here. A press
        // the game still owns is left alone.
        if (!m_gameHeld[b] || m_owner[b] == Owner::Game) continue;
        gameEvents.push_back({PointerEvent::Type::Up, at, b, 0});
        m_gameHeld[b] = false;
        settled = true;
    }
    return settled;
}

void OverlayInputRouter::Poll(PointerInput& pointer, Runtime& runtime) {
    (void)runtime;
    // Behind every source again for the next frame, whoever was added meanwhile.
    m_ui.RemoveInputSource(this);
    m_ui.AddInputSource(this);

    const int screenHeight = m_ui.ScreenHeight();
    // A copy: handlers may add or take off overlays while they run.
    const OverlayList overlays = m_overlays;
    for (const auto& o : overlays) o->Sync(m_ui.ScreenWidth(), screenHeight);

    const std::vector<PointerEvent> events = pointer.Events();
    // The loop below changes m_gameHeld as it goes; the rewind at the end needs the values from
    // before it.
    bool gameHeldBefore[kButtons];
    std::copy(std::begin(m_gameHeld), std::end(m_gameHeld), gameHeldBefore);
    const Vec2 gamePositionBefore = m_gamePosition;

    std::vector<PointerEvent> gameEvents;
    gameEvents.reserve(events.size());
    bool rewrite = false;
    for (const PointerEvent& e : events) {
        // Buttons outside the tracked range become -1, which keeps them out of the owner arrays.
        const int b = e.button >= 0 && e.button < kButtons ? e.button : -1;
        // Events count y from the bottom, overlays from the top: at height 800, y 700 becomes 100.
        const Vec2 at{e.position.x, static_cast<float>(screenHeight) - e.position.y};

        // Asked again for each event, since the handler of the one before may have raised or
        // closed a capturing overlay.
        std::shared_ptr<ScreenOverlay> target = Capturing();
        bool toGame = false;
        if (target) {
            if (b >= 0 && e.type == PointerEvent::Type::Down) {
                m_owner[b] = Owner::Overlay;
                m_ownerOverlay[b] = target;
            } else if (b >= 0 && e.type == PointerEvent::Type::Up) {
                m_owner[b] = Owner::None;
                m_ownerOverlay[b].reset();
            }
        } else {
            switch (e.type) {
            case PointerEvent::Type::Down:
                target = TopmostAt(at);
                if (b >= 0) {
                    m_owner[b] = target ? Owner::Overlay : Owner::Game;
                    m_ownerOverlay[b] = target;
                }
                toGame = !target;
                break;
            case PointerEvent::Type::Up:
                if (b >= 0 && m_owner[b] == Owner::Overlay) {
                    // The press was an overlay's; one taken off meanwhile gets nothing.
                    target = Attached(m_ownerOverlay[b]);
                } else {
                    toGame = true;
                }
                if (b >= 0) {
                    m_owner[b] = Owner::None;
                    m_ownerOverlay[b].reset();
                }
                break;
            case PointerEvent::Type::Move:
                // The lowest-numbered button with an attached owner decides who gets the move. If
                // no such overlay is left, the move is the game's.
                for (int k = 0; k < kButtons && !target; ++k) {
                    if (m_owner[k] == Owner::Overlay) target = Attached(m_ownerOverlay[k]);
                }
                toGame = !target;
                break;
            case PointerEvent::Type::Scroll:
                target = TopmostAt(at);
                toGame = !target;
                break;
            }
        }

        if (!toGame) {
            // Also needed when no overlay receives the event, as for the release of one taken off:
            // the game must still not see it.
            rewrite = true;
            if (target) {
                PointerEvent local = e;
                local.position = at;
                target->OnPointer(local);
            }
            continue;
        }
        if (SettleGame(gameEvents, m_gamePosition)) rewrite = true;
        gameEvents.push_back(e);
        if (b >= 0 && e.type == PointerEvent::Type::Down) m_gameHeld[b] = true;
        if (b >= 0 && e.type == PointerEvent::Type::Up) m_gameHeld[b] = false;
        if (e.type != PointerEvent::Type::Scroll) m_gamePosition = e.position;
    }

    // Keys go by the state after the pointer events, so an overlay raised by a click in this frame
    // already takes them.
    const std::shared_ptr<ScreenOverlay> capturing = Capturing();
    if (!capturing && SettleGame(gameEvents, m_gamePosition)) rewrite = true;
    const std::string text = pointer.Text();
    const std::vector<Key> keys = pointer.Keys();
    const bool keysToGame = !capturing;
    if (capturing && (!text.empty() || !keys.empty())) {
        rewrite = true;
        for (Key k : keys) capturing->OnKey(k);
    }
    if (!rewrite) return;

    // Put the pointer back to what the game saw before this frame, then replay only the
    // game's share. The pointer has no setters, so the state is restored with events that
    // the next BeginFrame wipes again (held buttons and the position survive it).
    pointer.BeginFrame();
    for (int b = 0; b < kButtons; ++b) {
        // Example: a press on an overlay left button 0 held, but the game had it up, so an Up is
        // pushed to undo it.
        if (pointer.Held(b) != gameHeldBefore[b]) {
            pointer.Push({gameHeldBefore[b] ? PointerEvent::Type::Down : PointerEvent::Type::Up, gamePositionBefore, b, 0});
        }
    }
    pointer.Move(gamePositionBefore);
    pointer.BeginFrame();
    // In their sorted order, so the held buttons and position build up again from the game's
    // events alone.
    for (const PointerEvent& e : gameEvents) pointer.Push(e);
    if (keysToGame) {
        if (!text.empty()) pointer.TypeText(text);
        for (Key k : keys) pointer.PressKey(k);
    }
}

} // namespace zp

// The --autoplay bot: it plays the board through the pointer, as a player would. Whenever a
// ball waits it drags it over the highest ball of the same value (a likely merge) or a
// random spot of the container, and releases it; now and then it taps a board button (the
// special balls, the removal tool, and then a ball); on a dialog it taps what that panel's
// entry of its table says (restart on the lose view, open most red packets with the video,
// continue or close elsewhere). It waits while a full-screen ad plays.
//
// What it taps is data: one entry per panel, one row per board button. A new panel the bot
// should use is a new entry of `PanelPlans()`; a panel without one is closed.
#pragma once

#include "shell/panels/PanelName.h"

#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/ui/InputSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

class PanelBase;

namespace zp {
class Node;
}

namespace zephyra {

// One button the bot may tap on a panel, and how likely it is to take it when it is there
// (in percent; 100 takes it without drawing from the random source), once the panel has been
// on the screen for `after` seconds (a player reads a page before tapping it).
struct PanelTap {
    std::string_view button;
    int chance = 100;
    float after = 0;
    // Tapped at most once while that panel is open (a request that must not repeat).
    bool once = false;
    // Taken only once the bot has tapped nothing on that panel for this long (seconds): a
    // player waits for what their last tap started (a draw, a reveal, a video) to play out.
    float quiet = 0;
};

// What the bot does on one panel: the first of its buttons that is there (and whose chance
// comes up) is tapped. While a panel is on the screen and none of them is, the bot waits.
struct PanelPlan {
    PanelName panel = PanelName::none;
    std::vector<PanelTap> taps;
};

// A board button the bot taps now and then: `chance` in a hundred of its looks at the board,
// and never twice within `gap` seconds of game time (a game a player opens now and then).
struct BoardTap {
    std::string_view button;
    int chance = 0;
    float gap = 0;
};

class AutoPlayer : public zp::InputSource {
public:
    explicit AutoPlayer(std::uint64_t seed);
    void Poll(zp::PointerInput& pointer, zp::Runtime& runtime) override;
    // Whether a full-screen ad covers the game: the bot then waits, as a player watches.
    void SetAdShowing(std::function<bool()> showing) { m_adShowing = std::move(showing); }

    int Drops() const { return m_drops; }
    int DialogTaps() const { return m_dialogTaps; }

    // The panels the bot knows, and what it does on one (the closing entry for any other).
    static const std::vector<PanelPlan>& PanelPlans();
    static const PanelPlan& PlanFor(PanelName panel);
    // The board buttons it tries, in the order their chances are laid out on one roll.
    static const std::vector<BoardTap>& BoardButtonPlans();

private:
    enum class Step { Idle, Holding, Tapping };
    // What a look at the open panels found: nothing open, a button to tap, or a panel to wait on.
    enum class DialogLook { None, Tap, Wait };
    bool PlanDrop(zp::Runtime& runtime);
    DialogLook PlanDialogTap(zp::Runtime& runtime);
    // A tap on a board button or, with the removal tool armed, on a ball.
    bool PlanBoardTap(zp::Runtime& runtime);
    bool AimAt(zp::Runtime& runtime, const zp::Node* node);

    zp::Random m_random;
    Step m_step = Step::Idle;
    int m_holdFrames = 0;
    int m_cooldown = 0;   // frames to wait before the next move
    float m_screenX = 0;  // where the pointer goes, screen pixels
    float m_screenY = 0;
    int m_drops = 0;
    int m_dialogTaps = 0;
    int m_boardTaps = 0;
    std::function<bool()> m_adShowing;
    // The panel the bot last looked at, and since when (runtime seconds).
    zp::Ref<PanelBase> m_seenPanel;
    float m_seenSince = 0;
    float m_lastPanelTap = 0;  // runtime seconds of the last tap on the panel seen
    std::vector<std::string_view> m_tappedOnce;  // on the panel seen
    std::map<std::string_view, float> m_lastBoardTap;  // runtime seconds of each board button's last tap

public:
    int BoardTaps() const { return m_boardTaps; }
};

} // namespace zephyra

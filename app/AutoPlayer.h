// The --autoplay bot: it plays the board through the pointer, as a player would. Whenever a
// ball waits it drags it over the highest ball of the same value (a likely merge) or a
// random spot of the container, and releases it; now and then it taps a special-ball button
// or the removal tool (and then a ball); when a dialog asks, it presses restart (the lose
// view) or continue/close.
#pragma once

#include "platform/core/Random.h"
#include "platform/ui/InputSource.h"

#include <cstdint>

namespace zp {
class Node;
}

namespace demo {

class AutoPlayer : public zp::InputSource {
public:
    explicit AutoPlayer(std::uint64_t seed);
    void Poll(zp::PointerInput& pointer, zp::Runtime& runtime) override;

    int Drops() const { return m_drops; }
    int DialogTaps() const { return m_dialogTaps; }

private:
    enum class Step { Idle, Holding, Tapping };
    bool PlanDrop(zp::Runtime& runtime);
    bool PlanDialogTap(zp::Runtime& runtime);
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

public:
    int BoardTaps() const { return m_boardTaps; }
};

} // namespace demo

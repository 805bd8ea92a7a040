// The wobble of an egg's holder: it rocks to 5 degrees and back in 1 s each way, with the
// flash ease, for as long as the egg waits to be smashed.
#pragma once

#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

class EggYoyo : public zp::Component {
public:
    static constexpr float kAngle = 5.0f;
    static constexpr float kSeconds = 1.0f;

    // Starts the wobble when the holder first runs, unless the game already started or
    // stopped it (an egg smashed in the very first frame stays still).
    void Start() override;
    // (Re)starts the wobble from wherever the holder stands now.
    void DoYoyo();
    // Stops the wobble where it is.
    void StopYoyo();
    bool Wobbling() const { return m_yoyo.IsActive(); }

private:
    zp::Tween m_yoyo;
    bool m_told = false;
};

// Tweens its node's local Euler angles (degrees) between `from` and `to`. Once goes through
// the whole difference, even past a full turn; the other modes take the shortest way round.
#pragma once

#include "shell/tweens/TweenChannel.h"
#include "shell/tweens/UITweener.h"

#include "platform/core/Math.h"

class TweenRotation : public UITweener {
public:
    zp::Vec3 from;
    zp::Vec3 to;

    void OnAwake() override;
    void PlayForwardDelay() override;
    void PlayReverseDelay() override;
    void StartValue() override;
    void EndValue() override;

    using UITweener::Play;
    // The two-value play for the component's style, starting now.
    void Play(zp::Vec3 from, zp::Vec3 to);
    void Once(zp::Vec3 from, zp::Vec3 to);
    void Loop(zp::Vec3 from, zp::Vec3 to);
    void Repeatedly(zp::Vec3 from, zp::Vec3 to);
    void PingPong(zp::Vec3 from, zp::Vec3 to);

private:
    const TweenChannel& Channel();

    TweenChannel m_channel;  // the node and its accessors, made on first use
};

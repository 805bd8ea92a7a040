/*
 * Turns a node through its local Euler angles. Both delayed halves end in Play, which sends the
 * two ends to the mode set in style. The modes share one channel, made on demand, and one tween
 * id, so starting one replaces whichever was running.
 */
#include "shell/tweens/TweenRotation.h"

const TweenChannel& TweenRotation::Channel() {
    if (!m_channel.node) m_channel = TweenChannel::LocalEulerAngles(GetNode());
    return m_channel;
}

void TweenRotation::OnAwake() { Channel(); }

void TweenRotation::PlayForwardDelay() {
    if (ActivateForPlay()) Play(from, to);
}

void TweenRotation::PlayReverseDelay() {
    if (ActivateForPlay()) Play(to, from);
}

void TweenRotation::StartValue() { from = GetNode()->LocalEulerAngles(); }

void TweenRotation::EndValue() { to = GetNode()->LocalEulerAngles(); }

void TweenRotation::Play(zp::Vec3 a, zp::Vec3 b) {
    switch (style) {
    case TweenStyle::Once: Once(a, b); break;
    case TweenStyle::Loop: Loop(a, b); break;
    case TweenStyle::Repeatedly: Repeatedly(a, b); break;
    case TweenStyle::PingPong: PingPong(a, b); break;
    }
}

void TweenRotation::Once(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // From 0 to 720 the node makes two full turns here.
    PlayOnce(Channel(), a, b).OnComplete(FinishedCallback());
}

// Rounds take the shortest way: 0 to 270 turns by -90, and 0 to 720 shows no turn at all.
void TweenRotation::Loop(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Every later round starts from the `from` field (the same as a when playing forward).
    PlayLoop(Channel(), a, b, [self = zp::Ref<TweenRotation>(this), a] { return self ? self->from : a; });
}

void TweenRotation::Repeatedly(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Comes back to the `from` field.
    PlayRepeatedly(Channel(), a, b, from);
}

void TweenRotation::PingPong(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    PlayPingPong(Channel(), a, b);
}

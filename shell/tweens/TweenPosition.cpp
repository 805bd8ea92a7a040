/*
 * Moves a node's local position between two values in the mode that style selects. A delayed half
 * activates the node and hands the ends, swapped for reverse, to Play, which picks the mode. Each
 * mode drops the component's earlier tweens, then runs a base class helper on the cached channel.
 */
#include "shell/tweens/TweenPosition.h"

const TweenChannel& TweenPosition::Channel() {
    if (!m_channel.node) m_channel = TweenChannel::LocalPosition(GetNode());
    return m_channel;
}

void TweenPosition::OnAwake() { Channel(); }

void TweenPosition::PlayForwardDelay() {
    if (ActivateForPlay()) Play(from, to);
}

void TweenPosition::PlayReverseDelay() {
    if (ActivateForPlay()) Play(to, from);
}

void TweenPosition::StartValue() { from = GetNode()->LocalPosition(); }

void TweenPosition::EndValue() { to = GetNode()->LocalPosition(); }

void TweenPosition::Play(zp::Vec3 a, zp::Vec3 b) {
    switch (style) {
    case TweenStyle::Once: Once(a, b); break;
    case TweenStyle::Loop: Loop(a, b); break;
    case TweenStyle::Repeatedly: Repeatedly(a, b); break;
    case TweenStyle::PingPong: PingPong(a, b); break;
    }
}

void TweenPosition::Once(zp::Vec3 a, zp::Vec3 b) {
    // The kill has to come before the new tween is made: both carry the same id, so a later kill
    // would take the new one too.
    StopOwnTweens();
    PlayOnce(Channel(), a, b).OnComplete(FinishedCallback());
}

void TweenPosition::Loop(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Every later round starts from the `from` field (the same as a when playing forward).
    PlayLoop(Channel(), a, b, [self = zp::Ref<TweenPosition>(this), a] { return self ? self->from : a; });
}

void TweenPosition::Repeatedly(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Comes back to the `from` field.
    PlayRepeatedly(Channel(), a, b, from);
}

void TweenPosition::PingPong(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    PlayPingPong(Channel(), a, b);
}

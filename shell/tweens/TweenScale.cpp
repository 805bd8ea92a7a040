/*
 * Grows or shrinks a node between two local scales. A delayed half activates the node and calls
 * Play with the ends in order or swapped, and the chosen mode replaces the component's running
 * tweens. Loop and Repeatedly return to the a they were given, not to the from field.
 */
#include "shell/tweens/TweenScale.h"

const TweenChannel& TweenScale::Channel() {
    if (!m_channel.node) m_channel = TweenChannel::LocalScale(GetNode());
    return m_channel;
}

void TweenScale::OnAwake() { Channel(); }

void TweenScale::PlayForwardDelay() {
    if (ActivateForPlay()) Play(from, to);
}

void TweenScale::PlayReverseDelay() {
    if (ActivateForPlay()) Play(to, from);
}

void TweenScale::StartValue() { from = GetNode()->LocalScale(); }

void TweenScale::EndValue() { to = GetNode()->LocalScale(); }

void TweenScale::Play(zp::Vec3 a, zp::Vec3 b) {
    switch (style) {
    case TweenStyle::Once: Once(a, b); break;
    case TweenStyle::Loop: Loop(a, b); break;
    case TweenStyle::Repeatedly: Repeatedly(a, b); break;
    case TweenStyle::PingPong: PingPong(a, b); break;
    }
}

void TweenScale::Once(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    PlayOnce(Channel(), a, b).OnComplete(FinishedCallback());
}

// In reverse with from 1 and to 2, each round runs 2 to 1.
void TweenScale::Loop(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Every round starts again from the same a.
    PlayLoop(Channel(), a, b, [a] { return a; });
}

void TweenScale::Repeatedly(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // Comes back to a.
    PlayRepeatedly(Channel(), a, b, a);
}

void TweenScale::PingPong(zp::Vec3 a, zp::Vec3 b) {
    StopOwnTweens();
    // The first leg starts at the current scale: with a 1, b 2 and the node at 1.5, it runs 1.5 to
    // 2, 2 to 1, 1 to 2.
    PlayPingPong(Channel(), a, b);
}

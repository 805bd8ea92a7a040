/*
 * Turns the component's two alpha values and its style into tweens on a canvas group. The delayed
 * plays go through the two-value Play, which picks one of four modes, and each mode stops the
 * component's own tweens before it starts a new one on Channel(). Channel() and Group() build what
 * they need on first use and again once the group is gone.
 */
#include "shell/tweens/TweenAlpha.h"

namespace {
zp::Vec3 V(float alpha) { return {alpha, 0, 0}; }
} // namespace

zp::CanvasGroup* TweenAlpha::Group() {
    if (!m_group) {
        zp::CanvasGroup* group = GetNode()->GetComponent<zp::CanvasGroup>();
        m_group = group ? group : GetNode()->AddComponent<zp::CanvasGroup>();
    }
    return m_group.Get();
}

const TweenChannel& TweenAlpha::Channel() {
    // The accessors hold the group, not the component, so when the group is gone the whole channel
    // is rebuilt around a new one.
    if (!m_channel.node || !m_group) {
        zp::Ref<zp::CanvasGroup> group(Group());
        m_channel.node = GetNode();
        m_channel.get = [group] { return V(group ? group->Alpha() : 0.0f); };
        m_channel.set = [group](zp::Vec3 v) {
            if (zp::CanvasGroup* g = group.Get()) g->SetAlpha(v.x);
        };
        m_channel.tween = [group](zp::Vec3 target, float seconds, zp::RotateMode) {
            return zp::tween::Fade(group.Get(), target.x, seconds);
        };
    }
    return m_channel;
}

void TweenAlpha::OnAwake() { Channel(); }

void TweenAlpha::PlayForwardDelay() {
    if (ActivateForPlay()) Play(from, to);
}

void TweenAlpha::PlayReverseDelay() {
    // Reverse just swaps the ends: a fade from 0 to 1 plays as 1 to 0.
    if (ActivateForPlay()) Play(to, from);
}

void TweenAlpha::StartValue() { from = Group()->Alpha(); }

void TweenAlpha::EndValue() { to = Group()->Alpha(); }

void TweenAlpha::SetAlpha(float startalpha, float alpha, float animTime, TweenStyle fadeStyle) {
    from = startalpha;
    to = alpha;
    duration = animTime;
    style = fadeStyle;
    PlayForward();
}

void TweenAlpha::Play(float a, float b) {
    switch (style) {
    case TweenStyle::Once: Once(a, b); break;
    case TweenStyle::Loop: Loop(a, b); break;
    case TweenStyle::Repeatedly: Repeatedly(a, b); break;
    case TweenStyle::PingPong: PingPong(a, b); break;
    }
}

void TweenAlpha::Once(float a, float b) {
    StopOwnTweens();
    // Of the four modes only this one hooks up FinishedCallback.
    PlayOnce(Channel(), V(a), V(b)).OnComplete(FinishedCallback());
}

void TweenAlpha::Loop(float a, float b) {
    StopOwnTweens();
    // Every round starts again from the same a.
    PlayLoop(Channel(), V(a), V(b), [a] { return V(a); });
}

void TweenAlpha::Repeatedly(float a, float b) {
    StopOwnTweens();
    // Comes back to a.
    PlayRepeatedly(Channel(), V(a), V(b), V(a));
}

void TweenAlpha::PingPong(float a, float b) {
    StopOwnTweens();
    PlayPingPong(Channel(), V(a), V(b));
}

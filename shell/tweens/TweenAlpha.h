// Fades the canvas group on its node between `from` and `to`. The node gets a canvas group
// when the component wakes or is first used, whichever comes first.
#pragma once

#include "shell/tweens/TweenChannel.h"
#include "shell/tweens/UITweener.h"

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"

class TweenAlpha : public UITweener {
public:
    float from = 0;
    float to = 0;

    void OnAwake() override;
    void PlayForwardDelay() override;
    void PlayReverseDelay() override;
    void StartValue() override;
    void EndValue() override;
    // Fades from `startalpha` to `alpha` over `animTime` in the given style, starting now.
    void SetAlpha(float startalpha, float alpha, float animTime, TweenStyle style) override;

    using UITweener::Play;
    // The two-value play for the component's style, starting now.
    void Play(float from, float to);
    void Once(float from, float to);
    void Loop(float from, float to);
    void Repeatedly(float from, float to);
    void PingPong(float from, float to);

    // The group it fades; added to the node when missing.
    zp::CanvasGroup* Group();

private:
    const TweenChannel& Channel();

    zp::Ref<zp::CanvasGroup> m_group;
    TweenChannel m_channel;  // the group and its accessors, made on first use
};

// Base of the tween components: a node animates one property (or its whole pose) from `from`
// to `to`, forward or backward, once, looping, there and back, or ping-ponging for ever,
// after an optional delay, and says when a single play is done.
//
// Starting a play first completes every tween running in the app (panels and toasts rely on
// it: a new one sends everything still in flight to its end), then calls PlayForwardDelay or
// PlayReverseDelay by name after `delay` seconds. The delayed half activates the node and
// runs the two-value play of the subclass for the component's `style`.
//
// How the tweens of a component are told apart:
// - Every library tween a component starts targets the component's node and carries the id
//   TweenId() ("UITweener#<instance id>"). Complete-all is app-wide and needs no id; the id is
//   what lets a component replace or drop its own tweens without touching the others on the
//   same node (a toast has a position and an alpha tween side by side).
// - Once and Repeatedly are finite: complete-all sends them to their end (Repeatedly is one
//   sequence, so it lands back home rather than at the turn). Loop and PingPong are each
//   a single endless library tween per property, so complete-all leaves them running; they end
//   with the node, with the component, or when the component starts another play.
// - A new play of a component replaces its earlier one: a delayed half still waiting is
//   cancelled at the start, and the component's own tweens that are still running (only
//   endless ones survive complete-all) are stopped when the new delayed half begins.
// - onFinished is taken when a Once play begins, so a play reports to the callback it was
//   started with even if the field is changed for the next play (panels set it before each
//   open and close).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <string>

struct TweenChannel;

enum class TweenStyle : int {
    Once = 0,
    Loop = 1,
    Repeatedly = 2,
    PingPong = 3,
};

const char* TweenStyleName(TweenStyle style);

using TweenCompleteHandle = std::function<void()>;
using TweenDelayFinishedHandle = std::function<void()>;

class UITweener : public zp::Component {
public:
    bool isEditorDisabled = false;  // kept for templates; nothing reads it at run time
    TweenStyle style = TweenStyle::Once;
    zp::Ease ease = zp::Ease::OutQuad;
    float delay = 0;     // seconds between a start and its delayed half
    float duration = 1;  // seconds of every tween the component starts
    bool IsStartRun = false;  // play forward when the component first runs
    TweenCompleteHandle onFinished;  // a Once play has ended
    TweenDelayFinishedHandle onDelayFinished;  // kept for templates; never called

    UITweener();
    ~UITweener() override;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void Play(bool IsForward);
    virtual void PlayForward();
    virtual void PlayForwardDelay() {}
    virtual void PlayReverse();
    virtual void PlayReverseDelay() {}
    virtual void StartValue() {}
    virtual void EndValue() {}
    virtual void SetAlpha(float startalpha, float alpha, float animTime, TweenStyle style);

    // Both ends become the current value; callers then set the ends they want.
    void Reset();
    // The default completion callback: does nothing.
    void TweenAnim() {}

    // The id carried by every library tween this component starts.
    const std::string& TweenId() const { return m_tweenId; }
    // Whether a tween of this component is running (a delayed half still waiting is not).
    bool IsTweening() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The first step of a delayed half: activates the node. False when the node is going
    // away, in which case nothing plays.
    bool ActivateForPlay();
    // Stops this component's running tweens without completing them: a new play replaces them.
    void StopOwnTweens();
    // The completion callback of a Once play: reports to the onFinished in place now, and
    // only while the component exists.
    TweenCompleteHandle FinishedCallback();

    // The modes on one property, with this component's duration, ease and id. Each sets the
    // start value where the mode says so; none stops earlier tweens (callers do).
    // Once: a to b; returns the tween so the caller can attach its completion.
    // Angles go through the whole difference, even beyond a full turn.
    zp::Tween PlayOnce(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b);
    // Loop: a to b, then again from restartFrom() to b, for ever.
    void PlayLoop(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b, std::function<zp::Vec3()> restartFrom);
    // Repeatedly: a to b, then b to back, as one finite sequence. Angles go the shortest way.
    void PlayRepeatedly(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b, zp::Vec3 back);
    // PingPong: from the current value to b, then to a, then to b ... for ever. Loop and
    // PingPong take angles the shortest way.
    void PlayPingPong(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b);

private:
    zp::Tween Own(zp::Tween tween) const;

    std::string m_tweenId;
};

// The tween library: moves, rotations, scales, fades and value tweens of nodes and
// components, with eases, delays, loops, sequences, callbacks, and kill or complete by
// tween, node or id. Tweens are owned by the runtime's TweenSystem; game code holds weak
// handles (Tween, Sequence) that may outlive them.
//
//     tween::Scale(node, 1.1f, 0.4f).SetEase(Ease::OutBack).OnComplete([] { ... });
//     tween::NewSequence().Append(tween::Scale(node, 0.0f, 0.0f))
//                         .Append(tween::Scale(node, 1.1f, 0.4f))
//                         .Append(tween::Scale(node, 1.0f, 0.2f));
//
// Rules:
// - Timing. Tweens advance once per frame in the runtime's tween pass (after routines and
//   delayed calls, before LateUpdate) by the frame's scaled delta, or its real delta for a
//   tween that ignores the time scale. A tween created during frame N (or between frames N
//   and N + 1) first advances in frame N + 1, so after that frame it has played one frame's
//   time. Nothing reads a clock.
// - Start values are read when the tween starts playing, that is after its delay; From()
//   sets one instead. During the delay nothing is written.
// - Every tween ends on its exact end value. A duration of 0 ends in the tween's first update
//   with its end value and its callbacks (OnStart, OnUpdate, OnStepComplete, OnComplete).
// - Loops: a count (0 counts as 1), or -1 for endless. Restart replays from the start value,
//   Yoyo plays alternately forward and back (the backward loop is the forward loop in reverse
//   time, so a Yoyo with an even count ends on the start value), Incremental carries on from
//   the previous loop's end (sequences treat Incremental as Restart).
// - A tween whose target node (or faded component) is deleted or marked destroying stops
//   quietly: no further values, no callbacks.
// - Callbacks may kill, complete or create tweens, including the one being called; a tween
//   killed in its own callback gets no further callbacks. A tween started from a completion
//   callback is a new tween: it first advances in the next frame.
// - Complete() (and complete-all, see TweenSystem) first starts a tween that has not started
//   yet (OnStart runs), then plays it to its end in one step: OnUpdate once, OnStepComplete
//   for each loop still to go, then OnComplete.
// - Handles of finished or killed tweens read as inactive, and calls on them do nothing.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Ease.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace zp {

class Node;
class Runtime;
class TweenSystem;

namespace detail {
class TweenCore;
struct HandleAccess;
} // namespace detail

enum class LoopType { Restart, Yoyo, Incremental };

// How a rotation reaches its end angles.
enum class RotateMode {
    Shortest,   // per axis the shorter way round: the difference is wrapped into (-180, 180]
    Beyond360,  // through the whole difference, even beyond a full turn (0 -> 370 spins 370 degrees)
};

// Shared by Tween and Sequence handles: state queries and control.
class TweenHandle {
public:
    TweenHandle() = default;

    // Not finished and not killed. Nested tweens are active while their sequence is.
    bool IsActive() const;
    // Active and not paused (waiting out a delay counts as playing).
    bool IsPlaying() const;
    // Seconds played since the delay ended, over all loops or within the current loop.
    float Elapsed(bool includeLoops = true) const;
    // Length of one loop, or of all loops (infinity when endless).
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;
    std::string Id() const;

    // Stops the tween; with `complete` it first jumps to its end as Complete() does.
    void Kill(bool complete = false);
    // Jumps to the end value of the last loop and runs OnStepComplete and OnComplete.
    // Ignored for endless tweens.
    void Complete();

    explicit operator bool() const { return IsActive(); }

protected:
    friend struct detail::HandleAccess;
    explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : m_core(std::move(core)) {}

    // Nested tweens are controlled through their sequence; these log and return null for them.
    std::shared_ptr<detail::TweenCore> TopLevel(const char* operation) const;
    std::shared_ptr<detail::TweenCore> Lock() const { return m_core.lock(); }

    void DoSetEase(Ease ease, float overshoot, float period);
    void DoSetDelay(float seconds);
    void DoSetLoops(int loops, LoopType type);
    void DoSetId(std::string id);
    void DoSetTarget(Node* node);
    void DoSetIgnoreTimeScale(bool ignore);
    void DoSetPaused(bool paused);
    enum class Hook { Start, Update, StepComplete, Complete };
    void DoSetCallback(Hook hook, std::function<void()> callback);

    std::weak_ptr<detail::TweenCore> m_core;
};

// Chainable options; each returns the handle it was called on.
template <class Self>
class TweenOptions : public TweenHandle {
public:
    // `overshoot` and `period` shape the Back and Flash eases (see Ease.h).
    Self& SetEase(Ease ease, float overshoot = kDefaultOvershoot, float period = 0.0f) {
        DoSetEase(ease, overshoot, period);
        return self();
    }
    // Seconds to wait before starting. Only before the tween starts (or is nested).
    Self& SetDelay(float seconds) {
        DoSetDelay(seconds);
        return self();
    }
    // `loops` times (-1: endless). Only before the tween is nested.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        DoSetLoops(loops, type);
        return self();
    }
    Self& SetId(std::string id) {
        DoSetId(std::move(id));
        return self();
    }
    // The node the tween belongs to: KillTweensOf finds it by this node, and the tween stops
    // quietly when the node goes. Node tweens target their node already.
    Self& SetTarget(Node* node) {
        DoSetTarget(node);
        return self();
    }
    Self& SetIgnoreTimeScale(bool ignore = true) {
        DoSetIgnoreTimeScale(ignore);
        return self();
    }
    Self& Pause() {
        DoSetPaused(true);
        return self();
    }
    Self& Play() {
        DoSetPaused(false);
        return self();
    }
    // When the tween starts playing (after its delay); once.
    Self& OnStart(std::function<void()> callback) {
        DoSetCallback(Hook::Start, std::move(callback));
        return self();
    }
    // After every update that moved the tween.
    Self& OnUpdate(std::function<void()> callback) {
        DoSetCallback(Hook::Update, std::move(callback));
        return self();
    }
    // At the end of every loop, the last one included.
    Self& OnStepComplete(std::function<void()> callback) {
        DoSetCallback(Hook::StepComplete, std::move(callback));
        return self();
    }
    // When the last loop ends (also through Complete and complete-all).
    Self& OnComplete(std::function<void()> callback) {
        DoSetCallback(Hook::Complete, std::move(callback));
        return self();
    }

protected:
    TweenOptions() = default;
    explicit TweenOptions(std::weak_ptr<detail::TweenCore> core) : TweenHandle(std::move(core)) {}

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// Handle of a single tween.
class Tween : public TweenOptions<Tween> {
public:
    Tween() = default;

    // Start value instead of the current one (taken when the tween starts playing). A float
    // given to a three-component tween sets all three components; a vector given to a float
    // tween uses its x.
    Tween& From(Vec3 from);
    Tween& From(float from);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);

private:
    friend struct detail::HandleAccess;
    friend class Sequence;
    explicit Tween(std::weak_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}
};

// Handle of a sequence: nested tweens and callbacks on one timeline, played as one tween.
// Nested tweens are owned by the sequence (the system no longer updates them on their own)
// and must be added before they first update; a sequence can be built until it starts
// playing. The sequence runs linearly in time unless given an ease of its own. Unless it
// gets a target, it takes the target of the first nested tween that has one, and it stops
// quietly when that node goes. KillTweensOf(node) kills any sequence that animates the node.
// Callbacks of the timeline run when the playhead moves forward past them.
class Sequence : public TweenOptions<Sequence> {
public:
    Sequence() = default;

    // At the end of the timeline.
    Sequence& Append(const TweenHandle& tween);
    // At the start of the item added last, so both play together.
    Sequence& Join(const TweenHandle& tween);
    // At `at` seconds from the timeline's start.
    Sequence& Insert(float at, const TweenHandle& tween);
    // At the start, moving everything else later.
    Sequence& Prepend(const TweenHandle& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float at, std::function<void()> callback);

    operator Tween() const { return Tween(m_core); }

private:
    friend struct detail::HandleAccess;
    explicit Sequence(std::weak_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}
};

// A component that can be faded: the UI's canvas groups and images, or anything else with
// an alpha.
template <class T>
concept Fadeable = std::derived_from<T, Component> && requires(T& t, const T& ct, float a) {
    { ct.Alpha() } -> std::convertible_to<float>;
    t.SetAlpha(a);
};

namespace detail {
Tween MakeFade(Component* component, std::function<float()> getter, std::function<void(float)> setter, float to,
               float duration);
} // namespace detail

namespace tween {

// Local position of a node, all axes or one.
Tween LocalMove(Node* node, Vec3 to, float duration);
Tween LocalMoveX(Node* node, float to, float duration);
Tween LocalMoveY(Node* node, float to, float duration);
Tween LocalMoveZ(Node* node, float to, float duration);
// World position of a node.
Tween WorldMove(Node* node, Vec3 to, float duration);
// Local Euler angles of a node, in degrees.
Tween LocalRotate(Node* node, Vec3 to, float duration, RotateMode mode = RotateMode::Shortest);
// Local scale of a node.
Tween Scale(Node* node, Vec3 to, float duration);
Tween Scale(Node* node, float to, float duration);
// A float read through `getter` and written through `setter`. Give the tween a target when
// the functions reach into a node, so that it stops with the node.
Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
// A float from `from` to `to` handed to `setter`.
Tween Value(float from, float to, float duration, std::function<void(float)> setter);
Sequence NewSequence();

// The alpha of any fadeable component; the tween targets the component's node and stops
// when either goes.
template <Fadeable T>
Tween Fade(T* component, float to, float duration) {
    if (!component) {
        Log::Error("tween::Fade: no component");
        return {};
    }
    Ref<T> ref(component);
    return zp::detail::MakeFade(
        component, [ref] { return ref ? static_cast<float>(ref->Alpha()) : 0.0f; },
        [ref](float alpha) {
            if (T* c = ref.Get()) c->SetAlpha(alpha);
        },
        to, duration);
}

// Shorthands for the current runtime's TweenSystem (a node's own runtime where one is given).
int KillTweensOf(const Node* node, bool complete = false);
int Kill(std::string_view id, bool complete = false);
int KillAll(bool complete = false);
int Complete(std::string_view id);
int CompleteAll();
bool IsTweening(const Node* node);
bool IsTweening(std::string_view id);
int ActiveCount();
int PlayingCount();

} // namespace tween
} // namespace zp

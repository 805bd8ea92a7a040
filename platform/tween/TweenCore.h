// Internal state of tweens and sequences. Game code uses the handles of Tween.h; only the
// tween library itself includes this header.
//
// Time model. A tween waits out its delay, then plays `loops` loops of `duration` seconds.
// Its playhead (`m_time`, seconds since the delay ended) is moved with Goto(); a loop index
// and a position within that loop follow from it. Each loop is drawn from the position by
// RenderLoop(), which leaves subclasses free to be leaves (one animated value) or sequences
// (a timeline of nested tweens). Top-level tweens are advanced by the TweenSystem with the
// frame's delta; nested tweens are moved by their sequence only.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Node.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp {

class TweenSystem;

namespace detail {

class SequenceCore;

// Times closer than this count as equal, so that sums of float frame deltas end loops and
// delays in the frame a user would expect (60 frames of 1/60 s are one second).
inline constexpr double kTimeEpsilon = 1e-5;

using Callback = std::shared_ptr<const std::function<void()>>;

class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    enum class State { Active, Completing, Dead };

    explicit TweenCore(TweenSystem& system);
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // --- set-up ---
    TweenSystem& System() const { return *m_system; }
    std::uint64_t Order() const { return m_order; }
    std::int64_t CreatedFrame() const { return m_createdFrame; }
    virtual bool IsSequence() const { return false; }

    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    float period = 0;
    std::string id;
    bool ignoreTimeScale = false;
    bool paused = false;
    Callback onStart, onUpdate, onStepComplete, onComplete;

    double Delay() const { return m_delay; }
    void SetDelay(double seconds) { m_delay = seconds > 0 ? seconds : 0; }
    int Loops() const { return m_loops; }
    LoopType GetLoopType() const { return m_loopType; }
    void SetLoops(int loops, LoopType type);
    bool IsEndless() const { return m_loops < 0; }

    void SetTarget(Node* node, bool inherited = false);
    Node* Target() const { return m_target.Get(); }
    bool HasOwnTarget() const { return m_hasTarget && !m_targetInherited; }
    bool HasTarget() const { return m_hasTarget; }
    // Another object the tween depends on (the component a fade writes to).
    void SetGuard(Object* object);

    // Length of one loop; of all loops (infinite when endless); and the span this tween takes
    // in a sequence (its delay plus all its loops).
    virtual double LoopDuration() const = 0;
    double FullDuration() const;
    double Span() const { return m_delay + FullDuration(); }

    // --- state ---
    State GetState() const { return m_state; }
    SequenceCore* Owner() const { return m_owner; }
    void SetOwner(SequenceCore* owner) { m_owner = owner; }
    const TweenCore& Root() const;
    // Still running: its top-level tween (itself, or the sequence that owns it) is active.
    bool Alive() const { return Root().m_state == State::Active; }
    bool HasStarted() const { return m_started; }
    // Inside Complete(): its callbacks may ask for complete-all again, which must skip it.
    bool IsCompleting() const { return m_completing; }
    bool HasAdvanced() const { return m_advanced; }
    double Elapsed() const { return m_time; }
    double LoopElapsed() const;
    std::int64_t CompletedLoops() const;
    // Target (and guard) still exist and are not being destroyed.
    bool TargetUsable() const;
    // Does this tween, or one nested in it, animate `node`?
    virtual bool Involves(const Node* node) const;

    // --- driving (top level) ---
    // One frame: waits out the delay, then moves the playhead on by dt seconds.
    void Advance(double dt);
    // Jumps to the end of the last loop with the usual callbacks. Does nothing to endless tweens.
    void Complete();
    // Stops without callbacks.
    void Kill() { m_state = State::Dead; }

    // --- driving (by a sequence) ---
    // Moves to `time` seconds after this tween's place in its sequence (its delay included).
    void GotoLocal(double time, bool callbacks);
    // Back to the state before this tween started playing in the sequence, without callbacks.
    virtual void Rewind() = 0;

protected:
    struct Spot {
        std::int64_t loop = 0;
        double position = 0;
        bool done = false;
    };

    // Moves the playhead to `time` (seconds after the delay), running loop transitions and
    // callbacks on the way. Direction follows from the current playhead.
    void Goto(double time, bool callbacks);
    Spot Locate(double time) const;
    // By value: a callback may replace itself while it runs.
    static void Fire(Callback callback) {
        if (callback) (*callback)();
    }
    // Marks the tween started (reading its start values) and runs OnStart once.
    void Begin(bool callbacks);

    // Called once when the tween first starts playing (start values are read here).
    virtual void CaptureStart() {}
    // Draws loop `loop` at `position` seconds into it.
    virtual void RenderLoop(std::int64_t loop, double position, bool callbacks) = 0;
    // The playhead crossed into loop `loop`, moving forward or backward.
    virtual void EnterLoop(std::int64_t /*loop*/, bool /*forward*/) {}
    bool ForwardLoop(std::int64_t loop) const { return !(m_loopType == LoopType::Yoyo && loop % 2 != 0); }

    TweenSystem* m_system;
    std::uint64_t m_order;
    std::int64_t m_createdFrame;
    double m_delay = 0;
    int m_loops = 1;
    LoopType m_loopType = LoopType::Restart;
    Ref<Node> m_target;
    bool m_hasTarget = false;
    bool m_targetInherited = false;
    Ref<Object> m_guard;
    bool m_hasGuard = false;
    SequenceCore* m_owner = nullptr;

    State m_state = State::Active;
    bool m_advanced = false;
    bool m_delayDone = false;
    double m_delayElapsed = 0;
    bool m_started = false;
    bool m_completing = false;
    double m_time = 0;
    std::int64_t m_loop = 0;
};

// A tween of one value of up to three components, read and written through functions.
// Float tweens use the x component only.
class ValueTween final : public TweenCore {
public:
    using Getter = std::function<Vec3()>;
    using Setter = std::function<void(Vec3)>;

    ValueTween(TweenSystem& system, Getter getter, Setter setter, Vec3 to, double duration, bool scalar);

    double LoopDuration() const override { return m_duration; }
    void Rewind() override;

    bool IsScalar() const { return m_scalar; }
    // Start value used instead of reading the current one.
    void SetFrom(Vec3 from) { m_from = from; }
    void SetRelative(bool relative) { m_relative = relative; }
    void SetRotation(RotateMode mode) {
        m_rotation = true;
        m_rotateMode = mode;
    }

protected:
    void CaptureStart() override;
    void RenderLoop(std::int64_t loop, double position, bool callbacks) override;

private:
    Vec3 ValueAt(std::int64_t loop, float eased) const;

    Getter m_get;
    Setter m_set;
    Vec3 m_to;
    double m_duration;
    bool m_scalar;
    std::optional<Vec3> m_from;
    bool m_relative = false;
    bool m_rotation = false;
    RotateMode m_rotateMode = RotateMode::Shortest;
    Vec3 m_start, m_end, m_endExact;
};

// Lets the library turn cores into handles and back.
struct HandleAccess {
    static Tween MakeTween(const std::shared_ptr<TweenCore>& core) { return Tween(core); }
    static Sequence MakeSequence(const std::shared_ptr<TweenCore>& core) { return Sequence(core); }
    static std::shared_ptr<TweenCore> Core(const TweenHandle& handle) { return handle.m_core.lock(); }
};

} // namespace detail
} // namespace zp

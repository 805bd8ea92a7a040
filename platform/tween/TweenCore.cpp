/*
 * Keeps the time, loop and life state of a tween, and computes and writes the values of single
 * tweens. Advance uses up the delay and then calls Goto, where Complete and GotoLocal lead too.
 * Goto starts the tween if needed, walks from the current loop to the wanted one, renders the
 * position there and fires the hooks. Since a callback may kill the tween, its state is tested
 * again after steps that can run user code. A top-level tween moves from Active through Completing
 * to Dead at its end, while a nested one can be replayed by its sequence.
 */
#include "platform/tween/TweenCore.h"

#include "platform/tween/SequenceCore.h"
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zp::detail {

TweenCore::TweenCore(TweenSystem& system)
    : m_system(&system),
      m_order(system.NextOrder()),
      m_createdFrame(system.GetRuntime().Time().frameCount) {}

// Leaves -1 or a count of at least 1: -5 becomes -1 and 0 becomes 1. Locate relies on this when it
// takes m_loops - 1 as the last loop.
void TweenCore::SetLoops(int loops, LoopType type) {
    m_loops = loops < 0 ? -1 : std::max(1, loops);
    m_loopType = type;
}

// The separate flag tells a tween that has no target from one whose target has gone, which
// TargetUsable must treat differently.
void TweenCore::SetTarget(Node* node, bool inherited) {
    m_target = node;
    m_hasTarget = node != nullptr;
    m_targetInherited = inherited && m_hasTarget;
}

void TweenCore::SetGuard(Object* object) {
    m_guard = object;
    m_hasGuard = object != nullptr;
}

double TweenCore::FullDuration() const {
    // Has to come first: the count of an endless tween is -1 and would give a negative length.
    if (IsEndless()) return std::numeric_limits<double>::infinity();
    return LoopDuration() * m_loops;
}

const TweenCore& TweenCore::Root() const {
    const TweenCore* t = this;
    while (t->m_owner) t = t->m_owner;
    return *t;
}

double TweenCore::LoopElapsed() const {
    const double d = LoopDuration();
    if (d <= kTimeEpsilon) return 0;
    // m_loop stays on the last loop at the end, so a finished tween reads a full loop rather than
    // 0: with 3 loops of 2 seconds, 6 - 2 * 2 = 2.
    return std::clamp(m_time - static_cast<double>(m_loop) * d, 0.0, d);
}

std::int64_t TweenCore::CompletedLoops() const {
    // After the end m_loop is still the last index (2 of 3 loops), so the full count is returned
    // instead. The m_started test keeps a zero-length tween, whose time 0 already equals its
    // length, from counting as done before it plays.
    if (!IsEndless() && m_started && m_time + kTimeEpsilon >= FullDuration()) return m_loops;
    return m_loop;
}

bool TweenCore::TargetUsable() const {
    if (m_hasTarget && !m_target.IsUsable()) return false;
    if (m_hasGuard && !m_guard.IsUsable()) return false;
    return true;
}

bool TweenCore::Involves(const Node* node) const {
    return node && m_hasTarget && m_target.Get() == node;
}

void TweenCore::Begin(bool callbacks) {
    if (m_started) return;
    // Set before the getter and OnStart run, so a callback that completes this tween does not
    // begin it a second time.
    m_started = true;
    CaptureStart();
    if (callbacks) Fire(onStart);
}

void TweenCore::Advance(double dt) {
    m_advanced = true;
    if (!m_delayDone) {
        m_delayElapsed += dt;
        if (m_delayElapsed + kTimeEpsilon < m_delay) return;
        m_delayDone = true;
        // With a delay of 0.5, a wait of 0.48 and a step of 0.05, the remaining 0.03 is played in
        // this same update.
        dt = std::max(0.0, m_delayElapsed - m_delay);  // the rest of the frame already plays
    }
    if (IsEndless() && LoopDuration() <= kTimeEpsilon) {
        // Endless and zero length: one loop per update rather than infinitely many.
        if (!TargetUsable()) {
            Kill();
            return;
        }
        // The first update plays loop 0; later ones move to the next loop before rendering.
        if (!m_started) {
            Begin(true);
        } else {
            ++m_loop;
            EnterLoop(m_loop, true);
        }
        if (!Alive()) return;
        RenderLoop(m_loop, 0, true);
        if (!Alive()) return;
        Fire(onUpdate);
        if (!Alive()) return;
        Fire(onStepComplete);
        return;
    }
    Goto(m_time + dt, true);
}

void TweenCore::Complete() {
    // An endless tween has no end to go to: Goto would walk loops towards infinity. m_completing
    // stops a callback run by this jump from starting the jump again.
    if (m_state != State::Active || m_owner || IsEndless() || m_completing) return;
    m_completing = true;
    m_advanced = true;
    m_delayDone = true;
    Goto(FullDuration(), true);
}

void TweenCore::GotoLocal(double time, bool callbacks) {
    if (time + kTimeEpsilon < m_delay) {
        // Back inside the delay: show the state from before the start.
        if (m_started) Rewind();
        return;
    }
    Goto(std::max(0.0, time - m_delay), callbacks);
}

TweenCore::Spot TweenCore::Locate(double time) const {
    Spot spot;
    const double d = LoopDuration();
    // Keeps the division below away from a zero length. A finite tween is done at once, an endless
    // one stays in its loop.
    if (d <= kTimeEpsilon) {
        if (IsEndless()) {
            spot.loop = m_loop;
            return spot;
        }
        spot.loop = m_loops - 1;
        spot.position = d;
        spot.done = true;
        return spot;
    }
    // The end belongs to the last loop, not to the start of one more: with 3 loops of 2 seconds,
    // time 6 gives loop 2 at position 2, while time 4 gives loop 2 at position 0.
    if (!IsEndless() && time + kTimeEpsilon >= d * m_loops) {
        spot.loop = m_loops - 1;
        spot.position = d;
        spot.done = true;
        return spot;
    }
    spot.loop = static_cast<std::int64_t>(std::floor((time + kTimeEpsilon) / d));
    spot.position = std::clamp(time - static_cast<double>(spot.loop) * d, 0.0, d);
    return spot;
}

void TweenCore::Goto(double time, bool callbacks) {
    if (!TargetUsable()) {
        if (!m_owner && m_state == State::Active) Kill();  // its node went: stop quietly
        return;
    }
    time = std::clamp(time, 0.0, FullDuration());
    if (!m_started) {
        Begin(callbacks);
        if (!Alive()) return;
    }
    const Spot to = Locate(time);
    // Equal times count as forward, so a zero-length tween, going from 0 to 0, can reach its
    // completion below.
    const bool forward = time >= m_time;
    m_time = time;
    if (forward) {
        // A large step finishes each loop it crosses. With loops of 1 second, going from 0.8 to
        // 3.3 renders the ends of loops 0, 1 and 2 with OnStepComplete after each, then loop 3 at
        // 0.3 with a single OnUpdate.
        while (m_loop < to.loop) {
            RenderLoop(m_loop, LoopDuration(), callbacks);
            if (!Alive()) return;
            if (callbacks) Fire(onStepComplete);
            if (!Alive()) return;
            ++m_loop;
            EnterLoop(m_loop, true);
            if (!Alive()) return;
        }
    } else {
        while (m_loop > to.loop) {
            // Going back, a loop is rendered at its start before it is left, and no OnStepComplete
            // runs.
            RenderLoop(m_loop, 0, callbacks);
            if (!Alive()) return;
            --m_loop;
            EnterLoop(m_loop, false);
            if (!Alive()) return;
        }
    }
    RenderLoop(to.loop, to.position, callbacks);
    if (!Alive()) return;
    if (callbacks) Fire(onUpdate);
    if (!Alive()) return;
    if (!to.done || !forward) return;

    // The last loop ended. A top-level tween is finished from here on, so nothing completes
    // it again while its own callbacks run; a nested one may replay with its sequence.
    const bool topLevel = m_owner == nullptr;
    if (topLevel) m_state = State::Completing;
    if (callbacks) Fire(onStepComplete);
    if (topLevel ? m_state != State::Completing : !Alive()) return;
    if (callbacks) Fire(onComplete);
    if (topLevel && m_state == State::Completing) m_state = State::Dead;
}

// --- ValueTween ---

namespace {
// Into (-180, 180].
float WrapDegrees(float degrees) {
    // fmod keeps the sign and gives less than a full turn, so one correction is enough: 350
    // becomes -10, -190 becomes 170, and -180 becomes 180.
    float r = std::fmod(degrees, 360.0f);
    if (r > 180.0f) r -= 360.0f;
    if (r <= -180.0f) r += 360.0f;
    return r;
}
} // namespace

ValueTween::ValueTween(TweenSystem& system, Getter getter, Setter setter, Vec3 to, double duration, bool scalar)
    : TweenCore(system),
      m_get(std::move(getter)),
      m_set(std::move(setter)),
      m_to(to),
      m_duration(std::isfinite(duration) && duration > 0 ? duration : 0),
      m_scalar(scalar) {}

void ValueTween::CaptureStart() {
    m_start = m_from ? *m_from : (m_get ? m_get() : Vec3{});
    Vec3 change = m_relative ? m_to : m_to - m_start;
    if (m_rotation && m_rotateMode == RotateMode::Shortest) {
        // From 350 to 10 the plain difference is -340; wrapped it is 20, so the turn goes forward
        // through 360.
        change = {WrapDegrees(change.x), WrapDegrees(change.y), WrapDegrees(change.z)};
    }
    m_end = m_start + change;
    // The last frame writes the value asked for exactly: no float residue, and a shortest
    // rotation to 10 degrees ends on 10, not on the equivalent 370 it interpolated towards.
    m_endExact = m_relative ? m_end : m_to;
}

Vec3 ValueTween::ValueAt(std::int64_t loop, float eased) const {
    const Vec3 change = m_end - m_start;
    if (m_loopType == LoopType::Incremental) {
        // Each loop begins where the previous one ended: from 0 to 10, loop 2 at half way gives 20
        // + 5 = 25.
        const Vec3 base = m_start + change * static_cast<float>(loop);
        return base + change * eased;
    }
    if (eased == 0.0f) return m_start;
    if (eased == 1.0f) return m_endExact;
    return m_start + change * eased;
}

void ValueTween::RenderLoop(std::int64_t loop, double position, bool /*callbacks*/) {
    if (!TargetUsable() || !m_set) return;
    double t = m_duration > kTimeEpsilon ? position / m_duration : 1.0;
    // Time is mirrored before the ease is applied, so a backward loop retraces the forward one
    // exactly: a quarter of the way in, it shows the forward value at 0.75. At zero length t turns
    // from 1 to 0, which gives the start value.
    if (!ForwardLoop(loop)) t = 1.0 - t;
    m_set(ValueAt(loop, EvaluateEase(ease, static_cast<float>(t), overshoot, period)));
}

// m_started stays true, so a replay uses the start and end captured the first time instead of
// calling the getter again. No hooks run.
void ValueTween::Rewind() {
    if (!m_started) return;
    m_time = 0;
    m_loop = 0;
    if (TargetUsable() && m_set) m_set(m_start);
}

} // namespace zp::detail

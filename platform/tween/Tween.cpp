/*
 * Turns calls on the public handles and the tween factories into work on the cores held by a
 * TweenSystem. A factory wraps property access in getter and setter closures, builds a core,
 * registers it and returns a weak handle. Handle calls lock that weak pointer first, so after the
 * tween is gone they fall through to a default result or do nothing. What a call may touch
 * differs: From and SetRelative need an unstarted single tween; delay, loops, pause, kill and
 * complete need a tween without an owner; ease, id, target, time scale and callbacks also reach
 * nested tweens. Building calls on a Sequence are forwarded to its SequenceCore.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Runtime.h"
#include "platform/tween/SequenceCore.h"
#include "platform/tween/TweenCore.h"
#include "platform/tween/TweenSystem.h"

#include <cmath>
#include <limits>

namespace zp {

using detail::HandleAccess;
using detail::SequenceCore;
using detail::TweenCore;
using detail::ValueTween;

namespace {

void Warn(const char* operation, const char* why) {
    Log::Warning(std::string("Tween::") + operation + ": " + why);
}

// Null for an empty handle and for a single tween alike, so building calls on such a handle do
// nothing and log nothing. The static cast relies on the IsSequence test before it.
std::shared_ptr<SequenceCore> SequenceOf(const TweenHandle& handle) {
    auto core = HandleAccess::Core(handle);
    if (!core || !core->IsSequence()) return nullptr;
    return std::static_pointer_cast<SequenceCore>(core);
}

// A dead handle gives null silently, while a sequence or a started tween also logs a warning.
// Started tweens are refused because CaptureStart turns the start value and the relative flag into
// end points once, and a later change would not reach them.
std::shared_ptr<ValueTween> ValueOf(const TweenHandle& handle, const char* operation) {
    auto core = HandleAccess::Core(handle);
    if (!core) return nullptr;
    if (core->IsSequence()) {
        Warn(operation, "not available on a sequence");
        return nullptr;
    }
    if (core->HasStarted()) {
        Warn(operation, "the tween has already started");
        return nullptr;
    }
    return std::static_pointer_cast<ValueTween>(core);
}

// Negative, NaN and infinite lengths become 0, which ends the tween in its first update. The
// isfinite test is there for positive infinity; NaN already fails the comparison with 0.
double ValidDuration(float duration) { return std::isfinite(duration) && duration > 0 ? duration : 0.0; }

// The returned handle is weak, so the system's reference is what keeps the core alive after this
// returns. With a null target the tween is not tied to the life of a node.
Tween Register(TweenSystem& system, std::shared_ptr<TweenCore> core, Node* target) {
    if (target) core->SetTarget(target);
    system.Add(core);
    return HandleAccess::MakeTween(core);
}

Tween NodeTween(const char* name, Node* node, ValueTween::Getter getter, ValueTween::Setter setter, Vec3 to,
                float duration, bool scalar) {
    // Has to come before the node is asked for its runtime. The empty Tween returned here still
    // accepts chained options, which then do nothing.
    if (!node) {
        Log::Error(std::string("tween::") + name + ": no node");
        return {};
    }
    // The node's own runtime, which need not be the current one that Float and NewSequence use.
    TweenSystem& system = TweenSystem::Of(node->GetRuntime());
    auto core = std::make_shared<ValueTween>(system, std::move(getter), std::move(setter), to,
                                             ValidDuration(duration), scalar);
    return Register(system, std::move(core), node);
}

// Runs one axis as a scalar tween whose value travels in x. With Axis 1, a node at (1, 2, 3) and
// `to` 5, the getter yields (2, 0, 0) and the end is (5, 0, 0); halfway through a linear ease the
// setter gets x = 3.5 and writes (1, 3.5, 3).
template <int Axis>
Tween AxisMove(const char* name, Node* node, float to, float duration) {
    // The closures outlive this call and possibly the node, so they hold a Ref they can test
    // rather than the raw pointer.
    Ref<Node> ref(node);
    auto pick = [](Vec3 v) { return Axis == 0 ? v.x : Axis == 1 ? v.y : v.z; };
    return NodeTween(
        name, node, [ref, pick] { return ref ? Vec3(pick(ref->LocalPosition()), 0, 0) : Vec3{}; },
        [ref](Vec3 v) {
            Node* n = ref.Get();
            if (!n) return;
            // Read afresh on each write, so the other two axes keep what was set meanwhile. This
            // is what lets a LocalMoveX and a LocalMoveY run on one node together.
            Vec3 p = n->LocalPosition();
            (Axis == 0 ? p.x : Axis == 1 ? p.y : p.z) = v.x;
            n->SetLocalPosition(p);
        },
        Vec3(to, 0, 0), duration, true);
}

} // namespace

// --- TweenHandle ---

bool TweenHandle::IsActive() const {
    auto core = Lock();
    return core && core->Alive();
}

bool TweenHandle::IsPlaying() const {
    auto core = Lock();
    // The pause flag is taken from the outermost sequence, since a nested tween cannot be paused
    // through its handle; its own flag is not consulted.
    return core && core->Alive() && !core->Root().paused;
}

float TweenHandle::Elapsed(bool includeLoops) const {
    auto core = Lock();
    if (!core) return 0;
    return static_cast<float>(includeLoops ? core->Elapsed() : core->LoopElapsed());
}

float TweenHandle::Duration(bool includeLoops) const {
    auto core = Lock();
    if (!core) return 0;
    // Tested before the endless case, so an endless tween still reports the length of a single
    // loop here.
    if (!includeLoops) return static_cast<float>(core->LoopDuration());
    return core->IsEndless() ? std::numeric_limits<float>::infinity() : static_cast<float>(core->FullDuration());
}

int TweenHandle::CompletedLoops() const {
    auto core = Lock();
    return core ? static_cast<int>(core->CompletedLoops()) : 0;
}

std::string TweenHandle::Id() const {
    auto core = Lock();
    return core ? core->id : std::string();
}

// Null means either a dead handle, without a log, or a nested tween, with a warning. `operation`
// is the public name the user called, so the warning points at their code.
std::shared_ptr<TweenCore> TweenHandle::TopLevel(const char* operation) const {
    auto core = Lock();
    if (core && core->Owner()) {
        Warn(operation, "a nested tween is controlled through its sequence");
        return nullptr;
    }
    return core;
}

void TweenHandle::Kill(bool complete) {
    // Held for the whole call: the completion callbacks may drop every other reference.
    auto core = TopLevel("Kill");
    if (!core || core->GetState() != TweenCore::State::Active) return;
    // Complete returns without effect for an endless tween, so there the Kill below stops it at
    // its current value.
    if (complete) core->Complete();
    core->Kill();
}

void TweenHandle::Complete() {
    if (auto core = TopLevel("Complete")) core->Complete();
}

// Uses Lock, so nested tweens can be changed too. RenderLoop reads these three fields on each
// render, so a change in mid-flight shows at the next one and can make the value jump.
void TweenHandle::DoSetEase(Ease ease, float overshoot, float period) {
    if (auto core = Lock()) {
        core->ease = ease;
        core->overshoot = overshoot;
        core->period = period;
    }
}

void TweenHandle::DoSetDelay(float seconds) {
    auto core = TopLevel("SetDelay");
    if (!core) return;
    // Waiting out the delay does not count as started, so the delay can still be changed during
    // the wait.
    if (core->HasStarted()) {
        Warn("SetDelay", "the tween has already started");
        return;
    }
    // An infinite delay would keep Advance waiting forever, so it and NaN become no delay.
    core->SetDelay(std::isfinite(seconds) ? seconds : 0.0);
}

void TweenHandle::DoSetLoops(int loops, LoopType type) {
    if (auto core = TopLevel("SetLoops")) core->SetLoops(loops, type);
}

void TweenHandle::DoSetId(std::string id) {
    if (auto core = Lock()) core->id = std::move(id);
}

// Null removes the target, and with it the stop when that node goes. A guard set by MakeFade stays
// in force.
void TweenHandle::DoSetTarget(Node* node) {
    if (auto core = Lock()) core->SetTarget(node);
}

void TweenHandle::DoSetIgnoreTimeScale(bool ignore) {
    if (auto core = Lock()) core->ignoreTimeScale = ignore;
}

void TweenHandle::DoSetPaused(bool paused) {
    if (auto core = TopLevel(paused ? "Pause" : "Play")) core->paused = paused;
}

void TweenHandle::DoSetCallback(Hook hook, std::function<void()> callback) {
    auto core = Lock();
    if (!core) return;
    detail::Callback shared;
    // An empty function leaves `shared` null, so passing one clears the hook instead of storing a
    // function that would throw bad_function_call when run.
    if (callback) shared = std::make_shared<const std::function<void()>>(std::move(callback));
    switch (hook) {
    case Hook::Start: core->onStart = std::move(shared); break;
    case Hook::Update: core->onUpdate = std::move(shared); break;
    case Hook::StepComplete: core->onStepComplete = std::move(shared); break;
    case Hook::Complete: core->onComplete = std::move(shared); break;
    }
}

// --- Tween ---

Tween& Tween::From(Vec3 from) {
    // Scalar tweens carry their value in x, and their getters return 0 in y and z; the start value
    // has to have the same shape.
    if (auto core = ValueOf(*this, "From")) core->SetFrom(core->IsScalar() ? Vec3(from.x, 0, 0) : from);
    return *this;
}

Tween& Tween::From(float from) {
    // A scalar tween takes the number in x, a vector tween in all three components: From(0.5f) on
    // a Scale tween starts at (0.5, 0.5, 0.5).
    if (auto core = ValueOf(*this, "From")) core->SetFrom(core->IsScalar() ? Vec3(from, 0, 0) : Vec3(from, from, from));
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (auto core = ValueOf(*this, "SetRelative")) core->SetRelative(relative);
    return *this;
}

// --- Sequence ---

namespace {
// Unlike a dead sequence handle, a dead tween to be nested is reported as an error. The callers
// then leave the timeline unchanged.
std::shared_ptr<TweenCore> Nestable(const TweenHandle& tween, const char* operation) {
    auto core = HandleAccess::Core(tween);
    if (!core) Log::Error(std::string("Sequence::") + operation + ": the tween is finished or empty");
    return core;
}
} // namespace

// The sequence is looked up first, so with a dead sequence the tween is not examined and keeps
// running on its own.
Sequence& Sequence::Append(const TweenHandle& tween) {
    if (auto seq = SequenceOf(*this)) {
        if (auto core = Nestable(tween, "Append")) seq->Append(core);
    }
    return *this;
}

Sequence& Sequence::Join(const TweenHandle& tween) {
    if (auto seq = SequenceOf(*this)) {
        if (auto core = Nestable(tween, "Join")) seq->Join(core);
    }
    return *this;
}

Sequence& Sequence::Insert(float at, const TweenHandle& tween) {
    if (auto seq = SequenceOf(*this)) {
        // NaN and infinity land at the start of the timeline. A finite time is passed on
        // unchanged, negative ones included.
        if (auto core = Nestable(tween, "Insert")) seq->Insert(std::isfinite(at) ? at : 0.0, core, "Insert");
    }
    return *this;
}

Sequence& Sequence::Prepend(const TweenHandle& tween) {
    if (auto seq = SequenceOf(*this)) {
        if (auto core = Nestable(tween, "Prepend")) seq->Prepend(core);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (auto seq = SequenceOf(*this)) seq->AppendInterval(ValidDuration(seconds));
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (auto seq = SequenceOf(*this)) seq->PrependInterval(ValidDuration(seconds));
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // AppendTime is read now, so the callback is pinned to the end of the timeline as built so
    // far.
    if (auto seq = SequenceOf(*this)) seq->InsertCallback(seq->AppendTime(), std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    if (auto seq = SequenceOf(*this)) seq->InsertCallback(std::isfinite(at) ? at : 0.0, std::move(callback));
    return *this;
}

// --- factories ---

namespace detail {
// `component` must not be null; Fade checks that before calling. The alpha travels in x as for
// other scalar tweens.
Tween MakeFade(Component* component, std::function<float()> getter, std::function<void(float)> setter, float to,
               float duration) {
    TweenSystem& system = TweenSystem::Of(component->GetRuntime());
    auto core = std::make_shared<ValueTween>(
        system, [get = std::move(getter)] { return Vec3(get(), 0, 0); },
        [set = std::move(setter)](Vec3 v) { set(v.x); }, Vec3(to, 0, 0), ValidDuration(duration), true);
    // The guard covers a component removed while its node lives on. The node is registered as the
    // target as well, so that KillTweensOf can find the fade.
    core->SetGuard(component);
    return Register(system, std::move(core), component->GetNode());
}
} // namespace detail

namespace tween {

Tween LocalMove(Node* node, Vec3 to, float duration) {
    Ref<Node> ref(node);
    return NodeTween(
        "LocalMove", node, [ref] { return ref ? ref->LocalPosition() : Vec3{}; },
        [ref](Vec3 v) {
            // The closure needs its own check: after SetTarget names another node, TargetUsable no
            // longer watches this one.
            if (Node* n = ref.Get()) n->SetLocalPosition(v);
        },
        to, duration, false);
}

Tween LocalMoveX(Node* node, float to, float duration) { return AxisMove<0>("LocalMoveX", node, to, duration); }
Tween LocalMoveY(Node* node, float to, float duration) { return AxisMove<1>("LocalMoveY", node, to, duration); }
Tween LocalMoveZ(Node* node, float to, float duration) { return AxisMove<2>("LocalMoveZ", node, to, duration); }

Tween WorldMove(Node* node, Vec3 to, float duration) {
    Ref<Node> ref(node);
    return NodeTween(
        "WorldMove", node, [ref] { return ref ? ref->WorldPosition() : Vec3{}; },
        [ref](Vec3 v) {
            // Written as a world position on each update, so when the parent moves, the next write
            // brings the node back onto its path.
            if (Node* n = ref.Get()) n->SetWorldPosition(v);
        },
        to, duration, false);
}

Tween LocalRotate(Node* node, Vec3 to, float duration, RotateMode mode) {
    Ref<Node> ref(node);
    Tween handle = NodeTween(
        "LocalRotate", node, [ref] { return ref ? ref->LocalEulerAngles() : Vec3{}; },
        [ref](Vec3 v) {
            if (Node* n = ref.Get()) n->SetLocalEulerAngles(v);
        },
        to, duration, false);
    // The mode must be set before the tween starts, as CaptureStart uses it to choose the turn.
    // The core is null when NodeTween refused a null node; otherwise it is a ValueTween, as the
    // cast requires.
    if (auto core = HandleAccess::Core(handle)) std::static_pointer_cast<ValueTween>(core)->SetRotation(mode);
    return handle;
}

Tween Scale(Node* node, Vec3 to, float duration) {
    Ref<Node> ref(node);
    return NodeTween(
        "Scale", node, [ref] { return ref ? ref->LocalScale() : Vec3::One(); },
        [ref](Vec3 v) {
            if (Node* n = ref.Get()) n->SetLocalScale(v);
        },
        to, duration, false);
}

Tween Scale(Node* node, float to, float duration) { return Scale(node, Vec3(to, to, to), duration); }

// A setter is required but a getter is not: without one `get` stays empty, and CaptureStart starts
// from zero unless From gave a value.
Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    if (!setter) {
        Log::Error("tween::Float: no setter");
        return {};
    }
    // There is no node to ask for a runtime, so the current one is used.
    TweenSystem& system = TweenSystem::Of(Runtime::Get());
    ValueTween::Getter get;
    if (getter) get = [g = std::move(getter)] { return Vec3(g(), 0, 0); };
    auto core = std::make_shared<ValueTween>(system, std::move(get), [s = std::move(setter)](Vec3 v) { s(v.x); },
                                             Vec3(to, 0, 0), ValidDuration(duration), true);
    return Register(system, std::move(core), nullptr);
}

// From supplies the start that the missing getter cannot; it is accepted because the new tween has
// not started. With an empty setter, Float returns an empty handle and From does nothing on it.
Tween Value(float from, float to, float duration, std::function<void(float)> setter) {
    return Float(nullptr, std::move(setter), to, duration).From(from);
}

// The sequence is registered while still empty, so its timeline has to be filled before it starts
// playing.
Sequence NewSequence() {
    TweenSystem& system = TweenSystem::Of(Runtime::Get());
    auto core = std::make_shared<SequenceCore>(system);
    system.Add(core);
    return HandleAccess::MakeSequence(core);
}

namespace {
// Null stands for the current runtime. The functions below that take an id or nothing pass null on
// purpose, so they act on that runtime's tweens and not on those of a node in another one.
TweenSystem& SystemFor(const Node* node) { return TweenSystem::Of(node ? node->GetRuntime() : Runtime::Get()); }
} // namespace

// Null must be caught here, because SystemFor would take it to mean the current runtime.
// IsTweening for a node does the same.
int KillTweensOf(const Node* node, bool complete) { return node ? SystemFor(node).KillTweensOf(node, complete) : 0; }
int Kill(std::string_view id, bool complete) { return SystemFor(nullptr).Kill(id, complete); }
int KillAll(bool complete) { return SystemFor(nullptr).KillAll(complete); }
int Complete(std::string_view id) { return SystemFor(nullptr).Complete(id); }
int CompleteAll() { return SystemFor(nullptr).CompleteAll(); }
bool IsTweening(const Node* node) { return node && SystemFor(node).IsTweening(node); }
bool IsTweening(std::string_view id) { return SystemFor(nullptr).IsTweening(id); }
int ActiveCount() { return SystemFor(nullptr).ActiveCount(); }
int PlayingCount() { return SystemFor(nullptr).PlayingCount(); }

} // namespace tween
} // namespace zp

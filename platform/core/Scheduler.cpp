/*
 * Drives the coroutines and timed callbacks of components on the runtime's frame clock. A co_await
 * goes through await_transform, which arms a wait that ends up in the routine's promise; Tick
 * later tests that wait and resumes the routine when it is due. Entries that end are only marked
 * while Tick or Start is on the stack, and Compact erases them once the nesting depth is back to
 * zero. Coroutine handles share the entry's state, which is how stopping a routine and waiting on
 * another one work.
 */
#include "platform/core/Scheduler.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <algorithm>
#include <exception>

namespace zp {
namespace {
// Slack in seconds, so that frame lengths adding up to 0.4999999 satisfy a wait of 0.5 instead of
// costing one more frame.
constexpr double kTimeEpsilon = 1e-6;
}

// --- awaiters ---

void Routine::WaitAwaiter::await_suspend(Handle) noexcept { promise->wait = std::move(wait); }

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::Scaled;
    scheduler->Arm(wait, w.seconds);
    return {this, std::move(wait)};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::Real;
    scheduler->Arm(wait, w.seconds);
    return {this, std::move(wait)};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::NextFrame;
    scheduler->Arm(wait, 0);
    return {this, std::move(wait)};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::Until;
    wait.condition = std::move(w.condition);
    scheduler->Arm(wait, 0);
    return {this, std::move(wait)};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::Until;
    wait.condition = [c = std::move(w.condition)] { return !c(); };
    scheduler->Arm(wait, 0);
    return {this, std::move(wait)};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(Coroutine c) {
    detail::WaitSpec wait;
    wait.kind = detail::WaitSpec::Kind::Other;
    wait.other = c.State();
    scheduler->Arm(wait, 0);
    const bool ready = !c.IsRunning();
    return {this, std::move(wait), ready};
}

// Start runs the child at once up to its first wait, under the same owner, so StopAll on that
// owner reaches both routines.
Routine::WaitAwaiter Routine::promise_type::await_transform(Routine child) {
    Coroutine started = scheduler->Start(*owner, std::move(child));
    return await_transform(started);
}

// --- scheduler ---

Scheduler::~Scheduler() {
    for (Entry& e : m_entries) {
        if (!e.state->done) {
            e.state->done = true;
            e.handle.destroy();
        }
    }
}

void Scheduler::Arm(detail::WaitSpec& wait, float seconds) const {
    wait.armedFrame = m_time.frameCount;
    switch (wait.kind) {
    case detail::WaitSpec::Kind::Scaled: wait.target = m_time.time + seconds; break;
    case detail::WaitSpec::Kind::Real: wait.target = m_time.unscaledTime + seconds; break;
    default: break;
    }
}

bool Scheduler::IsDue(const detail::WaitSpec& wait) const {
    using Kind = detail::WaitSpec::Kind;
    // Timed waits need a later frame too, so a wait of 0 seconds still yields once. Armed at time
    // 5.0, a wait of 0.5 gets target 5.5 and resumes in the first later frame that reaches it.
    const bool laterFrame = m_time.frameCount > wait.armedFrame;
    switch (wait.kind) {
    case Kind::NextFrame: return laterFrame;
    case Kind::Scaled: return laterFrame && m_time.time >= wait.target - kTimeEpsilon;
    case Kind::Real: return laterFrame && m_time.unscaledTime >= wait.target - kTimeEpsilon;
    case Kind::Until: return laterFrame && (!wait.condition || wait.condition());
    // A waiter listed after the awaited routine can resume in the very Tick that ended it. A
    // parent stands before the child it started, so it resumes in the next Tick.
    case Kind::Other: return !wait.other || wait.other->done;
    }
    return true;
}

Coroutine Scheduler::Start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    auto state = std::make_shared<detail::RoutineState>();
    state->id = m_nextId++;
    // Both must be set before the first resume, because await_transform uses them as soon as the
    // body reaches a co_await.
    handle.promise().scheduler = this;
    handle.promise().owner = &owner;
    m_entries.push_back(Entry{handle, Ref<Component>(&owner), &owner, state});
    ++m_depth;
    // Resumes a copy, since the body may start further routines and reallocate m_entries; the
    // shared state carries the outcome back to the stored entry.
    Entry copy = m_entries.back();
    Resume(copy);
    if (--m_depth == 0) Compact();
    return Coroutine(state);
}

bool Scheduler::Resume(Entry& entry) {
    // While this is set, Stop and StopAll only leave a request, because a coroutine frame must not
    // be destroyed while its body executes. The request is honoured below, once the body has
    // suspended.
    entry.state->running = true;
    entry.handle.resume();
    entry.state->running = false;
    auto& promise = entry.handle.promise();
    // An exception ends only this routine: it is rethrown here to get its text, logged, and not
    // passed on to the frame loop.
    if (promise.error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        const Component* owner = entry.owner.Get();
        const std::string where = owner && owner->GetNode() ? owner->GetNode()->Path() : std::string("?");
        Log::Error("routine on '" + where + "' stopped by an error: " + what);
    }
    if (entry.handle.done() || entry.state->stopRequested || promise.error) {
        Finish(entry);
        return false;
    }
    return true;
}

void Scheduler::Finish(Entry& entry) {
    if (entry.state->done) return;
    entry.state->done = true;
    entry.handle.destroy();
}

void Scheduler::Stop(const Coroutine& routine) {
    const auto& state = routine.State();
    if (!state || state->done) return;
    if (state->running) {
        state->stopRequested = true;
        return;
    }
    for (Entry& e : m_entries) {
        if (e.state == state) {
            Finish(e);
            break;
        }
    }
    if (m_depth == 0) Compact();
}

void Scheduler::StopAll(const Component& owner) {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (e.ownerKey != &owner || e.state->done) continue;
        if (e.state->running) {
            e.state->stopRequested = true;
        } else {
            Finish(e);
        }
    }
    if (m_depth == 0) Compact();
}

int Scheduler::RunningCount(const Component& owner) const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.ownerKey == &owner && !e.state->done && !e.state->stopRequested;
    }));
}

int Scheduler::RunningCount() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const Entry& e) { return !e.state->done && !e.state->stopRequested; }));
}

void Scheduler::Invoke(Component& owner, std::string name, float delay, float repeatRate,
                       std::function<void()> call) {
    Call c;
    c.owner = Ref<Component>(&owner);
    c.ownerKey = &owner;
    c.name = std::move(name);
    c.call = std::move(call);
    // Unlike a routine's timed wait, this needs no later frame: a zero or negative delay asked for
    // in Update runs in the same frame's Tick.
    c.due = m_time.time + std::max(0.0f, delay);
    c.rate = repeatRate;
    m_calls.push_back(std::move(c));
}

void Scheduler::CancelInvoke(const Component& owner, const std::string* name) {
    for (Call& c : m_calls) {
        if (c.ownerKey == &owner && (!name || c.name == *name)) c.cancelled = true;
    }
}

bool Scheduler::IsInvoking(const Component& owner, const std::string* name) const {
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call& c) {
        return !c.cancelled && c.ownerKey == &owner && c.owner && (!name || c.name == *name);
    });
}

// Owners are matched by address, and a later component may be allocated at the same one, so
// nothing may stay active under it after deletion.
void Scheduler::ForgetOwner(const Component& owner) {
    StopAll(owner);
    CancelInvoke(owner, nullptr);
}

void Scheduler::Tick() {
    ++m_depth;
    // Routines started during this pass have armed their waits in this frame and wait for
    // the next one, so only the entries present now are visited.
    const std::size_t routineCount = m_entries.size();
    for (std::size_t i = 0; i < routineCount; ++i) {
        const Entry& waiting = m_entries[i];
        if (waiting.state->done) continue;
        if (!waiting.owner) {
            Finish(m_entries[i]);
            continue;
        }
        if (!IsDue(waiting.handle.promise().wait)) continue;
        Entry entry = waiting;  // a copy only to resume: resuming may grow the list
        Resume(entry);
    }

    // Counted after the routines ran, so calls they add can run in this pass, while calls added by
    // a call wait for the next Tick.
    const std::size_t callCount = m_calls.size();
    for (std::size_t i = 0; i < callCount; ++i) {
        Call& c = m_calls[i];
        if (c.cancelled) continue;
        if (!c.owner) {
            c.cancelled = true;
            continue;
        }
        if (m_time.time + kTimeEpsilon < c.due) continue;
        std::function<void()> call = c.call;
        if (c.rate > 0) {
            // Advances from the planned time, not the current one, so lateness does not add up:
            // due at 1.0 with rate 0.5 and run at 1.2, it is next due at 1.5. One Tick runs it at
            // most once.
            c.due += c.rate;
        } else {
            c.cancelled = true;
        }
        call();  // may add calls: `c` is not used after this point
    }
    if (--m_depth == 0) Compact();
}

void Scheduler::Compact() {
    std::erase_if(m_entries, [](const Entry& e) { return e.state->done; });
    std::erase_if(m_calls, [](const Call& c) { return c.cancelled; });
}

} // namespace zp

// Timed routines: C++20 coroutines started on a component, resumed by the frame loop.
//
//   Routine Fall() { co_await WaitForSeconds(1.0f); Drop(); co_await NextFrame(); ... }
//   StartCoroutine(Fall());
//
// A routine runs synchronously up to its first wait when started. Write routines as member
// functions (or free functions taking what they need by value): a lambda coroutine's
// captures die with the lambda object, long before the routine resumes.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace zp {

class Component;
class Scheduler;

// Scaled-time wait; resumes in the first later frame at which the time has passed.
// (Constructors rather than bare aggregates, so that WaitForSeconds(0.5f) builds with every
// compiler we use.)
struct WaitForSeconds {
    WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
// Unscaled (real) time wait.
struct WaitForSecondsRealtime {
    WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
};
// Resumes in the next frame.
struct NextFrame {};
// Resumes in the first later frame in which the condition holds.
struct WaitUntil {
    WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
};
struct WaitWhile {
    WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
};

namespace detail {

struct RoutineState {
    std::uint64_t id = 0;
    bool done = false;           // finished, stopped or killed
    bool running = false;        // on the call stack right now
    bool stopRequested = false;  // stop once it next suspends
};

struct WaitSpec {
    enum class Kind { NextFrame, Scaled, Real, Until, Other };
    Kind kind = Kind::NextFrame;
    double target = 0;  // scaled or unscaled time at which a timed wait ends
    std::int64_t armedFrame = 0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> other;
};

} // namespace detail

// Handle to a started routine; lets callers stop it or wait for it.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<detail::RoutineState> state) : m_state(std::move(state)) {}
    bool IsRunning() const { return m_state && !m_state->done; }
    bool IsValid() const { return m_state != nullptr; }
    const std::shared_ptr<detail::RoutineState>& State() const { return m_state; }

private:
    std::shared_ptr<detail::RoutineState> m_state;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        promise_type* promise;
        detail::WaitSpec wait;
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(Handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        Component* owner = nullptr;
        detail::WaitSpec wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitUntil w);
        WaitAwaiter await_transform(WaitWhile w);
        WaitAwaiter await_transform(Coroutine c);
        // Runs a nested routine on the same component and waits until it ends.
        WaitAwaiter await_transform(Routine child);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

private:
    explicit Routine(Handle h) : m_handle(h) {}
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

} // namespace zp

// Runs the routines and the delayed calls of a runtime's components, once per frame after
// Update. Owned by the Runtime; components reach it through their Start/Invoke methods.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace zp {

class Component;
struct TimeState;

class Scheduler {
public:
    explicit Scheduler(const TimeState& time) : m_time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    Coroutine Start(Component& owner, Routine routine);
    void Stop(const Coroutine& routine);
    void StopAll(const Component& owner);
    int RunningCount(const Component& owner) const;
    int RunningCount() const;

    void Invoke(Component& owner, std::string name, float delay, float repeatRate, std::function<void()> call);
    void CancelInvoke(const Component& owner, const std::string* name);
    bool IsInvoking(const Component& owner, const std::string* name) const;

    // Drops everything the component owns; called when it is deleted.
    void ForgetOwner(const Component& owner);
    // One frame's pass: resume due routines, then run due delayed calls.
    void Tick();

    // Arms a wait against the current frame and time; called by the awaiters.
    void Arm(detail::WaitSpec& wait, float seconds) const;

private:
    struct Entry {
        Routine::Handle handle;
        Ref<Component> owner;
        const Component* ownerKey;
        std::shared_ptr<detail::RoutineState> state;
    };
    struct Call {
        Ref<Component> owner;
        const Component* ownerKey;
        std::string name;
        std::function<void()> call;
        double due;
        double rate;
        bool cancelled = false;
    };

    bool IsDue(const detail::WaitSpec& wait) const;
    // Resumes one entry; returns false when the routine has ended and must be removed.
    bool Resume(Entry& entry);
    void Finish(Entry& entry);
    void Compact();

    const TimeState& m_time;
    std::vector<Entry> m_entries;
    std::vector<Call> m_calls;
    std::uint64_t m_nextId = 1;
    int m_depth = 0;  // nesting of Tick/Start, so removal waits until nothing iterates
};

} // namespace zp

// Hands work that arrives on other threads (ad and analytics SDK callbacks) to the frame
// loop: posted actions run on the frame-loop thread, one per frame, in posting order.
#pragma once

#include "shell/base/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// First-in-first-out queue of actions that any number of threads may push to. A mutex
// around a deque: producers are a few SDK threads posting now and then, and the frame loop
// takes one item per frame, so contention is negligible and the ordering is obvious.
class ActionQueue {
public:
    using Action = std::function<void()>;

    void Enqueue(Action action);
    // Takes the oldest action into `out`; false (and `out` untouched) when empty.
    bool TryDequeue(Action& out);
    std::size_t Count() const;

private:
    mutable std::mutex m_mutex;
    std::deque<Action> m_items;
};

class ThreadManager : public SingletonGetMono<ThreadManager> {
public:
    using Action = std::function<void()>;

    ThreadManager();

    // On the frame-loop thread: runs `action` at once (nothing when it is empty). On any
    // other thread: appends it to `queue` for a later frame tick.
    void runOnMainThread(Action action);

    // Each tick takes at most one action from the head of `queue` into `a` and runs it.
    void Update() override;

    // A small, stable number per thread (1 for the first thread that asks, then 2, ...),
    // standing in for the managed thread id.
    static std::int32_t CurrentManagedThreadId();

    ActionQueue queue;
    std::int32_t mainThreadId = 0;  // the thread that created the component
    Action a;                       // the action last taken from the queue
};

/*
 * Compares thread numbers to decide whether an action runs at once or waits in the locked queue
 * that Update empties one by one.
 */
#include "shell/base/ThreadManager.h"

#include "platform/core/Log.h"

#include <atomic>
#include <exception>
#include <string>

void ActionQueue::Enqueue(Action action) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(action));
}

bool ActionQueue::TryDequeue(Action& out) {
    std::lock_guard lock(m_mutex);
    if (m_items.empty()) return false;
    out = std::move(m_items.front());
    m_items.pop_front();
    return true;
}

std::size_t ActionQueue::Count() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

std::int32_t ThreadManager::CurrentManagedThreadId() {
    static std::atomic<std::int32_t> lastId{0};
    thread_local const std::int32_t id = ++lastId;
    return id;
}

ThreadManager::ThreadManager() : mainThreadId(CurrentManagedThreadId()) {}

void ThreadManager::runOnMainThread(Action action) {
    if (CurrentManagedThreadId() == mainThreadId) {
        // Runs ahead of anything still queued, and an exception reaches the caller, unlike in
        // Update.
        if (action) action();
        return;
    }
    queue.Enqueue(std::move(action));
}

void ThreadManager::Update() {
    // The queue's lock is released before the action runs, so other threads can keep posting
    // during a slow one.
    if (!queue.TryDequeue(a)) return;
    // An empty action still uses up this frame's turn.
    if (!a) return;
    // An SDK callback that throws must not take the frame loop down with it.
    try {
        a();
    } catch (const std::exception& e) {
        zp::Log::Error(std::string("ThreadManager: a posted action failed: ") + e.what());
    } catch (...) {
        zp::Log::Error("ThreadManager: a posted action failed");
    }
}

// A multicast event for widget callbacks (a button's onClick, a toggle's onValueChanged).
// Listeners may add or remove listeners, or destroy the widget, while the event runs: the
// call goes over a snapshot, and a listener removed during the call is skipped.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zp {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        if (!listener) return 0;
        const int id = ++m_nextId;
        m_listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
        return id;
    }
    void RemoveListener(int id) {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (it->id == id) {
                m_listeners.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    int ListenerCount() const { return static_cast<int>(m_listeners.size()); }

    void Invoke(Args... args) const {
        // Copy the list: a listener may change it, or delete the object that owns the event.
        const std::vector<Entry> snapshot = m_listeners;
        const std::shared_ptr<bool> alive = m_alive;
        for (const Entry& e : snapshot) {
            if (!*alive) return;
            if (!Contains(e.id)) continue;
            (*e.call)(args...);
        }
    }

    UiEvent() = default;
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;
    ~UiEvent() { *m_alive = false; }

private:
    struct Entry {
        int id;
        std::shared_ptr<Listener> call;
    };
    bool Contains(int id) const {
        for (const Entry& e : m_listeners) {
            if (e.id == id) return true;
        }
        return false;
    }
    std::vector<Entry> m_listeners;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_nextId = 0;
};

} // namespace zp

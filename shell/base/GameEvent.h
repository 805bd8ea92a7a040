// A multicast callback with add and remove, for the game's static events (AudioMgr's
// SetMusic and the like). Handlers are called in the order they were added. Frame-loop
// thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class GameEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the id to remove the handler with; 0 (and nothing added) for an empty handler.
    int Add(Handler handler) {
        if (!handler) return 0;
        const int id = ++m_lastId;
        m_handlers.emplace_back(id, std::move(handler));
        return id;
    }
    void Remove(int id) {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { m_handlers.clear(); }
    bool Empty() const { return m_handlers.empty(); }
    int Count() const { return static_cast<int>(m_handlers.size()); }

    // Calls every handler registered when the call began; one that is removed meanwhile
    // (by an earlier handler) is skipped, one that is added waits for the next call.
    void Invoke(Args... args) const {
        std::vector<int> ids;
        ids.reserve(m_handlers.size());
        for (const auto& entry : m_handlers) ids.push_back(entry.first);
        for (int id : ids) {
            Handler handler;
            for (const auto& entry : m_handlers) {
                if (entry.first == id) {
                    handler = entry.second;
                    break;
                }
            }
            if (handler) handler(args...);
        }
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_lastId = 0;
};

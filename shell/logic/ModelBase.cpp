/*
 * Keeps handlers under increasing ids and calls them in turn when a value change is dispatched.
 */
#include "shell/logic/ModelBase.h"

#include <algorithm>

int ModelBase::AddValueUpdateListener(Handler handler) {
    // An empty handler is not stored; its 0 never matches a real id, since those start at 1.
    if (!handler) return 0;
    const int id = m_nextId++;
    ValueUpdateEvent.emplace_back(id, std::move(handler));
    return id;
}

void ModelBase::RemoveValueUpdateListener(int id) {
    std::erase_if(ValueUpdateEvent, [id](const auto& entry) { return entry.first == id; });
}

void ModelBase::DispatchValueUpdateEvent(const std::string& key, std::any newValue) {
    DispatchValueUpdateEvent(ValueUpdateEventArgs(key, std::move(newValue)));
}

void ModelBase::DispatchValueUpdateEvent(const ValueUpdateEventArgs& args) {
    // A snapshot, so a handler may add or remove listeners.
    const auto handlers = ValueUpdateEvent;
    // A handler removed during this round still gets this call.
    for (const auto& [id, handler] : handlers) handler(*this, args);
}

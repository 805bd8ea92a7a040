/*
 * Delivers messages through one table, shared by the whole program, from message name to handler
 * list. Registering skips a handler the same receiver already has under that name, sending walks
 * the list from its end and drops entries whose watched receiver is gone, and cancelling removes
 * one entry, a whole name or everything.
 */
#include "shell/logic/MsgDispatcher.h"

namespace VoidDelegate {

bool WithParams::operator==(const WithParams& other) const {
    // A default-constructed delegate has no identity, so it equals another only when neither holds
    // a function.
    if (!m_identity || !other.m_identity) return !m_fn && !other.m_fn;
    if (m_identity == other.m_identity) return true;
    const Identity& a = *m_identity;
    const Identity& b = *other.m_identity;
    // Bound methods compare by object and method; plain callbacks only as copies.
    return a.type && b.type && a.object == b.object && *a.type == *b.type && a.methodSize == b.methodSize &&
           std::memcmp(a.method, b.method, a.methodSize) == 0;
}

} // namespace VoidDelegate

std::map<std::string, std::vector<LogicMsgHandler>>& MsgDispatcher::mMsgHandlerDict() {
    // Built on first use, so a registration made during static initialisation finds it ready.
    static std::map<std::string, std::vector<LogicMsgHandler>> dict;
    return dict;
}

void MsgDispatcher::RegisterMsg(IMsgReceiver* receiver, const std::string& msgName, VoidDelegate::WithParams callback) {
    if (!callback || msgName.empty()) return;
    auto& list = mMsgHandlerDict()[msgName];
    for (const LogicMsgHandler& h : list) {
        // Receiver() is null for a deleted object, so its leftover entry cannot block a new
        // receiver at the same address.
        if (h.Receiver() == receiver && h.callback == callback) return;
    }
    LogicMsgHandler handler;
    handler.receiver = receiver;
    // Only runtime objects can be watched; any other receiver has to cancel before it is deleted.
    if (auto* object = dynamic_cast<zp::Object*>(receiver)) {
        handler.watched = zp::Ref<zp::Object>(object);
        handler.isObject = true;
    }
    handler.callback = std::move(callback);
    list.push_back(std::move(handler));
}

void MsgDispatcher::CancelLogicMsg(IMsgReceiver* receiver, const std::string& msgName, bool isAll) {
    if (msgName.empty()) return;
    auto& dict = mMsgHandlerDict();
    auto it = dict.find(msgName);
    if (it == dict.end()) return;
    if (isAll) {
        dict.erase(it);
        return;
    }
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        // Removes the first match only; returning at once avoids using the iterator that erase
        // invalidated.
        if (h->receiver == receiver) {
            list.erase(h);
            return;
        }
    }
}

void MsgDispatcher::CancelLogicMsg() { mMsgHandlerDict().clear(); }

void MsgDispatcher::SendMsg(IMsgSender* /*sender*/, const std::string& msgName,
                            const VoidDelegate::WithParams::Params& paramList) {
    if (msgName.empty()) return;
    auto& dict = mMsgHandlerDict();
    if (dict.find(msgName) == dict.end()) return;
    // Last registered first. A callback may register or cancel, so the list is looked up
    // again at every step and the index kept within it.
    std::size_t i = dict[msgName].size();
    while (i > 0) {
        auto found = dict.find(msgName);
        if (found == dict.end()) return;
        auto& list = found->second;
        // With three handlers, entry 2 runs first. If it cancels two of them, i is 2 but the size
        // is 1, so i becomes 1 and entry 0 runs next.
        if (i > list.size()) i = list.size();
        if (i == 0) return;
        --i;
        if (!list[i].Receiver()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Copied because the callback may cancel its own entry or grow the list, which would
        // destroy the function while it runs.
        const VoidDelegate::WithParams callback = list[i].callback;
        callback(paramList);
    }
}

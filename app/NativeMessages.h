// Carries the native layer's calls back into the game, the way a phone's player hands its
// messages to named objects: a call (object, method, text) arriving on the native layer's own
// thread is posted to the frame loop (ThreadManager's queue) and delivered there with
// Node::SendMessage to the node named `object` (a root of that name first, then the roots'
// subtrees). A call for nobody (no such node, or nothing on it takes the method) is logged
// and dropped, and so is every call once the game has quit. The text never reaches the log:
// it may be an authorisation code.
#pragma once

#include "platform/sdk/NativeBridge.h"

#include <memory>
#include <mutex>
#include <string>

namespace zp {
class Runtime;
} // namespace zp

namespace zephyra {

class NativeMessages : public std::enable_shared_from_this<NativeMessages> {
public:
    // The runtime must outlive every frame that runs a posted call (it owns the queue).
    explicit NativeMessages(zp::Runtime& runtime);

    // What the bridge calls back (any thread).
    zp::sdk::NativeBridge::Receiver Receiver();
    // Any thread: queued for a later frame, never delivered inside the call.
    void Post(const std::string& object, const std::string& method, const std::string& text);
    // Frame loop: hands the call over now; how many components took it.
    int Deliver(const std::string& object, const std::string& method, const std::string& text);
    // The game has quit (frame loop): what is queued and whatever comes later is dropped.
    void Close();
    bool Closed() const;

private:
    zp::Runtime& m_runtime;
    mutable std::mutex m_mutex;
    bool m_closed = false;
};

} // namespace zephyra

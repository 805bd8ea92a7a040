#include "app/NativeMessages.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "shell/base/ThreadManager.h"

namespace zephyra {
namespace {

std::string Call(const std::string& object, const std::string& method) {
    std::string call = object + "." + method;
    // Names from the native layer go into one log line as they are, line breaks aside.
    for (char& c : call) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return call;
}

} // namespace

NativeMessages::NativeMessages(zp::Runtime& runtime) : m_runtime(runtime) {}

zp::sdk::NativeBridge::Receiver NativeMessages::Receiver() {
    return [weak = weak_from_this()](const std::string& object, const std::string& method, const std::string& text) {
        if (const auto messages = weak.lock()) {
            messages->Post(object, method, text);
        } else {
            zp::Log::Warning("NativeMessages: " + Call(object, method) + " came after the game ended; dropped");
        }
    };
}

void NativeMessages::Post(const std::string& object, const std::string& method, const std::string& text) {
    // Under the lock: Close runs on the frame loop before the runtime (and its queue) goes, so
    // the queue asked for here lives until the call is in it.
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        zp::Log::Warning("NativeMessages: " + Call(object, method) + " came after the game quit; dropped");
        return;
    }
    ThreadManager* threads = ThreadManager::Instance();
    if (!threads) {
        zp::Log::Warning("NativeMessages: " + Call(object, method) + " has no frame-loop queue to go to; dropped");
        return;
    }
    // Always queued, even from the frame loop itself: the caller never sees a handler run
    // inside its own call.
    threads->queue.Enqueue([weak = weak_from_this(), object, method, text] {
        if (const auto messages = weak.lock()) messages->Deliver(object, method, text);
    });
}

int NativeMessages::Deliver(const std::string& object, const std::string& method, const std::string& text) {
    if (Closed() || m_runtime.QuitRequested()) {
        zp::Log::Warning("NativeMessages: " + Call(object, method) + " came after the game quit; dropped");
        return 0;
    }
    zp::Node* node = m_runtime.Find(object);
    if (!node || node->IsDestroying()) {
        zp::Log::Warning("NativeMessages: " + Call(object, method) + ": there is no node of that name; dropped");
        return 0;
    }
    const int taken = node->SendMessage(method, text);
    if (taken == 0) zp::Log::Warning("NativeMessages: nothing on " + Call(object, method) + " takes it; dropped");
    return taken;
}

void NativeMessages::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

bool NativeMessages::Closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace zephyra

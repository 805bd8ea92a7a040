// The process-wide current instance of a service interface: swapped by the program at start
// and by tests, read from any thread. Readers get a shared handle, so a swap never pulls a
// service out from under a call in progress on another thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zp::sdk {

template <class Interface>
class CurrentInstance {
public:
    using Factory = std::function<std::shared_ptr<Interface>()>;

    explicit CurrentInstance(Factory makeDefault) : m_makeDefault(std::move(makeDefault)) {}

    // The installed instance; the default one is made on first use when none is installed.
    std::shared_ptr<Interface> Get() {
        std::lock_guard lock(m_mutex);
        if (!m_instance) m_instance = m_makeDefault();
        return m_instance;
    }

    // Installs `instance`; null puts the default back (made afresh on next use).
    void Set(std::shared_ptr<Interface> instance) {
        std::shared_ptr<Interface> previous;
        {
            std::lock_guard lock(m_mutex);
            previous = std::exchange(m_instance, std::move(instance));
        }
        // `previous` is released outside the lock: its destructor may join threads.
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<Interface> m_instance;
    Factory m_makeDefault;
};

} // namespace zp::sdk

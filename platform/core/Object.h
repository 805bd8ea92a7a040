// Base of nodes and components: identity, end-of-frame destruction state and weak handles.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

namespace zp {

class Object;

namespace detail {
// Shared by an object and every handle to it; cleared when the object is deleted.
struct Life {
    Object* object = nullptr;
};
} // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True from the Destroy call until the object is deleted at the end of the frame.
    bool IsDestroying() const { return m_destroying; }
    std::uint64_t InstanceId() const { return m_instanceId; }
    const std::shared_ptr<detail::Life>& LifeToken() const { return m_life; }

protected:
    friend class Runtime;
    bool m_destroying = false;

private:
    std::shared_ptr<detail::Life> m_life;
    std::uint64_t m_instanceId;
};

// A weak handle. Reads as missing once the object has been deleted (which happens at the
// end of the frame in which it was destroyed); until then it still reaches the object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            m_life = object->LifeToken();
            m_ptr = object;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return (m_life && m_life->object) ? m_ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Alive and not yet marked for destruction.
    bool IsUsable() const {
        T* p = Get();
        return p && !p->IsDestroying();
    }
    void Reset() {
        m_life.reset();
        m_ptr = nullptr;
    }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    std::shared_ptr<detail::Life> m_life;
    T* m_ptr = nullptr;
};

} // namespace zp

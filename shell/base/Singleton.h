// The three ways the game reaches its managers:
//   Singleton<T>        a plain object made on first access, alive for the whole run;
//   SingletonMono<T>    a component on the root node "MonoSingletionRoot", node and component
//                       made on first access;
//   SingletonGetMono<T> a component of the start scene that registers itself when it becomes
//                       active, as long as no other one of its kind is registered.
// Derive with the type itself: `class AudioMgr : public Singleton<AudioMgr>`.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <mutex>

template <class T>
class Singleton {
public:
    // Thread-safe first construction (a function-local static); the object lives until the
    // process ends. A T with a private constructor befriends Singleton<T>.
    static T& Instance() {
        static T instance;
        return instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;
};

namespace singleton_detail {
inline constexpr const char* kMonoRootName = "MonoSingletionRoot";
// The root node that carries the SingletonMono components, made when missing. Nothing in
// the game destroys root nodes (scenes and panels live under the layer roots of "Canvas"),
// so it lasts as long as its runtime: that is how it "survives scene loads".
zp::Node* FindOrCreateMonoRoot(zp::Runtime& runtime);
} // namespace singleton_detail

template <class T>
class SingletonMono : public zp::Component {
public:
    // The T on "MonoSingletionRoot" of the current runtime, root and component made when
    // missing. Null only when no runtime is alive. Frame-loop thread only.
    static T* Instance() {
        zp::Runtime* runtime = zp::Runtime::Current();
        if (T* existing = s_instance.Get()) {
            // A registration from another (older, still alive) runtime does not count.
            if (!runtime || &existing->GetRuntime() == runtime) return existing;
        }
        s_instance.Reset();
        if (!runtime) {
            zp::Log::Error("SingletonMono: no runtime is alive");
            return nullptr;
        }
        zp::Node* root = singleton_detail::FindOrCreateMonoRoot(*runtime);
        T* component = root->GetComponent<T>();
        if (!component || component->IsDestroying()) component = root->AddComponent<T>();
        s_instance = component;
        return component;
    }

    void OnDestroy() override {
        if (s_instance.Get() == this) s_instance.Reset();
    }

private:
    // A weak handle: it reads as missing once the component is deleted (with its node, or
    // with the runtime that owns it), so a stale pointer is never handed out.
    static inline zp::Ref<T> s_instance;
};

template <class T>
class SingletonGetMono : public zp::Component {
public:
    // The registered component, or null before one became active. Any thread may ask (SDK
    // callbacks reach ThreadManager this way) while the instance lives; the runtime must not
    // be torn down while other threads still use what they got.
    static T* Instance() {
        std::lock_guard lock(s_mutex);
        return s_instance.Get();
    }

    // Whether this component is the registered instance of its kind.
    bool IsRegisteredInstance() const {
        std::lock_guard lock(s_mutex);
        return s_instance.Get() == this;
    }

    // Registration runs on the first activation (Awake) and on every later one (OnEnable),
    // so a derived class that overrides one of the two without calling the base still
    // registers. A derived OnDestroy should call this one; if it does not, the weak handle
    // still clears when the component is deleted.
    void Awake() override { Register(); }
    void OnEnable() override { Register(); }
    void OnDestroy() override {
        std::lock_guard lock(s_mutex);
        if (s_instance.Get() == this) s_instance.Reset();
    }

private:
    void Register() {
        std::lock_guard lock(s_mutex);
        // The first one to become active wins; a later one is left alone, unregistered.
        if (!s_instance.Get()) s_instance = static_cast<T*>(this);
    }

    static inline std::mutex s_mutex;
    static inline zp::Ref<T> s_instance;
};

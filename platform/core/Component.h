// Base of every behaviour attached to a node. Lifecycle: Awake once when the node first
// becomes active in the hierarchy; OnEnable each time it becomes active and enabled; Start
// before its first Update; Update / LateUpdate each frame; FixedUpdate each fixed step;
// OnDisable when it stops being active and enabled; OnDestroy when it is deleted at the end
// of the frame in which it (or its node) was destroyed.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace zp {

class Node;
class Runtime;
struct Collision2D;
class Collider2D;

// The per-frame hooks a component class overrides, and whether it overrides any contact
// hook (OnCollision*, OnTrigger*); the runtime and the physics call a hook only on the
// components whose class has it.
enum FrameHook : std::uint8_t {
    kFixedUpdateHook = 1,
    kUpdateHook = 2,
    kLateUpdateHook = 4,
    kAllFrameHooks = 7,
    kContactHooks = 8,
    kAnyHook = 15,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node* GetNode() const { return m_node; }
    Runtime& GetRuntime() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return m_enableState; }
    bool HasStarted() const { return m_started; }

    template <class T>
    T* GetComponent() const;

    // Kind bits: a cast-free "is a" test for the few kinds the runtime's systems look up on
    // every frame. A class sets its bit in its constructor, so every class derived from it
    // carries it too. Bits 0-15 are the UI's (platform/ui/UiKinds.h); the rest are free.
    std::uint32_t Kinds() const { return m_kinds; }

    // --- routines (stopped when the node is destroyed or deactivated) ---
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    // --- delayed calls by name (scaled time; survive deactivation, end with the component) ---
    // Methods callable by name; Invoke(name, delay) looks them up here.
    void RegisterMethod(std::string name, std::function<void()> method);
    // Messages by name with one text argument, as an outside layer sends them to a node
    // (Node::SendMessage); a later registration of the same name replaces the earlier one.
    void RegisterMessage(std::string name, std::function<void(const std::string&)> handler);
    // Calls this component's handler of `name`; false when it has none.
    bool ReceiveMessage(const std::string& name, const std::string& argument);
    void Invoke(const std::string& name, float delay);
    void Invoke(const std::string& name, float delay, std::function<void()> call);
    void InvokeRepeating(const std::string& name, float delay, float rate);
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> call);
    void CancelInvoke();
    void CancelInvoke(const std::string& name);
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

    // Which of FixedUpdate, Update, LateUpdate and the contact hooks this component's class
    // overrides (all, unless it was made through Node::AddComponent or the template registry).
    std::uint8_t FrameHooks() const { return m_frameHooks; }
    bool FrameHooksPaused() const { return m_hooksPaused; }
    // The hooks class T overrides, told at compile time. A hook T declares where it cannot be
    // named from here (private or protected) counts as overridden.
    template <class T>
    static constexpr std::uint8_t FrameHooksOf();
    // Makes a T that knows its frame hooks.
    template <class T>
    static std::unique_ptr<T> Make() {
        auto component = std::make_unique<T>();
        component->m_frameHooks = FrameHooksOf<T>();
        return component;
    }

    // --- lifecycle hooks ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // --- contacts, delivered by the physics world after each step ---
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnCollisionExit2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerStay2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}

protected:
    void AddKinds(std::uint32_t bits) { m_kinds |= bits; }
    // While paused, the frame loop skips this component's FixedUpdate, Update and LateUpdate;
    // it keeps its place in their order. For components that know when they are idle.
    void PauseFrameHooks(bool paused);

private:
    friend class Node;
    friend class Runtime;

    void EnterActive();
    void LeaveActive();
    void SetEnableState(bool on);

    Node* m_node = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableState = false;  // OnEnable called and OnDisable not yet
    // Index in the runtime's list of each frame hook while registered (-1 where not).
    int m_hookSlot[3] = {-1, -1, -1};
    bool m_registered = false;   // in the runtime's enabled components
    std::uint8_t m_frameHooks = kAnyHook;
    bool m_hooksPaused = false;
    std::uint32_t m_kinds = 0;
    std::unordered_map<std::string, std::function<void()>> m_methods;
    std::unordered_map<std::string, std::function<void(const std::string&)>> m_messages;
};

} // namespace zp

#include "platform/core/Node.h"

namespace zp {
template <class T>
T* Component::GetComponent() const {
    return m_node->GetComponent<T>();
}

template <class T>
constexpr std::uint8_t Component::FrameHooksOf() {
    // &T::Update names Component::Update (of that type) exactly when no class from Component
    // down to T declares its own.
    constexpr bool fixed = !requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; };
    constexpr bool update = !requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; };
    constexpr bool late = !requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; };
    using OnCollision = void (Component::*)(const Collision2D&);
    using OnTrigger = void (Component::*)(Collider2D&);
    constexpr bool contacts =
        !requires { requires std::is_same_v<decltype(&T::OnCollisionEnter2D), OnCollision>; } ||
        !requires { requires std::is_same_v<decltype(&T::OnCollisionStay2D), OnCollision>; } ||
        !requires { requires std::is_same_v<decltype(&T::OnCollisionExit2D), OnCollision>; } ||
        !requires { requires std::is_same_v<decltype(&T::OnTriggerEnter2D), OnTrigger>; } ||
        !requires { requires std::is_same_v<decltype(&T::OnTriggerStay2D), OnTrigger>; } ||
        !requires { requires std::is_same_v<decltype(&T::OnTriggerExit2D), OnTrigger>; };
    return static_cast<std::uint8_t>((fixed ? kFixedUpdateHook : 0) | (update ? kUpdateHook : 0) |
                                     (late ? kLateUpdateHook : 0) | (contacts ? kContactHooks : 0));
}
} // namespace zp

// Base of every behaviour attached to a node. Lifecycle: Awake once when the node first
// becomes active in the hierarchy; OnEnable each time it becomes active and enabled; Start
// before its first Update; Update / LateUpdate each frame; FixedUpdate each fixed step;
// OnDisable when it stops being active and enabled; OnDestroy when it is deleted at the end
// of the frame in which it (or its node) was destroyed.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace zp {

class Node;
class Runtime;
struct Collision2D;
class Collider2D;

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
    int m_behaviourSlot = -1;    // index in the runtime's list of enabled components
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
} // namespace zp

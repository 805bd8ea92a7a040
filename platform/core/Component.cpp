/*
 * Drives a component's lifecycle and forwards its routines and delayed calls to the runtime's
 * scheduler. The node's activity arrives through EnterActive and LeaveActive, the component's own
 * switch through SetEnabled; these meet in SetEnableState, which pairs each OnEnable with an
 * OnDisable. Most methods reach the runtime through m_node and so need an attached component.
 */
#include "platform/core/Component.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace zp {

Component::~Component() = default;

Runtime& Component::GetRuntime() const { return m_node->GetRuntime(); }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (m_node && m_kinds) m_node->GetRuntime().TreeChanged();
    // Before Awake, or on an inactive node, only the flag changes; EnterActive acts on it later.
    if (!m_node || !m_node->ActiveInHierarchy() || !m_awoken) return;
    if (enabled && !m_enableState && !IsDestroying()) {
        SetEnableState(true);
    } else if (!enabled && m_enableState) {
        SetEnableState(false);
    }
}

void Component::EnterActive() {
    if (!m_awoken) {
        m_awoken = true;
        Awake();
    }
    // Tested after Awake(), which may itself have disabled the component or deactivated the node.
    if (m_enabled && !m_enableState && m_node->ActiveInHierarchy()) SetEnableState(true);
}

// Stops routines even if the component was disabled. SetEnabled(false) does not pass through here,
// and delayed calls are left pending.
void Component::LeaveActive() {
    GetRuntime().GetScheduler().StopAll(*this);
    if (m_enableState) SetEnableState(false);
}

void Component::PauseFrameHooks(bool paused) {
    if (m_hooksPaused == paused) return;
    m_hooksPaused = paused;
    if (m_registered && m_node) m_node->GetRuntime().SetHooksPaused(*this, paused);
}

void Component::SetEnableState(bool on) {
    // Set before the hooks run, so a SetEnabled(false) inside OnEnable sees the component as on
    // and reaches OnDisable.
    m_enableState = on;
    Runtime& runtime = GetRuntime();
    if (m_kinds) runtime.TreeChanged();
    if (on) {
        runtime.RegisterEnabled(*this);
        OnEnable();
    } else {
        runtime.UnregisterEnabled(*this);
        OnDisable();
    }
}

Coroutine Component::StartCoroutine(Routine routine) {
    if (!routine.IsValid()) return {};
    // Only the node has to be active; a disabled component may start routines.
    if (!m_node->ActiveInHierarchy()) {
        Log::Warning("StartCoroutine: '" + m_node->Path() + "' is inactive; the routine was not started");
        return {};
    }
    return GetRuntime().GetScheduler().Start(*this, std::move(routine));
}

void Component::StopCoroutine(const Coroutine& routine) { GetRuntime().GetScheduler().Stop(routine); }

void Component::StopAllCoroutines() { GetRuntime().GetScheduler().StopAll(*this); }

void Component::RegisterMethod(std::string name, std::function<void()> method) {
    m_methods[std::move(name)] = std::move(method);
}

void Component::RegisterMessage(std::string name, std::function<void(const std::string&)> handler) {
    m_messages[std::move(name)] = std::move(handler);
}

bool Component::ReceiveMessage(const std::string& name, const std::string& argument) {
    auto it = m_messages.find(name);
    if (it == m_messages.end() || !it->second) return false;
    // A copy: the handler may register messages or destroy this component.
    const std::function<void(const std::string&)> handler = it->second;
    // Nothing after this call may touch a member, as the component may be gone.
    handler(argument);
    return true;
}

// A single call is a repeating one with a rate of 0.
void Component::Invoke(const std::string& name, float delay) { InvokeRepeating(name, delay, 0.0f); }

void Component::Invoke(const std::string& name, float delay, std::function<void()> call) {
    InvokeRepeating(name, delay, 0.0f, std::move(call));
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate) {
    auto it = m_methods.find(name);
    if (it == m_methods.end()) {
        Log::Warning("Invoke: '" + m_node->Path() + "' has no method named '" + name + "'");
        return;
    }
    // The method is copied here, so registering the name again does not alter calls already
    // scheduled.
    InvokeRepeating(name, delay, rate, it->second);
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> call) {
    if (!call) return;
    GetRuntime().GetScheduler().Invoke(*this, name, delay, rate, std::move(call));
}

// A null name stands for all of this component's delayed calls.
void Component::CancelInvoke() { GetRuntime().GetScheduler().CancelInvoke(*this, nullptr); }

void Component::CancelInvoke(const std::string& name) { GetRuntime().GetScheduler().CancelInvoke(*this, &name); }

bool Component::IsInvoking(const std::string& name) const {
    return GetRuntime().GetScheduler().IsInvoking(*this, &name);
}

bool Component::IsInvoking() const { return GetRuntime().GetScheduler().IsInvoking(*this, nullptr); }

} // namespace zp

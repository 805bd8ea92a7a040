/*
 * Switches toggles on and off and keeps the members of a group consistent. Clicks and setters end
 * in Toggle::Set, which has the group switch the others off through NotifyToggleOn, and that calls
 * Set on those in turn. Toggles join the group's list when enabled and leave it when disabled, so
 * a disabled toggle does not count for the group.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Graphic.h"

#include <algorithm>

namespace zp {

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_group.Get()) old->UnregisterToggle(this);
    m_group = group;
    if (group && IsActiveAndEnabled()) {
        group->RegisterToggle(this);
        if (m_isOn) group->NotifyToggleOn(this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = m_group.Get()) {
        g->RegisterToggle(this);
        if (m_isOn && g->IsActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    ShowGraphic();
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = m_group.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void Toggle::Set(bool on, bool notify) {
    if (m_isOn == on) return;
    // Stored before the group is told: the other toggles then see one that is on in AnyTogglesOn
    // and can go off.
    m_isOn = on;
    ToggleGroup* g = m_group.Get();
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // The last toggle on in a group that does not allow switching off stays on.
        if (m_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            m_isOn = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    ShowGraphic();
    // If the group turned the toggle back on, m_isOn differs from the request and listeners are
    // not called.
    if (m_isOn == on && notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetRendererAlpha(m_isOn ? 1.0f : 0.0f);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(m_toggles.begin(), m_toggles.end(), [](const Ref<Toggle>& t) { return t && t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : m_toggles) {
        if (t) out.push_back(t.Get());
    }
    return out;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Toggles()) {
        if (t->IsOn()) out.push_back(t);
    }
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool old = allowSwitchOff;
    // Without this, Set would turn the last toggle back on. Listeners called during the loop see
    // the raised flag.
    allowSwitchOff = true;
    for (Toggle* t : Toggles()) t->Set(false, notify);
    allowSwitchOff = old;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    // Toggles returns a copy of the list, so a listener that registers or unregisters toggles does
    // not disturb this loop.
    for (Toggle* t : Toggles()) {
        if (t != toggle) t->Set(false, notify);
    }
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (const auto& t : m_toggles) {
        if (t == toggle) return;
    }
    m_toggles.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also drops references whose toggle is gone.
    m_toggles.erase(std::remove_if(m_toggles.begin(), m_toggles.end(),
                                   [toggle](const Ref<Toggle>& t) { return !t || t == toggle; }),
                    m_toggles.end());
}

void ToggleGroup::EnsureValidState() {
    const std::vector<Toggle*> toggles = Toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles.empty()) toggles.front()->SetIsOn(true);
    // More than one on (set up that way): keep the first.
    const std::vector<Toggle*> on = ActiveToggles();
    if (on.size() > 1) NotifyToggleOn(on.front());
}

} // namespace zp

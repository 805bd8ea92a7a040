// An on/off switch with a checkmark graphic, optionally one of a group of which at most
// one is on.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

#include <vector>

namespace zp {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    // The checkmark: drawn while on, hidden (alpha 0) while off.
    Ref<Graphic> graphic;
    // Called with the new value whenever it changes (also for a group's switch-off).
    UiEvent<bool> onValueChanged;

    bool IsOn() const { return m_isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* Group() const { return m_group.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(PointerEventData& eventData) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool m_isOn = false;
    Ref<ToggleGroup> m_group;
};

class ToggleGroup : public Component {
public:
    // Whether the on toggle may be switched off, leaving none on.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> Toggles() const;
    void SetAllTogglesOff(bool notify = true);
    // Turns every other toggle off.
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Without allowSwitchOff, turns the first toggle on when none is.
    void EnsureValidState();

    void Start() override { EnsureValidState(); }

private:
    std::vector<Ref<Toggle>> m_toggles;
};

} // namespace zp

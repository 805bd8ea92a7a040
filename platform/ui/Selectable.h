// Base of the controls the pointer works (buttons, toggles, sliders, scrollbars, input
// fields): whether it can be used, and a colour tint on a target graphic that shows the
// normal, highlighted (pointer over it), pressed, selected and disabled states.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventData.h"
#include "platform/ui/UiKinds.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zp {

class CanvasGroup;
class Graphic;
class Node;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Selectable() { AddKinds(ui_kind::kSelectable); }

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic that shows the state; the node's own graphic when not set.
    Ref<Graphic> targetGraphic;

    // The own flag and every canvas group above (a group with interactable off disables
    // the controls below it).
    bool IsInteractable() const;
    SelectionState CurrentSelectionState() const;
    bool IsPointerInside() const { return m_pointerInside; }
    bool IsPointerDown() const { return m_pointerDown; }
    bool IsSelected() const { return m_selected; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Keeps the tint in step with interactable changes; derived classes use Update. The
    // canvas groups above are found again only when the tree changed; their settings and
    // the own flag are read each time.
    void LateUpdate() override;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;

protected:
    void RefreshState();
    virtual void DoStateTransition(SelectionState state);

private:
    // The canvas groups' verdict, as CanvasGroup::InteractableAt gives it.
    bool GroupsAllowInteraction() const;

    // The enabled groups at and above the node, nearest first, with their nodes; found at
    // structure version m_groupsVersion.
    mutable std::vector<std::pair<const CanvasGroup*, const Node*>> m_groups;
    mutable std::uint64_t m_groupsVersion = ~std::uint64_t{0};
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_selected = false;
};

} // namespace zp

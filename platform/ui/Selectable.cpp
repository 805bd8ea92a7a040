/*
 * Keeps pointer and selection flags for a control, reduces them to one state and tints a graphic
 * to match. Event handlers record their flag and call RefreshState, which also runs in each
 * LateUpdate, so changes that raise no event still show. Interactability combines the own flag
 * with the canvas groups above, whose list is cached by the tree's structure version.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

namespace zp {

bool Selectable::IsInteractable() const { return interactable && GroupsAllowInteraction(); }

bool Selectable::GroupsAllowInteraction() const {
    const Node* node = GetNode();
    const std::uint64_t version = node->GetRuntime().StructureVersion();
    // The version starts with all bits set, a value a counter won't normally hold, so the first
    // call builds the list.
    if (version != m_groupsVersion) {
        m_groups.clear();
        for (const Node* n = node; n; n = n->Parent()) {
            // The node's mask rules out nodes without a group before their components are walked.
            if (!(n->KindMask() & ui_kind::kCanvasGroup)) continue;
            for (Component* c : n->ComponentsView()) {
                if ((c->Kinds() & ui_kind::kCanvasGroup) && c->IsActiveAndEnabled()) {
                    m_groups.emplace_back(static_cast<const CanvasGroup*>(c), n);
                }
            }
        }
        m_groupsVersion = version;
    }
    // A group that ignores its parents ends the walk after its own node.
    bool on = true;
    const Node* lastNode = nullptr;
    for (const auto& [group, owner] : m_groups) {
        // Groups on the same node as the ignoring one still count; the walk stops at the first
        // group on a higher node.
        if (lastNode && owner != lastNode) break;
        on = on && group->interactable;
        if (group->ignoreParentGroups) lastNode = owner;
    }
    return on;
}

// The order is the priority: a disabled control shows as disabled even while held, and a selected
// one doesn't show the highlight.
Selectable::SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown) return SelectionState::Pressed;
    if (m_selected) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetNode()->FirstOfKind<Graphic>(ui_kind::kGraphic);
}

void Selectable::OnEnable() { RefreshState(); }

void Selectable::OnDisable() {
    // The exit and up events may not arrive while disabled, so both flags are cleared here. The
    // selected flag is left as it is.
    m_pointerDown = false;
    m_pointerInside = false;
    Graphic* g = targetGraphic.Get();
    if (!g) g = GetNode()->FirstOfKind<Graphic>(ui_kind::kGraphic);
    // Takes the tint off, because RefreshState does nothing while the control is inactive.
    if (g && transition == Transition::ColorTint) g->SetRendererColor(Color::White());
}

void Selectable::LateUpdate() { RefreshState(); }

void Selectable::RefreshState() {
    if (!IsActiveAndEnabled()) return;
    DoStateTransition(CurrentSelectionState());
}

void Selectable::DoStateTransition(SelectionState state) {
    if (transition != Transition::ColorTint) return;
    // Without a target the node's own graphic shows the state (it may be added after us).
    Graphic* g = targetGraphic.Get();
    if (!g) g = GetNode()->FirstOfKind<Graphic>(ui_kind::kGraphic);
    if (!g) return;
    Color c = colors.normalColor;
    switch (state) {
        case SelectionState::Normal: c = colors.normalColor; break;
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
    }
    const float m = colors.colorMultiplier;
    // Each channel is capped at 1: 0.784 with a multiplier of 2 gives 1, not 1.568.
    g->SetRendererColor({std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)});
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    if (IsInteractable()) {
        if (UiSystem* ui = GetRuntime().GetSystem<UiSystem>()) ui->SetSelected(GetNode());
    }
    // Recorded even when the control can't be used. The state stays Disabled then, but turns to
    // Pressed if it becomes usable while the button is held.
    m_pointerDown = true;
    RefreshState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    m_pointerDown = false;
    RefreshState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
    RefreshState();
}

void Selectable::OnSelect() {
    m_selected = true;
    RefreshState();
}

void Selectable::OnDeselect() {
    m_selected = false;
    RefreshState();
}

} // namespace zp

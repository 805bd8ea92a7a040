// Canvases, the pointer hit-test component and canvas groups.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiKinds.h"

namespace zp {

// A canvas draws the graphics below it. A root canvas (one without a canvas above it) is
// sized to the screen's canvas every frame. A nested canvas draws with its parent canvas
// unless overrideSorting is on; then it sorts on its own by sortingOrder.
class Canvas : public Component {
public:
    Canvas() { AddKinds(ui_kind::kCanvas); }
    bool overrideSorting = false;
    int sortingOrder = 0;

    // True when no enabled canvas sits above this one.
    bool IsRootCanvas() const;
    // The order this canvas draws at: its own for a root or override-sorting canvas, else
    // its parent canvas's.
    int EffectiveSortingOrder() const;
    // The nearest enabled canvas at or above `node`, or null.
    static Canvas* Of(const Node* node);

    void OnEnable() override;
};

// Lets the pointer hit graphics of the canvas on the same node. Graphics of a canvas
// without one are not hit; a nested canvas needs its own.
class GraphicRaycaster : public Component {
public:
    GraphicRaycaster() { AddKinds(ui_kind::kGraphicRaycaster); }
};

// Fades, locks or lets taps through a whole subtree.
class CanvasGroup : public Component {
public:
    CanvasGroup() { AddKinds(ui_kind::kCanvasGroup); }
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }

    // The combined settings of the enabled groups at and above `node`, honouring
    // ignoreParentGroups.
    static float AlphaAt(const Node* node);
    static bool InteractableAt(const Node* node);
    static bool BlocksRaycastsAt(const Node* node);
};

} // namespace zp

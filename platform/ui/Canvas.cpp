/*
 * Answers canvas and canvas group questions by walking from a node up through its parents. Canvas
 * lookup ends at the nearest enabled canvas, while group settings are combined along the chain
 * until a group cuts it off. Nothing is cached here, so each call walks the tree again.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

namespace zp {

Canvas* Canvas::Of(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        if (!(n->KindMask() & ui_kind::kCanvas)) continue;
        for (Component* c : n->ComponentsView()) {
            // The static_cast relies on this kind bit, which the Canvas constructor sets.
            if ((c->Kinds() & ui_kind::kCanvas) && c->Enabled()) return static_cast<Canvas*>(c);
        }
    }
    return nullptr;
}

bool Canvas::IsRootCanvas() const {
    const Node* parent = GetNode() ? GetNode()->Parent() : nullptr;
    return Of(parent) == nullptr;
}

int Canvas::EffectiveSortingOrder() const {
    // A canvas nested two deep without overrideSorting climbs through its parent until an
    // overriding or root canvas supplies the order.
    if (overrideSorting || IsRootCanvas()) return sortingOrder;
    const Canvas* parent = Of(GetNode()->Parent());
    return parent ? parent->EffectiveSortingOrder() : sortingOrder;
}

void Canvas::OnEnable() {
    // Size a new root canvas at once so that code building a screen in this frame sees
    // the real size. Only an existing UI is asked; none is created from here.
    if (!IsRootCanvas()) return;
    if (UiSystem* ui = GetRuntime().GetSystem<UiSystem>()) GetNode()->SetRectSize(ui->CanvasSize());
}

namespace {

template <class F>
void ForEachGroup(const Node* node, F&& visit) {
    for (const Node* n = node; n; n = n->Parent()) {
        if (!(n->KindMask() & ui_kind::kCanvasGroup)) continue;
        bool stop = false;
        for (Component* c : n->ComponentsView()) {
            if (!(c->Kinds() & ui_kind::kCanvasGroup) || !c->IsActiveAndEnabled()) continue;
            auto* g = static_cast<CanvasGroup*>(c);
            visit(*g);
            // The flag is acted on only after this loop, so other groups on the same node still
            // count.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}

} // namespace

float CanvasGroup::AlphaAt(const Node* node) {
    float a = 1;
    // Alphas multiply: 0.5 inside 0.5 gives 0.25.
    ForEachGroup(node, [&](const CanvasGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
    return a;
}

bool CanvasGroup::InteractableAt(const Node* node) {
    bool on = true;
    ForEachGroup(node, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycastsAt(const Node* node) {
    bool on = true;
    ForEachGroup(node, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

} // namespace zp

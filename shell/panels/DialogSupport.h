// Small pieces every dialog shares: fitting the skin to the root canvas,
// finding a named part of the skin (a missing one is logged), and the screen height of a
// node for placing a native ad.
#pragma once

#include "shell/controls/ComponentEx.h"
#include "shell/views/ViewBase.h"

#include "platform/core/Node.h"

#include <string_view>

namespace dialogs {

// Sizes the view's skin to the root canvas; nothing without skin or canvas.
void FitSkinToCanvas(ViewBase& view);

// Logs that the view's skin lacks the node `name`.
void ReportMissing(const ViewBase& view, std::string_view name);

// The first T in the view's skin whose node is named `name` (inactive nodes included);
// null, with a log line, when the skin has none.
template <class T>
T* FindPart(ViewBase& view, std::string_view name) {
    T* found = ComponentEx::SeachTrs<T>(view.skin(), name);
    if (!found) ReportMissing(view, name);
    return found;
}

// Shows or hides the node of `part` when it exists.
template <class T>
void SetPartActive(T* part, bool active) {
    if (part) part->GetNode()->SetActive(active);
}

inline void SetPartActive(zp::Node* node, bool active) {
    if (node) node->SetActive(active);
}

// The screen y in pixels (from the bottom edge, truncated) of the node's world position;
// 0 without a node or without a UI in its runtime.
int ScreenYOf(const zp::Node* node);

} // namespace dialogs

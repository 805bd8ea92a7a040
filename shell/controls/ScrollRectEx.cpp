#include "shell/controls/ScrollRectEx.h"

#include "platform/core/Node.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Text.h"

#include <cmath>

bool ScrollRectEx::RowText(int index, std::string& out) const {
    zp::Node* c = content.Get();
    if (!c || index < 0 || index >= c->ChildCount()) return false;
    // A row is a node with its label on it or below it ("Text").
    zp::Text* label = c->Child(index)->GetComponentInChildren<zp::Text>(true);
    out = label ? label->text : std::string();
    return true;
}

// What the vertical scrollbar shows; the list's own position when it has none linked (the
// bar would show the same).
float ScrollRectEx::ScrollbarValue() {
    if (zp::Scrollbar* bar = verticalScrollbar.Get()) return bar->Value();
    return VerticalNormalizedPosition();
}

void ScrollRectEx::OnEnable() {
    ScrollRect::OnEnable();
    isOpen = false;
    zp::Node* c = content.Get();
    if (c && c->ChildCount() > 0) {
        RowText(2, CenterText);
        Index = 0;
    }
}

void ScrollRectEx::Update() {
    zp::Node* c = content.Get();
    if (!c || c->ChildCount() == 0) return;
    const float y = c->AnchoredPosition().y;
    if (!std::isfinite(y)) return;
    // Rows scrolled past the top, truncated toward zero.
    const int t = static_cast<int>(y / kRowHeight);
    RowText(ScrollbarValue() > 0 ? t + 2 : t + 3, CenterText);
}

void ScrollRectEx::OnEndDrag(zp::PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    if (e.button != zp::PointerEventData::Left) return;
    Snap();
}

void ScrollRectEx::Snap() {
    zp::Node* c = content.Get();
    if (!c) return;
    zp::Vec2 p = c->AnchoredPosition();
    if (!std::isfinite(p.y)) return;
    if (p.y < kFirstRowCatch) {
        p.y = 0;
        Index = 0;
    } else {
        const float r = std::fmod(p.y, kRowHeight);
        if (r > kRowCatch) {
            p.y += kRowHeight - r;  // on to the next row
        } else if (r > 0) {
            p.y -= r;  // back onto this one
        }
        // p.y now lies on a row boundary; rounding keeps float noise out of the index.
        Index = p.y >= kRowHeight ? static_cast<int>(std::lround(p.y / kRowHeight)) : 0;
    }
    c->SetAnchoredPosition(p);
    isOpen = false;
    // The drag's inertia would carry the list off the row again.
    StopMovement();
}

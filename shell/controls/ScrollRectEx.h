// A vertical picker list: rows 108 units high that snap into place when a drag ends, and the
// text of the row at the centre of the view (the district picker of the address form).
#pragma once

#include "platform/ui/ScrollRect.h"

#include <string>

class ScrollRectEx : public zp::ScrollRect {
public:
    static constexpr float kRowHeight = 108;
    // Up to this far down the list a drag end goes back to the top row.
    static constexpr float kFirstRowCatch = 85;
    // How far past a row boundary a drag end still falls back onto it.
    static constexpr float kRowCatch = 23;

    std::string CenterText;  // the text of the row at the centre
    int Index = 0;           // the top row after the last snap
    bool isOpen = false;     // cleared on enable and after each snap

    void OnEnable() override;
    void Update() override;
    void OnEndDrag(zp::PointerEventData& eventData) override;

    // Moves the content onto the nearest row boundary as a drag end does.
    void Snap();

private:
    // The text shown by the content's child `index`; false when there is no such child.
    bool RowText(int index, std::string& out) const;
    float ScrollbarValue();
};

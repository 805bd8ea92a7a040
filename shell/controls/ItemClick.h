// A list row that reports its index when tapped: rows are named "0", "1", ... and the click
// action receives the row node's name as a number.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"

#include <functional>

class ItemClick : public zp::Component {
public:
    std::function<void(int)> mClickAction;

    // Calls mClickAction with the row's index (a name that is no number is logged and ignored).
    void onItemClick();

    // The button whose clicks call onItemClick; by default the node's own, found when the
    // item wakes or, failing that, when it starts.
    void SetButton(zp::Button* button);
    zp::Button* GetButton() const { return m_button.Get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    zp::Ref<zp::Button> m_button;
    int m_listener = 0;
};

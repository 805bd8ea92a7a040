// The countdown on the shopping icon "Btn_FlyCart": from the remote configuration's
// `taobao_appear_time` (seconds) down in steps of a tenth of a second, its label "Time_"
// showing the seconds within the minute with one decimal (90 shows 30.0, runs down to 0.0,
// wraps to 59.9 and on to 0.0). When the count passes zero the icon hides and, unless the
// player has done with it (the key "FlyCart"), comes back counting 120 s later, for as long
// as the app runs.
//
// Lives on the icon's node; its return survives the icon being hidden (a delayed call of the
// component) and ends with it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <string>

namespace zp {
class Text;
}

class SkyCartTime : public zp::Component {
public:
    static constexpr float kStep = 0.1f;
    static constexpr float kHidden = 120;

    zp::Ref<zp::Text> Time_;
    float m_time = 0;  // seconds left
    float timer = 0;   // seconds since the last step

    // When the icon first becomes active: the count starts and the label is found.
    void Start() override;
    void Update() override;

    // The value to show this frame (taken before the frame's step), as "0.0"; then one step
    // when a tenth has gone by, and the icon hides once the count is below zero.
    std::string CountDown();
    // The icon shows again with a fresh count.
    void ShowCartRed();

private:
    void ResetCount();
};

/*
 * Asks the player to allow notifications and reports the opening and the answer as events. Either
 * button closes the dialog; only "Btn_Go" calls into Android first.
 */
#include "screens/Panel_Notice.h"

#include "ads_analytics/StatisticUtil.h"
#include "device/AndroidSend.h"

#include "platform/core/Node.h"

void Panel_Notice::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Notice;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::OpacityNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Notice::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Notice");
}

void Panel_Notice::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    StatisticUtil::sendEvent("notification_show");
}

void Panel_Notice::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    if (name == "Btn_Go") {
        StatisticUtil::sendEvent("notification_allow_click");
        // The dialog closes without waiting for an outcome, so the event above records the tap,
        // not whether notifications were turned on.
        AndroidSend::setNotice();
        Close();
    } else if (name == "Btn_Close") {
        StatisticUtil::sendEvent("notification_close_click");
        Close();
    }
}

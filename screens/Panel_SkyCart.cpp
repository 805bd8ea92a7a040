/*
 * Promotes a shopping app and makes the player wait before the dialog can be dismissed. OnInit
 * hides "Btn_Close" and schedules its return; "Btn_Open" works from the start and closes the
 * dialog too.
 */
#include "screens/Panel_SkyCart.h"

#include "ads_analytics/StatisticUtil.h"
#include "device/AndroidSend.h"
#include "shell/panels/DialogSupport.h"

#include "platform/core/Node.h"

void Panel_SkyCart::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_SkyCart;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_SkyCart::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_SkyCart");
}

void Panel_SkyCart::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    StatisticUtil::sendEvent("taobao__dialog_show");
    // The delayed call ends with the panel, so a dialog gone early shows nothing.
    zp::Node* close = dialogs::FindPart<zp::Node>(*this, "Btn_Close");
    if (!close) return;
    // Switched off here as well, so the delay holds whatever state the skin gives the button.
    close->SetActive(false);
    // With kCloseDelay at 3.0 the button returns after three seconds; the Ref is checked again
    // then because the node may be gone.
    Invoke("ShowClose", kCloseDelay, [close = zp::Ref<zp::Node>(close)] {
        if (close) close->SetActive(true);
    });
}

void Panel_SkyCart::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    if (name == "Btn_Open") {
        StatisticUtil::sendEvent("taobao__dialog_click");
        AndroidSend::OpenAli();
        Close();
    } else if (name == "Btn_Close") {
        Close();
    }
}

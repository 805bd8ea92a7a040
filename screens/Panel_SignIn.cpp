/*
 * Sets up a full panel that slides in without a mask and can do nothing but close itself.
 */
#include "screens/Panel_SignIn.h"

#include "shell/panels/DialogSupport.h"

#include "platform/core/Node.h"

void Panel_SignIn::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_SignIn;
    _showStyle = PanelMgr::PanelShowStyle::RightToSlide;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_SignIn::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_GameSite");
}

void Panel_SignIn::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
}

void Panel_SignIn::OnClick(zp::Node* node) {
    // Null is ruled out before the name is read; other nodes are ignored.
    if (node && node->Name() == "Btn_Close") Close();
}

/*
 * Slides in from the right and requests a native ad at the screen height of its anchor node. Both
 * of its buttons simply close the panel.
 */
#include "screens/Panel_FirstTree.h"

#include "ads_analytics/AdManager.h"
#include "shell/panels/DialogSupport.h"

#include "platform/core/Node.h"

void Panel_FirstTree::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_FirstTree;
    _showStyle = PanelMgr::PanelShowStyle::RightToSlide;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_FirstTree::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_FirstTree");
}

void Panel_FirstTree::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    // The skin is fitted before the ad is requested, because the anchor's screen height is read
    // from the laid-out skin.
    dialogs::FitSkinToCanvas(*this);
    adBcImage = dialogs::FindPart<zp::Node>(*this, "adBcImage");
    // Without its anchor there is no place for the ad.
    if (!adBcImage) return;
    // A tap on the ad does nothing further here.
    if (AdManager* ads = AdManager::Instance()) ads->showNativeAd(dialogs::ScreenYOf(adBcImage.Get()), [](const std::string&) {});
}

void Panel_FirstTree::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    // Closing makes no call to the ad manager, so the native ad is not taken down here.
    if (name == "Btn_Close" || name == "Btn_GetTree") Close();
}

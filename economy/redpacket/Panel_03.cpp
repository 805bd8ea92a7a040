/*
 * Runs two small dialogs that share one pattern: the close button is hidden on opening and shown
 * by a timer, and m_closed lets the first closing action win. The first dialog leads to the
 * withdraw panel. The second plays a rewarded video and, once the reward arrives, reports it to
 * the board through Config and closes.
 */
#include "economy/redpacket/Panel_03.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "device/AndroidSend.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/DialogSupport.h"

#include "platform/core/Node.h"

#include <string>

namespace {

// The close button `name` of the dialog's skin, shown `delay` seconds after it opens.
zp::Node* ShowCloseLater(PanelBase& dialog, const char* name, float delay) {
    zp::Node* close = dialogs::FindPart<zp::Node>(dialog, name);
    if (!close) return nullptr;
    close->SetActive(false);
    const zp::Ref<zp::Node> node(close);
    // The timer holds a reference to the button, not to the dialog, and checks it, so a button
    // destroyed within the delay is left alone.
    dialog.Invoke("ShowClose", delay, [node] {
        if (node) node->SetActive(true);
    });
    return close;
}

} // namespace

void Panel_03::OnInitFront() {
    PanelBase::OnInitFront();
    redpacket::StyleDialog(*this, PanelName::Panel_03);
}

void Panel_03::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_03");
}

void Panel_03::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    mLock = ShowCloseLater(*this, "Btn_0.3_close", kCloseDelay);
}

void Panel_03::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_0.3_close") {
        // Set before Close, so a second tap handled while the dialog is closing does nothing.
        m_closed = true;
        Close();
    } else if (name == "Btn_Dialog_0.3" || name == "Btn_0.3_open") {
        m_closed = true;
        Close();
        // Raised before the withdraw panel is shown, so it is already in place when that panel
        // opens.
        if (Config* config = Config::Instance()) config->showHandle = true;
        if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel<PanelName::Panel_Withdraw>();
    }
}

void Panel_03_tips::OnInitFront() {
    PanelBase::OnInitFront();
    redpacket::StyleDialog(*this, PanelName::Panel_03_tips);
}

void Panel_03_tips::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_03_tips");
}

void Panel_03_tips::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    mLock = ShowCloseLater(*this, "Btn_close", kCloseDelay);
}

void Panel_03_tips::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_close") {
        m_closed = true;
        Close();
    } else if (name == "Btn_03_tips") {
        AdManager* ads = AdManager::Instance();
        // Without a video the tap does nothing (the facade starts loading one).
        if (!ads || !ads->hasRewardAd()) return;
        StatisticUtil::sendEvent("red_cash_dialog_rv_show");
        // The reward may come after the dialog is destroyed; the reference then tests false and
        // nothing is counted. m_closed stays false while the video plays, so the offer can be
        // tapped again if no reward comes.
        const zp::Ref<Panel_03_tips> self(this);
        ads->showRewardAd([self](const std::string&) {
            if (self) self->OnVideoGranted();
        }, StatisticConstant::rv_location_5);
    }
}

// Counts one reward per dialog: the first sets m_closed, and a repeated one, or one that arrives
// after the player closed the dialog, returns at once.
void Panel_03_tips::OnVideoGranted() {
    if (m_closed) return;
    m_closed = true;
    AndroidSend::send("rv_show");
    if (Config* config = Config::Instance()) config->updateRvNum.Invoke();
    Close();
}

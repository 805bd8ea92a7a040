/*
 * Offers a new game in the middle of the current one. InitData fills in the two scores and
 * OnShowed adds the native ad. "Btn_Continue" reaches Restart directly or through a video's reward
 * callback, while "Btn_Close" leaves the board alone. Both ways out set m_done before they close,
 * and OnClick and Restart do nothing once it is set.
 */
#include "screens/Panel_Restart.h"

#include "shell/panels/DialogSupport.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/StringAddUnit.h"
#include "state/DataManager.h"

#include "platform/ui/Text.h"

void Panel_Restart::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Restart;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Restart::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Restart");
}

void Panel_Restart::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    InitData();
}

void Panel_Restart::InitData() {
    StatisticUtil::sendEvent("restart_dialog_show");
    // Each label is looked up on its own, so one absent from the skin doesn't keep the other from
    // being filled.
    if (auto* now = dialogs::FindPart<zp::Text>(*this, "NowText")) {
        now->text = StringAddUnit::addUnit(DataManager::getScore());
    }
    if (auto* best = dialogs::FindPart<zp::Text>(*this, "Max_Text")) {
        best->text = StringAddUnit::addUnit(DataManager::getMaxScore());
    }
    adBcImage = dialogs::FindPart<zp::Image>(*this, "Image2");
    dialogs::SetPartActive(adBcImage.Get(), HttpDataManager::GetConfigInfo().cash_out);
}

void Panel_Restart::OnShowed() {
    PanelBase::OnShowed();
    // Being at a fixed height, the ad doesn't need adBcImage to exist; a tap on it is only
    // reported.
    ShowNative(kNativeAdY, [](const std::string&) { StatisticUtil::sendEvent("restart_dialog_click_native"); });
}

void Panel_Restart::OnClick(zp::Node* node) {
    if (!node || m_done) return;
    const std::string& name = node->Name();
    if (name == "Btn_Continue") {
        StatisticUtil::sendEvent("restart_dialog_click_restart");
        // The extra event is sent only when a video is ready, just before it is requested, so it
        // counts requests rather than videos watched to the end.
        if (VideoReady()) {
            StatisticUtil::sendEvent("restart_dialog_rv_show");
            // The reward may come after the dialog is gone; then there is nothing to restart.
            ShowVideo([self = zp::Ref<Panel_Restart>(this)] {
                if (self) self->Restart();
            });
        } else {
            Restart();
        }
    } else if (name == "Btn_Close") {
        StatisticUtil::sendEvent("restart_dialog_click_close");
        // Set before closing, so a reward that arrives afterwards can't start a new game for a
        // player who chose to keep playing.
        m_done = true;
        RemoveNative();
        Close();
    }
}

void Panel_Restart::Restart() {
    // One new game per dialog, however many reward callbacks arrive.
    if (m_done) return;
    // Set before RetryEvent is raised, so a listener that leads back here finds the restart
    // already taken.
    m_done = true;
    RemoveNative();
    if (Config* config = Config::Instance()) config->RetryEvent.Invoke();
    Close();
}

bool Panel_Restart::VideoReady() const {
    AdManager* ads = AdManager::Instance();
    // No AdManager counts as no video, and the restart is then free.
    return ads && ads->hasRewardAd();
}

void Panel_Restart::ShowVideo(std::function<void()> onReward) {
    // The facade posts the reward to the frame loop before calling back.
    if (AdManager* ads = AdManager::Instance()) {
        // Moved into the lambda because the reward comes after this function has returned; the
        // facade's string isn't used.
        ads->showRewardAd([onReward = std::move(onReward)](const std::string&) { onReward(); },
                          StatisticConstant::rv_location_1);
    }
}

void Panel_Restart::ShowNative(int screenY, std::function<void(const std::string&)> onClick) {
    // Without an AdManager the click handler is dropped and never runs.
    if (AdManager* ads = AdManager::Instance()) ads->showNativeAd(screenY, std::move(onClick));
}

void Panel_Restart::RemoveNative() {
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}

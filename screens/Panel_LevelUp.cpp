/*
 * Raises the stored level as soon as the dialog opens and settles the rest on the way out.
 * InitData flags the dialog on Config, raises the level and reports it; OnShowed then places the
 * native ad. Both buttons lead through Finish, which counts the level-up, resets the progress and
 * raises LevelUp, to CloseWithInterstitial. m_closed keeps a late tap or a second Close from
 * repeating any of this.
 */
#include "screens/Panel_LevelUp.h"

#include "shell/panels/DialogSupport.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "shell/base/AudioMgr.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kTag = "Panel_LevelUp";
// Levels whose first reach is reported to the attribution service.
constexpr int kFirstReportedLevel = 1;
constexpr int kLastReportedLevel = 7;

} // namespace

void Panel_LevelUp::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_LevelUp;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_LevelUp::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_LevelUp");
}

void Panel_LevelUp::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    InitData();
}

void Panel_LevelUp::InitData() {
    // Stays set until Close clears it, so a way out of the dialog must pass through Close.
    if (Config* config = Config::Instance()) config->isLevelShow = true;
    StatisticUtil::sendEvent("grade_dialog_show");
    AfStatisticUtil::senEvent("Level_upgrade");
    StatisticUtil::levelAdd();

    // Raised before it is read back, so the label, the statistics and the message to Android carry
    // the new level: going from 3 to 4 shows "Lv.4".
    DataManager::addLevel(1);
    const int level = DataManager::getLevel();
    StatisticUtil::maxLevelSet(level);
    if (auto* number = dialogs::FindPart<zp::Text>(*this, "LeveNumber")) number->text = "Lv." + std::to_string(level);
    AndroidSend::sendToutiao("Levelup", level);
    // Both ends are included: level 7 still sends "highlevel_over7", level 8 sends nothing.
    if (level >= kFirstReportedLevel && level <= kLastReportedLevel) {
        AfStatisticUtil::senEvent("highlevel_over" + std::to_string(level));
    }
    adBcImage = dialogs::FindPart<zp::Image>(*this, "ImageBc");
    dialogs::SetPartActive(adBcImage.Get(), HttpDataManager::GetConfigInfo().cash_out);

    AudioMgr::Instance().PlayAudios("04", 1);
}

void Panel_LevelUp::OnShowed() {
    PanelBase::OnShowed();
    // The height comes from the image InitData looked up, so InitData must have run; without that
    // image a null node is passed on.
    ShowNative(dialogs::ScreenYOf(adBcImage ? adBcImage->GetNode() : nullptr));
}

void Panel_LevelUp::OnClick(zp::Node* node) {
    // Once closed, a further tap would count another level-up and raise LevelUp again.
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Continue") {
        Finish(true);
    } else if (name == "Btn_Close") {
        Finish(false);
    }
}

void Panel_LevelUp::Finish(bool fromContinue) {
    // Counted before CloseWithInterstitial reads the number, so this level-up is included: with N
    // = 4, a count of 3 becomes 4 and the interstitial is due.
    DataManager::addLevelNum();
    if (fromContinue) StatisticUtil::sendEvent("grade_dialog_click_continue");
    RemoveNative();
    // Set before LevelUp is raised, so a listener that reads the progress finds it already reset.
    DataManager::setExp(1);
    if (Config* config = Config::Instance()) config->LevelUp.Invoke();
    CloseWithInterstitial();
}

void Panel_LevelUp::CloseWithInterstitial() {
    // Closing comes first, so an unusable setting can't keep the dialog open.
    Close();
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    const int levelNum = DataManager::getLevelNum();
    // An empty result means the text was present but no number, since an unset or empty setting
    // gives the default; that is why the setting can be dereferenced for the log.
    if (!InterstitialEvery(info.upgrade_dialog_close_show_inter)) {
        LogUtil::Error(kTag, "upgrade_dialog_close_show_inter 不是数字: " + *info.upgrade_dialog_close_show_inter);
        return;
    }
    if (ShowsInterstitial(info.upgrade_dialog_close_show_inter, levelNum)) ShowInterstitial();
}

void Panel_LevelUp::Close() {
    if (m_closed) return;
    m_closed = true;
    PanelBase::Close();
    Config* config = Config::Instance();
    if (!config) return;
    // Cleared before showRedBag is raised, so a listener that checks the flag no longer sees the
    // dialog as open.
    config->isLevelShow = false;
    config->showRedBag.Invoke();
}

std::optional<int> Panel_LevelUp::InterstitialEvery(const std::optional<std::string>& setting) {
    if (!setting || setting->empty()) return kDefaultInterstitialEvery;
    const std::optional<double> value = zp::ParseDouble(*setting);
    if (!value) return std::nullopt;
    // Truncated towards zero; a huge value means "hardly ever", kept inside int.
    constexpr double kMax = std::numeric_limits<int>::max();
    // "2.9" gives 2, "-3" gives 3 and "0.5" gives 0. fmin also picks the limit if its other
    // argument is NaN, so the cast to int stays defined.
    const double every = std::fmin(std::fabs(std::trunc(*value)), kMax);
    return static_cast<int>(every);
}

bool Panel_LevelUp::ShowsInterstitial(const std::optional<std::string>& setting, int levelNum) {
    const std::optional<int> every = InterstitialEvery(setting);
    // Zero has to be caught here because the modulo below would divide by it. With N = 4, level-up
    // 8 shows the interstitial and 9 doesn't.
    if (!every || *every == 0) return false;
    return levelNum % *every == 0;
}

void Panel_LevelUp::ShowNative(int screenY) {
    // A tap on the ad does nothing further here.
    if (AdManager* ads = AdManager::Instance()) ads->showNativeAd(screenY, [](const std::string&) {});
}

void Panel_LevelUp::RemoveNative() {
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}

void Panel_LevelUp::ShowInterstitial() {
    // Nothing happens when it closes.
    if (AdManager* ads = AdManager::Instance()) {
        ads->showInterstitialAd([](const std::string&) {}, StatisticConstant::inter_location_1);
    }
}

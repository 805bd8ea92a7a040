/*
 * Shows how a game ended and hands the board back on closing. InitData flags the dialog on Config,
 * hides the banner and takes the result from the typed arguments; OnShowed adds the native ad. A
 * lost game restarts either at once or from a video's reward callback, and both ways meet in
 * Restart. The buttons and Restart end in Close, which undoes the flag and the banner change from
 * InitData. m_closed turns later taps and callbacks into no-ops.
 */
#include "screens/Panel_PassCheckpoint.h"

#include "shell/panels/DialogSupport.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "board/StringAddUnit.h"
#include "device/LogUtil.h"
#include "shell/base/AudioMgr.h"
#include "state/DataManager.h"

#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* kTag = "Panel_PassCheckpoint";
// How many numbered balls took a value this game; a new game counts from 0.
constexpr const char* kDropCountKey = "dijigeQQ";

// Takes null, so a label absent from the skin is skipped and the other one is still filled.
void SetText(zp::Text* label, const std::string& value) {
    if (label) label->text = value;
}

} // namespace

void Panel_PassCheckpoint::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_PassCheckpoint;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_PassCheckpoint::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_PassCheckpoint");
}

void Panel_PassCheckpoint::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    InitData();
}

void Panel_PassCheckpoint::InitData() {
    if (Config* config = Config::Instance()) config->isOpenCheckpoint = true;
    HideBanner();
    // Looked up before ShowResult, which switches this image on or off.
    adBcImage = dialogs::FindPart<zp::Image>(*this, "ImageBc");

    // Opened without any arguments, the dialog logs nothing, but ShowResult is skipped then too
    // and isWin keeps its default of false.
    if (const PanelArgsOf<PanelName::Panel_PassCheckpoint>* args = ArgsOf<PanelName::Panel_PassCheckpoint>()) {
        isWin = args->isWin;
        ShowResult();
    } else if (!_panelArgs.empty()) {
        // An untyped caller's mistake must not take the game down; the views stay as the skin has them.
        LogUtil::Error(kTag, "参数不是结果面板的参数，按无参数打开");
    }

    StatisticUtil::sendEventWithLevel(isWin ? "pass_succeed_dialog_show" : "pass_fail_dialog_show");
    if (isWin) {
        StatisticUtil::gradeAdd();
    } else {
        StatisticUtil::failAdd();
    }
}

void Panel_PassCheckpoint::ShowResult() {
    if (zp::Node* win = dialogs::FindPart<zp::Node>(*this, "Win")) win->SetActive(isWin);
    if (zp::Node* lose = dialogs::FindPart<zp::Node>(*this, "Lose")) lose->SetActive(!isWin);

    const std::string score = StringAddUnit::addUnit(DataManager::getScore());
    const std::string best = StringAddUnit::addUnit(DataManager::getMaxScore());
    // Each view has its own pair of labels, the losing one prefixed "Lose_"; only the pair of the
    // visible view is written.
    SetText(dialogs::FindPart<zp::Text>(*this, isWin ? "Now_Text" : "Lose_Now_Text"), score);
    SetText(dialogs::FindPart<zp::Text>(*this, isWin ? "Data_Text" : "Lose_Data_Text"), best);

    AudioMgr::Instance().PlayAudios(isWin ? "03" : "05", 1);
    // The ad background follows the cash_out setting of the remote configuration, whichever view
    // is shown.
    dialogs::SetPartActive(adBcImage.Get(), HttpDataManager::GetConfigInfo().cash_out);
}

void Panel_PassCheckpoint::OnShowed() {
    PanelBase::OnShowed();
    // Uses the image found in InitData, which must therefore have run; a missing image passes a
    // null node.
    ShowNative(dialogs::ScreenYOf(adBcImage ? adBcImage->GetNode() : nullptr));
}

void Panel_PassCheckpoint::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Continue") {
        // No RetryEvent is raised on this path; what follows on the board comes from Close.
        StatisticUtil::sendEventWithLevel("pass_succeed_dialog_click_continue");
        RemoveNative();
        Close();
    } else if (name == "Btn_Lose_Continue") {
        StatisticUtil::sendEventWithLevel("pass_fail_dialog_click_restart");
        // The dialog stays open and m_closed stays false while the video runs, so if no reward
        // callback comes, its buttons still react.
        if (VideoReady()) {
            // The reward may come after the dialog is gone; then there is nothing to restart.
            ShowVideo([self = zp::Ref<Panel_PassCheckpoint>(this)] {
                if (self) self->Restart();
            });
        } else {
            Restart();
        }
    } else if (name == "Btn_Close") {
        RemoveNative();
        Close();
    }
}

void Panel_PassCheckpoint::Restart() {
    // One new game per dialog, however many reward callbacks arrive.
    if (m_closed) return;
    // Raised before Close, so the board has been told to start over by the time Close raises
    // JudgeLevelUp.
    if (Config* config = Config::Instance()) config->RetryEvent.Invoke();
    RemoveNative();
    // Only a restart resets this count; "Btn_Continue" and "Btn_Close" leave it as it is.
    zp::PlayerPrefs::SetInt(kDropCountKey, 0);
    Close();
}

void Panel_PassCheckpoint::Close() {
    if (m_closed) return;
    // Set before the base class closes, so a nested call returns at once and JudgeLevelUp is
    // raised a single time.
    m_closed = true;
    PanelBase::Close();
    ShowBanner();
    if (Config* config = Config::Instance()) {
        // Cleared before JudgeLevelUp is raised, so a listener that checks the flag finds the
        // dialog closed.
        config->isOpenCheckpoint = false;
        config->JudgeLevelUp.Invoke();
    }
    // Stands outside the Config check, so it is reset even when there is no Config.
    Scene_Main::isOpenCreatMerge = false;
}

bool Panel_PassCheckpoint::VideoReady() const {
    AdManager* ads = AdManager::Instance();
    // Without an AdManager the answer is false, which sends OnClick straight to Restart.
    return ads && ads->hasRewardAd();
}

void Panel_PassCheckpoint::ShowVideo(std::function<void()> onReward) {
    // The facade posts the reward to the frame loop before calling back.
    if (AdManager* ads = AdManager::Instance()) {
        // The callback is moved into the lambda because it must outlive this call; the string the
        // facade passes is ignored.
        ads->showRewardAd([onReward = std::move(onReward)](const std::string&) { onReward(); },
                          StatisticConstant::rv_location_1);
    }
}

void Panel_PassCheckpoint::ShowNative(int screenY) {
    // A tap on the ad does nothing further here.
    if (AdManager* ads = AdManager::Instance()) ads->showNativeAd(screenY, [](const std::string&) {});
}

void Panel_PassCheckpoint::RemoveNative() {
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}

void Panel_PassCheckpoint::HideBanner() {
    if (AdManager* ads = AdManager::Instance()) ads->hideBanner();
}

void Panel_PassCheckpoint::ShowBanner() {
    if (AdManager* ads = AdManager::Instance()) ads->showBanner();
}

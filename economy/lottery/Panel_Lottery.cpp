/*
 * Drives a two-page dialog around two flags that are only ever raised: m_drawn once the red packet
 * is drawn, m_closed on the first Close. Opening picks a page; on the luck page a granted video
 * leads through OnVideoGranted to ShowResult, the one place that draws and credits. Taps check the
 * flags, so collecting needs a drawn packet. Collecting and giving up both take the ad down and
 * close before they touch the board's balance.
 */
#include "economy/lottery/Panel_Lottery.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "shell/base/AudioMgr.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* kTag = "Panel_Lottery";

void SetText(zp::Text* text, const std::string& value) {
    // A skin may lack the label; the draw and the credit go on without it.
    if (text) text->text = value;
}

} // namespace

void Panel_Lottery::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Lottery;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    // m_drawn and m_closed are not cleared on opening, so one panel object serves one opening: a
    // reused one would ignore taps and draw nothing.
    _cache = false;
}

void Panel_Lottery::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Lottery");
}

void Panel_Lottery::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);

    // Taken before a page shows, so the hold already stands when the result page credits.
    m_levelUpHold.Take();
    const auto* open = ArgsOf<PanelName::Panel_Lottery>();
    isOpen = open && open->isOpen;
    // Must run before either page is shown, since both reach their nodes and labels through these
    // references.
    FindParts();
    if (isOpen) {
        ShowLuck();
    } else {
        ShowResult();
    }
    AudioMgr::Instance().PlayAudios("06", 1);
}

void Panel_Lottery::FindParts() {
    zp::Node* skin = this->skin();
    auto page = [&](const char* name) -> zp::Node* {
        zp::Node* root = skin ? skin->FindChild(name) : nullptr;
        if (!root) dialogs::ReportMissing(*this, name);
        return root;
    };
    Luck = page("Luck");
    Result = page("Result");
    adBcImage = dialogs::FindPart<zp::Image>(*this, "ImageBc");
    m_drawText = dialogs::FindPart<zp::Text>(*this, "Draw_Text");
    m_currentText = dialogs::FindPart<zp::Text>(*this, "Current_Text");
}

void Panel_Lottery::ShowLuck() {
    RemoveNativeAd();
    dialogs::SetPartActive(Luck.Get(), true);
    dialogs::SetPartActive(Result.Get(), false);
    SetText(m_drawText.Get(), "");
    SetText(m_currentText.Get(), "");
    Animate(Luck.Get());
}

void Panel_Lottery::ShowResult() {
    dialogs::SetPartActive(Luck.Get(), false);
    dialogs::SetPartActive(Result.Get(), true);
    // One red packet per dialog, however the result page is reached.
    if (!m_drawn) {
        mReward = redpacket::DrawReward();
        m_drawn = true;
        SetText(m_drawText.Get(), mReward.reward.ToString());
        // Credited before the balance is read, so the second label already includes this packet.
        redpacket::Credit(mReward);
        SetText(m_currentText.Get(), redpacket::Yuan(DataManager::getCurrentMoney()));
    }
    Animate(Result.Get());
    ShowNativeAd();
}

void Panel_Lottery::Animate(zp::Node* page) {
    if (!page) return;
    // Decorations: a skin without them simply stands still.
    if (zp::Node* rays = page->Find("Rays")) {
        zp::tween::KillTweensOf(rays);
        // Each loop goes on from where the last ended, so the turn has no jump: from 30 degrees to
        // -330, then to -690, 14 seconds a round.
        zp::tween::LocalRotate(rays, {0, 0, rays->LocalEulerAngles().z - 360}, 14.0f, zp::RotateMode::Beyond360)
            .SetEase(zp::Ease::Linear)
            .SetLoops(-1, zp::LoopType::Incremental);
    }
    for (const char* name : {"Bag", "Btn_Red", "Btn_withdraw"}) {
        zp::Node* node = page->Find(name);
        if (!node) continue;
        zp::tween::KillTweensOf(node);
        // A killed tween can leave the node mid-breath. Starting from 1.03, say, the endless swing
        // would run between 1.03 and 1.06 instead of 1 and 1.06.
        node->SetLocalScale({1, 1, 1});
        zp::tween::Scale(node, 1.06f, 0.7f).SetEase(zp::Ease::InOutSine).SetLoops(-1, zp::LoopType::Yoyo);
    }
    if (zp::Node* amount = page->Find("Amount")) {
        zp::tween::KillTweensOf(amount);
        amount->SetLocalScale({0.2f, 0.2f, 1});
        zp::tween::NewSequence()
            .Append(zp::tween::Scale(amount, 1.15f, 0.25f).SetEase(zp::Ease::OutQuad))
            .Append(zp::tween::Scale(amount, 1.0f, 0.15f).SetEase(zp::Ease::InOutSine));
    }
}

void Panel_Lottery::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Red") {
        if (!m_drawn) WatchVideo();
    } else if (name == "Btn_withdraw") {
        if (!m_drawn) return;
        RemoveNativeAd();
        Close();
        // mReward is still read after Close, so closing must not destroy the panel on the spot.
        redpacket::RefreshBoardMoney(mReward);
    } else if (name == "Btn_Close") {
        GiveUp();
    }
}

void Panel_Lottery::WatchVideo() {
    AdManager* ads = AdManager::Instance();
    // Without a video the tap does nothing (the facade starts loading one).
    if (!ads || !ads->hasRewardAd()) return;
    // The facade hands the reward to the frame loop; the dialog may be gone by then.
    const zp::Ref<Panel_Lottery> self(this);
    ads->showRewardAd([self](const std::string&) {
        if (self) self->OnVideoGranted();
    }, StatisticConstant::rv_location_1);
}

void Panel_Lottery::OnVideoGranted() {
    // One draw per dialog, however many rewards arrive.
    if (m_closed || m_drawn) return;
    ShowResult();
}

void Panel_Lottery::GiveUp() {
    // Counts as given up even when the packet was already drawn and credited.
    DataManager::addGiveUpNum();
    RemoveNativeAd();
    Close();
    // The red packet was credited all the same: the board's balance shows it, without the
    // flight that collecting it brings.
    if (m_drawn) {
        if (Config* config = Config::Instance()) config->updateMoney.Invoke();
    }
    redpacket::GiveUpInterstitial(StatisticConstant::inter_location_1, kTag);
}

void Panel_Lottery::ShowNativeAd() {
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    // Raised only when there is an ad manager to ask; OnDestroy relies on it to know whether an ad
    // still has to go.
    m_nativeShown = true;
    dialogs::SetPartActive(adBcImage.Get(), true);
    // A tap on the ad does nothing further here.
    ads->showNativeAd(kNativeAdHeight, [](const std::string&) {});
}

void Panel_Lottery::RemoveNativeAd() {
    m_nativeShown = false;
    dialogs::SetPartActive(adBcImage.Get(), false);
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}

void Panel_Lottery::Close() {
    if (m_closed) return;
    m_closed = true;
    PanelBase::Close();
    // The hold goes before the board is asked to judge a level-up; the other way round, the
    // request would arrive while this dialog still held it back.
    m_levelUpHold.Release();
    if (Config* config = Config::Instance()) config->JudgeLevelUp.Invoke();
}

void Panel_Lottery::OnDestroy() {
    // Close does not take the ad down itself, so an exit that skipped the buttons is caught here.
    if (m_nativeShown) RemoveNativeAd();
    m_levelUpHold.Release();
    PanelBase::OnDestroy();
}

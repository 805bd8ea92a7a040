/*
 * Runs a two-page dialog in which money is paid when the reward is drawn, not when the dialog
 * closes. OnInit picks the starting page and ShowPage shows it; entering the open page draws,
 * credits and counts the reward, while leaving the locked page draws and credits without counting.
 * Both ways out call Close and then RefreshMoney, which reads the same mReward that was paid.
 */
#include "economy/redpacket/Panel_red_bag_new.h"

#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "shell/base/AudioMgr.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"

namespace {

constexpr const char* kTag = "Panel_red_bag_new";

} // namespace

void Panel_red_bag_new::OnInitFront() {
    PanelBase::OnInitFront();
    redpacket::StyleDialog(*this, PanelName::Panel_red_bag_new);
}

void Panel_red_bag_new::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_red_bag_new");
}

void Panel_red_bag_new::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);

    StatisticUtil::sendEvent("red_cash_dialog_show");
    m_levelUpHold.Take();
    // A page other than 1 or 2 is logged and the locked page stays. A requested page 2 pays as
    // soon as the dialog opens.
    if (const auto* page = ArgsOf<PanelName::Panel_red_bag_new>()) {
        if (page->page == INDEX_LOCK || page->page == INDEX_OPEN) {
            mCurrentIndex = page->page;
        } else {
            LogUtil::Error(kTag, "没有这一页: " + std::to_string(page->page) + "，打开红包页");
        }
    }
    zp::Node* skin = this->skin();
    mLock = skin ? skin->FindChild("Btn_Lock") : nullptr;
    mOpen = skin ? skin->FindChild("Btn_Open") : nullptr;
    if (!mLock) dialogs::ReportMissing(*this, "Btn_Lock");
    if (!mOpen) dialogs::ReportMissing(*this, "Btn_Open");
    ShowPage();
    AudioMgr::Instance().PlayAudios("06", 1);
}

void Panel_red_bag_new::ShowPage() {
    dialogs::SetPartActive(mLock.Get(), mCurrentIndex == INDEX_LOCK);
    dialogs::SetPartActive(mOpen.Get(), mCurrentIndex == INDEX_OPEN);
    if (mCurrentIndex == INDEX_LOCK) {
        // The timer holds the page node, not the dialog. If the packet is opened within the three
        // seconds the timer still activates the button, but OnClick ignores Btn_close once the
        // page is 2.
        const zp::Ref<zp::Node> lock = mLock;
        Invoke("ShowLockClose", kCloseDelay, [lock] {
            if (zp::Node* close = lock ? lock->Find("Btn_close") : nullptr) close->SetActive(true);
        });
        return;
    }
    // Running this branch again would pay again, so OnClick lets Btn_Lock through only while the
    // page is still 1.
    mReward = redpacket::DrawReward();
    m_drawn = true;
    redpacket::Credit(mReward);
    redpacket::CountOpened(mReward);
    if (zp::Node* close = mOpen ? mOpen->Find("Btn_open_close") : nullptr) close->SetActive(true);
}

void Panel_red_bag_new::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Lock") {
        if (mCurrentIndex != INDEX_LOCK) return;
        StatisticUtil::sendEvent("red_cash_dialog_click_open");
        mCurrentIndex = INDEX_OPEN;
        ShowPage();
        StatisticUtil::sendEvent("redpack_first_dialog_get");
    } else if (name == "Btn_close") {
        if (mCurrentIndex != INDEX_LOCK) return;
        StatisticUtil::sendEvent("red_cash_dialog_click_close");
        StatisticUtil::sendEvent("red_cash_dialog_click_giveup");
        DataManager::addGiveUpNum();
        mReward = redpacket::DrawReward();
        m_drawn = true;
        redpacket::Credit(mReward);
        Close();
        RefreshMoney();
    } else if (name == "Btn_open_close" || name == "Btn_Open") {
        if (mCurrentIndex != INDEX_OPEN) return;
        Close();
        RefreshMoney();
    }
}

void Panel_red_bag_new::RefreshMoney() {
    if (m_drawn) redpacket::RefreshBoardMoney(mReward);
}

void Panel_red_bag_new::Close() {
    if (m_closed) return;
    m_closed = true;
    PanelBase::Close();
    m_levelUpHold.Release();
    // Raised after the hold is released, because a listener that checks isOpenLottery would
    // otherwise still find the level-up blocked.
    if (Config* config = Config::Instance()) config->JudgeLevelUp.Invoke();
}

void Panel_red_bag_new::OnDestroy() {
    // Does nothing after a normal Close; it matters when the dialog is destroyed without one.
    m_levelUpHold.Release();
    PanelBase::OnDestroy();
}

/*
 * Drives a red packet through three pages: locked, open and fly. mCurrentIndex says which page is
 * up, and ShowPage both displays and fills it. A locked packet opens free while the balance is
 * zero and after a rewarded video otherwise. The open page credits its reward as soon as it is
 * filled, the fly page only when the player saves it. Each way out passes through Close, which
 * undoes what OnInit set up: the level-up hold, the native ad and the hidden banner.
 */
#include "economy/redpacket/Panel_red_bag.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/NativeBase.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace {

constexpr const char* kTag = "Panel_red_bag";
// Merged red packets counted towards phone draws, one draw per ten.
constexpr int kMergedRedLimit = 30;
// A credit comes with the 10th, 20th and 30th packet; Panel_Phone turns each credit into a draw.
constexpr int kMergedRedPerDraw = 10;
// The small withdrawal the open page may offer.
constexpr float kSmallTier = 0.3f;

// Tiers are floats, and 0.3 has no exact float form, so a small tolerance is used instead of
// equality.
bool IsSmallTier(float tier) { return std::fabs(tier - kSmallTier) < 1e-4f; }

// The next large tier, and the player's own next tier (-1 each once the ladder is done).
float NextTier(float start) {
    const WithdrawalBase* rules = WithdrawalBase::Instance();
    return rules ? rules->GetWithdrawal(start) : -1.0f;
}

void SetText(zp::Text* text, const std::string& value) {
    if (text) text->text = value;
}

} // namespace

void Panel_red_bag::OnInitFront() {
    PanelBase::OnInitFront();
    redpacket::StyleDialog(*this, PanelName::Panel_red_bag);
}

void Panel_red_bag::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_red_bag");
}

void Panel_red_bag::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);

    StatisticUtil::sendEvent("red_cash_dialog_show");
    // Held until Close or OnDestroy releases it.
    m_levelUpHold.Take();

    // A page number out of range is logged and mCurrentIndex keeps the value it had. FindParts and
    // ShowPage must follow this, as ShowPage acts on the page chosen here.
    if (const auto* page = ArgsOf<PanelName::Panel_red_bag>()) {
        if (page->page >= INDEX_LOCK && page->page <= INDEX_FLY) {
            mCurrentIndex = page->page;
        } else {
            LogUtil::Error(kTag, "没有这一页: " + std::to_string(page->page) + "，打开红包页");
        }
    }
    FindParts();
    ShowPage();
    AudioMgr::Instance().PlayAudios("06", 1);

    AdManager* ads = AdManager::Instance();
    if (mCurrentIndex == INDEX_LOCK && ads) ads->updateInitCustomMap();
    if (NativeBase* native = NativeBase::Instance()) native->ShowNative({mLock.Get(), mOpen.Get(), mFly.Get()});
    if (ads) ads->hideBanner();

    if (Config* config = Config::Instance()) {
        const zp::Ref<Panel_red_bag> self(this);
        redpacket::PaceInterstitial(config->red_inter_show, HttpDataManager::GetConfigInfo().red_inter_show,
                                    InterClose, StatisticConstant::inter_location_2, [self] {
                                        // Close passes the same flag to PaceInterstitial for the
                                        // ad after an opened packet, so what happens to this first
                                        // ad carries over to the second.
                                        if (self) self->InterClose = true;
                                    });
    }
    // A tap on the ad does nothing further here.
    if (ads) ads->showNativeAd(kNativeAdHeight, [](const std::string&) {});
}

void Panel_red_bag::FindParts() {
    zp::Node* skin = this->skin();
    auto page = [&](const char* name) -> zp::Node* {
        zp::Node* root = skin ? skin->FindChild(name) : nullptr;
        if (!root) dialogs::ReportMissing(*this, name);
        return root;
    };
    // The root of the locked page is itself the node whose tap opens the packet in OnClick.
    mLock = page("Btn_Lock");
    mOpen = page("open");
    mFly = page("fly");
    open_reward = dialogs::FindPart<zp::Text>(*this, "open_reward");
    over_money = dialogs::FindPart<zp::Text>(*this, "over_money");
    mTotal = dialogs::FindPart<zp::Text>(*this, "Total");
    fly_reward = dialogs::FindPart<zp::Text>(*this, "fly_reward");
    mTip = dialogs::FindPart<zp::Node>(*this, "load_tip");
    NewpeopHande = dialogs::FindPart<zp::Node>(*this, "NewpeopHande");
}

// Searches only below the current page's root, because names such as "total_" are looked up on
// more than one page and a search of the whole skin could find the wrong one.
zp::Text* Panel_red_bag::PageText(const char* name) {
    zp::Node* root = mCurrentIndex == INDEX_FLY ? mFly.Get() : mCurrentIndex == INDEX_OPEN ? mOpen.Get() : mLock.Get();
    zp::Text* text = root ? ComponentEx::SeachTrs<zp::Text>(root, name) : nullptr;
    if (!text) dialogs::ReportMissing(*this, name);
    return text;
}

// Not a plain redraw: filling the open page draws and credits a reward, and filling the fly page
// draws a new one. Call it once per page change, or the player is paid twice.
void Panel_red_bag::ShowPage() {
    dialogs::SetPartActive(mLock.Get(), mCurrentIndex == INDEX_LOCK);
    dialogs::SetPartActive(mOpen.Get(), mCurrentIndex == INDEX_OPEN);
    dialogs::SetPartActive(mFly.Get(), mCurrentIndex == INDEX_FLY);
    switch (mCurrentIndex) {
    case INDEX_LOCK: {
        const zp::Ref<zp::Node> lock = mLock;
        // The locked page withholds its close button for a while; the other two show theirs as
        // soon as they are filled.
        Invoke("ShowLockClose", kCloseDelay, [lock] {
            if (zp::Node* close = lock ? lock->Find("Btn_close") : nullptr) close->SetActive(true);
        });
        break;
    }
    case INDEX_OPEN:
        FillOpenPage();
        break;
    case INDEX_FLY:
        FillFlyPage();
        break;
    default:
        break;
    }
}

void Panel_red_bag::FillOpenPage() {
    mReward = redpacket::DrawReward();
    m_drawn = true;
    SetText(open_reward.Get(), redpacket::Yuan(mReward.reward.ToDouble()));
    // Credited before the balance is read, so the total and the amount left to earn below already
    // include this reward.
    redpacket::Credit(mReward);
    const float balance = DataManager::getCurrentMoney();
    SetText(over_money.Get(), redpacket::Yuan(balance));

    const float left = redpacket::LeftToEarn(balance, NextTier(kSmallTier));
    const int quota = WithdrawalData::Get03RvNum();
    const double progress = redpacket::WithdrawProgress(WithdrawalData::GetLookRvNumber(), quota);
    // The ladder is asked from 0 when lesstixian is set and from 0.3 otherwise. Only an answer of
    // 0.3 can lead to the withdraw offer; the -1 of a finished ladder or missing rules does not
    // match.
    const float ownNext = NextTier(Scene_Main::lesstixian ? 0.0f : kSmallTier);
    if (progress >= 100 && IsSmallTier(ownNext)) {
        dialogs::SetPartActive(NewpeopHande.Get(), true);
        // Btn_continue reads this to go on to the withdraw panel after closing.
        isWithDraw = true;
        SetText(mTotal.Get(), "您有0.3元可以提现");
        SetText(PageText("ContinueText"), "立即提现");
    } else {
        SetText(mTotal.Get(), "再赚取" + redpacket::Yuan(left) + "元可提现");
    }
    SetText(PageText("total_"), redpacket::Yuan(left));
    redpacket::CountOpened(mReward);
    if (zp::Node* close = mOpen ? mOpen->Find("Btn_open_close") : nullptr) close->SetActive(true);
}

// Draws the reward but does not credit it, so the amount left to earn is worked out without it.
// Btn_fly_save credits it; Btn_fly_close leaves it unpaid.
void Panel_red_bag::FillFlyPage() {
    mReward = redpacket::DrawReward();
    m_drawn = true;
    SetText(fly_reward.Get(), redpacket::Yuan(mReward.reward.ToDouble()));
    const float left = redpacket::LeftToEarn(DataManager::getCurrentMoney(), NextTier(kSmallTier));
    SetText(PageText("total_"), redpacket::Yuan(left));
    if (zp::Node* close = mFly ? mFly->Find("Btn_fly_close") : nullptr) close->SetActive(true);
}

void Panel_red_bag::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Lock") {
        if (mCurrentIndex == INDEX_LOCK) OpenLocked();
    } else if (name == "Btn_close") {
        if (mCurrentIndex != INDEX_LOCK) return;
        StatisticUtil::sendEvent("red_cash_dialog_click_close");
        StatisticUtil::sendEvent("red_cash_dialog_click_giveup");
        // With money already earned, leaving the locked page gives the packet up. With a zero
        // balance the reward is drawn and credited here, though the open page is never shown.
        if (DataManager::getCurrentMoney() != 0) {
            GiveUp();
            return;
        }
        // The very first red packet is paid however the player leaves it.
        DataManager::addGiveUpNum();
        mReward = redpacket::DrawReward();
        m_drawn = true;
        redpacket::Credit(mReward);
        Close();
        // Runs after Close and still reads m_drawn and mReward, so Close must leave the object
        // alive until this handler returns. The other exits rely on the same.
        RefreshMoney();
    } else if (name == "Btn_open_close") {
        Close();
        RefreshMoney();
    } else if (name == "Btn_continue") {
        Close();
        RefreshMoney();
        if (isWithDraw) {
            dialogs::SetPartActive(NewpeopHande.Get(), false);
            if (Config* config = Config::Instance()) config->showHandle = true;
            if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel<PanelName::Panel_Withdraw>();
        }
    } else if (name == "Btn_fly_save") {
        if (mCurrentIndex != INDEX_FLY) return;
        // The only place the fly reward is paid. The page check above matters because the open
        // page has already credited its own mReward.
        redpacket::Credit(mReward);
        Close();
        RefreshMoney();
    } else if (name == "Btn_fly_close") {
        Close();
    }
}

void Panel_red_bag::OpenLocked() {
    StatisticUtil::sendEvent("red_cash_dialog_click_open");
    AndroidSend::sendWithUserId("red_cash_dialog_click_open");
    // This first opening skips the video and also the counters in OnVideoGranted, so it does not
    // count towards phone draws.
    if (DataManager::getCurrentMoney() == 0) {
        mCurrentIndex = INDEX_OPEN;
        if (Config* config = Config::Instance()) config->Redopen = true;
        ShowPage();
        StatisticUtil::sendEvent("redpack_first_dialog_get");
        return;
    }
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->hasRewardAd()) {
        dialogs::SetPartActive(mTip.Get(), true);
        StatisticUtil::sendEvent("ad_rv_show_failed");
        // The timer holds the tip rather than the dialog, so it has nothing to touch if the dialog
        // is destroyed first.
        const zp::Ref<zp::Node> tip = mTip;
        Invoke("HideTip", kTipSeconds, [tip] {
            if (tip) tip->SetActive(false);
        });
        return;
    }
    StatisticUtil::sendEvent("red_cash_dialog_rv_show");
    // The facade hands the reward to the frame loop; the dialog may be gone by then.
    const zp::Ref<Panel_red_bag> self(this);
    ads->showRewardAd([self](const std::string&) {
        if (self) self->OnVideoGranted();
    }, StatisticConstant::rv_location_3);
}

void Panel_red_bag::OnVideoGranted() {
    // One opening per red packet, however many rewards arrive.
    if (m_closed || mCurrentIndex != INDEX_LOCK) return;
    AndroidSend::send("rv_show");
    if (Config* config = Config::Instance()) config->Redopen = true;
    WithdrawalData::AddAllRed();
    WithdrawalData::AddContinuityRed();
    WithdrawalData::AddContinuityDay_min_red();
    // Leaving INDEX_LOCK is what makes the check above refuse a second reward.
    mCurrentIndex = INDEX_OPEN;
    // Going from 9 to 10 adds a credit. At 30 one more packet is still counted, giving 31, which
    // adds no credit and ends the counting, so this path grants three credits.
    if (DataManager::getMergaRedNum() <= kMergedRedLimit) {
        DataManager::addMergaRedNum(1);
        if (DataManager::getMergaRedNum() % kMergedRedPerDraw == 0) DataManager::addRedMergaLotteryNum(1);
    }
    ShowPage();
}

void Panel_red_bag::GiveUp() {
    // The page is still INDEX_LOCK here, so Close skips its own interstitial and the give-up one
    // below is the only one requested.
    Close();
    DataManager::addGiveUpNum();
    redpacket::GiveUpInterstitial(StatisticConstant::inter_location_5, kTag);
}

void Panel_red_bag::RefreshMoney() {
    // Without a draw mReward holds nothing to show, so the board is left as it is.
    if (m_drawn) redpacket::RefreshBoardMoney(mReward);
}

// The m_closed check makes the clean-up run once, however many buttons or callbacks ask for it.
void Panel_red_bag::Close() {
    if (m_closed) return;
    m_closed = true;
    PanelBase::Close();
    // Released before JudgeLevelUp is invoked, so that check no longer finds this dialog's hold.
    m_levelUpHold.Release();
    Config* config = Config::Instance();
    if (config) config->JudgeLevelUp.Invoke();
    if (NativeBase* native = NativeBase::Instance()) {
        native->CloseNative();
    } else if (AdManager* ads = AdManager::Instance()) {
        ads->removeNativeAd();
    }
    if (AdManager* ads = AdManager::Instance()) ads->showBanner();
    if (mCurrentIndex == INDEX_OPEN && config) {
        // The interstitial after an opened red packet; the dialog is gone when it closes.
        redpacket::PaceInterstitial(config->complete_inter_show, HttpDataManager::GetConfigInfo().complete_inter_show,
                                    InterClose, StatisticConstant::inter_location_3, nullptr);
    }
}

void Panel_red_bag::OnDestroy() {
    // For a dialog destroyed without Close. After a normal Close this is a second call, so Release
    // has to tolerate being repeated.
    m_levelUpHold.Release();
    PanelBase::OnDestroy();
}

/*
 * Drives one dialog through page sequences chosen by the reward location. A locked packet waits
 * for a rewarded video and then opens and pays; a puzzle split opens and pays at once; the rain
 * runs countdown, rain and result on named timers and pays only after a video. Both paying methods
 * add to the balance first and leave the amount in m_unrefreshed, which Close passes to the board.
 * The flags m_opened, m_collected and m_closed keep late callbacks and repeated clicks from paying
 * or closing twice.
 */
#include "economy/redrain/Panel_Red.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/NativeBase.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "economy/RewardManager.h"
#include "shell/base/AudioMgr.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/DialogSupport.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/json/NumberFormat.h"
#include "platform/tween/Tween.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace {

constexpr const char* kTag = "Panel_Red";
// Timers are started and cancelled by name, so both calls must use the same constant.
constexpr const char* kCountdownInvoke = "TimeDrop";
constexpr const char* kRainClockInvoke = "RainClock";

std::string Yuan(double amount) { return zp::FormatFixed(amount, 2); }

// A text missing from the skin is skipped, so the page flow and the payment go on without it.
void SetText(zp::Text* text, const std::string& value) {
    if (text) text->text = value;
}

// A small beat on a number that just changed.
void Pulse(zp::Text* text) {
    zp::Node* node = text ? text->GetNode() : nullptr;
    if (!node) return;
    // The previous beat is stopped first; otherwise two tweens would write the same node's scale.
    zp::tween::KillTweensOf(node);
    node->SetLocalScale(zp::Vec3(1.35f, 1.35f, 1.0f));
    zp::tween::Scale(node, 1.0f, 0.35f).SetEase(zp::Ease::OutBack);
}

// Takes the balance as a parameter because the rain draws at a raised one.
RewardInfo NextReward(float balance) {
    RewardManager* rewards = RewardManager::Instance();
    return rewards ? rewards->getNextReward(balance) : RewardInfo::Fallback();
}

} // namespace

// The locked locations are asked for first, so a new one needs only its row in LockedLookOf.
Panel_Red::Opening Panel_Red::OpeningOf(RewardLocation location) {
    if (LockedLookOf(location)) return Opening::Locked;
    switch (location) {
    case RewardLocation::rv_redpack_rain: return Opening::Rain;
    case RewardLocation::rv_puzzle_split: return Opening::Opened;
    default: return Opening::Nothing;
    }
}

// The title and the coin emission rate of a locked page; rv_levelpass, for instance, gets "通关红包"
// and a rate of 5. No value means that the location does not start locked.
std::optional<Panel_Red::LockedLook> Panel_Red::LockedLookOf(RewardLocation location) {
    switch (location) {
    case RewardLocation::rv_new_user: return LockedLook{"新人红包", 20};
    case RewardLocation::rv_levelpass: return LockedLook{"通关红包", 5};
    case RewardLocation::rv_big_redpack: return LockedLook{"大额红包", 10};
    case RewardLocation::rv_super_redpack: return LockedLook{"超级红包", 20};
    case RewardLocation::rv_quest: return LockedLook{"任务完成", 10};
    case RewardLocation::rv_flychest: return LockedLook{"飞行宝箱", 10};
    default: return std::nullopt;
    }
}

void Panel_Red::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Red;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Red::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Red");
}

void Panel_Red::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    if (const auto* request = ArgsOf<PanelName::Panel_Red>()) location = static_cast<RewardLocation>(request->location);
    // Must run before any ShowPage call, since pages are looked up in m_Childs. All of them are
    // then hidden, so whatever the skin left active does not show beside the starting page.
    FindParts();
    for (int i = 0; i < kPages; ++i) ShowPage(i, false);

    switch (OpeningOf(location)) {
    case Opening::Locked:
        // OpeningOf returns Locked only when LockedLookOf has a value, so the dereference holds.
        ShowLocked(*LockedLookOf(location));
        break;
    case Opening::Rain:
        StartCountdown();
        break;
    case Opening::Opened:
        ShowOpened();
        break;
    case Opening::Nothing:
        LogUtil::D(kTag, "这个位置没有页面: " + std::to_string(static_cast<int>(location)));
        break;
    }
}

void Panel_Red::FindParts() {
    m_Childs.clear();
    if (zp::Node* skin = this->skin()) {
        // A page's index is its position among the skin's direct children, so reordering them in
        // the skin changes which page a PAGE_ constant means.
        for (zp::Node* child : skin->Children()) m_Childs.emplace_back(child);
    }
    if (m_Childs.size() != kPages) {
        LogUtil::Error(kTag, "皮肤应有 " + std::to_string(kPages) + " 页，实有 " + std::to_string(m_Childs.size()));
    }
    lock_red_title = dialogs::FindPart<zp::Text>(*this, "lock_red_title");
    open_leave_money = dialogs::FindPart<zp::Text>(*this, "open_leave_money");
    open_reward_value = dialogs::FindPart<zp::Text>(*this, "open_reward_value");
    TimeDrop = dialogs::FindPart<zp::Text>(*this, "TimeDrop");
    rain_reward = dialogs::FindPart<zp::Text>(*this, "rain_reward");
    rain_time = dialogs::FindPart<zp::Text>(*this, "rain_time");
    m_Effect_jinbi = dialogs::FindPart<zp::ParticleSystem>(*this, "Effect_jinbi");
    Btn_lock_close = dialogs::FindPart<zp::Node>(*this, "Btn_lock_close");
    Btn_rain_close = dialogs::FindPart<zp::Node>(*this, "Btn_rain_close");
}

zp::Node* Panel_Red::Page(int index) const {
    // An index outside the children found gives null, which covers a skin with too few pages.
    return index >= 0 && index < static_cast<int>(m_Childs.size()) ? m_Childs[index].Get() : nullptr;
}

void Panel_Red::ShowPage(int index, bool show) { dialogs::SetPartActive(Page(index), show); }

void Panel_Red::ShowLocked(const LockedLook& look) {
    SetText(lock_red_title.Get(), look.title);
    // A new user's packet gets neither the delayed close button nor the native ad.
    if (location != RewardLocation::rv_new_user) {
        const zp::Ref<zp::Node> close = Btn_lock_close;
        Invoke("ShowLockClose", kCloseDelay, [close] {
            if (close) close->SetActive(true);
        });
        if (NativeBase* native = NativeBase::Instance()) native->ShowNative({Page(PAGE_LOCK), Page(PAGE_OPEN), Page(PAGE_RESULT)});
    }
    ShowPage(PAGE_LOCK, true);
    AudioMgr::Instance().PlayAudios("06", 1);
    if (zp::ParticleSystem* coins = m_Effect_jinbi.Get()) {
        coins->GetNode()->SetActive(true);
        coins->emissionRate = look.coinRate;
        coins->Play();
    }
}

void Panel_Red::ShowOpened() {
    // Two videos could both be granted before the page changes; the second grant ends here, so the
    // packet is counted and paid once.
    if (m_opened) return;
    m_opened = true;
    DataManager::addRedBagOpen();
    // The locked packets draw their row when they open, at the balance of that moment, and
    // pay it there; the board hears of it when the dialog closes.
    mReward = NextReward(DataManager::getCurrentMoney());
    const float amount = mReward.reward.ToFloat();
    if (amount > 0) {
        DataManager::addMoney(amount);
        // Kept until Close, so the board is told of the amount after the dialog has closed, while
        // the balance already has it.
        m_unrefreshed = mReward.reward.ToDouble();
    }
    SetText(open_reward_value.Get(), Yuan(mReward.reward.ToDouble()));
    SetText(open_leave_money.Get(), kOpenLeave);
    ShowPage(PAGE_OPEN, true);
    ShowPage(PAGE_LOCK, false);
    AudioMgr::Instance().PlayAudios("06", 1);
}

void Panel_Red::StartCountdown() {
    timeCount = kCountdownFrom;
    SetText(TimeDrop.Get(), std::to_string(timeCount));
    ShowPage(PAGE_COUNTDOWN, true);
    InvokeRepeating(kCountdownInvoke, 1.0f, 1.0f, [this] { CountDown(); });
}

// Starting from 3, the beats show 2, 1 and 0 one second apart, and the beat that reaches 0 starts
// the rain.
void Panel_Red::CountDown() {
    --timeCount;
    SetText(TimeDrop.Get(), std::to_string(timeCount));
    Pulse(TimeDrop.Get());
    if (timeCount > 0) return;
    // Without this the repeating timer would start another rain every second.
    CancelInvoke(kCountdownInvoke);
    StartRain();
}

void Panel_Red::StartRain() {
    m_rainLeft = static_cast<int>(kRainSeconds);
    SetText(rain_time.Get(), std::to_string(m_rainLeft));
    // The rain page's bags start falling as it becomes active.
    ShowPage(PAGE_RAIN, true);
    ShowPage(PAGE_COUNTDOWN, false);
    AudioMgr::Instance().PlayAudios("06", 1);
    // This clock only updates the number shown; the separate RainEnd timer ends the rain. The
    // floor at 0 keeps a late tick from showing a negative time.
    InvokeRepeating(kRainClockInvoke, 1.0f, 1.0f, [this] {
        m_rainLeft = std::max(0, m_rainLeft - 1);
        SetText(rain_time.Get(), std::to_string(m_rainLeft));
    });
    Invoke("RainEnd", kRainSeconds, [this] { EndRain(); });
}

void Panel_Red::EndRain() {
    CancelInvoke(kRainClockInvoke);
    ShowPage(PAGE_RESULT, true);
    ShowPage(PAGE_RAIN, false);
    // A balance under kRainLeastBalance is raised to it for the draw only. Nothing is paid yet:
    // the row stays in mReward, so Collect pays exactly the amount shown here.
    mReward = NextReward(std::max(DataManager::getCurrentMoney(), kRainLeastBalance));
    SetText(rain_reward.Get(), Yuan(mReward.reward.ToDouble()));
    Pulse(rain_reward.Get());
    AudioMgr::Instance().PlayAudios("06", 1);
    const zp::Ref<zp::Node> close = Btn_rain_close;
    Invoke("ShowRainClose", kCloseDelay, [close] {
        if (close) close->SetActive(true);
    });
}

void Panel_Red::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_lock_open") {
        if (m_opened) return;
        // m_opened is set when the reward arrives, not on the click, so a video that never pays
        // leaves the button usable.
        WithVideo([](Panel_Red& self) { self.ShowOpened(); });
    } else if (name == "Btn_lock_close") {
        // The way out of a packet the player does not open: nothing is paid.
        CloseNative();
        Close();
    } else if (name == "Btn_open_close") {
        CloseNative();
        Close();
    } else if (name == "Btn_ran_open") {
        if (m_collected) return;
        CloseNative();
        WithVideo([](Panel_Red& self) { self.Collect(); });
    } else if (name == "Btn_rain_close") {
        // Leaves the rain's reward unpaid; m_unrefreshed is still 0, so the board is not told of
        // anything.
        Close();
    }
}

// Runs `then` once the video's reward arrives. With no ad ready it only shows a tip and changes no
// state, so the player can try again.
void Panel_Red::WithVideo(std::function<void(Panel_Red&)> then) {
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->hasRewardAd()) {
        LogicTips::Show(kNoVideoTip);
        return;
    }
    // The facade hands the reward to the frame loop; the dialog may be gone by then.
    const zp::Ref<Panel_Red> self(this);
    ads->showRewardAd([self, then = std::move(then)](const std::string&) {
        // Checked when the reward arrives, not when the video starts, because both actions change
        // the dialog and pay. The dialog is passed in, so the callers' lambdas need not capture
        // it.
        if (self && !self->m_closed) then(*self);
    }, StatisticConstant::rv_location_3);
}

void Panel_Red::Collect() {
    // Set before paying, so a second granted video cannot add the same reward again.
    if (m_collected) return;
    m_collected = true;
    StatisticUtil::sendEvent("rain_game_rv_show");
    const float amount = mReward.reward.ToFloat();
    if (amount > 0) DataManager::addMoney(amount);
    m_unrefreshed = mReward.reward.ToDouble();
    Close();
}

void Panel_Red::CloseNative() {
    // The ad manager is asked directly only when there is no NativeBase instance.
    if (NativeBase* native = NativeBase::Instance()) {
        native->CloseNative();
    } else if (AdManager* ads = AdManager::Instance()) {
        ads->removeNativeAd();
    }
}

void Panel_Red::Close() {
    if (m_closed) return;
    // Set before anything else, so a nested Close returns at once and video callbacks stop acting
    // on the dialog.
    m_closed = true;
    // Stops the countdown, rain and close-button timers, which would otherwise go on changing
    // pages of a closed dialog.
    CancelInvoke();
    PanelBase::Close();
    // Stays 0 when nothing was paid, so leaving a locked packet or the rain result sends no
    // refresh.
    if (m_unrefreshed > 0) {
        if (Config* config = Config::Instance()) config->RefreshMoney.Invoke(m_unrefreshed);
        m_unrefreshed = 0;
    }
}

/*
 * Gives the dialogs helpers around state that lives mostly elsewhere: the balance and counters in
 * DataManager, the level-up flag in Config, the remote setting in HttpDataManager. One RewardInfo
 * from DrawReward should serve Credit, CountOpened and RefreshBoardMoney, since a second draw may
 * read a changed balance. Where a manager has no instance, its call is skipped, and a draw falls
 * back to the fixed entry.
 */
#include "economy/redpacket/RedPacketRules.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "economy/RewardManager.h"
#include "shell/panels/PanelBase.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"

#include <cmath>
#include <limits>

namespace redpacket {

RewardInfo DrawReward() {
    RewardManager* rewards = RewardManager::Instance();
    return rewards ? rewards->getNextReward(DataManager::getCurrentMoney()) : RewardInfo::Fallback();
}

void Credit(const RewardInfo& reward) {
    const float amount = reward.reward.ToFloat();
    DataManager::addMoney(amount);
    Credited().Invoke(amount);
}

GameEvent<float>& Credited() {
    // Built on the first call, so a listener can subscribe during start-up whatever the order in
    // which other statics are set up.
    static GameEvent<float> event;
    return event;
}

int CountOpened(const RewardInfo& reward) {
    const int counter = reward.id > RewardInfo::kLastTableId ? DataManager::getRedint() + 1 : reward.id;
    DataManager::setRedint(counter);
    StatisticUtil::sendEvent("red_cash_dialog_click_get", {{"red_packet_id", std::int32_t{counter}},
                                                           {"Packet_Location", std::string("合成红包")},
                                                           {"red_packet_value", Yuan(reward.reward.ToDouble())}});
    return counter;
}

double WithdrawProgress(int watched, int quota) {
    if (quota <= 0) return 100.0;
    const int counted = std::min(watched, quota);
    // With 3 of 10 videos watched this gives 0.3 * 0.2 * 100 + 80 = 86; watching 15 of 10 is
    // capped above and gives 100.
    return static_cast<double>(counted) / quota * 0.2 * 100 + 80;
}

float LeftToEarn(float balance, float nextLargeTier) { return balance > nextLargeTier ? 0.0f : nextLargeTier - balance; }

std::optional<int> GiveUpEvery(const std::optional<std::string>& setting) {
    if (!setting || setting->empty()) return 2;
    const std::optional<double> value = zp::ParseDouble(*setting);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // Truncated towards zero and kept inside int: a huge interval means "hardly ever".
    constexpr double kMax = std::numeric_limits<int>::max();
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. "2.9" becomes 2 and "0.5" becomes 0, which ShowsAfterGiveUp reads as never.
    return static_cast<int>(std::fmax(-kMax, std::fmin(kMax, std::trunc(*value))));
}

bool ShowsAfterGiveUp(const std::optional<std::string>& setting, int giveUps) {
    const std::optional<int> every = GiveUpEvery(setting);
    // Zero has to leave here, before it can become the divisor below.
    if (!every || *every == 0) return false;
    if (*every == -1) return true;
    // With an interval of 2, give-ups 2, 4 and 6 are followed by an ad and 1, 3 and 5 are not.
    return giveUps % *every == 0;
}

void GiveUpInterstitial(const std::string& location, const char* tag) {
    const std::optional<std::string>& every = HttpDataManager::GetConfigInfo().hongbao_dialog_close_show_inter;
    if (!GiveUpEvery(every)) {
        // The setting can be dereferenced here: GiveUpEvery answers 2 for an unset one, so an
        // empty result means that text was present.
        LogUtil::Error(tag, "hongbao_dialog_close_show_inter 不是数字: " + *every);
        return;
    }
    if (!ShowsAfterGiveUp(every, DataManager::getGiveUpNum())) return;
    if (AdManager* ads = AdManager::Instance()) ads->showInterstitialAd([](const std::string&) {}, location);
}

void PaceInterstitial(int& counter, int every, bool& interClose, const std::string& location,
                      std::function<void()> closed) {
    // With `every` at 2 and the counter at 0, two calls raise it to 2 and the third shows the ad.
    // Calls made while an ad is still marked as showing keep raising the counter.
    if (counter >= every && interClose) {
        interClose = false;
        counter = 0;
        if (AdManager* ads = AdManager::Instance()) {
            ads->showInterstitialImageAd([closed = std::move(closed)](const std::string&) {
                if (closed) closed();
            }, location);
        }
    } else {
        ++counter;
    }
}

void LevelUpHold::Take() {
    m_held = true;
    if (Config* config = Config::Instance()) config->isOpenLottery = true;
}

void LevelUpHold::Release() {
    // A hold that was never taken must not clear a flag that someone else has set.
    if (!m_held) return;
    m_held = false;
    if (Config* config = Config::Instance()) config->isOpenLottery = false;
}

void StyleDialog(PanelBase& dialog, PanelName type) {
    dialog._type = type;
    dialog._showStyle = PanelMgr::PanelShowStyle::Nomal;
    dialog._maskStyle = PanelMgr::PanelMaskSytle::None;
    dialog._openDuration = 0.5f;
    dialog._cache = false;
}

void RefreshBoardMoney(const RewardInfo& reward) {
    if (reward.reward.Units() == 0) return;
    if (Config* config = Config::Instance()) config->RefreshMoney.Invoke(reward.reward.ToDouble());
}

std::string Yuan(double amount) { return zp::FormatFixed(amount, 2); }

} // namespace redpacket

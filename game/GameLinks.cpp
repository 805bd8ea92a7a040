#include "game/GameLinks.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/debugBats.h"
#include "economy/MoneyManager.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include <string>

namespace {

// The handlers made by the last LinkGameParts(), so that the next one replaces them.
struct LinkIds {
    int moneyAdded = 0;
    int debrisAdded = 0;
    int scoreSet = 0;
    int maxScoreSet = 0;
    int maxLevelSet = 0;
    int createTimeSet = 0;
    int loginTimeSet = 0;
    int attributionMilestone = 0;
    int analyticsMilestone = 0;
    int withdrawalPaid = 0;
};

LinkIds& Ids() {
    static LinkIds ids;
    return ids;
}

template <class Event, class Handler>
void Relink(Event& event, int& id, Handler handler) {
    event.Remove(id);
    id = event.Add(std::move(handler));
}

} // namespace

void LinkGameParts() {
    LinkIds& ids = Ids();
    DataManager::Events& state = DataManager::events();
    // The open screens hear the balance first, then analytics counts the credit (the backend
    // client, which subscribes when it wakes, comes after both).
    Relink(state.moneyAdded, ids.moneyAdded, [](float money, float balance) {
        MoneyManager::sendChange(balance);
        StatisticUtil::moneyAdd(money);
    });
    Relink(state.debrisAdded, ids.debrisAdded, [](float d) { StatisticUtil::addDebris(d); });
    Relink(state.scoreSet, ids.scoreSet, [](int score) { StatisticUtil::scoreSet(score); });
    Relink(state.maxScoreSet, ids.maxScoreSet, [](int score) { StatisticUtil::maxScoreSet(score); });
    Relink(state.maxLevelSet, ids.maxLevelSet, [](int level) { StatisticUtil::maxLevelSet(level); });
    Relink(state.createTimeSet, ids.createTimeSet, [] { StatisticUtil::sendCreateTime(); });
    Relink(state.loginTimeSet, ids.loginTimeSet, [] { StatisticUtil::sendLoginTime(); });
    Relink(state.attributionMilestone, ids.attributionMilestone,
           [](std::string_view name) { AfStatisticUtil::senEvent(name); });
    Relink(state.analyticsMilestone, ids.analyticsMilestone,
           [](std::string_view name) { StatisticUtil::sendEvent(name); });
    // The floating red envelope, which no flow of the game calls up, can be tried from the
    // console.
    debugBats::AddCommand("悬浮红包", [] {
        if (Config* config = Config::Instance()) config->CreatRed.Invoke();
    });

    WithdrawalData::Events& withdrawal = WithdrawalData::events();
    withdrawal.deviceIdSource = [] { return StatisticUtil::getDeviceId(); };
    // The backend's configuration tells the board whether the 0.3 yuan tier is offered.
    withdrawal.smallTierOffered = [] { return Scene_Main::lesstixian; };
    Relink(withdrawal.withdrawalPaid, ids.withdrawalPaid, [](const Amount& amount) {
        StatisticUtil::sendEvent("withdraw_success_status", {{"cash_amount", amount.value}, {"withdraw_name", amount.value}});
    });
}

namespace {
const bool kLinked = (LinkGameParts(), true);
} // namespace

// Named by the game library's link options (--undefined), so that every program that links
// the game takes this file, and with it the links above, out of the archive.
extern "C" const int zephyra_game_links = 1;

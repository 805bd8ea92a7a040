/*
 * Turns merges, the stored balance and the remote configuration into dialogs and feature switches.
 * app_channelConfig fills the scene's static switches, which the HUD and money code read later.
 * QQMergaDone closes each merge: it counts it, may open a red packet or leave that to showRedBag
 * through a Config event, and then updates the largest-ball record. MatchingChannel serves both,
 * so switches and packet threshold follow the same channel entry.
 */
#include "board/BoardOffers.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/BoardButtons.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/RewardManager.h"
#include "state/DataManager.h"
#include "platform/store/PlayerPrefs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

// The channel entry that overrides the board's settings for this install: the last one of
// its channel and version code, when this is a channel build; nothing otherwise.
std::optional<Channel> MatchingChannel(const ConfigInfo& info) {
    // The native values are text, which is why the flag is compared with "1" and the version code
    // is turned into a string below.
    if (AndroidSend::getNative("is_channel") != "1" || info.app_channel.empty()) return std::nullopt;
    const std::string channel = AndroidSend::getNative("channel");
    const std::string code = AndroidSend::getNative("Code");
    std::optional<Channel> match;
    for (const Channel& entry : info.app_channel) {
        if (entry.channel == channel && std::to_string(entry.version_code) == code) match = entry;
    }
    return match;
}

} // namespace

void BoardOffers::Bind(Scene_Main& scene) {
    m_scene = &scene;
}

void BoardOffers::OfferUpdate() {
    Config* config = Config::Instance();
    if (!config) return;
    const int decision = config->isUpdate();
    // 2 means no dialog and 1 a forced update; any other value gives the optional prompt.
    if (decision != 2) OpenBoardPanel<PanelName::Panel_Version>({.isForce = decision == 1});
}

void BoardOffers::app_channelConfig() {
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    Scene_Main::Rain = info.home_rain_game;
    Scene_Main::Egg = info.home_egg_game;
    Scene_Main::Newbi = info.home_daytask_icon;
    Scene_Main::lesstixian = info.cashpayal;
    Scene_Main::Puzzle = info.home_fragmnet_icon;
    Scene_Main::Phone = info.home_phone_game;
    // The entry replaces all six switches, it is not merged: a feature that is on in general goes
    // off if the entry has it off.
    if (const std::optional<Channel> entry = MatchingChannel(info)) {
        Scene_Main::Rain = entry->home_rain_game;
        Scene_Main::Egg = entry->home_egg_game;
        Scene_Main::Newbi = entry->home_daytask_icon;
        Scene_Main::lesstixian = entry->less_tixian;
        Scene_Main::Puzzle = entry->home_fragmnet_icon;
        Scene_Main::Phone = entry->home_phone_game;
    }
}

void BoardOffers::QQMergaDone() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    Config* config = Config::Instance();
    const float m = DataManager::getCurrentMoney();
    // While the balance is exactly 0, each merge opens the first packet and neither counter below
    // moves.
    if (m == 0) {
        StatisticUtil::sendEvent("redpack_first_dialog_show");
        OpenBoardPanel<PanelName::Panel_red_bag_new>({.page = 1});
    } else {
        ++scene->composite_ball_number;
        // This count is kept in the preferences, while composite_ball_number lives on the scene
        // and starts over after each threshold.
        zp::PlayerPrefs::SetInt("SkyCartRed", zp::PlayerPrefs::GetInt("SkyCartRed", 0) + 1);

        const std::optional<Channel> entry = MatchingChannel(HttpDataManager::GetConfigInfo());
        // Without a channel entry the fifth counted merge reaches the threshold.
        const int threshold = entry ? entry->composite_ball_number : 5;
        LogUtil::D("QQMergaDone", "channel " + AndroidSend::getNative("channel") + " threshold " +
                                      std::to_string(threshold) + " code " + AndroidSend::getNative("Code"));

        if (config) config->QQMergaSkyCart.Invoke(zp::PlayerPrefs::GetInt("SkyCartRed", 0));

        if (scene->composite_ball_number >= threshold) {
            RewardManager* rewards = RewardManager::Instance();
            const RewardInfo next = rewards ? rewards->getNextReward(m) : RewardInfo{};
            if (next.reward.ToDouble() > 0) {
                if (config && config->isLevelShow) {
                    zp::Ref<Scene_Main> self(scene);
                    // The listener removes itself, but its id is known only once Add has returned.
                    // The shared int is captured first and filled afterwards.
                    auto id = std::make_shared<int>(0);
                    *id = config->showRedBag.Add([self, id] {
                        if (Scene_Main* board = self.Get()) board->showRedBag();
                        // Removed even if the board is gone, so one held-back packet opens at most
                        // once.
                        if (Config* hub = Config::Instance()) hub->showRedBag.Remove(*id);
                    });
                } else {
                    OpenBoardPanel<PanelName::Panel_red_bag>({.page = 1});
                }
            }
            // Starts over even if no reward was left or the packet was held back; the next one
            // needs a full count again.
            scene->composite_ball_number = 0;
        }
    }

    scene->JudgeLevelUp();

    // The largest ball, as the last saved board has it.
    const ClassPlayerInfo record = DataManager::getInfo();
    int maximum = record.maxLevel;
    for (const SphereInfo& ball : record.listSphereInfo) {
        if (ball.num > maximum) {
            // Limited before the cast, because converting a double beyond the int range is
            // undefined.
            maximum = static_cast<int>(std::min(ball.num, 2147483647.0));
            DataManager::setmaxlevel(maximum);
            StatisticUtil::maxLevelAdd(maximum);
        }
    }
}

// Asks for the reward again, since the balance may have changed while the packet was held back.
void BoardOffers::showRedBag() {
    RewardManager* rewards = RewardManager::Instance();
    const RewardInfo next = rewards ? rewards->getNextReward(DataManager::getCurrentMoney()) : RewardInfo{};
    if (next.reward.ToDouble() > 0 && HttpDataManager::GetConfigInfo().cash_out) {
        OpenBoardPanel<PanelName::Panel_red_bag>({.page = 1});
    }
}

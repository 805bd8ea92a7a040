// The reward dialog of a reward location. Most locations show a locked red packet with its
// title and falling coins, opened with a rewarded video; the red-packet rain counts down from
// 3, rains bags for 10 seconds (RainBag) and ends on a result page whose amount, drawn at the
// larger of the balance and 66, is collected with a rewarded video. A location without a page
// opens an empty dialog.
#pragma once

#include "ads_analytics/RewardLocation.h"
#include "economy/RewardInfo.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp {
class Node;
class Text;
class ParticleSystem;
}

class Panel_Red : public PanelBase {
public:
    // The pages, in the order they stand under the skin's root.
    static constexpr int PAGE_LOCK = 0;
    static constexpr int PAGE_OPEN = 1;
    static constexpr int PAGE_COUNTDOWN = 2;
    static constexpr int PAGE_RAIN = 3;
    static constexpr int PAGE_RESULT = 4;
    static constexpr int kPages = 5;

    static constexpr int kCountdownFrom = 3;
    static constexpr float kRainSeconds = 10.0f;
    // The close buttons of the locked page and of the result wait this long.
    static constexpr float kCloseDelay = 3.0f;
    // The rain pays at least the row of this balance.
    static constexpr float kRainLeastBalance = 66.0f;
    static constexpr const char* kNoVideoTip = "没有广告";
    static constexpr const char* kOpenLeave = "下载并体验广告产品，可极速增加红包进度";

    // A locked packet: its title and how many coins a second fall behind it.
    struct LockedLook {
        std::string title;
        float coinRate = 0;
    };
    // What a location opens on: a locked packet (with its look), the rain, the opened page,
    // or nothing.
    enum class Opening { Locked, Rain, Opened, Nothing };
    static Opening OpeningOf(RewardLocation location);
    // The locked packet's look of a location; nothing for a location without one.
    static std::optional<LockedLook> LockedLookOf(RewardLocation location);

    RewardLocation location = RewardLocation::rv_new_user;
    std::vector<zp::Ref<zp::Node>> m_Childs;
    RewardInfo mReward;
    int timeCount = kCountdownFrom;
    zp::Ref<zp::Text> lock_red_title, open_leave_money, open_reward_value, TimeDrop, rain_reward, rain_time;
    zp::Ref<zp::ParticleSystem> m_Effect_jinbi;
    zp::Ref<zp::Node> Btn_lock_close, Btn_rain_close;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes once; the board hears of a credit made here as the dialog goes.
    void Close() override;

    // The page root at `index` (PAGE_LOCK ... PAGE_RESULT), or null.
    zp::Node* Page(int index) const;

private:
    void FindParts();
    void ShowPage(int index, bool show);
    void ShowLocked(const LockedLook& look);
    void ShowOpened();
    void StartCountdown();
    void CountDown();
    void StartRain();
    void EndRain();
    // A rewarded video at "红包", then `then` on the frame loop once it is granted (and the
    // dialog still open); the tip "没有广告" and nothing else when no video is ready.
    void WithVideo(std::function<void(Panel_Red&)> then);
    void Collect();
    void CloseNative();

    bool m_closed = false;
    bool m_opened = false;
    bool m_collected = false;
    // A credit the board has not been told of yet.
    double m_unrefreshed = 0;
    int m_rainLeft = 0;
};

// The red packet dialog: a locked red packet after merges (page 1), opened by a rewarded video
// (or without one while the balance is still zero) into the open page that credits it and
// says how far the next withdrawal is (page 2), and the floating envelope's reward (page 3),
// credited only when the player saves it. While it is open the banner is hidden, the native
// ad shows under the pages and the board holds its level-up back; interstitials follow the
// pacing counters of the board's hub.
#pragma once

#include "economy/RewardInfo.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
class Text;
}

class Panel_red_bag : public PanelBase {
public:
    static constexpr int INDEX_LOCK = 1;
    static constexpr int INDEX_OPEN = 2;
    static constexpr int INDEX_FLY = 3;
    // Where the native ad is asked for while the dialog is open.
    static constexpr int kNativeAdHeight = 449;
    // Seconds before the locked page offers its close, and the no-video notice shows.
    static constexpr float kCloseDelay = 3.0f;
    static constexpr float kTipSeconds = 2.0f;

    int mCurrentIndex = INDEX_LOCK;
    RewardInfo mReward;
    bool isWithDraw = false;
    // No interstitial of this dialog is showing.
    bool InterClose = true;

    zp::Ref<zp::Node> mLock, mOpen, mFly;
    zp::Ref<zp::Text> open_reward, over_money, mTotal, fly_reward;
    zp::Ref<zp::Node> mTip;
    zp::Ref<zp::Node> NewpeopHande;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes once: the board may level up again, the native ad goes and the banner comes
    // back; from the open page the closing interstitial pacing runs.
    void Close() override;
    // A dialog that goes without closing (its scene torn down) still gives the board its
    // level-up back.
    void OnDestroy() override;

    // Activates the current page's root and fills it.
    void ShowPage();

private:
    void FindParts();
    void FillOpenPage();
    void FillFlyPage();
    // "Btn_Lock": open, with a video unless the balance is zero.
    void OpenLocked();
    // The video's reward has come (on the frame loop).
    void OnVideoGranted();
    // "Btn_close" on the locked page.
    void GiveUp();
    // Fires the board's money refresh for the drawn red packet, when it paid anything.
    void RefreshMoney();
    // A text of the current page: the page's own when it has one of that name.
    zp::Text* PageText(const char* name);

    bool m_closed = false;
    redpacket::LevelUpHold m_levelUpHold;
    bool m_drawn = false;
};

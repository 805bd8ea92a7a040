// The first red packet of a player whose balance is still zero: a locked page (1) opened
// without a video into a page (2) that credits it and shows no amount. Leaving the locked
// page credits the red packet all the same. The board holds its level-up back while it is open.
#pragma once

#include "economy/RewardInfo.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_red_bag_new : public PanelBase {
public:
    static constexpr int INDEX_LOCK = 1;
    static constexpr int INDEX_OPEN = 2;
    static constexpr float kCloseDelay = 3.0f;

    int mCurrentIndex = INDEX_LOCK;
    RewardInfo mReward;
    zp::Ref<zp::Node> mLock, mOpen;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes once and lets the board level up again.
    void Close() override;
    void OnDestroy() override;

    void ShowPage();

private:
    void RefreshMoney();

    bool m_closed = false;
    bool m_drawn = false;
    redpacket::LevelUpHold m_levelUpHold;
};

// The board's hub: shared flags and node references of the board, and the events through
// which dialogs and the merge logic reach the board without holding the main scene. Lives on
// a node of the start scene for the whole run.
#pragma once

#include "platform/core/Object.h"
#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"

#include <array>
#include <vector>

namespace zp {
class Node;
}

class Config : public SingletonGetMono<Config> {
public:
    // --- values set on the scene ---
    int red_inter_show = 0;
    int complete_inter_show = 0;
    int m_Result = 0;
    bool isMerga = true;  // the merge gate; the scene must start it open
    bool isRefreshRedPacket = false;
    bool isRangeResult = true;

    // --- board nodes, set when the main scene is set up ---
    zp::Ref<zp::Node> SphereParent;
    zp::Ref<zp::Node> SphereResultParent;
    zp::Ref<zp::Node> SphereCreateParent;

    // --- events (several handlers each, called in the order attached) ---
    GameEvent<int> QQMergaFront;
    GameEvent<> QQMergaDone;
    GameEvent<> LevelUp;
    GameEvent<> JudgeLevelUp;
    GameEvent<> SetInfo;
    GameEvent<> RetryNum;
    GameEvent<double> RefreshMoney;
    GameEvent<> RetryEvent;
    GameEvent<bool> isWipes;
    GameEvent<> showRedBag;
    GameEvent<> updateMoney;
    GameEvent<> updateRvNum;
    GameEvent<int> QQMergaSkyCart;
    GameEvent<int> ShowHandeImg;
    GameEvent<> CreatRed;

    // --- flags ---
    bool isOpenSave = false;
    bool GetHttp = false;
    int CashCount = 0;
    bool isNetDay = false;
    bool isRedOpen = false;
    bool HaveAddress = false;
    bool isCreate = false;
    bool Redopen = false;
    bool isDown = false;
    bool newpeople = false;
    bool showHandle = false;
    std::array<int, 4> m_StartRange = {40, 30, 20, 10};
    std::array<int, 2> m_RedPacketRange = {90, 10};
    bool isCanSave = false;
    bool isOpenLottery = false;
    bool isOpenCheckpoint = false;
    bool isLevelShow = false;
    bool isVIbrate = true;
    int id = 0;

    // Freezes every active ball on the board (position and rotation), or leaves them only
    // their rotation frozen.
    void SetFreeZeAll(bool isTrue);
};

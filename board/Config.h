// The board's hub: shared flags and node references of the board, and the events through
// which dialogs and the merge logic reach the board without holding the main scene. Lives on
// a node of the start scene for the whole run.
#pragma once

#include "ads_analytics/RewardCounter.h"
#include "board/ClassSphere.h"
#include "economy/PrizeRecords.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"
#include "shell/panels/PanelMgr.h"
#include "state/ClassPlayerInfo.h"

#include <array>
#include <optional>
#include <vector>

namespace zp {
class Node;
}

class Config : public SingletonGetMono<Config>, public RewardCounter {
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

    std::vector<zp::Ref<zp::Node>> mobjlist;

    // --- the periodic prize event: held for it, empty until something fills them ---
    std::vector<Prize> allPrize1;
    std::vector<Prize> AllPrizeEnd;
    std::vector<Prize> AllPrizeSrart;
    std::vector<Prize> AllPrizeOk;
    std::vector<mRecord> mRecords;

    // --- making balls ---
    // Makes sure a ball waits under the drag bar (drawn from the start window).
    void CreateDefute();
    // A ball of `value` under `parent` at the anchored position `pos`; null when the ball
    // template cannot be made.
    ClassSphere* CreateSphere(zp::Node* parent, double value, zp::Vec2 pos, ClassSphere::Type type);
    // Turns the waiting ball into a special ball of `type` (it keeps its value).
    void CreateTypeSphere(ClassSphere::Type type);
    // Kept for the board's level flow; does nothing.
    void CreateLevel() {}
    // The four start values: 2^b .. 2^(b+3), b from the saved level step.
    std::array<int, 4> m_GetStartIndex() const;
    // Weighted draw: the first index whose running sum exceeds a uniform 1..total, else 0.
    int getResult(const std::array<int, 4>& rate, int total);
    // The index getResult returns for the draw `a`.
    static int PickIndex(const std::array<int, 4>& rate, int a);
    static int getPowBy(int temp);
    // 2^(levelScore + 8).
    int getLevelScore() const;

    // Saves the balls in the container into the player record (once the board is set up) and
    // writes it to disk at once: the app is going to the background or quitting.
    void Save();
    // The balls in the container as the record saves them, in child order: active nodes only,
    // none marked for destruction (the waiting ball is under the drag bar, not in the
    // container). Nothing when there is no container to read (not set up, torn down, hidden).
    std::optional<std::vector<SphereInfo>> BallsOnBoard() const;
    // Registers as the instance and hands the player state the board's snapshot, which every
    // write of the record takes its balls from while the board is set up (isCanSave) and the
    // account data was not just removed (isOpenSave). Follows the panel manager too: while
    // the registered hub lives, a panel that starts showing quiets the board
    // (isWipes(false)), and one that has finished closing lets the balls go (SetFreeZeAll
    // (false)) and wakes the board (isWipes(true)). And the parts below the board: it counts
    // the rewarded videos (RewardCounter), passes the watched-video count on to
    // ShowHandeImg and marks a new player's login (newpeople).
    void Awake() override;
    // Stops following the panel manager.
    void OnDestroy() override;
    // Whether the save file exists.
    bool isExistsFile() const;

    // --- utilities ---
    // 1 optional update, 2 no update, 3 forced update.
    int isUpdate() const;
    // Opens the mail client to the support address.
    void OpenGmail() const;
    // This is the first launch ("First" == 1).
    bool m_First() const;
    // Counts a launch.
    void SetFirst();
    int RVNUM() const override;
    void SetRVNUM(int value) override;

    zp::Node* GetSphereParent() const { return SphereParent.Get(); }
    zp::Node* GetSphereCreateParent() const { return SphereCreateParent.Get(); }

    // Freezes every active ball on the board (position and rotation), or leaves them only
    // their rotation frozen.
    void SetFreeZeAll(bool isTrue);

private:
    // The panel manager this hub listens to, and its handler ids there.
    PanelMgr* m_panels = nullptr;
    int m_panelShowing = 0;
    int m_panelHideDone = 0;
    // Handler ids on the events of the parts below the board.
    int m_lookRvNumber = 0;
    int m_newPlayer = 0;
};

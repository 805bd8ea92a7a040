// The board scene. It holds the skin's nodes and the play state by their names, sets the
// board up in its fixed order, and hands each concern to a room on its node: the drop loop
// (BoardDropLoop), the failure sequence and restart (BoardFailure), the HUD and the network
// check (BoardHud), the red packet offers and feature switches (BoardOffers), the tools and
// hints (BoardTools), the marquee, the ornament, the floating envelope and the shopping
// promotions (BoardPromotions); its click dispatch is the table of BoardButtons. The operations below
// keep their names for the board's callers and forward to those rooms.
#pragma once

#include "board/ClassSphere.h"
#include "platform/core/Routine.h"
#include "shell/views/SceneBase.h"

#include <any>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zp {
class Slider;
class Text;
class Image;
} // namespace zp

class BoardDropLoop;
class BoardFailure;
class BoardHud;
class BoardOffers;
class BoardTools;
class BoardMoney;
class BoardPromotions;

class Scene_Main : public SceneBase {
public:
    // The board scene that is set up now; the balls' contact handlers reach it through this.
    static inline zp::Ref<Scene_Main> instacne;
    // While true, pointer input on the board is ignored (failure sequence until the result
    // dialog closes).
    static inline bool isOpenCreatMerge = false;

    // Feature switches read at set-up.
    static inline bool Rain = false;
    static inline bool Egg = false;
    static inline bool Newbi = false;
    static inline bool lesstixian = false;
    static inline bool Puzzle = false;
    static inline bool Phone = false;

    // The removal tool is armed: the next tap on a ball in play removes it.
    static inline bool isRemoveClassSphere = false;
    static inline const std::string HanderKey = "ShowHande1";

    // --- the board ---
    zp::Ref<zp::Node> m_Btn_DragArea;
    zp::Ref<zp::Node> m_SphereParent;
    zp::Ref<zp::Node> m_SphereResultParent;
    zp::Ref<zp::Node> m_Center;
    zp::Ref<zp::Node> m_DownBorder;
    zp::Ref<zp::Node> BorderDeath;
    bool isNetwork = false;
    float utime = 1;
    std::deque<zp::Ref<zp::Node>> Boom;
    bool isOpenBoom = false;
    float initPosX = 0;

    // --- scores and level ---
    int composite_ball_number = 0;
    zp::Ref<zp::Text> m_LevelLeft, m_LevelRight, m_MaxScore, m_Score;
    zp::Ref<zp::Slider> m_LevelSlider;

    // --- HUD nodes ---
    zp::Ref<zp::Node> m_WithDraw, broadcast, RemoveObjTips, Finger, m_Level, m_Fly03END, m_CoinEffect, m_AllRed,
        m_Phone, Btn_Egg, Btn_Newbie, Btn_Rain, m_NONetwork, Hande_03, m_WithDraw_Left, m_Money3, m_Retry;
    zp::Ref<zp::Text> broadcast_Text, m_FlyEND, m_zaizhuan, m_look_tip, Retry_Num;
    zp::Ref<zp::Image> m_JinDu;
    bool isShowHande03 = false;

    // --- promotions ---
    zp::Ref<zp::Node> m_FlyCart;  // the shopping icon "Btn_FlyCart"
    std::string tips;  // the marquee's text
    std::string ID;    // the made-up winner id of the marquee's text; empty while it is hidden

    // --- view hooks ---
    void OnInitSkinFront() override;
    void OnInitFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnShowed() override;
    void OnHiding() override;
    void OnClick(zp::Node* node) override;
    void OnDown(zp::Node* node) override;
    void OnDestroy() override;

    // --- set-up ---
    void InitData();
    void FindObj();
    void AddEvent();
    void app_channelConfig();

    // --- drop loop ---
    void Update() override;
    void SetSphere(bool isShow);
    zp::Routine create();
    void isFailBoom();
    void BoomEffet(ClassSphere* ball);
    zp::Routine WaitBoom(zp::Ref<ClassSphere> ball);
    void RetryEvent();
    zp::Routine OpenNetwork();
    void GetSaveValue();

    // --- scoring ---
    void QQMergaFront(int fen);
    void QQMergaDone();
    void showRedBag();
    void LevelUp();
    void SetInfo();
    void JudgeLevelUp();

    // --- HUD ---
    void SetFunctionNum(const std::string& name, int num);
    void RetryNum();
    void Isopen(bool flag);
    // The balance and the 0.3 yuan progress (BoardMoney).
    void updateMoney();
    void updateTop();
    void RefreshMoney(double amount);
    void UpdateProgress();
    void updateRvNum();
    // The universal or gravity button: a charge turns the waiting ball special; without
    // charges a video brings back three.
    void SpecialBall(ClassSphere::Type type);

    // --- removal tool and hints ---
    void RemoveClassSphere();
    void ShowTips(const std::string& text);
    void WaitTimeClose();
    void OpenFinger(bool isShow);
    void CloseFinger();
    void ShowNewpeopleHande(int num);

    // --- promotions (BoardPromotions) ---
    void Tips();
    void DisTips();
    std::string GenerateText();
    void WithDraw();
    // The board's handler of the hub's CreatRed event: the floating red envelope.
    void CreatRed();
    void OpenSkyCart();
    // The board's handler of the hub's QQMergaSkyCart event (the counted merges).
    void ShowAliRead(int num);

    // The waiting ball under the drag bar, or null.
    ClassSphere* WaitingBall() const;

private:
    // The rooms, made when the scene is set up; they live and go with its node.
    void MakeRooms();
    std::vector<std::function<void()>> m_detach;  // undoes AddEvent
    zp::Ref<zp::Node> m_canvasNode;
    zp::Ref<BoardDropLoop> m_dropLoop;
    zp::Ref<BoardFailure> m_failure;
    zp::Ref<BoardHud> m_hud;
    zp::Ref<BoardOffers> m_offers;
    zp::Ref<BoardTools> m_tools;
    zp::Ref<BoardMoney> m_money;
    zp::Ref<BoardPromotions> m_promotions;
};

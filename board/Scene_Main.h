// The board scene: the drop loop, merging feedback and scoring, the failure sequence and
// restart, the network check, and the HUD around the board.
#pragma once

#include "board/ClassSphere.h"
#include "platform/core/Routine.h"
#include "shell/panels/PanelName.h"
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
    // Turns the death line on a second after the saved balls came back.
    zp::Routine RestoreGrace();
    // Whether a ball just restored reaches up to the death line (it was saved falling).
    bool RestoredBallReachesDeathLine() const;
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

    // The waiting ball under the drag bar, or null.
    ClassSphere* WaitingBall() const;

private:
    // Whether a press at the screen point, on the raycast target `hit`, began on the board
    // itself (the drag bar or the container) and not on a button, a dialog or an ad.
    bool PressOnBoard(zp::Vec2 screen, const zp::Node* hit) const;
    // The world x the waiting ball may take: over the container, not over its walls.
    float ClampToContainer(float worldX, const zp::Node& ball) const;
    // Opens a dialog of the board, or logs that this build has none of that name.
    void OpenPanel(PanelName name, std::vector<std::any> args);
    std::vector<std::function<void()>> m_detach;  // undoes AddEvent
    zp::Coroutine m_create;                       // the wait for the next ball
    zp::Coroutine m_restoreGrace;                 // the death line's wait after a restore
    int m_boomRound = 0;                          // lost games and restarts so far
    bool m_pressOnBoard = false;                  // the press now held began on the board
    zp::Ref<zp::Node> m_canvasNode;
};

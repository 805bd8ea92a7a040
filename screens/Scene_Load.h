// The loading screen: a bar that climbs one unit every 0.04 s and opens the board once it is
// full and the backend's start-up answers are in; the first launch's events; the no-network
// hint with its button "Btn_Play", shown when the network is missing as the bar completes or
// when the backend keeps the full bar waiting long; links to the two agreement pages.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "shell/views/SceneBase.h"

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace zp {
class Slider;
class Text;
} // namespace zp

class Scene_Load : public SceneBase {
public:
    // Backend start-up answers the board waits for.
    static constexpr int kHttpReady = 6;
    // Seconds between two steps of the bar.
    static constexpr float kStepSeconds = 0.04f;
    // Seconds the full bar waits for the backend before the hint and "Btn_Play" show.
    static constexpr float kLongWaitSeconds = 10.0f;

    zp::Ref<zp::Slider> m_LoadSliderl;  // "LoadSlider"
    zp::Ref<zp::Text> m_LoadTip;        // "LoadTip"
    zp::Ref<zp::Node> m_Play;           // "Btn_Play"
    zp::Ref<zp::Node> m_LoadShow;       // "LoadShow"
    zp::Ref<zp::Node> mTip;             // "load_tip", the no-network hint
    float m_Value = 0;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

    void InitData();
    // Raises the launch counter and opens the board, or shows the no-network hint.
    void StartGame();
    // "Btn_Play": starts the game, or while the full bar still waits for the backend, asks
    // the backend again at once (with a network) and hides the hint.
    void OnPlay();
    // Whether the full bar waits for the backend's start-up answers.
    bool WaitingForBackend() const { return m_waitingForBackend; }

    // "努力加载中57%".
    static std::string LoadText(float value);

private:
    zp::Routine LoadRoutine();
    void ShowProgress();
    void FirstLaunchEvents();
    // One more step of the full bar waiting; shows the hint once the wait is long.
    void WaitedOneStep();
    bool m_switched = false;
    bool m_waitingForBackend = false;
    std::optional<double> m_waitStart;  // real time the full bar began to wait
};

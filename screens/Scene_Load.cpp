/*
 * Runs the loading screen from a coroutine that advances a bar and, once the bar is full and
 * HttpWithdrawal::HttpOK has reached kHttpReady, counts the launch and switches to the main scene.
 * OnInit leads to InitData, which looks up the nodes of the skin and starts LoadRoutine. While the
 * full bar waits, WaitedOneStep measures the time and brings up the hint. m_waitingForBackend
 * decides whether a tap on "Btn_Play" starts the game or asks the backend again. StartGame is
 * reached from both the routine and the button, so m_switched keeps the scene switch to one.
 */
#include "screens/Scene_Load.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/Constant.h"
#include "backend/HttpWithdrawal.h"
#include "board/Config.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "device/NetworkHelper.h"
#include "shell/controls/ComponentEx.h"
#include "shell/views/SceneMgr.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/json/NumberFormat.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* kTag = "Scene_Load";
// The bar's end when the skin has no slider.
constexpr float kDefaultMaximum = 100;

// A missing node is only logged and comes back as an empty reference, so code that uses these
// fields has to test them before use.
template <class T>
zp::Ref<T> Seek(zp::Node* root, std::string_view name) {
    T* found = ComponentEx::SeachTrs<T>(root, name);
    if (!found) LogUtil::Error(kTag, "加载界面缺少节点：" + std::string(name));
    return zp::Ref<T>(found);
}

} // namespace

void Scene_Load::OnInitFront() {
    SceneBase::OnInitFront();
    _type = SceneType::Scene_Load;
}

void Scene_Load::OnInitSkinFront() {
    SceneBase::OnInitSkinFront();
    SetMainSkinPath("Scene/Scene_Load");
}

void Scene_Load::OnInit(std::vector<std::any> args) {
    SceneBase::OnInit(std::move(args));
    InitData();
}

void Scene_Load::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    if (name == "Btn_Play") {
        OnPlay();
    } else if (name == "Btn_Policy") {
        zp::OperatingSystem::OpenUrl(Constant::YsxyUrl);
    } else if (name == "Btn_Servic") {
        zp::OperatingSystem::OpenUrl(Constant::YhxyUrl);
    }
}

void Scene_Load::InitData() {
    // Without a skin the search falls back to the screen's own node. The lookups come before
    // StartCoroutine because LoadRoutine reads the slider and the text.
    zp::Node* root = skin() ? skin() : GetNode();
    m_LoadSliderl = Seek<zp::Slider>(root, "LoadSlider");
    m_LoadTip = Seek<zp::Text>(root, "LoadTip");
    m_Play = Seek<zp::Node>(root, "Btn_Play");
    m_LoadShow = Seek<zp::Node>(root, "LoadShow");
    mTip = Seek<zp::Node>(root, "load_tip");

    StartCoroutine(LoadRoutine());
    AndroidSend::sendQX();
    StatisticUtil::sendEvent("Start");
    AndroidSend::send("user_login");
    AndroidSend::sendWithUserId("Start");
    if (Config* config = Config::Instance()) {
        // A preference that was never stored counts as 1, so vibration starts switched on.
        config->isVIbrate = zp::PlayerPrefs::GetInt("Shock", 1) == 1;
    } else {
        LogUtil::Error(kTag, "Config 不存在，无法设置震动");
    }
    AndroidSend::Getauthority();
}

std::string Scene_Load::LoadText(float value) {
    return "努力加载中" + zp::FormatShortest(value) + "%";
}

void Scene_Load::ShowProgress() {
    if (zp::Text* tip = m_LoadTip.Get()) tip->text = LoadText(m_Value);
}

// With a maximum of 100, the 99th pass brings m_Value to 99, shows "99%" and jumps to 100, after
// about 4 seconds of 0.04 s steps. If the backend is ready, the next pass shows 100 and starts the
// game. If not, each further pass raises the value to 101, caps it to 99 for the text and puts it
// back to 100, so the full-bar test holds again next time.
zp::Routine Scene_Load::LoadRoutine() {
    for (;;) {
        zp::Slider* slider = m_LoadSliderl.Get();
        const float maximum = slider ? slider->maxValue : kDefaultMaximum;
        if (m_Value < maximum || HttpWithdrawal::HttpOK < kHttpReady) {
            // Taken before the increment, so the step that fills the bar does not yet count as
            // waiting.
            m_waitingForBackend = m_Value >= maximum;
            if (!m_waitingForBackend) m_waitStart.reset();
            m_Value += 1;
            if (slider) slider->SetValue(m_Value);
            // The text never passes 99 while the backend is still answering; the jump to
            // 100 lets the next step finish as soon as it is ready.
            if (m_Value > 99) m_Value = 99;
            ShowProgress();
            if (m_Value == 99) m_Value = 100;
            if (m_waitingForBackend) WaitedOneStep();
            co_await zp::WaitForSeconds{kStepSeconds};
        } else {
            m_waitingForBackend = false;
            ShowProgress();
            FirstLaunchEvents();
            StartGame();
            co_return;
        }
    }
}

void Scene_Load::WaitedOneStep() {
    // Unscaled time keeps the wait in real seconds even if the game's time scale changes. The
    // first call only records the start; the hint follows 10 seconds later, about 250 steps on.
    const double now = GetRuntime().Time().unscaledTime;
    if (!m_waitStart) m_waitStart = now;
    if (now - *m_waitStart < kLongWaitSeconds) return;
    zp::Node* tip = mTip.Get();
    // A hint that is already up is left alone, so the log line is written once per showing, not on
    // every step.
    if (!tip || tip->ActiveSelf()) return;
    // The backend keeps being asked meanwhile; the hint lets the player ask at once.
    LogUtil::D(kTag, "等待服务器应答过久，显示网络提示");
    tip->SetActive(true);
}

void Scene_Load::OnPlay() {
    // The flag is also false after the routine has ended without a network, so a tap on the hint's
    // button then tries StartGame again.
    if (!m_waitingForBackend) {
        StartGame();
        return;
    }
    // Still waiting for the start-up answers: without them the board would open with no
    // account, so "Btn_Play" asks the backend again at once and the bar goes on waiting.
    if (!NetworkHelper::checkNetwork()) {
        LogUtil::D(kTag, "仍无网络");
        return;
    }
    if (zp::Node* tip = mTip.Get()) tip->SetActive(false);
    // Clearing the start gives the new request a full 10 seconds before the hint can return.
    m_waitStart.reset();
    if (HttpWithdrawal* http = HttpWithdrawal::Instance()) http->RetryNow();
}

// Called only from the routine's last step, not from StartGame, so repeated taps on "Btn_Play" do
// not send these events again.
void Scene_Load::FirstLaunchEvents() {
    Config* config = Config::Instance();
    if (!config || !config->m_First()) return;
    AfStatisticUtil::senEvent("first_open_app");
    StatisticUtil::sendEvent("open_app_first");
    if (zp::Slider* slider = m_LoadSliderl.Get()) slider->GetNode()->SetActive(false);
    AndroidSend::send("user_reg");
    AndroidSend::sendWithUserId("open_app_first");
}

void Scene_Load::StartGame() {
    // A second tap in the frame of the switch must not count a second launch.
    if (m_switched) return;
    zp::PlayerPrefs::SetInt("open_", zp::PlayerPrefs::GetInt("open_", 0) + 1);
    AndroidSend::send("open_time");
    DataManager::setLoginTime();
    if (!NetworkHelper::checkNetwork()) {
        if (zp::Node* tip = mTip.Get()) tip->SetActive(true);
        return;
    }
    // Set only after the network check, so an attempt without a network leaves the screen able to
    // try again.
    m_switched = true;
    SceneMgr::GetInstance()->SwitchingScene(SceneType::Scene_Main, {});
}

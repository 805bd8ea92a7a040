/*
 * Copies the stored scores, level and balance into the scene's labels and slider, and gives a
 * merge its buzz, sound and points. The score, level and balance methods keep no values of their
 * own but read the stored state anew, so the state has to change first and the refresh follows, as
 * QQMergaFront does with SetInfo. Bind comes before all of them, since without a scene nothing is
 * shown. OpenNetwork runs apart from the rest, as a loop that watches the connection.
 */
#include "board/BoardHud.h"

#include "backend/HttpDataManager.h"
#include "board/BoardUi.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "board/StringAddUnit.h"
#include "device/LogUtil.h"
#include "device/NetworkHelper.h"
#include "shell/base/AudioMgr.h"
#include "shell/logic/LogicMgr.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

using boardui::SetActive;
using boardui::SetText;

namespace {

constexpr float kNetworkCheckEvery = 10;  // seconds
constexpr int kMergeVibrationMs = 40;     // the device's short buzz

} // namespace

void BoardHud::Bind(Scene_Main& scene) {
    m_scene = &scene;
}

void BoardHud::SizeBottomBorder() {
    Scene_Main* scene = m_scene.Get();
    zp::Node* down = scene ? scene->m_DownBorder.Get() : nullptr;
    if (!down) return;
    const float canvasHeight = scene->M_Canvas() ? scene->M_Canvas()->RectSize().y : 1920.0f;
    const float centerHeight = scene->m_Center ? scene->m_Center->RectSize().y : 0.0f;
    // Half of the height the centre leaves free: a canvas of 1920 with a centre of 1400 gives 260.
    down->SetSizeDelta({438, (canvasHeight - centerHeight) / 2});
}

void BoardHud::ShowBalance() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    SetText(scene->m_FlyEND, zp::FormatFixed(DataManager::getCurrentMoney(), 2));
    SetActive(zp::Ref<zp::Node>(scene->m_FlyEND ? scene->m_FlyEND->GetNode() : nullptr), info.cash_out);
    // With cash-out on, badge and phone button stay as they are. Phone holds what
    // BoardOffers::app_channelConfig last set, so that has to run before this.
    if (!info.cash_out) {
        if (zp::Node* level = scene->m_Level.Get()) {
            if (auto* image = level->GetComponent<zp::Image>()) image->SetSprite("ic_home_bt_nowithdraw");
        }
        SetActive(scene->m_Phone, Scene_Main::Phone);
    }
}

void BoardHud::QQMergaFront(int fen) {
    Config* config = Config::Instance();
    const bool vibrate = config && config->isVIbrate;
    LogUtil::D("vir", vibrate ? "True" : "False");
    if (vibrate) zp::UiSystem::Of(GetRuntime()).Vibrate(kMergeVibrationMs);
    AudioMgr::Instance().PlayAudios("02", 1);
    int points = 100;
    // One point per doubling: 2 gives 1, 4 gives 2, 1024 gives 10. From 2048 on a merge is worth
    // the flat 100.
    if (fen <= 2047) {
        points = 1;
        for (long long v = 2; v < fen && points < 31; v *= 2) ++points;
    }
    DataManager::addScore(points);
    SetInfo();
}

void BoardHud::LevelUp() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    const int level = DataManager::getLevel();
    SetText(scene->m_LevelLeft, std::to_string(level));
    SetText(scene->m_LevelRight, std::to_string(level + 1));
    if (zp::Slider* slider = scene->m_LevelSlider.Get()) {
        const ConfigInfo info = HttpDataManager::GetConfigInfo();
        // The slider's range is set here; SetInfo moves only the value, so a changed lvmax shows
        // after the next LevelUp.
        slider->maxValue = static_cast<float>(info.lvmax);
        slider->SetValueWithoutNotify(static_cast<float>(DataManager::getExp()));
    }
}

void BoardHud::SetInfo() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    if (zp::Slider* slider = scene->m_LevelSlider.Get()) {
        slider->SetValueWithoutNotify(static_cast<float>(DataManager::getExp()));
    }
    SetText(scene->m_MaxScore, StringAddUnit::Numdispose(static_cast<float>(DataManager::getMaxScore())));
    SetText(scene->m_Score, StringAddUnit::Numdispose(static_cast<float>(DataManager::getScore())));
}

void BoardHud::JudgeLevelUp() {
    // Reads the level slider only; levels rise through the level-up dialog.
    Scene_Main* scene = m_scene.Get();
    if (zp::Slider* slider = scene ? scene->m_LevelSlider.Get() : nullptr) (void)slider->Value();
}

// Count and video badge exclude each other: 3 shows "3" and hides the badge, 0 hides the count and
// shows the badge. Either node may be absent without affecting the other.
void BoardHud::SetFunctionNum(const std::string& name, int num) {
    Scene_Main* scene = m_scene.Get();
    zp::Node* root = scene ? scene->skin() : nullptr;
    if (!root) return;
    if (zp::Node* label = root->FindChild("DownBoder/" + name + "/Num")) {
        if (auto* text = label->GetComponent<zp::Text>()) text->text = std::to_string(num);
        label->SetActive(num > 0);
    }
    if (zp::Node* badge = root->FindChild("DownBoder/" + name + "/Video")) badge->SetActive(num <= 0);
}

void BoardHud::Isopen(bool flag) {
    if (Scene_Main* scene = m_scene.Get()) SetActive(scene->m_CoinEffect, flag);
}

zp::Routine BoardHud::OpenNetwork() {
    for (;;) {
        // Fetched again on each pass, because the scene may go away during the wait; the loop then
        // ends.
        Scene_Main* scene = m_scene.Get();
        if (!scene) co_return;
        // True means offline. The toast comes back on each check while that lasts.
        scene->isNetwork = !NetworkHelper::checkNetwork();
        if (scene->isNetwork) {
            // No logic manager once the app is quitting: the toast is simply not shown.
            LogicMgr* logic = LogicMgr::GetInstance();
            if (LogicTips* tips = logic ? logic->GetLogic<LogicTips>() : nullptr) tips->AddTips("网络连接失败，请检查网络设置");
        }
        SetActive(scene->m_NONetwork, scene->isNetwork);
        co_await zp::WaitForSeconds(kNetworkCheckEvery);
    }
}

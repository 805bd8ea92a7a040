/*
 * Turns taps on the board's tools into changes of the stored charges, the waiting ball or the
 * scene's armed-removal flag, and shows the hints that go with them. Bind has to come first, since
 * work on the scene's nodes is skipped without its handle. Where a stored count has run out, a
 * rewarded video is requested and its callback finishes the job later, checking the handles again
 * because the board may be gone by then. Arming the removal tool spends nothing:
 * ClassSphere::RemoveObj clears the flag and the stored use once a ball is tapped.
 */
#include "board/BoardTools.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "board/BoardUi.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using boardui::SetActive;
using boardui::SetText;

void BoardTools::Bind(Scene_Main& scene) {
    m_scene = &scene;
}

// A stored 0 means the use is spent and survives a restart; only a missing key grants the free
// one. Each call adds another listener to the button, so call it once per scene.
void BoardTools::SetUpRemovalTool() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    // The removal tool starts with one free use.
    if (!zp::PlayerPrefs::HasKey("diyiciqingchu")) zp::PlayerPrefs::SetInt("diyiciqingchu", 1);
    SetText(scene->Retry_Num, std::to_string(zp::PlayerPrefs::GetInt("diyiciqingchu", 1)));
    if (zp::Node* retry = scene->m_Retry.Get()) {
        if (auto* button = retry->GetComponent<zp::Button>()) {
            zp::Ref<Scene_Main> self(scene);
            button->onClick.AddListener([self] {
                if (Scene_Main* board = self.Get()) board->RemoveClassSphere();
            });
        }
    }
}

// With no charge left the waiting ball stays as it is: the video only refills the count, and the
// player has to tap again to use it.
void BoardTools::SpecialBall(ClassSphere::Type type) {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    const bool universal = type == ClassSphere::Type::universal;
    const std::string name = universal ? "Btn_universal" : "Btn_gravity";
    auto charges = [universal] { return universal ? DataManager::getUniversalNum() : DataManager::getGravityNum(); };
    if (charges() <= 0) {
        if (AdManager* ads = AdManager::Instance()) {
            zp::Ref<Scene_Main> self(scene);
            // The facade hands the reward to the frame loop before calling back.
            ads->showRewardAd(
                [self, universal, name, charges](const std::string&) {
                    if (universal) {
                        DataManager::setUniversalNum(true);
                    } else {
                        DataManager::setGravityNum(true);
                    }
                    if (Scene_Main* board = self.Get()) board->SetFunctionNum(name, charges());
                },
                StatisticConstant::rv_location_1);
        }
    } else {
        ClassSphere* waiting = scene->WaitingBall();
        // Returning before a charge is taken keeps a second tap from spending one on a ball that
        // is already special.
        if (!waiting || waiting->SphereType() != ClassSphere::Type::nomal) return;
        if (universal) {
            DataManager::setUniversalNum(false);
        } else {
            DataManager::setGravityNum(false);
        }
        if (Config* config = Config::Instance()) config->CreateTypeSphere(type);
    }
    scene->SetFunctionNum(name, charges());
}

void BoardTools::RemoveClassSphere() {
    static const std::string kTip = "请点击想要消除的水果";
    if (zp::PlayerPrefs::GetInt("diyiciqingchu", 1) > 0) {
        Scene_Main::isRemoveClassSphere = true;
        ShowTips(kTip);
        return;
    }
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    zp::Ref<BoardTools> self(this);
    ads->showRewardAd(
        [self](const std::string&) {
            BoardTools* tools = self.Get();
            if (tools) tools->ShowTips(kTip);
            // The flag and the stored use are set even if this component has gone; only the tip
            // and the label depend on it.
            Scene_Main::isRemoveClassSphere = true;
            zp::PlayerPrefs::SetInt("diyiciqingchu", 1);
            if (Scene_Main* scene = tools ? tools->m_scene.Get() : nullptr) SetText(scene->Retry_Num, "1");
        },
        StatisticConstant::rv_location_2);
}

void BoardTools::RetryNum() {
    if (Scene_Main* scene = m_scene.Get()) SetText(scene->Retry_Num, "0");
}

void BoardTools::ShowTips(const std::string& text) {
    Scene_Main* scene = m_scene.Get();
    zp::Node* tips = scene ? scene->RemoveObjTips.Get() : nullptr;
    if (!tips || tips->ActiveSelf()) return;  // one tip at a time
    if (tips->ChildCount() > 0) {
        if (auto* label = tips->Child(0)->GetComponentInChildren<zp::Text>(true)) label->text = text;
    }
    tips->SetActive(true);
    Invoke("WaitTimeClose", 2, [this] { WaitTimeClose(); });
}

void BoardTools::WaitTimeClose() {
    if (Scene_Main* scene = m_scene.Get()) SetActive(scene->RemoveObjTips, false);
}

// Two chained tweens of 2 s each move the finger to x = -243 and then to 243, and the second calls
// this method again, so the 4 s round repeats until the tweens are killed by id.
void BoardTools::OpenFinger(bool isShow) {
    LogUtil::D("isSHow", isShow ? "True" : "False");
    Scene_Main* scene = m_scene.Get();
    zp::Node* finger = scene ? scene->Finger.Get() : nullptr;
    if (!finger) return;
    finger->SetActive(isShow);
    zp::Ref<BoardTools> self(this);
    zp::tween::LocalMoveX(finger, -243, 2).SetId("Finger").OnComplete([self, finger = zp::Ref<zp::Node>(finger), isShow] {
        if (!finger) return;
        zp::tween::LocalMoveX(finger.Get(), 243, 2).SetId("Finger2").OnComplete([self, isShow] {
            if (BoardTools* tools = self.Get()) tools->OpenFinger(isShow);
        });
    });
}

void BoardTools::CloseFinger() {
    // OpenFinger(false) hides the finger but also starts a new "Finger" tween, so the kills have
    // to come after it.
    OpenFinger(false);
    zp::tween::Kill("Finger");
    zp::tween::Kill("Finger2");
}

void BoardTools::ShowNewpeopleHande(int num) {
    if (num >= WithdrawalData::Get03RvNum() && WithdrawalData::BigmySuccessAndIn.empty() &&
        !zp::PlayerPrefs::HasKey(Scene_Main::HanderKey)) {
        zp::PlayerPrefs::SetInt(Scene_Main::HanderKey, 1);
    }
}

#include "screens/PrivacyAgreement.h"

#include "backend/Constant.h"
#include "device/LogUtil.h"
#include "shell/views/SceneMgr.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace {

constexpr const char* kTag = "PrivacyAgreement";

void Listen(const zp::Ref<zp::Button>& button, const char* field, zp::Ref<PrivacyAgreement> self,
            void (PrivacyAgreement::*action)()) {
    zp::Button* b = button.Get();
    if (!b) {
        LogUtil::Error(kTag, std::string("按钮未设置：") + field);
        return;
    }
    b->onClick.AddListener([self, action] {
        if (PrivacyAgreement* p = self.Get()) (p->*action)();
    });
}

} // namespace

void PrivacyAgreement::Start() {
    if (zp::PlayerPrefs::HasKey(KEY_YES)) {
        GetNode()->SetActive(false);
        // Only a program that opened a screen itself (a tool, a test) has one up already;
        // going back to the loading screen would tear it down.
        SceneMgr* scenes = SceneMgr::GetInstance();
        if (!scenes->current.Get()) scenes->SwitchingScene(SceneType::Scene_Load, {});
    }
    WireButtons();
}

void PrivacyAgreement::Update() {
    // The dialog stays where it is once a screen covers it, but takes no more taps: they
    // belong to that screen, even on its spots that take none themselves.
    const bool covered = SceneMgr::hasInstance() && SceneMgr::GetInstance()->current.Get() != nullptr;
    auto* group = GetNode()->GetComponent<zp::CanvasGroup>();
    if (!covered && !group) return;
    if (!group) group = GetNode()->AddComponent<zp::CanvasGroup>();
    group->interactable = !covered;
    group->blocksRaycasts = !covered;
}

void PrivacyAgreement::WireButtons() {
    if (m_wired) return;
    m_wired = true;
    const zp::Ref<PrivacyAgreement> self(this);
    Listen(Quit, "Quit", self, &PrivacyAgreement::OnQuit);
    Listen(Yes, "Yes", self, &PrivacyAgreement::OnYes);
    Listen(one, "one", self, &PrivacyAgreement::OnPolicy);
    Listen(two, "two", self, &PrivacyAgreement::OnPolicy);
}

void PrivacyAgreement::OnQuit() {
    // Nothing is stored: the next launch asks again.
    LogUtil::D(kTag, "用户未同意隐私政策，退出");
    GetRuntime().RequestQuit();
}

void PrivacyAgreement::OnYes() {
    zp::PlayerPrefs::SetString(KEY_YES, "yes");
    SceneMgr::GetInstance()->SwitchingScene(SceneType::Scene_Load, {});
}

void PrivacyAgreement::OnPolicy() {
    zp::OperatingSystem::OpenUrl(Constant::YsxyUrl);
}

#include "screens/PrivacyAgreement.h"

#include "backend/Constant.h"
#include "device/Consent.h"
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

void PrivacyAgreement::Awake() {
    // From here on nothing that identifies the device leaves the game until the player
    // agrees (Main's launch chores included, whichever of us starts first).
    Consent::Of(GetRuntime());
}

void PrivacyAgreement::Start() {
    Consent& consent = Consent::Of(GetRuntime());
    // Only a program that opened a screen itself (a tool, a test) has one up already.
    SceneMgr* scenes = SceneMgr::GetInstance();
    const bool screenUp = scenes->current.Get() != nullptr;
    if (zp::PlayerPrefs::HasKey(KEY_YES)) {
        consent.Given();
        GetNode()->SetActive(false);
        // Going back to the loading screen would tear the program's screen down.
        if (!screenUp) scenes->SwitchingScene(SceneType::Scene_Load, {});
    } else if (screenUp) {
        // That program went past the dialog for the player: this run goes on as agreed, and
        // the next launch asks.
        LogUtil::D(kTag, "界面已由程序打开，本次运行视为已同意");
        consent.GiveForThisRun();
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
    // Stored, and the SDK set-up, the ads and the backend's start-up begin now.
    Consent::Of(GetRuntime()).Give();
    SceneMgr::GetInstance()->SwitchingScene(SceneType::Scene_Load, {});
}

void PrivacyAgreement::OnPolicy() {
    zp::OperatingSystem::OpenUrl(Constant::YsxyUrl);
}

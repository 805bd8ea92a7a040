// Shared set-up of the dialog tests: a headless runtime with the root canvas, a "Main Camera"
// carrying the music and the dialogs' effect sources, the board's hub, and (through
// ScopedGameServices) a fresh PanelMgr and game state, a data folder and preference store of
// the test's own, and recording stand-ins for the analytics, attribution and native services.
#pragma once

#include "tests/store/TempFolder.h"
#include "tests/support/ScopedGameServices.h"

#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "screens/ScreenComponents.h"
#include "shell/base/ShellBaseComponents.h"
#include "shell/controls/ComponentEx.h"
#include "shell/controls/ControlComponents.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/tweens/TweenComponents.h"
#include "shell/views/ViewComponents.h"
#include "state/DataManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace screenstest {

struct DialogsTest : ::testing::Test {
    // A preference store in memory (never opened) and the recording stand-ins.
    zp::test::ScopedGameServices services;
    zp::test::TempFolder& folder = services.folder;
    zp::PreferenceStore& store = services.store;
    std::shared_ptr<zp::sdk::LocalAnalyticsService>& analytics = services.analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService>& attribution = services.attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge>& bridge = services.bridge;
    std::unique_ptr<zp::Runtime> rt;
    zp::UiSystem* ui = nullptr;
    Config* config = nullptr;
    // How often the board's hooks were invoked.
    int retries = 0;
    int judgeLevelUps = 0;
    int levelUps = 0;

    void SetUp() override {
        zp::RegisterUiComponents();
        RegisterControlComponents();
        RegisterTweenComponents();
        RegisterViewComponents();
        RegisterShellBaseComponents();
        RegisterScreenComponents();

        zp::RuntimeOptions o;
        o.fixedStep = true;
        o.seed = 3;
        o.clock = std::make_shared<zp::ManualClock>();
        rt = std::make_unique<zp::Runtime>(o);
        ui = &zp::UiSystem::Of(*rt);
        ui->SetScreenSize(540, 960);
        zp::AudioSystem::Install(*rt, {zp::AudioSystem::Device::Silent});

        zp::Node* canvas = zp::Node::Create("Canvas");
        canvas->AddComponent<zp::Canvas>();
        canvas->AddComponent<zp::GraphicRaycaster>();
        ui->ApplyCanvasSize();

        // The music first, then one source per effect, as on the start scene's camera.
        zp::Node* camera = zp::Node::Create("Main Camera");
        for (const char* clip : {"Audio/bgm", "Audio/02", "Audio/03", "Audio/04", "Audio/05"}) {
            camera->AddComponent<zp::AudioSource>()->SetClip(clip);
        }
        config = zp::Node::Create("Config")->AddComponent<Config>();
        config->RetryEvent.Add([this] { ++retries; });
        config->JudgeLevelUp.Add([this] { ++judgeLevelUps; });
        config->LevelUp.Add([this] { ++levelUps; });

        // The board ignores the pointer from the failure until the result dialog closes.
        Scene_Main::isOpenCreatMerge = true;
        rt->RunFrame();
    }

    // The services reset the game's state once the runtime has gone.
    void TearDown() override { rt.reset(); }

    // --- dialogs ---
    static PanelBase* Registered(PanelName name) {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(name);
        return it == panels.end() ? nullptr : it->second.Get();
    }
    PanelBase* Open(PanelName name, std::vector<std::any> args = {}) {
        PanelMgr::GetInstance()->ShowPanel(name, std::move(args));
        return Registered(name);
    }
    static zp::Node* Part(PanelBase* panel, std::string_view name) {
        return panel ? ComponentEx::SeachTrs<zp::Node>(panel->skin(), name) : nullptr;
    }
    static std::string TextOf(PanelBase* panel, std::string_view name) {
        zp::Text* text = panel ? ComponentEx::SeachTrs<zp::Text>(panel->skin(), name) : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    static bool ActiveSelf(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        return node && node->ActiveSelf();
    }
    // A tap on the button as the player makes it: nothing happens unless it can be seen.
    static void Press(PanelBase* panel, std::string_view name) {
        zp::Button* button = panel ? ComponentEx::SeachTrs<zp::Button>(panel->skin(), name) : nullptr;
        ASSERT_NE(button, nullptr) << "no button " << name;
        button->Press();
    }

    // --- the recording stand-ins ---
    int Events(std::string_view name) const {
        int n = 0;
        for (const auto& call : analytics->Events()) n += call.name == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& call : analytics->Events()) names.push_back(call.name);
        return names;
    }
    // The "level" property of the last event `name`, if it carried one.
    std::optional<int> LevelOf(std::string_view name) const {
        const auto event = analytics->LastEvent(name);
        if (!event) return std::nullopt;
        for (const auto& [key, value] : event->properties) {
            if (key == "level") {
                if (const auto* level = std::get_if<std::int32_t>(&value)) return *level;
            }
        }
        return std::nullopt;
    }
    // The sum of the user increments of `key`.
    double UserAdds(std::string_view key) const {
        double sum = 0;
        for (const auto& call : analytics->Calls()) {
            if (call.kind != zp::sdk::AnalyticsCall::Kind::UserAdd) continue;
            for (const auto& [k, value] : call.properties) {
                if (k != key) continue;
                std::visit(
                    [&sum](const auto& v) {
                        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>) sum += static_cast<double>(v);
                    },
                    value);
            }
        }
        return sum;
    }
    std::vector<std::string> AttributionEvents() const {
        std::vector<std::string> names;
        for (const auto& call : attribution->Events()) names.push_back(call.name);
        return names;
    }
    int Plays(std::string_view clip) const { return zp::AudioSystem::Of(*rt).CountPlays(clip); }

    // --- remote configuration ---
    static void StoreConfig(bool cashOut, std::optional<std::string> upgradeInter = std::nullopt) {
        ConfigInfo info = HttpDataManager::FallbackConfigInfo();
        info.cash_out = cashOut;
        info.upgrade_dialog_close_show_inter = std::move(upgradeInter);
        HttpDataManager::saveConfig(info);
    }
};

} // namespace screenstest

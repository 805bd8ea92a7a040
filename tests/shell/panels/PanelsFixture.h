// Shared set-up of the panel tests: the view test runtime with a 540x960 screen and a pointer
// fed by the test, a fresh shell (ResetShellState: PanelMgr and the rest), a "Main Camera"
// with a music source, and journalling test panels registered under a few PanelNames.
#pragma once

#include "tests/shell/views/ViewsFixture.h"
#include "tests/ui/UiFixture.h"

#include "shell/ShellState.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ControlComponents.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"

#include "platform/audio/AudioSource.h"
#include "platform/ui/UiSystem.h"

#include <any>
#include <string>
#include <vector>

namespace panelstest {

using viewstest::Journal;
using viewstest::Note;
using Show = PanelMgr::PanelShowStyle;
using Mask = PanelMgr::PanelMaskSytle;

// The show style of StylePanel, set by each test before the request.
inline Show& StylePanelStyle() {
    static Show style = Show::Nomal;
    return style;
}

// A panel that notes its hooks as "<Name>.<hook>" and closes itself from "Btn_Close", noting
// what it sees right after its Close() returned.
template <PanelName Name, Show ShowStyle, Mask MaskStyleOf>
class TestPanel : public PanelBase {
public:
    static std::string Tag(const std::string& hook) { return std::string(PanelNameName(Name)) + "." + hook; }

    void OnInitFront() override {
        PanelBase::OnInitFront();
        _type = Name;
        if constexpr (Name == PanelName::Panel_Egg) {
            _showStyle = StylePanelStyle();
        } else {
            _showStyle = ShowStyle;
        }
        _maskStyle = MaskStyleOf;
        _openDuration = 0.5f;
        _cache = false;
        Note(Tag("OnInitFront"));
    }
    void OnInitSkinFront() override {
        PanelBase::OnInitSkinFront();
        SetMainSkinPath("Panel/Panel_Test");
    }
    void OnInit(std::vector<std::any> args) override {
        PanelBase::OnInit(std::move(args));
        if (skin() && M_Canvas()) skin()->SetRectSize(M_Canvas()->RectSize());
        Note(Tag(transList.empty() ? "OnInit(unwired)" : "OnInit"));
    }
    void OnShowing() override {
        PanelBase::OnShowing();
        Note(Tag("OnShowing"));
    }
    void OnShowed() override { Note(Tag("OnShowed")); }
    void OnHideDone() override {
        PanelBase::OnHideDone();
        Note(Tag("OnHideDone"));
    }
    void OnClick(zp::Node* node) override {
        if (node->Name() != "Btn_Close") return;
        Close();
        PanelMgr* mgr = PanelMgr::GetInstance();
        Note(Tag(mgr->panels.contains(Name) ? "afterClose:registered" : "afterClose:gone"));
    }
};

using VersionPanel = TestPanel<PanelName::Panel_Version, Show::Nomal, Mask::TranslucenceNone>;
using RedBagPanel = TestPanel<PanelName::Panel_red_bag, Show::Nomal, Mask::None>;
using PhonePanel = TestPanel<PanelName::Panel_Phone, Show::Nomal, Mask::Translucence>;
using GameSitePanel = TestPanel<PanelName::Panel_GameSite, Show::RightToSlide, Mask::None>;
// Its show style is StylePanelStyle().
using StylePanel = TestPanel<PanelName::Panel_Egg, Show::Nomal, Mask::None>;

struct PanelsTest : viewstest::ViewsTest {
    zp::UiSystem* ui = nullptr;
    zp::test::FeedInput feed;
    zp::AudioSource* music = nullptr;

    void SetUp() override {
        // The shell as a new process finds it (the shell's tests know no game).
        ResetShellState();
        viewstest::ViewsTest::SetUp();
        RegisterControlComponents();
        canvas->AddComponent<zp::GraphicRaycaster>();  // the board under the panels takes taps
        ui = &zp::UiSystem::Of(*rt);
        ui->SetScreenSize(540, 960);
        ui->AddInputSource(&feed);
        ui->ApplyCanvasSize();
        PanelRegistry::Register<VersionPanel>("Panel_Version");
        PanelRegistry::Register<RedBagPanel>("Panel_red_bag");
        PanelRegistry::Register<PhonePanel>("Panel_Phone");
        PanelRegistry::Register<GameSitePanel>("Panel_GameSite");
        PanelRegistry::Register<StylePanel>("Panel_Egg");
        StylePanelStyle() = Show::Nomal;
        zp::Node* camera = zp::Node::Create("Main Camera");
        music = camera->AddComponent<zp::AudioSource>();
        music->SetClip("Audio/bgm");
        music->loop = true;
    }
    void TearDown() override {
        if (ui) ui->RemoveInputSource(&feed);
        viewstest::ViewsTest::TearDown();
        ResetShellState();
    }
    static PanelMgr& Panels() { return *PanelMgr::GetInstance(); }
    static PanelBase* Registered(PanelName name) {
        auto it = Panels().panels.find(name);
        return it == Panels().panels.end() ? nullptr : it->second.Get();
    }
    static std::vector<PanelName> Queue() {
        std::vector<PanelName> out;
        for (const CacheClass& c : Panels().cachePanel) out.push_back(c.panelName);
        return out;
    }
    static std::vector<std::any> Args(int value) { return {std::any(value)}; }
    static int FirstArg(const PanelBase* panel) {
        return panel && !panel->panelArgs().empty() ? std::any_cast<int>(panel->panelArgs().front()) : -1;
    }

    // Press in one frame, release in the next; the point is in canvas units from the centre.
    void Tap(zp::Vec2 canvasPoint) {
        const zp::Vec2 screen = ui->CanvasToScreen(canvasPoint);
        feed.queued.push_back({zp::PointerEvent::Type::Down, screen, 0, 0});
        rt->RunFrame();
        feed.queued.push_back({zp::PointerEvent::Type::Up, screen, 0, 0});
        rt->RunFrame();
    }
    // Taps the panel's "Btn_Close".
    static void PressClose(PanelBase* panel) {
        for (const zp::Ref<zp::Node>& n : panel->transList) {
            if (n && n->Name() == "Btn_Close") {
                panel->OnClick(n.Get());
                return;
            }
        }
        ADD_FAILURE() << "no Btn_Close";
    }
    static zp::Node* MaskOf(const PanelBase* panel) {
        for (zp::Node* child : panel->GetNode()->Children()) {
            if (child->Name().starts_with("PanelMask")) return child;
        }
        return nullptr;
    }
    int IndexOf(const std::string& entry) const {
        const auto& j = Journal();
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (j[i] == entry) return static_cast<int>(i);
        }
        return -1;
    }
};

} // namespace panelstest

// The start scene as the app opens it, with a dialog over its translucent mask and a toast
// on top, drawn headless and compared with its golden picture.
#include "app/Game.h"
#include "game/GameComponents.h"
#include "board/Config.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiSystem.h"
#include "shell/base/ThreadManager.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"
#include "shell/views/LogicTips.h"
#include "tests/render/GoldenCheck.h"
#include "tests/support/ScopedGameServices.h"

#include <gtest/gtest.h>

namespace {

// A dialog drawn over a translucent mask that closes it on a tap.
class GoldenPanel : public PanelBase {
public:
    void OnInitFront() override {
        PanelBase::OnInitFront();
        _type = PanelName::Panel_Phone;
        _showStyle = PanelMgr::PanelShowStyle::Nomal;
        _maskStyle = PanelMgr::PanelMaskSytle::Translucence;
        _openDuration = 0.5f;
        _cache = false;
    }
    void OnInitSkinFront() override {
        PanelBase::OnInitSkinFront();
        SetMainSkinPath("Panel/Panel_Test");
    }
};

TEST(StartSceneGolden, PanelOverTranslucentMaskWithAToast) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    RegisterGameComponents();
    // Made before the runtime and gone after it: the dialog and the toast stay with this test.
    zp::test::ScopedGameServices services;

    zp::RuntimeOptions o;
    o.fixedStep = true;
    o.seed = 11;
    o.clock = std::make_shared<zp::ManualClock>();
    o.extraResourceRoots = {std::filesystem::path(ZEPHYRA_TEST_DATA_DIR) / "resources"};
    zp::Runtime rt(o);
    zp::UiSystem::Of(rt);
    zp::AudioSystem::Install(rt, {zp::AudioSystem::Device::Silent});
    zp::PhysicsWorld::Of(rt);
    zp::RenderSystem& render = zp::RenderSystem::Install(rt, {});

    ASSERT_NE(zp::Templates::Instantiate("StartScene", nullptr), nullptr);
    // What the start scene must provide.
    ASSERT_NE(rt.Find("Canvas"), nullptr);
    ASSERT_NE(zp::Camera::Main(rt), nullptr);
    EXPECT_EQ(rt.Find("Main Camera")->GetComponents<zp::AudioSource>().size(), 8u);
    EXPECT_NE(Config::Instance(), nullptr);
    EXPECT_NE(ThreadManager::Instance(), nullptr);

    PanelRegistry::Register<GoldenPanel>("Panel_Phone");
    PanelMgr::GetInstance()->ShowPanel(PanelName::Panel_Phone, {});
    rt.RunFrames(2);
    LogicMgr::GetInstance()->GetLogic<LogicTips>()->AddTips("已增加一次抽奖机会");
    rt.RunFrames(20);  // the toast is on its way up

    EXPECT_TRUE(PanelMgr::GetInstance()->panels.contains(PanelName::Panel_Phone));
    EXPECT_TRUE(zp::test::MatchesGolden(render.CaptureFrame(), "start_panel_toast", {24, 0.004}));

    PanelRegistry::Unregister("Panel_Phone");
}

} // namespace

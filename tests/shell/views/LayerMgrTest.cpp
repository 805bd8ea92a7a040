/*
 * Checks how views are placed under sorted canvas layers. A test builds its own runtime before its
 * nodes, and reaches the layer manager through GetInstance, which is given no runtime. SetLayer
 * finds the canvas, creates the layers on first use, reparents the view and raises the sorting
 * order of canvases nested in it; SetPanelsLayer reorders siblings instead. No frames are run: the
 * results are read straight after the calls.
 */
#include "shell/views/LayerMgr.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ParticleSystem.h"

#include <gtest/gtest.h>

namespace {

zp::RuntimeOptions Fixed() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    return o;
}

TEST(LayerMgrTest, FirstSetLayerCreatesTheFourLayersInOrder) {
    zp::Runtime rt(Fixed());
    zp::Node* canvas = zp::Node::Create("Canvas");
    canvas->AddComponent<zp::Canvas>();
    zp::Node* view = zp::Node::Create("Scene_Load");
    view->SetLocalPosition({30, 40, 0});
    LayerMgr::GetInstance()->SetLayer(view, LayerType::Scene);

    ASSERT_EQ(canvas->ChildCount(), 4);
    const char* names[] = {"Scene", "Panel", "Tips", "Notice"};
    const int orders[] = {50, 200, 400, 1000};
    for (int i = 0; i < 4; ++i) {
        zp::Node* layer = canvas->Child(i);
        EXPECT_EQ(layer->Name(), names[i]);
        auto* c = layer->GetComponent<zp::Canvas>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->overrideSorting);
        EXPECT_EQ(c->sortingOrder, orders[i]);
        EXPECT_NE(layer->GetComponent<zp::GraphicRaycaster>(), nullptr) << "children of a layer receive taps";
    }
    EXPECT_EQ(view->Parent(), canvas->Child(0));
    EXPECT_NEAR(view->WorldPosition().x, 30, 1e-3) << "world placement kept";
    EXPECT_EQ(LayerMgr::GetInstance()->GetNode()->Name(), "_LayerMgr");
}

TEST(LayerMgrTest, NestedCanvasesAndTheirParticlesMoveIntoTheLayerBand) {
    zp::Runtime rt(Fixed());
    // This node has no Canvas component and placing still works, so finding the canvas does not
    // depend on one.
    zp::Node::Create("Canvas");
    zp::Node* panel = zp::Node::Create("Panel_Test");
    zp::Node* inner = zp::Node::Create("Inner", panel);
    inner->SetActive(false);  // inactive canvases count too
    auto* nested = inner->AddComponent<zp::Canvas>();
    nested->sortingOrder = 3;
    auto* particles = inner->AddComponent<zp::ParticleSystem>();
    particles->playOnAwake = false;
    LayerMgr::GetInstance()->SetLayer(panel, LayerType::Panel);
    // The canvas's own 3 plus the 200 of the Panel layer gives 203, and the particle system on the
    // same node ends at the same value.
    EXPECT_EQ(nested->sortingOrder, 203);
    EXPECT_EQ(particles->sortingOrder, 203);
    // Placing it again adds the layer's value again.
    LayerMgr::GetInstance()->SetLayer(panel, LayerType::Panel);
    EXPECT_EQ(nested->sortingOrder, 403);
}

TEST(LayerMgrTest, NoCanvasIsAnErrorAndNothingIsPlaced) {
    zp::Runtime rt(Fixed());
    zp::LogCapture log;
    zp::Node* view = zp::Node::Create("Scene_Main");
    LayerMgr::GetInstance()->SetLayer(view, LayerType::Scene);
    EXPECT_TRUE(log.Contains(zp::LogLevel::Error, "场景中不存在Canvas ,请创建！"));
    // The view is left as a root, so a caller still holds a usable node after the error.
    EXPECT_EQ(view->Parent(), nullptr);
}

TEST(LayerMgrTest, PanelsDrawInListOrderWithTheirSkinsOnTop) {
    zp::Runtime rt(Fixed());
    zp::Node* layer = zp::Node::Create("Panel");
    zp::Node* a = zp::Node::Create("A", layer);
    zp::Node* aSkin = zp::Node::Create("Skin", a);
    zp::Node::Create("Mask", a);
    zp::Node* b = zp::Node::Create("B", layer);
    zp::Node* bSkin = zp::Node::Create("Skin", b);
    zp::Node::Create("Mask", b);
    // A begins as child 0 and both skins stand before their masks, so finding them at index 1
    // takes real moves.
    LayerMgr::GetInstance()->SetPanelsLayer({{b, bSkin}, {a, aSkin}});
    EXPECT_EQ(layer->Child(1), a) << "the last in the list is drawn on top";
    EXPECT_EQ(a->Child(1), aSkin);
    EXPECT_EQ(b->Child(1), bSkin);
}

} // namespace

/*
 * Keeps one root node per UI layer and puts views on them. GetInstance makes the manager, and
 * SetLayer builds absent roots through LayerInit before it moves a view, so no separate setup call
 * is needed. Drawing order comes from canvas sorting orders between layers and from sibling order
 * for the panels given to SetPanelsLayer.
 */
#include "shell/views/LayerMgr.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ParticleSystem.h"

zp::Ref<LayerMgr> LayerMgr::s_instance;

LayerMgr* LayerMgr::GetInstance() {
    if (LayerMgr* existing = s_instance.Get()) return existing;
    zp::Node* node = zp::Node::Create("_LayerMgr");
    LayerMgr* manager = node->AddComponent<LayerMgr>();
    s_instance = zp::Ref<LayerMgr>(manager);
    return manager;
}

void LayerMgr::LayerInit() {
    zp::Node* canvas = GetRuntime().Find("Canvas");
    mParent = zp::Ref<zp::Node>(canvas);
    if (!canvas) {
        zp::Log::Error("场景中不存在Canvas ,请创建！");
        return;
    }
    for (LayerType type : kLayerTypes) {
        // Roots that still exist are kept, so a repeated call only fills the gaps.
        if (!Layer(type)) mLayerDic[type] = zp::Ref<zp::Node>(CreateLayer(type));
    }
}

zp::Node* LayerMgr::CreateLayer(LayerType type) {
    zp::Node* layer = zp::Node::Create(LayerTypeName(type), mParent.Get());
    // Layer roots span the canvas so that stretched children fill the screen.
    layer->SetAnchors({0, 0}, {1, 1});
    layer->SetSizeDelta({0, 0});
    auto* canvas = layer->AddComponent<zp::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = static_cast<int>(type);
    layer->AddComponent<zp::GraphicRaycaster>();
    layer->SetLocalPosition({0, 0, 0});
    layer->SetLocalEulerAngles({0, 0, 0});
    layer->SetLocalScale({1, 1, 1});
    return layer;
}

// Null covers both a layer not yet made and one whose node is gone.
zp::Node* LayerMgr::Layer(LayerType type) const {
    auto it = mLayerDic.find(type);
    return it == mLayerDic.end() ? nullptr : it->second.Get();
}

void LayerMgr::SetLayer(zp::Node* node, LayerType type) {
    if (!node) return;
    int present = 0;
    // References are tested rather than map entries, so a lost root is rebuilt too.
    for (LayerType t : kLayerTypes) present += Layer(t) ? 1 : 0;
    if (present < static_cast<int>(kLayerTypes.size())) LayerInit();
    zp::Node* layer = Layer(type);
    if (!layer) {
        zp::Log::Error(std::string("SetLayer: no layer ") + LayerTypeName(type) + " for '" + node->Name() + "'");
        return;
    }
    node->SetParent(layer, true);
    for (zp::Canvas* canvas : node->GetComponentsInChildren<zp::Canvas>(true)) {
        // Adding keeps the order inside the view: canvases at 0 and 5 become 200 and 205 on Panel.
        // Each further call adds again.
        canvas->sortingOrder += static_cast<int>(type);
        for (zp::ParticleSystem* particles : canvas->GetNode()->GetComponents<zp::ParticleSystem>()) {
            // Particles take the canvas's raised order, replacing their own.
            particles->sortingOrder = canvas->sortingOrder;
        }
    }
}

void LayerMgr::SetPanelsLayer(const std::vector<std::pair<zp::Node*, zp::Node*>>& panels) {
    for (const auto& [panel, skin] : panels) {
        // Each call moves a node to the end, so if all share a parent, A and B end up as A, A's
        // skin, B, B's skin.
        if (panel) panel->SetAsLastSibling();
        if (skin) skin->SetAsLastSibling();
    }
}

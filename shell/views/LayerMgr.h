// The layer roots under the root canvas "Canvas" (scenes below panels below toasts below
// notices) and the placing of views on them.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "shell/views/LayerType.h"

#include <map>
#include <vector>

class LayerMgr : public zp::Component {
public:
    // The manager on its node "_LayerMgr", created on first use.
    static LayerMgr* GetInstance();

    // Creates the four layer roots under "Canvas"; logs an error when there is no canvas.
    void LayerInit();
    // Moves `node` onto the layer (keeping its world placement) and lifts every canvas in its
    // hierarchy (and the particles on those nodes) into the layer's band of sorting orders.
    void SetLayer(zp::Node* node, LayerType type);
    // Draws the given panels in list order, the last on top, each skin above its mask.
    // Each entry is a panel's node and its skin node.
    void SetPanelsLayer(const std::vector<std::pair<zp::Node*, zp::Node*>>& panels);

    zp::Node* Layer(LayerType type) const;

    std::map<LayerType, zp::Ref<zp::Node>> mLayerDic;
    zp::Ref<zp::Node> mParent;

private:
    zp::Node* CreateLayer(LayerType type);
    static zp::Ref<LayerMgr> s_instance;
};

// Base of every screen (scenes and panels): loads the skin, collects the view's nodes and
// wires every node whose name begins with "Btn" to OnClick / OnDown / OnUp.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"

#include <string>
#include <string_view>
#include <vector>

class ViewBase : public zp::Component {
public:
    // Every node of the view found by Init (the view's own node first), in hierarchy order.
    std::vector<zp::Ref<zp::Node>> transList;
    // Resource path of the skin's template; empty means an empty "Skin" node is made.
    std::string mainSkinPath;
    bool isInit = false;
    zp::Ref<zp::Node> _skin;
    zp::Ref<zp::Node> m_Canvas;

    zp::Node* skin() const { return _skin.Get(); }
    // Our nodes are their own transforms.
    zp::Node* skinTrs() const { return _skin.Get(); }
    // The root canvas's node, whose rect is the screen in canvas units (null without one).
    zp::Node* M_Canvas() const { return m_Canvas.Get(); }

    // Taps on "Btn" nodes; a view dispatches on the node's name.
    virtual void OnClick(zp::Node* node);
    virtual void OnDown(zp::Node* node);
    virtual void OnUp(zp::Node* node);
    // A view sets mainSkinPath here.
    virtual void OnInitSkinFront();
    // Makes the skin and hangs it under the view's node.
    virtual void OnInitSkin();
    // Clears transList and finds the root canvas.
    virtual void OnInitFront();
    // First call: the front hooks and the skin; every call: collects and wires the nodes.
    virtual void Init();

    void SetMainSkinPath(std::string path) { mainSkinPath = std::move(path); }
    // A new, uncached instance of the template at `path`, or null (reported by ResourceMgr).
    zp::Node* LoadSrc(std::string_view path);

private:
    void WireButton(zp::Node* node);
};

#include "shell/views/ViewBase.h"

#include "shell/base/ResourceMgr.h"
#include "shell/controls/ButtonEx.h"
#include "shell/controls/ComponentEx.h"

#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"

namespace {

// Root first, then depth first in hierarchy order, inactive nodes included.
void CollectHierarchy(zp::Node* node, std::vector<zp::Node*>& out) {
    out.push_back(node);
    for (zp::Node* child : node->Children()) CollectHierarchy(child, out);
}

} // namespace

void ViewBase::OnClick(zp::Node*) {}
void ViewBase::OnDown(zp::Node*) {}
void ViewBase::OnUp(zp::Node*) {}
void ViewBase::OnInitSkinFront() {}

void ViewBase::OnInitFront() {
    transList.clear();
    m_Canvas = GetRuntime().Find("Canvas");
}

void ViewBase::OnInitSkin() {
    zp::Node* made = nullptr;
    if (!mainSkinPath.empty()) {
        made = LoadSrc(mainSkinPath);
    } else {
        made = zp::Node::Create("Skin");
    }
    _skin = made;
    if (!made) return;  // a missing template was already reported; the view has no skin
    made->SetParent(GetNode(), true);
    made->SetLocalEulerAngles({0, 0, 0});
    made->SetLocalScale(zp::Vec3::One());
}

zp::Node* ViewBase::LoadSrc(std::string_view path) {
    ResourceMgr* resources = ResourceMgr::GetInstance();
    return resources ? resources->Instantiate(path, false) : nullptr;
}

void ViewBase::Init() {
    if (!isInit) {
        OnInitFront();
        OnInitSkinFront();
        OnInitSkin();
    }
    std::vector<zp::Node*> nodes;
    CollectHierarchy(GetNode(), nodes);
    for (zp::Node* node : nodes) {
        if (node->Name().starts_with("Btn")) WireButton(node);
        transList.emplace_back(node);
    }
    isInit = true;
}

void ViewBase::WireButton(zp::Node* node) {
    // The handlers outlive nothing they capture: both the view and the node are held weakly,
    // so a tap that arrives after either is gone does nothing.
    zp::Ref<ViewBase> self(this);
    zp::Ref<zp::Node> target(node);
    if (auto* button = node->GetComponent<zp::Button>()) {
        button->onClick.AddListener([self, target] {
            if (self && target) self->OnClick(target.Get());
        });
        return;
    }
    auto* ex = ComponentEx::GetOrAddComponent<ButtonEx>(node);
    ex->onLeftClick = [self](zp::Node* n) {
        if (self) self->OnClick(n);
    };
    ex->onDown = [self](zp::Node* n) {
        if (self) self->OnDown(n);
    };
    ex->onUp = [self](zp::Node* n) {
        if (self) self->OnUp(n);
    };
}

// A reward placeholder with a native ad placed at the height of its "adBcImage" node.
// "Btn_Close" and "Btn_GetTree" close it; the native ad stays until someone removes it.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_FirstTree : public PanelBase {
public:
    // Where the native ad goes.
    zp::Ref<zp::Node> adBcImage;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
};

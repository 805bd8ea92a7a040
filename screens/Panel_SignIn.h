// The sign-in screen, a placeholder on the settings panel's skin: only "Btn_Close" reacts
// (it closes); the switches and buttons of that skin do nothing here. It slides in from the
// right.
#pragma once

#include "shell/panels/PanelBase.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_SignIn : public PanelBase {
public:
    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
};

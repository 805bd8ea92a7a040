// The prompt to allow notifications: "Btn_Go" opens the phone's notification settings,
// "Btn_Close" declines. Its black mask is opaque and a tap on it does nothing.
#pragma once

#include "shell/panels/PanelBase.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_Notice : public PanelBase {
public:
    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
};

// The shopping app's promotion: "Btn_Open" opens the shopping app. Its close, inactive in
// the skin, appears only after the dialog has been up for kCloseDelay seconds.
#pragma once

#include "shell/panels/PanelBase.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_SkyCart : public PanelBase {
public:
    static constexpr float kCloseDelay = 3.0f;  // seconds, scaled time

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
};

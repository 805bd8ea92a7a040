// A developer dialog that resets board values: "Btn_ClearT" clears the balls, "Btn_ClearM"
// the best score, "Btn_ClearN" the score and "Btn_ClearG" the level; the board shows each
// at once and the dialog stays open. Each panel draws its show style once at random.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_Gold : public PanelBase {
public:
    // The board's ball container (from Config), read when the panel opens.
    zp::Ref<zp::Node> SphereParent;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

private:
    void ClearBalls();
};

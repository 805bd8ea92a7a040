// The update dialog: the update record's title and description, "Btn_Now" to download the
// new package (or say that it is on its way) and, for an optional update, "Btn_Last" to go on
// playing. A forced update's dialog stays after "Btn_Now".
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_Version : public PanelBase {
public:
    // Whether "Btn_Last" (later) is offered.
    bool isForce = true;
    // Kept from the dialog's node template; the dialog does not use them.
    zp::Ref<zp::Node> SphereParent;
    std::string path, astr;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

private:
    void UpdateNow();
};

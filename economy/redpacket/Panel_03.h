// The two small dialogs on the way to the 0.3 yuan withdrawal: the prompt that it can be
// withdrawn now (opens the withdraw screen), and the offer of a video that counts towards it.
// Each offers its close after 3 s.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_03 : public PanelBase {
public:
    static constexpr float kCloseDelay = 3.0f;
    // "Btn_0.3_close".
    zp::Ref<zp::Node> mLock;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

private:
    bool m_closed = false;
};

class Panel_03_tips : public PanelBase {
public:
    static constexpr float kCloseDelay = 3.0f;
    // "Btn_close".
    zp::Ref<zp::Node> mLock;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

private:
    // The video's reward has come (on the frame loop): the board steps its 0.3 yuan bar.
    void OnVideoGranted();

    bool m_closed = false;
};

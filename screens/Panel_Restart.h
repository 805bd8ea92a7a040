// The offer to start over: the current and the best score, "Btn_Continue" starts a new
// game (after a rewarded video when one is ready), "Btn_Close" keeps playing.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

class Panel_Restart : public PanelBase {
public:
    // The native ad sits at a fixed screen height rather than at this image.
    static constexpr int kNativeAdY = 220;

    // "Image2": the native ad's background.
    zp::Ref<zp::Image> adBcImage;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnShowed() override;
    void OnClick(zp::Node* node) override;

    void InitData();

private:
    // A new game on the board, then the dialog closes.
    void Restart();

    // Everything this dialog asks of the ad facade.
    // Until then no video is ready, so the restart happens at once, and no native ad is
    // shown or removed. A video's reward callback must come back to the frame loop through
    // ThreadManager::runOnMainThread before it touches the board.
    bool VideoReady() const;
    void ShowVideo(std::function<void()> onReward);
    void ShowNative(int screenY, std::function<void(const std::string&)> onClick);
    void RemoveNative();

    bool m_done = false;
};

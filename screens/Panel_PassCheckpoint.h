// The game-result dialog: a win view and a lose view with the score and the best score.
// The board opens it with the lose view when a game is lost; "Btn_Lose_Continue" starts a
// new game (after a rewarded video when one is ready).
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

#include <any>
#include <functional>
#include <optional>
#include <vector>

class Panel_PassCheckpoint : public PanelBase {
public:
    // From the first request argument (a bool); false without one.
    bool isWin = false;
    // "ImageBc": where the native ad is placed.
    zp::Ref<zp::Image> adBcImage;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnShowed() override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes, then gives the board back: banner, pointer input, the level check.
    void Close() override;

    void InitData();


private:
    // Fills the view of `isWin` with the scores, plays its sound, shows the ad background.
    void ShowResult();
    // A new game on the board, then the dialog closes.
    void Restart();

    // Everything this dialog asks of the ad facade.
    // Until then no video is ready, so the restart happens at once, and no banner or native
    // ad is shown or removed. A video's reward callback must come back to the frame loop
    // through ThreadManager::runOnMainThread before it touches the board.
    bool VideoReady() const;
    void ShowVideo(std::function<void()> onReward);
    void ShowNative(int screenY);
    void RemoveNative();
    void HideBanner();
    void ShowBanner();

    bool m_closed = false;
};

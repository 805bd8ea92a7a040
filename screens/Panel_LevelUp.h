// The level-up dialog: raises the level by one and shows it; closing it counts the level-up,
// refreshes the board's level display, lets a held-back red packet through and, every few
// level-ups as the remote configuration says, shows an interstitial.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

#include <any>
#include <optional>
#include <string>
#include <vector>

class Panel_LevelUp : public PanelBase {
public:
    // Level-ups between interstitials when the remote configuration leaves it empty.
    static constexpr int kDefaultInterstitialEvery = 4;

    // "ImageBc": where the native ad is placed.
    zp::Ref<zp::Image> adBcImage;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnShowed() override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes, then the board may show the red packet it held back meanwhile.
    void Close() override;

    void InitData();

    // N from `upgrade_dialog_close_show_inter`: 4 when unset or empty, otherwise the decimal
    // number truncated, a negative one as its absolute value (0 means never); nothing when
    // the text is no number.
    static std::optional<int> InterstitialEvery(const std::optional<std::string>& setting);
    // Whether closing after the `levelNum`-th level-up shows the interstitial: when levelNum
    // is a multiple of N.
    static bool ShowsInterstitial(const std::optional<std::string>& setting, int levelNum);

private:
    // Counts the level-up, resets the level progress, refreshes the board and closes.
    void Finish(bool fromContinue);
    void CloseWithInterstitial();

    // Everything this dialog asks of the ad facade.
    // Until then no native ad or interstitial is shown or removed.
    void ShowNative(int screenY);
    void RemoveNative();
    void ShowInterstitial();

    bool m_closed = false;
};

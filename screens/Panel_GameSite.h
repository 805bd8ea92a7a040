// The settings panel: switches for the sound effects, the music and the vibration (kept in
// the preference store), the update check, quit, the removal of all data, the two agreement
// pages and a mail to support. It slides in from the right.
#pragma once

#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <string_view>
#include <vector>

namespace zp {
class Image;
class Node;
class Toggle;
}

class Panel_GameSite : public PanelBase {
public:
    static constexpr const char* kIconOn = "panel_setting/ic_open";
    static constexpr const char* kIconOff = "panel_setting/ic_close";
    static constexpr std::string_view kShockKey = "Shock";  // int, 1 = vibration on (default)

    zp::Ref<zp::Toggle> Gametoggle, BGtoggle, Shocktoggle;
    zp::Ref<zp::Image> GametoggleImg, BgAudioImage, ShockImage;
    zp::Ref<zp::Node> RemoveData;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

    void InitData();

private:
    void OnSoundChanged(bool on);
    void OnMusicChanged(bool on);
    void OnShockChanged(bool on);
    void CheckUpdate();
};

/*
 * Shows the settings and applies each change as it is made. InitData finds the skin's parts,
 * attaches the switch handlers and then loads the stored values, so loading and tapping go through
 * the same handlers. Each handler writes its preference and updates its icon. OnClick routes the
 * buttons by node name, and the update button leads to CheckUpdate, which weighs the download's
 * state against Config's update status.
 */
#include "screens/Panel_GameSite.h"

#include "screens/Download.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/Constant.h"
#include "board/Config.h"
#include "device/AndroidSend.h"
#include "shell/base/AudioMgr.h"
#include "shell/panels/DialogSupport.h"
#include "shell/views/LogicTips.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace {


// A skin may lack the image; the switch then still stores its value.
void SetIcon(zp::Image* image, bool on) {
    if (image) image->SetSprite(on ? Panel_GameSite::kIconOn : Panel_GameSite::kIconOff);
}

} // namespace

void Panel_GameSite::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_GameSite;
    _showStyle = PanelMgr::PanelShowStyle::RightToSlide;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_GameSite::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_GameSite");
}

void Panel_GameSite::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    InitData();
}

void Panel_GameSite::InitData() {
    // Parts that are not found are tolerated: each use below checks its Ref first.
    Gametoggle = dialogs::FindPart<zp::Toggle>(*this, "GameAudio");
    GametoggleImg = dialogs::FindPart<zp::Image>(*this, "GameAudioImage");
    BGtoggle = dialogs::FindPart<zp::Toggle>(*this, "BGAudio");
    BgAudioImage = dialogs::FindPart<zp::Image>(*this, "BgAudioImage");
    Shocktoggle = dialogs::FindPart<zp::Toggle>(*this, "Shock");
    ShockImage = dialogs::FindPart<zp::Image>(*this, "ShockImage");
    RemoveData = dialogs::FindPart<zp::Node>(*this, "RemoveData");

    const zp::Ref<Panel_GameSite> self(this);
    // The listeners must be attached before SetIsOn is called below; otherwise a switch that
    // changes while loading would keep the wrong icon.
    if (Gametoggle) Gametoggle->onValueChanged.AddListener([self](bool on) {
        if (self) self->OnSoundChanged(on);
    });
    if (BGtoggle) BGtoggle->onValueChanged.AddListener([self](bool on) {
        if (self) self->OnMusicChanged(on);
    });
    if (Shocktoggle) Shocktoggle->onValueChanged.AddListener([self](bool on) {
        if (self) self->OnShockChanged(on);
    });
    // A switch that changes here runs its handler (which stores the same value and sets its
    // icon); one already in the stored state keeps the skin's icon.
    if (Gametoggle) Gametoggle->SetIsOn(zp::PlayerPrefs::GetInt(AudioMgr::kIsMuteKey, 0) == 0);
    // The sound and music keys hold mute flags, so 0 means on. A missing key reads as 0, which
    // leaves the switch on.
    if (BGtoggle) BGtoggle->SetIsOn(zp::PlayerPrefs::GetInt(AudioMgr::kBGMuteKey, 0) == 0);
    // This key is not inverted: 1 means on, and a missing key reads as 1.
    if (Shocktoggle) Shocktoggle->SetIsOn(zp::PlayerPrefs::GetInt(kShockKey, 1) == 1);
}

void Panel_GameSite::OnSoundChanged(bool on) {
    // Inverted on the way in, matching the load: switching on stores 0, switching off stores 1.
    zp::PlayerPrefs::SetInt(AudioMgr::kIsMuteKey, on ? 0 : 1);
    SetIcon(GametoggleImg.Get(), on);
}

void Panel_GameSite::OnMusicChanged(bool on) {
    // The music that plays goes on; the next start of the music reads the setting.
    zp::PlayerPrefs::SetInt(AudioMgr::kBGMuteKey, on ? 0 : 1);
    SetIcon(BgAudioImage.Get(), on);
}

void Panel_GameSite::OnShockChanged(bool on) {
    zp::PlayerPrefs::SetInt(kShockKey, on ? 1 : 0);
    // Config keeps its own flag, so it is updated together with the preference.
    if (Config* config = Config::Instance()) config->isVIbrate = on;
    SetIcon(ShockImage.Get(), on);
}

void Panel_GameSite::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    if (name == "Btn_Update") {
        // The panel closes whatever the check finds, even when it only shows a tip.
        CheckUpdate();
        Close();
    } else if (name == "Btn_Quit") {
        // This only raises a request, so the event below is still sent; Main::LateUpdate sees the
        // request and does the saving.
        GetRuntime().RequestQuit();
        StatisticUtil::sendEvent("set_page_exit_click");
    } else if (name == "Btn_RemoveAll") {
        // Only reveals the RemoveData part; no data is deleted by this tap.
        dialogs::SetPartActive(RemoveData.Get(), true);
    } else if (name == "Btn_Privacy") {
        zp::OperatingSystem::OpenUrl(Constant::YsxyUrl);
    } else if (name == "Btn_User") {
        zp::OperatingSystem::OpenUrl(Constant::YhxyUrl);
    } else if (name == "Btn_Gmail") {
        if (const Config* config = Config::Instance()) config->OpenGmail();
    } else if (name == "Btn_Close") {
        Close();
    }
}

void Panel_GameSite::CheckUpdate() {
    const Config* config = Config::Instance();
    // Status 2 counts as up to date, and so does having no Config; any other status makes an
    // update due.
    const bool due = config && config->isUpdate() != 2;
    const Download* download = Download::Instance();
    const Download::DownType state = download ? download->downType : Download::DownType::DownStart;
    // Tested before the status, so a running download gets its own tip and no second dialog opens.
    if (state == Download::DownType::DownIng) {
        LogicTips::Show("正在下载中");
        return;
    }
    if (!due) {
        LogicTips::Show("当前已经是最高版本");
        return;
    }
    // A finished package goes to the installer again without a new download, and the version panel
    // is still opened afterwards.
    if (state == Download::DownType::DownDone) AndroidSend::InstallApk(Download::PackagePath().string());
    // Shown once this panel has slid out.
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel<PanelName::Panel_Version>({.isForce = true});
}

/*
 * Shows the update record and starts the download of the new package. The Download object holds
 * the progress, so UpdateNow reads its state to choose between starting and reporting. Whether the
 * dialog then closes depends on Config, not on how the download went.
 */
#include "screens/Panel_Version.h"

#include "screens/Download.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "shell/panels/DialogSupport.h"
#include "shell/views/LogicTips.h"

#include "platform/core/Node.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* kFailedTip = "下载失败，请稍后再试";


} // namespace

void Panel_Version::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Version;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Version::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Version");
}

void Panel_Version::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    // Without typed arguments isForce keeps its default of true.
    if (const auto* offer = ArgsOf<PanelName::Panel_Version>()) isForce = offer->isForce;
    // True keeps "Btn_Last" active, so here the flag means that the update can be put off.
    dialogs::SetPartActive(dialogs::FindPart<zp::Node>(*this, "Btn_Last"), isForce);
    // One copy serves both texts, so title and description belong to the same record.
    const UpdateConfig update = HttpDataManager::GetUpdateInfo();
    if (auto* text = dialogs::FindPart<zp::Text>(*this, "m_Text")) text->text = update.des;
    if (auto* title = dialogs::FindPart<zp::Text>(*this, "m_TextBG")) title->text = update.title;
    StatisticUtil::sendEvent("update_dialog_show");
}

void Panel_Version::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    if (name == "Btn_Last") {
        StatisticUtil::sendEvent("update_dialog_click_next");
        Close();
    } else if (name == "Btn_Now") {
        StatisticUtil::sendEvent("update_dialog_click_update");
        UpdateNow();
    }
}

void Panel_Version::UpdateNow() {
    Download* download = Download::Instance();
    // A missing Download is logged and shown as a failure, and the closing check below still runs.
    if (!download) {
        zp::Log::Error("Panel_Version: the start scene has no Download");
        LogicTips::Show(kFailedTip);
    } else if (download->downType == Download::DownType::DownIng) {
        // A tap during a download only shows a tip and doesn't start a second one. States other
        // than DownIng and DownStart show no tip.
        LogicTips::Show("正在下载中");
    } else if (download->downType == Download::DownType::DownStart) {
        // A download that cannot even start says so instead of promising one.
        LogicTips::Show(download->StayDow() ? "开始下载最新版本" : kFailedTip);
    }
    const Config* config = Config::Instance();
    // Reached after each branch above; only the value 1 closes the dialog, and without a Config it
    // stays open.
    if (config && config->isUpdate() == 1) Close();
}

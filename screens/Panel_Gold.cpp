/*
 * Resets single board values from the buttons of a dialog. OnInit takes the ball container from
 * Config, and OnClick picks the reset by the name of the tapped node. Scores and level are written
 * to DataManager and then announced through a Config event, while the balls go back to the
 * ObjectPool. Without a Config the stored values still change, but no event is raised.
 */
#include "screens/Panel_Gold.h"

#include "board/Config.h"
#include "board/ObjectPool.h"
#include "device/LogUtil.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"

namespace {
constexpr const char* kTag = "Panel_Gold";
}

void Panel_Gold::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Gold;
    _showStyle = GetShowStyle();
    _maskStyle = PanelMgr::PanelMaskSytle::Translucence;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Gold::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Gold");
}

void Panel_Gold::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    if (Config* config = Config::Instance()) SphereParent = config->GetSphereParent();
}

void Panel_Gold::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    Config* config = Config::Instance();
    if (name == "Btn_ClearT") {
        ClearBalls();
    } else if (name == "Btn_ClearM") {
        // Written before SetInfo is raised, so a listener that reads the value finds the zero.
        DataManager::setMaxScoreField(0);
        if (config) config->SetInfo.Invoke();
    } else if (name == "Btn_ClearN") {
        DataManager::setScore(0);
        if (config) config->SetInfo.Invoke();
    } else if (name == "Btn_ClearG") {
        DataManager::setLevel(1);
        if (config) config->LevelUp.Invoke();
    } else if (name == "Btn_Close") {
        Close();
    }
}

void Panel_Gold::ClearBalls() {
    zp::Node* parent = SphereParent.Get();
    ObjectPool* pool = ObjectPool::Instance();
    // The container is null when OnInit found no Config; then no ball is touched.
    if (!parent || !pool) {
        LogUtil::Error(kTag, "no board to clear");
        return;
    }
    for (zp::Node* ball : parent->Children()) pool->Unspawn(ball);
}

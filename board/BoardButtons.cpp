#include "board/BoardButtons.h"

#include "ads_analytics/StatisticUtil.h"
#include "board/ClassSphere.h"
#include "board/Scene_Main.h"
#include "device/LogUtil.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"

#include <algorithm>
#include <string>

const std::vector<BoardButton>& BoardButtons() {
    static const std::vector<BoardButton> rows = {
        {"Btn_WithDraw", "home_money_cash_click", PanelName::Panel_Withdraw, {}, {}},
        {"Btn_Phone", "phone_click_home", PanelName::Panel_Phone, {}, {}},
        {"Btn_Egg", "home_egg_game", PanelName::Panel_Egg, {}, {}},
        {"Btn_Rain", "home_rain_game", PanelName::Panel_Red, {4}, {}},
        {"Btn_Newbie", "home_daytask_game_click", PanelName::Panel_NewbieWithdraw, {}, {}},
        {"Btn_Sign", "", PanelName::Panel_SignIn, {}, {}},
        {"Btn_Setting", "", PanelName::Panel_GameSite, {}, {}},
        {"Btn_FlyCart", "taobao__icon_home_click", PanelName::Panel_SkyCart, {}, {}},
        {"Btn_universal", "universal_ball_click", PanelName::none, {},
         [](Scene_Main& scene) { scene.SpecialBall(ClassSphere::Type::universal); }},
        {"Btn_gravity", "gravity_ball_click", PanelName::none, {},
         [](Scene_Main& scene) { scene.SpecialBall(ClassSphere::Type::gravity); }},
    };
    return rows;
}

const BoardButton* FindBoardButton(std::string_view name) {
    const auto& rows = BoardButtons();
    const auto it = std::find_if(rows.begin(), rows.end(), [name](const BoardButton& row) { return row.button == name; });
    return it == rows.end() ? nullptr : &*it;
}

void PressBoardButton(const BoardButton& row, Scene_Main& scene) {
    if (!row.event.empty()) StatisticUtil::sendEvent(row.event);
    if (row.handler) {
        row.handler(scene);
    } else if (row.panel != PanelName::none) {
        OpenBoardPanel(row.panel, row.args);
    }
}

void OpenBoardPanel(PanelName name, std::vector<std::any> args) {
    if (!PanelRegistry::Has(PanelNameName(name))) {
        LogUtil::D("Scene_Main", std::string(PanelNameName(name)) + " is not part of this build");
        return;
    }
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel(name, std::move(args));
}

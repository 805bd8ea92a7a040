#include "board/BoardButtons.h"

#include "ads_analytics/StatisticUtil.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "shell/panels/PanelMgr.h"

#include "platform/core/Node.h"

#include <algorithm>
#include <string>

const std::vector<BoardButton>& BoardButtons() {
    static const std::vector<BoardButton> rows = {
        Opens<PanelName::Panel_Withdraw>("Btn_WithDraw", "home_money_cash_click"),
        Opens<PanelName::Panel_Phone>("Btn_Phone", "phone_click_home"),
        Opens<PanelName::Panel_Egg>("Btn_Egg", "home_egg_game"),
        Opens<PanelName::Panel_Red>("Btn_Rain", "home_rain_game", {.location = 4}),
        Opens<PanelName::Panel_NewbieWithdraw>("Btn_Newbie", "home_daytask_game_click"),
        Opens<PanelName::Panel_SignIn>("Btn_Sign", ""),
        Opens<PanelName::Panel_GameSite>("Btn_Setting", ""),
        Opens<PanelName::Panel_SkyCart>("Btn_FlyCart", "taobao__icon_home_click"),
        // The 0.3 yuan button: once the hand has pointed at it, straight to the withdraw screen
        // (with its own hand hint); before that, the dialog that explains the videos.
        Runs("Btn_03", "",
             [](Scene_Main& scene) {
                 if (scene.isShowHande03) {
                     if (Config* config = Config::Instance()) config->showHandle = true;
                     OpenBoardPanel<PanelName::Panel_Withdraw>();
                     if (zp::Node* hand = scene.Hande_03.Get()) hand->SetActive(false);
                 } else {
                     OpenBoardPanel<PanelName::Panel_03_tips>();
                 }
             }),
        Runs("Btn_universal", "universal_ball_click",
             [](Scene_Main& scene) { scene.SpecialBall(ClassSphere::Type::universal); }),
        Runs("Btn_gravity", "gravity_ball_click",
             [](Scene_Main& scene) { scene.SpecialBall(ClassSphere::Type::gravity); }),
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

BoardButton Runs(std::string_view button, std::string_view event, std::function<void(Scene_Main&)> handler) {
    return {button, event, PanelName::none, {}, std::move(handler)};
}

void OpenBoardPanel(PanelName name, std::vector<std::any> args) {
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel(name, std::move(args));
}

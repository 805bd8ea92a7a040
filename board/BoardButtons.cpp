/*
 * Turns a click on the board into its effect. FindBoardButton looks the node name up in a table,
 * and PressBoardButton takes the row, sends its event, then either runs the row's handler or asks
 * PanelMgr for the row's panel. Handlers get the scene as an argument, so the table itself keeps
 * no scene state. The developer credit passes through a strict parser first, and only an accepted
 * amount reaches DataManager.
 */
#include "board/BoardButtons.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpWithdrawal.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/LogUtil.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/ui/InputField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// "Btn_Gm": the amount typed into "InputField_" is credited like any other credit, and the
// board shows it arriving.
void CreditTypedAmount(Scene_Main& scene) {
    auto* field = ComponentEx::SeachTrs<zp::InputField>(scene.skin(), "InputField_");
    if (!field) {
        LogUtil::Error("Btn_Gm", "no input field \"InputField_\" in the skin");
        return;
    }
    std::string why;
    const std::optional<float> amount = DeveloperCreditAmount(field->Text(), &why);
    if (!amount) {
        LogUtil::D("Btn_Gm", "nothing credited: " + why);
        return;
    }
    // The balance changes first, then the scene gets the same amount to show. A refused amount has
    // already returned above and touches neither.
    DataManager::addMoney(*amount);
    scene.RefreshMoney(*amount);
}

// "Btn_Gm2": counts today as an active day on the backend.
void ReportActiveDay() {
    if (HttpWithdrawal* http = HttpWithdrawal::Instance()) {
        http->SetUserActivityDay(-1);
    } else {
        LogUtil::Error("Btn_Gm2", "no backend client to report the active day to");
    }
}

} // namespace

const std::vector<BoardButton>& BoardButtons() {
    // Built on the first call and not changed afterwards, so the pointers FindBoardButton hands
    // out stay valid. Names and events are string_views: give them literals, since a temporary
    // string would leave them dangling.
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
                 // The flag is read but not cleared here; hiding the hand below does not change
                 // which branch the next click takes.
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
        // The developer buttons; only a developer build shows them.
        Runs("Btn_Gm", "", CreditTypedAmount),
        Runs("Btn_Gm2", "", [](Scene_Main&) { ReportActiveDay(); }),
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
    // A handler wins over a panel, and a row with neither only sends its event. The row's
    // arguments are copied into the call, so the next click finds them intact.
    if (row.handler) {
        row.handler(scene);
    } else if (row.panel != PanelName::none) {
        OpenBoardPanel(row.panel, row.args);
    }
}

std::optional<float> DeveloperCreditAmount(std::string_view typed, std::string* why) {
    // `why` may be null and is written only on refusal; on success the caller's string keeps what
    // it held.
    const auto refuse = [why](std::string reason) -> std::optional<float> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!typed.empty() && space(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && space(typed.back())) typed.remove_suffix(1);
    if (typed.empty()) return refuse("no amount typed");
    // Parsed as a double so that the limits apply to what was typed: as a float, "0.01" would fall
    // just below 0.01 and be refused, and "10000.0001" would round to 10000 and pass.
    double value = 0;
    // No leading plus is accepted, so "+5" is refused, while "1e3" passes as 1000. Parsing stops
    // at the first character that does not fit: "5abc" yields 5 with `end` at the "a", hence the
    // comparison with the end of the text below.
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    if (error == std::errc::result_out_of_range) return refuse("\"" + std::string(typed) + "\" is out of range");
    if (error != std::errc() || end != typed.data() + typed.size()) {
        return refuse("\"" + std::string(typed) + "\" is not a number");
    }
    // from_chars also accepts "inf" and "nan". NaN compares false against both limits below, so
    // without this test it would be credited.
    if (!std::isfinite(value)) return refuse("\"" + std::string(typed) + "\" is not a finite number");
    // The balance keeps two decimals: less than a fen might credit nothing yet still count as
    // a credit everywhere.
    if (value < 0.01) return refuse("\"" + std::string(typed) + "\" is not a positive amount of at least 0.01");
    if (value > kMaxDeveloperCredit) {
        return refuse("\"" + std::string(typed) + "\" is more than " + std::to_string(static_cast<int>(kMaxDeveloperCredit)) +
                      " at once");
    }
    return static_cast<float>(value);
}

BoardButton Runs(std::string_view button, std::string_view event, std::function<void(Scene_Main&)> handler) {
    // The handler must not be empty: with the panel `none`, PressBoardButton would do nothing
    // beyond the event.
    return {button, event, PanelName::none, {}, std::move(handler)};
}

void OpenBoardPanel(PanelName name, std::vector<std::any> args) {
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel(name, std::move(args));
}

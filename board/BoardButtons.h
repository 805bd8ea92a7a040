// The board's click dispatch as data: one row per button of the board scene, found by the
// button's node name. A row sends its analytics event (if it has one), then either opens its
// panel with its arguments or, for the few buttons that do more, runs its handler. A new
// screen reached from the board is a new row here and nothing else in the scene.
//
// Owns nothing; may call the analytics facade, the panel manager and the scene's own
// operations (through a handler).
#pragma once

#include "shell/panels/PanelArgs.h"
#include "shell/panels/PanelName.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Scene_Main;

struct BoardButton {
    std::string_view button;                   // the button's node name
    std::string_view event;                    // sent before anything else; empty: none
    PanelName panel = PanelName::none;         // opened with `args` when there is no handler
    std::vector<std::any> args;                // the panel's record (PanelArgs.h), made by Opens
    std::function<void(Scene_Main&)> handler;  // instead of a panel
};

// The row of a button that opens `Name` with its record.
template <PanelName Name>
BoardButton Opens(std::string_view button, std::string_view event, PanelArgsOf<Name> record = {}) {
    return {button, event, Name, PanelArgs<Name>(std::move(record)), {}};
}
// The row of a button that does more than open a panel.
BoardButton Runs(std::string_view button, std::string_view event, std::function<void(Scene_Main&)> handler);

// Every row, in no particular order (names are unique).
const std::vector<BoardButton>& BoardButtons();
// The row of the button named `name`, or null for a button the table does not know.
const BoardButton* FindBoardButton(std::string_view name);
// What a click on the row's button does.
void PressBoardButton(const BoardButton& row, Scene_Main& scene);
// Asks the panel manager for a dialog of the board. Every request is heard (the run's report
// counts it) even while this build has no class for that panel yet; then nothing opens and
// the panel manager says so in the log.
void OpenBoardPanel(PanelName name, std::vector<std::any> args);
template <PanelName Name>
void OpenBoardPanel(PanelArgsOf<Name> record = {}) {
    OpenBoardPanel(Name, PanelArgs<Name>(std::move(record)));
}

// The most the developer button "Btn_Gm" credits at once, in yuan: far above the largest
// withdrawal, and small enough that a float balance still holds its fen.
inline constexpr float kMaxDeveloperCredit = 10000;
// The amount a developer typed for "Btn_Gm" (surrounding blanks ignored): a plain decimal
// number from 0.01 to kMaxDeveloperCredit. Otherwise nothing, and `why` says why (empty,
// not a number, not finite, out of range, too small, too large).
std::optional<float> DeveloperCreditAmount(std::string_view typed, std::string* why = nullptr);

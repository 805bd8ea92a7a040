// The board's click dispatch as data: one row per button of the board scene, found by the
// button's node name. A row sends its analytics event (if it has one), then either opens its
// panel with its arguments or, for the few buttons that do more, runs its handler. A new
// screen reached from the board is a new row here and nothing else in the scene.
//
// Owns nothing; may call the analytics facade, the panel manager and the scene's own
// operations (through a handler).
#pragma once

#include "shell/panels/PanelName.h"

#include <any>
#include <functional>
#include <string_view>
#include <vector>

class Scene_Main;

struct BoardButton {
    std::string_view button;                   // the button's node name
    std::string_view event;                    // sent before anything else; empty: none
    PanelName panel = PanelName::none;         // opened with `args` when there is no handler
    std::vector<std::any> args;
    std::function<void(Scene_Main&)> handler;  // instead of a panel
};

// Every row, in no particular order (names are unique).
const std::vector<BoardButton>& BoardButtons();
// The row of the button named `name`, or null for a button the table does not know.
const BoardButton* FindBoardButton(std::string_view name);
// What a click on the row's button does.
void PressBoardButton(const BoardButton& row, Scene_Main& scene);
// Opens a dialog of the board, or logs that this build has none of that name (the feature
// screens behind some buttons open once they exist in the build).
void OpenBoardPanel(PanelName name, std::vector<std::any> args);

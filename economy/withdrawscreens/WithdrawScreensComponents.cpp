/*
 * Ties each screen class to its panel name in PanelRegistry; the call must precede any opening by
 * name.
 */
#include "economy/withdrawscreens/WithdrawScreensComponents.h"

#include "economy/withdrawscreens/Panel_Progress.h"
#include "economy/withdrawscreens/Panel_Withdraw.h"

#include "shell/panels/PanelRegistry.h"

void RegisterWithdrawScreenComponents() {
    PanelRegistry::Register<Panel_Withdraw>("Panel_Withdraw");
    PanelRegistry::Register<Panel_Progress>("Panel_Progress");
}

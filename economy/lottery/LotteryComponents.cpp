/*
 * Registers the lucky draw's dialog under its name with the panel registry.
 */
#include "economy/lottery/LotteryComponents.h"

#include "economy/lottery/Panel_Lottery.h"

#include "shell/panels/PanelRegistry.h"

void RegisterLotteryComponents() { PanelRegistry::Register<Panel_Lottery>("Panel_Lottery"); }

// Which panel class stands behind each PanelName ("Panel_Version" -> Panel_Version ...).
// Names without a class (Panel_Over, Panel_NewbieWithdraw ...) stay unregistered.
#pragma once

#include "shell/panels/PanelBase.h"
#include "shell/views/ViewRegistry.h"

using PanelRegistry = ViewRegistry<PanelBase>;

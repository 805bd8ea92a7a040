#include "screens/ScreenComponents.h"

#include "screens/Panel_LevelUp.h"
#include "screens/Panel_PassCheckpoint.h"
#include "screens/Panel_Restart.h"

#include "shell/panels/PanelRegistry.h"

void RegisterScreenComponents() {
    PanelRegistry::Register<Panel_LevelUp>("Panel_LevelUp");
    PanelRegistry::Register<Panel_PassCheckpoint>("Panel_PassCheckpoint");
    PanelRegistry::Register<Panel_Restart>("Panel_Restart");
}

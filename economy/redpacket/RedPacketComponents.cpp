/*
 * Binds the red packet dialog classes to string keys in the panel registry; each key is spelled
 * like its class, so renaming one affects both.
 */
#include "economy/redpacket/RedPacketComponents.h"

#include "economy/redpacket/Panel_03.h"
#include "economy/redpacket/Panel_red_bag.h"
#include "economy/redpacket/Panel_red_bag_new.h"

#include "shell/panels/PanelRegistry.h"

void RegisterRedPacketComponents() {
    PanelRegistry::Register<Panel_red_bag>("Panel_red_bag");
    PanelRegistry::Register<Panel_red_bag_new>("Panel_red_bag_new");
    PanelRegistry::Register<Panel_03>("Panel_03");
    PanelRegistry::Register<Panel_03_tips>("Panel_03_tips");
}

// The red packet dialogs, registered by name with the panel manager.
#pragma once

void RegisterRedPacketComponents();

// Registers the dialogs of this folder with the panel registry, so that PanelMgr can open
// them by name. Call once at start-up (again is harmless).
#pragma once

void RegisterScreenComponents();

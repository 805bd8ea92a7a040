// Registers the view components for node templates ("TipsView"), after the UI and tween
// components the toast template also uses.
#pragma once

void RegisterViewComponents();

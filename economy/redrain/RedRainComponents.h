// The reward dialog and its red-packet rain: the dialog by name with the panel manager, the
// rain's component with the templates.
#pragma once

void RegisterRedRainComponents();

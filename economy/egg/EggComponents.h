// The egg game, registered by name with the panel manager, and its skin's components.
#pragma once

void RegisterEggComponents();
